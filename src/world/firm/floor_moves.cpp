// Moving and turning a room with everything in it, the checks before a
// move, the bands in front of openings and the entrance that stay clear,
// and the sweep that takes away items left where they may not stand.
#include <algorithm>
#include <cstring>

#include "app/interface_texts.h"
#include "core/misc.h"
#include "platform/math/mtk.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/floor_rules.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_door.h"
#include "world/firm/room.h"

namespace fr = floor_rules;

namespace {

// The matrix is compared byte for byte, so one that is off by a rounding error, or holds -0.0 for
// 0, counts as a real move.
bool is_identity_move(i32 dx, i32 dy, const float* m) {
  static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  return dx == 0 && dy == 0 && std::memcmp(m, kIdentity, sizeof kIdentity) == 0;
}

struct MovedItem {
  fr::Rect rect;
  i32 dir;
};

// With no move at all the item keeps its rectangle and direction, and turn is ignored. Otherwise
// directions wrap at 8, so 6 turned by 4 gives 2; the sum must not be negative, as % keeps the
// sign.
MovedItem moved_item(const Item& item, i32 dx, i32 dy, const float* m, i32 turn) {
  if (is_identity_move(dx, dy, m)) return {fr::rect_of(item), item.direction};
  return {fr::moved_rect(fr::rect_of(item), dx, dy, m), (item.direction + turn) % 8};
}

}  // namespace

bool Floor::check_room_rect(i32 x1, i32 y1, i32 x2, i32 y2) {
  const char* name = fr::room_kind_name(view_api().room_tool_kind());
  if (x1 < 0 || y1 < 0 || x2 < 0 || y2 < 0 || x1 >= grid_width || x2 >= grid_width || y1 >= grid_height ||
      y2 >= grid_height)
    return fr::refuse(txt_inter.text_room_15(name));
  // Corners are inclusive, so 10 to 18, which is 9 cells, is the smallest span that passes.
  // Reversed corners fail here too.
  if (x2 - x1 < 8 || y2 - y1 < 8) return fr::refuse(txt_inter.text_room_16(name));
  return true;
}

bool Floor::check_room_cells(i32 x1, i32 y1, i32 x2, i32 y2) {
  for (i32 y = y1; y <= y2; ++y)
    for (i32 x = x1; x <= x2; ++x) {
      // A cell off the storey is read as AIR, which the test below turns down.
      const u8 code = fr::on_storey(*this, x, y) ? cell_code(x, y) : u8(AIR);
      if (code != OPEN && code != WALL_CAN_SHARE && code != DOOR)
        return fr::refuse(txt_inter.text_room_2(fr::room_kind_name(view_api().room_tool_kind())));
    }
  return true;
}

bool Floor::check_door_bands(u8 room_mode, i32 x1, i32 y1, i32 x2, i32 y2, i32 kind, i32 edit, u16 room) {
  fr::Rect area{x1, y1, x2, y2};
  // A room without walls is tested one cell in from its edge: 10 to 20 becomes 11 to 19.
  if (kind == Room::kNoWalls) area = {x1 + 1, y1 + 1, x2 - 1, y2 - 1};
  for (i32 i = room_count(); i >= 1; --i) {
    const u16 recno = get_room(i);
    const Room* r = room_array[recno];
    // In edits 1 and 2 the room's own openings are passed over, so it cannot block itself.
    if (!r || (room_mode == 1 && (edit == 1 || edit == 2) && recno == room)) continue;
    for (i32 k = r->item_count(); k >= 1; --k) {
      const Item* item = r->get_item(k);
      if (!item || item->item_class != fr::kOpeningClass) continue;
      // check_door_place allows an opening between these two kinds, so a kitchen's openings do not
      // keep such a room away.
      if (room_mode == 1 && kind == Room::kNoWalls && r->kind == Room::kKitchen) continue;
      fr::Rect a, b;
      if (!fr::opening_bands(item->direction, fr::rect_of(*item), a, b)) return false;
      if (fr::overlap(a, area) || fr::overlap(b, area))
        return fr::refuse(room_mode == 1 ? txt_inter.text_room_13(fr::room_kind_name(kind)) : txt_inter.text_item_18());
    }
  }
  return true;
}

// Keeps the ground in front of the entrance clear. Only storey 1 of a restaurant with a door is
// affected; elsewhere the area passes.
bool Floor::check_entrance_area(u8 room_mode, i32 x1, i32 y1, i32 x2, i32 y2) {
  const Firm* firm = get_firm();
  const ItemDoor* door = firm && floor_no == 1 ? firm->get_door() : nullptr;
  if (!door) return true;
  const i32 dx1 = door->x1, dy1 = door->y1, dx2 = door->x2, dy2 = door->y2;
  // The added 1 rounds the middle up: a door over x 10 to 13 has its middle at 12, and the kept
  // strip runs from 9 to 14, 4 cells deep.
  const i32 cx = (dx1 + 1 + dx2) / 2, cy = (dy1 + 1 + dy2) / 2;
  fr::Rect area;
  switch (door->direction) {
    case 0:
      area = {cx - 3, dy2 + 1, cx + 2, dy2 + 4};
      break;
    case 2:
      area = {dx1 - 4, cy - 3, dx1 - 1, cy + 2};
      break;
    case 4:
      area = {cx - 3, dy1 - 4, cx + 2, dy1 - 1};
      break;
    case 6:
      area = {dx2 + 1, cy - 3, dx2 + 4, cy + 2};
      break;
    default:
      return false;
  }
  if (!fr::overlap(area, fr::Rect{x1, y1, x2, y2})) return true;
  return fr::refuse(room_mode == 1 ? txt_inter.text_room_14(fr::room_kind_name(view_api().room_tool_kind()))
                                   : txt_inter.text_item_19());
}

// Works on computed positions and moves nothing, so a refusal leaves the storey as it was. First
// the room's openings and wall items must not end up facing another wall; then the room's items
// must stay out of the bands of openings owned elsewhere.
bool Floor::can_move_room(u16 room, i32 dx, i32 dy, const float* matrix, i32 turn) {
  const Room* r = room_array[room];
  if (!r) return false;
  const char* name = fr::room_kind_name(r->kind);
  const fr::Rect now{r->x1, r->y1, r->x2, r->y2};
  for (i32 i = item_count(); i >= 1; --i) {
    const Item* item = get_item2(i);
    if (!item) continue;
    const bool opening = item->item_class == fr::kOpeningClass && item->room_recno == room;
    if (!opening) {
      if (!fr::is_wall_hung(*item)) continue;
      const i32 relation = r->wall_item_relation(*item);
      // Relation 2 stops the move; relation 3 marks the wall items that move_room takes along.
      if (relation == 2) return fr::refuse(txt_inter.text_room_10(name));
      if (relation != 3) continue;
    }
    const MovedItem moved = moved_item(*item, dx, dy, matrix, turn);
    fr::Rect band;
    if (!fr::front_band(moved.dir, moved.rect, band)) return false;
    if (opening) {
      // An opening's band is made to end on the opening's own edge row or column, so wall standing
      // there is noticed too.
      if (moved.dir == 0) band.y2 = moved.rect.y1;
      if (moved.dir == 2) band.x1 = moved.rect.x2;
      if (moved.dir == 4) band.y1 = moved.rect.y2;
      if (moved.dir == 6) band.x2 = moved.rect.x1;
    }
    // Walls inside the present rectangle are ignored, since they go when the room does.
    for (i32 y = band.y1; y <= band.y2; ++y)
      for (i32 x = band.x1; x <= band.x2; ++x)
        if (!fr::holds(now, x, y) && fr::is_wall_at(*this, x, y))
          return fr::refuse(opening ? txt_inter.text_room_12(name) : txt_inter.text_room_11(name));
  }
  for (i32 i = item_count(); i >= 1; --i) {
    const Item* opening = get_item2(i);
    if (!opening || opening->item_class != fr::kOpeningClass || opening->room_recno == room) continue;
    fr::Rect a, b;
    if (!fr::opening_bands(opening->direction, fr::rect_of(*opening), a, b)) return false;
    for (i32 k = r->item_count(); k >= 1; --k) {
      const Item* item = r->get_item(k);
      if (!item) continue;
      const fr::Rect moved = moved_item(*item, dx, dy, matrix, turn).rect;
      if (fr::overlap(moved, a) || fr::overlap(moved, b)) return fr::refuse(txt_inter.text_room_13(name));
    }
  }
  return true;
}

// Does not check the move; can_move_room is there for that. The new corners are not compared with
// dx, dy and matrix, so the caller must make both describe the same move. The order is fixed: old
// marks out, items moved, rectangle set, marks in again, then the sweep.
void Floor::move_room(u16 room, i32 x1, i32 y1, i32 x2, i32 y2, i32 dx, i32 dy, const float* matrix, i32 turn) {
  Room* r = room_array[room];
  if (!r) return;
  set_cell_rooms(i16(r->x1 + 1), i16(r->y1 + 1), i16(r->x2 - 1), i16(r->y2 - 1), 0);
  // A room without walls clears just its inside; other rooms clear their walls too. Item marks
  // inside go as well, hence the marking after the move.
  if (r->kind == Room::kNoWalls)
    set_cells(i16(r->x1 + 1), i16(r->y1 + 1), i16(r->x2 - 1), i16(r->y2 - 1), OPEN);
  else
    set_cells(r->x1, r->y1, r->x2, r->y2, OPEN);
  const bool identity = is_identity_move(dx, dy, matrix);
  if (!identity) {
    // Removing one part can take its whole lift off the storeys and changes this room's list, so
    // the scan starts over each time.
    for (bool found = true; found;) {
      found = false;
      for (i32 k = r->item_count(); k >= 1 && !found; --k)
        if (const Item* item = r->get_item(k); item && item->item_class == fr::kFoodLiftClass) {
          const i32 recno = item->item_recno;
          remove_item_by_recno(recno, true, true);
          // A part the storey does not list cannot go; it moves with the room.
          found = item_array[recno] == nullptr;
        }
    }
    const auto move = [&](Item& item) {
      const MovedItem moved = moved_item(item, dx, dy, matrix, turn);
      item.x1 = i16(moved.rect.x1), item.y1 = i16(moved.rect.y1);
      item.x2 = i16(moved.rect.x2), item.y2 = i16(moved.rect.y2);
      item.direction = i8(moved.dir);
    };
    // The wall items are found before the room's walls leave them.
    for (i32 i = item_count2(); i >= 1; --i)
      if (Item* item = get_item(i); item && r->wall_item_relation(*item) == 3) move(*item);
    for (i32 k = r->item_count(); k >= 1; --k)
      if (Item* item = r->get_item(k)) move(*item);
  }
  r->x1 = i16(x1), r->y1 = i16(y1), r->x2 = i16(x2), r->y2 = i16(y2);
  close_outer_walls();
  remark_rooms();
  for (i32 k = r->item_count(); k >= 1; --k) {
    const Item* item = r->get_item(k);
    if (item && item->item_class != fr::kOpeningClass && (fr::type_of_item(*item).flags & ItemTypeInfo::kMarksCells))
      mark_item_cells(item_res[item->item_id], item->direction, item->x1, item->y1, item->x2, item->y2);
  }
  // Needs the fresh cell marks, as the sweep judges items by the codes around them. What no longer
  // fits is refunded and goes without fading.
  revalidate_items(true, true);
  refresh_view(kRefreshAll);
  if (Firm* firm = get_firm()) firm->calc_environment_rating();
}

// Runs four checks in turn and takes out one item at a time, then starts again from the first
// check, because a removal changes the cells the others are judged by. Returns the sum refunded.
float Floor::revalidate_items(bool refund, bool no_fade) {
  float sum = 0;
  // Each pass answers the item to remove, 0 for none, -1 to stop at once.
  const auto sweep_all = [&](auto test) -> i32 {
    for (i32 i = item_count(); i >= 1; --i) {
      Item* item = get_item2(i);
      if (!item || item->is_removing()) continue;
      const i32 verdict = test(*item);
      if (verdict != 0) return verdict;
    }
    return 0;
  };
  // An item that fails a check but may not be removed is left standing, and the search goes on to
  // the next.
  const auto removable = [&](Item& item) { return can_remove_item(item); };
  const auto walls_behind = [&](Item& item) -> i32 {
    const bool wall = fr::is_wall_hung(item);
    if (!wall && fr::type_of_item(item).option != 1) return 0;
    if (!fr::valid_dir(item.direction)) return -1;
    fr::Rect strip = fr::rect_of(item);
    // Wall-hung items are tested on their own cells, others with option 1 on the line behind them:
    // facing direction 0 over y 10 to 11, that is row 12.
    if (!wall) {
      if (item.direction == 0) strip = {item.x1, item.y2 + 1, item.x2, item.y2 + 1};
      if (item.direction == 2) strip = {item.x1 - 1, item.y1, item.x1 - 1, item.y2};
      if (item.direction == 4) strip = {item.x1, item.y1 - 1, item.x2, item.y1 - 1};
      if (item.direction == 6) strip = {item.x2 + 1, item.y1, item.x2 + 1, item.y2};
    }
    // Cells off the storey raise no objection here, while wall_fronts reads them as AIR and
    // rejects the item.
    for (i32 y = strip.y1; y <= strip.y2; ++y)
      for (i32 x = strip.x1; x <= strip.x2; ++x)
        if (fr::on_storey(*this, x, y) && !fr::is_wall_code(cell_code(x, y)))
          return removable(item) ? item.item_recno : 0;
    return 0;
  };
  const auto wall_fronts = [&](Item& item) -> i32 {
    if (!fr::is_wall_hung(item)) return 0;
    fr::Rect line;
    if (!fr::front_rect(item.direction, fr::rect_of(item), line)) return -1;
    const ItemTypeInfo& type = fr::type_of_item(item);
    for (i32 y = line.y1; y <= line.y2; ++y)
      for (i32 x = line.x1; x <= line.x2; ++x) {
        const u8 code = fr::on_storey(*this, x, y) ? cell_code(x, y) : u8(AIR);
        switch (code) {
          case OPEN:
          case BLOCKED_UNIT:
          case BLOCKED_ITEM:
          case UNIT_ON_FRAME:
          case UNIT_ON_STAGE: {
            const i32 kind = cell_room(x, y);
            // Goes on to the next cell of the line; a cell in no room counts as kAreaOutside.
            if (type.allows_room(kind ? kind : kAreaOutside)) continue;
            return removable(item) ? item.item_recno : 0;
          }
          case AIR:
          case WALL_CAN_SHARE:
          case WALL_NOT_SHARE:
          case WINDOW_ARCH:
          case WINDOW_RECT:
          case LOBBY_DOOR:
          case DOOR:
          case DOOR_FRAME:
          case STAIR:
          case STAGE:
            return removable(item) ? item.item_recno : 0;
          default:
            return -1;
        }
      }
    return 0;
  };
  const auto wall_height_room = [&]() -> i32 {
    for (i32 i = item_count2(); i >= 1; --i) {
      Item* item = get_item(i);
      if (!item || item->is_removing() || !fr::is_wall_hung(*item)) continue;
      fr::Rect line;
      if (!fr::front_rect(item->direction, fr::rect_of(*item), line)) return -1;
      float b = 0, t = 0;
      // The item's own height span is passed to the search, so it is limited in height as well as
      // in cells.
      item->get_vertical_extent(&b, &t);
      if (find_item_in_space(line.x1, line.y1, line.x2, line.y2, b, t, kSpaceNoWall) && removable(*item))
        return item->item_recno;
    }
    return 0;
  };
  const auto openings = [&](Item& item) -> i32 {
    if (item.item_class != fr::kOpeningClass) return 0;
    fr::Rect a, b;
    if (!fr::opening_bands(item.direction, fr::rect_of(item), a, b)) return -1;
    // Stricter than check_door_place: a unit or a cell off the storey already spoils a band.
    bool bad = !check_area(a.x1, a.y1, a.x2, a.y2, false) || !check_area(b.x1, b.y1, b.x2, b.y2, false);
    const bool across_y = item.direction == 0 || item.direction == 4;
    const i32 ax = across_y ? item.x1 : item.x1 + 1, ay = across_y ? item.y1 + 1 : item.y1;
    const i32 bx = across_y ? item.x2 : item.x2 - 1, by = across_y ? item.y2 - 1 : item.y2;
    const bool a_in = fr::on_storey(*this, ax, ay) && get_room_at(ax, ay);
    const bool b_in = fr::on_storey(*this, bx, by) && get_room_at(bx, by);
    const i32 ka = fr::on_storey(*this, ax, ay) ? cell_room(ax, ay) : 0;
    const i32 kb = fr::on_storey(*this, bx, by) ? cell_room(bx, by) : 0;
    const bool kitchen_pair =
        (ka == Room::kNoWalls && kb == Room::kKitchen) || (ka == Room::kKitchen && kb == Room::kNoWalls);
    // Exactly one side must be in a room, the kitchen pair excepted.
    if (a_in == b_in && !kitchen_pair) bad = true;
    return bad && removable(item) ? item.item_recno : 0;
  };
  for (;;) {
    i32 gone = sweep_all(walls_behind);
    if (!gone) gone = sweep_all(wall_fronts);
    if (!gone) gone = wall_height_room();
    if (!gone) gone = sweep_all(openings);
    // Here 0 means no check found anything to remove, and -1 that one met a direction or code it
    // does not know.
    if (gone <= 0) return sum;
    sum += remove_item_by_recno(gone, refund, no_fade);
    // An item that stays listed (fading out) is not found again.
    if (const Item* left = item_array[gone]; left && !left->is_removing()) return sum;
  }
}
