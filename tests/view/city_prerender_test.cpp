// The pre-render of Harbourton's objects: the stride for cars and
// pedestrians out of sight, new actors updated at once, decor shadows by
// model name, and the object sectors: contained strictly, grown least,
// capped in size and lowered to the terrain.
#include <cmath>
#include <string>
#include <vector>

#include "app/sys.h"
#include "game/tables/animation_res.h"
#include "game/tables/game_play_const.h"
#include "game/tables/model_head_body_res.h"
#include "game/tables/model_res.h"
#include "game/tables/street_light_res.h"
#include "gfx/seams/gfx_shell_seam.h"
#include "gfx/transform_node.h"
#include "mesh/bone_tree.h"
#include "mesh/actor.h"
#include "mesh/anim_def.h"
#include "mesh/plane.h"
#include "scene/billboard.h"
#include "scene/light3d.h"
#include "scene/scene.h"
#include "scene/scene_sector.h"
#include "view/view_fixture.h"
#include "world/city/building.h"
#include "world/city/decor.h"
#include "gfx/texture.h"
#include "gfx/texture_manager.h"
#include "mesh/actor_def.h"
#include "mesh/model_set.h"
#include "game/tables/firm_upgrade_item_res.h"
#include "world/food/supplier_link_array.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/room.h"
#include "world/traffic/car.h"
#include "world/traffic/car_array.h"
#include "core/frame_timer.h"
#include "core/view_focus.h"
#include "scene/view3d.h"
#include "world/traffic/walker.h"
#include "world/traffic/road_piece.h"
#include "world/traffic/street_light.h"
#include "world/traffic/traffic_light.h"
#include "world/traffic/road_res_2.h"
#include "world/traffic/road_piece_array.h"

namespace {

using viewtest::CityViewSuite;

TEST(CityTrafficStride, OutOfSightObjectsAreDueEveryStrideFrames) {
  struct Case {
    i32 count;
    u32 stride;
  };
  for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{19, 1}, Case{20, 1}, Case{39, 1}, Case{40, 2}, Case{200, 10}})
    EXPECT_EQ(CityView::update_stride(c.count), c.stride) << c.count;
  // Under 20 every object is due every frame.
  for (u32 frame = 0; frame < 5; ++frame) EXPECT_TRUE(CityView::update_due(7, frame, 19, false));
  // With 40, object 3 is due on odd frames; visible objects always.
  for (u32 frame = 0; frame < 6; ++frame) {
    EXPECT_EQ(CityView::update_due(3, frame, 40, false), frame % 2 == 1) << frame;
    EXPECT_TRUE(CityView::update_due(3, frame, 40, true));
  }
  // The frame counter wraps without a skip.
  EXPECT_TRUE(CityView::update_due(1, 0xFFFFFFFFu, 40, false));
}

TEST(CityTrafficSound, PedestriansAreHeardWithin2000UnitsOfTheLoweredCamera) {
  View3D view;
  view.eye = Vector3{0, 0, 700};
  view.zoom = 700;  // the camera's height lessened by the zoom: the ground
  struct Case {
    float x, y, z;
    bool heard;
  };
  for (const Case& c : {Case{1999, 0, 0, true}, Case{2000, 0, 0, false}, Case{0, -1999.5f, 0, true},
                        Case{1200, 1200, 900, true}, Case{1200, 1200, 1200, false}}) {
    WorldObject w;
    w.x = c.x, w.y = c.y, w.z = c.z;
    EXPECT_EQ(CityView::walker_heard(view, w), c.heard) << c.x << " " << c.y << " " << c.z;
  }
}

TEST(CityPreRenderShadows, TreesTakeNoShadowsInAnyCase) {
  // The rule is a plain substring test: a street lamp's name holds it too.
  for (const char* name : {"TREE1", "palmtree", "Tree_Oak", "bigTrEe", "STREETLAMP"})
    EXPECT_FALSE(CityView::receives_decor_shadow(name)) << name;
  for (const char* name : {"STATUE1", "TRE_E", "", "fountain"})
    EXPECT_TRUE(CityView::receives_decor_shadow(name)) << name;
  EXPECT_TRUE(CityView::receives_decor_shadow(nullptr));
}

TEST(CityPreRenderUpgrades, LevelsAndVisibility) {
  // Placement to level: a single-storey building keeps its roof at 2.
  struct Level {
    i32 placement;
    bool single;
    i32 level;
  };
  for (const Level& c : {Level{1, false, 1}, Level{2, false, 2}, Level{3, false, 3}, Level{1, true, 1},
                         Level{2, true, 1}, Level{3, true, 2}})
    EXPECT_EQ(CityView::upgrade_level(c.placement, c.single), c.level) << c.placement << " " << c.single;

  struct Shown {
    bool interior, viewed;
    i32 storey, level;
    u8 walls;
    bool made;
  };
  const Shown cases[] = {
      {false, false, 0, 3, 2, true},  // no storey shown
      {false, false, 2, 3, 0, true},  // another restaurant's storey is shown
      {false, true, 2, 1, 0, true},   // below the shown storey
      {false, true, 2, 2, 2, true},   // at the shown storey with walls
      {false, true, 2, 2, 0, false},  // at the shown storey without walls
      {false, true, 2, 3, 2, false},  // above the shown storey
      {true, true, 2, 2, 1, true},    // an interior upgrade at its storey
      {true, true, 2, 2, 0, false},   // ... without walls
      {true, true, 1, 2, 2, false},   // ... at another storey
      {true, false, 0, 1, 2, false},  // ... its restaurant not shown
  };
  for (const Shown& c : cases)
    EXPECT_EQ(CityView::upgrade_shown(c.interior, c.viewed, c.storey, c.level, c.walls), c.made)
        << c.interior << c.viewed << " storey " << c.storey << " level " << c.level << " walls " << int(c.walls);
}

class CityPreRenderTest : public CityViewSuite {
 protected:
  CityPreRenderTest() : CityViewSuite("city_prerender") {}
  void SetUp() override {
    CityViewSuite::SetUp();
    if (!entered()) return;
    city_view.set_city(record);
    city_view.enter();
    saved_draw_count_ = sys.draw_count;
  }
  void TearDown() override {
    if (entered()) {
      city_view.leave(true, false);
      car_array.deinit();
      sys.draw_count = saved_draw_count_;
    }
    CityViewSuite::TearDown();
  }

 private:
  u32 saved_draw_count_ = 0;
};

TEST_F(CityPreRenderTest, DecorActorsFollowTheirModelName) {
  City& c = city();
  ASSERT_FALSE(c.decors.empty());
  i32 made = 0;
  for (u32 number : c.decors) {
    Decor* d = decor_array[number];
    if (!d || !d->info) continue;
    city_view.make_decor_actor(*d);
    Actor* a = view_actor_list[i32(d->actor)];
    if (!a) continue;
    ++made;
    EXPECT_EQ(a->owner_type(), 40);
    EXPECT_EQ(a->second_shadow_level, CityView::receives_decor_shadow(d->info->name) ? 10 : 0) << d->info->name;
    EXPECT_NE(a->sector, nullptr);
    // Made once: a second call keeps the actor.
    const u32 slot = d->actor;
    city_view.make_decor_actor(*d);
    EXPECT_EQ(d->actor, slot);
  }
  EXPECT_GT(made, 0);
}

TEST_F(CityPreRenderTest, DecorActorsTakeTheirTextureSubstitutions) {
  // The demo decor is flat coloured: one decor's model gets a texture on
  // its first material, which a substitution replaces in its actor.
  City& c = city();
  Decor* d = nullptr;
  for (u32 number : c.decors)
    if (Decor* any = decor_array[number]; any && any->info && any->info->get_model()) {
      d = any;
      break;
    }
  ASSERT_NE(d, nullptr);
  Plane* model = d->info->get_model()->model ? d->info->get_model()->model->main : nullptr;
  ASSERT_TRUE(model && model->material_count > 0);
  Texture* wall = texture_manager.get_texture("DUMBWALL", TextureManager::kKind2D, 0, 0);
  Texture* spark = texture_manager.get_texture("Electricity01", TextureManager::kKind2D, 0, 0);
  ASSERT_TRUE(wall && spark);
  Texture* const before = model->materials[0].textures[0];
  model->materials[0].set_texture(0, wall);
  d->set_substitution("no_such_texture", "DUMBWALL");
  d->set_substitution("dumbwall", spark->name);  // names match without regard to case
  city_view.release_actor(i32(d->actor));
  city_view.make_decor_actor(*d);
  Actor* a = view_actor_list[i32(d->actor)];
  ASSERT_TRUE(a && a->plane);
  EXPECT_EQ(a->plane->materials[0].textures[0], spark);
  EXPECT_EQ(model->materials[0].textures[0], wall);  // the model keeps its own
  d->remove_substitution("dumbwall");
  d->remove_substitution("no_such_texture");
  city_view.release_actor(i32(d->actor));
  model->materials[0].set_texture(0, before);
  city_view.make_decor_actor(*d);
  texture_manager.release_texture(wall);
  texture_manager.release_texture(spark);
}

TEST_F(CityPreRenderTest, RestaurantsGetTheirUpgradeModels) {
  // A restaurant of the city fitted with every upgrade item that has a model.
  Firm* firm = some_firm();
  ASSERT_NE(firm, nullptr);
  i32 fitted = 0;
  for (i32 id = 1; id <= firm_upgrade_item_res.record_count(); ++id)
    if (firm_upgrade_item_res[id].get_model()) supplier_link_array.add(id, firm->record_no), ++fitted;
  if (fitted == 0) GTEST_SKIP() << "no upgrade item of the demo data has a model";
  city_view.pre_render();
  i32 made = 0;
  for (u32 slot : firm->link_actors)
    if (Actor* a = view_actor_list[i32(slot)]) {
      ++made;
      EXPECT_EQ(a->owner_type(), 25);
      EXPECT_NE(a->sector, nullptr);
      Vector3 p;
      a->get_position(p);
      EXPECT_GE(p.z, firm->z);
    }
  EXPECT_GT(made, 0);
  // Moving into the restaurant lets its upgrades go.
  city_view.enter_firm_floor(firm->record_no, 1);
  for (u32 slot : firm->link_actors) EXPECT_EQ(view_actor_list[i32(slot)], nullptr);
  supplier_link_array.deinit();
}

TEST_F(CityPreRenderTest, StreetAndTrafficLightsGetTheirModels) {
  City& c = city();
  city_view.pre_render();
  i32 poles = 0, signals = 0;
  for (u32 n : c.street_lights) {
    const StreetLight& l = *street_light_array[i32(n)];
    Actor* a = view_actor_list[l.own.lamp_actor];
    if (!a) continue;
    ++poles;
    EXPECT_EQ(a->owner_type(), 42);
    EXPECT_EQ(a->second_shadow_level, 0);
    EXPECT_NE(a->sector, nullptr);
    // The glow: a billboard beside the pole, its offset turned with the
    // light, in the pole's sector and casting nothing.
    Actor* glow = view_actor_list[l.own.glow_actor];
    ASSERT_NE(glow, nullptr);
    ASSERT_EQ(glow->def_mode, Actor::kOwnDefBillboard);
    const StreetLightInfo& type = street_light_res[l.own.type];
    const float h = l.own.heading;
    const Vector3 quad = static_cast<Billboard*>(glow->anchor)->position;
    EXPECT_NEAR(quad.x, l.own.pos[0] + std::cos(h) * type.glow_x - std::sin(h) * type.glow_y, 1e-3);
    EXPECT_NEAR(quad.y, l.own.pos[1] + std::cos(h) * type.glow_y + std::sin(h) * type.glow_x, 1e-3);
    EXPECT_NEAR(quad.z, l.own.pos[2] + type.glow_z, 1e-3);
    EXPECT_EQ(glow->sector, a->sector);
    EXPECT_EQ(glow->shadow_level, 0);
    EXPECT_EQ(glow->second_shadow_level, 0);
    EXPECT_EQ(glow->plane, static_cast<Billboard*>(glow->anchor)->get_plane());  // the quad turns what is drawn
  }
  for (u32 n : c.traffic_lights)
    if (Actor* a = view_actor_list[traffic_light_array[i32(n)]->actor]) {
      ++signals;
      EXPECT_EQ(a->owner_type(), 44);
    }
  EXPECT_EQ(poles, i32(c.street_lights.size()));
  EXPECT_EQ(signals, i32(c.traffic_lights.size()));
  EXPECT_GT(poles + signals, 0);
}

TEST_F(CityPreRenderTest, RoadPiecesWithLanesGetActors) {
  RoadPieceArray* roads = city().road_system;
  ASSERT_NE(roads, nullptr);
  city_view.pre_render();
  i32 made = 0;
  for (u32 n = 1; n <= roads->count(); ++n) {
    RoadPiece* piece = roads->get_piece(i32(n));
    const bool has_lanes = road_res_2.get_model_lanes(i32(piece->model)) != nullptr;
    Actor* a = view_actor_list[i32(piece->actor)];
    if (!has_lanes) {
      EXPECT_EQ(a, nullptr) << n;
    }
    if (!a) continue;
    ++made;
    EXPECT_EQ(a->owner_type(), 48);
    EXPECT_EQ(a->shadow_level, 0);
    EXPECT_EQ(a->second_shadow_level, 10);
    EXPECT_NE(a->sector, nullptr);
  }
  EXPECT_GT(made, 0);
  // A piece whose model has no lane record is passed over.
  RoadPiece* first = roads->get_piece(1);
  const u32 kept_model = first->model;
  city_view.release_actor(i32(first->actor));
  first->actor = 0;
  first->model = 0xFFFF;
  city_view.pre_render();
  EXPECT_EQ(first->actor, 0u);
  first->model = kept_model;
}

TEST_F(CityPreRenderTest, CarsGetActorsAtOnceThenFollowTheStride) {
  City& c = city();
  // Cars of the demo's car types, placed along the city.
  const i32 wanted = 40;
  ASSERT_NE(c.road_system, nullptr);
  RoadPiece* piece = c.road_system->get_piece(1);
  ASSERT_NE(piece, nullptr);
  for (i32 i = 0; i < wanted; ++i) ASSERT_GT(car_array.create_car(1000.0f + 50 * i, 1000.0f, 0, 1, piece), 0u);
  sys.draw_count = 0;
  city_view.pre_render();
  for (size_t i = 0; i < c.cars.size(); ++i) {
    Car* car = car_array[i32(c.cars[i])];
    Actor* a = view_actor_list[i32(car->actor)];
    ASSERT_NE(a, nullptr) << "car " << i + 1;  // made and updated in its first frame
    Vector3 p;
    a->get_position(p);
    EXPECT_FLOAT_EQ(p.x, car->x);
    EXPECT_NE(a->sector, nullptr);
  }
  // Out of sight, car 3 of 40 moves on in odd frames only.
  ASSERT_EQ(c.cars.size(), size_t(wanted));
  Car* third = car_array[i32(c.cars[2])];
  Actor* a = view_actor_list[i32(third->actor)];
  a->visible = 0;
  for (u32 frame : {2u, 3u}) {
    sys.draw_count = frame;
    third->x += 10;
    city_view.pre_render();
    Vector3 p;
    a->get_position(p);
    EXPECT_EQ(p.x == third->x, frame % 2 == 1) << frame;
  }
  // In sight it moves every frame.
  a->visible = 1;
  sys.draw_count = 4;
  third->x += 10;
  city_view.pre_render();
  Vector3 p;
  a->get_position(p);
  EXPECT_FLOAT_EQ(p.x, third->x);
}

// Pedestrians of the demo's customer look: made and placed in their first
// frame, a head on the body's bone for those with a head model and the
// body's pose evaluated for them only, from the first pose while the clip
// starts later; out of sight, pedestrian 3 of 40 moves on in odd frames.
TEST_F(CityPreRenderTest, PedestriansGetBodiesAndHeadsThenFollowTheStride) {
  animation_res.init();
  model_res.deinit();
  model_res.init();
  const u32 saved_game_ms = sys.game_ms;
  sys.game_ms = 50000;
  City& c = city();
  walker_array.deinit();
  ASSERT_TRUE(c.walkers.empty());
  const i16 cls = model_res.search_class("CUST_M_ADULT");
  const u16 body_model = u16(model_res.search_body("BODY_CUST_M2", cls));
  const u16 head_model = u16(model_res.search_head("HEAD_CUST_M", cls));
  ASSERT_NE(body_model, 0);
  ASSERT_NE(head_model, 0);
  const i32 wanted = 40;
  for (i32 i = 0; i < wanted; ++i) {
    Walker& w = *walker_array[i32(walker_array.add(u16(record)))];
    w.x = 1000.0f + 40 * float(i), w.y = 1000, w.z = 0;
    w.f.look.model_class = u16(cls);
    w.f.look.model = body_model;
    w.f.look.model_set = i % 2 == 0 ? head_model : 0;
    // The actors' clock is the shell's game clock.
    w.f.anim_start = i == 0 ? gfx_shell_seam().game_ms() + 100000 : 0;
  }
  ASSERT_EQ(c.walkers.size(), size_t(wanted));
  sys.draw_count = 0;
  city_view.pre_render();
  for (i32 i = 0; i < wanted; ++i) {
    Walker& w = *walker_array[i32(c.walkers[size_t(i)])];
    Actor* body = view_actor_list[i32(w.f.actor)];
    ASSERT_NE(body, nullptr) << i;
    Vector3 p;
    body->get_position(p);
    EXPECT_FLOAT_EQ(p.x, w.x) << i;
    EXPECT_NE(body->sector, nullptr) << i;
    Actor* head = view_actor_list[i32(w.f.proxy_actor)];
    if (!w.head_model()) {
      EXPECT_EQ(head, nullptr) << i;
      EXPECT_EQ(body->pose_time, 0u) << i;  // no pose of its own
      continue;
    }
    ASSERT_NE(head, nullptr) << i;
    EXPECT_EQ(head->owner_type(), 39);
    EXPECT_EQ(w.proxy.actor, w.f.proxy_actor);
    EXPECT_EQ(head->get_node()->parent, CityView::head_bone(*body));
    EXPECT_EQ(head->sector, body->sector);
    EXPECT_NE(body->pose_time, 0u) << i;  // posed once, so the head follows
  }
  // Drawn, the body takes the pedestrian's place and heading and the
  // pedestrian counts as drawn.
  {
    Walker& w = *walker_array[i32(c.walkers[1])];
    Actor* body = view_actor_list[i32(w.f.actor)];
    w.x += 5, w.angle_x = 1.0f, w.not_drawn = 7;
    BaseView::preview_item_callback(body, &world_view3d, 1, nullptr, nullptr, nullptr);
    Vector3 p;
    body->get_position(p);
    EXPECT_FLOAT_EQ(p.x, w.x);
    EXPECT_FLOAT_EQ(body->get_heading(), 1.0f);
    EXPECT_EQ(w.not_drawn, 0u);
  }
  // A clip marked to hold the head puts it on bone 1 again as it is drawn.
  {
    Walker& w = *walker_array[i32(c.walkers[2])];
    Actor* body = view_actor_list[i32(w.f.actor)];
    Actor* head = view_actor_list[i32(w.f.proxy_actor)];
    ASSERT_GE(body->anim_index, 1);
    AnimClip& clip = body->anim_def->clips[body->anim_index - 1];
    const i32 kept = clip.user_value;
    head->get_node()->set_parent(nullptr);
    BaseView::preview_item_callback(head, &world_view3d, 1, nullptr, nullptr, nullptr);
    EXPECT_EQ(head->get_node()->parent, nullptr);  // an unmarked clip leaves it
    clip.user_value = 1;
    BaseView::preview_item_callback(head, &world_view3d, 1, nullptr, nullptr, nullptr);
    EXPECT_EQ(head->get_node()->parent, CityView::head_bone(*body));
    clip.user_value = kept;
  }
  // A clip that starts later shows its first pose.
  Actor* first = view_actor_list[i32(walker_array[i32(c.walkers[0])]->f.actor)];
  EXPECT_EQ(first->anim_elapsed, 0u);

  // Without bone 1 the head goes on node CUHB, and without that node on none.
  // Bone 1 is looked up in the body model's own tree, whose order the
  // plane's nodes follow.
  ModelSet* model = first->get_actor_def()->model;
  ASSERT_TRUE(model && model->bones);
  EXPECT_EQ(CityView::head_bone(*first), &first->plane->bones[model->bones->find_bone(1)]);
  BoneTree* tree = model->bones;
  const i16 saved_cuhb = cuhb;
  model->bones = nullptr;
  cuhb = 0;
  EXPECT_EQ(CityView::head_bone(*first), &first->plane->bones[0]);
  cuhb = i16(first->plane->node_count);
  EXPECT_EQ(CityView::head_bone(*first), nullptr);
  model->bones = tree;
  cuhb = saved_cuhb;

  Walker& third = *walker_array[i32(c.walkers[2])];
  Actor* a = view_actor_list[i32(third.f.actor)];
  a->visible = 0;
  for (u32 frame : {2u, 3u}) {
    sys.draw_count = frame;
    third.x += 10;
    city_view.pre_render();
    Vector3 p;
    a->get_position(p);
    EXPECT_EQ(p.x == third.x, frame % 2 == 1) << frame;
  }
  // The body's release takes the head hanging on its bones; the next frame
  // makes both again, the head on the new body.
  {
    Walker& w = *walker_array[i32(c.walkers[4])];
    city_view.release_actor(i32(w.f.actor));
    EXPECT_EQ(w.f.actor, 0u);
    EXPECT_EQ(w.f.proxy_actor, 0u);
    city_view.pre_render();
    Actor* body = view_actor_list[i32(w.f.actor)];
    Actor* head = view_actor_list[i32(w.f.proxy_actor)];
    ASSERT_NE(body, nullptr);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->get_node()->parent, CityView::head_bone(*body));
  }
  city_view.leave(true, false);
  walker_array.deinit();
  animation_res.deinit();
  sys.game_ms = saved_game_ms;
}

// Drawn, a car leans with the ground under it and an upgrade stamps its
// record as used.
// Every body (the player's own people's too) and whole-person model of the
// demo as a pedestrian, standing and walking, a body wearing a head of its
// class: its clip is one the demo's animation set holds, and posed at the
// nearest and at the farthest detail it stands upright, its head bone well
// above its feet.
TEST_F(CityPreRenderTest, EveryDemoPedestrianPlaysItsClipStandingUpright) {
  animation_res.init();
  model_res.deinit();
  model_head_body_res.init();  // the player's own people of the demo too
  model_res.init();
  const u32 saved_game_ms = sys.game_ms;
  sys.game_ms = 50000;
  City& c = city();
  walker_array.deinit();
  struct Look {
    i16 cls;
    u16 body, unique, head;
    std::string name;
  };
  // A body wears the first head of its class.
  const auto head_of = [](i16 cls) {
    for (i32 h = 1; h <= model_res.head_count(); ++h)
      if (model_res.get_head(h)->model_class == cls) return u16(h);
    return u16(0);
  };
  std::vector<Look> looks;
  for (i32 i = 1; i <= model_res.body_count(); ++i)
    if (const ModelBodyInfo* b = model_res.get_body(i))
      looks.push_back({b->model_class, u16(i), 0, head_of(b->model_class), b->name});
  for (i32 i = 1; i <= model_res.unique_count(); ++i)
    if (const ModelUniqueInfo* u = model_res.get_unique(i)) looks.push_back({u->model_class, 0, u16(i), 0, u->name});
  ASSERT_GT(looks.size(), 10u);
  for (u8 state : {u8(0), u8(1)})
    for (size_t i = 0; i < looks.size(); ++i) {
      Walker& w = *walker_array[i32(walker_array.add(u16(record)))];
      w.x = 1000.0f + 40 * float(i), w.y = 1000.0f + 200 * float(state), w.z = 0;
      w.f.look.model_class = u16(looks[i].cls);
      w.f.look.model = looks[i].body;
      w.f.look.unique_model = looks[i].unique;
      w.f.look.model_set = looks[i].head;
      w.f.anim_order = state;
      w.f.anim_start = 0;
    }
  sys.draw_count = 0;
  city_view.pre_render();
  const i16 saved_lod[2] = {world_view3d.lod_mode, world_view3d.lod_level};
  // The nearest detail and the farthest.
  for (const i32 level : {0, 3}) {
    world_view3d.lod_mode = 1, world_view3d.lod_level = i16(level);
    size_t i = 0;
    for (u32 n : c.walkers) {
      Walker& w = *walker_array[i32(n)];
      const std::string& name = looks[i++ % looks.size()].name;
      const std::string what =
          name + (w.f.anim_order ? " walking" : " standing") + " at detail " + std::to_string(level);
      Actor* body = view_actor_list[i32(w.f.actor)];
      ASSERT_NE(body, nullptr) << what;
      ASSERT_NE(body->anim_def, nullptr) << what;
      EXPECT_GE(body->anim_index, 1) << what;
      ASSERT_NE(body->plane, nullptr) << what;
      body->pose_stale = 1;
      body->pose_bones(&world_view3d);
      TransformNode* head = CityView::head_bone(*body);
      ASSERT_NE(head, nullptr) << what;
      Vector3 at;
      body->get_position(at);
      EXPECT_GT(head->world_matrix()._43 - at.z, 50.0f) << what;
    }
  }
  world_view3d.lod_mode = saved_lod[0], world_view3d.lod_level = saved_lod[1];
  // The actors go before the models they show.
  city_view.leave(true, false);
  walker_array.deinit();
  model_res.deinit();
  model_head_body_res.deinit();
  model_res.init();
  animation_res.deinit();
  sys.game_ms = saved_game_ms;
}

TEST_F(CityPreRenderTest, TheDrawCallbackLeansCarsAndStampsUpgrades) {
  City& c = city();
  RoadPiece* piece = c.road_system->get_piece(1);
  ASSERT_GT(car_array.create_car(5500, 6000, 0, 1, piece), 0u);
  city_view.pre_render();
  Car& car = *car_array[i32(c.cars.back())];
  Actor* a = view_actor_list[i32(car.actor)];
  ASSERT_NE(a, nullptr);
  car.angle_x = 0.3f;
  // The tile under the car rises to the east.
  const i32 tx = i32(car.x / 256), ty = i32(car.y / 256);
  float& east = c.corner(tx + 1, ty)->height;
  float& north_east = c.corner(tx + 1, ty + 1)->height;
  const float kept[2] = {east, north_east};
  east += 64, north_east += 64;
  BaseView::preview_item_callback(a, &world_view3d, 1, nullptr, nullptr, nullptr);
  const float heading = 0.3f + 1.5707964f;
  float z = 0, pitch = 0, roll = 0;
  c.ground_height_and_tilt(car.x, car.y, z, heading, pitch, roll);
  EXPECT_FLOAT_EQ(a->get_heading(), heading);
  EXPECT_FLOAT_EQ(a->get_pitch(), pitch);
  EXPECT_FLOAT_EQ(a->get_roll(), roll);
  EXPECT_TRUE(pitch != 0 || roll != 0);
  east = kept[0], north_east = kept[1];

  Firm* firm = some_firm();
  ASSERT_NE(firm, nullptr);
  ASSERT_GT(firm->link_count(), 0);
  ASSERT_FALSE(firm->link_actors.empty());
  Actor* upgrade = view_actor_list[i32(firm->link_actors[0])];
  ASSERT_NE(upgrade, nullptr);
  FirmUpgradeItem& item = firm_upgrade_item_res[supplier_link_array[firm->get_supplier_link(1)]->item];
  item.touched_at = 12345;
  BaseView::preview_item_callback(upgrade, &world_view3d, 1, nullptr, nullptr, nullptr);
  EXPECT_EQ(item.touched_at, frame_timer.last_time());
}

class CitySectorsTest : public CityPreRenderTest {};

BoundBox box_of(float x1, float y1, float z1, float x2, float y2, float z2) {
  BoundBox b;
  b.min = Vector3{x1, y1, z1};
  b.max = Vector3{x2, y2, z2};
  return b;
}

TEST_F(CitySectorsTest, ContainedStrictlyGrownLeastOrNew) {
  City& c = city();
  const BoundBox first = box_of(1000, 1000, 100, 1100, 1100, 200);
  SceneSector* s1 = city_view.object_sector_for(c, first);
  ASSERT_NE(s1, nullptr);
  EXPECT_FLOAT_EQ(s1->box.max.x, 1100);
  // A new sector's bottom is the lowest terrain corner under its tiles.
  EXPECT_LE(s1->box.min.z, 100);

  // Strictly inside: the same sector, unchanged.
  const BoundBox grown_once = s1->box;
  EXPECT_EQ(city_view.object_sector_for(c, box_of(1010, 1010, 150, 1090, 1090, 190)), s1);
  EXPECT_EQ(s1->box.max.x, grown_once.max.x);
  // Touching a side exactly is not inside: the sector grows.
  EXPECT_EQ(city_view.object_sector_for(c, box_of(1010, 1010, 150, 1100, 1090, 190)), s1);
  EXPECT_EQ(s1->box.max.x, 1100);
  EXPECT_EQ(city_view.object_sector_for(c, box_of(1010, 1010, 150, 1120, 1090, 190)), s1);
  EXPECT_FLOAT_EQ(s1->box.max.x, 1120);

  // Too far: a union longer than 3,635.2 units is never formed.
  SceneSector* s2 = city_view.object_sector_for(c, box_of(4700, 1000, 100, 4800, 1100, 200));
  EXPECT_NE(s2, s1);
  EXPECT_FLOAT_EQ(s1->box.max.x, 1120);
}

TEST_F(CitySectorsTest, EqualGrowthGoesToTheEarlierSector) {
  City& c = city();
  SceneSector* a = city_view.object_sector_for(c, box_of(1000, 1000, 100, 1100, 1100, 200));
  // Far enough to need a sector of its own, then moved beside the first.
  SceneSector* b = city_view.object_sector_for(c, box_of(1000, 6000, 100, 1100, 6100, 200));
  ASSERT_NE(a, b);
  // Make the two boxes alike, then ask for a box halfway between them.
  const float za = a->box.min.z, zb = b->box.min.z;
  const float bottom = std::min(za, zb);
  a->box = box_of(1000, 1000, bottom, 1100, 1100, 200);
  b->box = box_of(1000, 2000, bottom, 1100, 2100, 200);
  SceneSector* chosen = city_view.object_sector_for(c, box_of(1000, 1500, 150, 1100, 1600, 190));
  EXPECT_EQ(chosen, a);
}

TEST_F(CitySectorsTest, TheCitysEdgeClampsTheTerrainRectangle) {
  City& c = city();
  // Entirely outside the city: the rectangle is empty and the box keeps
  // its own bottom.
  SceneSector* out = city_view.object_sector_for(c, box_of(-3000, -3000, 55, -2000, -2000, 80));
  ASSERT_NE(out, nullptr);
  EXPECT_FLOAT_EQ(out->box.min.z, 55);
  // Straddling the edge: the tiles inside the city give the bottom.
  SceneSector* edge = city_view.object_sector_for(c, box_of(-100, 500, 5000, 100, 600, 5100));
  ASSERT_NE(edge, nullptr);
  EXPECT_LT(edge->box.min.z, 5000);
}

}  // namespace

namespace {

class CityInteriorSectorsTest : public CityPreRenderTest {
 protected:
  // The shown storey of a restaurant of the city, its sectors not yet made.
  Floor* show_storey() {
    firm = some_firm();
    if (!firm) return nullptr;
    city_view.enter_firm_floor(firm->record_no, 1);
    return city_view.get_floor();
  }
  Firm* firm = nullptr;
};

TEST_F(CityInteriorSectorsTest, StoreyRoomAndItemSectorsWithTheirLights) {
  Floor* f = show_storey();
  ASSERT_NE(f, nullptr);
  Scene* scene = city().get_scene();
  // Rooms without walls share the storey's sector: two sectors in all.
  std::vector<std::pair<Room*, i16>> kinds;
  for (i32 i = 1; i <= f->room_count(); ++i)
    if (Room* r = room_array[f->get_room(i)]) kinds.emplace_back(r, r->kind), r->kind = Room::kNoWalls;
  firm->set_ambient(0.45f);
  const i32 before = scene->get_sector_count();
  city_view.build_interior_sectors();
  EXPECT_EQ(scene->get_sector_count(), before + 2);
  auto* storey = static_cast<SceneSector*>(f->light_sectors[0]);
  auto* items = static_cast<SceneSector*>(f->light_sectors[1]);
  ASSERT_NE(storey, nullptr);
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(storey->priority, -1);
  ASSERT_EQ(storey->get_light_count(), 4);
  ASSERT_EQ(items->get_light_count(), 4);
  const float intensities[4] = {0.45f, 0.45f, 0.5f, 0.5f};
  const u8 colours[4] = {153, 153, 127, 127};
  for (i32 i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(storey->get_light(i)->intensity, intensities[i]) << i;
    EXPECT_EQ(storey->get_light(i)->color.r, colours[i]) << i;
    EXPECT_EQ(storey->get_light(i)->shadow_level, i % 2 == 0 ? 1 : 0) << i;
    EXPECT_FLOAT_EQ(items->get_light(i)->intensity, storey->get_light(i)->intensity) << i;
  }
  EXPECT_EQ(city_view.get_room_sector(0), storey);
  // Built once: a second call adds nothing.
  city_view.build_interior_sectors();
  EXPECT_EQ(scene->get_sector_count(), before + 2);

  // Refresh bits that drop nothing, and a view without a city, keep them.
  for (i32 bits : {0, 2 | 4 | 32}) {
    city_view.refresh(bits);
    EXPECT_EQ(f->light_sectors[0], storey) << bits;
  }
  const i16 shown = city_view.city;
  city_view.city = 0;
  city_view.refresh(8);
  EXPECT_EQ(f->light_sectors[0], storey);
  city_view.city = shown;

  // Bit 8 drops them; the next build makes fresh lights with today's ambient.
  city_view.refresh(8);
  EXPECT_EQ(f->light_sectors[0], nullptr);
  EXPECT_EQ(f->light_sectors[1], nullptr);
  EXPECT_EQ(scene->get_sector_count(), before);
  firm->set_ambient(0.2f);
  city_view.build_interior_sectors();
  storey = static_cast<SceneSector*>(f->light_sectors[0]);
  ASSERT_NE(storey, nullptr);
  EXPECT_FLOAT_EQ(storey->get_light(0)->intensity, 0.2f);
  for (auto& [r, kind] : kinds) r->kind = kind;
  city_view.refresh(8);
}

}  // namespace

namespace {

// The world's step as the shell runs it each frame, on the loaded city: the
// steps run in the view's order without touching what the view shows.
TEST_F(CityPreRenderTest, TheWorldsStepRunsOnTheShownCity) {
  const ViewFocus before = view_focus();
  for (int frame = 0; frame < 5; ++frame) {
    sys.last_ms += 16, sys.game_ms += 16, ++sys.draw_count;
    city_view.process();
    city_view.pre_render();
  }
  EXPECT_EQ(world_view3d.scene, city().get_scene());
  EXPECT_EQ(view_focus().city, before.city);
  for (u32 n : city().walkers) EXPECT_NE(view_actor_list[i32(walker_array[i32(n)]->f.actor)], nullptr);
}

}  // namespace
