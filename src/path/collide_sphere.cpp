#include "path/collide_sphere.h"

#include <algorithm>
#include <cmath>

#include "core/float_math.h"
#include "path/collide_segment.h"

namespace {

Vector3 point_at(const D3DVECTOR& o, const D3DVECTOR& d, float t) {
  return Vector3(o.x + d.x * t, o.y + d.y * t, o.z + d.z * t);
}

// Keeps the earliest of several contacts.
struct FirstContact {
  float t = 2;
  bool hit = false;
  void take(float candidate) {
    if (candidate < t) t = candidate;
    hit = true;
  }
  bool settled() const { return hit && t <= 0; }
};

}  // namespace

bool sweep_sphere_sphere(float& t, const BoundSphere& a, const D3DVECTOR& d, const BoundSphere& b) {
  if (a.radius == 0 || b.radius == 0) return false;
  float tt;
  if (!segment_hits_ball(tt, b.center - a.center, d, a.radius + b.radius) || !(tt >= 0 && tt <= 1)) return false;
  t = tt;
  return true;
}

bool sweep_sphere_plane(float& t, const BoundSphere& sphere, const D3DVECTOR& d, const PlaneEq& plane) {
  const float dist = plane_dot_coord(plane, sphere.center);
  if (!(dist >= 0)) return false;
  if (dist <= sphere.radius) {
    t = 0;
    return true;
  }
  const float dn = plane.a * d.x + plane.b * d.y + plane.c * d.z;
  if (dn >= 0) return false;
  const float tt = -(dist - sphere.radius) / dn;
  if (!(tt <= 1)) return false;
  t = tt;
  return true;
}

bool sweep_sphere_box(float& t, const BoundSphere& sphere, const D3DVECTOR& d, const BoundBox& box) {
  const float r = sphere.radius;
  const Vector3& c = sphere.center;
  const float* from = &c.x;
  const float* step = &d.x;
  const float* lo = &box.min.x;
  const float* hi = &box.max.x;
  // The bounds of the path up to a fraction: a part the path's bounds stay
  // clear of cannot be met. Every part lies inside the box grown by r.
  float path_lo[3], path_hi[3];
  auto bound_path = [&](float upto) {
    for (int axis = 0; axis < 3; ++axis) {
      const float a = from[axis], b = from[axis] + step[axis] * upto;
      path_lo[axis] = std::min(a, b), path_hi[axis] = std::max(a, b);
    }
  };
  auto reaches = [&](int axis, float low, float high) { return path_hi[axis] >= low && path_lo[axis] <= high; };
  bound_path(1);
  for (int axis = 0; axis < 3; ++axis)
    if (!reaches(axis, lo[axis] - r, hi[axis] + r)) return false;

  FirstContact first;
  // Faces -x, +x, -y, +y, -z, +z pushed out by r; the contact must lie over
  // the face itself.
  for (int face = 0; face < 6; ++face) {
    const int axis = face / 2;
    const bool upper = face & 1;
    float n[3] = {0, 0, 0};
    n[axis] = upper ? 1 : -1;
    const PlaneEq plane(n[0], n[1], n[2], upper ? -hi[axis] - r : lo[axis] - r);
    float tt;
    if (!segment_hits_plane(tt, c, d, plane)) continue;
    const Vector3 p = point_at(c, d, tt);
    const float* at = &p.x;
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    if (at[u] >= lo[u] && at[u] <= hi[u] && at[v] >= lo[v] && at[v] <= hi[v]) first.take(tt);
  }
  if (first.settled()) return t = 0, true;
  // Only an earlier contact counts from here on.
  if (first.hit) bound_path(first.t);

  // Edges, rounded by r: four along each axis; the contact must lie along
  // the edge's own length.
  for (int axis = 2; axis >= 0; --axis) {
    if (!reaches(axis, lo[axis], hi[axis])) continue;
    const int u = axis == 0 ? 1 : 0, v = axis == 2 ? 1 : 2;
    const float us[4] = {lo[u], hi[u], hi[u], lo[u]};
    const float vs[4] = {lo[v], lo[v], hi[v], hi[v]};
    for (int k = 0; k < 4; ++k) {
      if (!reaches(u, us[k] - r, us[k] + r) || !reaches(v, vs[k] - r, vs[k] + r)) continue;
      float q[3] = {0, 0, 0};
      q[u] = us[k], q[v] = vs[k];
      float tt;
      if (!segment_hits_axis_cylinder(tt, c, d, Vector3(q[0], q[1], q[2]), r, axis) || tt >= first.t) continue;
      const float along = from[axis] + step[axis] * tt;
      if (along >= lo[axis] && along <= hi[axis]) first.take(tt);
    }
  }
  if (first.settled()) return t = 0, true;

  // Corners.
  for (int k = 0; k < 8; ++k) {
    const bool x_hi = k == 1 || k == 2 || k == 5 || k == 6;
    const bool y_hi = (k & 3) >= 2;
    const bool z_hi = k >= 4;
    const Vector3 q(x_hi ? hi[0] : lo[0], y_hi ? hi[1] : lo[1], z_hi ? hi[2] : lo[2]);
    if (!reaches(0, q.x - r, q.x + r) || !reaches(1, q.y - r, q.y + r) || !reaches(2, q.z - r, q.z + r)) continue;
    float tt;
    if (segment_hits_sphere(tt, c, d, BoundSphere{q, r})) first.take(tt);
  }
  if (!first.hit) return false;
  t = first.t;
  return true;
}

bool sweep_sphere_oriented_box(float& t, const BoundSphere& sphere, const D3DVECTOR& d, const OrientedBox& box) {
  const BoxFrame frame(box);
  return sweep_sphere_box(t, BoundSphere{frame.point(sphere.center), sphere.radius}, frame.direction(d), frame.local);
}

bool sweep_oriented_box_sphere(float& t, const OrientedBox& box, const D3DVECTOR& d, const BoundSphere& sphere) {
  const BoxFrame frame(box);
  return sweep_sphere_box(t, BoundSphere{frame.point(sphere.center), sphere.radius}, -frame.direction(d), frame.local);
}

bool sweep_box_sphere(float& t, const BoundBox& box, const D3DVECTOR& d, const BoundSphere& sphere) {
  return sweep_sphere_box(t, sphere, Vector3(-d.x, -d.y, -d.z), box);
}

bool sweep_sphere_cylinder(float& t, const BoundSphere& sphere, const D3DVECTOR& d, const BoundCylinder& cylinder) {
  const float rho = sphere.radius, r = cylinder.radius, h = cylinder.height;
  if (rho == 0 || r == 0 || h == 0) return false;
  const Vector3& s = sphere.center;
  const Vector3& c = cylinder.center;
  float ts;
  if (!sweep_sphere_sphere(ts, BoundSphere{Vector3(s.x, s.y, 0), rho}, Vector3(d.x, d.y, 0),
                           BoundSphere{Vector3(c.x, c.y, 0), r}))
    return false;
  const float z = s.z + d.z * ts;
  const float top = c.z + h / 2, bottom = c.z - h / 2;
  if (z >= bottom && z <= top) {
    t = ts;
    return true;
  }
  // The caps, top first. A sphere that reaches the side circle only above
  // the top (or below the bottom) after starting level with the side can
  // meet nothing but that rim, so the rim is tried even though the cap's
  // plane, which only looks from outside, saw nothing.
  for (int cap = 0; cap < 2; ++cap) {
    const bool is_top = cap == 0;
    const float level = is_top ? top : bottom;
    const PlaneEq plane = is_top ? PlaneEq(0, 0, 1, -top) : PlaneEq(0, 0, -1, bottom);
    float tp;
    const bool plane_hit = sweep_sphere_plane(tp, sphere, d, plane);
    if (plane_hit) {
      const float x = s.x + d.x * tp - c.x, y = s.y + d.y * tp - c.y;
      if (x * x + y * y <= r * r) {
        t = tp;
        return true;
      }
    }
    if (!plane_hit && !(is_top ? z > top : z < bottom)) continue;
    // The rim can only be met after the side circle is, within rho of its level.
    if (std::max(z, s.z + d.z) < level - rho || std::min(z, s.z + d.z) > level + rho) continue;
    float tt;
    if (sweep_point_torus(tt, s, d, Vector3(c.x, c.y, level), r, rho)) {
      t = tt;
      return true;
    }
  }
  return false;
}

bool sweep_cylinder_sphere(float& t, const BoundCylinder& cylinder, const D3DVECTOR& d, const BoundSphere& sphere) {
  return sweep_sphere_cylinder(t, sphere, Vector3(-d.x, -d.y, -d.z), cylinder);
}

bool sweep_point_torus(float& t, const D3DVECTOR& p, const D3DVECTOR& d, const D3DVECTOR& center, float ring,
                       float tube) {
  // (|w + v t|^2 + R^2 - rho^2)^2 - 4 R^2 |w_g + v_g t|^2, negative inside
  // the tube; worked in double, the terms cancel heavily near the rim.
  const double wx = double(p.x) - center.x, wy = double(p.y) - center.y, wz = double(p.z) - center.z;
  const double vx = d.x, vy = d.y, vz = d.z;
  const double r2 = double(ring) * ring;
  const double k = r2 + wx * wx + wy * wy + wz * wz - double(tube) * tube;
  const double m = 2 * (wx * vx + wy * vy + wz * vz);
  const double n = vx * vx + vy * vy + vz * vz;
  const double a = n * n;
  const double b = 2 * m * n;
  const double c = 2 * n * k + m * m - 4 * r2 * (vx * vx + vy * vy);
  const double dd = 2 * k * m - 8 * r2 * (wx * vx + wy * vy);
  const double e = k * k - 4 * r2 * (wx * wx + wy * wy);
  if (e <= 0) {
    t = 0;
    return true;
  }
  if (a <= 0) return false;
  const double root = first_quartic_root(a, b, c, dd, e, 0, 1);
  if (!(root >= 0 && root <= 1)) return false;
  t = float(root);
  return true;
}

int solve_quadratic(float& root1, float& root2, float a, float b, float c) {
  if (a == 0) {
    if (b == 0) return 0;
    root1 = root2 = -c / b;
    return 1;
  }
  const float disc = b * b - 4 * a * c;
  if (disc == 0) {
    root1 = root2 = -b / (2 * a);
    return 1;
  }
  if (disc < 0) return 0;
  const float s = float_sqrt(disc);
  root1 = (-b - s) / (2 * a);
  root2 = (-b + s) / (2 * a);
  return 2;
}

namespace {

double quartic(double a, double b, double c, double d, double e, double t) {
  return (((a * t + b) * t + c) * t + d) * t + e;
}
double quartic_slope(double a, double b, double c, double d, double t) {
  return ((4 * a * t + 3 * b) * t + 2 * c) * t + d;
}

}  // namespace

double polish_quartic_root(double a, double b, double c, double d, double e, double t0) {
  double best = t0, best_f = std::fabs(quartic(a, b, c, d, e, t0));
  double t = t0;
  for (int i = 0; i < 8; ++i) {
    const double slope = quartic_slope(a, b, c, d, t);
    if (slope == 0) break;
    t -= quartic(a, b, c, d, e, t) / slope;
    const double f = std::fabs(quartic(a, b, c, d, e, t));
    if (f < best_f) best = t, best_f = f;
  }
  return best;
}

// Newton from the start of a bracket [lo, hi] across which f changes sign;
// should it leave the bracket, halving the bracket finds the root instead.
static double bracketed_root(double a, double b, double c, double d, double e, double lo, double hi) {
  const double t = polish_quartic_root(a, b, c, d, e, lo);
  if (t >= lo && t <= hi) return t;
  const bool rising = quartic(a, b, c, d, e, lo) < 0;
  for (int i = 0; i < 60; ++i) {
    const double mid = (lo + hi) / 2;
    if ((quartic(a, b, c, d, e, mid) < 0) == rising)
      lo = mid;
    else
      hi = mid;
  }
  return (lo + hi) / 2;
}

double first_quartic_root(double a, double b, double c, double d, double e, double lo, double hi) {
  const double none = lo - 1;
  if (a == 0 && b == 0) {
    if (c == 0) return d == 0 ? none : -e / d;
    const double disc = d * d - 4 * c * e;
    if (disc < 0) return none;
    double r = 0.5 * (-d - std::sqrt(disc)) / c;
    if (r < lo) r = 0.5 * (-d + std::sqrt(disc)) / c;
    return r;
  }
  if (!(lo < hi - 1e-6)) return none;
  // Where the slope turns (roots of f''), to tell cheaply whether the slope
  // can reach zero between two samples.
  double turns[2];
  int turn_count = 0;
  {
    const double qa = 12 * a, qb = 6 * b, qc = 2 * c;
    if (qa == 0) {
      if (qb != 0) turns[turn_count++] = -qc / qb;
    } else {
      const double disc = qb * qb - 4 * qa * qc;
      if (disc >= 0) {
        turns[turn_count++] = (-qb - std::sqrt(disc)) / (2 * qa);
        turns[turn_count++] = (-qb + std::sqrt(disc)) / (2 * qa);
      }
    }
  }
  // Whether the slope, of sign `sign` at x0, reaches zero in [x0, x1].
  auto slope_turns = [&](double x0, double x1, double s1, double sign) {
    if (s1 * sign <= 0) return true;
    for (int i = 0; i < turn_count; ++i)
      if (turns[i] > x0 && turns[i] < x1 && quartic_slope(a, b, c, d, turns[i]) * sign <= 0) return true;
    return false;
  };
  constexpr int kSamples = 16;
  double x0 = lo;
  double f0 = quartic(a, b, c, d, e, x0);
  double s0 = quartic_slope(a, b, c, d, x0);
  for (int k = 1; k <= kSamples; ++k) {
    const double x1 = lo + (hi - lo) * k / kSamples;
    const double f1 = quartic(a, b, c, d, e, x1);
    if ((f0 > 0 && f1 < 0) || (f0 < 0 && f1 > 0)) {
      // Heading toward zero: polish; else the curve turns inside first.
      if (f0 > 0 ? s0 < 0 : s0 > 0) return bracketed_root(a, b, c, d, e, x0, x1);
      return first_quartic_root(a, b, c, d, e, x0, x1);
    }
    const double s1 = quartic_slope(a, b, c, d, x1);
    if ((f0 > 0 && f1 > 0 && s0 < 0) || (f0 < 0 && f1 < 0 && s0 > 0)) {
      // The curve may dip to zero and back between the samples: look at its
      // turning point there (only there: a turning point beyond x1 says
      // nothing of this interval).
      const double m =
          slope_turns(x0, x1, s1, s0 < 0 ? -1 : 1) ? first_quartic_root(0, 4 * a, 3 * b, 2 * c, d, x0, x1) : x0 - 1;
      if (m >= x0 && m <= x1) {
        const double fm = quartic(a, b, c, d, e, m);
        if (fm == 0) return m;
        if ((f0 > 0) == (fm < 0)) return bracketed_root(a, b, c, d, e, x0, m);
      }
    } else if (f1 == 0) {
      return x1;
    }
    x0 = x1, f0 = f1, s0 = s1;
  }
  return none;
}
