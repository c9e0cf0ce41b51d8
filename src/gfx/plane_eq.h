#pragma once
// Plane equations: points p with n.p + d = 0, positive on the side the
// normal points to; and where a box lies against a plane.
#include "gfx/bound_box.h"
#include "gfx/vector3.h"

using PlaneEq = D3DXPLANE;

inline float plane_dot_coord(const PlaneEq& plane, const D3DVECTOR& p) {
  return plane.a * p.x + plane.b * p.y + plane.c * p.z + plane.d;
}
// Through three points; unit normal (p2 - p1) x (p3 - p1).
PlaneEq& plane_from_points(PlaneEq& out, const D3DVECTOR& p1, const D3DVECTOR& p2, const D3DVECTOR& p3);
// Through a point with the given normal (not normalised).
PlaneEq& plane_from_point_normal(PlaneEq& out, const D3DVECTOR& point, const D3DVECTOR& normal);

// The plane value at the box corner lying furthest against (min) or along
// (max) the normal; that corner is stored when asked for.
float plane_box_min_dist(const PlaneEq& plane, const BoundBox& box, D3DVECTOR* corner = nullptr);
float plane_box_max_dist(const PlaneEq& plane, const BoundBox& box, D3DVECTOR* corner = nullptr);
// Both in one pass.
void plane_box_range(const PlaneEq& plane, const BoundBox& box, float& min_dist, float& max_dist);
