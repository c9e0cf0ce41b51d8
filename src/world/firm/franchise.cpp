// Franchises: members, shared budgets, the consistency rating, figures
// taken from the members, closings and the saved form; the array.
#include "world/firm/franchise.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/firm_array.h"
#include "world/firm/group.h"
#include "world/firm/member_figures.h"

// Keeps chains of restaurants: the member list holds occupier record numbers, and the monthly
// figures are rolled up from whichever members can still be found. Members are looked up afresh
// through occupier_array, so one that has gone yields null and the loops pass over it. Roll-ups
// write the kThisMonth entry of a series; close_month then moves the series back by one. The array
// owns the Franchise objects, numbers them from 1 and passes day, month and year closings on to
// them.
FranchiseArray franchise_array;

// The numbers are byte offsets in the saved block, so moving or resizing a field changes the saved
// form. A float series takes 480 bytes (4 to 484), an i16 series 240 (7864 to 8104), and name at
// 14595 plus its 65 bytes ends at kSize, 14660.
#define KV_FRANCHISE_STATE_LAYOUT(F, Z) \
  F(0, recno)                           \
  F(2, group_recno)                     \
  F(4, revenue_history)                 \
  F(484, expense_history)               \
  F(964, month_totals)                  \
  F(1016, year_totals)                  \
  F(1068, last_month_totals)            \
  F(1120, last_year_totals)             \
  F(1172, asset_values)                 \
  F(1192, recurring_today)              \
  F(1244, recurring_assets_today)       \
  KV_MONTHLY_SERIES_LAYOUT(F, 1264)     \
  F(7864, member_history)               \
  F(8104, share_history)                \
  F(8344, category_history)             \
  F(14584, training_budget)             \
  F(14588, advertising_budget)          \
  F(14592, setting_a)                   \
  F(14593, setting_b)                   \
  F(14594, appeal)                      \
  F(14595, name)
KV_RECORD_DEFINE(FranchiseState, FranchiseState::kSize, KV_FRANCHISE_STATE_LAYOUT)

namespace {

// Record 0 means no occupier. The deleted check must come before the lookup, because the result is
// dereferenced at once.
Firm* firm_at_occupier(u16 record) {
  if (!record || occupier_array.is_deleted(record)) return nullptr;
  return occupier_array[record]->as_firm();
}

template <typename T>
void shift_franchise_series(T (&series)[kHistoryMonths], bool carry) {
  // The ranges overlap, hence memmove. It leaves the last entry as it was, so 5, 7, 9 becomes 7,
  // 9, 9 with `carry` and 7, 9, 0 without.
  std::memmove(series, series + 1, sizeof(T) * (kHistoryMonths - 1));
  if (!carry) series[kThisMonth] = T{};
}

struct Spread {
  float mean = 0, minimum = 0, deviation = 0;
};

// The deviation is the mean absolute distance from the mean, not a standard deviation. For 60, 80
// and 100 the mean is 80, the minimum 60 and the deviation 40 / 3, about 13.3.
Spread spread_of(const std::vector<float>& values) {
  Spread s;
  // Returning zeros here avoids a division by 0; spread_score turns them into 100.
  if (values.empty()) return s;
  s.minimum = values[0];
  for (float v : values) s.mean += v, s.minimum = std::min(s.minimum, v);
  s.mean /= float(values.size());
  for (float v : values) s.deviation += std::fabs(v - s.mean);
  s.deviation /= float(values.size());
  return s;
}

// Deviation costs double, and a single weak member costs its distance below the mean once more.
// Mean 80, minimum 60 and deviation 13.3 give 100 - 26.7 - 20, cut to 53.
i32 spread_score(const Spread& s) { return std::clamp(i32(100 - 2 * s.deviation - (s.mean - s.minimum)), 0, 100); }

}  // namespace

// ---- members ----

void Franchise::add_firm(u16 occupier) {
  member_list.add(&occupier);
  // A running count: close_month carries it into the new month, so joining and leaving just move
  // it by one.
  ++member_history[kThisMonth];
  refresh();
}

void Franchise::remove_firm(i32 position) {
  // The count below drops whatever `position` holds, so it must be an existing position, counted
  // from 1.
  member_list.remove(position);
  --member_history[kThisMonth];
}

// A position without an element gives 0, which get_firm in turn answers with null.
u16 Franchise::get_firm_recno(i32 position) const {
  const void* p = member_list.element_ptr(position);
  u16 v = 0;
  if (p) std::memcpy(&v, p, 2);
  return v;
}

Firm* Franchise::get_firm(i32 position) const { return firm_at_occupier(get_firm_recno(position)); }

// Asks the first member rather than the stored group_recno, so it also gives 0 when member 1 is
// gone.
u16 Franchise::get_group() const {
  const Firm* first = firm_count() ? get_firm(1) : nullptr;
  return first ? first->group_recno : 0;
}

bool Franchise::is_rival() const {
  const Firm* last = firm_count() ? get_firm(firm_count()) : nullptr;
  // A last member that can't be found counts as a rival too, which makes close_month carry the
  // figures instead of clearing them.
  return !last || last->get_ai_group() != nullptr;
}

// ---- budgets ----

void Franchise::set_training_budget(float amount) {
  training_budget = amount;
  for (i32 i = 1; i <= firm_count(); ++i)
    if (Firm* f = get_firm(i)) f->set_training_budget(amount);
}

void Franchise::set_advertising_budget(float amount) {
  advertising_budget = amount;
  for (i32 i = 1; i <= firm_count(); ++i)
    if (Firm* f = get_firm(i)) f->set_advertising_budget(amount);
}

// `amount` is per member: 200 for three reachable members books 600 on the franchise.
void Franchise::apply_advertising(float amount, i32 bonus) {
  for (i32 i = 1; i <= firm_count(); ++i) {
    Firm* f = get_firm(i);
    if (!f) continue;
    f->add_advertising(amount, bonus);
    f->add_expense(FIN_ADVERTISING, amount, false);
    add_expense(FIN_ADVERTISING, amount, false);
    // A rival company is left out of the booking at company level.
    if (Group* g = group_array[f->group_recno]; g && g->is_player()) g->add_expense(FIN_ADVERTISING, amount, false);
  }
}

float Franchise::average_occupancy() const {
  float sum = 0;
  i32 seats = 0;
  for (i32 i = 1; i <= firm_count(); ++i)
    if (const Firm* f = get_firm(i)) {
      // Weighting by seats keeps a small restaurant from swaying the chain: 40 seats at 50 and 10
      // seats at 100 give 3000 / 50 = 60, not 75.
      sum += f->get_occupancy() * float(f->seat_history[kThisMonth]);
      seats += f->seat_history[kThisMonth];
    }
  return seats != 0 ? sum / float(seats) : 0;
}

i32 Franchise::consistency_rating() const {
  // Kept between calls: every dish a member settles asks for the rating.
  static std::vector<float> food, service, environment;
  // Clearing keeps the vectors' memory for the next call. As they are static, two calls must not
  // overlap.
  food.clear(), service.clear(), environment.clear();
  for (i32 i = 1; i <= firm_count(); ++i)
    if (const Firm* f = get_firm(i)) {
      food.push_back(f->food_rating);
      service.push_back(f->service_rating);
      environment.push_back(float(f->environment_rating));
    }
  // The three scores count equally and the division drops the fraction: 53, 100 and 100 give 253 /
  // 3 = 84. A single member has no spread and so rates 100.
  const i32 sum =
      spread_score(spread_of(food)) + spread_score(spread_of(service)) + spread_score(spread_of(environment));
  return std::clamp(sum / 3, 0, 100);
}

// ---- statistics ----

void Franchise::refresh() {
  for (i32 i = firm_count(); i >= 1; --i)
    if (Firm* f = get_firm(i)) f->calc_rating();
  Firm* first = firm_count() ? get_firm(1) : nullptr;
  // Without a reachable member 1 the sums keep their former values, although the other members'
  // ratings have been recalculated.
  if (!first) return;
  first->calc_appeal();
  first->share_satisfaction();
  sum_seats();
  sum_dishes();
  sum_drinks();
  // These are the first member's own steps, not the franchise's methods of the same names.
  // Customers and staff are not summed again in this pass.
  first->update_average_spend();
  first->update_customers_per_seat();
  first->update_percour();
}

// The pointer to member picks the series to add up, so the five sums below share one routine.
i16 Franchise::sum_members(i16 (FirmState::*series)[kHistoryMonths]) const {
  return sum_member_counts(
      firm_count(), [this](i32 i) { return get_firm(i); }, series);
}

// The five sums replace this month's figure instead of adding to it, so repeating one does no
// harm.
void Franchise::sum_customers() { customer_history[kThisMonth] = sum_members(&FirmState::customer_history); }
void Franchise::sum_seats() { seat_history[kThisMonth] = sum_members(&FirmState::seat_history); }
void Franchise::sum_dishes() { dish_history[kThisMonth] = sum_members(&FirmState::dish_history); }
void Franchise::sum_drinks() { drink_history[kThisMonth] = sum_members(&FirmState::drink_history); }
void Franchise::sum_staff() { staff_history[kThisMonth] = sum_members(&FirmState::staff_history); }

void Franchise::update_rating_means() {
  const i32 n = firm_count();
  update_member_rating_means(*this, n, [this](i32 i) { return get_firm(i); });
  // Guards the divisions by `n` below.
  if (n == 0) return;
  float chain_appeal = 0, occupancy = 0, hourly_profit = 0;
  for (i32 i = 1; i <= n; ++i)
    if (const Firm* f = get_firm(i)) {
      chain_appeal += float(f->appeal);
      occupancy += f->seat_occupancy_history[kThisMonth];
      hourly_profit += f->hourly_profit_history[kThisMonth];
    }
  // The cast drops the fraction: appeals of 50 and 53 average 51.5 and are stored as 51.
  appeal = i8(chain_appeal / float(n));
  seat_occupancy_history[kThisMonth] = occupancy / float(n);
  hourly_profit_history[kThisMonth] = hourly_profit / float(n);
}

float Franchise::update_market_share() {
  float share = 0;
  if (!member_market_share(
          firm_count(), [this](i32 i) { return get_firm(i); }, share))
    return 0;
  // The history keeps whole numbers while the caller gets the exact share: 12.7 is stored as 12
  // and returned as 12.7.
  share_history[kThisMonth] = i16(share);
  return share;
}

void Franchise::update_average_spend() {
  float bills = 0;
  i32 customers = 0;
  for (i32 i = 1; i <= firm_count(); ++i)
    if (const Firm* f = get_firm(i)) bills += f->revenue_counter, customers += f->customer_history[kThisMonth];
  // Total bills over total customers, not a mean of the members' means: 900 from 30 customers and
  // 200 from 20 give 1100 / 50 = 22, not 20.
  average_spend_history[kThisMonth] = customers != 0 ? bills / float(customers) : 0;
}

void Franchise::update_customers_per_seat() {
  // Works from the stored sums, so sum_seats and sum_customers must have run for the result to be
  // current.
  const i32 seats = seat_history[kThisMonth];
  customers_per_seat_history[kThisMonth] = seats != 0 ? float(customer_history[kThisMonth]) / float(seats) : 0;
}

void Franchise::update_percour() {
  i32 meals = 0, served = 0;
  for (i32 i = 1; i <= firm_count(); ++i)
    if (const Firm* f = get_firm(i))
      meals += f->meal_counter, served += i32(f->dish_history[kThisMonth]) + i32(f->drink_history[kThisMonth]);
  // Meals per dish or drink served: 120 meals over 150 dishes and 90 drinks give 0.5.
  percour_history[kThisMonth] = served != 0 ? float(meals) / float(served) : 0;
}

// ---- closings ----

// A franchise pays nothing itself: the members' bookings reach it.
void Franchise::close_day(i32 days) {
  // Must come before the day's amounts are cleared, or it would find zeros.
  repeat_recurring(days);
  std::fill(std::begin(recurring_today), std::end(recurring_today), 0.0f);
  std::fill(std::begin(recurring_assets_today), std::end(recurring_assets_today), 0.0f);
}

void Franchise::close_month() {
  // The copy has to precede the clearing, or last month's totals would be lost.
  std::memcpy(last_month_totals, month_totals, sizeof month_totals);
  std::memset(month_totals, 0, sizeof month_totals);
  // A rival chain carries what the restaurant's closing clears.
  const bool carry = is_rival();
  // Series passed `carry` count what happens during a month and restart at 0 for a player's chain.
  // Those passed true describe a standing state, such as ratings, seats or staff, and go on from
  // the closing value.
  shift_franchise_series(revenue_history, carry);
  shift_franchise_series(expense_history, carry);
  shift_franchise_series(rating_history, true);
  shift_franchise_series(food_rating_history, true);
  shift_franchise_series(service_rating_history, true);
  shift_franchise_series(environment_rating_history, true);
  shift_franchise_series(price_level_history, true);
  shift_franchise_series(complaint_history, true);
  shift_franchise_series(satisfaction_history, true);
  shift_franchise_series(appeal_history, true);
  shift_franchise_series(customer_history, carry);
  shift_franchise_series(seat_history, true);
  shift_franchise_series(dish_history, carry);
  shift_franchise_series(drink_history, carry);
  shift_franchise_series(average_spend_history, carry);
  shift_franchise_series(seat_occupancy_history, carry);
  shift_franchise_series(customers_per_seat_history, carry);
  shift_franchise_series(percour_history, carry);
  shift_franchise_series(staff_history, true);
  shift_franchise_series(asset_total_history, true);
  shift_franchise_series(margin_history, carry);
  shift_franchise_series(hourly_profit_history, carry);
  // Must carry: add_firm and remove_firm change the count by one and don't recount the list.
  shift_franchise_series(member_history, true);
  shift_franchise_series(share_history, true);
  // A category's row is shifted by itself, so that no month slips into the neighbouring category.
  for (auto& series : category_history) shift_franchise_series(series, carry);
}

void Franchise::close_year() {
  std::memcpy(last_year_totals, year_totals, sizeof year_totals);
  std::memset(year_totals, 0, sizeof year_totals);
}

// ---- saved form ----

void Franchise::write(ByteWriter& w) const {
  FranchiseState::write(w);
  member_list.save(w);
}

bool Franchise::read(ByteReader& r) {
  if (!FranchiseState::read(r) || !load_record_list(r, member_list)) return false;
  // The saved bytes may fill the whole field, so the terminator is forced.
  name[kNameSize - 1] = 0;
  return true;
}

// ---- the array ----

void FranchiseArray::deinit() {
  // del lowers a player company's chain count, so companies that are to notice must still be in
  // group_array.
  for (i32 recno = franchises_.size(); recno >= 1; --recno) del(recno);
  franchises_.slots().clear(1);
}

i32 FranchiseArray::add(u16 occupier, u16 group) {
  Firm* founder = firm_at_occupier(occupier);
  auto* franchise = new Franchise;
  // The number must exist before set_franchise hands it to the founder.
  const i32 recno = franchises_.add(franchise);
  franchise->recno = u16(recno);
  // The founder's own company: callers pass the player's for every chain,
  // which would count a rival pair on the player.
  franchise->group_recno = founder && founder->group_recno ? founder->group_recno : group;
  if (founder) {
    // The bonus is added before the fraction is cut: 62 with a bonus of 3.7 gives 65.
    franchise->appeal = i8(std::trunc(float(founder->appeal) + founder->appeal_bonus));
    // Copies the full 65 bytes, so the restaurant's name field must be at least that long.
    std::memcpy(franchise->name, founder->name, sizeof franchise->name);
    franchise->setting_a = franchise->setting_b = 1;
    // Comes after the franchise is in its slot with company, name and appeal filled in, so a
    // lookup by this number finds a complete record.
    founder->set_franchise(u16(recno));
  }
  if (Group* g = group_array[franchise->group_recno]; g && g->is_player()) ++g->franchise_count_history[kThisMonth];
  return recno;
}

void FranchiseArray::del(i32 recno) {
  Franchise* franchise = franchises_.get(recno);
  if (!franchise) return;
  // Needs group_recno, so it has to run before the delete. The members themselves are not changed
  // here.
  if (Group* g = group_array[franchise->group_recno]; g && g->is_player()) --g->franchise_count_history[kThisMonth];
  // The slot is emptied first, so the array never holds a pointer to a deleted franchise.
  franchises_.remove(recno);
  franchise->member_list.clear(0);
  delete franchise;
}

void FranchiseArray::next_day(i32 days) {
  for (i32 recno = franchises_.size(); recno >= 1; --recno)
    if (Franchise* f = franchises_.get(recno)) f->close_day(days);
}

void FranchiseArray::next_month() {
  for (i32 recno = franchises_.size(); recno >= 1; --recno)
    if (Franchise* f = franchises_.get(recno)) f->close_month();
}

void FranchiseArray::next_year() {
  for (i32 recno = franchises_.size(); recno >= 1; --recno)
    if (Franchise* f = franchises_.get(recno)) f->close_year();
}

namespace {
constexpr SlotFrame franchise_frame() {
  SlotFrame frame{4};
  // Franchise numbers are 16-bit.
  frame.slot_limit = 0x7fff;
  return frame;
}
}  // namespace

bool FranchiseArray::write(ByteWriter& w) const {
  return franchises_.write_frame(w, franchise_frame(), [&](const Franchise& f) { f.write(w); });
}

bool FranchiseArray::read(ByteReader& r) {
  return franchises_.read_frame_or_release(
      r, franchise_frame(),
      [&](i32, u16) -> Franchise* {
        // The unique_ptr frees a franchise whose reading fails halfway; release hands a good one
        // to the array.
        auto f = std::make_unique<Franchise>();
        return f->read(r) ? f.release() : nullptr;
      },
      [](const Franchise& f) { return i32(f.recno); }, [](Franchise* f) { delete f; });
}
