#pragma once
// A box turned any way: three full edge vectors, perpendicular to each other,
// and its centre. Its corners are centre - (s0 edge0 + s1 edge1 + s2 edge2) / 2
// for every choice of signs; the minimum corner takes all three signs +1.
#include "gfx/bound_box.h"
#include "gfx/matrix4.h"

struct OrientedBox {
  Vector3 edge0, edge1, edge2;
  Vector3 center;

  // M carries world points into the box's own frame, where the box is
  // (0, 0, 0)-(L0, L1, L2) with L the edge lengths. An edge of length 0 takes
  // an axis perpendicular to the others, so M stays a rotation and a
  // translation and the local box is flat on that axis.
  static void local_frame(BoundBox& local, D3DMATRIX& m, const OrientedBox& box);
  // Edges as directions, the centre as a point.
  static void transform_to(OrientedBox& out, const OrientedBox& in, const D3DMATRIX& m);
  static void transform(OrientedBox& box, const D3DMATRIX& m);
  // The axis-aligned box as an oriented box, then carried by the matrix.
  static void from_box_matrix(OrientedBox& out, const BoundBox& box, const D3DMATRIX& m);
  OrientedBox& set_from_box(const BoundBox& box);

  // The corner centre - (s0 edge0 + s1 edge1 + s2 edge2) / 2 with s = +1
  // where bit i of `signs` is clear and -1 where it is set.
  Vector3 corner(int signs) const;
  Vector3 min_corner() const { return corner(0); }
};

static_assert(sizeof(OrientedBox) == 48);

// An oriented box's own frame, for carrying shapes into it.
struct BoxFrame {
  explicit BoxFrame(const OrientedBox& box) { OrientedBox::local_frame(local, m, box); }
  Vector3 point(const D3DVECTOR& p) const {
    Vector3 out;
    point_transform(out, p, m);
    return out;
  }
  Vector3 direction(const D3DVECTOR& v) const {
    Vector3 out;
    vector_transform(out, v, m);
    return out;
  }

  BoundBox local;
  Matrix4 m;
};
