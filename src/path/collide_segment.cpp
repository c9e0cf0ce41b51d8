/*
 * Finds where a segment first touches a plane, ball, box or cylinder. segment_hits_ball is the
 * common core: spheres go to it directly, while cylinders drop the coordinate along their axis and
 * become flat circle tests. The finite cylinder then checks the height of that side contact and
 * falls back on a cap.
 */
#include "path/collide_segment.h"

#include <cmath>
#include <utility>

#include "core/float_math.h"

bool segment_hits_ball(float& t, const D3DVECTOR& w, const D3DVECTOR& d, float r) {
  const float w_sq = length_sq(w);
  if (float_sqrt(w_sq) <= r) {
    t = 0;
    return true;
  }
  const float len = length(d);
  if (len == 0) return false;
  // The origin is outside the ball here. proj is the distance along d to the point nearest the
  // centre: w = (5, 0, 0), d = (10, 0, 0) and r = 1 give proj 5, q 1, s 4 and t 0.4.
  const float proj = dot_product(d, w) / len;
  if (!(proj > 0)) return false;
  const float q = r * r - (w_sq - proj * proj);
  if (q < 0) return false;
  const float s = proj - float_sqrt(q);
  if (s > len) return false;
  t = s / len;
  return true;
}

bool segment_hits_plane(float& t, const D3DVECTOR& o, const D3DVECTOR& d, const PlaneEq& plane) {
  const float s = plane_dot_coord(plane, o);
  if (s == 0) {
    t = 0;
    return true;
  }
  if (!(s > 0)) return false;
  // The normal as it stands: s and d.n then share its length, so t is right
  // for a plane of any scale.
  const float dn = plane.a * d.x + plane.b * d.y + plane.c * d.z;
  // Moving away from or along the plane, or ending short of it, is no hit; s = 3 with dn = -6
  // gives t = 0.5.
  if (dn >= 0 || -dn < s) return false;
  t = -s / dn;
  return true;
}

bool segment_hits_sphere(float& t, const D3DVECTOR& o, const D3DVECTOR& d, const BoundSphere& sphere) {
  if (sphere.radius == 0) return false;
  const Vector3 w = sphere.center - o;
  return segment_hits_ball(t, w, d, sphere.radius);
}

bool segment_hits_box(float& t, const D3DVECTOR& o, const D3DVECTOR& d, const BoundBox& box) {
  float tmin = 0, tmax = 1;
  const float* origin = &o.x;
  const float* dir = &d.x;
  const float* lo = &box.min.x;
  const float* hi = &box.max.x;
  for (int axis = 0; axis < 3; ++axis) {
    if (dir[axis] == 0) {
      if (origin[axis] < lo[axis] || origin[axis] > hi[axis]) return false;
      continue;
    }
    float t1 = (lo[axis] - origin[axis]) / dir[axis];
    float t2 = (hi[axis] - origin[axis]) / dir[axis];
    if (t1 > t2) std::swap(t1, t2);
    // tmin is the latest entry and tmax the earliest exit over the axes; starting at 0, tmin stays
    // there for an origin inside.
    if (t1 > tmin) tmin = t1;
    if (t2 < tmax) tmax = t2;
    if (tmax < tmin) return false;
  }
  t = tmin;
  return true;
}

bool segment_hits_cylinder(float& t, const D3DVECTOR& o, const D3DVECTOR& d, const BoundCylinder& cylinder) {
  const float r = cylinder.radius, half = cylinder.height / 2;
  if (r == 0 || cylinder.height == 0) return false;
  const Vector3& c = cylinder.center;
  float ts;
  if (!segment_hits_ball(ts, Vector3(c.x - o.x, c.y - o.y, 0), Vector3(d.x, d.y, 0), r)) return false;
  if (std::fabs(o.z + d.z * ts - c.z) <= half) {
    t = ts;
    return true;
  }
  // The circle is met above or below the side, so only the cap facing the origin is left; an
  // origin strictly between the caps faces neither.
  PlaneEq cap;
  if (o.z >= c.z + half)
    cap.set(0, 0, 1, -(c.z + half));
  else if (o.z <= c.z - half)
    cap.set(0, 0, -1, c.z - half);
  else
    return false;
  float tc;
  if (!segment_hits_plane(tc, o, d, cap)) return false;
  const float x = o.x + d.x * tc - c.x, y = o.y + d.y * tc - c.y;
  if (x * x + y * y > r * r) return false;
  t = tc;
  return true;
}

bool segment_hits_axis_cylinder(float& t, const D3DVECTOR& o, const D3DVECTOR& d, const D3DVECTOR& q, float radius,
                                int axis) {
  if (radius == 0) return false;
  Vector3 w = Vector3(q) - o;
  Vector3 dd = d;
  // Any other axis value leaves both vectors whole, giving a ball around q.
  if (axis >= 0 && axis < 3) (&w.x)[axis] = 0, (&dd.x)[axis] = 0;
  return segment_hits_ball(t, w, dd, radius);
}
