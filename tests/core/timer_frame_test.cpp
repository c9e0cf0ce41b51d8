/*
 * Checks a frame timer that is given its times as arguments, so no case depends on a real clock.
 * It holds two rates with one in use, and the wait is the part of that rate's period not yet
 * passed since the last frame.
 */
#include <gtest/gtest.h>

#include "core/err.h"
#include "core/frame_timer.h"
#include "support/test_support.h"

TEST(FrameTimer, PeriodIsWholeMillisecondsOfTheRate) {
  // The period is 1000 / rate rounded down, so 30 gives 33 and 3000 gives 0.
  const struct {
    i32 rate;
    u32 period;
  } cases[] = {{500, 2}, {30, 33}, {1000, 1}, {1, 1000}, {3000, 0}};
  for (const auto& c : cases) {
    FrameTimer t;
    t.init(c.rate, c.rate, 0, 0);
    EXPECT_EQ(t.period(), c.period) << c.rate;
  }
  FrameTimer t;
  EXPECT_FATAL(t.init(0, 500, 0, 0), "rate > 0");
  t.init(500, 30, 0, 0);
  EXPECT_FATAL(t.set_rate_b(-5), "rate > 0");
  EXPECT_EQ(t.rate_b(), 30);  // the refused rate is not taken
}

TEST(FrameTimer, TimeToWaitAcrossTheClockWrap) {
  // Elapsed time is an unsigned difference, which stays right across the wrap: 0x0A - 0xFFFFFFF0
  // is 26, and 33 - 26 leaves 7.
  const struct {
    i32 rate;
    u32 last;
    u32 now;
    u32 wait;
  } cases[] = {
      {500, 100, 100, 2},         {500, 100, 101, 1},         {500, 100, 102, 0},
      {500, 100, 105, 0},         {500, 0xFFFFFFFFu, 0, 1},   {500, 0xFFFFFFFFu, 1, 0},
      {30, 0xFFFFFFF0u, 0x0A, 7}, {30, 0xFFFFFFF0u, 0x11, 0}, {30, 0xFFFFFFF0u, 0xFFFFFFF0u, 33},
  };
  for (const auto& c : cases) {
    FrameTimer t;
    t.init(c.rate, c.rate, 0, c.last);
    EXPECT_EQ(t.time_to_wait(c.now), c.wait) << "rate " << c.rate << " last " << c.last << " now " << c.now;
  }
}

TEST(FrameTimer, FramesAreAlwaysDrawnAndRatesSwitch) {
  FrameTimer t;
  t.init(500, 30, 0, 1000);
  // Steps of 7 ms are longer than the 2 ms period, so each later frame is late and must still be
  // drawn.
  for (u32 now = 1000; now < 1100; now += 7) {
    t.begin_frame(now);
    EXPECT_TRUE(t.is_drawn());
    EXPECT_EQ(t.last_time(), now);
    t.end_frame();
    EXPECT_EQ(t.skip_count(), 0);
  }
  // A skip limit does not make frames skip either: the lag is cleared first.
  t.init(500, 30, 5, 0);
  t.begin_frame(1000);
  EXPECT_TRUE(t.is_drawn());

  EXPECT_TRUE(t.is_rate_a());
  t.use_rate_b();
  EXPECT_FALSE(t.is_rate_a());
  // Switching keeps the last time of 1000, so 1 ms has passed: 33 - 1 here, 2 - 1 at rate a.
  EXPECT_EQ(t.time_to_wait(1001), 32u);
  t.use_rate_a();
  EXPECT_EQ(t.time_to_wait(1001), 1u);
}

TEST(FrameTimer, ResumeShiftsTheScheduleByThePause) {
  FrameTimer t;
  t.init(30, 30, 0, 1000);
  t.resume(5000);  // not paused: nothing
  EXPECT_EQ(t.last_time(), 1000u);
  t.pause(1010);
  t.pause(1500);  // already paused: the first time holds
  // The pause ran from 1010 to 1210, so the last time moves by 200 to 1200. At 1220 the wait is 33
  // - 20.
  t.resume(1210);
  EXPECT_FALSE(t.is_paused());
  EXPECT_EQ(t.last_time(), 1200u);
  EXPECT_EQ(t.time_to_wait(1220), 13u);
}
