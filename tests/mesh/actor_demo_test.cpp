// The demo models as definitions and actors: the person driven by the
// person's animation set through a bone map, the tree sprite, the plate
// from its archive, the fan's texture transform and a chair placed in a
// room.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "demo_models_fixture.h"
#include "gfx/tex_tran_res.h"
#include "mesh/actor.h"
#include "mesh/actor_def.h"
#include "mesh/anim_def.h"
#include "mesh/bone_tree.h"
#include "mesh/model_set.h"
#include "mesh/plane.h"
#include "mesh/sprite_def.h"
#include "support/test_support.h"

using meshtest::DemoModels;

namespace {

class DemoActors : public DemoModels {
 protected:
  void TearDown() override {
    tex_tran_res.deinit();
    bone_name_res.deinit();
    DemoModels::TearDown();
  }
};

}  // namespace

TEST_F(DemoActors, ThePersonMapsThePersonSetsBonesOntoItsOwn) {
  bone_name_res.init(kBuiltInBoneNames, kBuiltInBoneNameCount);
  AnimDef set;
  set.load("ANIM\\", "PERSON", false);
  ASSERT_EQ(set.state, AnimDef::kLoaded);
  ActorDef person;
  person.load("MODEL\\INTERIOR\\UNIT\\", "PERSON1", 0, ".AM1", &set, 1);
  ASSERT_NE(person.model->main, nullptr);
  EXPECT_EQ(person.model_kind(), ModelSet::kSkinned);
  EXPECT_NE(person.model->main->lod(1), nullptr);  // PERSON1#2
  ASSERT_NE(person.bone_map, nullptr);
  ASSERT_GE(person.bone_map_count, 17);
  std::vector<i32> map(person.bone_map, person.bone_map + 17);
  std::sort(map.begin(), map.end());
  for (i32 i = 0; i < 17; ++i) EXPECT_EQ(map[size_t(i)], i);  // a permutation
  EXPECT_EQ(person.model->bones_linked, 1u);                  // relative keys

  Actor a;
  a.def = &person;
  a.init();
  ASSERT_NE(a.plane, nullptr);
  EXPECT_NE(a.pose_hints, nullptr);
  EXPECT_EQ(a.plane->node_count, 17);
}

TEST_F(DemoActors, TheTreeSpriteAndThePlateLoad) {
  ActorDef tree;
  tree.load("MODEL\\EXTERIOR\\DECOR\\", "TREE1", 0, ".SPR", nullptr, 0);
  ASSERT_NE(tree.model->sprite, nullptr);
  const SpriteDef& sprite = *tree.model->sprite;
  EXPECT_EQ(sprite.sprite_dir, 8);
  EXPECT_EQ(sprite.bitmap_dir, 5);
  EXPECT_EQ(sprite.find_animation("sway"), 1);
  ASSERT_EQ(sprite.textures.size(), 1);
  ASSERT_NE(sprite.texture(0), nullptr);
  EXPECT_TRUE(sprite.texture(0)->is_loaded());
  // Every moment is a trunk and a crown drawn together; the idle crowns
  // change by time, the sway poses by frame number.
  for (const char* anim : {"idle", "sway"})
    for (i8 dir = 0; dir < 8; ++dir)
      for (u32 t : {0u, 300u, 700u}) {
        SCOPED_TRACE(testing::Message() << anim << " " << int(dir) << " " << t);
        u8 mirrored = 0;
        u16 count = 0;
        ASSERT_GE(sprite.find_frames_by_name(anim, dir, t, &mirrored, &count), 0);
        EXPECT_EQ(count, 2);
        EXPECT_EQ(mirrored, dir >= 5 ? 1 : 0);
      }
  u16 count = 0;
  const i32 early = sprite.find_frames_by_name("idle", 0, 100, nullptr, &count);
  const i32 late = sprite.find_frames_by_name("idle", 0, 600, nullptr, &count);
  EXPECT_NE(sprite.frames[early + 1].x, sprite.frames[late + 1].x);  // another crown
  // The hotspot is at the trunk's foot: the picture stands on the origin.
  EXPECT_EQ(sprite.max_y, 0);
  EXPECT_LT(sprite.min_y, -40);
  ASSERT_NE(tree.model->main, nullptr);
  EXPECT_EQ(tree.model->main->vertex_count, 8);

  // The textures are counted by user: the model set is the first.
  SpriteDef& counted = *tree.model->sprite;
  EXPECT_EQ(counted.texture_users, 1);
  counted.load_textures(0);
  Texture* picture = counted.texture(0);
  counted.release_textures();
  EXPECT_EQ(counted.texture(0), picture);
  counted.release_textures();
  EXPECT_EQ(counted.texture(0), nullptr);
  EXPECT_EQ(counted.texture(-1), nullptr);
  EXPECT_EQ(counted.texture(1), nullptr);
  counted.release_textures();  // no user left: nothing
  EXPECT_EQ(counted.texture_users, 0);

  ActorDef plate;
  plate.load("MODEL\\INTERIOR\\ITEM\\", "PLATE1", 0, nullptr, nullptr, 0);
  ASSERT_NE(plate.model->main, nullptr);
  EXPECT_EQ(plate.model->main->vertex_count, 108);
}

TEST_F(DemoActors, TheFanFindsItsTextureTransformRecord) {
  const std::string source = kvtest::source_dir();
  std::vector<unsigned char> text;
  for (unsigned char c : kvtest::read_file(std::string(source) + "/content/RESOURCE/TEXTRAN/fan.TTI")) {
    if (c == '\n') text.push_back('\r');
    text.push_back(c);
  }
  kvtest::write_file("RESOURCE/TEXTRAN/fan.TTI", text);
  tex_tran_res.init();
  ActorDef fan, chair;
  fan.load("MODEL\\INTERIOR\\ITEM\\", "ceiling_fan", 0, nullptr, nullptr, 0);
  EXPECT_GT(fan.tex_tran_record, 0);
  EXPECT_EQ(fan.tex_tran_record, i32(tex_tran_res.find_model("ceiling_fan", 0)->index));
  chair.load("MODEL\\INTERIOR\\ITEM\\", "CHAIR1", 0, nullptr, nullptr, 0);
  EXPECT_EQ(chair.tex_tran_record, -1);
}

TEST_F(DemoActors, AChairPlacedInTheRoomHasItsWorldSphereThere) {
  ActorDef chair;
  chair.load("MODEL\\INTERIOR\\ITEM\\", "CHAIR1", 0, nullptr, nullptr, 1);
  ASSERT_NE(chair.model->main, nullptr);
  EXPECT_NE(chair.model->main->lod(1), nullptr);  // CHAIR1#2
  const ModelSet& m = *chair.model;
  Actor a;
  a.def = &chair;
  a.init();
  a.set_position_xyz(5, 0, 0);
  a.set_heading(1.0f);
  BoundSphere s;
  a.get_bounding_sphere(s, 1);
  const float c = std::cos(1.0f), n = std::sin(1.0f);
  EXPECT_NEAR(s.center.x, 5 + m.centre[0] * c - m.centre[1] * n, 1e-4);
  EXPECT_NEAR(s.center.y, m.centre[0] * n + m.centre[1] * c, 1e-4);
  EXPECT_NEAR(s.center.z, m.centre[2], 1e-4);
  EXPECT_FLOAT_EQ(s.radius, m.radius);
  EXPECT_GT(m.radius, 0);
}
