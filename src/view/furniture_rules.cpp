/*
 * Works out cell positions, rectangles and turns from plain integers, without touching the view or
 * the storey. The functions keep no state, so a tool may call them on every frame of a drag.
 * Directions other than 0, 2, 4 and 6 get a fallback or a false return.
 */
#include "view/furniture_rules.h"

#include <algorithm>
#include <cmath>

#include "world/firm/floor_rules.h"
#include "gfx/matrix4.h"
#include "platform/math/mtk.h"

namespace furniture {

i8 item_turn(i32 dx, i32 dy, i8 current) {
  // The two diagonals split the plane into four quarters, and the signs of sum and diff pick one.
  // A move of (3, 1) gives sum 4 and diff -2, so turn 2; on a diagonal one of them is 0 and no
  // test matches.
  const i32 sum = dx + dy, diff = dy - dx;
  if (sum > 0 && diff < 0) return 2;
  if (sum > 0 && diff > 0) return 4;
  if (sum < 0 && diff > 0) return 6;
  if (sum < 0 && diff < 0) return 0;
  return current;
}

// Passing -1 as the current turn marks a move without a direction; otherwise 2 becomes 6 and 6
// becomes 2.
i8 set_turn(i32 dx, i32 dy, i8 current) {
  const i8 item = item_turn(dx, dy, -1);
  return item < 0 ? current : i8((item + 4) % 8);
}

// The remainder can be negative, hence the added 8: from 6 to 0 gives -6, then 2.
i32 turn_between(i32 to, i32 from) { return ((to - from) % 8 + 8) % 8; }

Cell rider_cell(i32 rel, i32 mx, i32 my, i32 w, i32 h, i32 rw, i32 rh, i32 ox, i32 oy) {
  switch (rel) {
    case 0:
      return {mx + ox, my + oy};
    case 2:
      // With a carrier 3 wide at (10, 20), a 1 x 1 rider at offset (0, 1) lands at x = 10 + 3 - 1
      // - 1 = 11, y = 20.
      return {mx + w - rw - oy, my + ox};
    case 4:
      return {mx + w - rw - ox, my + h - rh - oy};
    case 6:
      return {mx + oy, my + h - rh - ox};
    default:
      return {mx, my};
  }
}

bool set_rect(i32 dir, i32 x, i32 y, i32 w, i32 h, CellRect& out) {
  i32 ox = 0, oy = 0;
  switch (dir) {
    case 0:
      // Corners are inclusive, hence the 1: x = 5 and w = 3 span 5 to 7.
      ox = x + w - 1, oy = y + h - 1;
      break;
    case 2:
      ox = x - w + 1, oy = y + h - 1;
      break;
    case 4:
      ox = x - w + 1, oy = y - h + 1;
      break;
    case 6:
      ox = x + w - 1, oy = y - h + 1;
      break;
    default:
      return false;
  }
  out = {std::min(x, ox), std::min(y, oy), std::max(x, ox), std::max(y, oy)};
  return true;
}

Cell set_anchor(i32 dir, const CellRect& r) {
  switch (dir) {
    case 2:
      return {r.x2, r.y1};
    case 4:
      return {r.x2, r.y2};
    case 6:
      return {r.x1, r.y2};
    default:
      return {r.x1, r.y1};
  }
}

D3DMATRIX room_turn_matrix(i32 kx, i32 ky, i32 turn) {
  D3DMATRIX m, back;
  matrix_translation(m, D3DVECTOR{-float(kx), -float(ky), 0});
  matrix_multiply(m, facing_matrix(turn));
  matrix_multiply(m, matrix_translation(back, D3DVECTOR{float(kx), float(ky), 0}));
  return m;
}

CellRect moved_rect(const CellRect& r, i32 dx, i32 dy, const D3DMATRIX& m) {
  const floor_rules::Rect moved = floor_rules::moved_rect({r.x1, r.y1, r.x2, r.y2}, dx, dy, &m.m[0][0]);
  return {moved.x1, moved.y1, moved.x2, moved.y2};
}

bool drag_corner(const CellRect& room, Cell press, Cell q, i32 (&adjust)[4]) {
  const bool left = press.x == room.x1, right = press.x == room.x2;
  const bool top = press.y == room.y1, bottom = press.y == room.y2;
  if (!(left || right) || !(top || bottom)) return false;
  // The anchor is the opposite corner; the dragged one stops at its row
  // and column.
  const i32 ax = left ? room.x2 : room.x1, ay = top ? room.y2 : room.y1;
  adjust[0] = ax;
  // In a room spanning x 2 to 8, dragging the left side to 11 stops at 8. When the room is one
  // cell wide both sides match and left wins.
  adjust[1] = left ? std::min(q.x, room.x2) : std::max(q.x, room.x1);
  adjust[2] = ay;
  adjust[3] = top ? std::min(q.y, room.y2) : std::max(q.y, room.y1);
  return true;
}

// In double: a float loses the phase once the clock passes a few hours.
u8 selection_pulse(u32 ms) { return u8(i32((std::sin(double(ms) * 0.004) + 1.0) * 200.0 * 0.5)); }

}  // namespace furniture
