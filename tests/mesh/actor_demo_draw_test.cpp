// The demo actors in motion and drawn headless: the dining set batched and
// one at a time, the walking person with the head on its bone, the door's
// leaf turning, the tree sprite facing the camera.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "demo_models_fixture.h"
#include "fake_view_seam.h"
#include "gfx/sys3d.h"
#include "gfx/transform_node.h"
#include "mesh/actor.h"
#include "mesh/actor_def.h"
#include "mesh/anim_def.h"
#include "mesh/bone_tree.h"
#include "mesh/model_set.h"
#include "mesh/plane.h"
#include "mesh/sprite_def.h"
#include "mesh_device.h"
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
  // half about x, so the camera looks down at the upper faces.
  void look_down(float extent) {
    view.view = identity_matrix;
    view.view._22 = view.view._33 = -1;
    Matrix4& p = view.projection;
    p = identity_matrix;
    p._11 = p._22 = 1 / extent;
    p._33 = 0.5f / extent;
    p._43 = 0.5f;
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

  clear();
  ActorBatchList list;
  for (i32 pass : {1, 2}) {
    for (auto& a : set)
      if (!a->def->queue_draw(a.get(), view.handle(), pass, &list)) a->render(view.handle(), pass);
    while (list.first) list.first->flush(view.handle(), pass, -1);
  }
  EXPECT_EQ(meshtest::back_buffer_pixels(), single);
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
