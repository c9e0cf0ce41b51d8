/*
 * Checks a moving upright cylinder against plain boxes, oriented boxes and other cylinders, using
 * contact times worked out by hand. Its axis runs along z, with the centre halfway up the height.
 * Contact can come through a cap or through the round side, and the side can meet either a flat
 * face or a vertical edge of the box. Box rows are also run with the box moving the opposite way,
 * which must give the same answer.
 */
#include "path/collide_cylinder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kCollideCylinderTol = 1e-4f;

BoundBox collide_cylinder_box_of(Vector3 lo, Vector3 hi) {
  BoundBox b;
  b.min = lo, b.max = hi;
  return b;
}

struct Row {
  const char* what;
  BoundCylinder cylinder;
  Vector3 d;
  BoundBox box;
  bool hit;
  float t;
};

TEST(CollideCylinderTest, CylinderAgainstBox) {
  const BoundCylinder c{Vector3(0, 0, 0), 1, 2};
  const Row rows[] = {
      {"face -x", c, {10, 0, 0}, collide_cylinder_box_of({5, -1, -1}, {6, 1, 1}), true, 0.4f},
      {"corner (5, 0.6)", c, {10, 0, 0}, collide_cylinder_box_of({5, 0.6f, -1}, {6, 3, 1}), true, 0.42f},
      {"cap", c, {0, 0, 10}, collide_cylinder_box_of({-1, -1, 5}, {1, 1, 6}), true, 0.4f},
      {"cap out of reach", c, {0, 0, 3}, collide_cylinder_box_of({-1, -1, 5}, {1, 1, 6}), false, 0},
      {"falling onto the top",
       {Vector3(0, 0, 10), 1, 2},
       {0, 0, -10},
       collide_cylinder_box_of({-1, -1, 5}, {1, 1, 6}),
       true,
       0.3f},
      {"face +y from above it",
       {Vector3(0, 5, 0), 1, 2},
       {0, -10, 0},
       collide_cylinder_box_of({-1, -1, -1}, {1, 1, 1}),
       true,
       0.3f},
      {"passes beside", c, {10, 0, 0}, collide_cylinder_box_of({5, 1.5f, -1}, {6, 3, 1}), false, 0},
      {"passes under", c, {10, 0, 0}, collide_cylinder_box_of({5, -1, 1.5f}, {6, 1, 3}), false, 0},
      {"overlapping a face",
       {Vector3(4.5f, 0, 0), 1, 2},
       {1, 0, 0},
       collide_cylinder_box_of({5, -1, -1}, {6, 1, 1}),
       true,
       0},
      // The cap meets the grown square only at its corner, clear of the box.
      {"cap beside a corner",
       {Vector3(1.8f, 1.8f, 0), 1, 2},
       {0, 0, 10},
       collide_cylinder_box_of({-1, -1, 5}, {1, 1, 6}),
       false,
       0},
      // Beside the +x face while still above the box, level with it once
      // the corner is in reach.
      {"corner after coming level",
       {Vector3(3, 2.5f, 3), 1, 2},
       {-1.5f, -1.5f, -1.45f},
       collide_cylinder_box_of({0, 0, 0}, {1, 1, 1}),
       true,
       0.72571f},
  };
  // At the corner (5, 0.6) a radius of 1 leaves sqrt(1 - 0.36) = 0.8 along x, so contact is at 4.2
  // / 10. Beside the corner (1, 1), the centre (1.8, 1.8) is 1.13 away and misses. In the last row
  // the cylinder comes level at 1 / 1.45 = 0.69, still 1.07 from the corner, and touches it at
  // 0.726.
  for (const Row& row : rows) {
    float t = -1;
    const bool hit = sweep_cylinder_box(t, row.cylinder, row.d, row.box);
    EXPECT_EQ(hit, row.hit) << row.what;
    if (hit && row.hit) {
      EXPECT_NEAR(t, row.t, kCollideCylinderTol) << row.what;
    }
    // The box moving the other way is the same test.
    float tb = -1;
    EXPECT_EQ(sweep_box_cylinder(tb, row.box, -row.d, row.cylinder), hit) << row.what;
    if (hit) {
      // Exact equality, not a tolerance: both directions must arrive at the same float.
      EXPECT_EQ(tb, t) << row.what;
    }
  }
  float t;
  // This motion hits with the full cylinder, so the miss comes from the zero radius alone, and on
  // the next line from the zero height.
  EXPECT_FALSE(sweep_cylinder_box(t, BoundCylinder{Vector3(0, 0, 0), 0, 2}, rows[0].d, rows[0].box));
  EXPECT_FALSE(sweep_cylinder_box(t, BoundCylinder{Vector3(0, 0, 0), 1, 0}, rows[0].d, rows[0].box));
}

TEST(CollideCylinderTest, OrientedBoxVariants) {
  // The box (5, -1, -1)-(6, 1, 1) turned about z by 90 degrees in place.
  const OrientedBox box{Vector3(0, 1, 0), Vector3(-2, 0, 0), Vector3(0, 0, 2), Vector3(5.5f, 0, 0)};
  const BoundCylinder c{Vector3(0, 0, 0), 1, 2};
  float t = -1;
  // The side has 4.5 - 1 = 3.5 to cover out of 10.
  ASSERT_TRUE(sweep_cylinder_oriented_box(t, c, Vector3(10, 0, 0), box));
  EXPECT_NEAR(t, 0.35f, kCollideCylinderTol);  // its -x face now stands at x = 4.5
  ASSERT_TRUE(sweep_oriented_box_cylinder(t, box, Vector3(-10, 0, 0), c));
  EXPECT_NEAR(t, 0.35f, kCollideCylinderTol);
  EXPECT_FALSE(sweep_oriented_box_cylinder(t, box, Vector3(10, 0, 0), c));
}

TEST(CollideCylinderTest, CylinderAgainstCylinder) {
  const BoundCylinder b{Vector3(0, 0, 6), 1, 2};
  struct CRow {
    const char* what;
    BoundCylinder a;
    Vector3 d;
    BoundCylinder b;
    bool hit;
    float t;
  };
  const CRow rows[] = {
      {"end to end along z", {Vector3(0, 0, 0), 1, 2}, {0, 0, 10}, b, true, 0.4f},
      {"top sliding along the bottom", {Vector3(-5, 0, -2), 1, 2}, {10, 0, 0}, {Vector3(0, 0, 0), 1, 2}, false, 0},
      {"side by side", {Vector3(-5, 0, 0.5f), 1, 2}, {10, 0, 0}, {Vector3(0, 0, 0), 1, 2}, true, 0.3f},
      {"slanting onto the end", {Vector3(-3, 0, 0), 1, 2}, {4, 0, 5}, b, true, 0.8f},
      {"down from above", {Vector3(0.5f, 0, 12), 1, 2}, {0, 0, -10}, b, true, 0.4f},
      {"rising away", {Vector3(0, 0, 0), 1, 2}, {0, 0, -10}, b, false, 0},
      {"passes beside", {Vector3(-5, 3, 6), 1, 2}, {10, 0, 0}, b, false, 0},
      {"passes under while rising", {Vector3(-3, 0, 0), 1, 2}, {12, 0, 6}, b, false, 0},
      {"radius 0", {Vector3(0, 0, 0), 0, 2}, {0, 0, 10}, b, false, 0},
  };
  // Sides meet when the axes are 1 + 1 = 2 apart, ends when the heights meet. Slanting onto the
  // end, the top climbs 4 of 5 by t = 0.8, with the axes only 0.2 apart. Passing under, it comes
  // level at 4 / 6, when x is already 5. Ends that merely slide along each other do not count as
  // contact.
  for (const CRow& row : rows) {
    float t = -1;
    const bool hit = sweep_cylinder_cylinder(t, row.a, row.d, row.b);
    EXPECT_EQ(hit, row.hit) << row.what;
    if (hit && row.hit) {
      EXPECT_NEAR(t, row.t, kCollideCylinderTol) << row.what;
    }
  }
}

}  // namespace
