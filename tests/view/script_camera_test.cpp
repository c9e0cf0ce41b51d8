// The camera moves of scripts and game code: an immediate move ends a
// running one in the same frame, a timed move reaches a target past the
// player's limits exactly until the player's next input limits it again,
// the eye form goes through both camera forms, and a flight to a guest of
// The Copper Pot aims at its head or body from behind its facing.
#include <cmath>
#include <numbers>

#include "game/tables/model_res.h"
#include "gfx/transform_node.h"
#include "mesh/actor.h"
#include "scene/view3d.h"
#include "view/cam_man.h"
#include "view/city_input_fixture.h"
#include "view/city_view_camera.h"
#include "view/storey_fixture.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_customer.h"
#include "world/unit/unit_types.h"

namespace {

constexpr float kCamPi = std::numbers::pi_v<float>;

class ScriptCameraTest : public viewtest::CityInputSuite {
 protected:
  ScriptCameraTest() : CityInputSuite("script_camera") {}
  // The camera the view shows before each move.
  static Camera3D start_camera() {
    Camera3D c = city_view.installed_camera();
    c.x = 4096, c.y = 4096, c.z = 0;
    c.h_dir = 3.0f, c.v_dir = 0.9f, c.dist = 3000;
    c.roll = 0.25f, c.field = 1.3f;
    install(c);
    return c;
  }
};

TEST_F(ScriptCameraTest, AMoveOfNoDurationEndsARunningMoveAndJumpsInTheSameFrame) {
  for (i32 duration : {0, -250}) {
    const Camera3D before = start_camera();
    city_view.move_camera_to(Vector3(1000, 2000, 30), 1.0f, 0.5f, 800, 1000, 0, 0.28f);
    ASSERT_TRUE(city_view.camera_is_moving());
    city_view.move_camera_to(Vector3(500, 600, 7), 2.0f, 0.3f, 100, duration, 0, 0.28f);
    EXPECT_FALSE(city_view.camera_is_moving()) << duration;
    const Camera3D c = city_view.installed_camera();
    EXPECT_EQ(c.x, 500);
    EXPECT_EQ(c.y, 600);
    EXPECT_EQ(c.z, 7);
    EXPECT_EQ(c.h_dir, 2.0f);
    EXPECT_EQ(c.v_dir, 0.3f);
    EXPECT_EQ(c.dist, 100);
    // Word 0, the roll and both factors stay.
    EXPECT_EQ(c.type, before.type);
    EXPECT_EQ(c.roll, before.roll);
    EXPECT_EQ(c.field, before.field);
    EXPECT_EQ(c.ortho_scale, before.ortho_scale);
    // The next frame's input step does not move it back.
    city_view.detect();
    EXPECT_EQ(city_view.installed_camera(), c) << duration;
  }
}

TEST_F(ScriptCameraTest, ATimedMoveReachesATargetPastTheLimitsUntilThePlayersNextInput) {
  start_camera();
  const float steep = 89.0f * kCamPi / 180, close = 50;
  city_view.move_camera_to(Vector3(4000, 4100, 0), 0.3f, steep, close, 500, 0.1f, 0.2f);
  CamMan& m = *city_view.cam_man;
  EXPECT_EQ(m.progress_kind, CamMan::kEased);
  EXPECT_EQ(m.duration, 500);
  EXPECT_EQ(m.accel_fraction, 0.1f);
  EXPECT_EQ(m.decel_fraction, 0.2f);
  i32 frames = 0;
  for (u32 t = m.start_ms + 16; m.process(t, 16); t += 16, ++frames) world_view3d.set_camera(&m.current);
  EXPECT_EQ(frames, 32);  // 500 ms in frames of 16, and the step that lands
  EXPECT_FALSE(city_view.camera_is_moving());
  const Camera3D reached = city_view.installed_camera();
  EXPECT_EQ(reached.v_dir, steep);
  EXPECT_EQ(reached.dist, close);
  EXPECT_EQ(reached.x, 4000);
  // A wheel notch of the player: the move it starts is limited again.
  mouse.dz = mouse.prev_dz = -120;
  city_view.zoom();
  const Camera3D& to = m.target_camera();
  EXPECT_LE(to.v_dir, camera_limits().max_v.outside + 1e-5f);
  EXPECT_GE(to.dist, camera_limits().min_dist.outside);
}

TEST_F(ScriptCameraTest, AMoveToAnEyePointGoesThroughBothCameraForms) {
  const Camera3D before = start_camera();
  const Vector3 target(2000, 3000, 10), eye(1700, 2600, 510);
  city_view.move_camera_eye(target, eye, 0, 0, 0);
  const Camera3D c = city_view.installed_camera();
  EXPECT_EQ(c.x, 2000);
  EXPECT_EQ(c.y, 3000);
  EXPECT_EQ(c.z, 10);
  EXPECT_NEAR(c.dist, std::sqrt(300.0f * 300 + 400 * 400 + 500 * 500), 1e-2f);
  const CameraEye back = BaseView::orbit_to_eye(c);
  EXPECT_NEAR(back.eye_x, eye.x, 1e-2f);
  EXPECT_NEAR(back.eye_y, eye.y, 1e-2f);
  EXPECT_NEAR(back.eye_z, eye.z, 1e-2f);
  EXPECT_EQ(c.roll, before.roll);
  EXPECT_EQ(c.field, before.field);
  // Timed, the same camera is where the move ends.
  start_camera();
  city_view.move_camera_eye(target, eye, 700, 0, 0.28f);
  ASSERT_TRUE(city_view.camera_is_moving());
  EXPECT_EQ(city_view.cam_man->target_camera(), c);
}

TEST(ScriptCameraHeading, TheRestaurantsHeadingPlusFacingPlusOffsetPlusAQuarterTurnWrapped) {
  struct Case {
    float firm;
    u8 facing;
    float offset, want;
  };
  const Case cases[] = {
      {0, 0, 0, kCamPi / 2},                               // facing 0, offset 0
      {0.4f, 0, 0, 0.4f + kCamPi / 2},                     // the restaurant's own heading
      {3.0f, 0, 0, 3.0f + kCamPi / 2 - 2 * kCamPi},        // past pi: wrapped once
      {0, 64, 0.5f, kCamPi + 0.5f - 2 * kCamPi},           // a quarter-turn facing
      {-3.0f, 0, -2.0f, -5.0f + kCamPi / 2 + 2 * kCamPi},  // below -pi: wrapped up once
      {0, 192, -6 * kCamPi, 0},                            // several turns below
  };
  for (const Case& c : cases) {
    const float h = BaseView::fly_heading(c.firm, c.facing, c.offset);
    EXPECT_NEAR(h, c.want, 1e-4f) << c.firm << " " << int(c.facing) << " " << c.offset;
    EXPECT_TRUE(h > -kCamPi && h <= kCamPi + 1e-6f);
  }
  // A script's huge value ends in range; not a number stays so.
  const float huge = BaseView::fly_heading(0, 0, 1e30f);
  EXPECT_TRUE(huge > -kCamPi && huge <= kCamPi);
  EXPECT_TRUE(std::isnan(BaseView::fly_heading(0, 0, NAN)));
}

class ScriptCameraUnitTest : public viewtest::StoreySuite {
 protected:
  ScriptCameraUnitTest() : StoreySuite("script_camera_unit") {}
  void SetUp() override {
    StoreySuite::SetUp();
    if (!entered() || HasFatalFailure()) return;
    register_customer_class();
    saved_heading_ = pot->angle_x;
    pot->angle_x = 0.4f;
  }
  void TearDown() override {
    if (entered() && pot) {
      pot->angle_x = saved_heading_;
      register_unit_class(kUnitCustomer, nullptr);
    }
    StoreySuite::TearDown();
  }
  Unit& guest() {
    const u16 r = storey->create_unit(kUnitCustomer, 5, 5, nullptr, 0, 0, 0);
    EXPECT_GT(r, 0);
    Unit& u = *unit_array[r];
    u.f.look = UnitLook{};
    u.f.look.model_class = person_class;
    u.choose_look();
    u.choose_anim_set();
    city_view.update_unit_actors(u);
    return u;
  }
  static Camera3D reset() {
    Camera3D c = city_view.installed_camera();
    c.x = c.y = c.z = 0, c.h_dir = 0, c.v_dir = 1, c.dist = 1000;
    world_view3d.set_camera(&c);
    city_view.cam_man->finish_move();
    return c;
  }
  static Vector3 translation(const TransformNode& n) {
    const Matrix4& m = const_cast<TransformNode&>(n).world_matrix();
    return Vector3(m._41, m._42, m._43);
  }
  float saved_heading_ = 0;
};

TEST_F(ScriptCameraUnitTest, AFlightAimsAtTheHeadOrTheBodyFromBehindTheFacing) {
  Unit& u = guest();
  Actor* body = view_actor_list[i32(u.f.actor)];
  Actor* head = view_actor_list[i32(u.f.head_actor)];
  ASSERT_NE(body, nullptr);
  ASSERT_NE(head, nullptr);
  auto expect_target = [](const Vector3& p, float h, const char* what) {
    const Camera3D c = city_view.installed_camera();
    EXPECT_NEAR(c.x, p.x, 1e-3f) << what;
    EXPECT_NEAR(c.y, p.y, 1e-3f) << what;
    EXPECT_NEAR(c.z, p.z, 1e-3f) << what;
    EXPECT_NEAR(c.h_dir, h, 1e-5f) << what;
    EXPECT_EQ(c.v_dir, 0.35f) << what;
    EXPECT_EQ(c.dist, 80) << what;
  };
  // The head: the head actor's sphere, raised by the offset.
  u.f.facing = 0;
  reset();
  city_view.fly_to_actor(u.f.record_no, 0, 0.35f, 80, 0, 0, 0, 49, 0);
  BoundSphere sphere;
  head->get_bounding_sphere(sphere, 1);
  expect_target(Vector3(sphere.center.x, sphere.center.y, sphere.center.z + 49), 0.4f + kCamPi / 2, "head");
  // The body: its root node; facing 64 and an offset turn it further.
  u.f.facing = 64;
  reset();
  city_view.fly_to_actor(u.f.record_no, -0.5f, 0.35f, 80, 0, 0, 0, 54, 1);
  const Vector3 root = translation(*body->get_node());
  expect_target(Vector3(root.x, root.y, root.z + 54), BaseView::fly_heading(0.4f, 64, -0.5f), "body");
  // Without a head actor: the body's head bone.
  city_view.release_actor(i32(u.f.head_actor));
  ASSERT_EQ(view_actor_list[i32(u.f.head_actor)], nullptr);
  TransformNode* bone = u.bone_node(*body, 1);
  ASSERT_NE(bone, nullptr) << "the demo body has no head bone";
  reset();
  city_view.fly_to_actor(u.f.record_no, -0.5f, 0.35f, 80, 0, 0, 0, 0, 0);
  expect_target(translation(*bone), BaseView::fly_heading(0.4f, 64, -0.5f), "head bone");
  // A timed flight is a move of the camera manager.
  reset();
  city_view.fly_to_actor(u.f.record_no, 0, 0.35f, 80, 2000, 0, 0, 0, 1);
  EXPECT_TRUE(city_view.camera_is_moving());
}

TEST_F(ScriptCameraUnitTest, NoFlightForAnUnknownUnitAnotherAimOrNoActorToAimAt) {
  Unit& u = guest();
  const i32 record = u.f.record_no;
  struct Case {
    i32 unit;
    u8 aim;
    bool release_body;
  };
  const Case cases[] = {{0, 0, false}, {unit_array.size() + 1, 0, false}, {record, 2, false}, {record, 1, true}};
  for (const Case& c : cases) {
    if (c.release_body) city_view.release_actor(i32(u.f.actor));
    const Camera3D before = reset();
    city_view.fly_to_actor(c.unit, 0, 0.35f, 80, 0, 0, 0, 0, c.aim);
    EXPECT_EQ(city_view.installed_camera(), before) << c.unit << " " << int(c.aim);
    EXPECT_FALSE(city_view.camera_is_moving());
  }
}

}  // namespace
