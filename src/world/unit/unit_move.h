#pragma once
// The stair walk's waypoint tables, for the stairs step and its tests.
#include <array>

#include "platform/types.h"

// A waypoint relative to a staircase's 128 x 144 footprint in its own
// direction 0: world units, and the direction 0-7 taken there.
struct StairPoint {
  float x = 0, y = 0, z = 0;
  i32 dir = 0;
};

// 0 up (up and up-special), 1 down, 2 down-special.
const std::array<StairPoint, 6>& stair_table(i32 which);
// The point turned with stairs of direction `dir` about (64, 72) of the
// footprint and moved to the stairs' top-left cell.
StairPoint stair_world_point(const StairPoint& p, i32 cell_x, i32 cell_y, i32 dir);

// The heading from a point toward (dx, dy) away in 256 steps: 0 toward -y,
// growing clockwise; the rounded arc tangent.
u8 unit_heading(float dx, float dy);

// The cell a walking unit enters along one axis: its new coordinate, the
// waypoint's and the held block's (world units).
i32 unit_entered_cell(float coord, i32 waypoint, i32 ground);

// The UNIT gameplay constants the walk reads on first use and keeps.
struct UnitWalkConstants {
  float walkimul = 0, upstair = 0, downstai = 0;
  bool read = false;
  // Reads them when not read yet.
  const UnitWalkConstants& get();
};
extern UnitWalkConstants unit_walk_constants;
