// The city view's camera limits and placements on Harbourton with the demo's
// MOUSELIM values, and the pointer on a storey's cells and walls.
#include <cmath>
#include <cstring>
#include <numbers>

#include "core/screen_mode.h"
#include "game/tables/game_play_res.h"
#include "platform/math/mtk.h"
#include "support/test_support.h"
#include "view/city_input_fixture.h"
#include "view/city_view_camera.h"
#include "world/city/building.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_customer.h"
#include "world/unit/unit_types.h"

namespace {

using viewtest::CityInputSuite;

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kDegree = kPi / 180;
// The demo's limits: inside a restaurant, then outside.
constexpr float kMinVIn = 20 * kDegree, kMinVOut = 15 * kDegree, kMaxVOut = 85 * kDegree;
constexpr float kMinDistOut = 600, kMaxDistOut = 9000, kMaxDistIn = 1200;
constexpr float kMarginIn = 128, kMarginOut = 512;

class CityCameraTest : public CityInputSuite {
 protected:
  CityCameraTest() : CityInputSuite("city_camera") {}
  void TearDown() override {
    if (entered()) {
      city_view.mode = ViewMode(ViewMode::kCity);
      city_view.camera_follow_unit(0, CityView::kFollowDistance, CityView::kFollowAngle);
      if (unit) unit_array.del(unit);
      register_unit_class(kUnitCustomer, nullptr);
    }
    CityInputSuite::TearDown();
  }
  static Camera3D camera(float x, float y, float z, float h, float v, float dist) {
    Camera3D c;
    c.x = x, c.y = y, c.z = z, c.h_dir = h, c.v_dir = v, c.dist = dist;
    return c;
  }
  // A point of storey `s` (cells of 16) in the world.
  static D3DVECTOR storey_point(const Floor& s, float x, float y, float z) {
    D3DMATRIX m;
    std::memcpy(&m, s.world_matrix, sizeof m);
    D3DVECTOR p{x, y, z};
    point_transform(p, m);
    return p;
  }
  // The screen pixel of a world point.
  static bool on_screen(const D3DVECTOR& p, i32& sx, i32& sy) {
    i32 vx = 0, vy = 0;
    return world_view3d.project_point(p, &vx, &vy, nullptr) && world_view3d.viewport_to_screen(vx, vy, &sx, &sy);
  }
  i32 unit = 0;
};

TEST_F(CityCameraTest, AnglesWrapBeforeTheClampsAndEditorModesOnlyWrap) {
  Camera3D c = camera(4096, 4096, 55, 5 * kPi, 3.5f * kPi, 20000);
  c.type = 1, c.roll = 0.3f, c.field = 2, c.ortho_scale = 3;
  city_view.mode = ViewMode(12);
  Camera3D editor = c;
  EXPECT_TRUE(city_view.limit_camera(editor));
  EXPECT_NEAR(editor.v_dir, -kPi / 2, 1e-5);
  EXPECT_NEAR(std::fabs(editor.h_dir), kPi, 1e-5);
  EXPECT_EQ(editor.dist, 20000);
  EXPECT_EQ(editor.z, 55);
  EXPECT_EQ(editor.type, 0);
  EXPECT_EQ(editor.roll, 0);
  EXPECT_EQ(editor.field, 1.0f);
  EXPECT_EQ(editor.ortho_scale, 1.0f);
  // Out of the editor the wrapped angle is clamped, the distance too, the
  // target lowered to the ground.
  city_view.mode = ViewMode(ViewMode::kCity);
  Camera3D game = c;
  city_view.limit_camera(game);
  EXPECT_NEAR(game.v_dir, kMinVOut, 1e-5);
  EXPECT_EQ(game.dist, kMaxDistOut);
  EXPECT_EQ(game.z, 0);
  Camera3D steep = camera(4096, 4096, 0, 0, 1.55f, 100);
  city_view.limit_camera(steep);
  EXPECT_NEAR(steep.v_dir, kMaxVOut, 1e-5);
  EXPECT_EQ(steep.dist, kMinDistOut);
  // A limited camera stays as it is.
  EXPECT_FALSE(city_view.limit_camera(steep));
  // Far out, and not finite: no endless turning.
  EXPECT_NEAR(wrap_angle(1e9f), std::remainder(1e9f, 2 * kPi), 1e-3);
  EXPECT_TRUE(std::isinf(wrap_angle(INFINITY)));
}

TEST_F(CityCameraTest, TheCitysPlanesHoldTheTargetAndFollowingKeepsDistanceAndHeight) {
  const float edge = float(city().size_x) * 256 + kMarginOut;
  Camera3D out = camera(edge + 2000, 4096, 30, 0, 0.8f, 1000);
  city_view.limit_camera(out);
  EXPECT_NEAR(out.x, edge, 0.5);
  EXPECT_NEAR(out.y, 4096, 0.5);
  Camera3D corner = camera(-5000, -700, 0, 0, 0.8f, 1000);
  city_view.limit_camera(corner);
  EXPECT_NEAR(corner.x, -kMarginOut, 0.5);
  EXPECT_NEAR(corner.y, -kMarginOut, 0.5);
  Camera3D inside = camera(1000, 2000, 0, 0, 0.8f, 1000);
  EXPECT_FALSE(city_view.limit_camera(inside));
  // A followed unit: the distance and the height stay.
  register_customer_class();
  unit = unit_array.add(kUnitCustomer);
  ASSERT_GT(unit, 0);
  city_view.camera_follow_unit(unit, 200, 0.376f);
  ASSERT_EQ(city_view.followed_unit(), unit);
  Camera3D followed = camera(1000, 2000, 36, 0, 0.8f, 150);
  city_view.limit_camera(followed);
  EXPECT_EQ(followed.dist, 150);
  EXPECT_EQ(followed.z, 36);
}

TEST_F(CityCameraTest, InsideTheTargetStaysInTheBuildingAndTheEyeWhenBound) {
  Firm* f = some_firm();
  ASSERT_NE(f, nullptr);
  city_view.enter_firm_floor(f->record_no, 1);
  const float half = float(f->width()) * 128 + kMarginIn;
  // Far east of the building, looking west (the eye further east).
  const float c = std::cos(f->angle_x), s = std::sin(f->angle_x);
  auto world = [&](float lx, float ly) { return std::pair{f->x + lx * c - ly * s, f->y + lx * s + ly * c}; };
  auto local_x = [&](const Camera3D& cam) { return (cam.x - f->x) * c + (cam.y - f->y) * s; };
  const auto [wx, wy] = world(half + 3000, 0);
  Camera3D far = camera(wx, wy, 999, f->angle_x + kPi, kPi / 4, 800);
  CameraLimits loose = camera_limits();
  loose.bound_eye_inside = false;
  Camera3D target_only = far;
  city_view.limit_camera(target_only, loose);
  EXPECT_NEAR(local_x(target_only), half, 0.5);
  EXPECT_EQ(target_only.z, storey_height(*city_view.get_floor()));
  const CameraEye eye = BaseView::orbit_to_eye(target_only);
  EXPECT_GT((eye.eye_x - f->x) * c + (eye.eye_y - f->y) * s, half);  // the eye may leave
  // The demo binds the eye inside: the target moves in by the eye's excess.
  Camera3D bound = far;
  city_view.limit_camera(bound);
  const float reach = 800 * std::cos(kPi / 4);
  EXPECT_NEAR(local_x(bound), half - reach, 0.5);
  EXPECT_LE(BaseView::orbit_to_eye(bound).eye_x, f->x + half + 1);
  EXPECT_EQ(bound.dist, 800);
  // Inside, the inside distance limit holds.
  Camera3D far_out = camera(f->x, f->y, 0, 0, kPi / 4, 5000);
  city_view.limit_camera(far_out);
  EXPECT_EQ(far_out.dist, kMaxDistIn);
  Camera3D flat = camera(f->x, f->y, 0, 0, 0, 500);
  city_view.limit_camera(flat);
  EXPECT_NEAR(flat.v_dir, kMinVIn, 1e-5);
}

// With the interior build strip over the bottom of the view, the bound eye
// may pass the building by what the strip hides: the camera pulled to the
// building's near edge shows that edge just above the strip, not under it.
TEST_F(CityCameraTest, WithTheBuildStripOpenTheNearEdgeComesIntoViewAboveIt) {
  Firm* f = some_firm();
  ASSERT_NE(f, nullptr);
  city_view.enter_firm_floor(f->record_no, 1);
  const i32 strip_top = screen_layout.build_panel_pos[1];
  ASSERT_GT(strip_top, (screen_layout.view_y1 + screen_layout.view_y2) / 2);
  ASSERT_LT(strip_top, screen_layout.view_y2);
  const float half = float(f->width()) * 128 + kMarginIn;
  const float c = std::cos(f->angle_x), s = std::sin(f->angle_x);
  auto world = [&](float lx, float ly) { return std::pair{f->x + lx * c - ly * s, f->y + lx * s + ly * c}; };
  const auto [wx, wy] = world(half + 3000, 0);
  const Camera3D far = camera(wx, wy, 999, f->angle_x + kPi, kPi / 4, 800);
  const float z = storey_height(*city_view.get_floor());
  const auto [ex, ey] = world(half, 0);
  // The building's near bound on the screen for a limited camera.
  auto edge_row = [&](Camera3D cam) {
    city_view.limit_camera(cam);
    install(cam);
    i32 sx = 0, sy = 0;
    const bool shown = on_screen(D3DVECTOR{ex, ey, z}, sx, sy) && sy <= screen_layout.view_y2;
    return shown ? sy : -1;
  };
  // Shut, the eye stays inside: the edge is out of view below.
  EXPECT_EQ(edge_row(far), -1);
  input.shown.insert(CityScreenPanel::interior_panel);
  EXPECT_NEAR(edge_row(far), strip_top, 3);
  input.shown.erase(CityScreenPanel::interior_panel);
}

TEST_F(CityCameraTest, FlyToBuildingTriesItsCentreThenItsCorners) {
  Occupier* o = occupier_array[city().buildings.front()];
  ASSERT_NE(o, nullptr);
  Building& b = *o->as_building();
  const float x1 = float(b.tile_x) * 256, y1 = float(b.tile_y) * 256;
  const float x2 = float(b.last_tile_x() + 1) * 256, y2 = float(b.last_tile_y() + 1) * 256;
  const float dist = 650.0f * float(std::max(b.width(), b.height()));
  // The centre fits at once.
  install(camera(0, 0, 0, 0, 0.5f, 1000));
  city_view.fly_to_building(b.record_no, false, true);
  ASSERT_TRUE(city_view.cam_man->is_moving());
  Camera3D to = city_view.cam_man->target_camera();
  EXPECT_FLOAT_EQ(to.x, (x1 + x2) / 2);
  EXPECT_FLOAT_EQ(to.y, (y1 + y2) / 2);
  EXPECT_NEAR(to.h_dir, wrap_angle(b.angle_x + kPi / 4), 1e-5);
  EXPECT_FLOAT_EQ(to.v_dir, kPi / 4);
  EXPECT_FLOAT_EQ(to.dist, std::clamp(dist, kMinDistOut, kMaxDistOut));
  // A height the limits always change: no candidate fits, the last one is
  // taken, limited; at once.
  install(camera(0, 0, 50, 0, 0.5f, 1000));
  city_view.fly_to_building(b.record_no, true, true);
  EXPECT_FALSE(city_view.cam_man->is_moving());
  to = city_view.installed_camera();
  EXPECT_FLOAT_EQ(to.x, x1);
  EXPECT_FLOAT_EQ(to.y, y2);
  EXPECT_NEAR(to.h_dir, wrap_angle(b.angle_x + 7 * kPi / 4), 1e-5);
  EXPECT_EQ(to.z, 0);
  // Without the search the centre is taken untested, then limited.
  install(camera(0, 0, 50, 0, 0.5f, 1000));
  city_view.fly_to_building(b.record_no, true, false);
  to = city_view.installed_camera();
  EXPECT_FLOAT_EQ(to.x, (x1 + x2) / 2);
  EXPECT_EQ(to.z, 0);
  // A record that names no building changes nothing.
  const Camera3D before = city_view.installed_camera();
  city_view.fly_to_building(0, true, true);
  EXPECT_EQ(city_view.installed_camera(), before);
}

TEST_F(CityCameraTest, TheDefaultCameraTheWholeCityAndAPoint) {
  install(camera(100, 100, 0, 0, 0.5f, 1000));
  city_view.reset_camera(true);
  Camera3D expected = *city_view.default_camera;
  city_view.limit_camera(expected);
  EXPECT_EQ(city_view.installed_camera(), expected);
  city_view.show_whole_city(false);
  ASSERT_TRUE(city_view.cam_man->is_moving());
  const Camera3D whole = city_view.cam_man->target_camera();
  EXPECT_FLOAT_EQ(whole.x, float(city().size_x) * 128);
  EXPECT_FLOAT_EQ(whole.y, float(city().size_y) * 128);
  EXPECT_NEAR(whole.h_dir, kPi, 1e-5);
  EXPECT_NEAR(whole.v_dir, kMaxVOut, 1e-5);  // straight down, limited
  EXPECT_EQ(whole.dist, kMaxDistOut);
  install(expected);
  city_view.look_at_point(1500, 2500, true);
  const Camera3D point = city_view.installed_camera();
  EXPECT_EQ(point.x, 1500);
  EXPECT_EQ(point.y, 2500);
  EXPECT_EQ(point.h_dir, expected.h_dir);
  EXPECT_EQ(point.dist, expected.dist);
}

TEST_F(CityCameraTest, TheCameraIsNearARestaurantWithinItsDistanceAndReach) {
  const float saved = sys.cam_dist_max[0];
  sys.cam_dist_max[0] = kMaxDistIn;
  Firm* f = some_firm();
  ASSERT_NE(f, nullptr);
  install(camera(f->x, f->y, f->z, 0, 0.8f, 1000));
  EXPECT_FALSE(city_view.camera_near_firm());  // no restaurant viewed
  city_view.enter_firm_floor(f->record_no, 1);
  struct Case {
    float dx, dist;
    bool near;
  };
  const Case cases[] = {{0, 1000, true},
                        {0, 1.2f * kMaxDistIn, true},
                        {0, 1.2f * kMaxDistIn + 1, false},
                        {894, 1000, true},
                        {895, 1000, false}};
  for (const Case& c : cases) {
    install(camera(f->x + c.dx, f->y, f->z, 0, 0.8f, c.dist));
    EXPECT_EQ(city_view.camera_near_firm(), c.near) << c.dx << " " << c.dist;
  }
  sys.cam_dist_max[0] = saved;
}

TEST_F(CityCameraTest, ThePointerMeetsAStoreysCellOrNoGround) {
  Firm* f = some_firm();
  ASSERT_NE(f, nullptr);
  city_view.enter_firm_floor(f->record_no, 1);
  Floor& s = *city_view.get_floor();
  const i32 cx = (screen_layout.view_x1 + screen_layout.view_x2) / 2;
  const i32 cy = (screen_layout.view_y1 + screen_layout.view_y2) / 2;
  const D3DVECTOR over = storey_point(s, 5 * 16 + 8, 7 * 16 + 8, 0);
  install(camera(over.x, over.y, over.z, 0.3f, 1.5f, 500));
  i32 x = -1, y = -1;
  ASSERT_TRUE(city_view.screen_to_floor_loc(cx, cy, &x, &y, 1, nullptr));
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 7);
  // Looking level, the top of the screen meets no ground: false, nothing written.
  install(camera(over.x, over.y, over.z, 0.3f, 0, 500));
  x = y = -1;
  EXPECT_FALSE(city_view.screen_to_floor_loc(cx, screen_layout.view_y1, &x, &y, 1, nullptr));
  EXPECT_EQ(x, -1);
  // No such storey: false.
  EXPECT_FALSE(city_view.screen_to_floor_loc(cx, cy, &x, &y, 9, nullptr));
}

TEST_F(CityCameraTest, PickWallFindsTheWallCrossedFromTheOpenSide) {
  Firm* f = some_firm();
  ASSERT_NE(f, nullptr);
  city_view.enter_firm_floor(f->record_no, 1);
  Floor& s = *city_view.get_floor();
  auto wall = [&](i32 x, i32 y) {
    const u8 k = s.cell_code(x, y);
    return (k >= 4 && k <= 10) || k == 12;
  };
  // A wall cell with open floor in front of it (toward +y).
  i32 wx = -1, wy = -1;
  for (i32 y = 0; y + 2 < s.grid_height && wx < 0; ++y)
    for (i32 x = 3; x < s.grid_width - 3 && wx < 0; ++x)
      if (wall(x, y) && !wall(x, y + 1) && !wall(x, y + 2)) wx = x, wy = y;
  ASSERT_GE(wx, 0) << "no open wall on the storey";
  // Looking toward -y in the storey at the wall's face, from inside.
  auto look_at_face = [&](float height) {
    const D3DVECTOR p = storey_point(s, float(wx) * 16 + 8, float(wy + 1) * 16 + 0.5f, height);
    install(camera(p.x, p.y, p.z, f->angle_x - kPi / 2, 0.05f, 60));
    i32 sx = 0, sy = 0;
    EXPECT_TRUE(on_screen(p, sx, sy));
    return std::pair{sx, sy};
  };
  auto [sx, sy] = look_at_face(80);
  i32 x = -1, y = -1, dir = -1;
  ASSERT_TRUE(city_view.pick_wall(sx, sy, &x, &y, &dir, 0, 1, nullptr));
  EXPECT_EQ(x, wx);
  EXPECT_EQ(y, wy);
  EXPECT_EQ(dir, 4);
  // A door faces into the room in front of the wall.
  // The room reaches past the eye, so no wall of its own stands between.
  const u16 made = s.add_room(1, i16(wx - 2), i16(wy), i16(wx + 2), i16(wy + 7));
  ASSERT_GT(made, 0);
  ASSERT_NE(s.get_room_at(wx, wy + 1), 0);
  ASSERT_TRUE(city_view.pick_wall(sx, sy, &x, &y, &dir, 6, 1, nullptr));
  EXPECT_EQ(dir, 0);
  ASSERT_TRUE(city_view.pick_wall(sx, sy, &x, &y, &dir, 0, 1, nullptr));
  EXPECT_EQ(dir, 4);  // only doors turn
  // Above the walls' height no wall is met: false, the outputs as they were.
  std::tie(sx, sy) = look_at_face(200);
  x = y = dir = -7;
  EXPECT_FALSE(city_view.pick_wall(sx, sy, &x, &y, &dir, 0, 1, nullptr));
  EXPECT_EQ(x, -7);
  EXPECT_EQ(dir, -7);
  // Off the viewport, or without a restaurant: false.
  EXPECT_FALSE(city_view.pick_wall(screen_layout.view_x2 + 5, sy, &x, &y, &dir, 0, 1, nullptr));
  city_view.set_city(record);
  EXPECT_FALSE(city_view.pick_wall(sx, sy, &x, &y, &dir, 0, 1, nullptr));
}

TEST_F(CityCameraTest, AMouseLimitThatDoesNotReadIsFatal) {
  GamePlaySection* section = game_play_res.find_section("MOUSELIM");
  ASSERT_NE(section, nullptr);
  for (const char* key : {"min_vdir", "boundEye"}) {
    GamePlayKey* k = section->find_key(key);
    ASSERT_NE(k, nullptr) << key;
    char saved[GamePlayKey::kValueSize];
    std::memcpy(saved, k->value, sizeof saved);
    std::strcpy(k->value, "20");
    try {
      CameraLimits::read();
      ADD_FAILURE() << key << " was read";
    } catch (const FatalError& e) {
      EXPECT_NE(std::string(e.what()).find(key), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("MOUSELIM"), std::string::npos) << e.what();
    }
    std::memcpy(k->value, saved, sizeof saved);
  }
  // The values as the demo writes them.
  const CameraLimits l = CameraLimits::read();
  EXPECT_TRUE(l.bound_eye_inside);
  EXPECT_FALSE(l.bound_eye_outside);
  EXPECT_EQ(l.offset.outside, kMarginOut);
  EXPECT_NEAR(l.min_v.inside, kMinVIn, 1e-6);
}

}  // namespace
