/*
 * Answers whether two shapes overlap, for spheres, upright cylinders, boxes and cylinders clipped
 * by two planes, keeping no state between calls. Tests with an upright cylinder split into a
 * height check along z and a flat check in x-y, where a sphere is first reduced to a circle at the
 * cylinder's level. A clipped cylinder against a box takes the longest path: quick rejections,
 * then the box's footprint is cut by the planes and the disc is measured against what remains.
 */
#include "path/collide_overlap.h"

#include <cmath>

#include "core/float_math.h"
#include "path/collide_clip.h"

namespace {

float square(float v) { return v * v; }

// The sphere's radius at the cylinder's nearest height, or false when the
// sphere lies wholly above or below it. `touch_below` lets a sphere touching
// the bottom level from below count.
bool radius_at_cylinder(float& out, const BoundCylinder& cylinder, const BoundSphere& sphere, bool touch_below) {
  const float lo = cylinder.center.z - cylinder.height / 2, hi = cylinder.center.z + cylinder.height / 2;
  const float z = sphere.center.z, rho = sphere.radius;
  // Past a cap the sphere is cut at that cap's level: with hi = 2, a radius of 5 centred at z = 5
  // gives sqrt(25 - 9) = 4. The bounds on z also keep the square root's argument from going
  // negative.
  if (z >= lo && z <= hi)
    out = rho;
  else if (z > hi && z <= hi + rho)
    out = float_sqrt(rho * rho - square(z - hi));
  else if (z < lo && (touch_below ? z >= lo - rho : z > lo - rho))
    out = float_sqrt(rho * rho - square(lo - z));
  else
    return false;
  return true;
}

float horizontal_dist_sq(const D3DVECTOR& a, const D3DVECTOR& b) { return square(a.x - b.x) + square(a.y - b.y); }

// Without the c * z term this equals the plane's value at every height only for a vertical plane
// (c = 0).
float plane_2d(const PlaneEq& p, float x, float y) { return p.a * x + p.b * y + p.d; }

// The rectangle cut by the line of a plane read in x-y: points behind it go,
// each replaced by the crossings of its edges toward surviving neighbours. A
// cut can at most double the points; false when none are left.
constexpr int kCutPoints = 16;
bool cut_polygon(ClipPoint* points, int& n, const PlaneEq& p) {
  ClipPoint out[kCutPoints];
  int m = 0;
  auto cross = [&](const ClipPoint& a, const ClipPoint& b) {
    // The edge's line: (b.y - a.y) X + (a.x - b.x) Y + ((b.x - a.x) a.y - (b.y - a.y) a.x) = 0.
    const float ea = b.y - a.y, eb = a.x - b.x, ec = (b.x - a.x) * a.y - (b.y - a.y) * a.x;
    float x, y;
    if (m < kCutPoints && solve_lines_2d(x, y, p.a, p.b, p.d, ea, eb, ec)) out[m++] = ClipPoint{x, y};
  };
  // Neighbours are read from the old points, so the result gathers in `out` first. Cutting the
  // rectangle 0..4 by 0..2 with x - 1 >= 0 turns (0, 0) and (0, 2) into (1, 0) and (1, 2).
  for (int i = 0; i < n; ++i) {
    const ClipPoint& cur = points[i];
    if (plane_2d(p, cur.x, cur.y) >= 0) {
      if (m < kCutPoints) out[m++] = cur;
      continue;
    }
    const ClipPoint& prev = points[(i + n - 1) % n];
    const ClipPoint& next = points[(i + 1) % n];
    // The crossing toward the previous point goes in first, keeping the winding that
    // overlap_clipped_cylinder_box relies on.
    if (plane_2d(p, prev.x, prev.y) >= 0) cross(prev, cur);
    if (plane_2d(p, next.x, next.y) >= 0) cross(cur, next);
  }
  for (int i = 0; i < m; ++i) points[i] = out[i];
  n = m;
  return m > 0;
}

}  // namespace

bool overlap_sphere_sphere(const BoundSphere& a, const BoundSphere& b) {
  return square(a.center.x - b.center.x) + square(a.center.y - b.center.y) + square(a.center.z - b.center.z) <=
         square(a.radius + b.radius);
}

bool overlap_sphere_box(const BoundSphere& sphere, const BoundBox& box) {
  const float r = sphere.radius;
  const float* c = &sphere.center.x;
  const float* lo = &box.min.x;
  const float* hi = &box.max.x;
  float dist_sq = 0;
  for (int axis = 0; axis < 3; ++axis) {
    if (c[axis] < lo[axis] - r || c[axis] > hi[axis] + r) return false;
    // Each axis may pass alone while a corner is still out of reach: for the box 0..1 and a sphere
    // of radius 1.2 at (2, 2, 0.5) the sum is 1 + 1 = 2, above 1.44.
    const float nearest = c[axis] < lo[axis] ? lo[axis] : c[axis] > hi[axis] ? hi[axis] : c[axis];
    dist_sq += square(c[axis] - nearest);
  }
  return dist_sq <= r * r;
}

bool overlap_cylinder_sphere(const BoundCylinder& cylinder, const BoundSphere& sphere) {
  float rho;
  if (!radius_at_cylinder(rho, cylinder, sphere, false)) return false;
  return horizontal_dist_sq(sphere.center, cylinder.center) <= square(cylinder.radius + rho);
}

bool disc_meets_box_xy(float x, float y, float r, const BoundBox& box) {
  if (x < box.min.x - r || x > box.max.x + r || y < box.min.y - r || y > box.max.y + r) return false;
  // Level with the rectangle on one axis, the grown bounds above settle it; otherwise a corner is
  // nearest.
  if ((x >= box.min.x && x <= box.max.x) || (y >= box.min.y && y <= box.max.y)) return true;
  const float qx = x > box.max.x ? box.max.x : box.min.x;
  const float qy = y > box.max.y ? box.max.y : box.min.y;
  return square(x - qx) + square(y - qy) <= r * r;
}

bool overlap_cylinder_box(const BoundCylinder& cylinder, const BoundBox& box) {
  const Vector3& c = cylinder.center;
  if (c.z + cylinder.height / 2 < box.min.z || box.max.z < c.z - cylinder.height / 2) return false;
  return disc_meets_box_xy(c.x, c.y, cylinder.radius, box);
}

bool overlap_cylinder_cylinder(const BoundCylinder& a, const BoundCylinder& b) {
  return horizontal_dist_sq(a.center, b.center) <= square(a.radius + b.radius) &&
         std::fabs(a.center.z - b.center.z) <= (a.height + b.height) / 2;
}

bool overlap_oriented_box_box_edges(const OrientedBox& oriented, const BoundBox& box) {
  if (box.contains_point(oriented.center)) return true;
  Vector3 corners[8];
  for (int i = 0; i < 8; ++i) corners[i] = oriented.corner(i);
  // The twelve edges join corners whose signs differ in one edge vector.
  for (int bit = 1; bit < 8; bit <<= 1)
    for (int i = 0; i < 8; ++i) {
      // Skipping corners that have the bit set visits each edge once, from its lower index: bit 2
      // with i = 1 joins corners 1 and 3.
      if (i & bit) continue;
      const Vector3& p = corners[i];
      const Vector3& q = corners[i | bit];
      if (clip_segment_3d(p.x, p.y, p.z, q.x, q.y, q.z, box.min.x, box.max.x, box.min.y, box.max.y, box.min.z,
                          box.max.z))
        return true;
    }
  return false;
}

bool overlap_oriented_box_box(const OrientedBox& oriented, const BoundBox& box) {
  if (overlap_oriented_box_box_edges(oriented, box)) return true;
  // A small box inside a large oriented one can miss both its centre and its edges, so the roles
  // are swapped in the frame where the oriented box is axis-aligned.
  const BoxFrame frame(oriented);
  OrientedBox carried;
  OrientedBox::from_box_matrix(carried, box, frame.m);
  return overlap_oriented_box_box_edges(carried, frame.local);
}

bool overlap_clipped_cylinder_cylinder(const BoundCylinder& a, const PlaneEq& p1, const PlaneEq& p2,
                                       const BoundCylinder& b) {
  // Plane values are compared with radii as distances, so p1 and p2 need normals of unit length.
  if (plane_dot_coord(p1, b.center) + b.radius < 0 || plane_dot_coord(p2, b.center) + b.radius < 0) return false;
  if (plane_dot_coord(p1, a.center) < -a.radius || plane_dot_coord(p2, a.center) < -a.radius) return false;
  if (horizontal_dist_sq(a.center, b.center) > square(a.radius + b.radius)) return false;
  return a.center.z - a.height / 2 <= b.center.z + b.height / 2 &&
         b.center.z - b.height / 2 <= a.center.z + a.height / 2;
}

bool overlap_clipped_cylinder_sphere(const BoundCylinder& a, const PlaneEq& p1, const PlaneEq& p2,
                                     const BoundSphere& sphere) {
  float rho;
  if (!radius_at_cylinder(rho, a, sphere, true)) return false;
  return plane_dot_coord(p1, sphere.center) + rho >= 0 && plane_dot_coord(p2, sphere.center) + rho >= 0 &&
         horizontal_dist_sq(sphere.center, a.center) <= square(a.radius + rho);
}

bool overlap_clipped_cylinder_box(const BoundCylinder& a, const PlaneEq& p1, const PlaneEq& p2, const BoundBox& box) {
  Vector3 box_center;
  box.center(box_center);
  // A cylinder around the whole box gives a cheap first rejection and also settles the heights,
  // since all that follows works in x-y. A 6 by 8 footprint gets radius 5.
  const float box_radius = float_sqrt(square(box_center.x - box.min.x) + square(box_center.y - box.min.y));
  const BoundCylinder box_cylinder{box_center, box_radius, box.max.z - box.min.z};
  if (!overlap_clipped_cylinder_cylinder(a, p1, p2, box_cylinder)) return false;

  const float cx = a.center.x, cy = a.center.y, r = a.radius;
  const float c1 = plane_2d(p1, cx, cy), c2 = plane_2d(p2, cx, cy);
  if (c1 < -r || c2 < -r) return false;
  if (plane_2d(p1, box_center.x, box_center.y) < -box_radius || plane_2d(p2, box_center.x, box_center.y) < -box_radius)
    return false;

  ClipPoint poly[kCutPoints] = {
      {box.min.x, box.min.y}, {box.min.x, box.max.y}, {box.max.x, box.max.y}, {box.max.x, box.min.y}};
  int n = 4;
  // A disc in front of the plane by more than r cannot be touched by this cut, so the cut is
  // skipped.
  if (!(r < c1) && !cut_polygon(poly, n, p1)) return false;
  if (!(r < c2) && !cut_polygon(poly, n, p2)) return false;

  // Signed distances of the centre from the edges, positive inside.
  bool outside[kCutPoints];
  bool any_outside = false;
  for (int i = 0; i < n; ++i) {
    const ClipPoint& p = poly[i];
    const ClipPoint& q = poly[(i + 1) % n];
    const float ea = q.y - p.y, eb = p.x - q.x;
    const float len = float_sqrt(ea * ea + eb * eb);
    outside[i] = false;
    if (len == 0) continue;  // a repeated point has no edge
    // The corners run clockwise, which makes inside positive: for the uncut left edge this comes
    // to cx - box.min.x.
    const float dist = (ea * cx + eb * cy + ((q.x - p.x) * p.y - (q.y - p.y) * p.x)) / len;
    if (dist < -r) return false;
    if (dist < 0) outside[i] = any_outside = true;
  }
  if (!any_outside) return true;
  for (int i = 0; i < n; ++i) {
    // Edges i - 1 and i meet at poly[i]; from outside both, the disc must reach that corner. For
    // corner (0, 0), centre (-3, -3) and r = 4, each edge is only 3 away, but 18 > 16.
    if (outside[i] && outside[(i + n - 1) % n] && square(poly[i].x - cx) + square(poly[i].y - cy) > r * r) return false;
  }
  return true;
}

bool solve_lines_2d(float& x, float& y, float a1, float b1, float c1, float a2, float b2, float c2) {
  // Cramer's rule; x and y are left untouched when det is 0.
  const float det = a1 * b2 - b1 * a2;
  if (det == 0) return false;
  x = (b1 * c2 - c1 * b2) / det;
  y = (c1 * a2 - a1 * c2) / det;
  return true;
}
