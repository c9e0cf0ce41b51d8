/*
 * Checks the box, sphere, cylinder and plane routines on small shapes whose answers can be worked
 * out by hand. The box helper keeps its two corners as given, without sorting them, so a test can
 * build an inverted box, which counts as empty. Values on a boundary are chosen often, because
 * touching counts as inside or overlapping throughout. The plane tests build planes in two ways
 * and then measure a box's extent along a normal.
 */
#include <gtest/gtest.h>

#include "gfx/bound_box.h"
#include "gfx/plane_eq.h"

namespace {

BoundBox box(float x0, float y0, float z0, float x1, float y1, float z1) {
  return BoundBox{Vector3(x0, y0, z0), Vector3(x1, y1, z1)};
}

void expect_box(const BoundBox& b, const BoundBox& e) {
  EXPECT_EQ(b.min, e.min);
  EXPECT_EQ(b.max, e.max);
}

}  // namespace

TEST(BoundBox, EmptyBoxesMergeAndGrow) {
  BoundBox empty;
  EXPECT_TRUE(empty.is_empty());
  EXPECT_TRUE(box(0, 0, 0, 1, -1, 1).is_empty());  // one inverted axis is enough

  // Merging with an empty box changes nothing in either direction: the full box stays as it is,
  // and the empty one becomes the full one.
  BoundBox b = box(0, 0, 0, 1, 1, 1);
  b.merge(empty);
  expect_box(b, box(0, 0, 0, 1, 1, 1));
  BoundBox e;
  e.merge(b);
  expect_box(e, b);
  // Each axis grows on its own: x takes a new minimum of -1, y a new maximum of 3, and z is
  // already covered.
  b.merge(box(-1, 0.5f, 0.5f, 0.5f, 3, 0.5f));
  expect_box(b, box(-1, 0, 0, 1, 3, 1));

  BoundBox p;
  p.add_point(Vector3(2, 3, 4));  // an empty box becomes the point
  expect_box(p, box(2, 3, 4, 2, 3, 4));
  EXPECT_FALSE(p.is_empty());
  p.add_point(Vector3(-2, 5, 4));
  expect_box(p, box(-2, 3, 4, 2, 5, 4));
  // Unlike add_point, this drops the old extent.
  p.set_point(Vector3(1, 1, 1));
  expect_box(p, box(1, 1, 1, 1, 1, 1));
  Vector3 c;
  EXPECT_EQ(box(0, 2, -4, 2, 4, 4).center(c), Vector3(1, 3, 0));
}

TEST(BoundBox, BoundariesCountAsInside) {
  const BoundBox b = box(0, 0, 0, 1, 1, 1);
  EXPECT_TRUE(b.contains_point(Vector3(1, 0.5f, 0)));  // on a face and an edge
  EXPECT_FALSE(b.contains_point(Vector3(1.0001f, 0.5f, 0.5f)));
  EXPECT_TRUE(b.intersects(box(1, 0, 0, 2, 1, 1)));  // sharing only a face
  EXPECT_TRUE(b.intersects(box(1, 1, 1, 2, 2, 2)));  // sharing only a corner
  EXPECT_FALSE(b.intersects(box(1.01f, 0, 0, 2, 1, 1)));
  EXPECT_FALSE(b.intersects(box(0, 0, 2, 1, 1, 3)));
}

TEST(BoundSphereAndCylinder, ContainmentOverlapAndBoxes) {
  const BoundSphere s{Vector3(0, 0, 0), 2};
  EXPECT_TRUE(s.contains_point(Vector3(0, 2, 0)));
  // 1.5 squared twice is 4.5, more than the radius squared, 4, although the point lies inside the
  // sphere's box.
  EXPECT_FALSE(s.contains_point(Vector3(1.5f, 1.5f, 0)));
  EXPECT_TRUE(s.intersects(BoundSphere{Vector3(3, 0, 0), 1}));  // touching
  EXPECT_FALSE(s.intersects(BoundSphere{Vector3(3, 0, 0), 0.9f}));
  BoundBox b;
  s.to_box(b);
  expect_box(b, box(-2, -2, -2, 2, 2, 2));

  const BoundCylinder c{Vector3(0, 0, 10), 1, 4};  // z from 8 to 12
  // 0.36 + 0.64 = 1 puts the point on the rim, and z = 12 puts it on the end cap.
  EXPECT_TRUE(c.contains_point(Vector3(0.6f, 0.8f, 12)));
  EXPECT_FALSE(c.contains_point(Vector3(0.8f, 0.8f, 10)));
  EXPECT_FALSE(c.contains_point(Vector3(0, 0, 12.5f)));
  c.to_box(b);
  expect_box(b, box(-1, -1, 8, 1, 1, 12));
}

TEST(PlaneEq, PlanesAndBoxCorners) {
  PlaneEq p;
  // The edges from the first point are +x and +y, so their cross product, the normal, is +z. The
  // last term is -1 because the plane lies at z = 1.
  plane_from_points(p, Vector3(0, 0, 1), Vector3(1, 0, 1), Vector3(0, 1, 1));
  EXPECT_EQ(p, PlaneEq(0, 0, 1, -1));
  EXPECT_EQ(plane_dot_coord(p, Vector3(5, 5, 4)), 3);
  // The normal is kept at its given length of 2, so distances from this plane are scaled by 2 as
  // well.
  plane_from_point_normal(p, Vector3(1, 0, 0), Vector3(-2, 0, 0));
  EXPECT_EQ(p, PlaneEq(-2, 0, 0, 2));

  // Plane x - y = 0 against the box [0, 1] x [0, 2] x [0, 3].
  const PlaneEq diag(1, -1, 0, 0);
  const BoundBox b = box(0, 0, 0, 1, 2, 3);
  Vector3 corner;
  // The least x - y is 0 - 2 = -2 and the greatest is 1 - 0 = 1. The normal has no z part, so z
  // does not change either result.
  EXPECT_EQ(plane_box_min_dist(diag, b, &corner), -2);
  EXPECT_EQ(corner, Vector3(0, 2, 0));  // against the normal; z >= 0 takes min
  EXPECT_EQ(plane_box_max_dist(diag, b, &corner), 1);
  EXPECT_EQ(corner, Vector3(1, 0, 3));
  float lo, hi;
  plane_box_range(diag, b, lo, hi);
  EXPECT_EQ(lo, -2);
  EXPECT_EQ(hi, 1);
}
