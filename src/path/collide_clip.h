#pragma once
// Region codes and clipping against an axis-aligned rectangle or box, for
// the collision tests. Points on an edge or face count as inside.
#include "platform/types.h"

// One point of a polygon: x then y, as stored.
struct ClipPoint {
  float x, y;
};

// 8 left of xmin, else 4 right of xmax; 2 below ymin, else 1 above ymax.
int clip_outcode_2d(float x, float y, float xmin, float xmax, float ymin, float ymax);
// 16 below xmin, else 32 above xmax; 4 below ymin, else 8 above ymax;
// 2 below zmin, else 1 above zmax.
int clip_outcode_3d(float x, float y, float z, float xmin, float xmax, float ymin, float ymax, float zmin, float zmax);

// True when part of the segment lies in the rectangle; the ends are then
// replaced by the part inside.
bool clip_segment_2d(float& x0, float& y0, float& x1, float& y1, float xmin, float xmax, float ymin, float ymax);
// True when part of the segment lies in the box.
bool clip_segment_3d(float x0, float y0, float z0, float x1, float y1, float z1, float xmin, float xmax, float ymin,
                     float ymax, float zmin, float zmax);
// True when part of the closed polygon of n points lies in the rectangle.
bool clip_polygon_2d(const ClipPoint* points, int n, float xmin, float xmax, float ymin, float ymax);
