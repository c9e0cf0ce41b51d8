// The storey's grid primitives.
#include <algorithm>

#include "world/firm/floor.h"

// Reads and writes the storey's grid, where each cell holds a code in slot 0 and a room number in
// slot 1. The two setters clip their inclusive rectangle to the grid and then call refresh_view,
// even when nothing was left to write. The area and room lookups change nothing, and calc_bounds
// derives the used extent from the codes. close_outer_walls writes back through set_cells, so each
// cell it changes asks for its own refresh.
void Floor::set_cells(i16 x1, i16 y1, i16 x2, i16 y2, u8 code) {
  // Damaged input only: callers check their rectangles.
  const i32 xa = std::max<i32>(x1, 0), xb = std::min<i32>(x2, grid_width - 1);
  const i32 ya = std::max<i32>(y1, 0), yb = std::min<i32>(y2, grid_height - 1);
  for (i32 y = ya; y <= yb; ++y)
    for (i32 x = xa; x <= xb; ++x) grid.at(x, y)[0] = code;
  refresh_view(kRefreshCells);
}

void Floor::set_cell_rooms(i16 x1, i16 y1, i16 x2, i16 y2, u8 room) {
  const i32 xa = std::max<i32>(x1, 0), xb = std::min<i32>(x2, grid_width - 1);
  const i32 ya = std::max<i32>(y1, 0), yb = std::min<i32>(y2, grid_height - 1);
  for (i32 y = ya; y <= yb; ++y)
    for (i32 x = xa; x <= xb; ++x) grid.at(x, y)[1] = room;
  refresh_view(kRefreshCells);
}

bool Floor::check_area(i32 x1, i32 y1, i32 x2, i32 y2, bool allow_units) const {
  auto on = [&](i32 x, i32 y) { return x >= 0 && x < grid_width && y >= 0 && y < grid_height; };
  // Corners are inclusive, so a single cell passes with x1 == x2; reversed corners are refused,
  // not swapped.
  if (!on(x1, y1) || !on(x2, y2) || x1 > x2 || y1 > y2) return false;
  for (i32 y = y1; y <= y2; ++y)
    for (i32 x = x1; x <= x2; ++x) {
      const u8 code = cell_code(x, y);
      if (code != OPEN && !(allow_units && code == BLOCKED_UNIT)) return false;
    }
  return true;
}

u16 Floor::get_room_at(i32 x, i32 y) const {
  for (i32 i = room_count(); i >= 1; --i) {
    RoomRect r;
    const u16 room = get_room(i);
    // Strict bounds leave out the walls: a room from 10 to 18 answers for 11 to 17 only.
    if (room_rect(room, r) && r.x1 < x && x < r.x2 && r.y1 < y && y < r.y2) return room;
  }
  return 0;
}

void Floor::calc_bounds() {
  // Starts inside out, so the first cell that is not AIR sets all four limits.
  min_x = i16(grid_width - 1), min_y = i16(grid_height - 1);
  max_x = max_y = 0;
  if (grid.empty()) return;
  for (i32 y = 0; y < grid_height; ++y)
    for (i32 x = 0; x < grid_width; ++x)
      if (cell_code(x, y) != AIR) {
        min_x = i16(std::min<i32>(min_x, x)), min_y = i16(std::min<i32>(min_y, y));
        max_x = i16(std::max<i32>(max_x, x)), max_y = i16(std::max<i32>(max_y, y));
      }
}

void Floor::close_outer_walls() {
  if (grid.empty()) return;
  for (i32 x = 0; x < grid_width; ++x)
    for (i32 y = 0; y < grid_height; ++y)
      for (i32 dx = -1; dx <= 1; ++dx)
        for (i32 dy = -1; dy <= 1; ++dy) {
          const i32 nx = x + dx, ny = y + dy;
          // Read again for each neighbour, since set_cells may just have made this cell a wall.
          const u8 code = cell_code(x, y);
          const bool off = nx < 0 || nx >= grid_width || ny < 0 || ny >= grid_height;
          bool wall = false;
          if (off) {
            wall = code == OPEN;
          } else if (cell_code(nx, ny) == AIR) {
            // Openings in the outer wall stay; everything else is walled in.
            wall = code != AIR && code != DOOR && code != LOBBY_DOOR && code != DOOR_FRAME && code != UNIT_ON_FRAME &&
                   code != WINDOW_ARCH && code != WINDOW_RECT;
          }
          if (wall && code != WALL_CAN_SHARE) set_cells(i16(x), i16(y), i16(x), i16(y), WALL_CAN_SHARE);
        }
}
