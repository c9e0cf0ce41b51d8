// The camera input of the views on Harbourton from outside: pans by the
// screen edges, the arrow keys and both buttons, the wheel and Shift-drag
// zoom, the turn, the refusal at the city boxes, the camera forms, the
// screen-to-plane mappings and picking.
#include <cmath>
#include <numbers>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/mouse.h"
#include "app/sys.h"
#include "core/err.h"
#include "core/game_config.h"
#include "game/tables/animation_res.h"
#include "game/tables/game_play_res.h"
#include "game/tables/model_res.h"
#include "core/screen_mode.h"
#include "mesh/actor.h"
#include "mesh/plane.h"
#include "platform/timer.h"
#include "scene/scene_sector.h"
#include "scene/view3d.h"
#include "view/cam_man.h"
#include "view/city_view_camera.h"
#include "view/view_fixture.h"
#include "view/view_owners.h"
#include "world/city/city_array.h"
#include "world/city/decor.h"
#include "world/firm/floor.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_customer.h"
#include "world/unit/unit_types.h"
#include "world/traffic/walker.h"

namespace {

using viewtest::CityViewSuite;

// The demo's MOUSEVAR values over the city from outside.
constexpr float kEdgeFactor = 0.032f, kEdgeTerm = 0.0f, kEdgeAccel = 0.5f, kEdgeDistPower = 0.7f;
constexpr float kDragFactor = 0.0563f, kDragTerm = 0.0f, kDragDistPower = 0.7f;
constexpr float kWheelFactor = 2.5f, kShiftDragFactor = 7.5f, kTurnFactor = 0.008f, kTiltFactor = 0.004f;

class BaseViewTest : public CityViewSuite {
 protected:
  BaseViewTest() : CityViewSuite("base_view") {}
  void SetUp() override {
    CityViewSuite::SetUp();
    if (!entered()) return;
    saved_speed_ = game_config.scroll_speed;
    game_config.scroll_speed = 5;
    clear_input();
    plat::set_time_source([this] { return now; });
    BaseView::scroll_clock = 0;
    saved_draw_distance_ = world_view3d.default_draw_distance;
    city_view.set_city(record);
    start.x = 4096, start.y = 4096, start.z = 0;
    start.h_dir = 1.0f, start.v_dir = 0.8f, start.dist = 1000.0f;
    install(start);
  }
  void TearDown() override {
    if (entered()) {
      plat::set_time_source(nullptr);
      clear_input();
      BaseView::scroll_clock = 0;
      game_config.scroll_speed = saved_speed_;
      world_view3d.default_draw_distance = saved_draw_distance_;
    }
    CityViewSuite::TearDown();
  }
  static void clear_input() { viewtest::clear_mouse(); }
  // The view shows `c` and no move is under way.
  void install(const Camera3D& c) {
    world_view3d.set_camera(&c);
    city_view.cam_man->finish_move();
    city_view.cam_man->to = Camera3D{};
  }
  bool moved() const { return city_view.cam_man->is_moving(); }
  const Camera3D& target() const { return city_view.cam_man->target_camera(); }
  static Camera3D panned(Camera3D c, float mx, float my) {
    c.move(mx, my);
    return c;
  }
  static void expect_camera_near(const Camera3D& a, const Camera3D& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-2) << what;
    EXPECT_NEAR(a.y, b.y, 1e-2) << what;
    EXPECT_NEAR(a.h_dir, b.h_dir, 1e-5) << what;
    EXPECT_NEAR(a.v_dir, b.v_dir, 1e-5) << what;
    EXPECT_NEAR(a.dist, b.dist, 1e-3) << what;
  }
  // A table of 12 x 9 rays over the view, each picked as the game picks and
  // by the plain walk: the same plane and hit point; `on_hit` sees each
  // plane both met. The game's answers, ray by ray.
  static std::vector<const Plane*> pick_ray_table(const std::string& what,
                                                  const std::function<void(const Plane&)>& on_hit = {}) {
    std::vector<const Plane*> answers;
    for (i32 j = 0; j < 9; ++j)
      for (i32 i = 0; i < 12; ++i) {
        const i32 sx = screen_layout.view_x1 + 8 + i * (screen_layout.view_x2 - screen_layout.view_x1 - 16) / 11;
        const i32 sy = screen_layout.view_y1 + 8 + j * (screen_layout.view_y2 - screen_layout.view_y1 - 16) / 8;
        float hit[3] = {0, 0, 0}, plain_hit[3] = {0, 0, 0};
        Plane* p = city_view.pick_actor(sx, sy, hit, ~0u, ~0u);
        BaseView::plain_picks = true;
        Plane* plain = city_view.pick_actor(sx, sy, plain_hit, ~0u, ~0u);
        BaseView::plain_picks = false;
        answers.push_back(p);
        EXPECT_EQ(p, plain) << what << " at " << sx << "," << sy;
        if (!p || p != plain) continue;
        EXPECT_EQ(std::memcmp(hit, plain_hit, sizeof hit), 0) << what << " at " << sx << "," << sy;
        if (on_hit) on_hit(*p);
      }
    return answers;
  }
  // A square of rows x rows customers `step` apart from (x, y), each turned
  // half a radian on from the last, every other with its head on the
  // body's bone.
  void add_crowd(i32 rows, float x, float y, float step) {
    const i16 cls = model_res.search_class("CUST_M_ADULT");
    const u16 body_model = u16(model_res.search_body("BODY_CUST_M2", cls));
    const u16 head_model = u16(model_res.search_head("HEAD_CUST_M", cls));
    ASSERT_NE(body_model, 0);
    ASSERT_NE(head_model, 0);
    for (i32 i = 0; i < rows * rows; ++i) {
      Walker& w = *walker_array[i32(walker_array.add(u16(record)))];
      w.x = x + step * float(i % rows), w.y = y + step * float(i / rows);
      city().ground_height(w.x, w.y, w.z);
      w.angle_x = 0.5f * float(i);
      w.f.look.model_class = u16(cls);
      w.f.look.model = body_model;
      w.f.look.model_set = i % 2 == 0 ? head_model : 0;
    }
  }

  // A crowd of rows x rows walkers `step` apart in the city view, drawn
  // frame by frame with nothing fading out; leave_walking_crowd puts back
  // what this changes.
  void enter_walking_crowd(i32 rows, float step) {
    animation_res.init();
    model_res.deinit();
    model_res.init();
    crowd_saved_ = {sys.game_ms, sys.draw_count, world_view3d.person_draw_distances[0],
                    world_view3d.person_draw_distances[1]};
    city_view.enter();
    world_view3d.default_draw_distance = world_view3d.person_draw_distances[0] = world_view3d.person_draw_distances[1] =
        100000;
    walker_array.deinit();
    add_crowd(rows, start.x, start.y, step);
  }
  // One frame `ms` of game time on: the crowd's pre-render, then the draw.
  void draw_crowd_frame(u32 ms) {
    sys.game_ms += ms;
    ++sys.draw_count;
    now += ms;
    city_view.pre_render_chain();
    world_view3d.render_frame(1);
  }
  void leave_walking_crowd() {
    city_view.leave(true, false);
    walker_array.deinit();
    animation_res.deinit();
    sys.game_ms = crowd_saved_.game_ms, sys.draw_count = crowd_saved_.draw_count;
    world_view3d.person_draw_distances[0] = crowd_saved_.people[0];
    world_view3d.person_draw_distances[1] = crowd_saved_.people[1];
  }

  Camera3D start;
  u32 now = 50000;
  u8 saved_speed_ = 0;
  decltype(View3D::default_draw_distance) saved_draw_distance_{};
  struct {
    u32 game_ms, draw_count;
    float people[2];
  } crowd_saved_{};
};

TEST_F(BaseViewTest, ScrollAddsEdgesAndKeysAndDragsFromTheLastPress) {
  const float k_edge = std::pow(start.dist, kEdgeDistPower) * kEdgeFactor;
  const float k_drag = std::pow(start.dist, kDragDistPower) * kDragFactor;
  // Top left corner with Left held: dx -2, dy -1.
  mouse.x = 1, mouse.y = 0, mouse.arrows = 0x01;
  city_view.scroll(false);
  ASSERT_TRUE(moved());
  expect_camera_near(target(), panned(start, -2 * k_edge + kEdgeTerm, -k_edge + kEdgeTerm), "corner and Left");
  EXPECT_EQ(BaseView::scroll_clock, now);

  // Arrow keys ignored: the corner alone.
  install(start);
  BaseView::scroll_clock = 0;
  city_view.scroll(true);
  expect_camera_near(target(), panned(start, -k_edge + kEdgeTerm, -k_edge + kEdgeTerm), "corner, keys ignored");

  // Both buttons: the right went down last, so its press is the origin;
  // edges and keys do not count.
  install(start);
  BaseView::scroll_clock = 0;
  mouse.left_down = 1, mouse.right_down = 2;
  mouse.button[0].down_x = 0, mouse.button[0].down_y = 0, mouse.button[0].down_time = 100;
  mouse.button[1].down_x = 5, mouse.button[1].down_y = 4, mouse.button[1].down_time = 200;
  city_view.scroll(false);
  expect_camera_near(target(), panned(start, (1 - 5) * k_drag + kDragTerm, (0 - 4) * k_drag + kDragTerm), "drag");
  // The left went down last: its press is the origin.
  install(start);
  BaseView::scroll_clock = 0;
  mouse.button[0].down_time = 300;
  city_view.scroll(false);
  expect_camera_near(target(), panned(start, 1 * k_drag + kDragTerm, kDragTerm), "drag from the left press");

  // A modifier stops everything and leaves the clock alone.
  install(start);
  BaseView::scroll_clock = 1234;
  mouse.modifiers = key_mod::kLeftCtrl;
  city_view.scroll(false);
  EXPECT_FALSE(moved());
  EXPECT_EQ(BaseView::scroll_clock, 1234u);
}

TEST_F(BaseViewTest, ScrollAcceleratesWithTheTimeSinceItBegan) {
  mouse.x = screen_layout.width - 2;  // the right edge
  city_view.scroll(false);
  ASSERT_TRUE(moved());
  const u32 began = now;
  EXPECT_EQ(BaseView::scroll_clock, began);
  const float k = std::pow(start.dist, kEdgeDistPower) * kEdgeFactor;
  for (u32 later : {16u, 400u, 2500u}) {
    install(start);
    now = began + later;
    city_view.scroll(false);
    const float t = std::pow(float(later), kEdgeAccel);
    expect_camera_near(target(), panned(start, k * t + kEdgeTerm, kEdgeTerm), "accelerated");
    EXPECT_EQ(BaseView::scroll_clock, began);  // kept while scrolling
  }
  // A frame without input ends the scroll.
  mouse.x = 300;
  city_view.scroll(false);
  EXPECT_EQ(BaseView::scroll_clock, 0u);
}

// A modifier holds a scroll up only while there is scroll input: a pointer
// that leaves the edge meanwhile ends it, and the next scroll starts slow.
TEST_F(BaseViewTest, AScrollHeldUpByAModifierEndsOffTheEdge) {
  const float k = std::pow(start.dist, kEdgeDistPower) * kEdgeFactor;
  mouse.x = 1;  // the left edge
  city_view.scroll(false);
  ASSERT_EQ(BaseView::scroll_clock, now);
  const u32 began = now;
  mouse.modifiers = key_mod::kLeftAlt;
  now += 40;
  city_view.scroll(false);
  EXPECT_EQ(BaseView::scroll_clock, began);  // still at the edge: held up
  mouse.x = 300;                             // the pointer jumps to the middle
  city_view.scroll(false);
  EXPECT_EQ(BaseView::scroll_clock, 0u);
  mouse.modifiers = 0;
  now += 60000;
  install(start);
  mouse.x = 1;
  city_view.scroll(false);
  expect_camera_near(target(), panned(start, -k + kEdgeTerm, kEdgeTerm), "a fresh scroll");
}

// Panels that take the wheel, by row.
class WheelPanels : public viewtest::PanelLog {
 public:
  bool takes_wheel(WheelPanel p) override { return p == taken; }
  WheelPanel taken = WheelPanel(-1);
};

TEST_F(BaseViewTest, WheelZoomsUnlessReversedShiftedOrTakenByAPanel) {
  WheelPanels wheel;
  SeamSwap<PanelsApi> swap{panels_api, install_panels_api, wheel};
  struct Case {
    i32 dz, prev_dz;
    u16 modifiers;
    bool panel_takes;
    bool zooms;
  };
  const Case cases[] = {
      {-1, 0, 0, false, true},  {-1, -2, 0, false, true},
      {-1, 3, 0, false, false}, {2, 1, 0, false, true},
      {0, -1, 0, false, false}, {-1, 0, key_mod::kRightShift, false, false},
      {-1, 0, 0, true, false},  {-1, 0, key_mod::kLeftAlt, false, false},
  };
  for (const Case& c : cases) {
    install(start);
    mouse.dz = c.dz, mouse.prev_dz = c.prev_dz, mouse.modifiers = c.modifiers;
    wheel.taken = c.panel_takes ? WheelPanel::interior_build : WheelPanel(-1);
    city_view.zoom();
    EXPECT_EQ(moved(), c.zooms) << c.dz << " after " << c.prev_dz << " mods " << c.modifiers;
    if (c.zooms) {
      EXPECT_NEAR(target().dist, start.dist - float(c.dz) * kWheelFactor, 1e-3);
    }
  }
  // The configured speed scales the amount: 10 doubles it.
  game_config.scroll_speed = 10;
  install(start);
  mouse.dz = -4, mouse.prev_dz = 0, mouse.modifiers = 0;
  wheel.taken = WheelPanel(-1);
  city_view.zoom();
  EXPECT_NEAR(target().dist, start.dist + 2 * 4 * kWheelFactor, 1e-3);
}

TEST_F(BaseViewTest, ShiftWithTheRightButtonZoomsAndDoesNotTurn) {
  mouse.modifiers = key_mod::kLeftShift;
  mouse.right_down = 2;
  mouse.button[1].down_x = 300, mouse.button[1].down_y = 250;
  mouse.x = 340, mouse.y = 300;
  city_view.rotate();
  EXPECT_FALSE(moved());
  city_view.zoom();
  ASSERT_TRUE(moved());
  Camera3D expected = start;
  expected.dist += 50 * kShiftDragFactor;
  expect_camera_near(target(), expected, "shift drag");
}

TEST_F(BaseViewTest, TurnIsClampedHorizontallyOnly) {
  mouse.right_down = 2;
  mouse.button[1].down_x = 10, mouse.button[1].down_y = 10;
  mouse.x = 10 + 1000, mouse.y = 10 + 30;  // 10 radians across, 0.3 down
  city_view.rotate();
  ASSERT_TRUE(moved());
  Camera3D expected = start;
  expected.h_dir = wrap_angle(start.h_dir + 2.96706f);  // the limits bring it into -pi .. pi
  expected.v_dir -= 30 * kTiltFactor;
  expect_camera_near(target(), expected, "clamped turn");
  // The left button held too: no turn.
  install(start);
  mouse.left_down = 1;
  city_view.rotate();
  EXPECT_FALSE(moved());
}

TEST_F(BaseViewTest, CityBoxesRefuseAnEyeFromOutsideOnly) {
  City& c = city();
  Camera3D outside = start;
  outside.v_dir = 1.3f, outside.dist = 8000;  // far above every building
  install(outside);
  Camera3D inside = outside;
  inside.x += 50;
  const CameraEye in_eye = BaseView::orbit_to_eye(inside);
  const float around[6] = {in_eye.eye_x - 10, in_eye.eye_y - 10, in_eye.eye_z - 10,
                           in_eye.eye_x + 10, in_eye.eye_y + 10, in_eye.eye_z + 10};
  const CameraEye out_eye = BaseView::orbit_to_eye(outside);
  ASSERT_EQ(c.find_city_box(D3DVECTOR{out_eye.eye_x, out_eye.eye_y, out_eye.eye_z}), nullptr);
  const i32 box = city_box_array.add(u16(record), around);
  ASSERT_GT(box, 0);
  EXPECT_EQ(city_view.commit_camera(inside), BaseView::Commit::refused);
  EXPECT_FALSE(moved());
  // From inside the box, any move goes.
  install(inside);
  Camera3D further = inside;
  further.x += 2;
  EXPECT_EQ(city_view.commit_camera(further), BaseView::Commit::moved);
  EXPECT_EQ(target(), further);
  // The same target again changes nothing.
  EXPECT_EQ(city_view.commit_camera(further), BaseView::Commit::unchanged);
  std::erase(c.city_boxes, u16(box));
  city_box_array.del(box);
}

TEST(BaseViewForms, OrbitAndEyeFormsConvertBothWays) {
  Camera3D c;
  c.type = 1, c.x = 10, c.y = -20, c.z = 5, c.h_dir = 0.6f, c.v_dir = 0.4f, c.roll = 0.25f, c.dist = 300;
  c.field = 1.5f, c.ortho_scale = 2.0f;
  const CameraEye e = BaseView::orbit_to_eye(c);
  EXPECT_NEAR(e.eye_x, 10 - 300 * std::cos(0.4) * std::cos(0.6), 1e-3);
  EXPECT_NEAR(e.eye_y, -20 - 300 * std::cos(0.4) * std::sin(0.6), 1e-3);
  EXPECT_NEAR(e.eye_z, 5 + 300 * std::sin(0.4), 1e-3);
  EXPECT_EQ(e.type, 1);
  EXPECT_EQ(e.roll, 0.25f);
  EXPECT_EQ(e.field, 1.5f);
  EXPECT_EQ(e.ortho_scale, 2.0f);
  const Camera3D back = BaseView::eye_to_orbit(e);
  EXPECT_NEAR(back.h_dir, c.h_dir, 1e-5);
  EXPECT_NEAR(back.v_dir, c.v_dir, 1e-5);
  EXPECT_NEAR(back.dist, c.dist, 1e-3);
  EXPECT_EQ(back.x, c.x);
  EXPECT_EQ(back.roll, c.roll);
  // Distance 0 puts the eye at distance 1.
  c.dist = 0, c.v_dir = 0, c.h_dir = 0;
  const CameraEye unit = BaseView::orbit_to_eye(c);
  EXPECT_NEAR(unit.eye_x, 9, 1e-5);
  EXPECT_NEAR(unit.eye_z, 5, 1e-5);

  Camera3D a, b;
  EXPECT_FALSE(camera_differs(a, b));
  b.roll = -0.0f;  // equal as numbers, not as bytes
  EXPECT_TRUE(camera_differs(a, b));
}

TEST(BaseViewTuning, ValuesReadAsTwoNumbers) {
  ViewTuning t;
  EXPECT_TRUE(parse_view_tuning("0.5/1.25", t));
  EXPECT_EQ(t.get(true), 0.5f);
  EXPECT_EQ(t.get(false), 1.25f);
  for (const char* bad : {"0.5", "", "x/1", "0.5 1.0"}) EXPECT_FALSE(parse_view_tuning(bad, t)) << bad;
  EXPECT_FALSE(parse_view_tuning(nullptr, t));
}

TEST(BaseViewTuning, AValueThatIsNotTwoNumbersIsFatalNamingKeyAndSection) {
  game_play_res.release();
  const std::string text = "{MOUSEVAR}\n[zm-mw-mf]0.5/1.5\n[zm-sd-mf]fast\n";
  game_play_res.parse(text.c_str(), u32(text.size()), "test");
  EXPECT_EQ(BaseView::read_view_tuning("zm-mw-mf").city, 1.5f);
  std::string message;
  try {
    BaseView::read_view_tuning("zm-sd-mf");
  } catch (const FatalError& e) {
    message = e.what();
  }
  EXPECT_NE(message.find("zm-sd-mf"), std::string::npos) << message;
  EXPECT_NE(message.find("MOUSEVAR"), std::string::npos) << message;
  // A missing key is the gameplay table's own fatal report.
  EXPECT_THROW(BaseView::read_view_tuning("rt-xh-mf"), FatalError);
  game_play_res.release();
}

TEST_F(BaseViewTest, ScreenPointsMeetTheGroundAndThePlanes) {
  const i32 cx = (screen_layout.view_x1 + screen_layout.view_x2) / 2;
  const i32 cy = (screen_layout.view_y1 + screen_layout.view_y2) / 2;
  float x = -1, y = -1;
  ASSERT_TRUE(city_view.screen_to_ground(cx, cy, &x, &y, 0));
  EXPECT_NEAR(x, start.x, 20);
  EXPECT_NEAR(y, start.y, 20);
  // The same point on the planes through it.
  float py = 0, pz = 0;
  ASSERT_TRUE(city_view.screen_to_plane_x(cx, cy, x, &py, &pz));
  EXPECT_NEAR(py, y, 0.5);
  EXPECT_NEAR(pz, 0, 0.5);
  float px = 0;
  ASSERT_TRUE(city_view.screen_to_plane_y(cx, cy, &px, y, &pz));
  EXPECT_NEAR(px, x, 0.5);
  const float tilted[4] = {0, 0, 2, -40};  // z = 20
  float p[3];
  ASSERT_TRUE(city_view.screen_to_plane(cx, cy, p, tilted));
  EXPECT_NEAR(p[2], 20, 1e-2);
  // Outside the viewport nothing is written.
  x = 77;
  EXPECT_FALSE(city_view.screen_to_ground(screen_layout.view_x2 + 5, cy, &x, &y, 0));
  EXPECT_EQ(x, 77);
  // Looking level, the top of the screen never reaches the ground, and a
  // ray parallel to a plane meets it nowhere.
  Camera3D level = start;
  level.v_dir = 0;
  install(level);
  EXPECT_FALSE(city_view.screen_to_ground(cx, screen_layout.view_y1, &x, &y, 0));
  EXPECT_EQ(x, 77);
  const float along[4] = {0, 0, 0, 1};
  EXPECT_FALSE(city_view.screen_to_plane(cx, cy, p, along));
}

TEST_F(BaseViewTest, PickFindsTheNearestMeshByKindAndOwner) {
  city_view.enter();
  // Decor fades out beyond the draw distance.
  world_view3d.default_draw_distance = 100000;
  // A decor actor's centre on screen.
  Actor* decor = nullptr;
  i32 sx = 0, sy = 0;
  for (u32 number : city().decors) {
    Decor* d = decor_array[number];
    if (!d || !d->info) continue;
    city_view.make_decor_actor(*d);
    Actor* a = view_actor_list[i32(d->actor)];
    if (!a || !a->plane) continue;
    BoundSphere s;
    a->get_bounding_sphere(s, 1);
    Camera3D look = start;
    look.x = s.center.x, look.y = s.center.y, look.z = s.center.z;
    look.dist = s.radius * 6 + 50;
    install(look);
    i32 vx = 0, vy = 0;
    if (!world_view3d.project_point(s.center, &vx, &vy, nullptr) || !world_view3d.viewport_to_screen(vx, vy, &sx, &sy))
      continue;
    float hit[3];
    Plane* p = city_view.pick_actor(sx, sy, hit, ~0u, ~0u);
    if (p && p->owner_actor() == a) {
      decor = a;
      break;
    }
  }
  ASSERT_NE(decor, nullptr) << "no decor piece picked at its own centre";
  float hit[3] = {0, 0, 0};
  // No kind, or the decor's owner type masked out: not the decor.
  EXPECT_EQ(city_view.pick_actor(sx, sy, hit, 0, ~0u), nullptr);
  Plane* other = city_view.pick_actor(sx, sy, hit, ~0u, ~(1u << 8));  // 40 % 32
  EXPECT_TRUE(!other || other->owner_actor() != decor);
  // Outside the viewport: nothing.
  EXPECT_EQ(city_view.pick_actor(screen_layout.view_x2 + 5, sy, hit, ~0u, ~0u), nullptr);
}

}  // namespace

namespace {

class BaseViewFollowTest : public BaseViewTest {
 protected:
  void TearDown() override {
    if (entered()) {
      city_view.camera_follow_unit(0, CityView::kFollowDistance, CityView::kFollowAngle);
      if (unit) unit_array.del(unit);
      register_unit_class(kUnitCustomer, nullptr);
    }
    BaseViewTest::TearDown();
  }
  // A decor actor of the city whose slot a unit can borrow.
  u32 decor_actor() {
    for (u32 number : city().decors)
      if (Decor* d = decor_array[number]; d && d->info) {
        city_view.make_decor_actor(*d);
        if (view_actor_list[i32(d->actor)]) return d->actor;
      }
    return 0;
  }
  i32 unit = 0;
};

TEST_F(BaseViewFollowTest, FollowingSwitchesStoreysThenPlacesTheCamera) {
  // Two storeys of restaurants: the view shows one, the unit stands on the other.
  std::vector<Floor*> storeys;
  for (u16 o : city().firms)
    if (Firm* f = occupier_array[o] ? occupier_array[o]->as_firm() : nullptr)
      for (i32 n = 1; n <= 3; ++n)
        if (Floor* s = f->get_floor(n)) storeys.push_back(s);
  ASSERT_GE(storeys.size(), 2u);
  register_customer_class();
  unit = unit_array.add(kUnitCustomer);
  ASSERT_GT(unit, 0);
  Unit& u = *unit_array[unit];
  u.f.floor = storeys[1]->floor_recno;

  // Outside the city nothing follows, though the unit is kept.
  EXPECT_FALSE(city_view.camera_follow_unit(unit, 200, 0.376f));
  EXPECT_EQ(city_view.followed_unit(), unit);

  city_view.enter_firm_floor(storeys[0]->owner_recno, storeys[0]->floor_no);
  ASSERT_EQ(city_view.storey, i16(storeys[0]->floor_recno));
  EXPECT_TRUE(city_view.camera_follow_unit(unit, 200, 0.376f));
  EXPECT_EQ(city_view.storey, i16(storeys[1]->floor_recno));  // the view went to the unit's storey

  // Without an actor the camera stays; with one it sits over it at once.
  Camera3D before;
  world_view3d.get_camera(&before);
  EXPECT_TRUE(city_view.camera_follow_unit(unit, 200, 0.376f));
  Camera3D after;
  world_view3d.get_camera(&after);
  EXPECT_EQ(after, before);
  u.f.actor = decor_actor();
  ASSERT_NE(u.f.actor, 0u);
  BoundSphere s;
  view_actor_list[i32(u.f.actor)]->get_bounding_sphere(s, 1);
  EXPECT_TRUE(city_view.camera_follow_unit(unit, 150, 0.5f));
  world_view3d.get_camera(&after);
  EXPECT_FLOAT_EQ(after.x, s.center.x);
  EXPECT_FLOAT_EQ(after.y, s.center.y);
  EXPECT_FLOAT_EQ(after.z, s.center.z + 36);
  EXPECT_EQ(after.dist, 150);
  EXPECT_EQ(after.v_dir, 0.5f);
  EXPECT_EQ(after.h_dir, before.h_dir);
  EXPECT_FALSE(city_view.cam_man->is_moving());  // no smooth move
  u.f.actor = 0;

  // A deleted unit ends the following.
  unit_array.del(unit);
  EXPECT_FALSE(city_view.camera_follow_unit(unit, 200, 0.376f));
  EXPECT_EQ(city_view.followed_unit(), 0);
  unit = 0;
}

TEST_F(BaseViewFollowTest, PullingBeforeOccludersStopsShortOfTheNearestMesh) {
  world_view3d.default_draw_distance = 100000;
  const u32 slot = decor_actor();
  ASSERT_NE(slot, 0u);
  Actor* blocker = view_actor_list[i32(slot)];
  BoundSphere s;
  blocker->get_bounding_sphere(s, 1);
  // The camera looks at a point beyond the decor piece, through it.
  Camera3D c = start;
  c.h_dir = 0, c.v_dir = 0;
  c.x = s.center.x + s.radius + 100, c.y = s.center.y, c.z = s.center.z;
  c.dist = s.radius + 100 + 2000;
  install(c);
  Camera3D pulled = c;
  ASSERT_TRUE(city_view.pull_before_occluders(pulled, nullptr));
  EXPECT_LT(pulled.dist, s.radius * 2 + 100);
  EXPECT_GE(pulled.dist, 1.0f);
  // The followed actor itself never blocks; a camera inside the gap keeps
  // its distance.
  Camera3D close = c;
  close.dist = 50;
  EXPECT_FALSE(city_view.pull_before_occluders(close, blocker));
  EXPECT_EQ(close.dist, 50);
}

TEST_F(BaseViewTest, NearestSectorFirstPicksWhatTheListWalkPicks) {
  city_view.enter();
  world_view3d.default_draw_distance = 100000;
  // A table of rays: a grid of screen points from cameras that look at
  // decor pieces, near and far, steep and low.
  std::vector<Actor*> actors;
  std::vector<Vector3> targets;
  for (u32 number : city().decors) {
    Decor* d = decor_array[number];
    if (!d || !d->info) continue;
    city_view.make_decor_actor(*d);
    Actor* a = view_actor_list[i32(d->actor)];
    if (!a || !a->plane || targets.size() >= 6) continue;
    BoundSphere s;
    a->get_bounding_sphere(s, 1);
    actors.push_back(a);
    targets.push_back(s.center);
  }
  ASSERT_FALSE(targets.empty());
  // Each round's answers, so a round after a change shows it moved picks:
  // the kept spheres must follow what moved them.
  std::vector<const Plane*> answers;
  // `change` comes after the round's first camera and a pick under it, so
  // nothing else (a camera move) marks the kept spheres out of date.
  auto round = [&](const std::string& what, std::vector<const Plane*>* out, const std::function<void()>& change) {
    i32 rays = 0, hits = 0, actor_hits = 0;
    for (size_t k = 0; k < targets.size(); ++k) {
      Camera3D look = start;
      look.x = targets[k].x, look.y = targets[k].y, look.z = targets[k].z;
      look.v_dir = k % 2 ? 0.4f : 1.1f;
      look.h_dir = 0.9f * float(k);
      look.dist = k % 3 == 0 ? 300.0f : 1400.0f;
      install(look);
      if (k == 0 && change) {
        float hit[3];
        city_view.pick_actor((screen_layout.view_x1 + screen_layout.view_x2) / 2,
                             (screen_layout.view_y1 + screen_layout.view_y2) / 2, hit, ~0u, ~0u);
        change();
      }
      const std::vector<const Plane*> picked =
          pick_ray_table(what + (", camera " + std::to_string(k)), [&](const Plane& p) {
            ++hits;
            actor_hits += p.owner_actor() != nullptr;
          });
      rays += i32(picked.size());
      out->insert(out->end(), picked.begin(), picked.end());
    }
    // The table meets the ground and the decor both.
    EXPECT_GT(hits, rays / 2) << what;
    EXPECT_GT(actor_hits, 0) << what;
    EXPECT_LT(actor_hits, hits) << what;
  };
  round("still", &answers, nullptr);
  // Between rounds the pieces move, mirror (a scale that inserts no node)
  // and grow; each change alters some answers, and the picks follow it.
  const std::vector<const char*> changes = {"moved", "mirrored", "grown"};
  for (size_t c = 0; c < changes.size(); ++c) {
    std::vector<const Plane*> now;
    round(changes[c], &now, [&] {
      for (Actor* a : actors) {
        Vector3 at;
        a->get_position(at);
        if (c == 0) a->set_position_xyz(at.x + 24.0f, at.y - 16.0f, at.z);
        if (c == 1) a->set_scale(-1.0f);
        if (c == 2) a->set_scale(2.5f);
      }
    });
    EXPECT_NE(now, answers) << changes[c] << " changed no answer";
    answers = now;
  }
}

// A crowd walking and posed from frame to frame, every other one with its
// head on the body's bone: after each frame drawn (which keeps the spheres
// it tested), the picks through the kept spheres meet what the plain walk
// meets, heads among them.
TEST_F(BaseViewTest, PicksAfterEachFrameFollowTheWalkingCrowdAndItsHeads) {
  // Nothing fades out between the two picks of a ray.
  enter_walking_crowd(6, 30.0f);
  City& c = city();
  if (HasFatalFailure()) return;
  Camera3D look = start;
  look.x += 75, look.y += 75, look.z += 40;
  look.dist = 420, look.v_dir = 0.5f;
  install(look);
  std::vector<const Plane*> last;
  i32 head_hits = 0, body_hits = 0;
  // The ray table through the kept spheres and by the plain walk.
  auto compare = [&](const std::string& what) {
    return pick_ray_table(what, [&](const Plane& p) {
      const Actor* a = p.owner_actor();
      head_hits += a && a->owner_type() == kOwnerWalkerHead;
      body_hits += a && a->owner_type() == kOwnerWalker;
    });
  };
  for (i32 frame = 0; frame < 6; ++frame) {
    // The crowd steps and turns, its clips play on: the bodies move, their
    // bones and the heads on them with them.
    for (u32 number : c.walkers) {
      Walker& w = *walker_array[i32(number)];
      w.x += frame % 2 ? 7.0f : -4.0f, w.y += 3.0f;
      w.angle_x += 0.4f;
    }
    draw_crowd_frame(120);
    const std::vector<const Plane*> answers = compare("frame " + std::to_string(frame));
    if (frame > 0) EXPECT_NE(answers, last) << "frame " << frame << " moved no answer";
    // Drawn on, a body takes its pedestrian's new place without its head
    // being told: the head's sphere follows the body it hangs from.
    for (u32 number : c.walkers) {
      Walker& w = *walker_array[i32(number)];
      w.x += 11.0f;
      BaseView::preview_item_callback(view_actor_list[i32(w.f.actor)], &world_view3d, 1, nullptr, nullptr, nullptr);
    }
    EXPECT_NE(compare("frame " + std::to_string(frame) + ", the bodies drawn on"), answers) << frame;
    last = answers;
  }
  // The heads hang at the end of the bodies' bone chains; the bodies are
  // met as their skins pose them.
  EXPECT_GT(head_hits, 0);
  EXPECT_GT(body_hits, 0);
  leave_walking_crowd();
}

// Pedestrians walking apart from one another, drawn as the city draws its
// crowd (their bodies deformed into the batches, not into their own
// meshes): a click on a body's middle picks that body, frame after frame
// as they walk on and turn, by the kept spheres and by the plain walk; the
// spot a body stood on a frame before no longer picks it.
TEST_F(BaseViewTest, AClickOnAWalkingPedestriansBodyPicksIt) {
  enter_walking_crowd(3, 140.0f);
  City& c = city();
  if (HasFatalFailure()) return;
  Camera3D look = start;
  look.x += 140, look.y += 140, look.z += 30;
  look.dist = 700, look.v_dir = 0.5f;
  install(look);
  // The screen point of a body's middle, a little over its sphere's centre.
  auto middle = [](const Actor& body, i32* sx, i32* sy) {
    BoundSphere s;
    body.get_bounding_sphere(s, 1);
    const D3DVECTOR at{s.center.x, s.center.y, s.center.z + 6.0f};
    i32 vx = 0, vy = 0;
    return world_view3d.project_point(at, &vx, &vy, nullptr) && world_view3d.viewport_to_screen(vx, vy, sx, sy);
  };
  auto picked_actor = [](i32 sx, i32 sy, bool plain) {
    float hit[3];
    BaseView::plain_picks = plain;
    const Plane* p = city_view.pick_actor(sx, sy, hit, ~0u, ~0u);
    BaseView::plain_picks = false;
    return p ? p->owner_actor() : nullptr;
  };
  struct Spot {
    const Actor* body;
    i32 x, y;
  };
  std::vector<Spot> last;
  i32 clicked = 0, left = 0;
  for (i32 frame = 0; frame < 4; ++frame) {
    for (u32 number : c.walkers) {
      Walker& w = *walker_array[i32(number)];
      w.x += 45.0f, w.y -= 20.0f;
      w.angle_x += 0.7f;
    }
    draw_crowd_frame(160);
    std::vector<Spot> spots;
    for (u32 number : c.walkers) {
      const Walker& w = *walker_array[i32(number)];
      const Actor* body = w.f.actor ? view_actor_list[i32(w.f.actor)] : nullptr;
      ASSERT_NE(body, nullptr) << "walker " << number;
      i32 sx = 0, sy = 0;
      if (!middle(*body, &sx, &sy)) continue;
      spots.push_back({body, sx, sy});
      ++clicked;
      EXPECT_EQ(picked_actor(sx, sy, false), body) << "walker " << number << ", frame " << frame;
      EXPECT_EQ(picked_actor(sx, sy, true), body) << "walker " << number << ", frame " << frame << ", plain";
    }
    for (const Spot& s : last) {
      ++left;
      EXPECT_NE(picked_actor(s.x, s.y, false), s.body) << "frame " << frame << ": a body picked where it stood";
    }
    last = spots;
  }
  EXPECT_GE(clicked, 4 * 7);
  EXPECT_GE(left, 3 * 7);
  leave_walking_crowd();
}

// The sectors' opaque passes pass over actors they found outside the view
// while those stay still: played twice from the same start, once so and
// once testing every actor, a crowd (every other walker with a head) that
// partly steps, under a camera that stands, pans across it and turns
// (another camera testing it once before a frame), ends every frame with
// the same actors shown, in the same drawing order, with the same fades;
// and the first play did pass over some.
TEST_F(BaseViewTest, TheOpaquePassPassesOverTheStillCrowdOutsideAsTheWholeTestChooses) {
  animation_res.init();
  model_res.deinit();
  model_res.init();
  const u32 saved_game_ms = sys.game_ms, saved_draw_count = sys.draw_count, saved_now = now;
  struct Seen {
    u8 visible, fade;
    u16 order;
    u8 alpha;
    bool operator==(const Seen&) const = default;
  };
  constexpr i32 kRows = 14, kFrames = 14;
  // Each frame's state of every body and head, walker by walker; the
  // actors no test reached in a frame, added up.
  auto play = [&](u8 skips, i32& untested) {
    sector_skips_outside = skips;
    sys.game_ms = saved_game_ms, sys.draw_count = saved_draw_count, now = saved_now;
    city_view.enter();
    City& c = city();
    walker_array.deinit();
    c.walkers.clear();  // the list outlives the array's walkers
    add_crowd(kRows, start.x - 900.0f, start.y - 900.0f, 130.0f);
    std::vector<std::vector<Seen>> frames;
    if (HasFatalFailure()) {
      city_view.leave(true, false);
      return frames;
    }
    untested = 0;
    i32 wide_shown = 0;
    for (i32 frame = 0; frame < kFrames; ++frame) {
      // Stands, pans across the crowd and back, then turns.
      Camera3D look = start;
      look.dist = 700, look.v_dir = 0.6f;
      const float pan = frame < 3 ? 0.0f : frame < 8 ? 260.0f * float(frame - 2) : 1300.0f - 200.0f * float(frame - 7);
      look.x += pan, look.y -= 0.5f * pan;
      if (frame >= 11) look.h_dir += 0.7f * float(frame - 10);
      install(look);
      // A third of the crowd steps each frame, the rest stands (its clips
      // play on).
      i32 k = 0;
      for (u32 number : c.walkers) {
        Walker& w = *walker_array[i32(number)];
        if (k++ % 3 == frame % 3) w.x += 45.0f, w.y -= 20.0f, w.angle_x += 0.3f;
      }
      sys.game_ms += 40;
      ++sys.draw_count;
      now += 40;
      std::vector<u32> tests_before;
      for (i32 slot = 1; slot <= view_actor_list.size(); ++slot)
        tests_before.push_back(view_actor_list[slot] ? view_actor_list[slot]->sphere_tests : 0);
      city_view.pre_render_chain();
      if (frame == 9) {
        // Another camera's test of the whole crowd before the frame: what
        // it shows, the frame's pass asks again.
        Camera3D wide = start;
        wide.dist = 1400, wide.v_dir = 1.4f;
        install(wide);
        for (u32 number : c.walkers)
          for (u32 slot : {walker_array[i32(number)]->f.actor, walker_array[i32(number)]->f.proxy_actor})
            if (Actor* a = slot ? view_actor_list[i32(slot)] : nullptr) wide_shown += a->test_visible(&world_view3d, 1);
        install(look);
      }
      world_view3d.render_frame(1);
      for (i32 slot = 1; slot <= view_actor_list.size() && slot <= i32(tests_before.size()); ++slot)
        if (const Actor* a = view_actor_list[slot]) untested += a->sphere_tests == tests_before[size_t(slot - 1)];
      std::vector<Seen> seen;
      for (u32 number : c.walkers) {
        const Walker& w = *walker_array[i32(number)];
        for (u32 slot : {w.f.actor, w.f.proxy_actor}) {
          const Actor* a = slot ? view_actor_list[i32(slot)] : nullptr;
          seen.push_back(a ? Seen{a->visible, a->fade_state, a->draw_order, a->alpha_factor[0]} : Seen{9, 9, 9, 9});
        }
      }
      frames.push_back(seen);
    }
    city_view.leave(true, false);
    walker_array.deinit();
    EXPECT_GT(wide_shown, 50);  // the other camera did show a part the frame's does not
    return frames;
  };
  i32 untested_noting = 0, untested_plain = 0;
  const auto noting = play(1, untested_noting);
  const auto plain = play(0, untested_plain);
  sector_skips_outside = 1;
  if (HasFatalFailure()) return;
  ASSERT_EQ(noting.size(), plain.size());
  i32 shown_least = kRows * kRows * 2, shown_most = 0;
  for (size_t f = 0; f < plain.size(); ++f) {
    ASSERT_EQ(noting[f].size(), plain[f].size());
    i32 shown = 0;
    for (size_t i = 0; i < plain[f].size(); ++i) {
      const Seen &a = noting[f][i], &b = plain[f][i];
      EXPECT_EQ(a, b) << "frame " << f << ", walker " << i / 2 << (i % 2 ? " head" : " body") << ": shown "
                      << int(a.visible) << " / " << int(b.visible) << ", order " << a.order << " / " << b.order;
      shown += b.visible == 1;
    }
    shown_least = std::min(shown_least, shown), shown_most = std::max(shown_most, shown);
  }
  // The crowd is partly in view, and the pan takes it out and back.
  EXPECT_GT(shown_most, 50);
  EXPECT_LT(shown_most, kRows * kRows);
  EXPECT_LT(shown_least, shown_most / 4);
  EXPECT_GT(untested_noting, untested_plain + 100);
  animation_res.deinit();
  sys.game_ms = saved_game_ms, sys.draw_count = saved_draw_count, now = saved_now;
}

}  // namespace
