/*
 * Checks a box given by a centre and three full edge vectors: its conversion from an axis-aligned
 * box, its transform by a matrix, and the local frame in which it becomes a box from the origin to
 * its edge lengths. Points go through the returned matrix and are compared with the expected local
 * corners, so the box and the matrix are tested as a pair. Zero-length edges get their own cases,
 * because they have no direction to take an axis from.
 */
#include "path/oriented_box.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void expect_vec(const D3DVECTOR& v, float x, float y, float z, float tol = 1e-5f) {
  EXPECT_NEAR(v.x, x, tol);
  EXPECT_NEAR(v.y, y, tol);
  EXPECT_NEAR(v.z, z, tol);
}

// Carries a point through the matrix with its translation, as the local frame needs to bring the
// box's corner to the origin.
Vector3 mapped(const D3DMATRIX& m, const Vector3& p) {
  Vector3 out;
  point_transform(out, p, m);
  return out;
}

TEST(OrientedBoxTest, LocalFrameOfAnUprightBox) {
  // The centre is half of each edge, so the box already starts at the origin and local and world
  // points coincide.
  const OrientedBox box{Vector3(2, 0, 0), Vector3(0, 4, 0), Vector3(0, 0, 6), Vector3(1, 2, 3)};
  BoundBox local;
  Matrix4 m;
  OrientedBox::local_frame(local, m, box);
  expect_vec(local.min, 0, 0, 0);
  expect_vec(local.max, 2, 4, 6);
  expect_vec(mapped(m, Vector3(0, 0, 0)), 0, 0, 0);
  expect_vec(mapped(m, Vector3(2, 4, 6)), 2, 4, 6);
}

TEST(OrientedBoxTest, SetFromBoxThenLocalFrame) {
  BoundBox box;
  box.min = Vector3(-1, -2, -3);
  box.max = Vector3(1, 2, 3);
  OrientedBox ob;
  // Returns the box itself, so calls can be chained.
  EXPECT_EQ(&ob.set_from_box(box), &ob);
  expect_vec(ob.edge0, 2, 0, 0);
  expect_vec(ob.edge1, 0, 4, 0);
  expect_vec(ob.edge2, 0, 0, 6);
  expect_vec(ob.center, 0, 0, 0);
  BoundBox local;
  Matrix4 m;
  OrientedBox::local_frame(local, m, ob);
  expect_vec(local.min, 0, 0, 0);
  expect_vec(local.max, 2, 4, 6);
  expect_vec(mapped(m, box.min), 0, 0, 0);
  expect_vec(mapped(m, box.max), 2, 4, 6);
}

TEST(OrientedBoxTest, LocalFrameOfATurnedBoxMapsItsCornersOntoTheLocalBox) {
  const float h = std::sqrt(0.5f);
  // The first edge is (1.414, 1.414, 0), of length 2, and the second has length 1. Local extents
  // are these lengths, not the differences in world coordinates.
  const OrientedBox box{Vector3(2 * h, 2 * h, 0), Vector3(-h, h, 0), Vector3(0, 0, 3), Vector3(5, -1, 2)};
  BoundBox local;
  Matrix4 m;
  OrientedBox::local_frame(local, m, box);
  expect_vec(local.max, 2, 1, 3);
  for (int signs = 0; signs < 8; ++signs) {
    // Bit i set takes the minus sign, i.e. the far end of edge i.
    const Vector3 p = mapped(m, box.corner(signs));
    expect_vec(p, (signs & 1) ? 2 : 0, (signs & 2) ? 1 : 0, (signs & 4) ? 3 : 0);
  }
}

// A zero edge cannot be normalised, so its axis has to come from elsewhere, yet its extent must
// stay 0. With a stick one direction is known, with a point none.
TEST(OrientedBoxTest, ZeroEdgesStillGiveAnOrthonormalFrame) {
  struct Case {
    const char* what;
    OrientedBox box;
    float extents[3];
  };
  const Case cases[] = {
      {"flat in z", {Vector3(2, 0, 0), Vector3(0, 4, 0), Vector3(0, 0, 0), Vector3(1, 1, 1)}, {2, 4, 0}},
      {"flat in x", {Vector3(0, 0, 0), Vector3(0, 3, 0), Vector3(0, 0, 1), Vector3(0, 0, 0)}, {0, 3, 1}},
      {"a stick", {Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(1, 1, 0), Vector3(0, 0, 0)}, {0, 0, std::sqrt(2.f)}},
      {"a point", {Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(4, 5, 6)}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    BoundBox local;
    Matrix4 m;
    OrientedBox::local_frame(local, m, c.box);
    expect_vec(local.max, c.extents[0], c.extents[1], c.extents[2]);
    // Columns are the unit axes: M's upper 3 x 3 times its transpose is I.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        // The dot product of columns i and j: 1 for a column with itself and 0 for two different
        // ones.
        const float dot = m.m[0][i] * m.m[0][j] + m.m[1][i] * m.m[1][j] + m.m[2][i] * m.m[2][j];
        EXPECT_NEAR(dot, i == j ? 1 : 0, 1e-5) << c.what << " " << i << j;
      }
    // Right-handed, and the box's corners land in the local box.
    Vector3 x(m.m[0][0], m.m[1][0], m.m[2][0]), y(m.m[0][1], m.m[1][1], m.m[2][1]), z;
    cross_product(z, x, y);
    // A mirrored frame would pass the dot products above, so the third axis must also equal the
    // cross product of the first two.
    expect_vec(z, m.m[0][2], m.m[1][2], m.m[2][2]);
    expect_vec(mapped(m, c.box.min_corner()), 0, 0, 0);
    expect_vec(mapped(m, c.box.corner(7)), c.extents[0], c.extents[1], c.extents[2]);
  }
}

TEST(OrientedBoxTest, TransformCarriesEdgesAsDirectionsAndTheCentreAsAPoint) {
  Matrix4 turn, m;
  matrix_rotation_z(turn, float(M_PI / 2));
  // Copies the turn, then adds the shift after it. The centre (1, 0, 0) turns to (0, 1, 0) and
  // moves to (10, 1, 0), while the edges turn without the shift.
  matrix_multiply_translation(m = turn, Vector3(10, 0, 0));
  const OrientedBox box{Vector3(2, 0, 0), Vector3(0, 4, 0), Vector3(0, 0, 6), Vector3(1, 0, 0)};
  OrientedBox out;
  OrientedBox::transform_to(out, box, m);
  expect_vec(out.edge0, 0, 2, 0);
  expect_vec(out.edge1, -4, 0, 0);
  expect_vec(out.edge2, 0, 0, 6);
  expect_vec(out.center, 10, 1, 0);
  OrientedBox same = box;
  // The in-place form must give the same centre as the one with a separate output.
  OrientedBox::transform(same, m);
  expect_vec(same.center, 10, 1, 0);

  BoundBox aabb;
  // These limits describe the same box as above, centre (1, 0, 0) and edges 2, 4 and 6, so the
  // results must match.
  aabb.min = Vector3(0, -2, -3);
  aabb.max = Vector3(2, 2, 3);
  OrientedBox from;
  OrientedBox::from_box_matrix(from, aabb, m);
  expect_vec(from.edge0, 0, 2, 0);
  expect_vec(from.center, 10, 1, 0);
}

}  // namespace
