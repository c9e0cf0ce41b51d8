// The screen-effect layer: its own scene and camera, actors that stay in
// place or fly along a line or a curve, their removal, and the shell's
// calls through the staff link.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/sys.h"
#include "audio/sound_res.h"
#include "core/screen_mode.h"
#include "game/tables/item_res.h"
#include "gfx/texture_fixture.h"
#include "mesh/actor.h"
#include "scene/bmp_res.h"
#include "scene/view_2d.h"
#include "ui/ui_test_util.h"
#include "scene/scene_sector.h"
#include "world/firm/dining_fixture.h"
#include "world/staff/performance_stage.h"
#include "world/staff/staff_links.h"

namespace {

class PerformanceStageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_layout_ = screen_layout;
    saved_now_ = sys.last_ms, saved_elapsed_ = sys.elapsed_ms;
    set_screen_mode(0);  // 640 x 480
    sys.last_ms = 1000, sys.elapsed_ms = 33;
    performance_stage.init();
  }
  void TearDown() override {
    performance_stage.deinit();
    screen_layout = saved_layout_;
    sys.last_ms = saved_now_, sys.elapsed_ms = saved_elapsed_;
  }
  static i32 add(i32 x, i32 y, u32 delay, u32 duration, i32 end_x, i32 end_y, u32 linger, bool curved = false) {
    return performance_stage.add_actor("", "", x, y, delay, duration, end_x, end_y, linger, curved, "", nullptr, 0, 0);
  }
  static StageActor& actor(i32 id) { return *performance_stage.find_actor(id); }
  static bool in_sector(const StageActor& a) { return a.actor && a.actor->sector == performance_stage.get_sector(); }
  // Steps at `now` and gives the actor's screen point, or nothing once it
  // is gone.
  static bool step_at(u32 now, i32 id, i32* x = nullptr, i32* y = nullptr) {
    sys.last_ms = now;
    performance_stage.process();
    const StageActor* a = performance_stage.find_actor(id);
    if (a && x) *x = a->screen_x, *y = a->screen_y;
    return a != nullptr;
  }

  ScreenMode saved_layout_{};
  u32 saved_now_ = 0, saved_elapsed_ = 0;
};

TEST_F(PerformanceStageTest, PerformanceStageInitSetsUpItsSceneAndCameraOnce) {
  ASSERT_TRUE(performance_stage.is_initialised());
  ASSERT_NE(performance_stage.get_sector(), nullptr);
  View3D* view = performance_stage.get_view();
  const Camera3D c = performance_stage.get_camera();
  EXPECT_EQ(c.type, 1);
  EXPECT_FLOAT_EQ(c.v_dir, 1.5707964f);
  EXPECT_FLOAT_EQ(c.roll, -1.5707964f);
  EXPECT_FLOAT_EQ(c.dist, 100.0f);
  EXPECT_FLOAT_EQ(c.field, 1.0f);
  EXPECT_FLOAT_EQ(c.ortho_scale, 0.3f);
  performance_stage.init();
  EXPECT_EQ(performance_stage.get_view(), view);

  // Ids count from 1; deinit drops every actor, and a new start counts anew.
  EXPECT_EQ(add(10, 10, 0, 100, -1, -1, 0), 1);
  EXPECT_EQ(add(10, 10, 0, 100, -1, -1, 0), 2);
  performance_stage.process();
  performance_stage.deinit();
  EXPECT_FALSE(performance_stage.is_initialised());
  EXPECT_EQ(performance_stage.actor_count(), 0);
  EXPECT_EQ(performance_stage.get_view(), nullptr);
  performance_stage.init();
  EXPECT_EQ(add(10, 10, 0, 100, -1, -1, 0), 1);
}

TEST_F(PerformanceStageTest, PerformanceStageActorStaysForItsDurationAndLinger) {
  const i32 id = add(320, 240, 500, 1000, -1, -1, 200);
  StageActor& a = actor(id);
  EXPECT_EQ(a.mode, StageActor::kModeStay);
  EXPECT_EQ(a.get_type(), StageActor::kObjectType);
  EXPECT_EQ(a.start_time, 1500u);
  EXPECT_EQ(a.end_time, 2700u);
  float distance = 0;
  EXPECT_TRUE(a.choose_variant(nullptr, &distance));
  EXPECT_EQ(distance, 20000.0f);
  // The ground point under the screen centre is the camera's target.
  EXPECT_NEAR(a.x, 0.0f, 0.5f);
  EXPECT_NEAR(a.y, 0.0f, 0.5f);
  EXPECT_EQ(a.z, 0.0f);

  EXPECT_TRUE(step_at(1499, id));
  EXPECT_FALSE(a.shown);
  EXPECT_TRUE(step_at(1500, id));
  EXPECT_TRUE(a.shown);
  EXPECT_TRUE(in_sector(a));
  EXPECT_TRUE(step_at(2699, id));
  EXPECT_FALSE(step_at(2700, id));
  EXPECT_EQ(performance_stage.actor_count(), 0);
}

TEST_F(PerformanceStageTest, PerformanceStageOtherArgumentsKeepAnActorNeverShown) {
  // No duration and no end point; an end point with one negative word.
  for (const i32 id : {add(50, 50, 0, 0, -1, -1, 0), add(50, 50, 0, 100, 200, -1, 0)}) {
    EXPECT_EQ(actor(id).mode, StageActor::kModeNone);
    for (u32 now = 1000; now < 5000; now += 1000) EXPECT_TRUE(step_at(now, id));
    EXPECT_FALSE(actor(id).shown);
  }
}

// 300 pixels on a 33 ms frame: 14.85 pixels a step, trunc(300 / 14.85) + 1
// steps, the last position one step short of the end point.
TEST_F(PerformanceStageTest, PerformanceStageStraightFlightsStepAndLinger) {
  struct Case {
    i32 x, y, end_x, end_y;
    i32 last_x, last_y;
  };
  const Case cases[] = {{100, 100, 400, 100, 385, 100}, {100, 100, 100, 400, 100, 385}, {400, 50, 100, 50, 114, 50}};
  for (const Case& c : cases) {
    sys.last_ms = 1000;
    const i32 id = add(c.x, c.y, 0, 0, c.end_x, c.end_y, 100);
    StageActor& a = actor(id);
    ASSERT_EQ(a.mode, StageActor::kModeStraight);
    EXPECT_EQ(a.step_count, 21);
    EXPECT_FLOAT_EQ(std::fabs(a.step_dx + a.step_dy), 300.0f / 21);
    EXPECT_EQ(a.end_time, StageActor::kEndUnknown);
    i32 x = 0, y = 0;
    u32 now = 1000;
    for (i32 step = 0; step < 21; ++step) ASSERT_TRUE(step_at(now++, id, &x, &y));
    EXPECT_EQ(a.step_index, 21);
    EXPECT_EQ(x, c.last_x);
    EXPECT_EQ(y, c.last_y);
    // Arrived: it lingers 100 ms where it stopped.
    ASSERT_TRUE(step_at(now, id, &x, &y));
    EXPECT_EQ(a.end_time, now + 100);
    EXPECT_EQ(x, c.last_x);
    EXPECT_TRUE(step_at(now + 99, id));
    EXPECT_FALSE(step_at(now + 100, id));
  }
}

TEST_F(PerformanceStageTest, PerformanceStageStraightFlightEdgeFrames) {
  // A frame of 0 ms takes its step size from 1 ms: 0.45 pixels a step.
  sys.elapsed_ms = 0;
  EXPECT_EQ(actor(add(0, 0, 0, 0, 300, 0, 0)).step_count, 666);
  // A path without length ends on its first step.
  sys.elapsed_ms = 33;
  const i32 id = add(70, 70, 0, 0, 70, 70, 0);
  EXPECT_EQ(actor(id).step_count, 0);
  EXPECT_FALSE(step_at(1000, id));
}

TEST_F(PerformanceStageTest, PerformanceStageCurveKeepsAnEvenSpeedToItsEnd) {
  const i32 id = add(100, 100, 0, 0, 400, 100, 0, true);
  StageActor& a = actor(id);
  ASSERT_EQ(a.mode, StageActor::kModeCurve);
  EXPECT_EQ(a.p1[0], 250);
  EXPECT_EQ(a.p1[1], 100);
  EXPECT_EQ(a.p2[0], 100);
  EXPECT_EQ(a.p2[1], 100);
  EXPECT_FLOAT_EQ(a.dt, 0.01f);  // m = 300 is a multiple of 3
  EXPECT_EQ(a.ref_step, -1);

  std::vector<std::pair<i32, i32>> path;
  i32 x = 0, y = 0;
  u32 now = 1000;
  while (step_at(now++, id, &x, &y)) {
    path.emplace_back(x, y);
    ASSERT_LT(path.size(), 500u);
  }
  ASSERT_GT(path.size(), 3u);
  // Removed once on its end point (no linger). No step after the measured
  // one is longer than it beyond the tolerance; where the curve is slow
  // the search's reach (two parameter steps) keeps a step shorter. It
  // moves forward only.
  const std::pair<i32, i32> end = path.back();
  EXPECT_EQ(end, std::make_pair(400, 100));
  i32 ref = -1;
  for (size_t i = 1; i + 1 < path.size(); ++i) {
    const i32 dx = path[i].first - path[i - 1].first, dy = path[i].second - path[i - 1].second;
    const i32 d = dx * dx + dy * dy;
    if (d == 0) continue;
    if (ref < 0) {
      ref = d;
      continue;
    }
    EXPECT_LT(d - ref, 10) << "step " << i;
    EXPECT_GE(path[i].first, path[i - 1].first);
  }
  EXPECT_GT(ref, 0);
}

TEST_F(PerformanceStageTest, PerformanceStageCurveStepForLengthsNotOfThree) {
  const StageActor& a = actor(add(0, 0, 0, 0, 100, 40, 0, true));
  EXPECT_FLOAT_EQ(a.dt, 1.0f / (100.0f / 3.0f + 1.0f));
  EXPECT_EQ(a.p1[0], 50);
  EXPECT_EQ(a.p1[1], 40);
  EXPECT_EQ(a.p2[0], 0);
  EXPECT_EQ(a.p2[1], 20);
  i32 p[2];
  PerformanceStage::curve_point(a, 0.0f, p);
  EXPECT_EQ(p[0], 0);
  PerformanceStage::curve_point(a, 1.0f, p);
  EXPECT_EQ(p[0], 100);
  EXPECT_EQ(p[1], 40);
}

TEST_F(PerformanceStageTest, PerformanceStageRemoveActorByIdClosesTheGap) {
  const i32 first = add(10, 10, 0, 100, -1, -1, 0), second = add(20, 20, 0, 100, -1, -1, 0),
            third = add(30, 30, 0, 100, -1, -1, 0);
  performance_stage.process();
  StageActor* shown = performance_stage.find_actor(second);
  ASSERT_TRUE(in_sector(*shown));
  performance_stage.remove_actor(99);
  EXPECT_EQ(performance_stage.actor_count(), 3);
  performance_stage.remove_actor(second);
  ASSERT_EQ(performance_stage.actor_count(), 2);
  EXPECT_EQ(performance_stage.actor_at(0)->id, first);
  EXPECT_EQ(performance_stage.actor_at(1)->id, third);
  EXPECT_EQ(performance_stage.find_actor(second), nullptr);
}

TEST_F(PerformanceStageTest, PerformanceStageShellCallsReachTheLayer) {
  StaffLink shell;
  const i32 id = add(10, 10, 0, 100, -1, -1, 0);
  shell.update_performance_stage();
  EXPECT_TRUE(actor(id).shown);
  sys.last_ms = 1100;
  shell.update_performance_stage();
  EXPECT_EQ(performance_stage.find_actor(id), nullptr);

  // The game's load step brings the layer up and its release takes it down.
  StaffGameLink game;
  game.release(ResStep::performance_stage);
  EXPECT_FALSE(performance_stage.is_initialised());
  shell.draw_performance_stage();  // nothing to draw
  game.load(ResStep::performance_stage);
  EXPECT_TRUE(performance_stage.is_initialised());
}

// Models load onto the device.
class PerformanceStageItemTest : public firmtest::DiningTest {
 protected:
  static void SetUpTestSuite() {
    DiningTest::SetUpTestSuite();
    textest::start_device(nullptr);
  }
  static void TearDownTestSuite() {
    textest::stop_device();
    DiningTest::TearDownTestSuite();
  }
  void SetUp() override {
    DiningTest::SetUp();
    saved_layout_ = screen_layout;
    set_screen_mode(0);
    performance_stage.init();
  }
  void TearDown() override {
    performance_stage.deinit();
    screen_layout = saved_layout_;
    DiningTest::TearDown();
  }
  ScreenMode saved_layout_{};
};

TEST_F(PerformanceStageItemTest, PerformanceStageModelsComeFromUniquesOrTheSculpture) {
  const StageActor& fallback = *performance_stage.find_actor(
      performance_stage.add_actor(nullptr, nullptr, 5, 5, 0, 10, -1, -1, 0, false, nullptr, nullptr, 0, 0));
  EXPECT_EQ(fallback.model_is_item, 1);
  ASSERT_GT(fallback.model_id, 0);
  EXPECT_STREQ(item_res[fallback.model_id].name, "Sculpture-04");
  EXPECT_EQ(fallback.actor->get_actor_def(), item_res[fallback.model_id].model.get());

  const StageActor& unknown = *performance_stage.find_actor(
      performance_stage.add_actor("NoSuchModel", "NoSuchScript", 5, 5, 0, 10, -1, -1, 0, false, "", nullptr, 0, 0));
  EXPECT_EQ(unknown.model_is_item, 0);
  EXPECT_EQ(unknown.model_id, 0);
  EXPECT_EQ(unknown.emitter, 0);
}

}  // namespace

namespace {

TEST_F(PerformanceStageItemTest, PerformanceStageActorKeepsOnlyKnownSounds) {
  sound_res.init();
  StageActor& a = *performance_stage.find_actor(
      performance_stage.add_actor(nullptr, nullptr, 5, 5, 0, 10, -1, -1, 0, false, nullptr, nullptr, 0, 0));
  a.set_sound("BANDLOOP");
  EXPECT_STREQ(a.sound_name, "BANDLOOP");
  a.set_sound("NOSUCHSND");
  EXPECT_STREQ(a.sound_name, "");
  sound_res.deinit();
}

}  // namespace

namespace {

// The layer drawn on the headless device and read back.
class PerformanceStageFrameTest : public uitest::DeviceSuite {
 protected:
  void SetUp() override {
    DeviceSuite::SetUp();
    ASSERT_TRUE(view_2d.init());
    saved_now_ = sys.last_ms;
    performance_stage.init();
  }
  void TearDown() override {
    performance_stage.deinit();
    set_.release();
    view_2d.deinit();
    sys.last_ms = saved_now_;
    DeviceSuite::TearDown();
  }
  BmpRes set_;
  u32 saved_now_ = 0;
};

TEST_F(PerformanceStageFrameTest, PerformanceStageDrawsTheBitmapCentredOnTheActor) {
  texture("PIC", 20, 10, std::vector<u32>(200, 0xFFFF0000u));
  uitest::write_interfac({uitest::bmp_table("TEST", {{"DOT", "PIC", -1, -1, -1, -1, 0, 20, 10}})});
  game_set.deinit();
  game_set.init();
  set_.load("TEST");

  sys.last_ms = 1000;
  performance_stage.add_actor("", "", 100, 80, 0, 1000, -1, -1, 0, false, "DOT", &set_, 20, 10);
  performance_stage.process();
  clear_screen(0xFF000000u);
  performance_stage.draw();
  const std::vector<u32> s = screen();
  i32 inside = 0, outside = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      if (at(s, x, y) == 0xFF0000) (x >= 90 && x <= 110 && y >= 75 && y <= 85 ? inside : outside)++;
  // From the point less half the size to the point plus half, both ends
  // drawn.
  EXPECT_EQ(inside, 21 * 11);
  EXPECT_EQ(outside, 0);
}

}  // namespace
