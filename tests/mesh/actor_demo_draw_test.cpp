// The demo actors in motion and drawn headless: the dining set batched and
// one at a time, the walking person with the head on its bone, the door's
// leaf turning, the tree sprite facing the camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "demo_models_fixture.h"
#include "fake_view_seam.h"
#include "gfx/sys3d.h"
#include "gfx/transform_node.h"
#include "mesh/actor.h"
#include "mesh/actor_def.h"
#include "mesh/actor_switches.h"
#include "mesh/anim_def.h"
#include "mesh/bone_tree.h"
#include "mesh/model_set.h"
#include "mesh/plane.h"
#include "mesh/sprite_def.h"
#include "mesh_device.h"
#include "platform/gfx/d3d9.h"
#include "platform/math/mtk.h"
#include "support/recording_seams.h"

using meshtest::DemoModels;

namespace {

class DemoDrawing : public DemoModels {
 protected:
  void SetUp() override {
    DemoModels::SetUp();
    if (IsSkipped()) return;
    shell_.on_game_ms = [this] { return now; };
    shell_.on_last_ms = [this] { return now; };
    sys3d.reset_state_caches();
    const D3DVIEWPORT9 viewport{0, 0, 640, 480, 0.0f, 1.0f};
    sys3d.device->SetViewport(&viewport);
  }

  // Without lights in the test the models show their own colours.
  static void glow(ActorDef& d) {
    Plane* p = d.model->main;
    for (i32 m = 0; m < p->material_count; ++m) {
      p->materials[m].emissive = ColorRGBA(255, 255, 255, 255);
      p->materials[m].shade_mode = 0;
    }
  }
  void TearDown() override {
    bone_name_res.deinit();
    DemoModels::TearDown();
  }

  // A top view of a square of half-size `extent` about the origin: turned
  // half about x, so the camera looks down at the upper faces. The matrices
  // go on the device as the 3D view puts them there before it draws: the
  // planes set only their world.
  void look_down(float extent) {
    view.view = identity_matrix;
    view.view._22 = view.view._33 = -1;
    Matrix4& p = view.projection;
    p = identity_matrix;
    p._11 = p._22 = 1 / extent;
    p._33 = 0.5f / extent;
    p._43 = 0.5f;
    sys3d.view_matrix = view.view;
    sys3d.projection_matrix = view.projection;
    sys3d.device->SetTransform(D3DTS_VIEW, &view.view);
    sys3d.device->SetTransform(D3DTS_PROJECTION, &view.projection);
  }
  // The pixel a point of the world lands on (0xRRGGBB).
  u32 pixel_at(const Vector3& at) const {
    Vector3 v, c;
    point_transform(v, at, view.view);
    point_transform(c, v, view.projection);
    return meshtest::back_buffer_pixel(i32((c.x + 1) * 320), i32((1 - c.y) * 240));
  }

  static void clear() { sys3d.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0); }

  // The vertex positions of a plane as drawn.
  static std::vector<float> positions(Plane& p) {
    i32 size = 0;
    const u8* v = p.get_vertex_data(&size);
    std::vector<float> out;
    for (i32 i = 0; v && i < p.vertex_count; ++i) {
      const auto* f = reinterpret_cast<const float*>(v + size_t(i) * size_t(size));
      out.insert(out.end(), f, f + 3);
    }
    return out;
  }

  u32 now = 0;
  RecordingGfxShellSeam shell_;
  SeamSwap<GfxShellSeam> swap_{gfx_shell_seam, install_gfx_shell_seam, shell_};
  meshtest::FakeViewSeam views;
  meshtest::FakeView view;
};

}  // namespace

TEST_F(DemoDrawing, TheDiningSetLooksTheSameBatchedAndOneByOne) {
  ActorDef table, chair;
  table.load("MODEL\\INTERIOR\\ITEM\\", "TABLE1", 0, nullptr, nullptr, 0);
  chair.load("MODEL\\INTERIOR\\ITEM\\", "CHAIR1", 0, nullptr, nullptr, 0);
  ASSERT_NE(table.model->main, nullptr);
  ASSERT_NE(chair.model->main, nullptr);
  glow(table);
  glow(chair);
  const float r = table.model->radius + chair.model->radius;
  look_down(2 * r);
  std::vector<std::unique_ptr<Actor>> set;
  auto place = [&](ActorDef& d, float x, float y, float heading) {
    set.push_back(std::make_unique<Actor>());
    set.back()->def = &d;
    set.back()->init();
    set.back()->set_position_xyz(x, y, 0);
    set.back()->set_heading(heading);
  };
  place(table, 0, 0, 0);
  place(chair, r, 0, 1.5708f);
  place(chair, -r, 0, -1.5708f);
  place(chair, 0, r, 3.1416f);
  place(chair, 0, -r, 0);

  clear();
  for (i32 pass : {1, 2})
    for (auto& a : set) a->render(view.handle(), pass);
  const std::vector<u32> single = meshtest::back_buffer_pixels();
  // The set shows: the comparison below is about pixels that were drawn.
  EXPECT_GT(std::count_if(single.begin(), single.end(), [](u32 c) { return (c & 0xFFFFFF) != 0; }), 10000);

  clear();
  ActorBatchList list;
  for (i32 pass : {1, 2}) {
    for (auto& a : set)
      if (!a->def->queue_draw(a.get(), view.handle(), pass, &list)) a->render(view.handle(), pass);
    while (list.first) list.first->flush(view.handle(), pass, -1);
  }
  EXPECT_EQ(meshtest::back_buffer_pixels(), single);
}

// Lit from both sides along the view, with their own materials: the table,
// a chair and the person all show lit, not black, at a point of each.
TEST_F(DemoDrawing, TheTableAndChairAreLitLikeThePerson) {
  bone_name_res.init(kBuiltInBoneNames, kBuiltInBoneNameCount);
  AnimDef person_set;
  person_set.load("ANIM\\", "PERSON", false);
  D3DLIGHT9 lights[2] = {};
  i32 slots[2];
  for (int i = 0; i < 2; ++i) {
    lights[i].Type = D3DLIGHT_DIRECTIONAL;
    lights[i].Diffuse = {1, 1, 1, 1};
    lights[i].Direction = {0, 0, i ? 1.0f : -1.0f};
    slots[i] = sys3d.alloc_light_slot();
    ASSERT_GE(slots[i], 0);
    sys3d.device->SetLight(DWORD(slots[i]), &lights[i]);
    sys3d.device->LightEnable(DWORD(slots[i]), TRUE);
    sys3d.light_slots[slots[i]] = &lights[i];
  }
  sys3d.set_render_state(D3DRS_AMBIENT, 0xFF202020u);

  struct Case {
    const char* folder;
    const char* name;
    const char* ext;
    AnimDef* set;
    Vector3 at;  // a point of the model as drawn, facing the camera
  } cases[] = {
      {"MODEL\\INTERIOR\\ITEM\\", "TABLE1", nullptr, nullptr, {6, 7.45f, 12}},       // the top's edge
      {"MODEL\\INTERIOR\\ITEM\\", "CHAIR1", nullptr, nullptr, {2.5f, 4.3f, 5}},      // the seat's edge
      {"MODEL\\INTERIOR\\UNIT\\", "PERSON1", ".AM1", &person_set, {0, 0.2f, 0.8f}},  // the hips
  };
  constexpr D3DCOLOR kBackground = 0xFF0000FFu;
  for (const Case& c : cases) {
    ActorDef d;
    d.load(c.folder, c.name, 0, c.ext, c.set, c.set ? 1 : 0);
    ASSERT_NE(d.model->main, nullptr) << c.name;
    Actor a;
    a.def = &d;
    a.init();
    look_down(2 * d.model->radius);
    sys3d.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
    for (i32 pass : {1, 2}) a.render(view.handle(), pass);
    const u32 p = pixel_at(c.at);
    EXPECT_NE(p, kBackground & 0xFFFFFF) << c.name;
    const u32 brightness = (p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF);
    EXPECT_GT(brightness, 3u * 0x40) << c.name << std::hex << " " << p;
  }
  for (i32 slot : slots) {
    sys3d.device->LightEnable(DWORD(slot), FALSE);
    sys3d.release_light_slot(slot);
  }
  sys3d.set_render_state(D3DRS_AMBIENT, 0);
}

TEST_F(DemoDrawing, ThePersonWalksWithItsHeadAndTheDoorsLeafTurns) {
  bone_name_res.init(kBuiltInBoneNames, kBuiltInBoneNameCount);
  AnimDef person_set, door_set;
  person_set.load("ANIM\\", "PERSON", false);
  door_set.load("ANIM\\", "DOOR1", false);
  ActorDef person, head, door;
  person.load("MODEL\\INTERIOR\\UNIT\\", "PERSON1", 0, ".AM1", &person_set, 1);
  head.load("MODEL\\INTERIOR\\UNIT\\", "HEAD1", 0, nullptr, nullptr, 0);
  door.load("MODEL\\INTERIOR\\ITEM\\", "DOOR1", 0, ".AM1", &door_set, 1);
  ASSERT_NE(person.model->main, nullptr);
  ASSERT_NE(head.model->main, nullptr);
  ASSERT_NE(door.model->main, nullptr);
  glow(person);

  Actor walker, face, leaf;
  walker.def = &person;
  walker.init();
  face.def = &head;
  face.init();
  leaf.def = &door;
  leaf.init();
  ASSERT_GT(walker.plane->node_count, 1);
  face.get_node()->set_parent(&walker.plane->bones[1]);
  walker.play_animation(&person_set, "walk1", now, 1, 0, 0);
  leaf.play_animation(&door_set, "dopening", now, 0, 0, 0);
  EXPECT_NE(walker.anim_index, 0);
  EXPECT_NE(leaf.anim_index, 0);

  look_down(2 * person.model->radius);
  std::vector<std::vector<float>> shapes, leaves;
  std::vector<Vector3> heads;
  std::vector<std::vector<u32>> images;
  for (u32 t : {0u, 500u}) {
    now = t;
    Plane** list = nullptr;
    i32 count = 0;
    leaf.prepare_draw(view.handle(), 1, &list, &count, nullptr);
    leaves.push_back(positions(*list[0]));
    clear();
    walker.render(view.handle(), 1);
    shapes.push_back(positions(*walker.plane));
    images.push_back(meshtest::back_buffer_pixels());
    const Matrix4& m = face.get_node()->world_matrix();
    heads.push_back(Vector3{m._41, m._42, m._43});
  }
  EXPECT_NE(shapes[0], shapes[1]);
  EXPECT_NE(images[0], images[1]);  // different pixels covered
  EXPECT_NE(leaves[0], leaves[1]);
  EXPECT_TRUE(heads[0].x != heads[1].x || heads[0].y != heads[1].y || heads[0].z != heads[1].z);
}

// A street crowd: 40 walking people of two bodies (a guest's of one
// material, a uniformed woman's of two) with their heads on their bones, at different moments of the walk, drawn
// through the batches (merged skinned copies, merged placed heads) and one
// by one. Same pixels, in a fraction of the draws.
TEST_F(DemoDrawing, ACrowdLooksTheSameBatchedAndOneByOne) {
  bone_name_res.init(kBuiltInBoneNames, kBuiltInBoneNameCount);
  AnimDef person_set;
  person_set.load("ANIM\\", "PERSON", false);
  ActorDef bodies[2], heads[2];
  bodies[0].load("MODEL\\INTERIOR\\UNIT\\", "BODY_CUST_M1", 0, ".AM1", &person_set, 1);
  bodies[1].load("MODEL\\INTERIOR\\UNIT\\", "BODY_SUIT_F", 0, ".AM1", &person_set, 1);
  heads[0].load("MODEL\\INTERIOR\\UNIT\\", "HEAD_CUST_M", 0, nullptr, nullptr, 0);
  heads[1].load("MODEL\\INTERIOR\\UNIT\\", "HEAD_CUST_F", 0, nullptr, nullptr, 0);
  for (ActorDef* d : {&bodies[0], &bodies[1], &heads[0], &heads[1]}) {
    ASSERT_NE(d->model->main, nullptr);
    glow(*d);
  }
  ASSERT_GT(bodies[1].model->main->material_count, 1);
  constexpr i32 kSide = 8, kCount = 40;
  const float step = 2.2f * bodies[0].model->radius;
  look_down(step * kSide / 2);
  std::vector<std::unique_ptr<Actor>> crowd;
  for (i32 i = 0; i < kCount; ++i) {
    auto& body = crowd.emplace_back(std::make_unique<Actor>());
    body->def = &bodies[i % 2];
    body->init();
    body->set_position_xyz(step * (float(i % kSide) - kSide / 2 + 0.5f), step * (float(i / kSide) - 2), 0);
    body->set_heading(0.3f * float(i));
    body->play_animation(&person_set, "walk1", u32(37 * i), 1, 0, 0);
    Actor& body_ref = *body;
    auto& head = crowd.emplace_back(std::make_unique<Actor>());
    head->def = &heads[i % 2];
    head->init();
    head->get_node()->set_parent(&body_ref.plane->bones[1]);
  }
  now = 400;
  auto draw = [&](bool batched) {
    clear();
    ActorBatchList list;
    for (auto& a : crowd)
      if (!batched || !a->def->queue_draw(a.get(), view.handle(), 1, &list)) a->render(view.handle(), 1);
    while (list.first) list.first->flush(view.handle(), 1, -1);
    return meshtest::back_buffer_pixels();
  };
  // The heads follow the bodies' bones: the bodies' pose comes first.
  for (size_t i = 0; i < crowd.size(); i += 2) crowd[i]->update_pose(view.handle());
  const u64 at_start = plat::gfx_stats(sys3d.device).draw_calls;
  const std::vector<u32> single = draw(false);
  const u64 single_draws = plat::gfx_stats(sys3d.device).draw_calls - at_start;
  EXPECT_GT(std::count_if(single.begin(), single.end(), [](u32 c) { return (c & 0xFFFFFF) != 0; }), 5000);
  const std::vector<u32> batched = draw(true);
  const u64 batched_draws = plat::gfx_stats(sys3d.device).draw_calls - at_start - single_draws;
  EXPECT_EQ(batched, single);
  // Four models of 20 actors each, two batches of at most two materials.
  EXPECT_GE(single_draws, 120u);
  EXPECT_LE(batched_draws, 16u);

  // Bodies whose bones alone were posed ahead (as the street's heads ask)
  // still draw their new pose, alone and batched: the skin follows when
  // the body is drawn.
  for (bool batched : {false, true}) {
    now += 500;
    for (size_t i = 0; i < crowd.size(); i += 2) crowd[i]->pose_bones(view.handle());
    const std::vector<u32> bones_first = draw(batched);
    for (size_t i = 0; i < crowd.size(); i += 2) {
      crowd[i]->pose_stale = 1;
      crowd[i]->update_pose(view.handle());
    }
    const std::vector<u32> posed_first = draw(false);
    EXPECT_NE(posed_first, single);  // the walk went on
    EXPECT_EQ(bones_first, posed_first) << (batched ? "batched" : "one by one");
  }
}

// Traffic lights whose lamps show their own colours (the model's lamps are
// alike and unlit): batched by look, more than a batch of one look, a few
// with the model's own look, and more looks at once than the batches hold
// (those draw alone). Same pixels as one by one, in fewer draws; then every
// light shows another look and the batches take the new colours.
TEST_F(DemoDrawing, TrafficLightsOfManyLooksLookTheSameBatchedAndOneByOne) {
  ActorDef signal;
  signal.load("MODEL\\EXTERIOR\\TLIGHT\\", "TLIGHT1", 0, nullptr, nullptr, 0);
  ASSERT_NE(signal.model->main, nullptr);
  glow(signal);
  const Plane& model = *signal.model->main;
  ASSERT_GE(model.material_count, 4);
  ASSERT_TRUE(model.materials[1].equals(model.materials[2]));
  constexpr i32 kSide = 7, kCount = kSide * kSide;
  const float step = 1.1f * signal.model->radius;
  look_down(step * kSide / 2);
  std::vector<std::unique_ptr<Actor>> lights;
  for (i32 i = 0; i < kCount; ++i) {
    auto& a = lights.emplace_back(std::make_unique<Actor>());
    a->def = &signal;
    a->init();
    a->set_position_xyz(step * (float(i % kSide) - kSide / 2 + 0.5f), step * (float(i / kSide) - kSide / 2 + 0.5f), 0);
    // Lying down, the lamps' faces to the camera.
    a->set_pitch(-1.5708f);
  }
  // Look 0 is the model's own; look k lights lamp j when bit j - 1 of k is set.
  auto show = [&](Actor& a, i32 look) {
    Plane& p = *a.plane;
    for (i32 j = 1; j < p.material_count; ++j) {
      const bool lit = (look >> (j - 1)) & 1;
      p.materials[j].assign(model.materials[j]);
      if (look > 0)
        p.materials[j].emissive = lit ? ColorRGBA(u8(60 * j), u8(255 - 40 * j), 40, 255) : ColorRGBA(0, 0, 0, 255);
    }
    p.invalidate(Plane::kChangedAll);
  };
  // 20 of look 1, three of the model's, then looks 2 to 10 in turn.
  auto look_of = [](i32 i, i32 shift) { return i < 20 ? 1 + shift : i < 23 ? 0 : 2 + (i + shift) % 9; };
  struct Drawn {
    std::vector<u32> pixels;
    u64 draws;
  };
  auto draw = [&](bool batched) {
    const u64 before = plat::gfx_stats(sys3d.device).draw_calls;
    clear();
    ActorBatchList list;
    for (auto& a : lights)
      if (!batched || !a->def->queue_draw(a.get(), view.handle(), 1, &list)) a->render(view.handle(), 1);
    while (list.first) list.first->flush(view.handle(), 1, -1);
    return Drawn{meshtest::back_buffer_pixels(), plat::gfx_stats(sys3d.device).draw_calls - before};
  };
  for (i32 i = 0; i < kCount; ++i) show(*lights[size_t(i)], 0);
  const Drawn unlit = draw(false);
  for (i32 shift : {0, 3}) {
    for (i32 i = 0; i < kCount; ++i) show(*lights[size_t(i)], look_of(i, shift));
    const Drawn single = draw(false);
    // The lamps show: the looks are what the comparison is about.
    i32 lamp_pixels = 0;
    for (size_t k = 0; k < single.pixels.size(); ++k) lamp_pixels += single.pixels[k] != unlit.pixels[k];
    EXPECT_GT(lamp_pixels, 500) << "shift " << shift;
    const Drawn batched = draw(true);
    EXPECT_EQ(batched.pixels, single.pixels) << "shift " << shift;
    EXPECT_LT(batched.draws * 3, single.draws) << "shift " << shift;
  }
}

// A crowd far off draws the people's farthest level (two boxes a body, a
// head without its nose) in the crowd's batches, the body's level in the
// vertex format of its main mesh; at the nearest detail the levelled models
// look as the same models loaded without their levels, one by one.
TEST_F(DemoDrawing, AFarCrowdDrawsItsFarLevelBatchedAndTheNearestLooksAsBefore) {
  bone_name_res.init(kBuiltInBoneNames, kBuiltInBoneNameCount);
  AnimDef person_set;
  person_set.load("ANIM\\", "PERSON", false);
  constexpr u16 kEveryLevel = ModelSet::kWantLevels;
  ActorDef body[2], head[2];  // [0] without levels, [1] with every level
  for (i32 k = 0; k < 2; ++k) {
    body[k].load("MODEL\\INTERIOR\\UNIT\\", "BODY_CUST_M2", 0, ".AM1", &person_set, k ? kEveryLevel : 0);
    head[k].load("MODEL\\INTERIOR\\UNIT\\", "HEAD_CUST_M", 0, nullptr, nullptr, k ? kEveryLevel : 0);
  }
  for (ActorDef* d : {&body[0], &body[1], &head[0], &head[1]}) {
    ASSERT_NE(d->model->main, nullptr);
    glow(*d);
  }
  Plane* far_body = body[1].model->main->lod(3);  // BODY_CUST_M2#4
  ASSERT_NE(far_body, nullptr);
  ASSERT_NE(head[1].model->main->lod(3), nullptr);
  EXPECT_EQ(body[0].model->main->lod_count, 0);
  EXPECT_EQ(far_body->vertex_format, body[1].model->main->vertex_format);
  for (ActorDef* d : {&body[1], &head[1]})
    for (i32 m = 0; m < d->model->main->lod(3)->material_count; ++m) {
      d->model->main->lod(3)->materials[m].emissive = ColorRGBA(255, 255, 255, 255);
      d->model->main->lod(3)->materials[m].shade_mode = 0;
    }
  constexpr i32 kSide = 6, kCount = 24;
  const float step = 2.2f * body[0].model->radius;
  look_down(step * kSide / 2);
  std::vector<std::unique_ptr<Actor>> crowds[2];
  for (i32 k = 0; k < 2; ++k)
    for (i32 i = 0; i < kCount; ++i) {
      auto& b = crowds[k].emplace_back(std::make_unique<Actor>());
      b->def = &body[k];
      b->init();
      b->set_position_xyz(step * (float(i % kSide) - kSide / 2 + 0.5f), step * (float(i / kSide) - 2), 0);
      b->set_heading(0.3f * float(i));
      b->play_animation(&person_set, "walk1", u32(37 * i), 1, 0, 0);
      Actor& body_ref = *b;
      auto& h = crowds[k].emplace_back(std::make_unique<Actor>());
      h->def = &head[k];
      h->init();
      h->get_node()->set_parent(&body_ref.plane->bones[1]);
    }
  now = 400;
  struct Drawn {
    std::vector<u32> pixels;
    u64 draws, triangles;
  };
  auto draw = [&](i32 k, bool batched) {
    for (size_t i = 0; i < crowds[k].size(); i += 2) crowds[k][i]->update_pose(view.handle());
    const auto before = plat::gfx_stats(sys3d.device);
    clear();
    ActorBatchList list;
    for (auto& a : crowds[k])
      if (!batched || !a->def->queue_draw(a.get(), view.handle(), 1, &list)) a->render(view.handle(), 1);
    while (list.first) list.first->flush(view.handle(), 1, -1);
    const auto after = plat::gfx_stats(sys3d.device);
    return Drawn{meshtest::back_buffer_pixels(), after.draw_calls - before.draw_calls,
                 after.primitives - before.primitives};
  };
  auto covered = [](const std::vector<u32>& px) {
    return std::count_if(px.begin(), px.end(), [](u32 c) { return (c & 0xFFFFFF) != 0; });
  };
  // The nearest detail: the view's fixed level 0.
  view.data.lod_mode = 1, view.data.lod_level = 0;
  const Drawn plain = draw(0, false);
  EXPECT_GT(covered(plain.pixels), 3000);
  EXPECT_EQ(draw(1, true).pixels, plain.pixels);
  // By distance, from 3,000 units: level 3 (from four times the level
  // distance of 500).
  view.data.lod_mode = 0;
  view.data.eye = Vector3(0, 0, 3000);
  const Drawn far = draw(1, true);
  EXPECT_LE(far.draws, 8u);
  EXPECT_LT(far.triangles * 2, plain.triangles);
  // Still a figure a person: about as many pixels as the full models.
  EXPECT_GT(covered(far.pixels) * 2, covered(plain.pixels));

  // Far off, a body poses only the bones its far skin and its head need:
  // bones left holding nothing (a zero matrix) change no pixel.
  // A thing held on the last bone, which the far skin does not use, is
  // carried as before.
  const Matrix4 nothing(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  TransformNode held;
  Matrix4 held_at[2];
  held.set_parent(&crowds[1][0]->plane->bones[crowds[1][0]->plane->node_count - 1]);
  auto far_frame = [&](u8 needed_only, i32* left) {
    pose_far_bones_only = needed_only;
    now += 300;
    for (size_t i = 0; i < crowds[1].size(); i += 2) {
      Actor& body = *crowds[1][i];
      body.pose_stale = 1;
      for (i32 b = 0; b < body.plane->node_count; ++b) {
        body.plane->bones[b].local = nothing;
        body.plane->bones[b].invalidate();
      }
    }
    const Drawn d = draw(1, true);
    held.invalidate();
    held_at[needed_only ? 0 : 1] = held.world_matrix();
    pose_far_bones_only = 1;
    *left = 0;
    for (i32 b = 0; b < crowds[1][0]->plane->node_count; ++b) *left += crowds[1][0]->plane->bones[b].local == nothing;
    return d;
  };
  i32 left_needed = 0, left_all = 0;
  const Drawn needed = far_frame(1, &left_needed);
  now -= 300;
  const Drawn every = far_frame(0, &left_all);
  EXPECT_GT(left_needed, left_all + crowds[1][0]->plane->node_count / 2);
  EXPECT_EQ(needed.pixels, every.pixels);
  EXPECT_GT(covered(needed.pixels) * 2, covered(plain.pixels));
  EXPECT_EQ(held_at[0], held_at[1]);
  EXPECT_NE(held_at[0], nothing);
  held.detach();
}

TEST_F(DemoDrawing, TheTreeSpriteTurnsItsFramesToTheCamera) {
  ActorDef tree;
  tree.load("MODEL\\EXTERIOR\\DECOR\\", "TREE1", 0, ".SPR", nullptr, 0);
  ASSERT_NE(tree.model->sprite, nullptr);
  Actor a;
  a.def = &tree;
  a.init();
  a.play_animation(nullptr, "sway", now, 1, 0, 0);
  EXPECT_EQ(a.anim_index, tree.model->sprite->find_animation("sway"));
  std::vector<std::vector<float>> quads;
  for (float heading : {0.0f, 1.6f}) {
    view.data.camera.yaw = heading;
    view.data.camera.distance = 100;
    Plane** list = nullptr;
    i32 count = 0;
    a.prepare_draw(view.handle(), 1, &list, &count, nullptr);
    ASSERT_EQ(count, 1);
    ASSERT_GT(list[0]->vertex_count, 0);
    quads.push_back(positions(*list[0]));
  }
  EXPECT_NE(quads[0], quads[1]);
}
