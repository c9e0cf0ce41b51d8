// The camera manager's moves: the eased and linear progress, the short way
// round for the heading, the cap on a long frame, the instant move without
// the smooth switch, and the list of objects it made see-through.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/game_config.h"
#include "mesh/actor.h"
#include "view/cam_man.h"
#include "view/view_owners.h"
#include "world/city/decor.h"

namespace {

class CamManTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_moves_ = game_config.camera_moves;
    game_config.camera_moves = 1;
    cam.init();
  }
  void TearDown() override { game_config.camera_moves = saved_moves_; }

  // A move of `duration` ms started at 1,000 ms.
  void start(i32 duration, const Camera3D& from, const Camera3D& to) {
    cam.start_move(from, to);
    cam.start_ms = 1000;
    cam.duration = duration;
  }

  CamMan cam;
  u8 saved_moves_ = 0;
};

TEST_F(CamManTest, EasedProgressFollowsTheSpeedTrapezoid) {
  struct Case {
    u32 elapsed;
    float accel, decel;
    float progress;
  };
  const Case cases[] = {
      {0, 0.0f, 0.28f, 0.0f},    {500, 0.0f, 0.28f, 0.5814f}, {900, 0.0f, 0.28f, 0.9792f},
      {1000, 0.0f, 0.28f, 1.0f}, {1500, 0.0f, 0.28f, 1.0f},   {100, 0.2f, 0.2f, 0.03125f},
      {500, 0.2f, 0.2f, 0.5f},   {500, 0.0f, 0.0f, 0.5f},     {720, 0.0f, 0.28f, 0.8372f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(CamMan::eased_progress(c.elapsed, 1000, c.accel, c.decel), c.progress, 1e-3)
        << c.elapsed << " ms, a " << c.accel << ", d " << c.decel;
  // A zero duration completes at once.
  EXPECT_EQ(CamMan::eased_progress(0, 0, 0.0f, 0.28f), 1.0f);
}

TEST_F(CamManTest, StepsMoveTheCameraAndEndOnTheTarget) {
  Camera3D from, to;
  to.x = 100, to.dist = 500, to.v_dir = 1.0f;
  start(1000, from, to);
  EXPECT_TRUE(cam.is_moving());
  ASSERT_TRUE(cam.process(1500, 16));
  EXPECT_NEAR(cam.current.x, 58.14f, 0.05f);
  EXPECT_NEAR(cam.current.dist, 100 + 400 * 0.5814f, 0.2f);
  ASSERT_TRUE(cam.process(1900, 16));
  EXPECT_NEAR(cam.progress, 0.979f, 1e-3);
  // The step that completes still interpolates and answers true.
  ASSERT_TRUE(cam.process(2100, 16));
  EXPECT_EQ(cam.current, to);
  EXPECT_FALSE(cam.is_moving());
  EXPECT_FALSE(cam.process(2200, 16));
}

TEST_F(CamManTest, LinearProgressAndTheLongFrameCap) {
  Camera3D from, to;
  to.x = 1000;
  start(1000, from, to);
  cam.progress_kind = CamMan::kLinear;
  ASSERT_TRUE(cam.process(1300, 16));
  EXPECT_NEAR(cam.progress, 0.3f, 1e-5);
  // A 700 ms frame moves the start on by 500 ms: the move advances 200 ms.
  ASSERT_TRUE(cam.process(2000, 700));
  EXPECT_NEAR(cam.progress, 0.5f, 1e-5);
  EXPECT_EQ(cam.start_ms, 1500u);
}

TEST_F(CamManTest, HeadingTurnsTheShortWayRound) {
  constexpr float pi = std::numbers::pi_v<float>;
  Camera3D from, to;
  from.h_dir = 3.0f, to.h_dir = -3.0f;
  Camera3D mid;
  // The 0.283 rad turn through pi: a quarter of it, half of it (at pi),
  // three quarters (past pi, wrapped to the negative side).
  const float turn = 2 * pi - 6.0f;
  CamMan::interpolate(mid, from, to, 0.25f);
  EXPECT_NEAR(mid.h_dir, 3.0f + turn * 0.25f, 1e-4);
  CamMan::interpolate(mid, from, to, 0.5f);
  EXPECT_NEAR(std::fabs(mid.h_dir), pi, 1e-4);
  CamMan::interpolate(mid, from, to, 0.75f);
  EXPECT_NEAR(mid.h_dir, 3.0f + turn * 0.75f - 2 * pi, 1e-4);
  // The other way round, from -3.0 to 3.0, never passes 0 either.
  CamMan::interpolate(mid, to, from, 0.25f);
  EXPECT_NEAR(mid.h_dir, -3.0f - turn * 0.25f, 1e-4);
  CamMan::interpolate(mid, from, to, 1.0f);
  EXPECT_NEAR(mid.h_dir, -3.0f, 1e-5);
}

TEST_F(CamManTest, SmoothSwitchOffCompletesInOneStep) {
  game_config.camera_moves = 0;
  Camera3D from, to;
  to.y = 40;
  cam.start_move(from, to);
  EXPECT_EQ(cam.duration, 0);
  EXPECT_TRUE(cam.is_moving());
  EXPECT_TRUE(cam.process(cam.start_ms, 16));
  EXPECT_EQ(cam.current, to);
  EXPECT_FALSE(cam.process(cam.start_ms + 16, 16));
}

TEST_F(CamManTest, IdleAfterInitAndFinish) {
  CamMan fresh;
  fresh.init();
  EXPECT_FALSE(fresh.is_moving());
  EXPECT_EQ(fresh.see_through_count(), 0);
  ASSERT_NE(fresh.see_through_head(), nullptr);  // the empty end node
  Camera3D a, b;
  b.z = 10;
  fresh.start_move(a, b);
  fresh.finish_move();
  EXPECT_FALSE(fresh.is_moving());
  EXPECT_FALSE(fresh.process(0, 16));
  fresh.release();
  EXPECT_EQ(fresh.see_through_head(), nullptr);
}

TEST_F(CamManTest, SeeThroughListRecordsOwnersOnceAndDropsTheUnseen) {
  Decor first, second;
  first.number = 7, second.number = 9;
  first.type_word = second.type_word = kOwnerDecor;
  Actor a, b, orphan;
  a.owner = &first;
  b.owner = &second;
  EXPECT_FALSE(cam.record_seen(&orphan));  // no owning object
  EXPECT_TRUE(cam.record_seen(&a));
  EXPECT_TRUE(cam.record_seen(&b));
  EXPECT_TRUE(cam.record_seen(&a));  // already held: only seen again
  ASSERT_EQ(cam.see_through_count(), 2);
  const SeeThroughNode* n = cam.see_through_head();
  EXPECT_EQ(n->owner_type, kOwnerDecor);
  EXPECT_EQ(n->owner_number, 7);
  EXPECT_EQ(n->next->owner_number, 9);
  EXPECT_EQ(n->next->next->actor, nullptr);  // the empty end node

  // A later update sees only b: a's node goes, b's stays.
  for (const SeeThroughNode* m = cam.see_through_head(); m; m = m->next) const_cast<SeeThroughNode*>(m)->seen = 0;
  EXPECT_TRUE(cam.mark_seen(&b));
  EXPECT_FALSE(cam.mark_seen(&orphan));
  cam.restore_unseen();
  ASSERT_EQ(cam.see_through_count(), 1);
  EXPECT_EQ(cam.see_through_head()->actor, &b);
  EXPECT_EQ(cam.see_through_head()->prev, nullptr);
  a.owner = b.owner = nullptr;
}

}  // namespace
