/*
 * Answers where a unit stands, and which way it faces, to use a placed item. Item::get_place
 * copies the item's ids, direction and cells into an ItemPlace, and get_use_position picks a slot
 * of the item's record from the class and the unit's order. find_use_cell then does the geometry
 * on every path: it turns and mirrors the slot and shifts it so that a whole block of cells fits.
 * Chairs and wall openings also ask the item's floor.
 */
#include "world/firm/item_place.h"

#include "game/tables/item_res.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/item.h"

namespace {

bool order_in(i32 order, std::initializer_list<i32> orders) {
  for (i32 o : orders)
    if (o == order) return true;
  return false;
}

bool order_between(i32 order, i32 first, i32 last) { return order >= first && order <= last; }

}  // namespace

// The copy does not follow later moves of the item, yet its pointer leads to the live item, so the
// place must not outlive it.
void Item::get_place(ItemPlace& out) {
  out.item = this;
  out.item_class = item_class;
  out.item_type = item_type;
  out.item_id = item_id;
  out.direction = direction;
  out.x1 = x1, out.y1 = y1, out.x2 = x2, out.y2 = y2;
}

bool ItemPlace::chair_position(i32 order, i32& x, i32& y, i32& dir) const {
  if (order_in(order, {4, 7})) return plain_slot(0, x, y, dir);
  if (order_in(order, {5, 6, 8, 9})) return plain_slot(1, x, y, dir);
  if (!order_in(order, {42, 43, 44, 50, 52})) return false;
  if (!plain_slot(2, x, y, dir)) return false;
  // Slot 2 is taken unless check_area turns down its four cells; slot 3 is then answered without
  // such a test. Without a floor slot 2 stands unchecked.
  const Floor* floor = item ? floor_array[item->floor_recno] : nullptr;
  if (floor && !floor->check_area(x, y, x + 1, y + 1, true)) return plain_slot(3, x, y, dir);
  return true;
}

bool ItemPlace::get_use_position(i32 kind, i32& x, i32& y, i32& dir, i32 order, u16 unit_room, i32 slot) const {
  switch (item_class) {
    case kChairs:
      return chair_position(order, x, y, dir);
    case kKitchen:
      if (item_type == 20) {
        if (order_in(order, {25, 29, 30}) || order_between(order, 99, 110)) return plain_slot(0, x, y, dir);
        if (order_in(order, {26, 27})) return plain_slot(1, x, y, dir);
        if (order_in(order, {38, 39}) || order_between(order, 111, 114)) return plain_slot(2, x, y, dir);
        return false;
      }
      if (item_type == 12) return find_use_cell(kind, 2, 2, x, y, dir, 0, order == 41 ? 1 : 0);
      break;
    case kWallOpening:
      return use_position_wall_door(unit_room, x, y, dir);
    case kLifts:
      if (item_type == 66) return plain_slot(0, x, y, dir);
      break;
    case kStairs:
      if (order_in(order, {10, 11})) return plain_slot(2, x, y, dir);
      if (order_in(order, {12, 13})) return plain_slot(0, x, y, dir);
      return false;
    default:
      break;
  }
  return find_use_cell(kind, 2, 2, x, y, dir, 0, slot);
}

bool ItemPlace::use_position_wall_door(u16 unit_room, i32& x, i32& y, i32& dir) const {
  const Floor* floor = item ? floor_array[item->floor_recno] : nullptr;
  if (!floor) return false;
  const i32 first = unit_room ? 2 : 0;
  // A slot rejected for its room has already written x, y and dir, so they mean nothing after
  // false.
  for (i32 slot = first; slot <= first + 1; ++slot)
    if (plain_slot(slot, x, y, dir) && floor->get_room_at(x, y) == unit_room) return true;
  return false;
}

bool ItemPlace::find_use_cell(i32 kind, i32 w, i32 h, i32& x, i32& y, i32& dir, i32, i32 slot) const {
  if (!item_res.has_id(item_id) || slot < 0 || slot >= ItemInfo::kUseSlots) return false;
  const ItemInfo& info = item_res[item_id];
  if (info.type < 1 || info.type > item_res.type_count()) return false;
  if (!(item_res.get_item_type(info.type).flags & ItemTypeInfo::kUsePositions)) return false;
  const bool mx = info.mirror_x != 0, my = info.mirror_y != 0;
  if (!(kind == kPlain || (kind == kMirrorX && mx) || (kind == kMirrorY && my) || (kind == kMirrorBoth && mx && my)))
    return false;

  const i32 W = info.width, D = info.depth;
  const bool centre_x = info.use_dx[slot] == ItemInfo::kCentre, centre_y = info.use_dy[slot] == ItemInfo::kCentre;
  const i32 dx = centre_x ? W / 2 - 1 : info.use_dx[slot];
  const i32 dy = centre_y ? D / 2 - 1 : info.use_dy[slot];
  const i32 sd = info.use_dir[slot];
  const i32 d = direction;

  // The slot's cell in the placed item's frame, by mirroring and turn.
  i32 px = 0, py = 0, use_dir = 0;
  const i32 rx = W - 1 - dx, ry = D - 1 - dy;  // the offsets read from the far side
  switch (kind) {
    case kPlain: {
      // Row d / 2 is the quarter turn. With W 4, D 2 and offsets (1, 0), direction 2 reads row 1
      // and gives (1, 1) in an item that now covers 2 cells across.
      const i32 t[4][2] = {{dx, dy}, {ry, dx}, {rx, ry}, {dy, rx}};
      px = t[d / 2 & 3][0], py = t[d / 2 & 3][1];
      use_dir = (d + sd) % 8;
      break;
    }
    case kMirrorX: {
      const i32 t[4][2] = {{rx, dy}, {ry, rx}, {dx, ry}, {dy, dx}};
      px = t[d / 2 & 3][0], py = t[d / 2 & 3][1];
      // The added 8 keeps the remainder from going negative: direction 0 with a slot facing 2
      // gives 6, its mirror image.
      use_dir = (d + 8 - sd) % 8;
      break;
    }
    case kMirrorY: {
      const i32 t[4][2] = {{dx, ry}, {dy, dx}, {rx, dy}, {ry, rx}};
      px = t[d / 2 & 3][0], py = t[d / 2 & 3][1];
      use_dir = (d + 12 - sd) % 8;
      break;
    }
    default: {
      const i32 t[4][2] = {{rx, ry}, {dy, rx}, {dx, dy}, {ry, dx}};
      px = t[d / 2 & 3][0], py = t[d / 2 & 3][1];
      use_dir = (d + sd + 4) % 8;
      break;
    }
  }

  // Shift so that the whole unit block, not only its top-left cell, stands
  // by the item.
  const i32 pw = x2 - x1 + 1, pd = y2 - y1 + 1;
  // A centred plain slot must cover the same cells after a half turn. With W 4 and w 2, dx 1
  // covers columns 1 and 2; at direction 4 px starts as 2, and 2 - 2 + 1 brings it back to 1.
  if (centre_x) {
    if (d == 0) px -= w / 2 - 1;
    if (d == 2) py -= w / 2 - 1;
    if (d == 4) px = px - w + w / 2;
    if (d == 6) py = py - w + w / 2;
  } else {
    if (d == 0) {
      // Before the middle the block ends on the cell: px -1 becomes -2 and covers -2 and -1,
      // outside the item.
      if (px < pw / 2) px -= w - 1;
      px -= w / 2 - 1;
    }
    if (d == 2) {
      if (py < pd / 2) py -= w - 1;
      py -= w / 2 - 1;
    }
    if (d == 4) {
      // Rounding the half up suits odd items: for width 3 and px 1 the block covers 1 and 2 at
      // direction 0 but 0 and 1 here, the same cells after a half turn.
      if (px < pw / 2 + pw % 2) px -= w - 1;
      px += w / 2 - 1;
    }
    if (d == 6) {
      if (py < pd / 2 + pd % 2) py -= w - 1;
      py += w / 2 - 1;
    }
  }
  if (centre_y) {
    if (d == 2) px -= h - 1;
    if (d == 4) py -= h - 1;
  } else {
    if (d == 0 && py < pd / 2) py -= h - 1;
    if (d == 2 && px < pw / 2 + pw % 2) px -= h - 1;
    if (d == 4 && py < pd / 2 + pd % 2) py -= h - 1;
    if (d == 6 && px < pw / 2) px -= h - 1;
  }
  x = x1 + px;
  y = y1 + py;
  dir = use_dir;
  return true;
}

i32 ItemPlace::collect_use_blocks(i32 (&cells)[kMaxUseBlocks][2]) const {
  if (!item_res.has_id(item_id)) return 0;
  const ItemInfo& info = item_res[item_id];
  i32 n = 0;
  for (i32 slot = 0; slot < ItemInfo::kUseSlots; ++slot) {
    if (info.use_dx[slot] == 0 && info.use_dy[slot] == 0) continue;
    for (i32 kind = kPlain; kind <= kMirrorBoth; ++kind) {
      i32 x = 0, y = 0, dir = 0;
      // Cells are not compared, so one block can appear more than once, and blocks past the
      // sixteenth are dropped.
      if (find_use_cell(kind, 2, 2, x, y, dir, 0, slot) && n < kMaxUseBlocks) {
        cells[n][0] = x;
        cells[n][1] = y;
        ++n;
      }
    }
  }
  return n;
}
