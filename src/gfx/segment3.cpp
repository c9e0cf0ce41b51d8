/*
 * Tests segments against planes, boxes, spheres and triangles, with points written as p0 + t * (p1
 * - p0), so 0 is the start and 1 the end. The functions that compute t do not limit it to that
 * range. The axis and plane functions return 1 with t set, -1 when the segment lies in the plane
 * and 0 when it runs parallel to it; t is written only for 1.
 */
#include "gfx/segment3.h"

#include <cmath>

D3DVECTOR& segment_point_at(D3DVECTOR& out, const Segment3& s, float t) {
  Vector3 d;
  vec3_sub(d, s.p1, s.p0);
  out = D3DVECTOR{s.p0.x + d.x * t, s.p0.y + d.y * t, s.p0.z + d.z * t};
  return out;
}

float segment_closest_param(const Segment3& s, const D3DVECTOR& q) {
  Vector3 d, v;
  vec3_sub(d, s.p1, s.p0);
  vec3_sub(v, q, s.p0);
  // Projects q onto the line, which needs two distinct end points. From (0,0,0) to (2,0,0) with q
  // = (3,1,0) this gives 6 / 4 = 1.5, beyond p1.
  return dot_product(v, d) / length_sq(d);
}

namespace {

float& component(D3DVECTOR& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

int axis_plane_param(float& t, float a, float b, float k) {
  if (b != a) {
    t = (k - a) / (b - a);
    return 1;
  }
  return a == k ? -1 : 0;
}

}  // namespace

int segment_x_plane_param(float& t, const Segment3& s, float k) { return axis_plane_param(t, s.p0.x, s.p1.x, k); }

int segment_y_plane_param(float& t, const Segment3& s, float k) { return axis_plane_param(t, s.p0.y, s.p1.y, k); }

int segment_z_plane_param(float& t, const Segment3& s, float k) { return axis_plane_param(t, s.p0.z, s.p1.z, k); }

int segment_plane_param(float& t, const Segment3& s, const PlaneEq& plane) {
  const Vector3 n(plane.a, plane.b, plane.c);
  Vector3 d;
  const float denominator = dot_product(vec3_sub(d, s.p1, s.p0), n);
  // Solves n.(p0 + t * d) + plane.d = 0 for t. The normal's length cancels out, so it need not be
  // a unit vector. For the plane z = 2 and a segment from z = 0 to z = 4, t = 2 / 4 = 0.5.
  const float numerator = -plane.d - dot_product(n, s.p0);
  if (denominator != 0.0f) {
    t = numerator / denominator;
    return 1;
  }
  return numerator == 0.0f ? -1 : 0;
}

bool segment_intersects_box(const Segment3& s, const BoundBox& box) {
  // From here on both ends are outside, so a hit has to pass through a face.
  if (box.contains_point(s.p0) || box.contains_point(s.p1)) return true;
  BoundBox around;
  around.set_point(s.p0);
  around.add_point(s.p1);
  if (!around.intersects(box)) return false;

  // The six faces in the order min x, max x, min y, max y, min z, max z; the
  // hit point is put exactly on the face so rounding cannot push it out.
  using PlaneParam = int (*)(float&, const Segment3&, float);
  static constexpr PlaneParam kParam[3] = {segment_x_plane_param, segment_y_plane_param, segment_z_plane_param};
  for (int face = 0; face < 6; ++face) {
    const int axis = face / 2;
    Vector3 bound = face % 2 ? box.max : box.min;
    const float k = component(bound, axis);
    float t;
    // The return value is tested first because t is unset unless it is 1. A segment lying in a
    // face's plane is skipped too and left to the other faces.
    if (kParam[axis](t, s, k) != 1 || t < 0.0f || t > 1.0f) continue;
    Vector3 p;
    segment_point_at(p, s, t);
    component(p, axis) = k;
    if (box.contains_point(p)) return true;
  }
  return false;
}

bool segment_intersects_sphere(const Segment3& s, const BoundSphere& sphere) {
  const float r2 = sphere.radius * sphere.radius;
  Vector3 d;
  if (length_sq(vec3_sub(d, s.p0, sphere.center)) <= r2) return true;
  if (length_sq(vec3_sub(d, s.p1, sphere.center)) <= r2) return true;
  Vector3 q;
  segment_point_at(q, s, segment_closest_param(s, sphere.center));
  return length_sq(vec3_sub(d, q, sphere.center)) <= r2;
}

// Solves for t and the weights u and v of c1 and c2, all scaled by det until the end. True says
// only that the line meets the triangle, so the caller must check t against 0 to 1. After false, u
// and v may hold scaled leftovers.
bool segment_triangle(float& t, const Segment3& s, const Triangle3& tri, float& u, float& v, bool two_sided) {
  // det grows with the segment's length and the triangle's area, so this limit rejects very small
  // triangles as well as nearly parallel segments.
  constexpr float kMinDet = 0.0001f;
  Vector3 dir, e1, e2, p, tv, q;
  vec3_sub(dir, s.p1, s.p0);
  vec3_sub(e1, tri.c1, tri.c0);
  vec3_sub(e2, tri.c2, tri.c0);
  cross_product(p, dir, e2);
  const float det = dot_product(e1, p);
  vec3_sub(tv, s.p0, tri.c0);
  if (det >= kMinDet) {
    // Front side: bounds tested before the division.
    u = dot_product(tv, p);
    if (u < 0.0f || u > det) return false;
    cross_product(q, tv, e1);
    v = dot_product(dir, q);
    if (v < 0.0f || u + v > det) return false;
  } else if (two_sided && det <= -kMinDet) {
    // With det negative the bounds are mirrored: u must lie between det and 0. For det = -2 and u
    // = -0.5 the division below gives 0.25.
    u = dot_product(tv, p);
    if (u > 0.0f || u < det) return false;
    cross_product(q, tv, e1);
    v = dot_product(dir, q);
    if (v > 0.0f || u + v < det) return false;
  } else {
    return false;
  }
  const float inv = 1.0f / det;
  t = dot_product(e2, q) * inv;
  u *= inv;
  v *= inv;
  return true;
}
