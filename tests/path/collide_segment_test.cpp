/*
 * Casts segments at a plane, sphere, box, upright cylinder and endless axis-aligned cylinder, and
 * checks the fraction of the segment covered at first contact. Tables of rows run through one
 * function each, and `expect_row` compares the outcome. The solids report a hit at fraction 0 when
 * the segment starts inside them, even without motion where that is tried, while the plane is hit
 * only from its front or from on it.
 */
#include "path/collide_segment.h"

#include <gtest/gtest.h>

namespace {

constexpr float kCollideSegmentTol = 1e-4f;

// One row: a segment, whether it hits and at what fraction.
struct CollideSegmentRow {
  const char* what;
  // d is the whole displacement, not the end point: contact is at o + t * d, with t from 0 to 1.
  Vector3 o, d;
  bool hit;
  float t;
};

void expect_row(const CollideSegmentRow& row, bool hit, float t) {
  EXPECT_EQ(hit, row.hit) << row.what;
  // The fraction means something only when both sides agree on a hit, so the 0 in a miss row is
  // never compared.
  if (hit && row.hit) {
    EXPECT_NEAR(t, row.t, kCollideSegmentTol) << row.what;
  }
}

BoundBox collide_segment_box_of(Vector3 lo, Vector3 hi) {
  BoundBox b;
  b.min = lo, b.max = hi;
  return b;
}

TEST(CollideSegmentTest, Plane) {
  const PlaneEq floor(0, 0, 1, 0);
  const CollideSegmentRow rows[] = {
      {"down onto it", {0, 0, 5}, {0, 0, -10}, true, 0.5f},
      {"from behind", {0, 0, -5}, {0, 0, 10}, false, 0},
      {"on it", {0, 0, 0}, {3, 0, 0}, true, 0},
      {"stops short", {0, 0, 5}, {0, 0, -4}, false, 0},
      {"moving away", {0, 0, 5}, {0, 0, 4}, false, 0},
      {"parallel", {0, 0, 5}, {4, 0, 0}, false, 0},
  };
  for (const CollideSegmentRow& row : rows) {
    // No row expects -1, so a hit that leaves t unwritten fails the comparison.
    float t = -1;
    const bool hit = segment_hits_plane(t, row.o, row.d, floor);
    expect_row(row, hit, t);
  }
  PlaneEq set;
  EXPECT_EQ(&set.set(0, 0, 1, 0), &set);
  EXPECT_EQ(set, floor);
  // A plane given with a longer normal is the same plane.
  float t = -1;
  ASSERT_TRUE(segment_hits_plane(t, Vector3(0, 0, 5), Vector3(0, 0, -10), PlaneEq(0, 0, 2, 0)));
  EXPECT_NEAR(t, 0.5f, kCollideSegmentTol);
  // 0.5z - 1 = 0 is the plane z = 2, reached after 3 of the 10 units. The offset has to be scaled
  // together with the normal for this to come out as 0.3.
  ASSERT_TRUE(segment_hits_plane(t, Vector3(0, 0, 5), Vector3(0, 0, -10), PlaneEq(0, 0, 0.5f, -1)));
  EXPECT_NEAR(t, 0.3f, kCollideSegmentTol);
}

TEST(CollideSegmentTest, Sphere) {
  const BoundSphere sphere{Vector3(10, 0, 0), 2};
  const CollideSegmentRow rows[] = {
      {"through", {0, 0, 0}, {20, 0, 0}, true, 0.4f},       {"stops at 5", {0, 0, 0}, {5, 0, 0}, false, 0},
      {"away", {0, 0, 0}, {-20, 0, 0}, false, 0},           {"starts inside", {9, 0, 0}, {20, 0, 0}, true, 0},
      {"passes beside", {0, 3, 0}, {20, 0, 0}, false, 0},   {"no motion outside", {0, 0, 0}, {0, 0, 0}, false, 0},
      {"no motion inside", {11, 0, 0}, {0, 0, 0}, true, 0},
  };
  for (const CollideSegmentRow& row : rows) {
    float t = -1;
    const bool hit = segment_hits_sphere(t, row.o, row.d, sphere);
    expect_row(row, hit, t);
  }
  float t;
  // A sphere of radius 0 is never hit, even by a segment starting at its centre.
  EXPECT_FALSE(segment_hits_sphere(t, Vector3(10, 0, 0), Vector3(1, 0, 0), BoundSphere{Vector3(10, 0, 0), 0}));
}

TEST(CollideSegmentTest, Box) {
  const BoundBox box = collide_segment_box_of(Vector3(0, 0, 0), Vector3(1, 1, 1));
  // A hit needs a stretch of the segment that lies within all three ranges at once. In "diagonal
  // miss" y leaves the box as the motion begins, but x enters only at 0.5. Running along the top
  // face still counts.
  const CollideSegmentRow rows[] = {
      {"slab", {-1, 0.5f, 0.5f}, {4, 0, 0}, true, 0.25f},
      {"x outside, no x motion", {-1, 0.5f, 0.5f}, {0, 0, 4}, false, 0},
      {"inside", {0.5f, 0.5f, 0.5f}, {4, 4, 4}, true, 0},
      {"diagonal miss", {-1, 0, 0.5f}, {2, -2, 0}, false, 0},
      {"grazing the top", {-1, 0.5f, 1}, {4, 0, 0}, true, 0.25f},
      {"short", {-1, 0.5f, 0.5f}, {0.5f, 0, 0}, false, 0},
  };
  for (const CollideSegmentRow& row : rows) {
    float t = -1;
    const bool hit = segment_hits_box(t, row.o, row.d, box);
    expect_row(row, hit, t);
  }
}

TEST(CollideSegmentTest, Cylinder) {
  const BoundCylinder cylinder{Vector3(0, 0, 0), 1, 2};
  // Reaching the side's radius is not enough; the height there must fit too. "level with the side,
  // rising past" gets to x = -1 at t = 0.5, but by then z is 2.5, over the top at 1. The slanting
  // row passes that radius too high as well, then comes down on the cap at t = 0.75, where x is 0.
  const CollideSegmentRow rows[] = {
      {"side", {-3, 0, 0}, {4, 0, 0}, true, 0.5f},
      {"top cap", {0, 0, 5}, {0, 0, -10}, true, 0.4f},
      {"bottom cap", {0, 0, -5}, {0, 0, 10}, true, 0.4f},
      {"passes above", {-3, 0, 3}, {4, 0, 0}, false, 0},
      {"down beside", {2, 0, 5}, {0, 0, -10}, false, 0},
      {"slanting onto the top", {-3, 0, 4}, {4, 0, -4}, true, 0.75f},
      {"inside", {0.5f, 0, 0.5f}, {1, 0, 0}, true, 0},
      {"level with the side, rising past", {-3, 0, 0.5f}, {4, 0, 4}, false, 0},
  };
  for (const CollideSegmentRow& row : rows) {
    float t = -1;
    const bool hit = segment_hits_cylinder(t, row.o, row.d, cylinder);
    expect_row(row, hit, t);
  }
  float t;
  // Without a radius or without a height there is nothing to hit, though this segment runs through
  // the centre.
  EXPECT_FALSE(segment_hits_cylinder(t, Vector3(-3, 0, 0), Vector3(4, 0, 0), BoundCylinder{Vector3(0, 0, 0), 0, 2}));
  EXPECT_FALSE(segment_hits_cylinder(t, Vector3(-3, 0, 0), Vector3(4, 0, 0), BoundCylinder{Vector3(0, 0, 0), 1, 0}));
}

TEST(CollideSegmentTest, AxisCylinderIgnoresWhereAlongTheAxis) {
  struct AxisRow {
    CollideSegmentRow row;
    // q is any point on the axis, and axis picks its direction: 0 for x, 1 for y, 2 for z. The
    // coordinate along that axis must not affect the result, which is why some rows start far away
    // on it or move along it.
    Vector3 q;
    int axis;
  };
  const AxisRow rows[] = {
      {{"along z", {0, 0, 100}, {10, 0, 0}, true, 0.4f}, {5, 0, 0}, 2},
      {{"along z, far below", {0, 0, -50}, {10, 0, 7}, true, 0.4f}, {5, 0, 0}, 2},
      {{"along x", {3, 0, 0}, {5, 0, 10}, true, 0.4f}, {0, 0, 5}, 0},
      {{"along y, missed", {0, 0, 0}, {10, 0, 0}, false, 0}, {5, 0, 3}, 1},
      {{"parallel to the axis", {4.5f, 0, 0}, {0, 0, 10}, true, 0}, {5, 0, 0}, 2},
      {{"parallel outside", {3, 0, 0}, {0, 0, 10}, false, 0}, {5, 0, 0}, 2},
  };
  for (const AxisRow& r : rows) {
    float t = -1;
    const bool hit = segment_hits_axis_cylinder(t, r.row.o, r.row.d, r.q, 1, r.axis);
    expect_row(r.row, hit, t);
  }
}

}  // namespace
