// Orders and actions: issuing an order (or queueing it behind a closing
// action), planning its approach (walking there, through a door first),
// the per-frame order step, the end of an order and the action step.
#include <algorithm>
#include <cmath>
#include <vector>

#include "api/view_api.h"
#include "app/sys.h"
#include "core/misc.h"
#include "game/game_clock.h"
#include "game/tables/animation_res.h"
#include "game/tables/item_res.h"
#include "mesh/actor.h"
#include "mesh/anim_def.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_place.h"
#include "world/firm/item_seat.h"
#include "world/firm/room.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_order.h"

namespace {

constexpr i32 kOrderWalkAction = 11, kOrderStopAction = 18, kOrderTurnAction = 20;
// Doors of these two types have their sides found through use positions in room_exit_through;
// other types are probed two cells away.
constexpr i32 kDoorTypeA = 59, kDoorTypeB = 60;
// Seat item types that sit_on tells apart: the chair gives a front or back sitting order, both
// booth types give the booth order.
constexpr i16 kSeatBoothLeft = 6, kSeatBoothRight = 7, kChairBack = 9;
// Task states whose actions 73, 76, 80, 269 and 358 run the eating progress.
constexpr i32 kStateEatDish = 11, kStateDrink = 29;
constexpr i16 kAttachDrink = 4;

// What the current action allows: the result and, unless check-only, what
// happens first.
struct Closing {
  // 0 refuses the order, 1 queues it until the current action has closed, 2 lets it start at once;
  // go_to branches on exactly these values.
  i32 result = 0;
  i32 closing = -1;  // action set first; -1 none
  // Clears the running order's argument, so rules that compare elapsed minutes with it are met as
  // soon as any time has passed.
  bool zero_argument = false;
  bool release = false;
  bool to_idle = false;
  // The closing is a whole stand-up order picked from seat_side, not a single action.
  bool stand_up = false;
};

// Bounds are inclusive, so a single action is written as a run with equal ends.
bool in(i32 a, std::initializer_list<std::pair<i32, i32>> runs) {
  for (auto [lo, hi] : runs)
    if (a >= lo && a <= hi) return true;
  return false;
}

// A pure lookup without side effects, shared by order_readiness and prepare_for_order so both
// judge alike. An action found in no run keeps result 0. That covers closing actions such as 78 or
// 417: an order issued while one plays is refused instead of cutting it short.
Closing closing_of(i32 a, i32 order) {
  Closing c;
  if (in(a, {{0, 0},     {9, 9},     {249, 250}, {254, 254}, {260, 260}, {264, 264}, {271, 271}, {275, 275},
             {279, 279}, {283, 284}, {288, 290}, {295, 298}, {302, 302}, {306, 306}, {311, 311}, {315, 326},
             {335, 346}, {348, 350}, {362, 402}, {404, 406}, {408, 414}, {502, 503}, {506, 506}})) {
    c.result = 2;
  } else if (in(a, {{11, 11},   {347, 347}, {403, 403}, {407, 407}, {18, 18},   {20, 20},   {242, 248},
                    {251, 253}, {255, 259}, {261, 263}, {265, 267}, {272, 274}, {276, 278}, {280, 282},
                    {285, 287}, {291, 293}, {299, 301}, {303, 305}, {307, 310}, {312, 314}, {330, 330}})) {
    c.result = 2;
    c.to_idle = true;
  } else if (a == 32) {
    if (order == -1) return c;
    const UnitOrder* o = unit_order(order);
    // An order done in place can start from the seat; any other, or one without an entry, has to
    // wait until the unit stands.
    c.result = o && o->in_place ? 2 : 1;
    c.stand_up = c.result == 1;
  } else if (in(a, {{73, 73}, {269, 269}, {334, 334}, {358, 358}, {114, 114}})) {
    // No closing action follows here; the current one stays set and only its argument is cleared.
    c.result = 1, c.zero_argument = true;
  } else if (in(a, {{75, 77}})) {
    c.result = 1, c.zero_argument = true, c.closing = 78;
  } else if (in(a, {{79, 82}})) {
    c.result = 1, c.zero_argument = true, c.closing = 83;
  } else if (in(a, {{84, 87}})) {
    c.result = 1, c.closing = 88;
  } else if (in(a, {{90, 92}})) {
    c.result = 1, c.closing = 93;
  } else if (in(a, {{127, 128}})) {
    c.result = 1, c.closing = 129;
  } else if (in(a, {{130, 132}})) {
    c.result = 1, c.release = true, c.closing = 133;
  } else if (in(a, {{134, 136}})) {
    c.result = 1, c.release = true, c.closing = 137;
  } else if (in(a, {{138, 139}})) {
    c.result = 1, c.release = true, c.closing = 140;
  } else if (in(a, {{332, 333}})) {
    c.result = 1, c.zero_argument = true, c.closing = 334;
  } else if (in(a, {{463, 463}, {465, 465}})) {
    c.result = 1, c.release = true, c.closing = 464;
  } else {
    // Cooking steps: each run closes with the action after it.
    static constexpr struct {
      i16 lo, hi, closing;
    } kCook[] = {{415, 416, 417}, {418, 419, 420}, {421, 422, 423}, {424, 427, 428}, {429, 432, 433}, {434, 435, 436},
                 {437, 438, 439}, {440, 441, 442}, {443, 444, 445}, {446, 449, 450}, {451, 457, 458}, {459, 461, 462}};
    // Action 425 lies in the run 424 to 427, so carried items are released and 428 is set as the
    // closing action.
    for (const auto& r : kCook)
      if (a >= r.lo && a <= r.hi) {
        c.result = 1, c.release = true, c.closing = r.closing;
        return c;
      }
    static constexpr struct {
      i16 lo, hi, closing;
    } kDrink[] = {{466, 468, 469}, {472, 474, 475}, {478, 480, 481}, {484, 486, 487}, {490, 492, 493}, {496, 498, 499}};
    // Unlike the cooking runs these clear the argument and release nothing: 473 closes with 475.
    for (const auto& r : kDrink)
      if (a >= r.lo && a <= r.hi) {
        c.result = 1, c.zero_argument = true, c.closing = r.closing;
        return c;
      }
  }
  return c;
}

// Sides other than 1 to 3 give -1, which callers read as nothing to stand up from.
constexpr i32 stand_up_order_of(i32 side) {
  return side == 1 ? ORDER_STAND_UP_FRONT : side == 2 ? ORDER_STAND_UP_BACK : side == 3 ? ORDER_STAND_UP_BOOTH : -1;
}

}  // namespace

// ---- issuing ----

i32 Unit::go_to(UnitDestination d) {
  // The queue is reset before anything is checked, so a refused order also drops whatever was
  // waiting. Code that wants a follow-up must set next_order after this call, as run_order does
  // for doors.
  f.next_order = idle_order();
  // With check_only false this already starts the closing action, so result 1 means the unit is on
  // its way out of its current action.
  const i32 r = prepare_for_order(d.order, false);
  if (r == 0) return 0;
  if (r == 1) {
    f.next_order = d;
    return 1;
  }
  if (d.order != ORDER_STOP)
    put_away_story_prop();
  else
    take_story_prop();
  // Has to be set before run_order, which reads the order, cell and argument from cur_order.
  f.cur_order = d;
  ItemPlace place;
  // Result 0 means a walk or a door comes first; the order's begin is then not called here, though
  // go_to still returns 2.
  if (run_order(&place) == 1) UnitOrder::call_begin(*this, d.order, &place);
  return 2;
}

// Gives the same answer as prepare_for_order with check_only set, but can be called on a const
// unit.
i32 Unit::order_readiness(i32 order) const {
  const Closing c = closing_of(f.action.action, order);
  if (c.stand_up && stand_up_order_of(f.seat_side) < 0) return 2;
  return c.result;
}

// Turns the lookup into effects. No table entry has both to_idle and closing, so at most one new
// action is set, and the release runs while the old action is still current.
i32 Unit::prepare_for_order(i32 order, bool check_only) {
  const Closing c = closing_of(f.action.action, order);
  if (c.stand_up && stand_up_order_of(f.seat_side) < 0) return 2;
  if (check_only || c.result == 0) return c.result;
  if (c.stand_up) {
    ItemPlace place;
    if (const Floor* fl = get_floor()) fl->find_item_place_at(f.cur_order.x, f.cur_order.y, 0, place);
    // Begun directly because go_to would reset next_order and come back through this function for
    // the stand-up order.
    UnitOrder::call_begin(*this, stand_up_order_of(f.seat_side), &place);
    return 1;
  }
  if (c.zero_argument) f.cur_order.argument = 0;
  if (c.release) release_carried_items(-10, false);
  if (c.to_idle) set_action(kActionIdle);
  if (c.closing >= 0) set_action(c.closing);
  return c.result;
}

// Tells run_order to skip the approach. An idle unit is never busy, so a stair order given to it
// still walks to the stairs first; under a stair order every other action counts as busy except 42
// going up and 49 going down.
bool Unit::is_busy_for_order() const {
  const i32 a = f.action.action;
  if (a == kActionIdle) return false;
  if (a == 30 || a == kActionSitIdle) return true;
  return (f.cur_order.order == ORDER_USE_STAIR_UP && a != 42) || (f.cur_order.order == ORDER_USE_STAIR_DOWN && a != 49);
}

// ---- approach ----

i32 Unit::run_order(ItemPlace* place) {
  // Returns 1 when the order can begin where the unit stands and 0 when a walk or a door order was
  // started instead. The caller's place is cleared first and filled if an item is found, even for
  // orders done in place.
  ItemPlace scratch;
  ItemPlace& p = place ? *place : scratch;
  p.clear();
  const UnitOrder* o = unit_order(f.cur_order.order);
  if (!o) return 1;
  // Lets the door branch drop a path that this call's own planning produced while leaving one that
  // existed before.
  const bool had_path = f.path_length != 0;
  Floor* fl = get_floor();
  if (o->in_place || is_busy_for_order()) {
    if (o->uses_item && fl) fl->find_item_place_at(f.cur_order.x, f.cur_order.y, 0, p);
    return 1;
  }
  i32 tx = 0, ty = 0;
  bool have_target = false, path_ready = false;
  // The order's own cell is the fallback target; a use position found by plan_item_approach
  // replaces it.
  if (o->walk_first) tx = f.cur_order.x, ty = f.cur_order.y, have_target = true;
  if (o->uses_item && plan_item_approach(p, tx, ty, path_ready)) have_target = true;
  // Door orders are left out because the branch below issues one through go_to, which comes back
  // here and would look for a door again.
  if (have_target && f.cur_order.order != ORDER_PASS_DOOR && fl) {
    if (const u32 door = find_door_on_way(tx, ty)) {
      if (!had_path && f.path_length != 0) clear_path();
      ItemPlace dp;
      fl->get_item_place(i32(door), dp);
      // A copy is needed since go_to overwrites cur_order. It is queued only afterwards because
      // go_to clears next_order on entry.
      const UnitDestination remembered = f.cur_order;
      go_to(UnitDestination::set(ORDER_PASS_DOOR, door, dp.x1, dp.y1, 0));
      f.next_order = remembered;
      return 0;
    }
  }
  if (!o->walk_first) return 1;
  // A cell is 16 world units wide, so for target cell 10 the unit counts as arrived between 159.5
  // and 160.5 on that axis.
  if (std::fabs(f.pos_x - float(tx * 16)) < 0.5f && std::fabs(f.pos_y - float(ty * 16)) < 0.5f) return 1;
  if (!path_ready) {
    clear_path();
    // The unit stands on a block of two by two cells, so the last row and column cannot be its
    // top-left cell: on a floor 40 wide, tx goes up to 38.
    if (fl && tx >= 0 && ty >= 0 && tx < fl->width() - 1 && ty < fl->height() - 1) search_path(tx, ty);
  }
  clear_walk_targets();
  f.blocked = 0;
  // The non-zero extra makes set_action push the target cell as a walk target; if that is refused,
  // the previous action is put back.
  set_action(UnitAction{kOrderWalkAction, 0, i16(tx), i16(ty)}, 1);
  return 0;
}

// Replaces the target with the cell where the unit uses the item. The outputs tx and ty change
// only on success. A failed path search still returns true with path_ready false, and run_order
// then searches again itself.
bool Unit::plan_item_approach(ItemPlace& p, i32& tx, i32& ty, bool& path_ready) {
  const Floor* fl = get_floor();
  if (!fl || !fl->find_item_place_at(f.cur_order.x, f.cur_order.y, 0, p) || !p.item) return false;
  if (!(item_res.get_item_type(p.item_type).flags & ItemTypeInfo::kUsePositions)) return false;
  // A unit not registered as a user of the item takes slot 0.
  const i32 slot = std::max(0, p.item->find_user(f.record_no));
  i32 x = 0, y = 0, dir = 0;
  if (!p.get_use_position(ItemPlace::kPlain, x, y, dir, f.cur_order.order, f.room, slot)) return false;
  if (x < 0 || y < 0 || x > fl->width() - 1 || y > fl->height() - 1) return false;
  // One use position is tried, so its search is the one kept.
  path_ready = search_path(x, y);
  tx = x, ty = y;
  // Eight directions map onto 256 headings, so direction 2 becomes 64 and direction 7 becomes 224.
  f.arrival_facing = u8(dir * 32);
  return true;
}

// Returns the door's item number, or 0 when none is needed or known. The unit's own room is tried
// first, then the target's.
u32 Unit::find_door_on_way(i32 x, i32 y) const {
  const Floor* fl = get_floor();
  if (!fl || x < 0 || y < 0 || x >= fl->width() || y >= fl->height()) return 0;
  if (fl->get_room_at(x, y) == f.room) return 0;
  u16 beyond = 0;
  u32 door = 0;
  const i32 own = find_room_exit(cell_x(), cell_y(), beyond, door, x, y);
  if (own == 1) return door;
  // A room without a door (an open kitchen) is left as if it were none: the
  // way in is the target room's door. A door whose sides cannot be told
  // apart still gives no door.
  const Room* here = room_array[fl->get_room_at(cell_x(), cell_y())];
  if (own == 2 && (!here || here->find_class6_item())) return 0;
  // The target cell is both start and goal, so the door is picked by the walk to it plus its
  // distance from the target.
  return find_room_exit(x, y, beyond, door, x, y) == 1 ? door : 0;
}

// Returns 0 outside the floor or in no room, 1 with door and beyond filled, and 2 when the room
// has no usable door.
i32 Unit::find_room_exit(i32 x, i32 y, u16& beyond, u32& door, i32 goal_x, i32 goal_y) const {
  beyond = 0, door = 0;
  const Floor* fl = get_floor();
  if (!fl || x < 0 || y < 0 || x >= fl->width() || y >= fl->height()) return 0;
  const u16 room_no = fl->get_room_at(x, y);
  const Room* room = room_no ? room_array[room_no] : nullptr;
  if (!room) return 0;
  std::vector<Item*> doors;
  room->collect_class6_items(doors);
  if (doors.empty()) return 2;
  // With a single door, or a negative goal_x meaning no goal, the scoring is skipped and the first
  // collected door is used.
  if (doors.size() == 1 || goal_x < 0) return room_exit_through(doors[0]->item_recno, room_no, beyond, door);
  // A room with several doors is left (or entered) through the one on the
  // unit's way: the last placed of those nearest by the unit's walk to it
  // and on from it to the goal, one whose standing place another unit holds
  // only when every door's is held. The last placed alone would send every
  // unit to a door a worker may stand before all day.
  i32 best = -1, best_score = 0;
  bool best_held = true;
  for (const Item* d : doors) {
    u16 b = 0;
    u32 n = 0;
    if (room_exit_through(d->item_recno, room_no, b, n) != 1) continue;
    ItemPlace dp;
    if (!fl->get_item_place(d->item_recno, dp)) continue;
    i32 ux = 0, uy = 0, dir = 0;
    const bool near = dp.get_use_position(ItemPlace::kPlain, ux, uy, dir, ORDER_PASS_DOOR, f.room, 0);
    // Without a use position the door's own cell stands in for the distance, and such a door never
    // counts as held.
    if (!near) ux = dp.x1, uy = dp.y1;
    const bool held = near && door_place_held(ux, uy);
    const i32 score =
        std::abs(ux - cell_x()) + std::abs(uy - cell_y()) + std::abs(dp.x1 - goal_x) + std::abs(dp.y1 - goal_y);
    // A free door beats a held one at any distance; score decides only between doors of equal
    // standing, and on a tie the one met earlier stays.
    if (best < 0 || (best_held && !held) || (held == best_held && score < best_score))
      best = d->item_recno, best_score = score, best_held = held, beyond = b;
  }
  if (best < 0) return 2;
  door = u32(best);
  return 1;
}

bool Unit::door_place_held(i32 x, i32 y) const {
  const Floor* fl = get_floor();
  if (!fl || fl->check_area(x, y, x + 1, y + 1, false)) return false;
  // Beside the block the unit's own cells may be what fills it.
  if (std::abs(cell_x() - x) <= 1 && std::abs(cell_y() - y) <= 1) return !fl->check_area(x, y, x + 1, y + 1, true);
  return true;
}

// Finds the room on the other side of one door. Returns 1 with beyond and door filled, or 2 with
// both left at 0.
i32 Unit::room_exit_through(i32 door_no, u16 room_no, u16& beyond, u32& door) const {
  beyond = 0, door = 0;
  const Floor* fl = get_floor();
  ItemPlace dp;
  if (!fl || !door_no || !fl->get_item_place(door_no, dp)) return 2;
  const auto room_at = [fl](i32 cx, i32 cy) -> i32 {
    return cx >= 0 && cy >= 0 && cx < fl->width() && cy < fl->height() ? fl->get_room_at(cx, cy) : -1;
  };
  const u16 door_room = fl->get_room_at(dp.x1, dp.y1);
  if (dp.item_type != kDoorTypeA && dp.item_type != kDoorTypeB) {
    // Two opposite offsets per quarter turn, as x, y pairs: direction 2 picks row 1 and probes two
    // cells left, then two cells right. The first cell on the floor whose room differs from the
    // door's wins, and room 0 counts as different.
    static constexpr i32 kProbe[4][4] = {{0, 2, 0, -2}, {-2, 0, 2, 0}, {0, -2, 0, 2}, {2, 0, -2, 0}};
    const i32* pr = kProbe[(dp.direction / 2) & 3];
    for (i32 k = 0; k < 2; ++k) {
      const i32 r = room_at(dp.x1 + pr[2 * k], dp.y1 + pr[2 * k + 1]);
      if (r >= 0 && r != door_room) {
        beyond = u16(r), door = u32(door_no);
        return 1;
      }
    }
    return 2;
  }
  for (i32 slot = 0; slot < 4; ++slot) {
    i32 ux = 0, uy = 0, dir = 0;
    // Seen from the cell: its room's side of the door, not the unit's.
    if (!dp.get_use_position(ItemPlace::kPlain, ux, uy, dir, ORDER_PASS_DOOR, room_no, slot)) continue;
    // Position (0, 0) is taken as no position at all and ends the search rather than trying the
    // next slot.
    if (ux == 0 && uy == 0) return 2;
    const i32 r = room_at(ux, uy);
    // A door in a room's wall stands inside no room: the position on either
    // side of it leads out of the room at the cell.
    if (r >= 0 && (r != door_room || door_room == 0)) {
      // For a door in room 0 seen from room 5, a position in room 5 gives beyond 0, not the room
      // being left. For a door in room 5, a position in room 7 gives 7.
      beyond = u16(door_room == 0 && r == room_no ? 0 : r), door = u32(door_no);
      return 1;
    }
  }
  return 2;
}

// ---- the order step ----

void Unit::process_order() {
  // A finished action hands over to the order's process handler, which may set the next action or
  // return 1 to end the order as a success. An order left idle after that has nothing more to do
  // and ends as a failure.
  const i32 r = process_action();
  if (r == 1) {
    if (UnitOrder::call_process(*this, f.cur_order.order) == 1) {
      end_order(1);
    } else if (f.cur_order.order != ORDER_STOP &&
               (f.action.action == kActionIdle || f.action.action == kActionSitIdle)) {
      end_order(0);
    }
  } else if (f.action.action == kActionIdle && f.cur_order.order != ORDER_STOP) {
    if (goes_on_from_here()) {
      // As after the walk to the place: the door opens, the stair walk
      // begins, from here.
      f.action = UnitAction{kOrderWalkAction, 0, f.cur_order.x, f.cur_order.y};
      UnitOrder::call_process(*this, f.cur_order.order);
      return;
    }
    end_order(0);
  }
}

// Covers a walk that broke off next to its goal. Only door and stair orders qualify, only while
// the unit holds its cells, and only within one cell of the use position on each axis.
bool Unit::goes_on_from_here() const {
  const i32 order = f.cur_order.order;
  if ((order != ORDER_PASS_DOOR && order != ORDER_USE_STAIR_UP && order != ORDER_USE_STAIR_DOWN) ||
      !(f.flags & kHoldsCells))
    return false;
  const Floor* fl = get_floor();
  ItemPlace p;
  if (!fl || !fl->find_item_place_at(f.cur_order.x, f.cur_order.y, 0, p) || !p.item) return false;
  const i32 slot = std::max(0, p.item->find_user(f.record_no));
  i32 x = 0, y = 0, dir = 0;
  if (!p.get_use_position(ItemPlace::kPlain, x, y, dir, order, f.room, slot)) return false;
  return std::abs(cell_x() - x) <= 1 && std::abs(cell_y() - y) <= 1;
}

void Unit::end_order(i16 success) {
  // A seated unit falls back to waiting on its seat, so ending an order does not make it stand.
  const i32 idle = f.action.action == kActionSitIdle ? kOrderSitWait : kOrderStop;
  f.cur_order.order = idle;
  // A follow-up relies on the order before it, such as the order remembered behind a door, so a
  // failure drops it too.
  if (!success) f.next_order.order = idle;
  // order_done is held back while another order is queued. skip_order_done suppresses one such
  // call and is then reset.
  if (!has_queued_order()) {
    if (f.skip_order_done == 0)
      order_done(success);
    else
      f.skip_order_done = 0;
  }
  if (f.cur_order.order == ORDER_STOP) take_story_prop();
  f.flags &= u8(~kMakeWay);
}

// Returns 0 when the place has no item or is no known seat, otherwise go_to's result. A chair is
// taken from the front unless that side is blocked.
i32 Unit::sit_on(const ItemPlace& seat, i16 argument) {
  if (!seat.item) return 0;
  i32 order = -1;
  if (seat.item_type == kChairBack)
    order = front_seat_blocked(seat) ? ORDER_SIT_BACK : ORDER_SIT_FRONT;
  else if (seat.item_type == kSeatBoothLeft || seat.item_type == kSeatBoothRight)
    order = ORDER_SIT_BOOTH;
  if (order < 0) return 0;
  // Set before go_to, so seat_item names this seat whatever go_to answers.
  f.seat_item = u32(seat.item->item_recno);
  return go_to(UnitDestination::set(order, f.seat_item, seat.x1, seat.y1, argument));
}

// Needs a seat_side of 1 to 3 and a seat item still placed on the floor; otherwise it returns 0
// and issues nothing.
i32 Unit::stand_up() {
  const i32 order = stand_up_order_of(f.seat_side);
  const Floor* fl = get_floor();
  ItemPlace seat;
  if (order < 0 || !f.seat_item || !fl || !fl->get_item_place(i32(f.seat_item), seat)) return 0;
  return go_to(UnitDestination::set(order, f.seat_item, seat.x1, seat.y1, 0));
}

// ---- actions ----

void Unit::set_action(const UnitAction& a, i32 extra) {
  // Kept so that a walk whose target is refused can restore the previous action.
  const UnitAction old = f.action;
  f.action = a;
  f.action_start = sys.game_ms;
  // Moving the start back by a random time below three seconds puts units without a partner at
  // different points of their clip.
  if (f.look.model_class == 13 && f.partner == 0) f.action_start -= u32(misc.random(3000));
  // The stop action shows the clip of action 0.
  f.anim_action = i16(a.action == kOrderStopAction ? 0 : a.action);
  f.clip_index = 0, f.clip_flag = 0;
  if (anim_set) {
    const char* name = animation_res.get_order_anim_name(f.anim_action, kObjectType, this, anim_set);
    // A clip number left at 0 means no clip; its duration is then 0 and is_anim_done is true at
    // once.
    u16 number = 0, sub = 0;
    if (name && *name) anim_set->find_animation(number, sub, name, u8(kObjectType), nullptr);
    f.clip_index = i16(number), f.clip_flag = i8(sub);
  }
  const i32 n = a.action;
  // The meaning of extra depends on the action: for walking actions non-zero means push the cell
  // in a2 and a3, for the stop action it is the wait in milliseconds.
  if (extra != 0 && (n == kOrderWalkAction || n == 347 || n == 348 || n == 403 || n == 407)) {
    if (!push_walk_target(a.a2, a.a3)) {
      f.action = old;
      clear_path();
      clear_walk_targets();
      f.blocked = 0;
      f.pending_anim_action = f.pending_clip_index = -1;
      f.pending_clip_flag = -1;
      return;
    }
  } else if (n == kOrderStopAction) {
    f.wait_ms = u32(extra);
  }
  if (n == kOrderStopAction || (n != kActionSitIdle && is_idle_action(n))) {
    if (n != kOrderStopAction) f.crowd_distance = 0;
    take_story_prop();
  } else {
    put_away_story_prop();
  }
  f.pending_anim_action = f.pending_clip_index = -1;
  f.pending_clip_flag = -1;
}

void Unit::wait_action(u32 ms) {
  // The three arguments are carried over, so a walk's target cell can still be read from the
  // action during the wait.
  set_action(UnitAction{kOrderStopAction, f.action.a1, f.action.a2, f.action.a3}, i32(ms));
}

float Unit::get_anim_duration() const {
  if (!anim_set) return 0;
  i32 number = f.clip_index, sub = f.clip_flag;
  // Paused, the actor's own clip is what shows.
  if (!sys.is_game_running() && f.actor)
    if (const Actor* actor = view_api().city_actor(f.actor)) number = actor->anim_index, sub = actor->anim_sub;
  if (number <= 0) return 0;
  const AnimClip* clip = anim_set->get_animation(u32(number), u16(sub));
  return clip ? clip->get_duration() : 0;
}

bool Unit::is_anim_done() const { return float(sys.game_ms - f.action_start) >= get_anim_duration(); }

// Returns 1 once the current action is finished and 0 while it runs; the walk, wait and stairs
// rules pass on their helper's result.
i32 Unit::process_action() {
  const i32 a = f.action.action;
  switch (action_rule(a)) {
    case ActionRule::never:
      return 0;
    case ActionRule::idle:
      // A move order does not wait for the idle clip to end.
      return f.cur_order.order == ORDER_MOVE || is_anim_done() ? 1 : 0;
    case ActionRule::walk: {
      // Within a substep the walk covers that substep's distance, and an unfinished step flags the
      // unit for another pass; otherwise the full step distance is used.
      if (const float sub = unit_array.current_substep(); sub != 0) {
        const i32 r = walk_path_step(sub);
        if (r == 0) f.needs_pass = 1;
        return r;
      }
      return walk_path_step(step_distance());
    }
    case ActionRule::wait:
      return wait_step();
    case ActionRule::turn: {
      const u8 target = u8(f.action.a1);
      // An unwatched unit snaps to the target heading; a watched one turns by steps and is done
      // only on an exact match.
      if (is_unwatched()) {
        f.facing = target;
        return 1;
      }
      turn_toward(target);
      return f.facing == target ? 1 : 0;
    }
    case ActionRule::clip:
      return is_anim_done() ? 1 : 0;
    case ActionRule::sit_timed:
      // The comparison is strict: with an argument of 30, exactly 30 minutes is not yet enough.
      return game_clock.minutes_since(f.order_stamp) > float(f.cur_order.argument) ? 1 : 0;
    case ActionRule::stand_check:
      return stand_check() ? 1 : 0;
    case ActionRule::stairs:
      return stairs_step();
    case ActionRule::eating:
      if (f.task.state == kStateEatDish) return eating_step(false);
      if (f.task.state == kStateDrink) return eating_step(true);
      return 1;
    case ActionRule::timed_clip:
      return game_clock.minutes_since(f.order_stamp) > float(f.cur_order.argument) && is_anim_done() ? 1 : 0;
    case ActionRule::server:
      // The waiter's early end at a free chair comes with the waiter class.
      return is_anim_done() ? 1 : 0;
    case ActionRule::millis:
      // Here order_stamp holds game milliseconds, while the minute rules read it as a game clock
      // stamp, so an order must stamp it to suit its action's rule.
      return float(sys.game_ms) - f.order_stamp >= float(f.cur_order.argument) ? 1 : 0;
    case ActionRule::move_only:
      return f.cur_order.order == ORDER_MOVE ? 1 : 0;
  }
  return 0;
}

// False keeps the unit waiting while the cells beside the chair are taken. A missing floor, chair
// or use position returns true so that the unit does not wait forever.
bool Unit::stand_check() {
  Floor* fl = get_floor();
  ItemPlace chair;
  if (!fl || !fl->find_item_place_at(f.cur_order.x, f.cur_order.y, 0, chair) || !chair.item || !chair.item->as_chair())
    return true;
  i32 x = 0, y = 0, dir = 0;
  if (!chair.get_use_position(ItemPlace::kPlain, x, y, dir, f.cur_order.order, f.room, 0)) return true;
  if (!fl->check_area(x, y, x + 1, y + 1, false)) return false;
  // Claimed in the same call as the check, so no other unit can take the cells in between.
  claim_cells(x, y);
  return true;
}

i32 Unit::eating_step(bool drink) {
  const float m = game_clock.minutes_since(f.order_stamp);
  const float arg = float(f.cur_order.argument);
  if (m > arg && is_anim_done()) return 1;
  Item* seat = item_array[i32(f.seat_item)];
  ItemDChair* chair = seat ? seat->as_dining_chair() : nullptr;
  // Without a chair or food nothing is swapped, but the time check above still ends the action.
  if (!chair) return 0;
  const i16 slot = drink ? kAttachDrink : ItemDChair::kDish;
  const Item* food = chair->get_attached_item(slot);
  if (!food) return 0;
  i32 variant = 3;
  // With an argument of 20 minutes, variant 1 shows up to minute 9, variant 2 up to minute 19,
  // then variant 3. Reaching variant 3 clears the argument, so the action ends as soon as its clip
  // is done. An argument cleared early by a closing order leads straight to variant 3.
  if (m <= 0.45f * arg)
    variant = 1;
  else if (m <= 0.95f * arg)
    variant = 2;
  else
    f.cur_order.argument = 0;
  // A dish's eaten variants are its recipe's dish items; a drink's, its
  // level family.
  const i32 recipe = drink ? 0 : item_res.get_dish_recipe(food->item_id);
  const i16 next = recipe  ? i16(item_res.get_dish_item(recipe, variant))
                   : drink ? item_res.find_level_variant(food->item_id, variant)
                           : 0;
  // Ids of one family grow with the eaten level.
  if (next > 0 && (drink ? next != food->item_id : next > food->item_id)) {
    // The old item leaves the chair before the new one is attached; food is not used after this
    // point.
    chair->detach_item(slot, true);
    chair->attach_item(next, false, true);
  }
  return 0;
}
