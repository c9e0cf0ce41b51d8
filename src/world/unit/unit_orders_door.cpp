// Passing a door between rooms, the toilet and the sink: the handlers of
// orders 45-47.
#include "app/sys.h"
#include "core/angle.h"
#include "world/firm/floor.h"
#include "world/firm/item.h"
#include "world/firm/item_door.h"
#include "world/firm/item_place.h"
#include "world/unit/unit.h"
#include "world/unit/unit_order.h"

namespace unit_orders {

namespace {

constexpr i32 kDoorIdle = 0, kDoorWalk = 11, kDoorTurn = 20;
constexpr i32 kEnterOpenDoor = 187, kExitOpenDoor = 188;
constexpr i16 kAnimPush = 6, kAnimPull = 7;
constexpr i16 kToiletSeatEnter = 9, kToiletSeatExit = 10, kToiletStandEnter = 11, kToiletStandExit = 12;
constexpr i32 kSeatToilet = 189, kStandToilet = 193, kUseSink = 197;
constexpr i32 kSearchRadius = 10;
// How long after the door opened a unit waits for room on the far side
// before it gives the door up: about as long as a blocked walk waits.
constexpr u32 kCrossWaitMs = 12500;
constexpr char kSinkProp[] = "sink_emitter";

ItemPlace item_at_order(const Unit& u) {
  ItemPlace p;
  if (const Floor* fl = u.get_floor()) fl->find_item_place_at(u.f.cur_order.x, u.f.cur_order.y, 0, p);
  return p;
}

ItemWallDoor* pass_door(const ItemPlace& p) { return p.item ? p.item->as_wall_door() : nullptr; }

void face_or(Unit& u, i32 action) {
  if (u.f.facing != u.f.arrival_facing)
    u.set_action(kDoorTurn, i16(u.f.arrival_facing));
  else
    u.set_action(action);
}

// The door clip by the unit's facing: through it the way it faces, else
// into it.
void open_door(Unit& u, const ItemPlace& door) {
  const u32 item = door.item ? u32(door.item->item_recno) : 0;
  if (ByteAngle(u.f.facing).dir8() == door.direction) {
    u.add_item_anim(item, kAnimPull);
    u.set_action(kExitOpenDoor);
  } else {
    u.add_item_anim(item, kAnimPush);
    u.set_action(kEnterOpenDoor);
  }
}

void open_door_begin(Unit& u, const ItemPlace& door) {
  if (ItemWallDoor* d = pass_door(door)) d->add_pass();
  open_door(u, door);
}

void open_door_again(Unit& u, const ItemPlace& door) {
  if (ItemWallDoor* d = pass_door(door)) d->add_pass();
  u.clear_standing_free();
  open_door(u, door);
}

// The far side stays full: the door is let go and the order fails, so the
// unit's task goes on (a room filled by those inside would otherwise keep
// it at the door for good).
i32 give_up_crossing(Unit& u, ItemWallDoor& d) {
  if (sys.game_ms - u.f.action_start <= kCrossWaitMs) return 0;
  d.remove_pass();
  u.set_standing_free();
  u.set_action(kDoorIdle);
  return 2;
}

// 1 when the unit stands beyond the door; 2 when it gave the door up.
i32 cross(Unit& u, const ItemPlace& door, ItemWallDoor& d) {
  Floor* fl = u.get_floor();
  if (!fl) return 0;
  i32 cx = 0, cy = 0;
  bool found = false;
  for (i32 attempt = 0; attempt < 4; ++attempt) {
    i32 x = 0, y = 0, dir = 0;
    if (!door.find_use_cell(ItemPlace::kPlain, 2, 2, x, y, dir, ORDER_PASS_DOOR, attempt)) continue;
    cx = x, cy = y, found = true;
    if (x >= 0 && y >= 0 && x < fl->width() && y < fl->height() && fl->get_room_at(x, y) != u.f.room) break;
  }
  if (!found) return give_up_crossing(u, d);
  const i32 room = cx >= 0 && cy >= 0 && cx < fl->width() && cy < fl->height() ? fl->get_room_at(cx, cy) : 0;
  i32 bx = 0, by = 0;
  if (!fl->get_best_passable_floor_location(cx, cy, bx, by, room, kSearchRadius, false)) return give_up_crossing(u, d);
  u.set_location(u.f.floor, bx, by);
  u.update_room();
  d.remove_pass();
  u.set_standing_free();
  u.set_action(kDoorIdle);
  return 1;
}

}  // namespace

void begin_pass_door(Unit& u, ItemPlace* p) {
  const ItemPlace door = p ? *p : ItemPlace{};
  if (u.f.facing != u.f.arrival_facing)
    u.set_action(kDoorTurn, i16(u.f.arrival_facing));
  else
    open_door_begin(u, door);
}

i32 process_pass_door(Unit& u) {
  const ItemPlace door = item_at_order(u);
  ItemWallDoor* d = pass_door(door);
  if (!d) {
    u.clear_item_anims();
    u.set_action(kDoorIdle);
    return 2;
  }
  switch (u.f.action.action) {
    case kDoorWalk:
      if (u.f.facing != u.f.arrival_facing)
        u.set_action(kDoorTurn, i16(u.f.arrival_facing));
      else
        open_door_again(u, door);
      return 0;
    case kDoorTurn:
      open_door_again(u, door);
      return 0;
    case kEnterOpenDoor:
    case kExitOpenDoor:
      u.clear_item_anims();
      return cross(u, door, *d);
    default:
      return 0;
  }
}

void begin_use_toilet(Unit& u, ItemPlace*) { face_or(u, u.f.cur_order.argument == 1 ? kStandToilet : kSeatToilet); }

i32 process_use_toilet(Unit& u) {
  const i32 first = u.f.cur_order.argument == 1 ? kStandToilet : kSeatToilet;
  const ItemPlace toilet = item_at_order(u);
  const u32 item = toilet.item ? u32(toilet.item->item_recno) : 0;
  switch (u.f.action.action) {
    case kDoorWalk:
      face_or(u, first);
      return 0;
    case kDoorTurn:
      u.set_action(first);
      return 0;
    case 189:
    case 193:
      u.clear_standing_free();
      u.add_item_anim(item, u.f.action.action == 189 ? kToiletSeatEnter : kToiletStandEnter);
      u.set_action(u.f.action.action + 1);
      return 0;
    case 190:
    case 194:
      u.clear_item_anims();
      u.set_action(u.f.action.action + 1);
      return 0;
    case 191:
    case 195:
      u.add_item_anim(item, u.f.action.action == 191 ? kToiletSeatExit : kToiletStandExit);
      u.set_action(u.f.action.action + 1);
      return 0;
    case 192:
    case 196:
      u.clear_item_anims();
      u.turn_around();
      u.set_standing_free();
      u.set_action(kDoorIdle);
      return 1;
    default:
      return 0;
  }
}

void begin_use_sink(Unit& u, ItemPlace*) { face_or(u, kUseSink); }

i32 process_use_sink(Unit& u) {
  switch (u.f.action.action) {
    case kDoorWalk:
      face_or(u, kUseSink);
      return 0;
    case kDoorTurn:
      u.set_action(kUseSink);
      return 0;
    case 197:
      u.carry_item_by_name(kSinkProp, 'p', 10);
      u.set_action(198);
      return 0;
    case 198:
      u.release_hand('p', -10, false);
      u.set_action(199);
      return 0;
    case 199:
      u.set_action(kDoorIdle);
      return 1;
    default:
      return 0;
  }
}

}  // namespace unit_orders
