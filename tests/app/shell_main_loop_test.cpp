// The main loop's tick without an engine: game clock, frame factor, fps,
// inactive ticks, the frame-skip rule, speed and pause, and view modes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/mouse_cursor.h"
#include "core/frame_timer.h"
#include "platform/debug_output.h"
#include "shell_fixture.h"

using namespace shelltest;

namespace {

class MainLoopTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    frame_timer.init(Sys::kFrameRate, Sys::kFrameRate, 0, clock_now);
  }
  // A tick `ms` after the previous one.
  void tick_after(Sys& s, u32 ms) {
    clock_now += ms;
    s.tick(clock_now);
  }
};

TEST_F(MainLoopTest, ClockAndFrameFactorFollowTheElapsedTime) {
  struct Case {
    u32 elapsed;
    i16 speed;
    float factor;
    u32 clock_step;
  } cases[] = {
      {0, 1, 1.0f, 0},        // nothing elapsed
      {100, 1, 3.0f, 100},    // thirtieths of a second
      {50, 0, 1.5f, 0},       // paused: the factor still follows the time
      {3000, 2, 5.0f, 2000},  // a stall: at most 1,000 ms, factor at most 5
  };
  for (const Case& c : cases) {
    Sys s;
    start_running(s);
    s.speed = c.speed;
    s.tick(clock_now);  // the first tick starts the clock
    u32 before = s.game_ms;
    tick_after(s, c.elapsed);
    EXPECT_FLOAT_EQ(s.frame_factor, c.factor) << c.elapsed;
    EXPECT_EQ(s.game_ms - before, c.clock_step) << c.elapsed;
    EXPECT_EQ(s.clock_step, c.clock_step) << c.elapsed;
    EXPECT_EQ(s.elapsed_ms, c.elapsed > 1000 ? 1000u : c.elapsed);
  }
}

TEST_F(MainLoopTest, InactiveTicksOnlyKeepTheTimerAndTheNextActiveTickIsClamped) {
  Sys s;
  start_running(s);
  s.speed = 3;
  s.tick(clock_now);
  u32 clock = s.game_ms, updates = s.update_count;

  s.inactive = 1;  // another application has the focus, the window stays
  for (int i = 0; i < 5; ++i) tick_after(s, 1000);
  EXPECT_EQ(s.game_ms, clock);
  EXPECT_EQ(s.update_count, updates);

  s.inactive = 0;
  tick_after(s, 2);
  EXPECT_EQ(s.game_ms - clock, 3000u);  // 1,000 ms at speed 3
  EXPECT_EQ(s.update_count, updates + 1);
}

// A close from the desktop or a signal reaches a game in the background or
// minimised at its next tick; its update stays paused.
TEST_F(MainLoopTest, ACloseRequestEndsTheLoopWhateverTheFocus) {
  for (const bool minimised : {false, true}) {
    Sys s;
    start_running(s);
    s.tick(clock_now);
    const u32 clock = s.game_ms, updates = s.update_count;
    if (minimised)
      s.active = 0;
    else
      s.inactive = 1;
    tick_after(s, 10);
    EXPECT_EQ(s.quit, 0) << minimised;
    s.close_request = 1;
    tick_after(s, 10);
    EXPECT_EQ(s.quit, 1) << minimised;
    EXPECT_EQ(s.game_ms, clock) << minimised;
    EXPECT_EQ(s.update_count, updates) << minimised;
  }
}

TEST_F(MainLoopTest, FpsChangesAtMostOnceASecond) {
  Sys s;
  start_running(s);
  s.tick(clock_now);
  tick_after(s, 20);
  tick_after(s, 20);
  EXPECT_FLOAT_EQ(s.fps, 50.0f);  // 1000 / the last frame's 20 ms
  for (int i = 0; i < 99; ++i) tick_after(s, 10);
  EXPECT_FLOAT_EQ(s.fps, 50.0f);  // not yet a second since
  tick_after(s, 10);
  tick_after(s, 10);
  EXPECT_FLOAT_EQ(s.fps, 100.0f);
}

TEST_F(MainLoopTest, TheShownFrameRateIsPrintedOnceAMinute) {
  std::vector<std::string> lines;
  const auto old = plat::set_debug_output_capture([&](const std::string& s) { lines.push_back(s); });
  for (const u8 on : {u8(0), u8(1)}) {
    lines.clear();
    Sys s;
    start_running(s);
    s.fps_report = on;
    s.fps_report_ms = clock_now;
    s.tick(clock_now);
    // A minute of 1 s frames turning into 20 ms ones, then another of 1 s.
    for (int i = 0; i < 58; ++i) tick_after(s, 1000);
    for (int i = 0; i < 50; ++i) tick_after(s, 20);
    EXPECT_TRUE(lines.empty()) << "within the first minute";
    for (int i = 0; i < 70; ++i) tick_after(s, 20);
    for (int i = 0; i < 62; ++i) tick_after(s, 1000);
    const std::vector<std::string> want =
        on ? std::vector<std::string>{"fps 50.0\n", "fps 1.0\n"} : std::vector<std::string>{};
    EXPECT_EQ(lines, want);
  }
  plat::set_debug_output_capture(old);
}

TEST_F(MainLoopTest, FrameSkipRule) {
  constants["SYS/MinPDur"] = "100";
  constants["SYS/MaxPSkCt"] = "3";
  struct Case {
    i16 speed;
    u32 last_draw, game, skipped;
    bool allowed;
  } cases[] = {
      {0, 1000, 9000, 0, true},                              // paused
      {4, 0, 9000, 0, true},                                 // frame skipping off
      {4, 1000, 1000, 0, true},  {4, 1000, 1001, 0, false},  // game time ran ahead of the drawing
      {4, 1000, 1100, 1, true},                              // 100 ms per frame skipped since
      {4, 1000, 1101, 1, false}, {4, 1000, 1201, 2, false}, {4, 1000, 90000, 3, true},  // too many skipped in a row
  };
  for (const Case& c : cases) {
    Sys s;
    s.speed = c.speed;
    s.last_draw_ms = c.last_draw;
    s.game_ms = c.game;
    s.skip_count = u16(c.skipped);
    EXPECT_EQ(s.draw_allowed(), c.allowed) << c.game << " after " << c.skipped;
  }
}

TEST_F(MainLoopTest, PauseResumeAndSpeedChanges) {
  Sys s;
  s.running = 1;
  s.speed = 3;
  s.game_ms = 7000;
  s.last_draw_ms = 500;
  s.skip_count = 2;

  s.set_speed(0, 1);  // the same as a pause
  EXPECT_EQ(s.running, 0);
  EXPECT_EQ(s.speed, 0);
  EXPECT_EQ(s.saved_speed, 3);
  EXPECT_EQ(s.last_draw_ms, 0u);
  EXPECT_EQ(s.skip_count, 0);
  s.speed = 9;
  s.pause_game();  // a second pause changes nothing
  EXPECT_EQ(s.saved_speed, 3);
  EXPECT_EQ(s.speed, 9);

  s.resume_game();
  EXPECT_EQ(s.running, 1);
  EXPECT_EQ(s.speed, 3);
  EXPECT_EQ(s.last_draw_ms, 500u);

  s.set_speed(5, 1);  // with frame skipping
  EXPECT_EQ(s.prev_speed, 3);
  EXPECT_EQ(s.last_draw_ms, 7000u);
  s.set_speed(2, 0);  // without: skipping off, previous speed kept
  EXPECT_EQ(s.prev_speed, 3);
  EXPECT_EQ(s.last_draw_ms, 0u);
  EXPECT_EQ(s.speed, 2);

  s.pause_game();
  s.set_speed(4, 1);  // from a pause the speed before it counts
  EXPECT_EQ(s.prev_speed, 2);
  EXPECT_EQ(s.running, 1);
  s.set_normal_speed(1);
  EXPECT_EQ(s.speed, 2);
  s.set_normal_speed(0);
  EXPECT_EQ(s.speed, 1);
}

TEST_F(MainLoopTest, ViewModesLeaveEnterAndKeepTheClock) {
  SHELL_RECORD(city_view, enter);
  SHELL_RECORD(city_view, leave);
  SHELL_RECORD(place_view, enter);
  SHELL_RECORD(place_view, leave);
  SHELL_RECORD(city_view, save_clock);
  seams().city_view.on_restore_clock = [] {
    log("city_view.restore_clock");
    return answer("restored");
  };
  seams().audio.on_play_music = [](int cue) { log("music " + std::to_string(cue)); };
  seams().audio.on_stop_all_sounds = [](int a, int b) { log("stop " + std::to_string(a) + std::to_string(b)); };

  Sys s;
  s.speed = 4;
  s.running = 1;
  s.set_view_mode(3, 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"music 1", "stop 11", "city_view.enter"}));
  EXPECT_EQ(s.speed, 1);  // normal speed

  calls.clear();
  s.set_view_mode(3, 0);  // the same mode: out and in again, nothing else
  EXPECT_EQ(calls, (std::vector<std::string>{"city_view.leave", "city_view.enter"}));

  calls.clear();
  s.set_view_mode(4, 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"city_view.leave", "music 1", "stop 11", "place_view.enter",
                                             "city_view.save_clock"}));
  EXPECT_EQ(s.prev_view_mode, 3);

  calls.clear();
  s.speed = 6;
  answers["restored"] = true;
  s.set_view_mode(3, 1);  // a restored clock keeps its speed
  EXPECT_EQ(position("city_view.restore_clock"), 4);
  EXPECT_EQ(s.speed, 6);
  answers["restored"] = false;
  s.set_view_mode(4, 0);
  s.set_view_mode(3, 1);
  EXPECT_EQ(s.speed, 1);
}

}  // namespace
