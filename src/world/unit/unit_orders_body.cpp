// Standing, moving, sitting down, standing up and the stairs: the handlers
// of orders 0-13.
#include "app/sys.h"
#include "game/game_clock.h"
#include "game/tables/model_res.h"
#include "world/firm/floor.h"
#include "world/firm/item.h"
#include "world/firm/item_place.h"
#include "world/unit/unit.h"
#include "world/unit/unit_order.h"

namespace unit_orders {

namespace {

// Action numbers double as the states of these handlers. A process looks at the action the unit
// has just been through, sets the next one and answers 0, or answers 1 when the order is done. The
// values must agree with the action rules: 11 ends with the walk, 20 with the turn, 30 after its
// minutes, while 32 has no rule and holds the unit seated.
constexpr i32 kIdle = 0, kWalk = 11, kTurn = 20, kSitTimed = 30, kSitIdle = 32;
constexpr i16 kBoothLeft = 6, kBoothRight = 7;
// Codes for animations of the seat item, not actions of the unit. They equal the numbers of the
// unit clips started right after them, 24, 36 and 38, but go to add_item_anim.
constexpr i32 kAnimSitBack = 24, kAnimLeave2 = 36, kAnimLeave4 = 38;

// The arrival facing goes along as the action's argument, because the turn rule ends the action
// when that facing is reached.
void turn(Unit& u) { u.set_action(kTurn, i16(u.f.arrival_facing)); }

// Skips the turn when the unit already faces the right way. After a turn the caller's process has
// to set the same action itself, since nothing here remembers it.
void face_then(Unit& u, i32 action) {
  if (u.f.facing != u.f.arrival_facing)
    turn(u);
  else
    u.set_action(action);
}

i32 finish(Unit& u) {
  u.set_action(kIdle);
  return 1;
}

// Shared end of sitting down. A unit with a task stays in the timed sit, and the order completes
// when that action is over; without a task it completes at once.
i32 settle(Unit& u) {
  if (u.f.task.task != 0) {
    // The timed sit counts game minutes from this stamp, so it has to be set together with the
    // action.
    u.f.order_stamp = game_clock.minute_of_day();
    u.set_action(kSitTimed);
    return 0;
  }
  u.set_action(kSitIdle);
  return 1;
}

// Looks the item up by the cell the order points at. Without a floor the place stays as
// constructed, so callers test its item, class or type before using it.
ItemPlace order_item(const Unit& u) {
  ItemPlace p;
  if (const Floor* fl = u.get_floor()) fl->find_item_place_at(u.f.cur_order.x, u.f.cur_order.y, 0, p);
  return p;
}

// Looks the seat up by the number stored on the unit, not by the order's cell as order_item does.
ItemPlace seat_of(const Unit& u) {
  ItemPlace p;
  if (const Floor* fl = u.get_floor(); fl && u.f.seat_item) fl->get_item_place(i32(u.f.seat_item), p);
  return p;
}

// Puts the unit at the middle of one edge of the seat's first cell, a cell being 16 units wide.
// For x1 = 10 and y1 = 5, direction 0 gives (168, 80) and direction 2 gives (176, 88). Odd
// directions leave the position alone.
void place_on_seat(Unit& u, const ItemPlace& seat) {
  const float x = float(seat.x1 * 16), y = float(seat.y1 * 16);
  switch (seat.direction) {
    case 0:
      u.f.pos_x = x + 8, u.f.pos_y = y;
      break;
    case 2:
      u.f.pos_x = x + 16, u.f.pos_y = y + 8;
      break;
    case 4:
      u.f.pos_x = x + 8, u.f.pos_y = y + 16;
      break;
    case 6:
      u.f.pos_x = x, u.f.pos_y = y + 8;
      break;
    default:
      break;
  }
}

// The cell beside the seat where the unit stands; false when none.
bool standing_point(const Unit& u, const ItemPlace& seat, i32& x, i32& y, i32& dir) {
  return seat.item && seat.get_use_position(ItemPlace::kPlain, x, y, dir, u.f.cur_order.order, u.f.room, 0);
}

// The side is 1 for front, 2 for back and 3 for booth; stood_up_flags sets it back to 0.
void sit_down_flags(Unit& u, u8 side) {
  u.f.flags |= Unit::kSeated;
  u.clear_standing_free();
  u.f.seat_side = side;
}

void stood_up_flags(Unit& u) {
  u.f.flags &= u8(~Unit::kSeated);
  u.f.seat_side = 0;
}

// Stair chains S0..S6 of the four stair orders.
i32 stair_first(i32 order) {
  // Seven consecutive actions per order: 42-48 up, 49-55 down, 56-62 up special, 63-69 down
  // special. The default serves the last one.
  switch (order) {
    case ORDER_USE_STAIR_UP:
      return 42;
    case ORDER_USE_STAIR_UP_SPECIAL:
      return 56;
    case ORDER_USE_STAIR_DOWN:
      return 49;
    default:
      return 63;
  }
}

}  // namespace

void begin_none(Unit& u, ItemPlace*) { u.set_action(kIdle); }
i32 process_none(Unit&) { return 0; }

// ---- standing ----

void begin_stop(Unit& u, ItemPlace*) {
  u.f.idle_start = sys.game_ms;
  u.set_action(kIdle);
}

i32 process_stop(Unit& u) {
  // A stamp that is zero or ahead of the clock is restarted. In the unsigned comparison below, a
  // stamp from the future would look like a very long wait and start the break at once.
  if (u.f.idle_start == 0 || u.f.idle_start > sys.game_ms) u.f.idle_start = sys.game_ms;
  const ModelUniqueInfo* m = u.f.look.unique_model ? model_res.get_unique(u.f.look.unique_model) : nullptr;
  // The break needs both codes, a nonzero interval and a unit that is idling now. With an interval
  // of 5000 and a stamp of 10000 it starts once the clock reaches 15000.
  if (m && m->idle_code >= 0 && m->idle_break_code >= 0 && m->idle_break_ms != 0 && u.f.action.action == kIdle &&
      sys.game_ms - u.f.idle_start >= u32(m->idle_break_ms)) {
    u.set_action(m->idle_break_code);
    return 0;
  }
  // Coming back from a break restarts the wait. This must stand before the return to idle, as it
  // tests the action that is ending.
  if (u.f.action.action != kIdle) u.f.idle_start = sys.game_ms;
  u.set_action(kIdle);
  return 0;
}

void begin_sit_wait(Unit& u, ItemPlace*) { u.set_action(kSitIdle); }
i32 process_sit_wait(Unit&) { return 1; }

void begin_sit_awhile(Unit& u, ItemPlace*) {
  u.f.order_stamp = game_clock.minute_of_day();
  u.set_action(kSitTimed);
}

i32 process_sit_awhile(Unit& u) {
  if (u.f.action.action != kSitTimed) return 0;
  u.set_action(kSitIdle);
  return 1;
}

// A nonzero argument asks for a final facing. The first call then starts the turn, and the call
// after it finds the facings equal and finishes.
i32 process_move(Unit& u) {
  if (u.f.cur_order.argument != 0 && u.f.facing != u.f.arrival_facing) {
    turn(u);
    return 0;
  }
  return finish(u);
}

// The result is dropped because begin cannot complete an order. The idle action set here ends at
// once under ORDER_MOVE, which brings process_move round again to report 1.
void begin_move(Unit& u, ItemPlace*) { process_move(u); }

// ---- sitting down ----

void begin_sit(Unit& u, ItemPlace*) { turn(u); }

i32 process_sit_front(Unit& u) {
  switch (u.f.action.action) {
    case kWalk:
      turn(u);
      return 0;
    case kTurn:
      sit_down_flags(u, 1);
      if (order_item(u).item_class == ItemPlace::kChairs) u.set_action(22);
      return 0;
    case 22:
      return settle(u);
    case kSitTimed:
      u.set_action(kSitIdle);
      return 1;
    default:
      return process_stand_up_front(u);
  }
}

// Runs turn, 23, 24, 25, 26, 27 and then settles. The chair's own animation starts with 24 and is
// cleared when 26 is over.
i32 process_sit_back(Unit& u) {
  switch (u.f.action.action) {
    case kWalk:
      turn(u);
      return 0;
    case kTurn:
      sit_down_flags(u, 2);
      u.set_action(23);
      return 0;
    case 23:
      if (const ItemPlace p = order_item(u); p.item) u.add_item_anim(u32(p.item->item_recno), kAnimSitBack);
      u.set_action(24);
      return 0;
    case 24:
      u.set_action(25);
      return 0;
    case 25:
      u.set_action(26);
      return 0;
    case 26:
      u.clear_item_anims();
      u.set_action(27);
      return 0;
    case 27:
      // The unit gives up its claimed cells and moves onto the seat only after the last clip.
      u.release_claimed_cells();
      place_on_seat(u, order_item(u));
      return settle(u);
    case kSitTimed:
      u.set_action(kSitIdle);
      return 1;
    default:
      return process_stand_up_back(u);
  }
}

i32 process_sit_booth(Unit& u) {
  switch (u.f.action.action) {
    case kWalk:
      turn(u);
      return 0;
    case kTurn: {
      sit_down_flags(u, 3);
      const i16 type = order_item(u).item_type;
      if (type == kBoothLeft) u.set_action(28);
      if (type == kBoothRight) u.set_action(29);
      return 0;
    }
    case 28:
    case 29: {
      const ItemPlace p = order_item(u);
      u.release_claimed_cells();
      place_on_seat(u, p);
      // Eight directions map onto a byte facing in steps of 32, so direction 6 becomes 192. If no
      // item was found, the facing stays.
      if (p.item) u.f.facing = u8(p.direction * 32);
      return settle(u);
    }
    case kSitTimed:
      u.set_action(kSitIdle);
      return 1;
    default:
      return process_stand_up_booth(u);
  }
}

// ---- standing up ----

void begin_stand_up_front(Unit& u, ItemPlace* p) {
  stood_up_flags(u);
  if (p && p->item_class == ItemPlace::kChairs) u.set_action(33);
}

i32 process_stand_up_front(Unit& u) {
  stood_up_flags(u);
  if (u.f.action.action != 33) return 0;
  u.set_standing_free();
  return finish(u);
}

// Action 34 waits until the standing spot is free. The unit keeps its seated flag meanwhile,
// because the flags are cleared only in process.
void begin_stand_up_seat(Unit& u, ItemPlace*) { u.set_action(34); }

i32 process_stand_up_back(Unit& u) {
  stood_up_flags(u);
  switch (u.f.action.action) {
    case 34: {
      const ItemPlace seat = seat_of(u);
      i32 x = 0, y = 0, dir = 0;
      if (seat.item_class == ItemPlace::kChairs && standing_point(u, seat, x, y, dir)) {
        // The seat directions count in cells, so the standing cell is scaled by 16. Both the
        // ground and the drawn position move before the clips; the booth moves the second one
        // afterwards.
        u.f.ground_x = i16(x * 16), u.f.ground_y = i16(y * 16);
        u.f.pos_x = float(x * 16), u.f.pos_y = float(y * 16);
      }
      u.set_action(35);
      return 0;
    }
    case 35:
      if (const ItemPlace p = order_item(u); p.item && p.item_class == ItemPlace::kChairs)
        u.add_item_anim(u32(p.item->item_recno), kAnimLeave2);
      u.set_action(36);
      return 0;
    case 36:
      u.set_action(37);
      return 0;
    case 37:
      if (const ItemPlace p = order_item(u); p.item) u.add_item_anim(u32(p.item->item_recno), kAnimLeave4);
      u.set_action(38);
      return 0;
    case 38:
      u.clear_item_anims();
      u.set_action(39);
      return 0;
    case 39:
      u.turn_around();
      u.set_standing_free();
      return finish(u);
    default:
      return 0;
  }
}

i32 process_stand_up_booth(Unit& u) {
  stood_up_flags(u);
  const ItemPlace seat = seat_of(u);
  i32 x = 0, y = 0, dir = 0;
  switch (u.f.action.action) {
    case 34:
      if (standing_point(u, seat, x, y, dir)) u.f.ground_x = i16(x * 16), u.f.ground_y = i16(y * 16);
      if (seat.item_type == kBoothLeft) u.set_action(40);
      if (seat.item_type == kBoothRight) u.set_action(41);
      return 0;
    case 40:
    case 41:
      if (standing_point(u, seat, x, y, dir)) {
        u.f.pos_x = float(x * 16), u.f.pos_y = float(y * 16);
        u.f.facing = u8(dir * 32);
      }
      u.set_standing_free();
      return finish(u);
    default:
      return 0;
  }
}

// ---- stairs ----

void begin_stairs(Unit& u, ItemPlace*) {
  const i32 s0 = stair_first(u.f.cur_order.order);
  // The special way down starts one storey up. When a turn is needed first, the height is set in
  // process_stairs after it, so either path raises the unit before the first stair clip.
  if (u.f.cur_order.order == ORDER_USE_STAIR_DOWN_SPECIAL && u.f.facing == u.f.arrival_facing)
    u.f.pos_z = Floor::kStoreyHeight;
  face_then(u, s0);
}

i32 process_stairs(Unit& u) {
  const i32 order = u.f.cur_order.order;
  const i32 s0 = stair_first(order);
  const i32 a = u.f.action.action;
  if (a == kWalk) {
    begin_stairs(u, nullptr);
    return 0;
  }
  if (a == kTurn) {
    if (order == ORDER_USE_STAIR_DOWN_SPECIAL) u.f.pos_z = Floor::kStoreyHeight;
    u.set_action(s0);
    return 0;
  }
  if (a == s0) {
    u.release_claimed_cells();
    u.set_action(s0 + 1);
    return 0;
  }
  // Walks through the middle of the chain. For stairs up, 43 leads to 44 and so on until 47 leads
  // to 48, whose end finishes the order.
  if (a > s0 && a < s0 + 6) {
    u.set_action(a + 1);
    return 0;
  }
  if (a == s0 + 6) return finish(u);
  return 0;
}

}  // namespace unit_orders
