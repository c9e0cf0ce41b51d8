/*
 * Moves a sphere along a displacement and checks the fraction at which it first touches another
 * shape, then tests the root finding such sweeps call for. Against flat faces the sphere acts like
 * its centre meeting a face pushed out by the radius; at edges, corners and rims the contact is
 * rounded. Meeting a circular rim amounts to the centre meeting a torus around it, and a line
 * meets a torus where a quartic is zero. Variants with the other shape moving must agree with the
 * same relative motion of the sphere.
 */
#include "path/collide_sphere.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kCollideSphereTol = 1e-4f;

struct CollideSphereRow {
  const char* what;
  BoundSphere sphere;
  Vector3 d;
  bool hit;
  float t;
};

// test is called as test(t, sphere, d, shape) and returns whether it hit, so the sweep functions
// can be passed in directly. The caller must keep n to the length of rows.
template <typename Shape, typename Test>
void check_rows(const CollideSphereRow* rows, int n, const Shape& shape, Test test, float tol = kCollideSphereTol) {
  for (int i = 0; i < n; ++i) {
    const CollideSphereRow& row = rows[i];
    // Outside the range of valid fractions, so a hit reported without setting t shows up.
    float t = -1;
    const bool hit = test(t, row.sphere, row.d, shape);
    EXPECT_EQ(hit, row.hit) << row.what;
    if (hit && row.hit) {
      EXPECT_NEAR(t, row.t, tol) << row.what;
    }
  }
}

BoundBox unit_box() {
  BoundBox b;
  b.min = Vector3(0, 0, 0), b.max = Vector3(1, 1, 1);
  return b;
}

TEST(CollideSphereTest, SphereAgainstSphere) {
  const BoundSphere target{Vector3(10, 0, 0), 1};
  // The spheres touch when the centres are 2 apart, so "head on" travels 8 of 20. Contact at the
  // start counts even when moving away. A sphere of radius 0 is refused outright instead of being
  // treated as a point.
  const CollideSphereRow rows[] = {
      {"head on", {Vector3(0, 0, 0), 1}, {20, 0, 0}, true, 0.4f},
      {"too short", {Vector3(0, 0, 0), 1}, {5, 0, 0}, false, 0},
      {"touching", {Vector3(8, 0, 0), 1}, {-5, 0, 0}, true, 0},
      {"radius 0", {Vector3(0, 0, 0), 0}, {20, 0, 0}, false, 0},
      {"standing apart", {Vector3(0, 0, 0), 1}, {0, 0, 0}, false, 0},
  };
  check_rows(rows, std::size(rows), target, sweep_sphere_sphere);
  float t;
  EXPECT_FALSE(
      sweep_sphere_sphere(t, BoundSphere{Vector3(10, 0, 0), 1}, Vector3(1, 0, 0), BoundSphere{Vector3(10, 0, 0), 0}));
}

TEST(CollideSphereTest, SphereAgainstPlane) {
  const PlaneEq floor(0, 0, 1, 0);
  // The centre decides the side. At z = -0.5 the sphere still sticks through the plane but is
  // behind it and misses; at 0.5 it already touches from the front and hits at 0, though it is
  // rising.
  const CollideSphereRow rows[] = {
      {"falling", {Vector3(0, 0, 5), 1}, {0, 0, -8}, true, 0.5f},
      {"behind", {Vector3(0, 0, -0.5f), 1}, {0, 0, 8}, false, 0},
      {"touching", {Vector3(0, 0, 0.5f), 1}, {0, 0, 8}, true, 0},
      {"too short", {Vector3(0, 0, 5), 1}, {0, 0, -3}, false, 0},
      {"rising", {Vector3(0, 0, 5), 1}, {0, 0, 3}, false, 0},
  };
  check_rows(rows, std::size(rows), floor, sweep_sphere_plane);
}

TEST(CollideSphereTest, SphereAgainstBox) {
  // For the edge row the centre passes 0.6 below the edge, so contact comes at x = -√(1 - 0.36) =
  // -0.8, after 2.2 of the 4 units: 0.55. The corner is met when the centre is 1 away from it
  // along the diagonal. A sphere already overlapping an edge hits at 0, whereas one sunk into a
  // face does not.
  const CollideSphereRow rows[] = {
      {"face -x", {Vector3(-3, 0.5f, 0.5f), 1}, {4, 0, 0}, true, 0.5f},
      {"edge along z through (0, 0)", {Vector3(-3, -0.6f, 0.5f), 1}, {4, 0, 0}, true, 0.55f},
      {"corner", {Vector3(-2, -2, -2), 1}, {3, 3, 3}, true, (3 - 1 / std::sqrt(3.f)) / 3 - 1.f / 3},
      {"face +z from above", {Vector3(0.5f, 0.5f, 4), 0.5f}, {0, 0, -5}, true, 0.5f},
      {"passes beside", {Vector3(-3, 2.5f, 0.5f), 1}, {6, 0, 0}, false, 0},
      {"stops short", {Vector3(-3, 0.5f, 0.5f), 1}, {1.5f, 0, 0}, false, 0},
      {"moving away", {Vector3(-3, 0.5f, 0.5f), 1}, {-4, 0, 0}, false, 0},
      {"resting on a face, still", {Vector3(0.5f, 0.5f, 1.5f), 0.5f}, {0, 0, 0}, true, 0},
      // Only contact from in front of the grown face counts for a face.
      {"pressed into a face, still", {Vector3(0.5f, 0.5f, 1.2f), 0.5f}, {0, 0, 0}, false, 0},
      {"overlapping an edge", {Vector3(-0.5f, -0.5f, 0.5f), 1}, {1, 0, 0}, true, 0},
  };
  check_rows(rows, std::size(rows), unit_box(), sweep_sphere_box);
}

TEST(CollideSphereTest, OrientedAndMovingBoxVariants) {
  // The unit box turned 90 degrees about z and moved to (10, 0, 0): it spans
  // x 9..10 and y 0..1.
  const OrientedBox box{Vector3(0, 1, 0), Vector3(-1, 0, 0), Vector3(0, 0, 1), Vector3(9.5f, 0.5f, 0.5f)};
  // The sphere's front is at x = 6 and the box begins at 9, so the gap of 3 is half the motion of
  // 6. Moving the box by -6 instead closes the same gap and must give the same fraction.
  const BoundSphere sphere{Vector3(5, 0.5f, 0.5f), 1};
  float t = -1;
  ASSERT_TRUE(sweep_sphere_oriented_box(t, sphere, Vector3(6, 0, 0), box));
  EXPECT_NEAR(t, 0.5f, kCollideSphereTol);
  ASSERT_TRUE(sweep_oriented_box_sphere(t, box, Vector3(-6, 0, 0), sphere));
  EXPECT_NEAR(t, 0.5f, kCollideSphereTol);
  EXPECT_FALSE(sweep_oriented_box_sphere(t, box, Vector3(6, 0, 0), sphere));
  BoundBox aabb;
  aabb.min = Vector3(9, 0, 0), aabb.max = Vector3(10, 1, 1);
  ASSERT_TRUE(sweep_box_sphere(t, aabb, Vector3(-6, 0, 0), sphere));
  EXPECT_NEAR(t, 0.5f, kCollideSphereTol);
}

TEST(CollideSphereTest, SphereAgainstCylinder) {
  const BoundCylinder cylinder{Vector3(0, 0, 0), 2, 4};
  // The cylinder spans z from -2 to 2. In "rising over the rim" the centre is level with the side
  // at first, but at x = 3, where the circles meet at t = 0.2, it has climbed to 2.1. Contact is
  // therefore with the rim, slightly later at 0.20209; a side-only test would answer 0.2.
  const CollideSphereRow rows[] = {
      {"top cap", {Vector3(0, 0, 10), 1}, {0, 0, -20}, true, 0.35f},
      {"rim", {Vector3(2.9f, 0, 10), 1}, {0, 0, -20}, true, 0.3782f},
      {"bottom cap", {Vector3(1, 1, -10), 1}, {0, 0, 20}, true, 0.35f},
      {"side", {Vector3(-10, 0, 1), 1}, {10, 0, 0}, true, 0.7f},
      {"falls beside", {Vector3(3.1f, 0, 10), 1}, {0, 0, -20}, false, 0},
      {"passes over", {Vector3(-10, 0, 3.5f), 1}, {20, 0, 0}, false, 0},
      // Level with the side at the start, over the rim when the circles meet:
      // the rim is met on the way up.
      {"rising over the rim", {Vector3(3.5f, 0, 1.9f), 1}, {-2.5f, 0, 1}, true, 0.20209f},
      {"sinking under the rim", {Vector3(3.5f, 0, -1.9f), 1}, {-2.5f, 0, -1}, true, 0.20209f},
  };
  // Some expected fractions are rounded to four digits, so these rows get a wider tolerance than
  // the default.
  check_rows(rows, std::size(rows), cylinder, sweep_sphere_cylinder, 1e-3f);
  float t = -1;
  ASSERT_TRUE(sweep_sphere_cylinder(t, rows[1].sphere, rows[1].d, cylinder));
  // The centre is 0.9 outside the rim, so it touches at √(1 - 0.81) = 0.436 above the top, z =
  // 2.436.
  EXPECT_NEAR(10 - 20 * t, 2.436f, 1e-3);
  // The cylinder rising by 20 is the same relative motion as the sphere of the first row falling
  // by 20.
  ASSERT_TRUE(sweep_cylinder_sphere(t, cylinder, Vector3(0, 0, 20), rows[0].sphere));
  EXPECT_NEAR(t, 0.35f, kCollideSphereTol);
  // A cylinder lacking either radius or height takes no part, even right in the sphere's path.
  for (const BoundCylinder& none : {BoundCylinder{Vector3(0, 0, 0), 0, 4}, BoundCylinder{Vector3(0, 0, 0), 2, 0}})
    EXPECT_FALSE(sweep_sphere_cylinder(t, rows[0].sphere, rows[0].d, none));
  EXPECT_FALSE(sweep_sphere_cylinder(t, BoundSphere{Vector3(0, 0, 10), 0}, rows[0].d, cylinder));
}

TEST(CollideSphereTest, PointAgainstTorus) {
  // The ring has radius 2 about this centre in the horizontal plane, and the tube around it has
  // radius 1. A point at x = 2.5 is 0.5 from the ring, inside the tube; at 3.5 it is 1.5 away,
  // outside.
  const Vector3 centre(0, 0, 2);
  float t = -1;
  // In the tube at the start: t = 0, moving or not.
  ASSERT_TRUE(sweep_point_torus(t, Vector3(2.5f, 0, 2), Vector3(1, 0, 0), centre, 2, 1));
  EXPECT_EQ(t, 0);
  ASSERT_TRUE(sweep_point_torus(t, Vector3(2.5f, 0, 2), Vector3(0, 0, 0), centre, 2, 1));
  EXPECT_EQ(t, 0);
  // Resting beside the rim is no contact.
  EXPECT_FALSE(sweep_point_torus(t, Vector3(3.5f, 0, 2), Vector3(0, 0, 0), centre, 2, 1));
  // Down through the middle of the ring misses the tube.
  EXPECT_FALSE(sweep_point_torus(t, Vector3(0, 0, 10), Vector3(0, 0, -20), centre, 2, 1));
  // Across the ring meets the tube at x = -3.
  ASSERT_TRUE(sweep_point_torus(t, Vector3(-10, 0, 2), Vector3(20, 0, 0), centre, 2, 1));
  EXPECT_NEAR(t, 0.35f, 1e-4);
}

TEST(CollideSphereTest, QuarticRoots) {
  // Coefficients run from t^4 down to the constant, followed by the lower and upper bound of the
  // search. A leading zero is allowed and simply lowers the degree.
  EXPECT_NEAR(first_quartic_root(0, 0, 1, 0, -1, 0, 2), 1, 1e-9);    // t^2 - 1
  EXPECT_EQ(first_quartic_root(1, 0, 0, 0, 1, 0, 1), -1);            // t^4 + 1: none
  // No root is reported as the lower bound minus 1, here 0.5 - 1 = -0.5, so a result has to be
  // compared with the lower bound and not with a fixed -1.
  EXPECT_EQ(first_quartic_root(1, 0, 0, 0, -1, 0.5, 0.5), -0.5);     // empty interval
  EXPECT_EQ(first_quartic_root(0, 0, 0, 0, 1, 0, 1), -1);            // a constant
  EXPECT_NEAR(first_quartic_root(0, 0, 0, 2, -1, 0, 1), 0.5, 1e-9);  // 2t - 1
  // (t - 0.3)(t - 0.6)(t - 2)(t + 1): the first root in [0, 1] is 0.3.
  const double a = 1, b = -1.9, c = -0.92, d = 1.62, e = -0.36;
  EXPECT_NEAR(first_quartic_root(a, b, c, d, e, 0, 1), 0.3, 1e-9);
  // Raising the lower bound to 0.4 skips the root at 0.3 and finds the next one.
  EXPECT_NEAR(first_quartic_root(a, b, c, d, e, 0.4, 1), 0.6, 1e-9);
  // (t - 0.5)^2 (t^2 + 1) only touches zero, on a sample.
  EXPECT_NEAR(first_quartic_root(1, -1, 1.25, -1, 0.25, 0, 1), 0.5, 1e-3);
  // The last argument is the starting guess: from 3, the steps on t^2 - 4 settle on 2.
  EXPECT_NEAR(polish_quartic_root(0, 0, 1, 0, -4, 3), 2, 1e-9);
  // Newton stops where the slope is flat and keeps the start.
  EXPECT_EQ(polish_quartic_root(0, 0, 1, 0, 1, 0), 0);
}

TEST(CollideSphereTest, Quadratic) {
  struct Case {
    float a, b, c;
    int count;
    float r1, r2;
  };
  // Two roots come in ascending order. A double root, or the single root left when a is 0, counts
  // as one but is written to both outputs: 2x - 4 gives 2 and 2. With a and b both 0 there is no
  // root to solve for.
  const Case cases[] = {
      {1, -3, 2, 2, 1, 2}, {1, 2, 1, 1, -1, -1}, {1, 0, 1, 0, 0, 0}, {0, 2, -4, 1, 2, 2}, {0, 0, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    float r1 = 99, r2 = 99;
    ASSERT_EQ(solve_quadratic(r1, r2, c.a, c.b, c.c), c.count) << c.a << " " << c.b << " " << c.c;
    // Without roots the outputs carry no promised value, so they are not looked at.
    if (c.count == 0) continue;
    EXPECT_FLOAT_EQ(r1, c.r1);
    EXPECT_FLOAT_EQ(r2, c.r2);
  }
}

}  // namespace
