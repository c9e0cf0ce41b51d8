/*
 * Checks the moving box tests against contact times worked out by hand. A sweep returns whether
 * the shapes meet during the displacement and gives the fraction of it travelled at first contact,
 * 0 when they already overlap. Plain boxes come first, then an oriented box against the faces of a
 * plain one, then the standing overlap with a single face, and last the pairs that look from both
 * boxes and keep the earlier contact.
 */
#include "path/collide_box.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kTol = 1e-4f;
// Half the diagonal of a unit square, so a unit cube turned 45 degrees reaches this far from its
// centre along x and y.
const float kH = std::sqrt(0.5f);

BoundBox box_of(Vector3 lo, Vector3 hi) {
  BoundBox b;
  b.min = lo, b.max = hi;
  return b;
}
// The three edges are full side lengths and the centre is the middle, so the box reaches 0.5 each
// way.
OrientedBox unit_oriented(Vector3 centre) { return {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1), centre}; }
// The unit cube turned 45 degrees about z.
OrientedBox diamond(Vector3 centre) { return {Vector3(kH, kH, 0), Vector3(-kH, kH, 0), Vector3(0, 0, 1), centre}; }

TEST(CollideBoxTest, BoxAgainstBox) {
  const BoundBox a = box_of({0, 0, 0}, {1, 1, 1});
  struct Row {
    const char* what;
    Vector3 d;
    BoundBox b;
    bool hit;
    float t;
  };
  const Row rows[] = {
      {"face to face", {10, 0, 0}, box_of({5, 0, 0}, {6, 1, 1}), true, 0.4f},
      {"smaller target", {10, 0, 0}, box_of({5, 0.2f, 0.2f}, {6, 0.8f, 0.8f}), true, 0.4f},
      {"beside", {10, 0, 0}, box_of({5, 2, 0}, {6, 3, 1}), false, 0},
      {"overlapping", {1, 0, 0}, box_of({0.5f, 0.5f, 0.5f}, {2, 2, 2}), true, 0},
      {"backwards", {-10, 0, 0}, box_of({-6, 0, 0}, {-5, 1, 1}), true, 0.5f},
      {"diagonal onto a corner", {4, 4, 0}, box_of({3, 3, 0}, {4, 4, 1}), true, 0.5f},
      {"short", {3, 0, 0}, box_of({5, 0, 0}, {6, 1, 1}), false, 0},
  };
  // Each time is gap / distance: face to face is (5 - 1) / 10 = 0.4, and the short move covers 3
  // of a gap of 4.
  for (const Row& row : rows) {
    // Starting at -1, outside the range of valid fractions, exposes a hit that leaves t unset.
    float t = -1;
    const bool hit = sweep_box_box(t, a, row.d, row.b);
    EXPECT_EQ(hit, row.hit) << row.what;
    if (hit && row.hit) {
      EXPECT_NEAR(t, row.t, kTol) << row.what;
    }
  }
}

TEST(CollideBoxTest, OrientedBoxAgainstFaces) {
  const BoundBox target = box_of({5, 0, 0}, {6, 1, 1});
  struct Row {
    const char* what;
    OrientedBox box;
    Vector3 d;
    u8 near;
    bool hit;
    float t;
  };
  const Row rows[] = {
      {"flat face on -x", unit_oriented({0.5f, 0.5f, 0.5f}), {10, 0, 0}, 0, true, 0.4f},
      {"vertical edge on -x", diamond({0.5f, 0.5f, 0.5f}), {10, 0, 0}, 0, true, (4.5f - kH) / 10},
      {"edge onto +z",
       {Vector3(kH, 0, kH), Vector3(0, 1, 0), Vector3(-kH, 0, kH), Vector3(5.5f, 0.5f, 5)},
       {0, 0, -10},
       0,
       true,
       (4 - kH) / 10},
      {"beside the face", unit_oriented({0.5f, 2.5f, 0.5f}), {10, 0, 0}, 0, false, 0},
      {"near with the centre inside", unit_oriented({5.5f, 0.5f, 0.5f}), {10, 0, 0}, 1, true, 0},
      {"near with a corner inside", unit_oriented({4.8f, 1.3f, 0.5f}), {0, 10, 0}, 1, true, 0},
      {"flat box onto +z",
       {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 0), Vector3(4.6f, 0.2f, 3)},
       {0, 0, -5},
       0,
       true,
       0.4f},
      {"touching, moving in", unit_oriented({4.5f, 0.5f, 0.5f}), {1, 0, 0}, 0, true, 0},
      {"touching, moving away", unit_oriented({4.5f, 0.5f, 0.5f}), {-1, 0, 0}, 0, false, 0},
  };
  // With near set, a box that already overlaps hits at 0 whichever way it moves. Without it
  // direction matters: the box touching at x = 5 hits when moving in and misses when moving away.
  for (const Row& row : rows) {
    float t = -1;
    const bool hit = sweep_oriented_box_faces(t, row.box, row.d, target, row.near);
    EXPECT_EQ(hit, row.hit) << row.what;
    if (hit && row.hit) {
      EXPECT_NEAR(t, row.t, kTol) << row.what;
    }
  }
}

TEST(CollideBoxTest, OrientedBoxOverlapsAFaceWhereItStands) {
  const Vector3 size(1, 1, 1);
  // The face spans 0 to 1 in its own plane; these two planes are x = 0 and z = 1.
  const PlaneEq minus_x(-1, 0, 0, 0), plus_z(0, 0, 1, -1);
  EXPECT_TRUE(oriented_box_overlaps_face(unit_oriented({-0.5f, 0.5f, 0.5f}), minus_x, size));
  EXPECT_TRUE(oriented_box_overlaps_face(unit_oriented({0.2f, 0.9f, 0.5f}), minus_x, size));
  // This box ends at x = -0.1, short of the plane; the next one crosses the plane but starts at y
  // = 1.5, beyond the face.
  EXPECT_FALSE(oriented_box_overlaps_face(unit_oriented({-0.6f, 0.5f, 0.5f}), minus_x, size));
  EXPECT_FALSE(oriented_box_overlaps_face(unit_oriented({0, 2, 0.5f}), minus_x, size));
  // A diamond off the face's corner (1, 1): no side of the face has all its
  // corners beyond it, but one of the diamond's own sides has the whole face
  // in front.
  EXPECT_FALSE(oriented_box_overlaps_face(diamond({1.4f, 1.4f, 1}), plus_z, size));
  // Along the diagonal the corner is 0.3 * 1.414 = 0.424 from the centre, within the half side of
  // 0.5. At 1.4 it was 0.566, outside.
  EXPECT_TRUE(oriented_box_overlaps_face(diamond({1.3f, 1.3f, 1}), plus_z, size));
}

TEST(CollideBoxTest, PairsOfBoxesWhereOneIsOriented) {
  const BoundBox a = box_of({0, 0, 0}, {1, 1, 1});
  float t = -1;
  // The diamond's vertical edge meets the box's +x face.
  ASSERT_TRUE(sweep_box_oriented_box(t, a, Vector3(10, 0, 0), diamond({5, 0.5f, 0.5f})));
  EXPECT_NEAR(t, (4 - kH) / 10, kTol);
  ASSERT_TRUE(sweep_oriented_box_box(t, diamond({5, 0.5f, 0.5f}), Vector3(-10, 0, 0), a));
  EXPECT_NEAR(t, (4 - kH) / 10, kTol);
  // Seen from the diamond, the box's corner reaches a face only at 0.379,
  // after the diamond's edge has met the box's face.
  ASSERT_TRUE(sweep_oriented_box_oriented_box(t, unit_oriented({0.5f, 0.5f, 0.5f}), Vector3(10, 0, 0),
                                              diamond({5, 0.5f, 0.5f})));
  EXPECT_NEAR(t, (4 - kH) / 10, kTol);
  ASSERT_TRUE(sweep_oriented_box_oriented_box(t, diamond({5, 0.5f, 0.5f}), Vector3(-10, 0, 0),
                                              unit_oriented({0.5f, 0.5f, 0.5f})));
  EXPECT_NEAR(t, (4 - kH) / 10, kTol);
  // Two diamonds meet face to face.
  ASSERT_TRUE(sweep_oriented_box_oriented_box(t, diamond({0, 0, 0}), Vector3(10, 0, 0), diamond({5, 0.3f, 0})));
  // Along the shared face normal the centres are 5.3 * kH apart and close at 10 * kH, meeting at
  // distance 1. Dividing by kH turns that 1 into 2 * kH, so t is about 0.389.
  EXPECT_NEAR(t, (5.3f - 2 * kH) / 10, kTol);
  // The centres stay 2 apart in y, more than the 2 * kH = 1.414 the two diamonds reach together.
  EXPECT_FALSE(sweep_oriented_box_oriented_box(t, diamond({0, 0, 0}), Vector3(10, 0, 0), diamond({5, 2, 0})));
  EXPECT_FALSE(sweep_oriented_box_box(t, diamond({0, 0, 0}), Vector3(0, 0, 10), box_of({3, 3, 3}, {4, 4, 4})));
  // Already overlapping.
  ASSERT_TRUE(sweep_oriented_box_box(t, diamond({0.5f, 0.5f, 0.5f}), Vector3(1, 0, 0), a));
  EXPECT_EQ(t, 0);
}

}  // namespace
