#pragma once
// Segment tests the views share: a world segment p0 + s (p1 - p0), s in
// [0, 1], against a box and a sphere.
#include <algorithm>
#include <cmath>

#include "gfx/bound_box.h"

// Slab test of the segment against the box; `entry` (when given) takes
// the segment parameter at which it enters (0 from inside).
inline bool segment_meets_box(const float* p0, const float* p1, const BoundBox& box, float* entry = nullptr) {
  if (box.is_empty()) return false;
  const float lo[3] = {box.min.x, box.min.y, box.min.z};
  const float hi[3] = {box.max.x, box.max.y, box.max.z};
  float s0 = 0.0f, s1 = 1.0f;
  for (int a = 0; a < 3; ++a) {
    float d = p1[a] - p0[a];
    if (std::fabs(d) < 1e-12f) {
      if (p0[a] < lo[a] || p0[a] > hi[a]) return false;
      continue;
    }
    float t0 = (lo[a] - p0[a]) / d, t1 = (hi[a] - p0[a]) / d;
    if (t0 > t1) std::swap(t0, t1);
    s0 = std::max(s0, t0);
    s1 = std::min(s1, t1);
    if (s0 > s1) return false;
  }
  if (entry) *entry = s0;
  return true;
}

inline bool segment_meets_sphere(const float* p0, const float* p1, const BoundSphere& s) {
  float d[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
  float m[3] = {s.center.x - p0[0], s.center.y - p0[1], s.center.z - p0[2]};
  float dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  float t = dd > 0 ? (m[0] * d[0] + m[1] * d[1] + m[2] * d[2]) / dd : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  float q[3] = {m[0] - d[0] * t, m[1] - d[1] * t, m[2] - d[2] * t};
  return q[0] * q[0] + q[1] * q[1] + q[2] * q[2] <= s.radius * s.radius;
}
