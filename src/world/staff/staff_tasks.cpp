/*
 * Carries the steps shared by the staff units' task handlers, from walking between storeys to
 * showing a dish in the hand. process_step runs the current task's handler when the unit is at
 * rest; the handler starts a walk or reports a result, and order_done_step passes that result to
 * the handler that picks the next state. Dish lists tie a unit to food orders in both directions:
 * the list holds the order number, and the order's claim field holds the unit. Because order
 * records are reused, a dish counts only while its stamp equals the order's creation minute. Lists
 * of candidates go through the unit array's shared scratch lists, which a ScratchGuard empties.
 */
#include "world/staff/staff_tasks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/misc.h"
#include "game/game_clock.h"
#include "game/tables/animation_res.h"
#include "game/tables/beverage_res.h"
#include "game/tables/item_res.h"
#include "mesh/anim_def.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_place.h"
#include "world/firm/room.h"
#include "world/food/food_order.h"
#include "world/food/recipe_array.h"
#include "world/staff/opinion_array.h"
#include "world/staff/unit_staff.h"
#include "world/unit/unit_customer.h"
#include "world/unit/unit_array.h"

// The saved offsets are packed, 4 + 2 + 4 = 10 bytes. In memory the state is normally aligned to 4
// bytes, so the struct is larger than kSize and must not be saved as a raw block.
#define KV_DISH_RECORD_LAYOUT(F, Z) \
  F(0, stamp)                       \
  F(4, order)                       \
  F(6, state)
KV_RECORD_DEFINE(staff_task::DishRecord, staff_task::DishRecord::kSize, KV_DISH_RECORD_LAYOUT)

namespace staff_task {

u8& retry(Unit& u) { return u.f.task.vars[kRetry]; }

void begin_at(Unit& u, i32 state) {
  u.f.task.state = state;
  u.f.task.vars[kStateAtDone] = u8(state);
}

void order_done_step(Unit& u, const UnitTaskTable& table, i16 success) {
  if (!u.f.task.task) return;
  // Kept before the handler runs, because the handler may move the state on.
  u.f.task.vars[kStateAtDone] = u8(u.f.task.state);
  u.run_task_order_done(table, success);
}

void process_step(Unit& u, const UnitTaskTable& table) {
  if (!u.is_at_rest() && !u.is_in_order_32()) return;
  if (!u.f.task.task) {
    // The resumed task is only put back here; its handler first runs at the next step.
    if (u.f.stack_count > 0) u.pop_task();
    return;
  }
  u.run_task_process(table);
}

void start_go_floor(Unit& u, u32 go_floor_task, i32 storey_no) {
  // The push comes first, so that the running task is kept before set_task puts the go-floor task
  // in its place.
  u.push_task(0);
  u.set_task(go_floor_task, i16(storey_no));
}

// The first state gets the unit on its feet, the second walks to a staircase. It works out one
// staircase at a time from the storey the unit is on now, and go_floor_order_done keeps the second
// state until the target storey is reached.
void go_floor_process(Unit& u, i32 first) {
  if (u.f.task.state == first) {
    if (u.f.flags & Unit::kSeated)
      if (u.stand_up() == 0) u.order_done(0);
    // The flag is read again after stand_up: a unit still seated reports no success and is looked
    // at again at a later step.
    if (!(u.f.flags & Unit::kSeated)) u.order_done(1);
    return;
  }
  const Firm* firm = u.get_firm();
  const Floor* here = u.get_floor();
  const i32 target = u.f.task.argument;
  if (!firm || !here || target < 1 || target > firm->get_floor_count()) {
    u.order_done(0);
    return;
  }
  if (here->floor_no == target) {
    u.order_done(1);
    return;
  }
  ItemPlace stairs;
  const i32 item = here->find_item_for_unit(kStairClass, 0, 0, &stairs);
  if (!item) {
    u.order_done(0);
    return;
  }
  const i32 order = target > here->floor_no ? kOrderStairUp : kOrderStairDown;
  u.go_to(UnitDestination::set(order, u32(item), stairs.x1, stairs.y1, 0));
}

// A failed walk leaves the state alone, so the next process step tries again. Three failures in a
// row are tolerated and the fourth ends the task with 0; a success in between sets the count back
// to 0. Failing to stand up ends the task at once.
void go_floor_order_done(Unit& u, i32 first, i16 success) {
  const bool start = u.f.task.state == first;
  if (success) {
    retry(u) = 0;
    if (start) {
      u.f.task.state = first + 1;
      return;
    }
    const Floor* here = u.get_floor();
    // Arriving on another storey than the target does not end the task; the next process step
    // looks for stairs from there.
    if (here && here->floor_no == u.f.task.argument) u.finish_task(1);
    return;
  }
  if (start) {
    u.finish_task(0);
  } else if (retry(u) < 3) {
    ++retry(u);
  } else {
    u.finish_task(0);
  }
}

float minutes_since(float minute) {
  float d = game_clock.minute_of_day() - minute;
  // At minute 10, an event of minute 1430 gives 10 - 1430 = -1420, and adding 1440 gives 20.
  if (d < 0) d += 1440;
  return d;
}

bool load_is_due(const DynArray& list, i32 capacity, float (*delay)()) {
  const i32 n = list.size();
  if (n == 0) return false;
  if (n >= capacity) return true;
  // If none of the listed orders exists any more, this value stays and the time since it comes out
  // hugely negative, so no delay of 0 or more is reached.
  float earliest = 1e30f;
  for (i32 i = 1; i <= n; ++i)
    if (const FoodOrder* o = food_order_array[scratch_at(list, i)]) earliest = std::min(earliest, o->cooked_at);
  return minutes_since(earliest) >= delay();
}

namespace {

// A room entered through a door (a room record missing counts as one).
bool behind_walls(u16 room_recno) {
  // Record number 0 means the cell is in no room.
  if (!room_recno) return false;
  const Room* r = room_array[room_recno];
  return !r || r->kind != Room::kNoWalls;
}

}  // namespace

bool find_open_floor_spot(const Floor& fl, i32& out_x, i32& out_y) {
  // The block reaches one cell further each way, so its corner stops at w - 2 and h - 2. A storey
  // narrower than 2 cells has no place for it.
  const i32 w = fl.width(), h = fl.height();
  if (w < 2 || h < 2) return false;
  const auto open = [&fl](i32 x, i32 y) {
    return !behind_walls(fl.get_room_at(x, y)) && !behind_walls(fl.get_room_at(x + 1, y + 1)) &&
           fl.check_area(x, y, x + 1, y + 1, false);
  };
  for (i32 t = 0; t < 100; ++t) {
    const i32 x = misc.random(w - 1), y = misc.random(h - 1);
    if (open(x, y)) return out_x = x, out_y = y, true;
  }
  // Random tries can miss the few free blocks of a crowded storey; the scan finds one if it
  // exists.
  for (i32 x = 0; x <= w - 2; ++x)
    for (i32 y = 0; y <= h - 2; ++y)
      if (open(x, y)) return out_x = x, out_y = y, true;
  return false;
}

void walk_to_random_spot(Unit& u, i32 room) {
  const Floor* fl = u.get_floor();
  i32 x = 0, y = 0;
  bool found = false;
  if (fl && room == kOpenFloor) {
    // Asked to make way inside a walled room, it steps aside in the room:
    // the way out may be the very lane it was asked to clear.
    if ((u.f.flags & Unit::kMakeWay) && behind_walls(u.f.room)) found = fl->find_random_spot(x, y, u.f.room);
    if (!found) found = find_open_floor_spot(*fl, x, y);
  } else if (fl) {
    found = fl->find_random_spot(x, y, room);
  }
  // Without a walk nothing would later report an end, so the failure is reported here and the
  // task's order-done handler can move on.
  if (found)
    u.go_to(UnitDestination::set(kOrderMove, 0, i16(x), i16(y), 0));
  else
    u.order_done(0);
}

void form_service_opinion(Unit& staff, Unit* customer) {
  UnitCustomer* c = customer ? customer->as_customer() : nullptr;
  if (!c) return;
  // The judged staff member must be set first, because form_opinion is given only the opinion and
  // the customer.
  opinion_array.set_judged_staff(&staff);
  opinion_array.form_opinion(kServiceOpinion, *c);
}

// ---- places ----

Floor* floor_by_number(const Firm& firm, i32 storey_no) {
  // The storey number is compared on each floor, since a floor's position in the firm need not
  // equal it.
  for (i32 i = 1; i <= firm.get_floor_count(); ++i)
    if (Floor* fl = firm.get_floor(i); fl && fl->floor_no == storey_no) return fl;
  return nullptr;
}

i32 floor_number(u16 floor_recno) {
  const Floor* fl = floor_array[floor_recno];
  return fl ? fl->floor_no : 0;
}

Item* floor_lift_item(const Floor& floor) {
  for (i32 i = 1; i <= floor.item_count(); ++i)
    if (Item* item = floor.get_item2(i); item && item->as_food_lift()) return item;
  return nullptr;
}

// Scores are 0 or below, and nearer places score higher. A target at (8, 9) two storeys away, with
// that storey's lift at (5, 5), scores -256 x 2 - (3 + 4) = -519; one 7 cells away on the unit's
// own storey scores -7.
i32 place_score(const Unit& u, const Item& target) {
  const i32 d = std::abs(floor_number(target.floor_recno) - floor_number(u.f.floor));
  i32 fx = u.cell_x(), fy = u.cell_y();
  const Floor* there = floor_array[target.floor_recno];
  if (const Item* lift = d != 0 && there ? floor_lift_item(*there) : nullptr) fx = lift->x1, fy = lift->y1;
  const i32 m = std::abs(target.x1 - fx) + std::abs(target.y1 - fy);
  return -256 * d - m;
}

bool item_disabled(const Item& item) { return (item.flags & kItemDisabled) != 0; }

Unit* live_unit(i32 recno) {
  // The range is checked before the array is indexed, so a stale or negative number gives null.
  Unit* u = recno > 0 && recno <= unit_array.size() ? unit_array[recno] : nullptr;
  return u && !u->is_removed() ? u : nullptr;
}

void add_dirty_dishes(Firm& firm, i32 n) {
  // The sum is made in 32 bits and then clamped: 32767 + 1 stays 32767 instead of wrapping to a
  // negative count.
  firm.dirty_tableware = i16(std::clamp(firm.dirty_tableware + n, -32768, 32767));
}

i32 scratch_at(const DynArray& list, i32 i) {
  i32 v = 0;
  // The list must hold 4-byte entries, as scratch_add writes them.
  std::memcpy(&v, list.element_ptr(i), sizeof v);
  return v;
}

void scratch_add(DynArray& list, i32 value) { list.add(&value); }

// ---- carrying ----

bool carries_plate(const Unit& u) {
  for (const UnitProp& p : u.props[1]) {
    const Item* it = p.item ? item_array[i32(p.item)] : nullptr;
    if (it && (it->item_class == 1 || it->item_class == 8 || it->item_type == 106 || it->item_type == 107)) return true;
  }
  return false;
}

// No returned clip is itself a case here, so a carrying code passed in again gives -1 and is not
// replaced twice.
i16 carry_anim_code(i16 code) {
  switch (code) {
    case 0:
      return 10;
    case 18:
      return 19;
    case 11:
    case 42:
    case 44:
    case 45:
    case 46:
    case 48:
    case 49:
    case 51:
    case 52:
    case 53:
    case 55:
      return 17;
    case 20:
      return 21;
    case 43:
    case 47:
      return 70;
    case 50:
    case 54:
      return 71;
    default:
      return -1;
  }
}

void update_carry_anim(UnitStaff& u) {
  if (!carries_plate(u)) {
    // The qualified call bypasses virtual dispatch; an override of post_process that calls this
    // function would otherwise call itself without end.
    u.UnitStaff::post_process();
    return;
  }
  const i16 code = carry_anim_code(u.f.anim_action);
  if (code < 0) {
    // With no replacement there is nothing to bring back, so the pending clip is cleared.
    u.f.pending_anim_action = -1, u.f.pending_clip_index = -1, u.f.pending_clip_flag = -1;
    return;
  }
  // The plain clip comes back at the next frame's pre-step.
  u.f.pending_anim_action = u.f.anim_action;
  u.f.pending_clip_index = u.f.clip_index;
  u.f.pending_clip_flag = u.f.clip_flag;
  u.f.anim_action = code;
  const char* name = animation_res.get_order_anim_name(code, i32(Unit::kObjectType), nullptr, u.anim_set);
  if (!u.anim_set || !name) return;
  u16 number = 0, sub = 0;
  u.anim_set->find_animation(number, sub, name, u8(Unit::kObjectType), nullptr);
  u.f.clip_index = i16(number);
  u.f.clip_flag = i8(sub);
}

// Gives 0 when the recipe is gone or the beverage number lies outside 1..count.
i32 order_item_kind(const FoodOrder& order) {
  if (order.has_dish()) {
    const Recipe* r = recipe_array[order.recipe];
    return r ? item_res.get_dish_item(r->catalogue_id, -1) : 0;
  }
  if (order.beverage_id < 1 || order.beverage_id > beverage_res.count()) return 0;
  return beverage_res[order.beverage_id].get_item(0);
}

void show_dish_in_hand(Unit& u, const FoodOrder* order) {
  if (!order) {
    u.release_hand('r', 10, true);
    return;
  }
  const i32 kind = order_item_kind(*order);
  // Counted before the release below, so that the attach call can still tell a swap (10) from an
  // empty hand (8). An item of the right kind already held is left as it is.
  const i32 held = u.carried_item_count_2();
  for (i32 i = 0; i < held; ++i)
    if (const Item* it = item_array[i32(u.props[1][i].item)]; it && it->item_id == kind) return;
  if (held) u.release_hand('r', 10, true);
  const float offset[3] = {0, 0, 3};
  u.attach_prop(kind, UnitProp::kRightHand, held ? 10 : 8, offset, 0, 0, 0, 0);
}

// With skill 100, p 0.5, f 0.5 and t 1.7, the result is 10 x 0.5 + 1.7 = 6.7, cut to 6. Skill 0 is
// split off because a negative power of 0 is infinite. An overflow to plus infinity gives 32767,
// while minus infinity and not-a-number give 0, so the cast to i16 always gets a value in range.
i16 capacity_of(float skill, float p, float f, float t) {
  const double v = skill == 0 && p <= 0 ? double(f) + t : std::pow(double(skill), double(p)) * f + t;
  if (!std::isfinite(v)) return v > 0 ? 32767 : 0;
  return i16(std::clamp(std::trunc(v), 0.0, 32767.0));
}

ScratchGuard::~ScratchGuard() {
  unit_array.scratch_1.clear(0);
  unit_array.scratch_2.clear(0);
  unit_array.scratch_3.clear(0);
  unit_array.scratch_4.clear(0);
}

// ---- dish lists ----

FoodOrder* DishRecord::get_order() {
  FoodOrder* o = order > 0 ? food_order_array[order] : nullptr;
  if (!o) return nullptr;
  // The stamp is a copy of ordered_at, so exact float equality is right. Clearing the number makes
  // later lookups stop early, but the record still counts in its list until it is removed.
  if (o->ordered_at != stamp) {
    order = 0;
    return nullptr;
  }
  return o;
}

void DishList::set_capacity(i16 n) {
  n = std::max<i16>(n, 0);
  if (n == capacity_) return;
  while (count_ > n) remove(count_);
  capacity_ = n;
  records_.assign(size_t(n), DishRecord{});
}

// The stamp must be the order's ordered_at, or the first lookup takes the dish for a replaced one.
// A new dish starts in state 1.
bool DishList::add(i32 order, float stamp, i32 unit) {
  if (count_ >= capacity_) return false;
  records_[size_t(count_++)] = DishRecord{stamp, i16(order), 1};
  if (FoodOrder* o = food_order_array[order]) o->*claim_ = u16(unit);
  return true;
}

void DishList::remove(i32 i) {
  if (i < 1 || i > count_) return;
  // Going through get_order keeps the claim on a reused order record intact: it may belong to
  // another unit by now.
  if (FoodOrder* o = raw(i).get_order()) o->*claim_ = 0;
  // Later records move down to keep 1..count without gaps: removing 2 of 4 turns 3 into 2 and 4
  // into 3. Pointers and positions held from before then name other dishes.
  for (i32 k = i; k < count_; ++k) raw(k) = raw(k + 1);
  raw(count_--) = DishRecord{};
}

DishRecord* DishList::get(i32 i, bool check) {
  if (i < 1 || i > count_) return nullptr;
  DishRecord& d = raw(i);
  const FoodOrder* o = d.get_order();
  if (!o || (check && o->validate() != FoodOrder::kValid)) return nullptr;
  return &d;
}

DishRecord* DishList::find(i32 state, bool check) {
  for (i32 i = 1; i <= count_; ++i)
    if (DishRecord* d = get(i, check); d && d->state == state) return d;
  return nullptr;
}

i32 DishList::position(const DishRecord* d) const {
  // Compared by address, so a copy of a record is not found.
  for (i32 i = 1; i <= count_; ++i)
    if (&raw(i) == d) return i;
  return 0;
}

void DishList::drop(bool stale_only) {
  // Runs from the end, because remove shifts the records after the removed one and a forward loop
  // would skip some.
  for (i32 i = count_; i >= 1; --i)
    if (!stale_only || !get(i, true)) remove(i);
}

// The caller must pass no more records than the capacity, which read_records checks, or the copy
// runs past the end. Claims on the orders are not written here.
void DishList::assign(i16 capacity, const std::vector<DishRecord>& records) {
  capacity_ = capacity;
  records_.assign(size_t(capacity), DishRecord{});
  std::copy(records.begin(), records.end(), records_.begin());
  count_ = i16(records.size());
}

void DishList::write_records(ByteWriter& w) const {
  for (i32 i = 1; i <= count_; ++i) raw(i).write(w);
}

// On false, `out` may hold records read only in part, so use it only after true.
bool DishList::read_records(ByteReader& r, u32 list_word, i16 count, i16 capacity, std::vector<DishRecord>& out) {
  if (capacity < 0 || count < 0 || count > capacity || (!list_word && count)) return false;
  out.assign(size_t(count), DishRecord{});
  for (DishRecord& d : out)
    if (!d.read(r) || d.state < 1 || d.state > 4) return false;
  return true;
}

}  // namespace staff_task
