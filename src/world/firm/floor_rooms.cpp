// Rooms on a storey: their cell marks, adding and deleting them, and the
// checks and work of resizing one with the items on its walls.
#include <algorithm>

#include "app/interface_texts.h"
#include "game/tables/item_set_res.h"
#include "mesh/actor.h"
#include "world/firm/firm.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/firm/floor.h"
#include "world/firm/floor_rules.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_place.h"
#include "world/firm/item_set.h"
#include "world/firm/room.h"
#include "world/food/food_order.h"

namespace fr = floor_rules;

namespace {

// A unit's five item references: its seat, its door and its three job
// items, tested from the door on and the seat last.
bool unit_holds_room_item(const Unit& unit, u16 room) {
  const u32 refs[5] = {unit.f.door_item, unit.f.job_items[0], unit.f.job_items[1], unit.f.job_items[2],
                       unit.f.seat_item};
  for (u32 ref : refs) {
    const Item* item = item_array[i32(ref)];
    if (item && item->room_recno == room) return true;
  }
  return false;
}

// Walks the room's item list from its last position down to 1. An empty slot is passed over, and
// an empty room answers false.
bool room_item_in_use(const Room& r) {
  for (i32 i = r.item_count(); i >= 1; --i)
    if (const Item* item = r.get_item(i); item && item->is_in_use(-1)) return true;
  return false;
}

// An item's name for the player: its set's name when it belongs to one.
const char* item_display_name(const Item& item) {
  // An item without a set, or whose set id has no record, falls through to the description of its
  // own item record.
  if (const ItemSet* set = item_set_array[item.item_set]; set && item_set_res.has_id(set->set_id))
    return item_set_res[set->set_id].name;
  return item_res[item.item_id].description;
}

}  // namespace

// The rectangle includes its walls, so the room mark goes one cell in: a room 2,2 to 8,6 marks 3,3
// to 7,5 and draws its walls on the ring around that. An unknown recno does nothing.
void Floor::mark_room(u16 room) {
  const Room* r = room_array[room];
  if (!r) return;
  set_cell_rooms(i16(r->x1 + 1), i16(r->y1 + 1), i16(r->x2 - 1), i16(r->y2 - 1), u8(r->kind & 0xFF));
  // A room without walls leaves the codes on its ring alone, here and in unmark_room.
  if (r->kind == Room::kNoWalls) return;
  set_cells(r->x1, r->y1, r->x1, r->y2, WALL_CAN_SHARE);
  set_cells(r->x2, r->y1, r->x2, r->y2, WALL_CAN_SHARE);
  set_cells(r->x1, r->y1, r->x2, r->y1, WALL_CAN_SHARE);
  set_cells(r->x1, r->y2, r->x2, r->y2, WALL_CAN_SHARE);
}

// Opens the whole ring, including cells a neighbour's wall shares and cells an opening had marked.
// Callers therefore run close_outer_walls and remark_rooms afterwards. It reads the rectangle from
// the room record, so it must run before that record is changed or deleted.
void Floor::unmark_room(u16 room) {
  const Room* r = room_array[room];
  if (!r) return;
  set_cell_rooms(i16(r->x1 + 1), i16(r->y1 + 1), i16(r->x2 - 1), i16(r->y2 - 1), 0);
  if (r->kind == Room::kNoWalls) return;
  set_cells(r->x1, r->y1, r->x1, r->y2, OPEN);
  set_cells(r->x2, r->y1, r->x2, r->y2, OPEN);
  set_cells(r->x1, r->y1, r->x2, r->y1, OPEN);
  set_cells(r->x1, r->y2, r->x2, r->y2, OPEN);
}

void Floor::remark_rooms() {
  for (i32 i = room_count(); i >= 1; --i) {
    const u16 room = get_room(i);
    mark_room(room);
    const Room* r = room_array[room];
    // Openings come after their room's walls, because mark_room writes WALL_CAN_SHARE along the
    // full ring and would wipe out their marks.
    for (i32 k = r ? r->item_count() : 0; k >= 1; --k)
      if (const Item* item = r->get_item(k); item && item->item_class == fr::kOpeningClass)
        mark_item_cells(item_res[item->item_id], item->direction, item->x1, item->y1, item->x2, item->y2);
  }
}

// Makes the room without testing the place; can_place_room holds those checks. Returns 0 when the
// array gives no record, and then nothing has been listed or marked. A storey without a firm skips
// the firm's list and rating.
u16 Floor::add_room(i16 kind, i16 x1, i16 y1, i16 x2, i16 y2) {
  Firm* firm = get_firm();
  const u16 room = room_array.add(kind, x1, y1, x2, y2, firm);
  if (!room) return 0;
  room_list.add(&room);
  room_array[room]->floor_recno = floor_recno;
  mark_room(room);
  if (firm) {
    firm->add_room(room);
    firm->calc_environment_rating();
  }
  return room;
}

// Takes a position in the storey's room list, not a recno. Items go first, while the room can
// still list them, and the record goes last but for the item and rating updates.
void Floor::del_room(i32 i) {
  const u16 room = get_room(i);
  Room* r = room_array[room];
  if (!r) return;
  for (i32 k = r->item_count(); k >= 1; --k) {
    // Removing one item may shorten the list by more than one. If five items drop to two after the
    // fifth is removed, k goes from 4 to 2 instead of pointing past the end.
    k = std::min(k, r->item_count());
    if (const i32 recno = r->item_recno(k)) remove_item_by_recno(recno, true, true);
  }
  // The room must be off this list before remark_rooms runs, or its walls would be drawn again.
  room_list.remove(i);
  Firm* firm = get_firm();
  if (firm)
    for (i32 k = firm->get_room_count(); k >= 1; --k)
      if (firm->get_room(k) == room) {
        firm->remove_room(k);
        break;
      }
  unmark_room(room);
  close_outer_walls();
  remark_rooms();
  refresh_view(kRefreshAll);
  room_array.del(room);
  revalidate_items(false, false);
  if (firm) firm->calc_environment_rating();
}

// Answers whether a room may take this rectangle. For a change, `room` is the room being altered
// and its present cells are not tested again; for a new room the pairing and start cell rules
// apply as well.
bool Floor::can_place_room(i32 x1, i32 y1, i32 x2, i32 y2, i32 kind, i32 mode, u16 room) {
  const char* name = fr::room_kind_name(kind);
  Firm* firm = get_firm();
  if (mode == kNewRoom) {
    if ((kind == Room::kKitchen || kind == Room::kNoWalls) && firm) {
      // Kitchen and the kind without walls form a pair: a firm may have one of each, and both must
      // be on the same storey. The loop covers the firm's rooms on every storey for that reason.
      const i32 partner = kind == Room::kKitchen ? Room::kNoWalls : Room::kKitchen;
      for (i32 i = firm->get_room_count(); i >= 1; --i) {
        const Room* other = room_array[firm->get_room(i)];
        if (!other) continue;
        if (other->kind == kind) return fr::refuse(txt_inter.text_room_1(name));
        if (other->kind == partner && other->floor_recno != floor_recno) return fr::refuse(txt_inter.text_room_24());
      }
    }
    if (fr::on_storey(*this, x1 + 1, y1 + 1) && get_room_at(x1 + 1, y1 + 1))
      return fr::refuse(txt_inter.text_room_22(name));
  }
  if (!check_room_rect(x1, y1, x2, y2)) return false;
  const Room* changing = mode != kNewRoom ? room_array[room] : nullptr;
  for (i32 x = x1; x <= x2; ++x)
    for (i32 y = y1; y <= y2; ++y) {
      const bool edge = x == x1 || x == x2 || y == y1 || y == y2;
      if (changing) {
        // Only added cells need testing. Widening a room from x2 = 8 to 10 skips columns up to 8
        // and tests 9 and 10. For a room without walls the old edge was never claimed, so column 8
        // is tested too.
        const fr::Rect now{changing->x1, changing->y1, changing->x2, changing->y2};
        const fr::Rect inside{now.x1 + 1, now.y1 + 1, now.x2 - 1, now.y2 - 1};
        if (fr::holds(kind == Room::kNoWalls ? inside : now, x, y)) continue;
      }
      if (kind == Room::kNoWalls && edge) continue;
      const u8 code = cell_code(x, y);
      // A new wall may run along a neighbour's shareable wall, but inside cells must be fully
      // open.
      const bool fits = edge ? code == OPEN || code == WALL_CAN_SHARE : code == OPEN;
      const u16 at = get_room_at(x, y);
      if (!fits || (at && at != room)) return fr::refuse(txt_inter.text_room_2(name));
    }
  // Walls take up space, so a walled room counts its whole rectangle here; one without walls
  // counts only the cells inside its edge.
  const fr::Rect inner = kind == Room::kNoWalls ? fr::Rect{x1 + 1, y1 + 1, x2 - 1, y2 - 1} : fr::Rect{x1, y1, x2, y2};
  bool has = false;
  fr::Rect land;
  if (!stair_landing(has, land.x1, land.y1, land.x2, land.y2)) return false;
  if (has && fr::overlap(inner, land)) return fr::refuse(txt_inter.text_room_3(name));
  if (!check_door_bands(1, x1, y1, x2, y2, kind, mode, room)) return false;
  for (i32 i = item_count2(); i >= 1; --i) {
    Item* item = get_item(i);
    if (!item) continue;
    const fr::Rect foot = fr::rect_of(*item);
    if (fr::is_wall_hung(*item)) {
      if (changing && changing->wall_item_relation(*item) == 3) continue;
      fr::Rect area = foot;
      if (item->direction == 0) area = {foot.x1, foot.y1 - 3, foot.x2, foot.y1 - 3};
      if (item->direction == 2) area = {foot.x1, foot.y1, foot.x1 + 3, foot.y2};
      if (item->direction == 4) area = {foot.x1, foot.y1, foot.x2, foot.y1 + 3};
      if (item->direction == 6) area = {foot.x1 - 3, foot.y1, foot.x1 - 3, foot.y2};
      if (fr::overlap(inner, area)) return fr::refuse(txt_inter.text_room_4(name));
    } else if (item->item_type == fr::kRugType) {
      if (fr::overlap(inner, foot)) return fr::refuse(txt_inter.text_room_5(name));
    } else if (fr::has_use_positions(fr::type_of_item(*item))) {
      // The callback answers false on an overlap, which ends the walk, so one blocked 2 x 2 use
      // block is enough to refuse.
      ItemPlace place;
      item->get_place(place);
      if (!fr::each_use_block(place, [&](const fr::Rect& b) { return !fr::overlap(b, inner); }))
        return fr::refuse(txt_inter.text_room_6(name, item_display_name(*item)));
    }
  }
  return check_entrance_area(1, x1, y1, x2, y2);
}

bool Floor::can_remove_room(u16 room) {
  Room* r = room_array[room];
  if (!r) return false;
  const char* name = fr::room_kind_name(r->kind);
  // Wall cells are scanned too, so a unit standing in a doorway's frame also blocks removal.
  for (i32 y = r->y1; y <= r->y2; ++y)
    for (i32 x = r->x1; x <= r->x2; ++x)
      if (fr::on_storey(*this, x, y) && (cell_code(x, y) == BLOCKED_UNIT || cell_code(x, y) == UNIT_ON_FRAME))
        return fr::refuse(txt_inter.text_room_7(name));
  // A unit elsewhere on the storey still counts when its seat, door or job item belongs to this
  // room.
  for (i32 i = unit_count(); i >= 1; --i) {
    Unit* unit = unit_array[get_unit(i)];
    if (unit && (unit->update_room() == room || unit_holds_room_item(*unit, room)))
      return fr::refuse(txt_inter.text_room_7(name));
  }
  if (room_item_in_use(*r)) return fr::refuse(txt_inter.text_room_7(name));
  // Relation 2 stops a removal outright, and in can_resize_room it stops the item's own wall from
  // moving. Relation 3 does not block removal.
  for (i32 i = item_count2(); i >= 1; --i)
    if (const Item* item = get_item(i); item && r->wall_item_relation(*item) == 2)
      return fr::refuse(txt_inter.text_room_8(name));
  // Orders are kept by the firm, so only those naming this kitchen and still valid matter.
  if (const Firm* firm = get_firm(); firm && r->kind == Room::kKitchen)
    for (i32 i = firm->get_food_order_count(); i >= 1; --i) {
      const FoodOrder* order = food_order_array[firm->get_food_order(i)];
      if (order && order->kitchen == room && order->validate() == FoodOrder::kValid)
        return fr::refuse(txt_inter.text_room_7(name));
    }
  return true;
}

// The wanted corners are cut down to whole cells, so 7.9 becomes 7. x1 to y2 must be the room's
// present rectangle, since the wall shifts are measured from them. An unchanged rectangle passes
// before any check.
bool Floor::can_resize_room(float nx1, float ny1, float nx2, float ny2, i32 x1, i32 y1, i32 x2, i32 y2, u16 room) {
  Room* r = room_array[room];
  if (!r) return false;
  const i32 X1 = i32(nx1), Y1 = i32(ny1), X2 = i32(nx2), Y2 = i32(ny2);
  if (X1 == x1 && Y1 == y1 && X2 == x2 && Y2 == y2) return true;
  if (!check_room_rect(X1, Y1, X2, Y2)) return false;
  const char* name = fr::room_kind_name(r->kind);
  // Each new wall as a rectangle one cell thick, to test against the use blocks. A block over
  // columns 7 and 8 collides with a right wall at X2 = 8.
  const fr::Rect walls[4] = {{X1, Y1, X1, Y2}, {X2, Y1, X2, Y2}, {X1, Y1, X2, Y1}, {X1, Y2, X2, Y2}};
  for (i32 i = r->item_count(); i >= 1; --i) {
    Item* item = r->get_item(i);
    if (!item || item->item_class == fr::kOpeningClass || !fr::has_use_positions(fr::type_of_item(*item))) continue;
    ItemPlace place;
    item->get_place(place);
    const bool clear = fr::each_use_block(place, [&](const fr::Rect& b) {
      for (const fr::Rect& w : walls)
        if (fr::overlap(b, w)) return false;
      return true;
    });
    if (!clear) return fr::refuse(txt_inter.text_room_21(name));
  }
  for (i32 i = unit_count(); i >= 1; --i) {
    Unit* unit = unit_array[get_unit(i)];
    if (!unit || unit->update_room() != room) continue;
    // A unit covers two cells each way from its cell. With X2 = 8, ux = 7 passes and ux = 8 is
    // refused.
    const i32 ux = unit->cell_x(), uy = unit->cell_y();
    if (ux < X1 || uy < Y1 || ux + 1 > X2 || uy + 1 > Y2) return fr::refuse(txt_inter.text_room_2(name));
  }
  for (i32 i = r->item_count(); i >= 1; --i) {
    const Item* item = r->get_item(i);
    if (!item) continue;
    // Items are tested where they stand now. With X1 = 2 and X2 = 8, openings and type 71 may use
    // columns 2 to 8, others only 3 to 7. Pulling a wall inwards past an opening's solid cells is
    // therefore refused.
    const bool on_walls = item->item_class == fr::kOpeningClass || item->item_type == 71;
    const fr::Rect area = on_walls ? fr::Rect{X1, Y1, X2, Y2} : fr::Rect{X1 + 1, Y1 + 1, X2 - 1, Y2 - 1};
    if (!item_res[item->item_id].all_solid_cells_in(item->direction, item->x1, item->y1, item->x2, item->y2, area.x1,
                                                    area.y1, area.x2, area.y2))
      return fr::refuse(txt_inter.text_room_9(name));
  }
  for (i32 i = item_count(); i >= 1; --i) {
    const Item* item = get_item2(i);
    if (!item) continue;
    const bool opening = item->item_class == fr::kOpeningClass && item->room_recno == room;
    if (!opening && !fr::is_wall_hung(*item)) continue;
    // The room's own openings take the same path as relation 3 items: both travel with their wall.
    i32 relation = 3;
    if (!opening) {
      relation = r->wall_item_relation(*item);
      if (relation == 2) {
        // The direction names the wall: 0 is y1, 2 is x2, 4 is y2 and 6 is x1.
        const bool moves = (item->direction == 0 && Y1 != y1) || (item->direction == 2 && X2 != x2) ||
                           (item->direction == 4 && Y2 != y2) || (item->direction == 6 && X1 != x1);
        if (moves) return fr::refuse(txt_inter.text_room_10(name));
      }
      if (relation != 3) continue;
    }
    i32 dx = 0, dy = 0;
    if (item->direction == 0) dy = Y1 - y1;
    if (item->direction == 2) dx = X2 - x2;
    if (item->direction == 4) dy = Y2 - y2;
    if (item->direction == 6) dx = X1 - x1;
    if (!dx && !dy) continue;
    fr::Rect band;
    // The three cells in front are tested at the new position. For direction 2 with x2 going from
    // 8 to 11, an item in column 8 lands on 11 and needs columns 12 to 14 free of walls. Cells off
    // the storey do not count as walls.
    const fr::Rect moved{item->x1 + dx, item->y1 + dy, item->x2 + dx, item->y2 + dy};
    if (!fr::front_band(item->direction, moved, band)) return false;
    for (i32 y = band.y1; y <= band.y2; ++y)
      for (i32 x = band.x1; x <= band.x2; ++x)
        if (fr::is_wall_at(*this, x, y))
          return fr::refuse(opening ? txt_inter.text_room_12(name) : txt_inter.text_room_11(name));
  }
  for (i32 i = unit_count(); i >= 1; --i)
    if (const Unit* unit = unit_array[get_unit(i)]; unit && unit_holds_room_item(*unit, room))
      return fr::refuse(txt_inter.text_room_7(name));
  if (room_item_in_use(*r)) return fr::refuse(txt_inter.text_room_7(name));
  // The kChangeRoom mode leaves the room's present cells out of the test, so it does not collide
  // with itself.
  return can_place_room(X1, Y1, X2, Y2, r->kind, kChangeRoom, room);
}

// Moves an item by whole cells and keeps its cell marks and its actor in step.
void Floor::shift_item(Item& item, i32 dx, i32 dy) {
  ItemInfo& info = item_res[item.item_id];
  const bool marks = (fr::type_of_item(item).flags & ItemTypeInfo::kMarksCells) != 0;
  // Unmarking needs the old corners, so it must come before they change; marking again needs the
  // new ones.
  if (marks) unmark_item_cells(info, item.direction, item.x1, item.y1, item.x2, item.y2);
  item.x1 = i16(item.x1 + dx), item.x2 = i16(item.x2 + dx);
  item.y1 = i16(item.y1 + dy), item.y2 = i16(item.y2 + dy);
  if (marks) mark_item_cells(info, item.direction, item.x1, item.y1, item.x2, item.y2);
  if (Actor* actor = item.actor ? view_api().city_actor(u32(item.actor)) : nullptr) {
    // A cell is 16 units wide, so cell 3,2 lies at 48,32 on the storey. The matrix then turns that
    // into a world position, with the local height taken as 0.
    const float px = 16.0f * item.x1, py = 16.0f * item.y1;
    const float* m = world_matrix;
    actor->set_position_xyz(px * m[0] + py * m[4] + m[12], px * m[1] + py * m[5] + m[13],
                            px * m[2] + py * m[6] + m[14]);
  }
}

// Applies the new rectangle without checking it; can_resize_room is the test to run first. The old
// rectangle is kept because every shift below is the distance a wall moved outwards.
void Floor::resize_room(u16 room, i32 x1, i32 y1, i32 x2, i32 y2) {
  Room* r = room_array[room];
  if (!r) return;
  const fr::Rect old{r->x1, r->y1, r->x2, r->y2};
  // Must run while the record still has the old corners, otherwise the old walls would stay
  // marked.
  unmark_room(room);
  r->x1 = i16(x1), r->y1 = i16(y1), r->x2 = i16(x2), r->y2 = i16(y2);
  close_outer_walls();
  // Rebuilding the marks now lets get_room_at below answer for the new rectangle. Openings are
  // still at their old cells here; shift_item moves them later.
  remark_rooms();

  for (i32 i = item_count2(); i >= 1; --i) {
    Item* item = get_item(i);
    if (!item || !fr::is_wall_hung(*item)) continue;
    // bx, by is the cell behind the middle of the item, on the side away from its front. If it
    // lies in this room, the item hangs on the room's wall.
    const i32 mx = (item->x1 + item->x2) / 2, my = (item->y1 + item->y2) / 2;
    i32 bx = mx, by = item->y1 + 1;
    bool corner = false;
    const auto at = [&](i32 cx, i32 cy) { return item->x1 == cx && item->y1 == cy; };
    i32 dx = 0, dy = 0;
    switch (item->direction) {
      case 0:
        // At a corner the cell behind the item may be the side wall, not the room's inside, so an
        // item whose first cell is an old corner is accepted directly.
        corner = at(old.x1, old.y1) || at(old.x2, old.y1);
        // Only outward moves shift: y1 from 5 to 3 gives dy = -2, while an inward move leaves it
        // 0.
        if (y1 < old.y1) dy = y1 - old.y1;
        break;
      case 2:
        bx = item->x1 - 1, by = my;
        corner = at(old.x2, old.y1) || at(old.x2, old.y2);
        if (x2 > old.x2) dx = x2 - old.x2;
        break;
      case 4:
        by = item->y1 - 1;
        corner = at(old.x1, old.y2) || at(old.x2, old.y2);
        if (y2 > old.y2) dy = y2 - old.y2;
        break;
      case 6:
        bx = item->x1 + 1, by = my;
        corner = at(old.x1, old.y1) || at(old.x1, old.y2);
        if (x1 < old.x1) dx = x1 - old.x1;
        break;
      default:
        // Goes on to the next item, as a direction outside these four names no wall.
        continue;
    }
    if ((get_room_at(bx, by) == room || corner) && (dx || dy)) shift_item(*item, dx, dy);
  }

  for (i32 i = r->item_count(); i >= 1; --i) {
    Item* item = r->get_item(i);
    if (!item) continue;
    i32 dx = 0, dy = 0;
    if (item->item_class == fr::kOpeningClass) {
      if (item->direction == 0 && y1 < old.y1) dy = y1 - old.y1;
      if (item->direction == 2 && x2 > old.x2) dx = x2 - old.x2;
      if (item->direction == 4 && y2 > old.y2) dy = y2 - old.y2;
      if (item->direction == 6 && x1 < old.x1) dx = x1 - old.x1;
    } else if (fr::type_of_item(*item).option == 1) {
      // Items of option 1 follow the wall at their back, opposite to the openings: direction 0
      // faces lower y, so y2 going from 8 to 10 moves the item by 2.
      if (item->direction == 0 && y2 > old.y2) dy = y2 - old.y2;
      if (item->direction == 2 && x1 < old.x1) dx = x1 - old.x1;
      if (item->direction == 4 && y1 < old.y1) dy = y1 - old.y1;
      if (item->direction == 6 && x2 > old.x2) dx = x2 - old.x2;
    }
    if (dx || dy) shift_item(*item, dx, dy);
  }

  // Runs after the last shift, so items are judged at their final cells.
  revalidate_items(true, true);
  refresh_view(kRefreshAll);
  if (Firm* firm = get_firm()) firm->calc_environment_rating();
}
