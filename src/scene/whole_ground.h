#pragma once
// A ground its owner knows to be whole: one opaque, depth-writing surface
// of a height over each point of the rectangle (no holes), its heights
// within z_lo..z_hi (View3D::ground_fills_frustum).
#include "platform/types.h"

struct WholeGround {
  u8 known = 0;
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0, z_lo = 0, z_hi = 0;
};
