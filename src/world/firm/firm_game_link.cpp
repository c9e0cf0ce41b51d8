/*
 * Forwards requests from the rest of the game to the arrays of restaurants, floors, rooms, items,
 * companies and franchises, and turns their records into plain values. Callers pass numbers rather
 * than objects: a restaurant number goes through firm_of, a company number through group_array. A
 * number that leads nowhere gives a neutral answer such as 0, false, null or an empty string, and
 * an order to it does nothing. Setup and teardown come as single steps, each call acting only on
 * the array its step names, so the order between arrays is up to the caller.
 */
#include "world/firm/firm_game_link.h"

#include <algorithm>

#include "game/tables/staff_res.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/firm_array.h"
#include "world/firm/firm_const.h"
#include "world/firm/firm_file.h"
#include "world/firm/floor_array.h"
#include "world/firm/food_lift.h"
#include "world/firm/item_kinds.h"
#include "game/tables/item_res.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_preview.h"
#include "world/firm/item_set.h"
#include "world/firm/room.h"
#include "world/firm/franchise.h"
#include "world/firm/group.h"
#include "world/firm/pop_rank.h"
#include "game/actor_link.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"

namespace {

// Serves restaurants and companies alike, since both can be passed as a MonthlySeries. The market
// share comes as its own array because it is not read from the series. The range test precedes
// every index, and a kind outside the list gives 0.
float daily_of(const MonthlySeries& s, const float (&market_share)[kHistoryMonths], DailyKind kind, i32 day) {
  if (day < 0 || day >= kHistoryMonths) return 0;
  switch (kind) {
    case DailyKind::satisfaction:
      return s.satisfaction_history[day];
    case DailyKind::customers:
      return float(s.customer_history[day]);
    case DailyKind::spending:
      return s.average_spend_history[day];
    case DailyKind::occupancy:
      return s.seat_occupancy_history[day];
    case DailyKind::margin:
      return s.margin_history[day];
    case DailyKind::market_share:
      return market_share[day];
    case DailyKind::on_time:
      return s.percour_history[day];
    case DailyKind::profit_per_customer:
      return s.hourly_profit_history[day];
  }
  return 0;
}

// Three things give null: a deleted occupier, an empty slot and an occupier that is not a
// restaurant. Nearly all the restaurant calls below depend on this one test.
Firm* firm_of(i32 occupier) {
  if (occupier_array.is_deleted(occupier)) return nullptr;
  Occupier* o = occupier_array[occupier];
  return o ? o->as_firm() : nullptr;
}

}  // namespace

// Steps not named here pass through without effect. An array added here needs its counterpart in
// deinit_ingame, which now mirrors this list one for one.
void FirmGameLink::init_ingame(IngameStep step) {
  if (step == IngameStep::firm_array) firm_array.init();
  if (step == IngameStep::floor_array) floor_array.init();
  if (step == IngameStep::room_array) room_array.init();
  if (step == IngameStep::item_array) item_array.init();
  if (step == IngameStep::item_set_array) item_set_array.init();
  if (step == IngameStep::group_array) group_array.init();
  if (step == IngameStep::franchise_array) franchise_array.init();
  if (step == IngameStep::pop_rank) pop_rank.init();
  if (step == IngameStep::food_lift_array) food_lift_array.init();
}

void FirmGameLink::deinit_ingame(IngameStep step) {
  if (step == IngameStep::firm_array) firm_array.deinit();
  if (step == IngameStep::floor_array) floor_array.deinit();
  if (step == IngameStep::room_array) room_array.deinit();
  if (step == IngameStep::item_array) item_array.deinit();
  if (step == IngameStep::item_set_array) item_set_array.deinit();
  if (step == IngameStep::group_array) group_array.deinit();
  if (step == IngameStep::franchise_array) franchise_array.deinit();
  if (step == IngameStep::pop_rank) pop_rank.deinit();
  if (step == IngameStep::food_lift_array) food_lift_array.deinit();
}

// Of these three steps only firm_file_array has something to give back in release.
void FirmGameLink::load(ResStep step) {
  if (step == ResStep::food_lift_max_order) load_food_lift_settings();
  if (step == ResStep::item_tv_period) ItemTV::init_frames();
  if (step == ResStep::firm_file_array) firm_file_array.init();
}

void FirmGameLink::release(ResStep step) {
  if (step == ResStep::firm_file_array) firm_file_array.deinit();
}

i32 FirmGameLink::find_firm_file(const char* file_part) { return firm_file_array.search(file_part); }

// The file is a record number such as find_firm_file returns, narrowed to 16 bits. A number that
// is no restaurant is ignored.
void FirmGameLink::load_layout_file(i32 firm, i32 file) {
  if (Firm* f = firm_of(firm)) f->load_layout_file(u16(file));
}

namespace {

// Both owners are world objects first, so the actor owner sits at the
// object's own address.
const Item* placed_item_of(const void* owner) {
  // The cast from void holds only if the pointer really is the address of an ActorOwner. Given
  // that, dynamic_cast yields null for an owner that is not an Item.
  return owner ? dynamic_cast<const Item*>(static_cast<const ActorOwner*>(owner)) : nullptr;
}

}  // namespace

ItemAnimFields FirmGameLink::item_anim_fields(i32 unit_kind, const void* owner) {
  i32 id = 0;
  if (unit_kind == 1) {
    if (const Item* item = placed_item_of(owner)) id = item->item_id;
  } else if (unit_kind == 21 && owner) {
    const auto* preview = dynamic_cast<const ItemPreview*>(static_cast<const ActorOwner*>(owner));
    if (preview) id = i32(preview->payload);
  }
  // One test covers every way to miss: an unknown kind or a wrong owner leaves id at 0, and a
  // preview may carry a payload without a record. It must stand before item_res is indexed.
  if (!item_res.has_id(id)) return {};
  return {item_res[id].item_class, item_res[id].type};
}

const char* FirmGameLink::placed_item_clip(const void* owner) {
  const Item* item = placed_item_of(owner);
  return item && item->tag[0] ? item->tag : nullptr;
}

void FirmGameLink::load_constants() { FirmArray::load_constants(); }
void FirmGameLink::firm_next_day(i32 days) { firm_array.next_day(days); }
void FirmGameLink::firm_next_month() { firm_array.next_month(); }
void FirmGameLink::firm_next_year() { firm_array.next_year(); }
void FirmGameLink::franchise_next_day(i32 days) { franchise_array.next_day(days); }
void FirmGameLink::franchise_next_month() { franchise_array.next_month(); }
void FirmGameLink::franchise_next_year() { franchise_array.next_year(); }
void FirmGameLink::group_next_day(i32 days) { group_array.next_day(i16(days)); }
void FirmGameLink::group_next_month() { group_array.next_month(); }
void FirmGameLink::group_next_year() { group_array.next_year(); }

i32 FirmGameLink::add_group(i32 type, const char* name, const char* second_name, ColorRGBA colour) {
  // The type is tested before it is narrowed to a byte. Otherwise 257 would become 1 and pass as a
  // valid type.
  return type == 1 || type == 3 ? group_array.add_group(u8(type), name, second_name, colour) : 0;
}

void FirmGameLink::set_player_economy(float index) {
  // Company record 1 is taken as the player's. Without it the call does nothing.
  if (Group* g = group_array[1]) {
    g->credit_extra = 0;
    g->interest_rate = index;
  }
}

i32 FirmGameLink::group_firm_count(i32 group) {
  const Group* g = group_array[group];
  return g ? g->firm_count() : 0;
}

i32 FirmGameLink::group_firm(i32 group, i32 i) {
  const Group* g = group_array[group];
  // Positions count from 1, and the bound is checked before get_firm_recno is asked. Position 0 or
  // one past the count gives 0.
  return g && i >= 1 && i <= g->firm_count() ? g->get_firm_recno(i) : 0;
}

i32 FirmGameLink::firm_seat_count(i32 occupier) {
  const Firm* f = firm_of(occupier);
  return f ? f->count_items_of_type(3, 0) : 0;
}

// Rivals count only towards any_restaurant; the hours and all_closed come from player restaurants
// alone. all_closed starts true and stays so when the player has none, so read it together with
// any_player.
PlayerHours FirmGameLink::player_hours() {
  PlayerHours h;
  h.earliest_open = firm_const.eopen;
  h.all_closed = true;
  for (i32 i = 1; i <= firm_array.size(); ++i) {
    Firm* f = firm_array[i];
    if (!f) continue;
    h.any_restaurant = true;
    if (f->get_ai_group()) continue;
    h.any_player = true;
    if (f->open_state != kFirmClosed) h.all_closed = false;
    h.first_open = std::min(h.first_open, f->open_time);
    h.last_close = std::max(h.last_close, f->close_time);
  }
  return h;
}

// Points into the restaurant itself, so the pointer must not be kept beyond the restaurant's life.
FirmMessages* FirmGameLink::firm_messages(i32 occupier) {
  Firm* f = firm_of(occupier);
  return f ? &f->messages : nullptr;
}

i32 FirmGameLink::add_message(i32 occupier, i32 type, const char* text) {
  Firm* f = firm_of(occupier);
  return f ? f->add_message(type, text) : 0;
}

void FirmGameLink::remove_message(i32 occupier, i32 i) {
  if (Firm* f = firm_of(occupier)) f->del_message(i);
}

const char* FirmGameLink::firm_name(i32 occupier) {
  Firm* f = firm_of(occupier);
  return f ? f->get_name() : "";
}

void FirmGameLink::set_title_byte(i32 firm, u8 value) {
  // The byte is reinterpreted as signed, so values above 127 turn negative: 200 is stored as -56.
  if (Firm* f = firm_of(firm)) f->overall_rating = i8(value);
}

UpgradeSelectors FirmGameLink::firm_selectors(i32 firm) {
  UpgradeSelectors s;
  // The commas make the three assignments one statement, so all of them depend on the if.
  if (Firm* f = firm_of(firm)) s.value[0] = f->firm_kind, s.value[1] = f->width(), s.value[2] = f->height();
  return s;
}

void FirmGameLink::reset_satisfied_count(i32 firm) {
  if (Firm* f = firm_of(firm)) f->perfect_visits = 0;
}

i32 FirmGameLink::firm_array_size() { return firm_array.size(); }

// Turns an array position into a record number, for walks from 1 to firm_array_size. An empty slot
// gives 0, which such a walk has to skip.
i32 FirmGameLink::firm_at(i32 position) {
  Firm* f = position >= 1 && position <= firm_array.size() ? firm_array[position] : nullptr;
  return f ? f->record_no : 0;
}

// Not simply the opposite of firm_is_rival: for a number that is no restaurant both answer false.
bool FirmGameLink::firm_is_player(i32 firm) {
  Firm* f = firm_of(firm);
  return f && !f->get_ai_group();
}

i32 FirmGameLink::find_firm_by_name_id(i32 name_id) {
  // Searches from the end, so if two restaurants share a name_id the one at the higher position is
  // returned.
  for (i32 i = firm_array.size(); i >= 1; --i)
    if (Firm* f = firm_array[i]; f && f->name_id == name_id) return f->record_no;
  return 0;
}

i32 FirmGameLink::firm_staff_count(i32 firm) {
  const Firm* f = firm_of(firm);
  i32 n = 0;
  // Without a restaurant the index starts at 0 and the loop never runs. Every unit that is not a
  // customer counts as staff.
  for (i32 i = f ? f->unit_count() : 0; i >= 1; --i)
    if (const Unit* u = unit_array[f->get_unit(i)]; u && u->f.unit_type != kUnitCustomer) ++n;
  return n;
}

i32 FirmGameLink::firm_opinion_count(i32 firm) {
  Firm* f = firm_of(firm);
  return f ? f->get_opinion_count() : 0;
}

float FirmGameLink::firm_daily(i32 firm, DailyKind kind, i32 day) {
  const Firm* f = firm_of(firm);
  return f ? daily_of(*f, f->market_share_history, kind, day) : 0;
}

float FirmGameLink::group_daily(i32 group, DailyKind kind, i32 day) {
  const Group* g = group_array[group];
  return g ? daily_of(*g, g->market_share_history, kind, day) : 0;
}

i8 FirmGameLink::firm_rating_of_day(i32 firm, i32 day) {
  const Firm* f = firm_of(firm);
  return f && day >= 0 && day < kHistoryMonths ? i8(f->rating_history[day]) : 0;
}

FirmRatings FirmGameLink::firm_ratings(i32 firm) {
  const Firm* f = firm_of(firm);
  return f ? FirmRatings{f->food_rating, f->service_rating, f->environment_rating} : FirmRatings{};
}

float FirmGameLink::firm_star_rating(i32 firm, i32 day_flag) {
  const Firm* f = firm_of(firm);
  // A flag out of range is moved to the nearest end rather than refused: -4 is treated as 0.
  return f ? f->get_star_rating(i16(std::clamp(day_flag, 0, kThisMonth))) : 0;
}

// What i means depends on the series. For revenue it counts months backwards, so -3 is three
// months ago; for the other two it is a category from 0 up. The same -3 with a category series
// gives 0.
float FirmGameLink::firm_series(i32 firm, FinanceSeries series, i32 i) {
  const Firm* f = firm_of(firm);
  if (!f) return 0;
  const bool category = i >= 0 && i < kFinanceCategories;
  switch (series) {
    case FinanceSeries::revenue:
      return i <= 0 && i > -kHistoryMonths ? f->get_month_value_b(i) : 0;
    case FinanceSeries::current_month:
      return category ? f->get_category_month_total(i16(i)) : 0;
    case FinanceSeries::monthly:
      return category ? f->get_month_value_a(i16(i)) : 0;
  }
  return 0;
}

// Same rules for i as in firm_series, but the company has its own getters for the three series.
float FirmGameLink::group_series(i32 group, FinanceSeries series, i32 i) {
  const Group* g = group_array[group];
  if (!g) return 0;
  const bool category = i >= 0 && i < kFinanceCategories;
  switch (series) {
    case FinanceSeries::revenue:
      return i <= 0 && i > -kHistoryMonths ? g->get_value_c(i) : 0;
    case FinanceSeries::current_month:
      return category ? g->get_value_b(i16(i)) : 0;
    case FinanceSeries::monthly:
      return category ? g->get_month_value(i16(i)) : 0;
  }
  return 0;
}

i32 FirmGameLink::firm_star_chef_count(i32 firm) {
  const Firm* f = firm_of(firm);
  if (!f) return 0;
  i32 count = 0;
  for (i32 i = 1; i <= f->unit_count(); ++i) {
    // The way from unit to staff record leads through the ranking: the unit's place gives the
    // chef, and the chef's number gives the record.
    const i32 place = pop_rank.find_unit(f->get_unit(i));
    // Must stay ahead of get_chef, whose result is dereferenced without a test; a unit with no
    // place in the ranking is dropped here.
    if (place < 1 || place > 30) continue;
    const StaffInfo* record = staff_res[*pop_rank.get_chef(place)];
    // A ranked chef counts only if its record exists and has a nonzero head.
    if (record && record->head != 0) ++count;
  }
  return count;
}

u16 FirmGameLink::firm_satisfied_count(i32 firm) {
  Firm* f = firm_of(firm);
  return f ? u16(f->perfect_visits) : 0;
}

i32 FirmGameLink::firm_cuisine_class(i32 firm) {
  const Firm* f = firm_of(firm);
  return f ? f->cuisine_class : 0;
}

bool FirmGameLink::firm_is_rival(i32 firm) {
  const Firm* f = firm_of(firm);
  return f && f->get_ai_group();
}

i32 FirmGameLink::firm_city(i32 firm) {
  const Firm* f = firm_of(firm);
  return f ? f->city_no : 0;
}

i32 FirmGameLink::firm_uniform(i32 firm, i32 unit_type) {
  const Firm* f = firm_of(firm);
  return f ? f->get_uniform(i16(unit_type)) : 0;
}

// Follows the link's holder number to the placed item and from there to its model record.
// dynamic_cast gives null for a null owner too, so no separate test is needed, and the item may
// already be gone, hence the check on it.
const char* SoundFirmLink::item_model_file(const ActorOwner* owner) {
  const auto* link = dynamic_cast<const ActorLink*>(owner);
  const Item* item = link ? item_array[i32(link->holder)] : nullptr;
  return item && item_res.has_id(item->item_id) ? item_res[item->item_id].name : nullptr;
}
