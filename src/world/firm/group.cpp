// The company: its record, lists, contracts, roll-ups of its restaurants'
// figures, month closing and saved form; the array of companies.
#include "world/firm/group.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/interface_texts.h"
#include "core/view_focus.h"
#include "game/game_clock.h"
#include "game/tables/game_play_res.h"
#include "game/tables/ingred_res.h"
#include "game/tables/staff_res.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/firm_array.h"
#include "world/firm/member_figures.h"
#include "world/food/recipe_array.h"
#include "world/staff/perform_group.h"

// Runs the companies: the lists of restaurants, suppliers and hired groups, supplier contracts,
// monthly figures rolled up from the restaurants, and the saved form. Lists hold 16-bit record
// numbers at positions counted from 1, and 0 stands for nothing found. Roll-ups write the
// kThisMonth entry, which next_month shifts back after saving the totals. The player's company
// adds flags for known ingredients and available staff; a rival adds no data but carries more of
// its figures into a new month. The array builds the class that fits the kind byte, both for new
// companies and on loading.
GroupArray group_array;
// One value shared by the companies; init reads it again for each new one.
float Group::default_tc_figure = 0;

namespace le {
// These overloads let the layout below store a colour as its 32-bit value.
inline void put(u8* p, ColorRGBA c) { put(p, c.value()); }
inline void get(const u8* p, ColorRGBA& c) {
  u32 v = 0;
  get(p, v);
  c.set_value(v);
}
}  // namespace le

// Byte offsets in the saved record; moving or resizing a field changes the saved form. The text
// fields are 31, 17 and 65 bytes long (3 to 34, 34 to 51, 51 to 116), terminator included, and the
// shared monthly series fill 124 to 6724.
#define KV_GROUP_STATE_LAYOUT(F, Z)  \
  F(0, recno)                        \
  F(2, group_kind)                   \
  F(3, name)                         \
  F(34, second_name)                 \
  F(51, display_name)                \
  F(116, creation_date)              \
  F(120, colour)                     \
  KV_MONTHLY_SERIES_LAYOUT(F, 124)   \
  F(6724, franchise_count_history)   \
  F(6964, restaurant_count_history)  \
  F(7204, market_share_history)      \
  F(7684, loan_history)              \
  F(8164, category_history)          \
  F(14404, credit_extra)             \
  F(14408, interest_rate)            \
  F(14412, cash)                     \
  F(14416, net_total)                \
  F(14420, profit_history)           \
  F(14900, operating_profit_history) \
  F(15380, revenue_history)          \
  F(15860, expense_history)          \
  F(16340, spare_history_a)          \
  F(16820, spare_history_b)          \
  F(17300, month_totals)             \
  F(17352, year_totals)              \
  F(17404, last_month_totals)        \
  F(17456, last_year_totals)         \
  F(17508, asset_values)             \
  F(17532, tc_figure)                \
  F(17536, recurring_today)          \
  F(17588, recurring_assets_today)
KV_RECORD_DEFINE(GroupState, GroupState::kSize, KV_GROUP_STATE_LAYOUT)

namespace {

// Shifts a series one month back; the new current month is a copy of the
// month just closed or 0.
template <typename T>
void shift_series(T (&series)[kHistoryMonths], bool carry) {
  // The ranges overlap, hence memmove. The last entry is not written by the move, which is what
  // `carry` relies on.
  std::memmove(series, series + 1, sizeof(T) * (kHistoryMonths - 1));
  if (!carry) series[kThisMonth] = T{};
}

// Zeroing first guarantees the terminator and clears the unused tail, which is saved with the
// record. A 31-byte field keeps at most 30 characters; null gives an empty text.
void copy_group_text(char* to, size_t size, const char* text) {
  std::memset(to, 0, size);
  if (text) std::strncpy(to, text, size - 1);
}

}  // namespace

Group::~Group() { remove_all_supplier_contracts(); }

void Group::init(u8 kind, const char* text, const char* second, ColorRGBA c) {
  group_kind = kind;
  copy_group_text(name, sizeof name, text);
  copy_group_text(second_name, sizeof second_name, second);
  // Built from the stored name, so a name cut to fit is shown cut here too. snprintf shortens the
  // whole to the field if needed.
  std::snprintf(display_name, sizeof display_name, "%s %s", name, txt_basic.text_default_1());
  colour = c;
  creation_date = i32(game_clock.day);
  // The class of the object picks the starting cash, not the `kind` argument.
  cash = float(gameplay_real(game_play_res.value("GROUP", as_ai_group() ? "CASHAI" : "CASHSAND")));
  default_tc_figure = float(gameplay_real(game_play_res.value("GROUP", "DEFTC")));
  tc_figure = default_tc_figure;
}

// ---- restaurants ----

void Group::add_firm(u16 occupier) {
  // Unlike add_unique_id this doesn't look for duplicates, so adding an occupier twice lists and
  // counts it twice.
  firm_list.add(&occupier);
  if (is_player()) ++restaurant_count_history[kThisMonth];
}

void Group::remove_firm(i32 position) {
  // A player's count drops whatever `position` holds, so it must be an existing one, such as
  // find_firm returns.
  firm_list.remove(position);
  if (is_player()) --restaurant_count_history[kThisMonth];
}

u16 Group::get_firm_recno(i32 position) const { return id_at(firm_list, position); }

Firm* Group::get_firm(i32 position) const {
  const u16 record = get_firm_recno(position);
  // The list may still name an occupier that has gone; the check turns it into null, which the
  // roll-up loops skip.
  if (!record || occupier_array.is_deleted(record)) return nullptr;
  return occupier_array[record]->as_firm();
}

// Compares record numbers without looking the occupier up, so one that is gone but still listed is
// found as well.
i32 Group::find_firm(u16 occupier) const {
  for (i32 i = firm_count(); i >= 1; --i)
    if (get_firm_recno(i) == occupier) return i;
  return 0;
}

// ---- id lists ----

void Group::add_unique_id(DynArray& list, u16 id) {
  // Keeps the list free of repeats; an id already there stays at its position.
  if (!has_id(list, id)) list.add(&id);
}

bool Group::has_id(const DynArray& list, u16 id) {
  for (i32 i = list.size(); i >= 1; --i)
    if (id_at(list, i) == id) return true;
  return false;
}

// A position without an element gives 0, so 0 can't serve as a real id in these lists.
u16 Group::id_at(const DynArray& list, i32 position) {
  const void* p = list.element_ptr(position);
  u16 v = 0;
  if (p) std::memcpy(&v, p, 2);
  return v;
}

// Performance groups: true when a restaurant of the list, from the last,
// has hired a group of that PERFG type.
bool Group::uses_perform_group(u16 type) const {
  for (i32 i = firm_count(); i >= 1; --i) {
    const Firm* firm = get_firm(i);
    // A restaurant that can't be found counts as having no groups, so the inner loop doesn't run
    // for it.
    for (i32 k = firm ? firm->perform_group_count() : 0; k >= 1; --k)
      if (const PerformGroup* g = perform_group_array[firm->get_perform_group(k)]; g && u16(g->group_id) == type)
        return true;
  }
  return false;
}

// ---- supplier contracts ----

void Group::add_supplier_contract(u16 supplier, u16 ingredient, u16 amount) {
  // A pair of supplier and ingredient has at most one contract here. A second one for the same
  // pair is ignored and the first amount stays.
  if (!find_supplier_contract(supplier, ingredient)) contracts_.push_back({supplier, ingredient, amount});
}

// Returns a position counted from 1, so the result also works as a yes or no.
i32 Group::find_supplier_contract(u16 supplier, u16 ingredient) const {
  for (i32 i = supplier_contract_count(); i >= 1; --i) {
    const SupplierContract& c = contracts_[size_t(i - 1)];
    if (c.supplier == supplier && c.ingredient == ingredient) return i;
  }
  return 0;
}

void Group::remove_supplier_contract(i32 position) {
  // Later contracts move down by one, so positions found earlier are no longer valid after this. A
  // position outside the list changes nothing.
  if (position >= 1 && position <= supplier_contract_count()) contracts_.erase(contracts_.begin() + (position - 1));
}

void Group::remove_all_supplier_contracts() {
  // Going from the last position means nothing moves down and the remaining positions stay right.
  for (i32 i = supplier_contract_count(); i >= 1; --i) remove_supplier_contract(i);
}

// ---- roll-ups ----

void Group::update_customers() { customer_history[kThisMonth] = sum_members(&FirmState::customer_history); }
// The roll-ups replace this month's figure with a fresh sum, so they can run repeatedly.
void Group::update_seats() { seat_history[kThisMonth] = sum_members(&FirmState::seat_history); }
void Group::update_dishes() { dish_history[kThisMonth] = sum_members(&FirmState::dish_history); }
void Group::update_drinks() { drink_history[kThisMonth] = sum_members(&FirmState::drink_history); }
void Group::update_staff() { staff_history[kThisMonth] = sum_members(&FirmState::staff_history); }

// The pointer to member chooses which series of the restaurants is added up.
i16 Group::sum_members(i16 (FirmState::*series)[kHistoryMonths]) const {
  return sum_member_counts(
      firm_count(), [this](i32 i) { return get_firm(i); }, series);
}

void Group::refresh_statistics() {
  Firm* first = firm_count() ? get_firm(1) : nullptr;
  // Without a reachable first restaurant nothing is changed, the sums included.
  if (!first) return;
  // Just the first restaurant's ratings are recalculated here, whereas Franchise::refresh does so
  // for its reachable members.
  first->calc_rating();
  first->calc_appeal();
  first->share_satisfaction();
  update_seats();
  update_dishes();
  update_drinks();
  first->update_average_spend();
  first->update_customers_per_seat();
  first->update_percour();
}

float Group::update_market_share() {
  float share = 0;
  if (!member_market_share(
          firm_count(), [this](i32 i) { return get_firm(i); }, share))
    return 0;
  // Keeps the fraction, unlike a franchise's share_history. When there is no share to compute,
  // this month's entry stays as it was.
  market_share_history[kThisMonth] = share;
  return share;
}

void Group::update_rating_means() {
  update_member_rating_means(*this, firm_count(), [this](i32 i) { return get_firm(i); });
}

float Group::weighted_occupancy() const {
  float sum = 0;
  i32 seats = 0;
  for (i32 i = 1; i <= firm_count(); ++i)
    if (const Firm* f = get_firm(i)) {
      // A large restaurant weighs more: 20 seats at 90 and 60 seats at 50 give 4800 / 80 = 60,
      // where a plain mean would give 70.
      sum += f->get_occupancy() * float(f->seat_history[kThisMonth]);
      seats += f->seat_history[kThisMonth];
    }
  return seats != 0 ? sum / float(seats) : 0;
}

void Group::update_average_spend() {
  float bills = 0;
  i32 customers = 0;
  for (i32 i = 1; i <= firm_count(); ++i)
    if (const Firm* f = get_firm(i)) {
      bills += f->revenue_counter;
      customers += f->customer_history[kThisMonth];
    }
  // Divides the summed bills by the summed customers, so a busy restaurant counts for more; 0 when
  // nobody came.
  average_spend_history[kThisMonth] = customers != 0 ? bills / float(customers) : 0;
}

void Group::update_customers_per_seat() {
  // Reads the company's stored figures, so update_seats and update_customers must run first for a
  // current result.
  const i32 seats = seat_history[kThisMonth];
  customers_per_seat_history[kThisMonth] = seats != 0 ? float(customer_history[kThisMonth]) / float(seats) : 0;
}

void Group::update_percour() {
  i32 meals = 0, served = 0;
  for (i32 i = 1; i <= firm_count(); ++i)
    if (const Firm* f = get_firm(i)) {
      meals += f->meal_counter;
      served += i32(f->dish_history[kThisMonth]) + i32(f->drink_history[kThisMonth]);
    }
  // Meals over dishes and drinks together: 90 meals with 100 dishes and 80 drinks give 0.5. With
  // nothing served it is 0.
  percour_history[kThisMonth] = served != 0 ? float(meals) / float(served) : 0;
}

i32 Group::month_index() const { return i32(game_clock.month_of_year_index); }
// Months count from 0, so the month before 0 is 11, the last of the previous year.
i32 Group::last_month_index() const { return month_index() == 0 ? 11 : month_index() - 1; }
// Returns the clock's decade_index; the clock's own year_index is what year_cycle_index below
// gives.
i32 Group::year_index() const { return i32(game_clock.decade_index); }
i32 Group::year_cycle_index() const { return i32(game_clock.year_index); }

// ---- month closing ----

void Group::next_month() {
  // Saved before it is cleared; the other way round last month would read as zeros.
  std::memcpy(last_month_totals, month_totals, sizeof month_totals);
  std::memset(month_totals, 0, sizeof month_totals);
  shift_month();
  // Runs after the shift, so the series have already moved back one month by then.
  update_tc_figure();
}

void Group::shift_month() {
  const bool rival = as_ai_group() != nullptr;
  // Handed to shift_series as `carry`, where true keeps the closing figure. A rival's series
  // therefore go on from it, while a player's company starts them at 0.
  const bool cleared = rival;  // a rival carries every series
  shift_series(rating_history, true);
  shift_series(food_rating_history, true);
  shift_series(service_rating_history, true);
  shift_series(environment_rating_history, true);
  shift_series(price_level_history, true);
  shift_series(complaint_history, true);
  shift_series(satisfaction_history, true);
  shift_series(appeal_history, true);
  shift_series(customer_history, cleared);
  shift_series(seat_history, true);
  shift_series(dish_history, cleared);
  shift_series(drink_history, cleared);
  shift_series(average_spend_history, cleared);
  shift_series(seat_occupancy_history, cleared);
  shift_series(customers_per_seat_history, cleared);
  shift_series(percour_history, cleared);
  shift_series(staff_history, true);
  shift_series(asset_total_history, true);
  shift_series(margin_history, cleared);
  shift_series(hourly_profit_history, cleared);
  shift_series(franchise_count_history, true);
  // Must carry, since add_firm and remove_firm move the count by one and don't recount the list.
  // The franchise count above is kept in the same way by FranchiseArray.
  shift_series(restaurant_count_history, true);
  shift_series(market_share_history, true);
  shift_series(loan_history, true);
  // Shifted row by row, so that a month stays within its own category.
  for (auto& series : category_history) shift_series(series, cleared);
  shift_series(profit_history, cleared);
  shift_series(operating_profit_history, cleared);
  shift_series(revenue_history, cleared);
  shift_series(expense_history, cleared);
  shift_series(spare_history_a, true);
  shift_series(spare_history_b, true);
}

void Group::next_year() {
  // Same order as at month end: keep the totals, then clear them.
  std::memcpy(last_year_totals, year_totals, sizeof year_totals);
  std::memset(year_totals, 0, sizeof year_totals);
}

// ---- saved form ----

void Group::write(ByteWriter& w) const {
  GroupState::write(w);
  // The lists carry no label in the saved form, so read must take them in this same order.
  for (const DynArray* list : {&firm_list, &supplier_list, &perform_group_list, &furni_supplier_list}) list->save(w);
  // A 16-bit count, then 6 bytes per contract: two contracts take 14 bytes.
  w.put_i16(supplier_contract_count());
  for (const SupplierContract& c : contracts_) {
    w.put_u16(c.supplier);
    w.put_u16(c.ingredient);
    w.put_u16(c.amount);
  }
}

bool Group::read(ByteReader& r) {
  if (!GroupState::read(r)) return false;
  // Loaded bytes may lack a terminator, so the last byte of the three texts is set to 0.
  name[kNameSize - 1] = second_name[kSecondNameSize - 1] = display_name[kDisplayNameSize - 1] = 0;
  for (DynArray* list : {&firm_list, &supplier_list, &perform_group_list, &furni_supplier_list})
    if (!load_record_list(r, *list)) return false;
  const i16 n = r.take_i16();
  // Checks the length before taking anything: a count of 10 needs 60 more bytes. A false result
  // can leave the company partly overwritten, so it must then be dropped, as GroupArray::read
  // does.
  if (!r.ok() || n < 0 || !r.has(size_t(n) * 6)) return false;
  contracts_.clear();
  for (i32 i = 0; i < n; ++i) {
    SupplierContract c;
    c.supplier = r.take_u16();
    c.ingredient = r.take_u16();
    c.amount = r.take_u16();
    contracts_.push_back(c);
  }
  return r.ok();
}

// ---- the player's company ----

void PlayerGroup::init_flags() {
  const i32 ingredients = ingred_res.count();
  // One entry more than there are ingredients, so an id is its own index and entry 0 stays unused.
  ingredient_flags.assign(size_t(ingredients + 1), 0);
  for (i32 id = 1; id <= ingredients; ++id) ingredient_flags[size_t(id)] = ingred_res[id].flag_a ? 1 : 0;
  has_ingredient_flags = true;
  const i32 staff = staff_res.table_count();
  // Staff flags have no spare entry: id 1 sits at index 0, hence the `- 1` wherever they are used.
  staff_flags.assign(size_t(staff), 0);
  for (i32 n = 1; n <= staff; ++n) {
    const char c = staff_res[n]->candidate;
    // Either case of the letter counts as yes; other characters leave the person unavailable.
    staff_flags[size_t(n - 1)] = c == 'Y' || c == 'y' ? 1 : 0;
  }
  has_staff_flags = true;
}

// Afterwards is_ingredient_known answers 0 and is_staff_available false, whatever the id.
void PlayerGroup::free_flags() {
  ingredient_flags.clear();
  staff_flags.clear();
  has_ingredient_flags = has_staff_flags = false;
}

u8 PlayerGroup::is_ingredient_known(i32 id) const {
  // An id outside the flags, or asked before they are set up, counts as unknown.
  return id >= 0 && size_t(id) < ingredient_flags.size() ? ingredient_flags[size_t(id)] : 0;
}

void PlayerGroup::learn_ingredient(i32 id) {
  if (id < 1 || id > ingred_res.count() || size_t(id) >= ingredient_flags.size()) return;
  ingredient_flags[size_t(id)] = 1;
  // Runs after the flag is set, and also when the ingredient was known already.
  recipe_array.add_learned_ingredient(u16(id));
}

bool PlayerGroup::is_staff_available(i32 id) const {
  if (!has_staff_flags || id < 1 || id > staff_res.count()) return false;
  const StaffInfo* record = staff_res[id];
  const ViewFocus& focus = view_focus();
  // The city filter applies just while a city is shown; otherwise staff of other cities pass on to
  // the checks below.
  if (focus.city_shown() && focus.city && !record->of_city(focus.city)) return false;
  // Ids up to the table's length go by the flags, later ones by their own record. With a table of
  // 40 and 45 staff in all, id 40 reads staff_flags[39] and id 43 its `active` field.
  if (id <= staff_res.table_count()) return size_t(id) <= staff_flags.size() && staff_flags[size_t(id - 1)] != 0;
  return record->active != 0;
}

void PlayerGroup::set_staff_available(i32 id) {
  // Ids beyond the table are ignored here, since their availability comes from `active`.
  if (has_staff_flags && id >= 1 && id <= staff_res.table_count() && size_t(id) <= staff_flags.size())
    staff_flags[size_t(id - 1)] = 1;
}

namespace {

void write_flags(ByteWriter& w, const std::vector<u8>& flags) {
  w.put_i16(i16(flags.size()));
  w.put_bytes(flags.data(), u32(flags.size()));
}

// The running table's length keeps the flags of the ids that exist.
bool read_flags(ByteReader& r, std::vector<u8>& flags, size_t running) {
  const i16 n = r.take_i16();
  // Refuses a count of 0 or less, and one larger than the bytes left, before memory is taken for
  // it.
  if (!r.ok() || n <= 0 || !r.has(size_t(n))) return false;
  std::vector<u8> stored(static_cast<size_t>(n), u8(0));
  if (!r.take_bytes(stored.data(), u32(n))) return false;
  // Fits the saved flags to the present table: 1, 0, 1 becomes 1, 0, 1, 0, 0 for a table of five
  // and 1, 0 for a table of two. `flags` is untouched until the bytes have been read in full.
  flags.assign(running, 0);
  std::copy_n(stored.begin(), std::min(running, stored.size()), flags.begin());
  return true;
}

}  // namespace

void PlayerGroup::write(ByteWriter& w) const {
  Group::write(w);
  // Zeroed so that bytes not set below are saved as 0.
  u8 part[kPlayerSize] = {};
  // A flag array is saved only with bytes in it: a count of 0 is refused.
  le::put(part, u32(ingredient_flags.empty() ? 0 : 1));
  // The first two words tell read whether a flag array follows; they must match the two conditions
  // at the end.
  le::put(part + 4, u32(staff_flags.empty() ? 0 : 1));
  le::put(part + 8, training_multiplier);
  part[12] = enable_all_upgrades;
  w.put_bytes(part, kPlayerSize);
  if (!ingredient_flags.empty()) write_flags(w, ingredient_flags);
  if (!staff_flags.empty()) write_flags(w, staff_flags);
}

bool PlayerGroup::read(ByteReader& r) {
  if (!Group::read(r)) return false;
  const u8* part = r.take_span(kPlayerSize);
  if (!part) return false;
  u32 ingredients = 0, staff = 0;
  le::get(part, ingredients);
  le::get(part + 4, staff);
  le::get(part + 8, training_multiplier);
  enable_all_upgrades = part[12];
  // Drops flags held from before, so an array that is not in the save ends up empty.
  free_flags();
  if (ingredients && !read_flags(r, ingredient_flags, size_t(ingred_res.count() + 1))) return false;
  if (staff && !read_flags(r, staff_flags, size_t(staff_res.table_count()))) return false;
  // Set after both arrays have loaded, so a failed read leaves the two markers false.
  has_ingredient_flags = ingredients != 0;
  has_staff_flags = staff != 0;
  // Written as a negation so that a NaN is caught too: 0.5 and NaN become 1, while 1.5 stays.
  if (!(training_multiplier >= 1.0f)) training_multiplier = 1.0f;
  return true;
}

// A rival's own part is empty.
void AiGroup::write(ByteWriter& w) const { Group::write(w); }
bool AiGroup::read(ByteReader& r) { return Group::read(r); }

// ---- the array ----

void GroupArray::deinit() {
  for (i32 recno = groups_.size(); recno >= 1; --recno)
    if (!groups_.is_deleted(recno)) del_group(recno);
  // Comes after the companies are deleted, since it handles just the emptied slots.
  groups_.slots().clear(1);
}

// Another kind gives null, which add_group answers with 0 and read treats as a failed company.
std::unique_ptr<Group> GroupArray::factory(u8 kind) {
  if (kind == 1) return std::make_unique<PlayerGroup>();
  if (kind == 3) return std::make_unique<AiGroup>();
  return nullptr;
}

i16 GroupArray::add_group(u8 kind, const char* name, const char* second_name, ColorRGBA colour) {
  std::unique_ptr<Group> group = factory(kind);
  if (!group) return 0;
  group->init(kind, name, second_name, colour);
  group->post_init();
  Group* g = group.release();
  // The number is given after init and post_init, so neither can rely on recno or find the company
  // in the array.
  g->recno = u16(groups_.add(g));
  return i16(g->recno);
}

void GroupArray::del_group(i32 recno) {
  Group* g = groups_.get(recno);
  if (!g) return;
  // Runs while the company is still in its slot, so its cleanup can look it up by number. The slot
  // is then emptied before the delete, leaving no pointer to freed memory.
  g->pre_deinit();
  groups_.remove(recno);
  delete g;
}

void GroupArray::next_day(i16 days) {
  // The slot is fetched again at each step, so a company removed during the walk is passed over.
  for (i32 recno = groups_.size(); recno >= 1; --recno)
    if (Group* g = groups_.get(recno)) g->next_day(days);
}

void GroupArray::next_month() {
  for (i32 recno = groups_.size(); recno >= 1; --recno)
    if (Group* g = groups_.get(recno)) g->next_month();
}

void GroupArray::next_year() {
  for (i32 recno = groups_.size(); recno >= 1; --recno)
    if (Group* g = groups_.get(recno)) g->next_year();
}

namespace {
// The kind byte is the selector: 1 a player's company, 3 a rival's.
constexpr SlotFrame kGroupFrame{2, false, 1, 1, 3};
}  // namespace

bool GroupArray::write(ByteWriter& w) const {
  // The kind is also written outside the record, because read must know which class to build
  // before it can read the record itself.
  return groups_.write_frame(
      w, kGroupFrame, [](const Group& g) { return u16(g.group_kind); }, [&](const Group& g) { g.write(w); });
}

bool GroupArray::read(ByteReader& r) {
  return groups_.read_frame_or_release(
      r, kGroupFrame,
      [&](i32, u16 kind) -> Group* {
        // A company that fails to load is freed by its unique_ptr; a good one passes to the array
        // through release.
        std::unique_ptr<Group> group = factory(u8(kind));
        return group && group->read(r) ? group.release() : nullptr;
      },
      [](const Group& g) { return i32(g.recno); }, [](Group* g) { delete g; });
}
