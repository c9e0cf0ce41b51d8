// The restaurant's tick: its orders, storeys and units move on, and the
// month's satisfaction, seat occupancy and margin keep up.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/sys.h"
#include "game/game_clock.h"
#include "world/firm/firm.h"
#include "world/firm/firm_array.h"
#include "world/firm/firm_unit_query.h"
#include "world/firm/floor_array.h"
#include "world/firm/franchise.h"
#include "world/firm/group.h"
#include "world/firm/item.h"
#include "world/firm/item_seat.h"
#include "world/food/food_order.h"
#include "world/traffic/visitor.h"
#include "world/traffic/walker.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"
#include "world/unit/unit_customer.h"

namespace {

constexpr float kMaxSubstep = 15.0f;
// The main loop's own frame (50 updates a second). Units change order,
// turn and climb stairs by the update, so a longer frame is run as slices
// of at most this length: a slower machine's fewer, longer frames would
// otherwise serve far fewer guests in the same game day. Capped so that a
// machine already short of time is not given many times the work.
constexpr u32 kUnitSliceMs = 20;
constexpr u32 kMaxUnitSlices = 5;
// The same for game time: a slice covers at most speed 4's 20 ms update,
// so the fastest speed's three times as much game time an update does not
// cost its guests three times the patience. Capped at what the fastest
// speed's 100 ms frame needs: a slow machine then runs no more slices a
// second than one at the full rate does at that speed.
constexpr u32 kUnitSliceGameMs = 80;
constexpr u32 kMaxUnitGameSlices = 15;
constexpr float kFullModeMinutes = 5.0f;

// Units asking for another movement step in this restaurant's unit step.
std::vector<u16> more_steps_queue;

bool unit_alive(u16 unit) { return unit_array[unit] != nullptr; }

bool needs_more_steps(u16 unit) {
  const Unit* u = unit_array[unit];
  return u && u->f.needs_pass;
}

enum SharedSeries : u8 { kSatisfactionMean = 1, kOccupancyMean = 2, kMarginMean = 4 };

// The owner's (franchise's or company's) means of the given series over its
// members, in one pass; each sum runs in member order.
template <class Owner>
void share_now(Owner& owner, u8 series) {
  const bool sat = series & kSatisfactionMean, occ = series & kOccupancyMean, mar = series & kMarginMean;
  float satisfaction = 0;
  i32 n = 0;
  double occupied = 0;
  i64 samples = 0;
  float margin = 0, hours = 0;
  i32 customers = 0;
  for (i32 i = 1; i <= owner.firm_count(); ++i) {
    const Firm* f = owner.get_firm(i);
    if (!f) continue;
    if (sat) satisfaction += f->satisfaction, ++n;
    if (occ) {
      occupied += double(f->occupancy_samples) * f->seat_occupancy_history[kThisMonth];
      samples += f->occupancy_samples;
    }
    if (mar) {
      margin += f->month_margin();
      hours += f->hours_open_today();
      customers += f->customer_history[kThisMonth];
    }
  }
  if (sat && n) owner.satisfaction_history[kThisMonth] = satisfaction / float(n);
  if (occ) owner.seat_occupancy_history[kThisMonth] = samples ? float(occupied / double(samples)) : 0.0f;
  if (mar)
    owner.hourly_profit_history[kThisMonth] = hours == 0 || customers == 0 ? 0.0f : margin / hours / float(customers);
}

// Owners whose means the open batch still owes, by record number.
struct PendingShare {
  bool franchise;
  u16 recno;
  u8 series;
};
std::vector<PendingShare> pending_shares;
i32 batch_depth = 0;

void owe_share(bool franchise, u16 recno, u8 series) {
  for (PendingShare& p : pending_shares)
    if (p.franchise == franchise && p.recno == recno) {
      p.series |= series;
      return;
    }
  pending_shares.push_back({franchise, recno, series});
}

void share_with_owners(const Firm& f, u8 series) {
  Franchise* fr = f.franchise();
  Group* g = f.player_group();
  if (batch_depth == 0) {
    if (fr) share_now(*fr, series);
    if (g) share_now(*g, series);
    return;
  }
  if (fr) owe_share(true, f.get_franchise(), series);
  if (g) owe_share(false, f.group_recno, series);
}

void pay_shares() {
  for (const PendingShare& p : pending_shares) {
    if (!p.series) continue;
    if (p.franchise) {
      if (Franchise* fr = franchise_array[p.recno]) share_now(*fr, p.series);
    } else if (Group* g = group_array[p.recno]; g && g->is_player()) {
      share_now(*g, p.series);
    }
  }
  pending_shares.clear();
}

}  // namespace

FirmStepBatch::FirmStepBatch() { ++batch_depth; }

FirmStepBatch::~FirmStepBatch() {
  if (--batch_depth == 0) pay_shares();
}

void FirmStepBatch::owner_means_rewritten(const Firm& f) {
  if (pending_shares.empty()) return;
  // The franchise's rating means cover all three series, the company's
  // only the satisfaction; neither writes without members.
  const Franchise* fr = f.franchise();
  const Group* g = f.player_group();
  for (PendingShare& p : pending_shares) {
    if (p.franchise && fr && p.recno == f.get_franchise() && fr->firm_count() > 0) p.series = 0;
    if (!p.franchise && g && p.recno == f.group_recno && g->firm_count() > 0) p.series &= u8(~kSatisfactionMean);
  }
}

void Firm::set_interior_viewed(i8 shown) {
  if (interior_shown == shown) return;
  interior_shown = shown;
  if (shown)
    sim_mode = 1;
  else
    interior_left_time = game_clock.minute_of_day();
}

void Firm::check_sim_mode() {
  if (!interior_shown && sim_mode == 1 && game_clock.minutes_since(interior_left_time) > kFullModeMinutes) sim_mode = 2;
}

void Firm::process_food_orders() {
  for (i32 i = get_food_order_count(); i >= 1; --i) {
    const FoodOrder* order = food_order_array[get_food_order(i)];
    if (!order) continue;
    if (order->state == 5 || order->state == 6 || order->validate() != FoodOrder::kValid) {
      if (order->state == 5) add_done_order(*order);
      del_food_order(i);
    }
  }
}

void Firm::process_floors() {
  for (i32 i = get_floor_count(); i >= 1; --i)
    if (Floor* f = get_floor(i)) f->process();
}

void Firm::process_units() {
  const u32 ms = sys.elapsed_ms, step = sys.clock_step;
  if ((ms <= kUnitSliceMs && step <= kUnitSliceGameMs) || sys.speed <= 0) {
    process_units_slice();
    return;
  }
  const u32 slices = std::max(std::min((ms + kUnitSliceMs - 1) / kUnitSliceMs, kMaxUnitSlices),
                              std::min((step + kUnitSliceGameMs - 1) / kUnitSliceGameMs, kMaxUnitGameSlices));
  const u32 end_ms = sys.game_ms;
  const u32 start_ms = step <= end_ms ? end_ms - step : end_ms;
  for (u32 k = 1; k <= slices; ++k) {
    sys.elapsed_ms = u32(u64(ms) * k / slices - u64(ms) * (k - 1) / slices);
    sys.game_ms = start_ms + u32(u64(step) * k / slices);
    process_units_slice();
  }
  sys.elapsed_ms = ms;
  sys.game_ms = end_ms;
}

void Firm::process_units_slice() {
  float t = unit_time_step();
  firm_move_substep = 0;
  if (sys.speed != 1) {
    firm_move_substep = std::min(t, kMaxSubstep);
    t -= firm_move_substep;
  }
  const u16 alt = alt_floor_recno;
  // A unit runs while the restaurant is open or closing and it is not
  // waiting on the extra storey.
  auto handle = [&](u16 unit) -> bool {
    Unit* u = unit_array[unit];
    if (!u) return false;
    if (u->is_removed()) {
      remove_leaving_unit(unit);
      return true;
    }
    if (is_open() && (!alt || u->f.floor != alt)) {
      u->process();
      if (needs_more_steps(unit)) more_steps_queue.push_back(unit);
    }
    return false;
  };
  if (sim_mode == 1) {
    for (i32 i = unit_count(); i >= 1; --i) {
      if (i > unit_count()) i = unit_count();
      if (i < 1) break;
      handle(get_unit(i));
    }
  } else {
    if (const i32 records = unit_array.live_count(); records > 0) {
      const double share = double(unit_count()) * 5.0 / double(records) / 0.1;
      units_per_tick = i16(std::lround(share));
      units_per_tick = i16(std::clamp<i32>(units_per_tick, 1, std::max(1, unit_count())));
    }
    i32 done = 0;
    while (unit_count() > 0) {
      if (unit_cursor < 1 || unit_cursor > unit_count()) unit_cursor = 1;
      if (handle(get_unit(unit_cursor)) && units_per_tick == unit_count() + 1) --units_per_tick;
      ++done;
      ++unit_cursor;
      if (done >= units_per_tick || done >= unit_count()) break;
    }
  }
  if (!more_steps_queue.empty())
    for (; t > 0; t -= kMaxSubstep) {
      firm_move_substep = std::min(t, kMaxSubstep);
      for (u16 unit : more_steps_queue)
        if (needs_more_steps(unit)) unit_array[unit]->process();
    }
  more_steps_queue.clear();
}

bool Firm::has_chef_named(const char* name) const {
  if (!name || !name[0]) return false;
  for (i32 i = unit_count(); i >= 1; --i)
    if (Unit* u = unit_array[get_unit(i)]; u && u->as_chef() && std::strcmp(u->as_chef()->get_name(), name) == 0)
      return true;
  return false;
}

bool Firm::remove_leaving_unit(u16 unit) {
  Unit* u = unit_array[unit];
  if (UnitChef* leaving = u ? u->as_chef() : nullptr; leaving && leaving->c.apprentice_flag)
    UnitChef::release_apprentice(unit);
  Floor* floor = u ? floor_array[u->f.floor] : nullptr;
  const i32 at = floor ? floor->find_unit(unit) : 0;
  if (!at) {
    // Not on a storey: only the restaurant's list still names it.
    del_unit(unit);
    unit_array.del(unit);
    return false;
  }
  const UnitCustomer* customer = UnitCustomer::of(unit);
  const u32 visitor_recno = customer ? customer->visitor_recno() : 0;
  Visitor* visitor = visitor_array[i32(visitor_recno)];
  const u32 road_piece = customer ? customer->entry_road_piece() : 0;
  if (u->f.unit_type != kUnitCustomer || !visitor || !road_piece || has_chef_named(visitor->f.name)) {
    floor->del_unit(at);
    return false;
  }
  visitor->f.unit = 0;
  const float px = u->f.pos_x + 16.0f, py = u->f.pos_y + 16.0f;
  const float* m = floor->world_matrix;
  const float wx = px * m[0] + py * m[4] + m[12], wy = px * m[1] + py * m[5] + m[13],
              wz = px * m[2] + py * m[6] + m[14];
  const bool at_door = customer->is_outside_door();
  floor->del_unit(at);
  walker_array.create_leaving_walker(visitor_recno, record_no, u16(road_piece), wx, wy, wz, angle_x, at_door ? 1 : 0);
  return true;
}

void Firm::share_satisfaction() {
  satisfaction_history[kThisMonth] = satisfaction;
  share_with_owners(*this, kSatisfactionMean);
}

double Firm::get_occupancy() const {
  if (get_ai_group()) return seat_history[kThisMonth] / 100.0;
  i32 seats = 0, used = 0;
  for (i32 s = 1; s <= get_floor_count(); ++s) {
    const Floor* f = get_floor(s);
    if (!f) continue;
    for (i32 i = 1; i <= f->item_count(); ++i) {
      Item* item = f->get_item2(i);
      ItemDChair* chair = item ? item->as_dining_chair() : nullptr;
      if (!chair) continue;
      ++seats;
      if (share_tables && unit_alive(u16(chair->seated_unit))) ++used;
    }
    if (share_tables) continue;
    // Guests of one party hold the whole table.
    for (i32 i = 1; i <= f->item_count(); ++i) {
      Item* item = f->get_item2(i);
      ItemSetHead* head = item ? item->as_set_head() : nullptr;
      if (!head) continue;
      for (i32 k = 1; k <= ItemSetHead::kSeatSlots; ++k)
        if (const ItemDChair* chair = head->get_linked_item(k); chair && unit_alive(u16(chair->seated_unit))) {
          used += head->seat_slot_count();
          break;
        }
    }
  }
  return seats ? double(used) / double(seats) : 0.0;
}

void Firm::process_occupancy() {
  if (open_state != kFirmOpen) return;
  i32 elapsed = i32(game_clock.minutes_since(occupancy_time));
  if (elapsed > 0) {
    occupancy_time += float(elapsed);
    while (occupancy_time > 1440) occupancy_time -= 1440;
    elapsed = std::min(elapsed, 5);
    float& o = seat_occupancy_history[kThisMonth];
    o = float((get_occupancy() * elapsed + double(occupancy_samples) * o) / double(occupancy_samples + elapsed));
    occupancy_samples += elapsed;
  }
  share_with_owners(*this, kOccupancyMean);
}

float Firm::hours_open_today() const {
  return std::max(std::min(game_clock.minutes_since(open_time) / 60, get_open_hours()), 0.0f);
}

float Firm::month_margin() const {
  return month_totals[FIN_REVENUE] - month_totals[FIN_FOOD_COST] - month_totals[FIN_DRINK_COST];
}

void Firm::process_margin() {
  const float hours = hours_open_today();
  const i32 customers = customer_history[kThisMonth];
  hourly_profit_history[kThisMonth] = hours == 0 || customers == 0 ? 0.0f : month_margin() / hours / float(customers);
  share_with_owners(*this, kMarginMean);
}
