// Panel actor lists and the actor holder over real actors: definitions
// made in memory or loaded from model and animation files written with the
// project's writers, deletions seen through the actors' release callback,
// and a listed model drawn by a 2D view on the headless device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mem.h"
#include "mesh/actor.h"
#include "mesh/actor_def.h"
#include "mesh/anim_def.h"
#include "mesh/anim_test_util.h"
#include "mesh/model_set.h"
#include "mesh/model_test_util.h"
#include "mesh/plane.h"
#include "scene/mesh_scene_link.h"
#include "scene/scene_sector.h"
#include "support/recording_seams.h"
#include "ui/actor_holder.h"
#include "ui/panel_actor_list.h"
#include "ui/view_2d.h"
#include "ui_test_util.h"

namespace {

// What the actors report through their plain-function callbacks.
std::vector<std::string> events;
void log_release(Actor* a) { events.push_back("delete " + std::to_string(a->list_slot)); }
void log_draw(Actor* a, View3D*, i32 pass, Plane**, i32*, TransformNode**) {
  events.push_back("render " + std::to_string(a->list_slot) + " " + std::to_string(pass));
}

// A quad facing the 2D view's camera, `size` across from the origin, drawn
// from both sides; its vertices white.
kvtools::ModelGeometry facing_quad(float size) {
  kvtools::ModelGeometry g;
  const float corners[4][2] = {{0, 0}, {0, size}, {size, size}, {size, 0}};
  for (const auto& c : corners) {
    kvtools::ModelVertex v;
    v.position[0] = c[0], v.position[1] = c[1], v.position[2] = 0;
    v.normal[0] = 0, v.normal[1] = 0, v.normal[2] = -1;
    v.uv[0] = c[0] / size, v.uv[1] = c[1] / size;
    g.vertices.push_back(v);
  }
  g.triangles = {{0, 1, 2}, {0, 2, 3}, {2, 1, 0}, {3, 2, 0}};
  return g;
}

// A static model of one such quad per material.
kvtools::Bytes quad_model(float size, int materials = 1) {
  kvtools::ModelDescription d = modeltest::static_model(501, materials);
  for (kvtools::ModelMaterial& m : d.materials) {
    m.geometry = facing_quad(size);
    for (auto& colour : m.colors)
      for (float& c : colour) c = 1;
  }
  d.bounds[3] = size;
  return kvtools::write_model(d);
}

class ActorLists : public uitest::DeviceSuite {
 protected:
  void SetUp() override {
    DeviceSuite::SetUp();
    events.clear();
    blocks_ = mem.block_count();
  }
  void TearDown() override {
    delete def_;
    def_ = nullptr;
    // Everything the lists and holders made went with them.
    EXPECT_EQ(mem.block_count(), blocks_);
    DeviceSuite::TearDown();
  }
  // A definition of a static model file "MODEL\<name>.SMO".
  ActorDef* load_def(const char* name) {
    auto* def = new ActorDef;
    def->load("MODEL\\", name, 0, nullptr, nullptr, 0);
    return def;
  }
  // The one definition the list tests share, loaded from "MODEL\CUP.SMO".
  ActorDef* cup() {
    if (!def_) {
      kvtest::write_file("MODEL/CUP.SMO", quad_model(2));
      def_ = load_def("CUP");
    }
    return def_;
  }
  static void watch(Actor* a) {
    a->set_release_callback(log_release);
    a->set_draw_callback(log_draw);
  }

  ActorDef* def_ = nullptr;
  u32 blocks_ = 0;
  SeamSwap<MeshSceneSeam> link_{mesh_scene_seam, install_mesh_scene_seam, mesh_scene_link};
};

}  // namespace

TEST_F(ActorLists, SlotsStayAndFreedOnesAreReused) {
  PanelActorList list;
  list.init();
  for (int i = 1; i <= 5; ++i) {
    ASSERT_EQ(list.add(cup()), i);
    watch(list[i]);
  }
  Actor* second = list[2];
  EXPECT_EQ(second->def, cup());
  EXPECT_EQ(second->anim_def, nullptr);
  EXPECT_EQ(second->def_mode, Actor::kSharedDef);  // the list's owner keeps the definition
  ASSERT_NE(second->plane, nullptr);               // initialised: its own copy of the model's mesh
  EXPECT_NE(second->plane, cup()->model->main);
  EXPECT_EQ(list[4]->list_slot, 4);
  list.remove(3);
  EXPECT_EQ(events, (std::vector<std::string>{"delete 3"}));
  for (i32 slot : {0, 3, 6, -1}) {
    EXPECT_EQ(list[slot], nullptr) << slot;
    EXPECT_TRUE(list.is_deleted(slot)) << slot;
  }
  EXPECT_FALSE(list.is_deleted(5));
  EXPECT_EQ(list.add(cup()), 3);
  EXPECT_EQ(list[3]->list_slot, 3);
  EXPECT_EQ(list.size(), 5);

  // An empty slot removed again is not handed out twice.
  list.remove(2);
  list.remove(2);
  list.remove(40);
  EXPECT_EQ(list.add(cup()), 2);
  EXPECT_EQ(list.add(cup()), 6);
  // An empty definition still gives an actor, without a mesh.
  ActorDef empty;
  EXPECT_EQ(list.add(&empty), 7);
  EXPECT_EQ(list[7]->plane, nullptr);
  list.clear();
}

TEST_F(ActorLists, ClearDeletesOnlyLiveActorsLastFirst) {
  {
    PanelActorList list;
    ActorDef empty;  // no mesh: nothing reaches the device, the callbacks still run
    for (int i = 1; i <= 4; ++i) watch(list[list.add(&empty)]);
    list.remove(2);
    events.clear();
    list.render_all(nullptr, 2);
    list.update_all();
    EXPECT_EQ(events, (std::vector<std::string>{"render 4 2", "render 3 2", "render 1 2"}));
    events.clear();
    list.clear();
    EXPECT_EQ(events, (std::vector<std::string>{"delete 4", "delete 3", "delete 1"}));
    EXPECT_EQ(list.size(), 0);
    EXPECT_EQ(list.add(&empty), 1);  // freed slots are forgotten
    watch(list[1]);
    events.clear();
  }
  // The destructor clears.
  EXPECT_EQ(events, (std::vector<std::string>{"delete 1"}));
}

TEST_F(ActorLists, AttachBlendsThePlainMaterialsAndReleaseFreesWhatTheActorOwns) {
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

TEST_F(ActorLists, LoadSetsTheFirstMaterialUpAsAScreenQuad) {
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

TEST_F(ActorLists, AListedModelShowsInThePanelView) {
  View2D view;
  ASSERT_TRUE(view.init());
  ASSERT_TRUE(view.can_render());
  clear_screen(0xFF000000u);
  kvtest::write_file("MODEL/PLATE.SMO", quad_model(40));
  auto* plate = load_def("PLATE");
  // The view has no lights: the preview model draws with the interface's
  // untextured material, which shows its white vertex colour.
  PlaneMaterial& m = plate->model->main->materials[0];
  m.effect = View2D::kBlendAlpha;
  m.shade_mode = View2D::kEffect2D;
  m.pass = 2;
  {
    PanelActorList list;
    const i32 slot = list.add(plate);
    Actor* a = list[slot];
    ASSERT_EQ(view.put_actor(300, 200, 0, &a, 0, 0, 0, 1), 1);
    view.render();
    const std::vector<u32> s = screen();
    int inside = 0, outside = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        if (s[size_t(y) * 640 + size_t(x)] != 0) (x >= 300 && x < 340 && y >= 200 && y < 240 ? inside : outside)++;
    EXPECT_EQ(inside, 40 * 40);
    EXPECT_EQ(outside, 0);
  }
  delete plate;
  view.deinit();
}

TEST_F(ActorLists, LoadWithAnAnimationHoldsTheSetAndPlaysFromIt) {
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
