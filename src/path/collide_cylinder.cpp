#include "path/collide_cylinder.h"

#include "core/float_math.h"
#include "path/collide_overlap.h"
#include "path/collide_segment.h"
#include "path/collide_sphere.h"

namespace {

bool spans_meet(float a_lo, float a_hi, float b_lo, float b_hi) { return a_lo <= b_hi && b_lo <= a_hi; }

// The cylinder's vertical span at t against the box's.
bool span_meets_box(const BoundCylinder& c, const D3DVECTOR& d, float t, const BoundBox& box) {
  const float z = c.center.z + d.z * t;
  return spans_meet(z - c.height / 2, z + c.height / 2, box.min.z, box.max.z);
}

}  // namespace

bool sweep_cylinder_box(float& t, const BoundCylinder& cylinder, const D3DVECTOR& d, const BoundBox& box) {
  const float r = cylinder.radius, h = cylinder.height;
  if (r == 0 || h == 0) return false;
  const Vector3& c = cylinder.center;

  // Broad phase in x-y: the cylinder's circle against a circle well around
  // the box's rectangle.
  const float w = box.max.x - box.min.x, l = box.max.y - box.min.y;
  const BoundSphere mover{Vector3(c.x, c.y, 0), r};
  const BoundSphere around{Vector3((box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2, 0),
                           float_sqrt(w * w + l * l)};
  float broad;
  if (d.x == 0 && d.y == 0 && d.z != 0) {
    if (!overlap_sphere_sphere(mover, around)) return false;
  } else if (!sweep_sphere_sphere(broad, mover, Vector3(d.x, d.y, 0), around)) {
    return false;
  }

  float best = 2;
  auto take = [&best](float candidate) {
    if (candidate < best) best = candidate;
  };

  // Caps: the cylinder's top meeting the box's bottom, or its bottom the
  // box's top. The disc must then meet the box's footprint, corners rounded.
  float tc = -1;
  if (d.z > 0) {
    const float gap = (box.min.z - c.z) - h / 2;
    if (gap >= 0 && gap < d.z) tc = gap / d.z;
  } else if (d.z < 0) {
    const float gap = (c.z - h / 2) - box.max.z;
    if (gap >= 0 && gap <= -d.z) tc = gap / -d.z;
  }
  if (tc >= 0 && disc_meets_box_xy(c.x + d.x * tc, c.y + d.y * tc, r, box)) take(tc);

  // Sides +x, +y, -x, -y, each a plane pushed out by r; a contact must lie
  // along the face itself (the rounded corners follow).
  struct Side {
    int axis;  // 0 x, 1 y
    float sign;
  };
  constexpr Side kSides[4] = {{0, 1}, {1, 1}, {0, -1}, {1, -1}};
  const float* from = &c.x;
  const float* step = &d.x;
  const float* lo = &box.min.x;
  const float* hi = &box.max.x;
  for (const Side& side : kSides) {
    const int axis = side.axis, other = 1 - axis;
    const float f = side.sign > 0 ? hi[axis] : lo[axis];
    const float g = f + side.sign * r;
    const float at = from[axis] * side.sign;
    if (at < f * side.sign) continue;
    float ts;
    if (at < g * side.sign) {
      ts = 0;
    } else {
      float n[3] = {0, 0, 0};
      n[axis] = side.sign;
      if (!segment_hits_plane(ts, c, d, PlaneEq(n[0], n[1], n[2], -side.sign * g))) continue;
    }
    if (ts >= best || !span_meets_box(cylinder, d, ts, box)) continue;
    const float beside = from[other] + step[other] * ts;
    if (beside >= lo[other] && beside <= hi[other]) take(ts);
  }

  // The vertical edges, rounded by r. Every corner is tried: a cylinder can
  // reach one after its span came level with the box beside a face.
  const float corners[4][2] = {{hi[0], hi[1]}, {hi[0], lo[1]}, {lo[0], lo[1]}, {lo[0], hi[1]}};
  for (const auto& q : corners) {
    float tq;
    if (segment_hits_axis_cylinder(tq, c, d, Vector3(q[0], q[1], 0), r, 2) && tq < best &&
        span_meets_box(cylinder, d, tq, box))
      take(tq);
  }
  if (best > 1) return false;
  t = best;
  return true;
}

namespace {

// The cylinder in the box's frame, standing along its third edge.
BoundCylinder cylinder_in(const BoxFrame& frame, const BoundCylinder& cylinder) {
  return BoundCylinder{frame.point(cylinder.center), cylinder.radius, cylinder.height};
}

}  // namespace

bool sweep_cylinder_oriented_box(float& t, const BoundCylinder& cylinder, const D3DVECTOR& d, const OrientedBox& box) {
  const BoxFrame frame(box);
  return sweep_cylinder_box(t, cylinder_in(frame, cylinder), frame.direction(d), frame.local);
}

bool sweep_box_cylinder(float& t, const BoundBox& box, const D3DVECTOR& d, const BoundCylinder& cylinder) {
  return sweep_cylinder_box(t, cylinder, Vector3(-d.x, -d.y, -d.z), box);
}

bool sweep_oriented_box_cylinder(float& t, const OrientedBox& box, const D3DVECTOR& d, const BoundCylinder& cylinder) {
  const BoxFrame frame(box);
  return sweep_cylinder_box(t, cylinder_in(frame, cylinder), -frame.direction(d), frame.local);
}

bool sweep_cylinder_cylinder(float& t, const BoundCylinder& a, const D3DVECTOR& d, const BoundCylinder& b) {
  if (a.radius == 0 || a.height == 0 || b.radius == 0 || b.height == 0) return false;
  float ts;
  if (!sweep_sphere_sphere(ts, BoundSphere{Vector3(a.center.x, a.center.y, 0), a.radius}, Vector3(d.x, d.y, 0),
                           BoundSphere{Vector3(b.center.x, b.center.y, 0), b.radius}))
    return false;
  const float a_lo = a.center.z - a.height / 2, a_hi = a.center.z + a.height / 2;
  const float b_lo = b.center.z - b.height / 2, b_hi = b.center.z + b.height / 2;
  const float lift = d.z * ts;
  if (spans_meet(a_lo + lift, a_hi + lift, b_lo, b_hi) && a_lo + lift != b_hi && a_hi + lift != b_lo) {
    t = ts;
    return true;
  }
  // The spans meet later: the ends come together while the circles overlap.
  if ((b.center.z < a.center.z && d.z > 0) || (a.center.z < b.center.z && d.z < 0) || d.z == 0) return false;
  float tv;
  if (d.z > 0) {
    if (b_lo < a_hi) return false;
    tv = (b_lo - a_hi) / d.z;
  } else {
    if (a_lo < b_hi) return false;
    tv = (b_hi - a_lo) / d.z;
  }
  if (!(tv >= 0 && tv <= 1)) return false;
  const float x = a.center.x + d.x * tv - b.center.x, y = a.center.y + d.y * tv - b.center.y;
  if (!(x * x + y * y < (a.radius + b.radius) * (a.radius + b.radius))) return false;
  t = tv;
  return true;
}
