// Actors drawn on the headless device: batched against one at a time, the
// flush of a full level, parts grouped by material and in reverse, a faded
// actor blended with the clear colour.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gfx/bound_box.h"
#include "mesh/actor.h"
#include "mesh/actor_def.h"
#include "mesh/model_set.h"
#include "mesh_device.h"

using namespace meshtest;

namespace {

constexpr u32 kRed = 0xFF0000;

// A small red square of clip space at the origin, a chair of the dining set.
Plane* chair_plane(u32 argb = 0xFFFF0000u) {
  auto* p = new Plane(1, 0);
  p->init(4, 2, 1, 1);
  put_quad(*p, 0, 0, -0.98f, -0.05f, -0.92f, 0.05f, argb);
  show_vertex_colours(p->materials[0]);
  p->materials[0].pass = 1;
  p->color = ColorRGBA(255, 255, 255, 255);
  p->materials[0].tint = ColorRGBA(255, 255, 255, 255);
  p->update_opaque_state();
  return p;
}

i32 px(float x) { return i32((x + 1) / 2 * 640); }

class ActorDraw : public MeshDeviceSuite {
 protected:
  void make_chairs(i32 n) {
    const BoundSphere sphere{{-0.95f, 0, 0.5f}, 0.1f};
    def.create_from_plane(chair_plane(), &sphere);
    for (i32 i = 0; i < n; ++i) {
      chairs.push_back(std::make_unique<Actor>());
      Actor& a = *chairs.back();
      a.def = &def;
      a.init();
      a.set_position_xyz(0.1f * float(i), 0, 0);
    }
  }
  ActorDef def;
  std::vector<std::unique_ptr<Actor>> chairs;
};

}  // namespace

TEST_F(ActorDraw, BatchedChairsDrawTheSamePixelsAsOneByOne) {
  make_chairs(17);
  std::vector<u32> single, batched;
  for (auto& a : chairs) a->render(view.handle(), 1);
  for (i32 i = 0; i < 18; ++i) single.push_back(pixel(px(-0.95f + 0.1f * float(i)), 240));
  const size_t single_draws = dev()->draws.size();
  clear_screen();
  dev()->draws.clear();

  ActorBatchList list;
  for (i32 i = 0; i < 16; ++i) ASSERT_EQ(def.queue_draw(chairs[size_t(i)].get(), view.handle(), 1, &list), 1);
  EXPECT_EQ(dev()->draws.size(), 1u);  // a full level draws at once, placed as one mesh
  EXPECT_EQ(def.batch_count[0], 0);
  ASSERT_EQ(def.queue_draw(chairs[16].get(), view.handle(), 1, &list), 1);
  EXPECT_EQ(list.first, &def);
  EXPECT_EQ(def.batch_count[0], 1);
  EXPECT_EQ(chairs[16]->drawn_plane, def.batch_planes[0]);
  def.flush(view.handle(), 1, -1);
  EXPECT_EQ(list.first, nullptr);
  EXPECT_EQ(list.last, nullptr);
  for (i32 i = 0; i < 18; ++i) batched.push_back(pixel(px(-0.95f + 0.1f * float(i)), 240));
  EXPECT_EQ(single_draws, 17u);
  EXPECT_EQ(dev()->draws.size(), 2u);
  EXPECT_EQ(batched, single);
  for (i32 i = 0; i < 17; ++i) EXPECT_EQ(batched[size_t(i)], kRed) << i;
  EXPECT_EQ(batched[17], 0u);
}

TEST_F(ActorDraw, ABatchedScaledActorDrawsAtItsScale) {
  // A square from 0.05 to 0.1 across, scaled 2: it covers 0.1 to 0.2.
  auto* p = chair_plane();
  p->clear_geometry();
  p->init(4, 2, 1, 1);
  put_quad(*p, 0, 0, 0.05f, -0.05f, 0.1f, 0.05f, 0xFFFF0000u);
  show_vertex_colours(p->materials[0]);
  p->materials[0].pass = 1;
  p->update_opaque_state();
  const BoundSphere sphere{{0.075f, 0, 0.5f}, 0.1f};
  def.create_from_plane(p, &sphere);
  Actor a;
  a.def = &def;
  a.init();
  a.set_scale(2);
  const float xs[] = {0.07f, 0.125f, 0.175f, 0.21f};
  a.render(view.handle(), 1);
  std::vector<u32> single, batched;
  for (float x : xs) single.push_back(pixel(px(x), 240));
  clear_screen();
  ActorBatchList list;
  ASSERT_EQ(def.queue_draw(&a, view.handle(), 1, &list), 1);
  def.flush(view.handle(), 1, -1);
  for (float x : xs) batched.push_back(pixel(px(x), 240));
  EXPECT_EQ(single, (std::vector<u32>{0, kRed, kRed, 0}));
  EXPECT_EQ(batched, single);
}

TEST_F(ActorDraw, FadedActorBlendsWithTheClearColour) {
  make_chairs(1);
  Actor& a = *chairs[0];
  // Lit without lights: the emissive colour is what shows.
  a.plane->materials[0].emissive = ColorRGBA(255, 0, 0, 255);
  a.plane->materials[0].diffuse = ColorRGBA(255, 0, 0, 255);
  a.set_alpha_factor(64, 0);
  a.render(view.handle(), 1);
  EXPECT_EQ(pixel(px(-0.95f), 240), 0u);  // translucent now: nothing in the opaque pass
  a.render(view.handle(), 2);
  EXPECT_EQ(dev()->draws.size(), 1u);
  const u32 red = pixel(px(-0.95f), 240) >> 16;
  EXPECT_NEAR(double(red), 64.0, 3.0);
}

TEST_F(ActorDraw, PartsDrawEqualMaterialsTogetherAndReverseDrawsTheLastPartFirst) {
  // Two parts over the same square, red and blue, of one material state
  // apart from the vertex colours; the one drawn last shows.
  ActorDef parts[2];
  for (i32 k = 0; k < 2; ++k) {
    auto* p = new Plane(1, 0);
    p->init(8, 4, 2, 1);
    put_quad(*p, 0, 0, -0.5f, -0.1f, -0.3f, 0.1f, k == 0 ? 0xFFFF0000u : 0xFF0000FFu);
    put_quad(*p, 1, 1, 0.3f, -0.1f, 0.5f, 0.1f, 0xFF00FF00u);
    show_vertex_colours(p->materials[0]);
    show_vertex_colours(p->materials[1]);
    p->materials[1].diffuse = ColorRGBA(1, 2, 3, 4);  // a state of its own
    p->materials[0].pass = p->materials[1].pass = 1;
    const BoundSphere sphere{{0, 0, 0.5f}, 2};
    parts[k].create_from_plane(p, &sphere);
  }
  for (u8 reverse : {0, 1}) {
    SCOPED_TRACE(reverse ? "reverse" : "forward");
    Actor a;
    a.multi_part = 1;
    a.part_defs[0] = &parts[0];
    a.part_defs[1] = &parts[1];
    a.init();
    a.reverse_parts = reverse;
    dev()->draws.clear();
    clear_screen();
    a.render(view.handle(), 1);
    ASSERT_EQ(dev()->draws.size(), 4u);
    // Material 0 of both parts, then material 1 of both.
    EXPECT_EQ(dev()->draws[0].start, dev()->draws[1].start);
    EXPECT_EQ(dev()->draws[2].start, dev()->draws[3].start);
    EXPECT_NE(dev()->draws[0].start, dev()->draws[2].start);
    EXPECT_EQ(pixel(px(-0.4f), 240), reverse ? kRed : 0x0000FFu);
    EXPECT_EQ(pixel(px(0.4f), 240), 0x00FF00u);
  }
}
