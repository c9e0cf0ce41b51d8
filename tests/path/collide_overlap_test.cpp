/*
 * Checks yes-or-no overlap between shapes at rest, with positions chosen just inside and just
 * outside each limit. Spheres, boxes and upright cylinders come first, then turned boxes, then a
 * cylinder cut down to a wedge by two planes, and last the line solver. A cylinder's centre is at
 * half its height, so a height of 2 reaches 1 up and 1 down. Whether mere touching counts differs
 * between functions and even between the two ends of a cylinder, so the touching rows pin down
 * behaviour that a change of < to <= would alter.
 */
#include "path/collide_overlap.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Corners are stored as given, without sorting, so lo must not exceed hi on any axis.
BoundBox collide_overlap_box_of(Vector3 lo, Vector3 hi) {
  BoundBox b;
  b.min = lo, b.max = hi;
  return b;
}
const BoundBox kUnit = collide_overlap_box_of({0, 0, 0}, {1, 1, 1});

TEST(CollideOverlapTest, SpheresBoxesAndCylinders) {
  const BoundSphere origin{Vector3(0, 0, 0), 1};
  EXPECT_TRUE(overlap_sphere_sphere(origin, BoundSphere{Vector3(0, 0, 1.5f), 1}));
  EXPECT_TRUE(overlap_sphere_sphere(origin, BoundSphere{Vector3(0, 2, 0), 1}));  // touching
  EXPECT_FALSE(overlap_sphere_sphere(origin, BoundSphere{Vector3(0, 0, 2.5f), 1}));

  struct SphereBox {
    BoundSphere s;
    bool overlap;
  };
  // Near an edge the true distance decides, not the box grown by the radius. A centre at y = z =
  // 1.7 is 0.7 out on both axes, and 0.49 + 0.49 = 0.98 is within the squared radius of 1.
  const SphereBox sphere_box[] = {
      {{Vector3(2, 2, 0.5f), 1}, false},        // in the grown box, √2 from the corner edge
      {{Vector3(0.5f, 1.8f, 1.8f), 1}, false},  // 1.28 squared from the edge
      {{Vector3(0.5f, 1.7f, 1.7f), 1}, true},  {{Vector3(0.5f, 0.5f, 0.5f), 0.1f}, true},  // inside
      {{Vector3(2, 0.5f, 0.5f), 1}, true},                                                 // touching the +x face
      {{Vector3(2.1f, 0.5f, 0.5f), 1}, false},
  };
  for (const SphereBox& c : sphere_box)
    EXPECT_EQ(overlap_sphere_box(c.s, kUnit), c.overlap) << c.s.center.x << "," << c.s.center.y << "," << c.s.center.z;

  EXPECT_TRUE(overlap_cylinder_box(BoundCylinder{Vector3(1.5f, 0.5f, 0), 1, 2}, kUnit));
  // In plan the circle's centre is √2 from the box corner (1, 1), beyond the radius of 1. At 1.6
  // the squared distance is 0.36 + 0.36 = 0.72, so the next one overlaps.
  EXPECT_FALSE(overlap_cylinder_box(BoundCylinder{Vector3(2, 2, 0), 1, 2}, kUnit));
  EXPECT_TRUE(overlap_cylinder_box(BoundCylinder{Vector3(1.6f, 1.6f, 0), 1, 2}, kUnit));
  EXPECT_FALSE(overlap_cylinder_box(BoundCylinder{Vector3(0.5f, 0.5f, -1.5f), 1, 2}, kUnit));  // below
  EXPECT_TRUE(overlap_cylinder_box(BoundCylinder{Vector3(0.5f, 0.5f, -1), 1, 2}, kUnit));      // end touching

  const BoundCylinder cylinder{Vector3(0, 0, 0), 1, 2};
  EXPECT_TRUE(overlap_cylinder_sphere(cylinder, BoundSphere{Vector3(0, 0, 1.5f), 1}));
  // The sphere's centre is 0.5 above the top, so at that level its cross-section has radius √(1 -
  // 0.25) = 0.866. Added to the cylinder's radius of 1 this gives the limit 1.866, which 1.9 in
  // the next check exceeds.
  EXPECT_TRUE(overlap_cylinder_sphere(cylinder, BoundSphere{Vector3(1.8f, 0, 1.5f), 1}));  // 1.8 < 1.866
  EXPECT_FALSE(overlap_cylinder_sphere(cylinder, BoundSphere{Vector3(1.9f, 0, 1.5f), 1}));
  EXPECT_FALSE(overlap_cylinder_sphere(cylinder, BoundSphere{Vector3(0, 0, -2), 1}));  // touching below: not counted
  EXPECT_TRUE(overlap_cylinder_sphere(cylinder, BoundSphere{Vector3(0, 0, 2), 1}));    // touching above
  EXPECT_TRUE(overlap_cylinder_sphere(cylinder, BoundSphere{Vector3(1.5f, 0, 0), 0.5f}));

  // Two cylinders of height 2 share some height while their centres are less than 2 apart in z,
  // hence 1.9 against 2.1. In the third check the heights agree but the axes are 2.12 apart, more
  // than the radii's sum of 2.
  EXPECT_TRUE(overlap_cylinder_cylinder(cylinder, BoundCylinder{Vector3(1.5f, 0, 1.9f), 1, 2}));
  EXPECT_FALSE(overlap_cylinder_cylinder(cylinder, BoundCylinder{Vector3(1.5f, 0, 2.1f), 1, 2}));
  EXPECT_FALSE(overlap_cylinder_cylinder(cylinder, BoundCylinder{Vector3(1.5f, 1.5f, 0), 1, 2}));
}

TEST(CollideOverlapTest, OrientedBoxAgainstBox) {
  // Sine and cosine of 45 degrees. The axis vectors carry the full edge lengths, so a turned box
  // with edges of 1 reaches 0.707 from its centre along x: from 1.6 it gets to 0.893, inside the
  // unit box, but from 1.8 only to 1.093.
  const float h = std::sqrt(0.5f);
  struct Case {
    const char* what;
    OrientedBox box;
    bool one_way, both_ways;
  };
  const Case cases[] = {
      {"centre inside", {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1), Vector3(0.9f, 0.5f, 0.5f)}, true, true},
      {"an edge through it",
       {Vector3(h, h, 0), Vector3(-h, h, 0), Vector3(0, 0, 1), Vector3(1.6f, 0.5f, 0.5f)},
       true,
       true},
      // A large box around the small one: none of its edges come near, but
      // the small box's centre is inside it.
      {"around", {Vector3(5, 0, 0), Vector3(0, 5, 0), Vector3(0, 0, 5), Vector3(0.5f, 0.5f, 0.5f)}, true, true},
      // Turned and off to one side: its centre is outside the small box, so
      // only the second look, from its own frame, finds the small box inside.
      {"around, turned",
       {Vector3(8 * h, 8 * h, 0), Vector3(-8 * h, 8 * h, 0), Vector3(0, 0, 8), Vector3(2.5f, 0.5f, 0.5f)},
       false,
       true},
      {"apart", {Vector3(h, h, 0), Vector3(-h, h, 0), Vector3(0, 0, 1), Vector3(1.8f, 0.5f, 0.5f)}, false, false},
      {"above", {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1), Vector3(0.5f, 0.5f, 2)}, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(overlap_oriented_box_box_edges(c.box, kUnit), c.one_way) << c.what;
    EXPECT_EQ(overlap_oriented_box_box(c.box, kUnit), c.both_ways) << c.what;
  }
}

TEST(CollideOverlapTest, ClippedCylinderQuarter) {
  // The quarter x >= 0, y >= 0 of a cylinder of radius 2.
  const BoundCylinder a{Vector3(0, 0, 0), 2, 2};
  // The side where the plane equation is positive is kept.
  const PlaneEq p1(1, 0, 0, 0), p2(0, 1, 0, 0);
  // The sphere is 2.12 from the axis, within the 2.5 at which it would meet the whole cylinder, so
  // only the planes rule it out.
  EXPECT_FALSE(overlap_clipped_cylinder_sphere(a, p1, p2, BoundSphere{Vector3(-1.5f, -1.5f, 0), 0.5f}));
  EXPECT_TRUE(overlap_clipped_cylinder_sphere(a, p1, p2, BoundSphere{Vector3(1, 1, 0), 0.5f}));
  // Touching from below counts here, unlike in `overlap_cylinder_sphere`.
  EXPECT_TRUE(overlap_clipped_cylinder_sphere(a, p1, p2, BoundSphere{Vector3(1, 1, -2), 1}));  // touching below
  EXPECT_FALSE(overlap_clipped_cylinder_sphere(a, p1, p2, BoundSphere{Vector3(1, 1, 3), 1}));

  EXPECT_TRUE(overlap_clipped_cylinder_cylinder(a, p1, p2, BoundCylinder{Vector3(2.5f, 1, 0), 1, 2}));
  // Its axis is 2.24 from the other, closer than the radii's sum of 3, but it reaches no further
  // than x = -1 and stays behind the first plane.
  EXPECT_FALSE(overlap_clipped_cylinder_cylinder(a, p1, p2, BoundCylinder{Vector3(-2, 1, 0), 1, 2}));
  EXPECT_FALSE(overlap_clipped_cylinder_cylinder(a, p1, p2, BoundCylinder{Vector3(1, 1, 2.5f), 1, 2}));

  struct Case {
    const char* what;
    BoundBox box;
    bool overlap;
  };
  // Testing box corners alone would not do: "across the x axis" and "around it" overlap with no
  // corner inside the quarter. The rim rows depend on the nearest corner: (1.6, 1.6) is 2.26 from
  // the axis, (1.2, 1.2) is 1.70, against a radius of 2.
  const Case cases[] = {
      {"inside the quarter", collide_overlap_box_of({0.5f, 0.5f, 0}, {1, 1, 1}), true},
      {"across the x axis", collide_overlap_box_of({0.5f, -3, 0}, {1, 3, 1}), true},
      {"behind both planes", collide_overlap_box_of({-3, -3, 0}, {-1, -1, 1}), false},
      {"behind one plane", collide_overlap_box_of({-3, 0.5f, 0}, {-0.5f, 1, 1}), false},
      {"beyond the rim", collide_overlap_box_of({1.6f, 1.6f, 0}, {3, 3, 1}), false},
      {"over the rim", collide_overlap_box_of({1.2f, 1.2f, 0}, {3, 3, 1}), true},
      {"above", collide_overlap_box_of({0.5f, 0.5f, 2}, {1, 1, 3}), false},
      {"around it", collide_overlap_box_of({-5, -5, -5}, {5, 5, 5}), true},
  };
  for (const Case& c : cases) EXPECT_EQ(overlap_clipped_cylinder_box(a, p1, p2, c.box), c.overlap) << c.what;
}

TEST(CollideOverlapTest, TwoLines) {
  float x = 0, y = 0;
  // Each line is given as a, b, c with ax + by + c = 0, so these are x = 2 and y = 3.
  ASSERT_TRUE(solve_lines_2d(x, y, 1, 0, -2, 0, 1, -3));
  EXPECT_FLOAT_EQ(x, 2);
  EXPECT_FLOAT_EQ(y, 3);
  ASSERT_TRUE(solve_lines_2d(x, y, 1, 1, -2, 1, -1, 0));
  EXPECT_FLOAT_EQ(x, 1);
  EXPECT_FLOAT_EQ(y, 1);
  // The second line's a and b are twice the first's, so the determinant 1 * 4 - 2 * 2 is zero:
  // parallel lines have no single crossing and the solver reports false.
  EXPECT_FALSE(solve_lines_2d(x, y, 1, 2, 3, 2, 4, 1));
}

}  // namespace
