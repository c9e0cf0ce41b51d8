#pragma once
// What the placement, room and move checks of a storey share: the status
// messages, footprint rectangles, the bands in front of openings and the
// use blocks of an item about to stand somewhere.
#include <algorithm>
#include <cstring>
#include <string>

#include "api/view_api.h"
#include "core/misc.h"
#include "platform/math/mtk.h"
#include "game/tables/item_res.h"
#include "game/tables/room_res.h"
#include "world/firm/floor.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_place.h"

namespace floor_rules {

// Item classes and types with rules of their own.
inline constexpr i16 kChairClass = 3, kOpeningClass = 6, kFoodLiftClass = 9, kClass11 = 11;
inline constexpr i16 kRugType = 25, kLiftGroundType = 66, kLiftUpperType = 67;

struct Rect {
  i32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// A footprint after a room's move: corners shifted, through the turn matrix
// (4 x 4, row-major, cell units), rounded to the nearest cell and put in
// order. The room tool previews what the storey moves by the same rule.
inline Rect moved_rect(const Rect& r, i32 dx, i32 dy, const float* m) {
  D3DMATRIX mat;
  std::memcpy(&mat, m, sizeof mat);
  D3DVECTOR a{float(r.x1 + dx), float(r.y1 + dy), 0}, b{float(r.x2 + dx), float(r.y2 + dy), 0};
  point_transform(a, mat);
  point_transform(b, mat);
  const i32 ax = Misc::round_to_int(a.x), ay = Misc::round_to_int(a.y);
  const i32 bx = Misc::round_to_int(b.x), by = Misc::round_to_int(b.y);
  return {std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
}

inline bool overlap(const Rect& a, const Rect& b) {
  return a.x1 <= b.x2 && b.x1 <= a.x2 && a.y1 <= b.y2 && b.y1 <= a.y2;
}
inline bool holds(const Rect& r, i32 x, i32 y) { return r.x1 <= x && x <= r.x2 && r.y1 <= y && y <= r.y2; }
inline Rect rect_of(const Item& item) { return {item.x1, item.y1, item.x2, item.y2}; }

// The last refusal shown; a food lift's check on other storeys reads it.
inline std::string& last_refusal() {
  static std::string text;
  return text;
}
inline bool refuse(const char* text) {
  last_refusal() = text ? text : "";
  view_api().show_status_message(text, -1);
  return false;
}
inline bool confirm(const char* text) {
  view_api().show_status_message(text, 1);
  return true;
}

inline bool on_storey(const Floor& f, i32 x, i32 y) {
  return x >= 0 && y >= 0 && x < f.grid_width && y < f.grid_height;
}
inline bool is_wall_code(u8 code) { return code == StoreyGrid::WALL_CAN_SHARE || code == StoreyGrid::WALL_NOT_SHARE; }
inline bool is_wall_at(const Floor& f, i32 x, i32 y) { return on_storey(f, x, y) && is_wall_code(f.cell_code(x, y)); }

inline const ItemTypeInfo& type_of_id(i32 item_id) { return item_res.get_type_of_item(item_id); }
inline const ItemTypeInfo& type_of_item(const Item& item) { return item_res.get_item_type(item.item_type); }
inline bool is_wall_hung(const Item& item) { return type_of_item(item).placement == 'W'; }
inline bool has_use_positions(const ItemTypeInfo& t) { return (t.flags & ItemTypeInfo::kUsePositions) != 0; }

inline bool valid_dir(i32 dir) { return dir == 0 || dir == 2 || dir == 4 || dir == 6; }

// The footprint moved one cell to the front of a wall-hung item.
inline bool front_rect(i32 dir, const Rect& r, Rect& out) {
  out = r;
  switch (dir) {
    case 0:
      --out.y1, --out.y2;
      return true;
    case 2:
      ++out.x1, ++out.x2;
      return true;
    case 4:
      ++out.y1, ++out.y2;
      return true;
    case 6:
      --out.x1, --out.x2;
      return true;
    default:
      return false;
  }
}

// The two bands of three cells either side of a wall opening.
inline bool opening_bands(i32 dir, const Rect& r, Rect& a, Rect& b) {
  if (dir == 0 || dir == 4) {
    a = {r.x1, r.y1 - 3, r.x2, r.y1 - 1};
    b = {r.x1, r.y2 + 1, r.x2, r.y2 + 3};
    return true;
  }
  if (dir == 2 || dir == 6) {
    a = {r.x1 - 3, r.y1, r.x1 - 1, r.y2};
    b = {r.x2 + 1, r.y1, r.x2 + 3, r.y2};
    return true;
  }
  return false;
}

// The band of three cells in front of a wall item's footprint.
inline bool front_band(i32 dir, const Rect& r, Rect& out) {
  switch (dir) {
    case 0:
      out = {r.x1, r.y1 - 3, r.x2, r.y1 - 1};
      return true;
    case 2:
      out = {r.x2 + 1, r.y1, r.x2 + 3, r.y2};
      return true;
    case 4:
      out = {r.x1, r.y2 + 1, r.x2, r.y2 + 3};
      return true;
    case 6:
      out = {r.x1 - 3, r.y1, r.x1 - 1, r.y2};
      return true;
    default:
      return false;
  }
}

inline ItemPlace place_for(i16 item_id, i32 dir, i32 x, i32 y) {
  const ItemInfo& info = item_res[item_id];
  ItemPlace place;
  place.item_class = info.item_class;
  place.item_type = info.type;
  place.item_id = item_id;
  place.direction = i8(dir);
  place.x1 = i16(x), place.y1 = i16(y);
  place.x2 = i16(x + info.get_width(dir) - 1), place.y2 = i16(y + info.get_height(dir) - 1);
  return place;
}

inline bool slot_defined(const ItemInfo& info, i32 slot) { return info.use_dx[slot] != 0 || info.use_dy[slot] != 0; }

// Every 2 x 2 use block of the defined slots for the use kinds 1 to 4; stops
// at the first block `fn` answers false for, and answers false then.
template <typename Fn>
bool each_use_block(const ItemPlace& place, Fn fn) {
  const ItemInfo& info = item_res[place.item_id];
  for (i32 s = 0; s < ItemInfo::kUseSlots; ++s) {
    if (!slot_defined(info, s)) continue;
    for (i32 kind = ItemPlace::kPlain; kind <= ItemPlace::kMirrorBoth; ++kind) {
      i32 bx = 0, by = 0, bdir = 0;
      if (place.find_use_cell(kind, 2, 2, bx, by, bdir, 0, s) && !fn(Rect{bx, by, bx + 1, by + 1})) return false;
    }
  }
  return true;
}

inline bool block_in_any_room(const Floor& f, const Rect& b) {
  return f.get_room_at(b.x1, b.y1) || f.get_room_at(b.x2, b.y1) || f.get_room_at(b.x1, b.y2) ||
         f.get_room_at(b.x2, b.y2);
}
inline bool block_all_in_rooms(const Floor& f, const Rect& b) {
  return f.get_room_at(b.x1, b.y1) && f.get_room_at(b.x2, b.y1) && f.get_room_at(b.x1, b.y2) &&
         f.get_room_at(b.x2, b.y2);
}

inline const char* room_kind_name(i32 kind) { return room_res.has_id(kind) ? room_res[kind].name : ""; }

// The ITEM record of the lift type: the given one when it is of that type,
// else the last record of the type.
inline i16 lift_part_id(i16 item_id, i16 type) {
  if (item_res[item_id].type == type) return item_id;
  for (i32 id = item_res.count(); id >= 1; --id)
    if (item_res[id].type == type) return i16(id);
  return 0;
}

// Where a lift part of the other type stands, as placing puts it.
inline void shift_lift_part(i8 dir, i32 shift, i16& x, i16& y) {
  if (dir == 0) x = i16(x + 3 * shift), y = i16(y + shift);
  if (dir == 2) y = i16(y + 3 * shift);
  if (dir == 6) x = i16(x + shift);
}

// The height range of an item of the record about to stand at the cell.
inline void raised_bounds(const Floor& f, i16 item_id, i32 dir, i32 x, i32 y, float& lo, float& hi) {
  ItemInfo& info = item_res[item_id];
  info.get_vertical_bounds(&lo, &hi);
  const u8 letter = type_of_id(item_id).placement;
  float raise = 0;
  if (letter == 'C' || letter == 'G' || letter == 'W') raise = info.mount_height;
  if (letter == 'O')
    if (const Item* below = item_array[f.get_item2_under(info, dir, x, y)]) raise = item_res[below->item_id].top_height;
  lo += raise, hi += raise;
}

}  // namespace floor_rules
