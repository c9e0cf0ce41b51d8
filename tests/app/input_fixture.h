#pragma once
// A fresh input object over the real input devices, fed by the test feed:
// full screen at 1024 x 768, mouse speed 1, cursor at (500, 400), no lock
// keys, the millisecond clock under the test's control.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game_config.h"
#include "app/mouse.h"
#include "core/screen_mode.h"
#include "gfx/video_config.h"
#include "platform/input/dik.h"
#include "platform/input/input_feed.h"
#include "platform/timer.h"
#include "support/recording_seams.h"
#include "platform/window.h"

namespace inputtest {

namespace feed = plat::input_feed;

inline u32 input_clock_now = 0;

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    feed::reset();
    // Full screen with the pointer captured: the cursor moves by the motion.
    feed::set_pointer_captured(true);
    feed::set_cursor_position(500, 400);
    feed::set_lock_keys(false, false, false);
    set_screen_mode(kDefaultScreenMode);
    saved_windowed = video_config.windowed;
    video_config.windowed = 0;
    saved_speed = game_config.mouse_speed;
    game_config.mouse_speed = 1;
    input_clock_now = 100000;
    plat::set_time_source([] { return input_clock_now; });
  }
  void TearDown() override {
    m.deinit();
    plat::set_time_source({});
    game_config.mouse_speed = saved_speed;
    video_config.windowed = saved_windowed;
    feed::reset();
  }

  void init() { m.init(nullptr, &window); }

  // Device data as it would arrive, then one frame's reading.
  void press(int b, u32 time) { feed::mouse_button(b, true, time); }
  void release(int b, u32 time) { feed::mouse_button(b, false, time); }
  void key(u8 k, bool down, u32 time = 0) { feed::key(k, down, time); }
  int frame() {
    m.process_events();
    return m.next_event();
  }
  // Every queued event's kind, consuming them.
  std::vector<u32> drain() {
    std::vector<u32> kinds;
    while (m.next_event()) kinds.push_back(m.event_kind);
    return kinds;
  }

  plat::Window window{};  // a window handle for the cooperative level
  Mouse m;
  u8 saved_windowed = 0;
  u8 saved_speed = 0;
  // The pointer of the input object under test records nothing unless asked.
  RecordingPointerSeam pointer;
  SeamSwap<PointerSeam> pointer_swap{pointer_seam, install_pointer_seam, pointer};
};

}  // namespace inputtest
