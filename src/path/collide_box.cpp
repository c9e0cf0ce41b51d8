/*
 * Finds when a moving box first meets one at rest. Two axis-aligned boxes need only a slab test.
 * The other pairs first compare circles around the footprints, which rejects distant pairs and
 * tells whether the boxes start close together. They then sweep one box against the six faces of
 * the other, and again with the parts exchanged and the displacement reversed, since a pass sees
 * only the mover's own corners, edges and sides reaching a face. The smaller t wins; within the
 * passes a value of 2 stands for no contact.
 */
#include "path/collide_box.h"

#include <algorithm>
#include <cmath>

#include "core/float_math.h"
#include "path/collide_clip.h"
#include "path/collide_sphere.h"

namespace {

// The circles of the broad phase lie in x-y at height 0; an oriented box
// stands upright, its first two edges spanning its footprint.
BoundSphere circle_of(const OrientedBox& box) {
  // The footprint edges are at right angles, so their squares sum to the squared diagonal: edges
  // of 6 and 8 give sqrt(100) / 2 = 5.
  return BoundSphere{Vector3(box.center.x, box.center.y, 0),
                     float_sqrt(length_sq(box.edge0) + length_sq(box.edge1)) / 2};
}
BoundSphere circle_of(const BoundBox& box) {
  const float w = box.max.x - box.min.x, l = box.max.y - box.min.y;
  return BoundSphere{Vector3((box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2, 0),
                     float_sqrt(w * w + l * l) / 2};
}

// The mover's circle swept against the other's; `near` when they touch at
// the start.
bool broad_phase(u8& near, const BoundSphere& mover, const D3DVECTOR& d, const BoundSphere& other) {
  // Height is dropped here, so boxes far apart in z can still pass and are left to the face tests.
  // `near` is written only on a true return.
  float t;
  if (!sweep_sphere_sphere(t, mover, Vector3(d.x, d.y, 0), other)) return false;
  near = t == 0;
  return true;
}

// The earlier of two stages' contacts.
bool earlier(float& t, bool hit1, float t1, bool hit2, float t2) {
  if (!hit1 && !hit2) return false;
  t = !hit2 ? t1 : !hit1 ? t2 : std::min(t1, t2);
  return true;
}

// The two coordinates of a face of the given axis: (y, z), (x, z), (x, y).
void face_axes(int axis, int& u, int& v) {
  u = axis == 0 ? 1 : 0;
  v = axis == 2 ? 1 : 2;
}

// The exact comparison with 0 relies on the face normals being built from 0, 1 and -1, not
// computed.
int face_axis(const PlaneEq& plane) { return plane.a != 0 ? 0 : plane.b != 0 ? 1 : 2; }

}  // namespace

// Narrows [first, last], the part of d during which the boxes overlap on the axes seen so far.
// With a at 0..1, b at 3..4 and a step of 4, the quotients are 0.5, 0.75, 0.75 and 1, so that axis
// allows 0.5 to 1.
bool sweep_box_box(float& t, const BoundBox& a, const D3DVECTOR& d, const BoundBox& b) {
  float first = 0, last = 1;
  const float* step = &d.x;
  const float* a_lo = &a.min.x;
  const float* a_hi = &a.max.x;
  const float* b_lo = &b.min.x;
  const float* b_hi = &b.max.x;
  for (int axis = 0; axis < 3; ++axis) {
    const float s = step[axis];
    // Without movement on this axis the quotients would divide by 0; the spans must overlap
    // already, and then the axis sets no limit.
    if (s == 0) {
      if (a_lo[axis] > b_hi[axis] || b_lo[axis] > a_hi[axis]) return false;
      continue;
    }
    const float q[4] = {(b_lo[axis] - a_hi[axis]) / s, (b_lo[axis] - a_lo[axis]) / s, (b_hi[axis] - a_hi[axis]) / s,
                        (b_hi[axis] - a_lo[axis]) / s};
    const float near = std::min(std::min(q[0], q[1]), std::min(q[2], q[3]));
    const float far = std::max(std::max(q[0], q[1]), std::max(q[2], q[3]));
    first = std::max(first, near);
    last = std::min(last, far);
    // Strict, so a contact at exactly t = 1 counts; one beyond d puts first above 1 and fails
    // here.
    if (last < first) return false;
  }
  t = first;
  return true;
}

bool oriented_box_overlaps_face(const OrientedBox& box, const PlaneEq& plane, const D3DVECTOR& size) {
  const int axis = face_axis(plane);
  const float level = -plane.d / (&plane.a)[axis];
  float lo[3] = {0, 0, 0};
  float hi[3] = {size.x, size.y, size.z};
  // Flattens the box to the face, so on this axis the outcode tells on which side of the plane a
  // corner lies. A bit shared by all eight corners means they are all beyond the same border.
  lo[axis] = hi[axis] = level;

  Vector3 corners[8];
  int all = ~0;
  for (int i = 0; i < 8; ++i) {
    corners[i] = box.corner(i);
    all &= clip_outcode_3d(corners[i].x, corners[i].y, corners[i].z, lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
  }
  if (all) return false;

  // The face rectangle's corners against the oriented box's own face planes.
  int u, v;
  face_axes(axis, u, v);
  Vector3 rect[4];
  for (int k = 0; k < 4; ++k) {
    float p[3];
    p[axis] = level;
    p[u] = (k == 1 || k == 2) ? hi[u] : lo[u];
    p[v] = k >= 2 ? hi[v] : lo[v];
    rect[k] = Vector3(p[0], p[1], p[2]);
  }
  // Corner 0 serves as the point on the three sides facing against the edges, corner 7 on the
  // three facing along them.
  const Vector3 low = box.corner(0);
  const Vector3 high = box.corner(7);
  const Vector3* edges[3] = {&box.edge0, &box.edge1, &box.edge2};
  for (int i = 0; i < 6; ++i) {
    PlaneEq side;
    if (i < 3)
      plane_from_point_normal(side, low, -*edges[i]);
    else
      plane_from_point_normal(side, high, *edges[i - 3]);
    bool all_in_front = true;
    for (const Vector3& p : rect) all_in_front = all_in_front && plane_dot_coord(side, p) > 0;
    if (all_in_front) return false;
  }
  return true;
}

bool sweep_oriented_box_face(float& t, const OrientedBox& box, const D3DVECTOR& d, const PlaneEq& plane,
                             const D3DVECTOR& size) {
  const int axis = face_axis(plane);
  const float sign = (&plane.a)[axis];
  const Vector3* edges[3] = {&box.edge0, &box.edge1, &box.edge2};
  float p[3];
  for (int i = 0; i < 3; ++i) p[i] = (&edges[i]->x)[axis] * sign;
  // Half the box's depth along the normal, which lets a sphere of that radius stand in for it. Two
  // horizontal edges of length 2 turned 45 degrees against an x face project to 1.414 each, so the
  // reach is 1.414 instead of 1.
  const float reach = (std::fabs(p[0]) + std::fabs(p[1]) + std::fabs(p[2])) / 2;
  float tt;
  if (!sweep_sphere_plane(tt, BoundSphere{box.center, reach}, d, plane)) return false;
  if (tt == 0) {
    // Already at the plane: only a box moving into the face can meet it.
    if (!((&d.x)[axis] * sign < 0) || !oriented_box_overlaps_face(box, plane, size)) return false;
    t = 0;
    return true;
  }

  const Vector3 q(box.center.x + d.x * tt, box.center.y + d.y * tt, box.center.z + d.z * tt);
  bool parallel[3];
  int parallel_count = 0;
  Vector3 toward[3];  // half of each edge, turned to point away from the plane
  for (int i = 0; i < 3; ++i) {
    // The number of edges parallel to the plane decides what touches it first: two give a whole
    // side, one gives an edge, none gives a corner.
    parallel[i] = std::fabs(p[i]) < 0.0001f;
    parallel_count += parallel[i];
    toward[i] = *edges[i] * (p[i] < 0 ? -0.5f : 0.5f);
  }
  if (parallel_count == 3) {
    // A box with no depth along the normal (an edge of length 0): its two
    // longer edges span the side that lies on the plane.
    const float l0 = length_sq(box.edge0), l1 = length_sq(box.edge1), l2 = length_sq(box.edge2);
    const int k = l0 <= l1 && l0 <= l2 ? 0 : l1 <= l2 ? 1 : 2;
    parallel[k] = false;
    parallel_count = 2;
  }

  int u, v;
  face_axes(axis, u, v);
  const float size_u = (&size.x)[u], size_v = (&size.x)[v];
  // The face starts at (0, 0) in its own two coordinates, so the clips below run from 0 to its
  // size.
  auto face_point = [u, v](const Vector3& w) { return ClipPoint{(&w.x)[u], (&w.x)[v]}; };
  bool inside;
  if (parallel_count == 2) {
    const int k = !parallel[0] ? 0 : !parallel[1] ? 1 : 2;
    const int i = (k + 1) % 3, j = (k + 2) % 3;
    // The halves in toward point away from the plane, so subtracting one steps from the centre to
    // the side lying on it.
    const Vector3 base = q - toward[k];
    const Vector3 hi = *edges[i] * 0.5f, hj = *edges[j] * 0.5f;
    // The corners go round the outline in order, because the clip joins each point to the next and
    // the last to the first.
    const ClipPoint square[4] = {face_point(base - hi - hj), face_point(base + hi - hj), face_point(base + hi + hj),
                                 face_point(base - hi + hj)};
    inside = clip_polygon_2d(square, 4, 0, size_u, 0, size_v);
  } else if (parallel_count == 1) {
    const int j = parallel[0] ? 0 : parallel[1] ? 1 : 2;
    const int i = (j + 1) % 3, k = (j + 2) % 3;
    const Vector3 mid = q - toward[i] - toward[k];
    const Vector3 hj = *edges[j] * 0.5f;
    ClipPoint e0 = face_point(mid - hj), e1 = face_point(mid + hj);
    inside = clip_segment_2d(e0.x, e0.y, e1.x, e1.y, 0, size_u, 0, size_v);
  } else {
    const ClipPoint c = face_point(q - toward[0] - toward[1] - toward[2]);
    inside = c.x >= 0 && c.x <= size_u && c.y >= 0 && c.y <= size_v;
  }
  if (!inside) return false;
  t = tt;
  return true;
}

bool sweep_oriented_box_faces(float& t, const OrientedBox& box, const D3DVECTOR& d, const BoundBox& target, u8 near) {
  if (near) {
    // This is a contact whatever d is, even when the box is moving out. Without `near` the circles
    // are apart at the start, so no corner can be inside.
    bool inside = target.contains_point(box.center);
    for (int i = 0; i < 8 && !inside; ++i) inside = target.contains_point(box.corner(i));
    if (inside) {
      t = 0;
      return true;
    }
  }
  const Vector3 size = target.max - target.min;
  OrientedBox moved = box;
  // The face test expects the target at the origin, so the mover is shifted with it; d is a
  // difference and stays as it is.
  moved.center -= target.min;
  const PlaneEq faces[6] = {PlaneEq(0, 0, 1, -size.z), PlaneEq(0, 0, -1, 0), PlaneEq(1, 0, 0, -size.x),
                            PlaneEq(0, 1, 0, -size.y), PlaneEq(-1, 0, 0, 0), PlaneEq(0, -1, 0, 0)};
  float best = 2;
  for (const PlaneEq& face : faces) {
    float tt;
    if (sweep_oriented_box_face(tt, moved, d, face, size) && tt < best) {
      best = tt;
      if (best <= 0) break;
    }
  }
  if (best > 1) return false;
  t = best;
  return true;
}

namespace {

// The box carried into the oriented box's frame, moving by d there, against
// the oriented box's own local box.
bool box_in_frame(float& t, const OrientedBox& oriented, const BoundBox& box, const D3DVECTOR& d, u8 near) {
  const BoxFrame frame(oriented);
  OrientedBox carried;
  OrientedBox::from_box_matrix(carried, box, frame.m);
  return sweep_oriented_box_faces(t, carried, frame.direction(d), frame.local, near);
}

}  // namespace

bool sweep_oriented_box_oriented_box(float& t, const OrientedBox& a, const D3DVECTOR& d, const OrientedBox& b) {
  u8 near;
  if (!broad_phase(near, circle_of(a), d, circle_of(b))) return false;
  // A moving into B's frame, then B moving back into A's.
  OrientedBox carried;
  const BoxFrame frame_b(b);
  OrientedBox::transform_to(carried, a, frame_b.m);
  float t1 = 2, t2 = 2;
  const bool hit1 = sweep_oriented_box_faces(t1, carried, frame_b.direction(d), frame_b.local, near);
  // Nothing can be earlier than 0, so the second pass is skipped.
  if (hit1 && t1 <= 0) return t = 0, true;
  const BoxFrame frame_a(a);
  OrientedBox::transform_to(carried, b, frame_a.m);
  // This pass catches a corner of B meeting the middle of one of A's sides, which the first pass
  // cannot see.
  const bool hit2 = sweep_oriented_box_faces(t2, carried, -frame_a.direction(d), frame_a.local, near);
  return earlier(t, hit1, t1, hit2, t2);
}

bool sweep_oriented_box_box(float& t, const OrientedBox& box, const D3DVECTOR& d, const BoundBox& target) {
  u8 near;
  if (!broad_phase(near, circle_of(box), d, circle_of(target))) return false;
  float t1 = 2, t2 = 2;
  const bool hit1 = sweep_oriented_box_faces(t1, box, d, target, near);
  if (hit1 && t1 <= 0) return t = 0, true;
  // Seen from the moving box, the target comes towards it by -d.
  const bool hit2 = box_in_frame(t2, box, target, -Vector3(d), near);
  return earlier(t, hit1, t1, hit2, t2);
}

bool sweep_box_oriented_box(float& t, const BoundBox& box, const D3DVECTOR& d, const OrientedBox& target) {
  u8 near;
  if (!broad_phase(near, circle_of(box), d, circle_of(target))) return false;
  float t1 = 2, t2 = 2;
  // The oriented box is the mover in this pass although it is the one at rest, hence -d; the
  // second pass uses d itself.
  const bool hit1 = sweep_oriented_box_faces(t1, target, -Vector3(d), box, near);
  if (hit1 && t1 <= 0) return t = 0, true;
  const bool hit2 = box_in_frame(t2, target, box, d, near);
  return earlier(t, hit1, t1, hit2, t2);
}
