// Actor placement: position, matrix and angles, the scale node, and the
// bounding sphere in model and world space.
#include <gtest/gtest.h>

#include <cmath>

#include "actor_test_util.h"
#include "gfx/matrix4.h"
#include "gfx/transform_node.h"
#include "mesh/actor.h"
#include "mesh/model_set.h"
#include "platform/math/mtk.h"
#include "support/recording_seams.h"

using namespace actortest;

namespace {

class ActorPlace : public ::testing::Test {
 protected:
  void SetUp() override {
    define(def, BoundSphere{{1, 0, 0}, 2}, 2);
    actor.def = &def;
    actor.init();
  }

  // The node the root bones hang from.
  TransformNode* bone_parent() const { return actor.plane->bones[0].parent; }

  ActorDef def;
  Actor actor;
};

}  // namespace

TEST_F(ActorPlace, PositionAndMatrixKeepToTheirOwnParts) {
  actor.pose_time = 5;
  actor.set_position_xyz(1, 2, 3);
  EXPECT_EQ(actor.pose_time, 0u);
  Vector3 p;
  actor.get_position(p);
  EXPECT_EQ(p, Vector3(1, 2, 3));

  Matrix4 turn;
  matrix_rotation_zyx(turn, 0.3f, 0.2f, 0.1f);
  turn._41 = 50;  // the translation of the matrix is not taken
  actor.pose_time = 5;
  actor.set_matrix(turn);
  EXPECT_EQ(actor.pose_time, 0u);
  actor.get_position(p);
  EXPECT_EQ(p, Vector3(1, 2, 3));
  Matrix4 m;
  actor.get_matrix(m);
  EXPECT_EQ(m._41, 0);
  EXPECT_EQ(m._43, 0);
  EXPECT_FLOAT_EQ(m._12, turn._12);
  EXPECT_FLOAT_EQ(m._33, turn._33);
  // Without an owner the angles are not split.
  EXPECT_EQ(actor.get_heading(), 0);

  actor.set_position(Vector3(-4, 0, 0));
  Matrix4 world;
  actor.get_world_matrix(world);
  EXPECT_EQ(world._41, -4);
  EXPECT_FLOAT_EQ(world._12, turn._12);
}

TEST_F(ActorPlace, AMatrixIsSplitIntoAnglesForTheOwner) {
  RecordingOwner owner;
  actor.owner = &owner;
  Matrix4 z;
  matrix_rotation_zyx(z, 0.5f, 0, 0);
  actor.set_matrix(z);
  EXPECT_FLOAT_EQ(actor.get_heading(), 0.5f);
  EXPECT_NEAR(actor.get_pitch(), 0, 1e-6);
  EXPECT_NEAR(actor.get_roll(), 0, 1e-6);
  ASSERT_EQ(owner.calls.size(), 3u);
  EXPECT_EQ(owner.calls[0], "heading 0.500000");
  EXPECT_EQ(owner.calls[1].rfind("pitch ", 0), 0u);
  EXPECT_EQ(owner.calls[2].rfind("roll ", 0), 0u);

  // The angles rebuild the same rotation, and each setter keeps the others.
  Matrix4 all;
  matrix_rotation_zyx(all, 0.4f, -0.3f, 0.2f);
  actor.set_matrix(all);
  float h, p, r;
  actor.get_angles(h, p, r);
  EXPECT_NEAR(h, 0.4f, 1e-5);
  EXPECT_NEAR(p, -0.3f, 1e-5);
  EXPECT_NEAR(r, 0.2f, 1e-5);
  actor.set_angles(0, 0, 0);
  actor.set_heading(0.4f);
  actor.set_pitch(-0.3f);
  actor.pose_time = 9;
  actor.set_roll(0.2f);
  EXPECT_EQ(actor.pose_time, 0u);
  Matrix4 m;
  actor.get_matrix(m);
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(m.m[i / 4][i % 4], all.m[i / 4][i % 4], 1e-5) << i;
  EXPECT_EQ(owner.calls.size(), 6u);  // the setters do not call the owner

  // A turn about z alone is the same matrix as the three-angle builder's.
  for (const float h : {0.7f, -2.5f, 3.14159f}) {
    actor.set_angles(h, 0, 0);
    actor.get_matrix(m);
    matrix_rotation_zyx(all, h, 0, 0);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(m.m[i / 4][i % 4], all.m[i / 4][i % 4]) << h << " " << i;
  }
}

TEST_F(ActorPlace, TheScaleNodeStandsBetweenTheActorAndItsBonesOnlyWhileNeeded) {
  for (const float none : {1.00005f, -0.99995f, 1.0f}) {
    actor.set_scale(none);
    EXPECT_EQ(actor.scale_node, nullptr) << none;
    EXPECT_EQ(bone_parent(), actor.node);
  }
  actor.pose_time = 7;
  actor.set_scale(2);
  EXPECT_EQ(actor.pose_time, 7u);  // a scale needs no new pose
  TransformNode* scale_node = actor.scale_node;
  ASSERT_NE(scale_node, nullptr);
  EXPECT_EQ(scale_node->parent, actor.node);
  EXPECT_EQ(bone_parent(), scale_node);
  EXPECT_EQ(scale_node->local._11, 2);
  EXPECT_EQ(scale_node->local._33, 2);
  // A bone's world place is scaled.
  actor.set_position_xyz(10, 0, 0);
  actor.plane->bones[0].local._41 = 1;
  actor.plane->bones[0].invalidate();
  EXPECT_FLOAT_EQ(actor.plane->bones[0].world_matrix()._41, 12);

  actor.set_scale(3);  // a new scale stays on the same node
  EXPECT_EQ(actor.scale_node, scale_node);
  EXPECT_EQ(bone_parent(), scale_node);

  actor.set_scale(1);
  EXPECT_EQ(actor.scale_node, scale_node);  // stays allocated
  EXPECT_EQ(scale_node->parent, nullptr);
  EXPECT_EQ(bone_parent(), actor.node);
  EXPECT_FLOAT_EQ(actor.plane->bones[0].world_matrix()._41, 11);

  actor.set_scale(-2);  // back in the chain
  EXPECT_EQ(scale_node->parent, actor.node);
  EXPECT_EQ(bone_parent(), scale_node);
  actor.deinit();
  EXPECT_EQ(actor.scale_node, nullptr);
}

TEST_F(ActorPlace, TheBoundingSphereInModelAndWorldSpace) {
  actor.set_scale(2);
  actor.set_position_xyz(5, 0, 0);
  actor.set_heading(1.0f);
  BoundSphere s;
  actor.get_bounding_sphere(s, 0);  // model space, unchanged
  EXPECT_EQ(s.center, Vector3(1, 0, 0));
  EXPECT_EQ(s.radius, 2);
  actor.get_bounding_sphere(s, 1);
  EXPECT_NEAR(s.center.x, 5 + 2 * std::cos(1.0f), 1e-5);
  EXPECT_NEAR(s.center.y, 2 * std::sin(1.0f), 1e-5);
  EXPECT_EQ(s.radius, 4);

  // A mirroring scale still gives a sphere of positive size.
  actor.set_scale(-2);
  actor.get_bounding_sphere(s, 1);
  EXPECT_EQ(s.radius, 4);
  EXPECT_NEAR(s.center.x, 5 - 2 * std::cos(1.0f), 1e-5);

  // Under a parent node the world matrix places it.
  actor.set_scale(1);
  TransformNode carrier(nullptr, nullptr);
  carrier.local = identity_matrix;
  carrier.local._43 = 100;
  carrier.invalidate();
  actor.node->set_parent(&carrier);
  actor.get_bounding_sphere(s, 1);
  EXPECT_NEAR(s.center.z, 100, 1e-5);
  actor.node->detach();
}

TEST_F(ActorPlace, AnchorsAndOwnedDefinitionsPlaceTheSphereTheirWay) {
  struct Anchor final : ActorAnchor {
    Vector3 anchor_position() const override { return Vector3(10, 20, 30); }
    void release_anchor() override {}
  } anchor;
  actor.set_position_xyz(5, 0, 0);
  actor.set_scale(2);
  struct Case {
    i32 mode;
    Vector3 centre;
  };
  for (const Case& c : {Case{Actor::kOwnDefBillboard, Vector3(12, 20, 30)},
                        Case{Actor::kOwnDefItem, Vector3(12, 20, 30)}, Case{Actor::kOwnDef, Vector3(2, 0, 0)}}) {
    SCOPED_TRACE(c.mode);
    actor.def_mode = c.mode;
    actor.anchor = &anchor;
    BoundSphere s;
    actor.get_bounding_sphere(s, 1);
    EXPECT_EQ(s.center, c.centre);
    EXPECT_EQ(s.radius, 4);
  }
  actor.def_mode = Actor::kSharedDef;  // the fixture's definition is shared
  actor.anchor = nullptr;
}

TEST(ActorPlaceSprite, ASpritesSphereIsNeitherScaledNorTurned) {
  ActorDef def;
  define(def, BoundSphere{{1, 0, 0}, 2});
  def.model->kind = ModelSet::kSprite;
  Actor a;
  a.def = &def;
  a.init();
  a.set_scale(3);
  a.set_position_xyz(5, 0, 0);
  BoundSphere s;
  a.get_bounding_sphere(s, 1);
  EXPECT_EQ(s.center, Vector3(6, 0, 0));
  EXPECT_EQ(s.radius, 2);
}

TEST(ActorPlacePerson, APersonsSphereFollowsItsAnimatedBody) {
  ActorDef body;
  define(body, BoundSphere{{0, 1, 0}, 1}, 3);
  RecordingOwner person(Actor::kPersonOwner);
  Actor a;
  a.multi_part = 1;
  a.part_defs[0] = &body;
  a.init();
  a.owner = &person;
  a.set_position_xyz(5, 0, 0);
  // Bone 1 walked off to (7, 0, 0) in the world.
  TransformNode& bone = a.shared_nodes[0][1];
  bone.local = identity_matrix;
  bone.local._41 = 2;
  bone.invalidate();
  BoundSphere s;
  a.get_bounding_sphere(s, 1);
  EXPECT_NEAR(s.center.x, 7, 1e-5);
  EXPECT_NEAR(s.center.y, 1, 1e-5);
  // Any other owner: the node's own place.
  RecordingOwner item(3);
  a.owner = &item;
  a.get_bounding_sphere(s, 1);
  EXPECT_NEAR(s.center.x, 5, 1e-5);
}

TEST(ActorPlaceLights, MovingInASectorOfDynamicLightsAsksForNewLights) {
  RecordingMeshSceneSeam seam;
  SeamSwap<MeshSceneSeam> swap(mesh_scene_seam, install_mesh_scene_seam, seam);
  bool dynamic = false;
  seam.on_sector_dynamic_lights = [&](SceneSector*) { return dynamic; };
  ActorDef def;
  define(def, BoundSphere{{0, 0, 0}, 1});
  Actor a;
  a.def = &def;
  a.init();
  a.sector = reinterpret_cast<SceneSector*>(0x40);
  a.light_count_seen = 3;
  a.set_position_xyz(1, 0, 0);
  EXPECT_EQ(a.light_count_seen, 3);
  dynamic = true;
  a.set_position_xyz(2, 0, 0);
  EXPECT_EQ(a.light_count_seen, 0);
  a.sector = nullptr;  // never linked for real
}
