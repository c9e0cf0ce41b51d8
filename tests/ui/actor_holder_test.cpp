// The actor holder over real actors loaded from model and animation files:
// the screen-quad set-up of its materials and what it owns and frees.
#include "actor_fixture.h"
#include "scene/actor_holder.h"
#include "scene/view_2d.h"

namespace {

class ActorHolderTest : public ModelActorSuite {};

}  // namespace

TEST_F(ActorHolderTest, AttachBlendsThePlainMaterialsAndReleaseFreesWhatTheActorOwns) {
  kvtest::write_file("MODEL/TRAY.SMO", quad_model(4, 4));
  View2D view;
  ASSERT_TRUE(view.init());
  ActorHolder holder;
  auto* first = new Actor;
  first->def = load_def("TRAY");
  first->init();
  watch(first);
  Plane* mesh = first->plane;
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->material_count, 4);
  const u32 blends[] = {0, 10, 6, 3};
  for (int i = 0; i < 4; ++i) mesh->materials[i].effect = blends[i];
  mesh->materials[2].shade_mode = 0x1234;
  const u32 fourth_shade = mesh->materials[3].shade_mode, fourth_pass = mesh->materials[3].pass;
  mesh->change_flags = 0;
  holder.attach(first);
  EXPECT_EQ(holder.actor(), first);
  for (int i : {0, 1}) {
    EXPECT_EQ(mesh->materials[i].effect, 3u) << i;
    EXPECT_EQ(mesh->materials[i].shade_mode, 0x10022u) << i;
    EXPECT_EQ(mesh->materials[i].pass, 2u) << i;
  }
  EXPECT_EQ(mesh->materials[2].effect, 6u);
  EXPECT_EQ(mesh->materials[2].shade_mode, 0x1234u);
  EXPECT_EQ(mesh->materials[3].shade_mode, fourth_shade);
  EXPECT_EQ(mesh->materials[3].pass, fourth_pass);
  EXPECT_TRUE(mesh->change_flags & Plane::kChangedVertices);
  // The model's own materials stay as they were.
  EXPECT_EQ(first->def->model->main->materials[0].effect, 0u);

  // The same actor again: only the blend change, again.
  mesh->materials[0].effect = 0;
  holder.attach(first);
  EXPECT_EQ(mesh->materials[0].effect, 3u);
  EXPECT_TRUE(events.empty());

  // Another actor, placed in the view's sector: the first goes with its
  // definition; the second leaves the sector on release.
  auto* second = new Actor;
  second->def = load_def("TRAY");
  second->anim_def = new AnimDef;
  second->init();
  second->list_slot = 9;
  watch(second);
  ASSERT_EQ(view.put_actor(10, 10, 0, &second, 0, 0, 0, 1), 1);
  ASSERT_EQ(view.actor_count(), 1);
  holder.attach(second);
  EXPECT_EQ(events, (std::vector<std::string>{"delete 0"}));
  events.clear();
  holder.release();
  EXPECT_EQ(events, (std::vector<std::string>{"delete 9"}));
  EXPECT_EQ(view.actor_count(), 0);
  EXPECT_EQ(holder.actor(), nullptr);
  events.clear();
  holder.release();
  holder.attach(nullptr);
  EXPECT_TRUE(events.empty());
  view.deinit();
}

TEST(ActorHolderEffect, ScreenQuadEffectWords) {
  struct Case {
    u32 effect, want;
  };
  const Case cases[] = {
      {0x20000 | 0x3 | 0x30, 0x20000},  // neither colour 1 or 2 nor alpha 16 or 32
      {0x20000 | 0x1 | 0x20 | 0x400, 0x20021},
      {0x20000 | 0x2 | 0x10, 0x20012},
      {0x10005, 0x10005},
      {0x5, 0x10002},
      {0x1, 0x10002},
  };
  for (const Case& c : cases) EXPECT_EQ(ActorHolder::screen_effect(c.effect), c.want) << c.effect;
}

TEST_F(ActorHolderTest, LoadSetsTheFirstMaterialUpAsAScreenQuad) {
  kvtest::write_file("MODEL/SCREEN.SMO", quad_model(4, 2));
  ActorHolder holder;
  ASSERT_TRUE(holder.load("SCREEN", ""));
  Actor* a = holder.actor();
  EXPECT_EQ(a->anim_def, nullptr);
  EXPECT_EQ(a->get_casts_shadow(), 0);
  EXPECT_EQ(a->get_second_shadow_flag(), 0);
  Plane* mesh = a->plane;
  const Plane* model = a->def->model->main;
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->material_count, 2);
  EXPECT_EQ(mesh->materials[0].effect, 3u);
  EXPECT_EQ(mesh->materials[0].shade_mode, ActorHolder::screen_effect(model->materials[0].shade_mode));
  EXPECT_EQ(mesh->materials[0].pass, 2u);
  // Only the first material, and only the actor's copy.
  EXPECT_EQ(mesh->materials[1].effect, model->materials[1].effect);
  EXPECT_EQ(mesh->materials[1].pass, model->materials[1].pass);
  EXPECT_NE(model->materials[0].pass, 2u);
  EXPECT_TRUE(mesh->change_flags & Plane::kChangedVertices);

  // A second load replaces the held actor.
  watch(a);
  a->list_slot = 5;
  ASSERT_TRUE(holder.load("SCREEN.SMO", nullptr));
  EXPECT_EQ(events, (std::vector<std::string>{"delete 5"}));
  EXPECT_NE(holder.actor(), nullptr);

  // A model that cannot be had: nothing held, nothing kept.
  EXPECT_FALSE(holder.load("NONE", ""));
  EXPECT_EQ(holder.actor(), nullptr);
  holder.play_animation("walk", 0, 0, 0, 0);  // nothing held: nothing played
}

TEST_F(ActorHolderTest, LoadWithAnAnimationHoldsTheSetAndPlaysFromIt) {
  animtest::BoneNames names;
  animtest::TestClock clock;
  kvtest::write_file("MODEL/WALKER.AM1", kvtools::write_model(modeltest::skinned_model(500, 2)));
  kvtest::write_file("MODEL/WALKER.AM3", kvtools::write_am3(kvtools::bone_tree_file({"hip", "leg"}, {-1, 0})));
  kvtools::Am2File flow;
  flow.clips = {{"idle", 0, 0, 1000}, {"walk", 0, 1000, 2000}};
  for (int bone = 0; bone < 2; ++bone)
    flow.tracks.push_back({{}, {kvtools::matrix_key(0, identity_matrix), kvtools::matrix_key(2000, identity_matrix)}});
  kvtest::write_file("ANIM/FLOW.AM2", kvtools::write_am2(flow));
  // The set names the bones in the other order: the model needs a map.
  kvtest::write_file("ANIM/FLOW.AM3", kvtools::write_am3(kvtools::bone_tree_file({"leg", "hip"}, {1, -1})));

  ActorHolder holder;
  ASSERT_TRUE(holder.load("WALKER", "FLOW"));
  Actor* a = holder.actor();
  ASSERT_NE(a->anim_def, nullptr);
  EXPECT_EQ(a->anim_def->state, AnimDef::kLoaded);
  EXPECT_EQ(a->kind, ModelSet::kSkinned);
  ASSERT_NE(a->def->bone_map, nullptr);  // the model was loaded with the set
  EXPECT_EQ(a->def->bone_map[0], 1);
  EXPECT_EQ(a->def->bone_map[1], 0);
  ASSERT_NE(a->plane, nullptr);
  EXPECT_EQ(a->plane->materials[0].pass, 2u);
  AnimDef* set = a->anim_def;
  holder.play_animation("walk", 500, 1, 0, 0);
  EXPECT_EQ(a->anim_def, set);
  EXPECT_EQ(a->anim_index, 2);
  EXPECT_EQ(a->anim_start, 500u);
  EXPECT_EQ(a->anim_loop, 1);
  // Releasing frees the set and the definition with the actor (the heap
  // check of the fixture).
  holder.release();
  EXPECT_EQ(holder.actor(), nullptr);
}
