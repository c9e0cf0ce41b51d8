#include "path/collide_shape.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "path/collide_overlap.h"

namespace {

constexpr float kCollideShapeTol = 1e-4f;

// A placed actor as the pair tests see it: its node's local matrix is
// scale x rotation (about z) x translation, under an optional parent.
class FakeActor final : public CollideActor {
 public:
  FakeActor(u8 kind, std::array<float, 6> params, Vector3 position, float scale = 1, float turn = 0)
      : kind_(kind), params_(params), scale_(scale) {
    place(position, turn);
  }
  void place(Vector3 position, float turn = 0) {
    Matrix4 rotation;
    matrix_rotation_z(rotation, turn);
    Matrix4 m = identity_matrix;
    m._11 = m._22 = m._33 = scale_;
    matrix_multiply(m, m, rotation);
    matrix_set_translation(m, position);
    node_.local = m;
    node_.invalidate();
  }
  u8 collide_kind() const override { return kind_; }
  const float* collide_params() const override { return params_.data(); }
  float scale() const override { return scale_; }
  TransformNode& transform_node() override { return node_; }

  TransformNode node_;

 private:
  u8 kind_;
  std::array<float, 6> params_;
  float scale_;
};

std::array<float, 6> sphere(float r, Vector3 c = {0, 0, 0}) { return {c.x, c.y, c.z, r, 0, 0}; }
std::array<float, 6> box(float h) { return {-h, -h, -h, h, h, h}; }
std::array<float, 6> cylinder(float r, float height) { return {0, 0, 0, r, height, 0}; }

std::array<float, 6> shape_of(u8 kind, float size) {
  return kind == COLLIDE_SPHERE ? sphere(size) : kind == COLLIDE_BOX ? box(size) : cylinder(size, 2 * size);
}

TEST(CollideShapeTest, TwoSpheresMovingTowardEachOther) {
  FakeActor a(COLLIDE_SPHERE, sphere(1), {0, 0, 0});
  FakeActor b(COLLIDE_SPHERE, sphere(1), {5, 0, 0});
  float t = -1;
  ASSERT_TRUE(CollideShape::sweep_actors(t, a, Vector3(4, 0, 0), b, Vector3(-4, 0, 0)));
  EXPECT_NEAR(t, 0.375f, kCollideShapeTol);
}

TEST(CollideShapeTest, ScaledSphereGoesIntoTheScaledBoxSpace) {
  FakeActor a(COLLIDE_SPHERE, sphere(1), {0, 0, 0}, 2);
  FakeActor b(COLLIDE_BOX, box(1), {10, 0, 0}, 2);
  // In the box's space the sphere has radius 1 at (-5, 0, 0) and moves by
  // (5, 0, 0): it meets the face x = -1 after 3 of the 5.
  float t = -1;
  ASSERT_TRUE(CollideShape::sweep_actors(t, a, Vector3(10, 0, 0), b, Vector3(0, 0, 0)));
  EXPECT_NEAR(t, 0.6f, kCollideShapeTol);
  ASSERT_TRUE(CollideShape::sweep_actors(t, b, Vector3(-10, 0, 0), a, Vector3(0, 0, 0)));
  EXPECT_NEAR(t, 0.6f, kCollideShapeTol);
  EXPECT_FALSE(CollideShape::overlap_actors(a, b));
  a.place({7, 0, 0});
  EXPECT_TRUE(CollideShape::overlap_actors(a, b));
  EXPECT_TRUE(CollideShape::overlap_actors(b, a));
}

TEST(CollideShapeTest, EveryPairOfKinds) {
  // B has twice A's scale and half its model size, and is turned a quarter
  // about z: every pair meets when the centres are 2 apart along x.
  for (u8 ka = COLLIDE_SPHERE; ka <= COLLIDE_CYLINDER; ++ka)
    for (u8 kb = COLLIDE_SPHERE; kb <= COLLIDE_CYLINDER; ++kb) {
      FakeActor a(ka, shape_of(ka, 1), {0, 0, 0});
      FakeActor b(kb, shape_of(kb, 0.5f), {10, 0, 0}, 2, float(M_PI / 2));
      float t = -1;
      ASSERT_TRUE(CollideShape::sweep_actors(t, a, Vector3(6, 0, 0), b, Vector3(-4, 0, 0))) << int(ka) << int(kb);
      EXPECT_NEAR(t, 0.8f, kCollideShapeTol) << int(ka) << int(kb);
      a.place({8.5f, 0, 0});
      EXPECT_TRUE(CollideShape::overlap_actors(a, b)) << int(ka) << int(kb);
      a.place({7.5f, 0, 0});
      EXPECT_FALSE(CollideShape::overlap_actors(a, b)) << int(ka) << int(kb);
    }
}

TEST(CollideShapeTest, TheBoxIsTestedInItsOwnTurnedSpace) {
  // Turned 45 degrees, the box's vertical edge reaches out to 10 - √2.
  FakeActor a(COLLIDE_SPHERE, sphere(1), {0, 0, 0});
  FakeActor b(COLLIDE_BOX, box(1), {10, 0, 0}, 1, float(M_PI / 4));
  float t = -1;
  ASSERT_TRUE(CollideShape::sweep_actors(t, a, Vector3(10, 0, 0), b, Vector3(0, 0, 0)));
  EXPECT_NEAR(t, (9 - std::sqrt(2.f)) / 10, kCollideShapeTol);
  FakeActor c(COLLIDE_CYLINDER, cylinder(1, 2), {0, 0, 0});
  ASSERT_TRUE(CollideShape::sweep_actors(t, b, Vector3(0, 0, 0), c, Vector3(10, 0, 0)));
  EXPECT_NEAR(t, (9 - std::sqrt(2.f)) / 10, kCollideShapeTol);
}

TEST(CollideShapeTest, WithoutMotion) {
  const Vector3 still(0, 0, 0);
  float t = -1;
  FakeActor s1(COLLIDE_SPHERE, sphere(1), {0, 0, 0}), s2(COLLIDE_SPHERE, sphere(1), {1.5f, 0, 0});
  ASSERT_TRUE(CollideShape::sweep_actors(t, s1, still, s2, still));
  EXPECT_EQ(t, 0);
  FakeActor c1(COLLIDE_CYLINDER, cylinder(1, 2), {0, 0, 0}), c2(COLLIDE_CYLINDER, cylinder(1, 2), {1.5f, 0, 0.5f});
  t = -1;
  ASSERT_TRUE(CollideShape::sweep_actors(t, c1, still, c2, still));
  EXPECT_EQ(t, 0);
  // A sphere pressed into the middle of a box's face: only contact made from
  // in front of the face counts when moving, though the two overlap.
  FakeActor b(COLLIDE_BOX, box(1), {0, 0, 0}), pressed(COLLIDE_SPHERE, sphere(1), {1.5f, 0, 0});
  EXPECT_FALSE(CollideShape::sweep_actors(t, pressed, still, b, still));
  EXPECT_TRUE(CollideShape::overlap_actors(pressed, b));
  FakeActor apart(COLLIDE_SPHERE, sphere(1), {3, 0, 0});
  EXPECT_FALSE(CollideShape::sweep_actors(t, s1, still, apart, still));
}

TEST(CollideShapeTest, ActorsWithoutAUsableShapeTakePartInNothing) {
  FakeActor target(COLLIDE_SPHERE, sphere(1), {0, 0, 0});
  const Vector3 still(0, 0, 0);
  float t = -1;
  for (u8 kind : {u8(0), u8(4), u8(255)}) {
    FakeActor other(kind, sphere(1), {0, 0, 0});
    EXPECT_FALSE(CollideShape::sweep_actors(t, other, still, target, still)) << int(kind);
    EXPECT_FALSE(CollideShape::sweep_actors(t, target, still, other, still)) << int(kind);
    EXPECT_FALSE(CollideShape::overlap_actors(other, target)) << int(kind);
    EXPECT_FALSE(CollideShape::overlap_actors(target, other)) << int(kind);
  }
  FakeActor flat(COLLIDE_SPHERE, sphere(1), {0, 0, 0}, 0);
  EXPECT_FALSE(CollideShape::sweep_actors(t, flat, still, target, still));
  EXPECT_FALSE(CollideShape::overlap_actors(target, flat));

  // A box under a world matrix that squashes z flat has no space to enter.
  FakeActor squashed(COLLIDE_BOX, box(1), {0, 0, 0});
  squashed.node_.local._33 = 0;
  squashed.node_.invalidate();
  EXPECT_FALSE(CollideShape::sweep_actors(t, target, Vector3(1, 0, 0), squashed, still));
  EXPECT_FALSE(CollideShape::overlap_actors(squashed, target));
  // A sphere under the same matrix is still used in world space.
  FakeActor squashed_sphere(COLLIDE_SPHERE, sphere(1), {0, 0, 0});
  squashed_sphere.node_.local._33 = 0;
  squashed_sphere.node_.invalidate();
  EXPECT_TRUE(CollideShape::overlap_actors(squashed_sphere, target));

  EXPECT_FALSE(CollideShape::sweep_placeholder(t, BoundSphere{}, still, BoundBox{}));
}

TEST(CollideShapeTest, WorldMatricesAreBroughtUpToDateFirst) {
  // The actor hangs under a group node that has moved since its world
  // matrix was last worked out.
  TransformNode group;
  FakeActor a(COLLIDE_SPHERE, sphere(1), {0, 0, 0});
  a.node_.set_parent(&group);
  a.node_.update_world(true);
  matrix_set_translation(group.local, Vector3(20, 0, 0));
  group.invalidate();
  FakeActor b(COLLIDE_SPHERE, sphere(1), {21.5f, 0, 0});
  EXPECT_TRUE(CollideShape::overlap_actors(a, b));
  a.node_.detach();
}

}  // namespace
