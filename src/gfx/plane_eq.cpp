/*
 * Builds planes through D3DX and measures how far a box reaches to either side of one. The plane
 * value is linear, so its extremes over a box lie at corners, and box_corner finds the right one
 * from the signs of the normal without trying all eight. A minimum above 0 puts the whole box in
 * front of the plane, a maximum below 0 puts it behind.
 */
#include "gfx/plane_eq.h"

PlaneEq& plane_from_points(PlaneEq& out, const D3DVECTOR& p1, const D3DVECTOR& p2, const D3DVECTOR& p3) {
  return *D3DXPlaneFromPoints(&out, &p1, &p2, &p3);
}

PlaneEq& plane_from_point_normal(PlaneEq& out, const D3DVECTOR& point, const D3DVECTOR& normal) {
  return *D3DXPlaneFromPointNormal(&out, &point, &normal);
}

namespace {

// Per axis the box minimum when the normal component is >= 0 (the corner
// furthest against the normal), else the maximum; `along` reverses it.
Vector3 box_corner(const PlaneEq& plane, const BoundBox& box, bool along) {
  // For the normal (1, 0, -2) and a box from 0 to 1 on each axis, the minimum corner is (0, 0, 1)
  // and the maximum corner (1, 1, 0): with d = 0 the values are -2 and 1.
  auto pick = [along](float n, float lo, float hi) { return (n >= 0) != along ? lo : hi; };
  return Vector3(pick(plane.a, box.min.x, box.max.x), pick(plane.b, box.min.y, box.max.y),
                 pick(plane.c, box.min.z, box.max.z));
}

}  // namespace

float plane_box_min_dist(const PlaneEq& plane, const BoundBox& box, D3DVECTOR* corner) {
  const Vector3 c = box_corner(plane, box, false);
  if (corner) *corner = c;
  return plane_dot_coord(plane, c);
}

float plane_box_max_dist(const PlaneEq& plane, const BoundBox& box, D3DVECTOR* corner) {
  const Vector3 c = box_corner(plane, box, true);
  if (corner) *corner = c;
  return plane_dot_coord(plane, c);
}

void plane_box_range(const PlaneEq& plane, const BoundBox& box, float& min_dist, float& max_dist) {
  min_dist = plane_dot_coord(plane, box_corner(plane, box, false));
  max_dist = plane_dot_coord(plane, box_corner(plane, box, true));
}
