#pragma once
// Segments and their intersections with planes, boxes, spheres and
// triangles. A segment runs from p0 (t = 0) to p1 (t = 1).
#include "gfx/bound_box.h"
#include "gfx/plane_eq.h"
#include "gfx/vector3.h"

struct Segment3 {
  Vector3 p0;
  Vector3 p1;
};

struct Triangle3 {
  Vector3 c0;
  Vector3 c1;
  Vector3 c2;
};

// p0 + (p1 - p0) x t
D3DVECTOR& segment_point_at(D3DVECTOR& out, const Segment3& s, float t);
// Parameter of the point of the whole line closest to q (not clamped).
float segment_closest_param(const Segment3& s, const D3DVECTOR& q);

// Where the segment's x (y, z) equals k: 1 with t set when that component
// changes along the segment; otherwise -1 when the segment lies in the plane
// and 0 when it runs beside it.
int segment_x_plane_param(float& t, const Segment3& s, float k);
int segment_y_plane_param(float& t, const Segment3& s, float k);
int segment_z_plane_param(float& t, const Segment3& s, float k);
// Likewise against a plane equation.
int segment_plane_param(float& t, const Segment3& s, const PlaneEq& plane);

// True when the segment touches the box. A segment lying in a face plane
// counts only when one of its ends is inside.
bool segment_intersects_box(const Segment3& s, const BoundBox& box);
// True when an end lies in the sphere or the line through the segment passes
// through it (also beyond the segment's ends).
bool segment_intersects_sphere(const Segment3& s, const BoundSphere& sphere);

// Hit of the line through the segment with a triangle approached from the
// side its normal (c1 - c0) x (c2 - c0) points to; a segment parallel to the
// triangle misses. Sets t (not limited to [0, 1]; callers compare it) and
// the barycentric u and v of the hit. With two_sided the back side hits too.
bool segment_triangle(float& t, const Segment3& s, const Triangle3& tri, float& u, float& v, bool two_sided = false);
