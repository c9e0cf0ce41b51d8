#pragma once
// The geometry the furniture and room tools share: the turn a drag gives,
// where the things riding on a turned piece land, the rectangle and anchor
// of an item set, the turn of a carried room about the pointer's cell and
// the corner drag that resizes a room. Cells are storey cells; directions
// are eighths of a full turn (0, 2, 4 or 6).
#include "platform/d3d_types.h"
#include "platform/types.h"

namespace furniture {

struct Cell {
  i32 x = 0, y = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// Inclusive corners, lowest first.
struct CellRect {
  i32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  friend bool operator==(const CellRect&, const CellRect&) = default;
};

// A drag held past the click time turns a single item by the cell it moved
// from the press (dx, dy); a diagonal or no movement keeps `current`.
i8 item_turn(i32 dx, i32 dy, i8 current);
// The same drag turns an item set half a turn apart from an item.
i8 set_turn(i32 dx, i32 dy, i8 current);
// (to - from) as a turn of 0..7 eighths.
i32 turn_between(i32 to, i32 from);

// Where a rider lands once what carries it is turned by `rel` eighths: the
// carrier's lowest corner (mx, my) and footprint (w, h) now, the rider's
// footprint (rw, rh) now and its offset (ox, oy) from the carrier's lowest
// corner when it was picked up. An odd turn leaves it at (mx, my).
Cell rider_cell(i32 rel, i32 mx, i32 my, i32 w, i32 h, i32 rw, i32 rh, i32 ox, i32 oy);

// The rectangle of a set anchored at (x, y) at direction `dir` with its
// footprint (w, h) at that direction: the anchor is the lowest corner at 0,
// the highest x and lowest y at 2, the highest corner at 4, the lowest x
// and highest y at 6. False for an odd direction.
bool set_rect(i32 dir, i32 x, i32 y, i32 w, i32 h, CellRect& out);
// The anchor a set standing on the rectangle at `dir` grows from.
Cell set_anchor(i32 dir, const CellRect& r);

// Translation by -k, the turn's rotation, translation by k: a carried room
// turned about the pointer's cell, in cell units.
D3DMATRIX room_turn_matrix(i32 kx, i32 ky, i32 turn);
// The corners (x1 + dx, y1 + dy) and (x2 + dx, y2 + dy) through the matrix,
// rounded to the nearest cell and put in order, as the storey moves a
// room's furniture.
CellRect moved_rect(const CellRect& r, i32 dx, i32 dy, const D3DMATRIX& m);

// The corner drag that resizes a room: when `press` is a corner of `room`,
// the opposite corner stays and the pressed one follows `q` without
// crossing it; the result is anchor x, dragged x, anchor y, dragged y.
// False when the press is on no corner.
bool drag_corner(const CellRect& room, Cell press, Cell q, i32 (&adjust)[4]);

// The selection's pulsing alpha at millisecond `ms`: 0 to 200, about 1.57 s
// a period.
u8 selection_pulse(u32 ms);

}  // namespace furniture
