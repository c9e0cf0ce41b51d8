/*
 * Builds boxes of any orientation, carries them by matrices and derives the matrix that lays one
 * flat against the axes at the origin. set_from_box supplies edges and centre, transform_to moves
 * them, and local_frame recovers unit axes and lengths from the edges alone. No result is cached,
 * so a box may change between calls.
 */
#include "path/oriented_box.h"

#include <cmath>

namespace {

// A unit vector perpendicular to the unit vector u.
Vector3 any_perpendicular(const Vector3& u) {
  // Cross with the coordinate axis least aligned with u.
  const float ax = std::fabs(u.x), ay = std::fabs(u.y), az = std::fabs(u.z);
  // The smallest component keeps the cross product well away from zero. For u = (1, 0, 0) the y
  // axis is picked, since ay <= az holds at 0 <= 0.
  const Vector3 axis = ax <= ay && ax <= az ? Vector3(1, 0, 0) : ay <= az ? Vector3(0, 1, 0) : Vector3(0, 0, 1);
  Vector3 out;
  cross_product(out, u, axis);
  vector_normalize(out);
  return out;
}

}  // namespace

void OrientedBox::local_frame(BoundBox& local, D3DMATRIX& m, const OrientedBox& box) {
  const Vector3* edges[3] = {&box.edge0, &box.edge1, &box.edge2};
  float len[3];
  Vector3 u[3];
  bool has_axis[3];
  int axes = 0;
  for (int i = 0; i < 3; ++i) {
    len[i] = length(*edges[i]);
    has_axis[i] = len[i] > 0;
    if (has_axis[i]) {
      u[i] = *edges[i] * (1 / len[i]);
      ++axes;
    } else {
      // A NaN length lands here too, as it fails the > 0 test.
      len[i] = 0;
    }
  }
  // Missing axes complete a right-handed frame: u_i = u_(i+1) x u_(i+2).
  if (axes == 0) {
    u[0] = Vector3(1, 0, 0), u[1] = Vector3(0, 1, 0), u[2] = Vector3(0, 0, 1);
  } else if (axes == 1) {
    const int k = has_axis[0] ? 0 : has_axis[1] ? 1 : 2;
    const int i = (k + 1) % 3, j = (k + 2) % 3;
    u[i] = any_perpendicular(u[k]);
    cross_product(u[j], u[k], u[i]);
  } else if (axes == 2) {
    const int k = !has_axis[0] ? 0 : !has_axis[1] ? 1 : 2;
    cross_product(u[k], u[(k + 1) % 3], u[(k + 2) % 3]);
  }

  const Vector3 c = box.min_corner();
  // Points are row vectors, so the axes stand in the columns and the last row moves the minimum
  // corner to the origin. With that corner at x = 2 and a 4 long edge along x, the entry is -2:
  // world 2 goes to 0 and world 6 to 4.
  m = D3DMATRIX{{{u[0].x, u[1].x, u[2].x, 0, u[0].y, u[1].y, u[2].y, 0, u[0].z, u[1].z, u[2].z, 0,
                  -dot_product(c, u[0]), -dot_product(c, u[1]), -dot_product(c, u[2]), 1}}};
  local.min = Vector3(0, 0, 0);
  local.max = Vector3(len[0], len[1], len[2]);
}

// transform passes one box as both in and out, so each line may read only the member it writes.
void OrientedBox::transform_to(OrientedBox& out, const OrientedBox& in, const D3DMATRIX& m) {
  vector_transform(out.edge0, in.edge0, m);
  vector_transform(out.edge1, in.edge1, m);
  vector_transform(out.edge2, in.edge2, m);
  point_transform(out.center, in.center, m);
}

void OrientedBox::transform(OrientedBox& box, const D3DMATRIX& m) { transform_to(box, box, m); }

void OrientedBox::from_box_matrix(OrientedBox& out, const BoundBox& box, const D3DMATRIX& m) {
  out.set_from_box(box);
  transform(out, m);
}

OrientedBox& OrientedBox::set_from_box(const BoundBox& box) {
  edge0 = Vector3(box.max.x - box.min.x, 0, 0);
  edge1 = Vector3(0, box.max.y - box.min.y, 0);
  edge2 = Vector3(0, 0, box.max.z - box.min.z);
  center = Vector3((box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2, (box.min.z + box.max.z) / 2);
  return *this;
}

Vector3 OrientedBox::corner(int signs) const {
  const float s0 = (signs & 1) ? -0.5f : 0.5f, s1 = (signs & 2) ? -0.5f : 0.5f, s2 = (signs & 4) ? -0.5f : 0.5f;
  return Vector3(center.x - s0 * edge0.x - s1 * edge1.x - s2 * edge2.x,
                 center.y - s0 * edge0.y - s1 * edge1.y - s2 * edge2.y,
                 center.z - s0 * edge0.z - s1 * edge1.z - s2 * edge2.z);
}
