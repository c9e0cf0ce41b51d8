// Harbourton drawn by the city view on the headless device at noon: the
// ground under a fixed camera is drawn, and a car placed there shows in the
// frame's pixels where it stands.
#include <cstdlib>
#include <cstring>

#include "app/sys.h"
#include "app/vga_buf.h"
#include "game/game_clock.h"
#include "gfx/sys3d.h"
#include "scene/view3d.h"
#include "mesh/actor.h"
#include "core/screen_mode.h"
#include "support/back_buffer_pixel.h"
#include "view/view_fixture.h"
#include "world/city/decor.h"
#include "world/traffic/car.h"
#include "world/traffic/car_array.h"
#include "world/traffic/road_piece.h"
#include "world/traffic/road_piece_array.h"

namespace {

using viewtest::CityViewSuite;

constexpr D3DCOLOR kClear = 0xFF0000FFu;  // blue: nothing drawn there

// The frame's colour at (x, y) as 0xRRGGBB.
u32 pixel(i32 x, i32 y) { return kvtest::back_buffer_pixel(x, y); }

class CityPictureTest : public CityViewSuite {
 protected:
  CityPictureTest() : CityViewSuite("city_picture") {}
  void SetUp() override {
    CityViewSuite::SetUp();
    if (!entered()) return;
    if (!sys3d.device) GTEST_SKIP() << "no device";
    colour_.attach(sys3d.back_buffer);
    depth_.attach(sys3d.depth_surface);
    city_view.set_city(record);
    city_view.enter();
    world_view3d.set_viewport(&colour_, &depth_, 0, 0, 639, 479);
    world_view3d.set_projection(1, 20000, 20000);
    world_view3d.set_clear(1, 1, kClear);
    // Objects fade out beyond the view's draw distance; this view draws far.
    saved_draw_distance_ = world_view3d.default_draw_distance;
    world_view3d.default_draw_distance = 20000;
    saved_minute_ = game_clock.minute;
    game_clock.minute = 12 * 60;
    // Every kind of object shown, as the program starts.
    std::memcpy(saved_kinds_, kind_visible, sizeof saved_kinds_);
    std::memset(kind_visible, 1, sizeof kind_visible);
  }
  void TearDown() override {
    if (entered() && sys3d.device) {
      game_clock.minute = saved_minute_;
      world_view3d.default_draw_distance = saved_draw_distance_;
      std::memcpy(kind_visible, saved_kinds_, sizeof saved_kinds_);
      city_view.leave(true, false);
      car_array.deinit();
      colour_.release();
      depth_.release();
    }
    CityViewSuite::TearDown();
  }
  // Looks straight down on (x, y) from `height` and draws one frame.
  u32 frame_at(float x, float y, float height) {
    Camera3D c;
    c.x = x, c.y = y, c.z = 0;
    c.v_dir = 1.5f;
    c.dist = height;
    world_view3d.set_camera(&c);
    city_view.pre_render_chain();
    city_view.render_3d();
    return pixel(320, 240);
  }

 private:
  VgaBuf colour_, depth_;
  float saved_minute_ = 0;
  float saved_draw_distance_ = 0;
  u8 saved_kinds_[kKindCount] = {};
};

TEST_F(CityPictureTest, GroundAndACarAtKnownPixels) {
  ASSERT_TRUE(world_view3d.is_ready());
  RoadPiece* piece = city().road_system ? city().road_system->get_piece(1) : nullptr;
  ASSERT_NE(piece, nullptr);
  // The ground under the road piece is drawn: not the clear colour.
  const u32 ground = frame_at(piece->x, piece->y, 600);
  EXPECT_NE(ground, kClear & 0xFFFFFF);
  // A car placed there covers the ground at the centre of the frame: the
  // frame's pre-render makes its actor.
  ASSERT_GT(car_array.create_car(piece->x, piece->y, piece->z, 1, piece), 0u);
  const u32 with_car = frame_at(piece->x, piece->y, 600);
  EXPECT_NE(with_car, kClear & 0xFFFFFF);
  EXPECT_NE(with_car, ground);
  // Both frames are drawn, the ground a dark grey road and the car red.
  EXPECT_LT(std::abs(int(ground >> 16 & 0xFF) - int(ground & 0xFF)), 16);
  EXPECT_GT(int(with_car >> 16 & 0xFF), int(with_car & 0xFF) + 64);
}

}  // namespace

namespace {

// A decor piece hiding the centre of the screen while the camera moves
// turns see-through, and opaque again once the camera no longer looks
// through it.
TEST_F(CityPictureTest, DecorHidingTheCentreTurnsSeeThrough) {
  const ScreenMode saved_layout = screen_layout;
  screen_layout.width = 640, screen_layout.height = 480;
  Actor* hiding = nullptr;
  for (u32 n : city().decors)
    if (Decor* d = decor_array[n]) {
      city_view.make_decor_actor(*d);
      if (Actor* a = view_actor_list[i32(d->actor)]; a && a->plane && !hiding) hiding = a;
    }
  ASSERT_NE(hiding, nullptr);
  BoundSphere sphere;
  hiding->get_bounding_sphere(sphere, 1);
  CamMan& cam = *city_view.cam_man;
  auto look_at = [&](float x, float y) {
    Camera3D c;
    c.x = x, c.y = y, c.z = sphere.center.z;
    c.v_dir = 1.5f;
    c.dist = 600;
    world_view3d.set_camera(&c);
    cam.current = c;
    cam.update_see_through(&world_view3d);
  };
  look_at(sphere.center.x, sphere.center.y);
  EXPECT_EQ(hiding->combined_alpha(), CamMan::kSeeThroughAlpha);
  EXPECT_EQ(cam.see_through_count(), 1);
  look_at(sphere.center.x, sphere.center.y);  // still hiding: kept, not doubled
  EXPECT_EQ(cam.see_through_count(), 1);
  look_at(sphere.center.x + 3000, sphere.center.y + 3000);
  EXPECT_EQ(hiding->combined_alpha(), CamMan::kOpaqueAlpha);
  EXPECT_EQ(cam.see_through_count(), 0);
  screen_layout = saved_layout;
}

}  // namespace
