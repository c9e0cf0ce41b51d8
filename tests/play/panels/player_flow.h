#pragma once
// The player's way through the running program, step by step: each step
// waits for its condition and then acts once, one a frame at most, from the
// wait hook of the program's main loop; clicks and keys go in through the
// platform's injected input, time through the hook. A flow stuck at a step
// for 900 frames, or one whose check fails, ends the program there.
#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/sys.h"
#include "platform/input/input_feed.h"
#include "platform/messages.h"
#include "platform/input/input_system.h"
#include "support/back_buffer_pixel.h"

namespace playerflow {

inline constexpr int kStuckFrames = 900;

// Moved by the main loop's wait, read also by the file reader's thread.
inline std::atomic<u32> flow_clock = 0;

// Steps run one a frame at most, each once its condition holds.
struct Step {
  std::string name;
  std::function<bool()> ready;
  std::function<void()> act;
  u32 bound = kStuckFrames;  // frames the step may wait for its condition
};

struct Flow {
  std::vector<Step> steps;
  size_t at = 0;
  u32 frame_seen = 0, since = 0;
  std::string failure;
  // Called once with the failure, while its frame is still on screen.
  std::function<void(const std::string&)> on_failure;

  // A failed check ends the program: nothing after it would be shown.
  void check(bool ok, const std::string& what) {
    if (ok || !failure.empty()) return;
    failure = "at \"" + steps[at].name + "\": " + what;
    if (on_failure) on_failure(failure);
    plat::post_quit_message(0);
  }
  void frame() {
    if (at >= steps.size() || !failure.empty()) return;
    if (++since > steps[at].bound) {
      failure = "stuck at \"" + steps[at].name + "\" for " + std::to_string(steps[at].bound) + " frames";
      if (on_failure) on_failure(failure);
      plat::post_quit_message(0);
      return;
    }
    if (!steps[at].ready()) return;
    steps[at].act();
    ++at;
    since = 0;
  }
};

inline Flow flow;

inline bool after_frames(u32 n) { return flow.since >= n; }

// The system cursor where the game reads the screen point (x, y): the
// window's client area is scaled to the screen layout.
inline void point_at(i32 x, i32 y) {
  POINT origin{0, 0};
  plat::screen_to_client(sys.window, origin);
  int w = 0, h = 0;
  plat::window_client_area(sys.window, &w, &h);
  const i32 cx = w ? (x * w + 1023) / 1024 : x, cy = h ? (y * h + 767) / 768 : y;
  plat::input_feed::set_cursor_position(cx - origin.x, cy - origin.y);
}

// A left click at a point found when the click begins: the cursor there,
// the button down, then up two frames on.
inline void add_click_at(
    const std::string& name, std::function<std::pair<i32, i32>()> where,
    std::function<bool()> ready = [] { return after_frames(3); }) {
  flow.steps.push_back({name + ": point", std::move(ready), [where] {
                          const auto [x, y] = where();
                          point_at(x, y);
                          plat::input_feed::mouse_move(1, 1, flow_clock);
                          plat::input_feed::mouse_move(-1, -1, flow_clock + 1);
                        }});
  flow.steps.push_back(
      {name + ": press", [] { return after_frames(2); }, [] { plat::input_feed::mouse_button(0, true, flow_clock); }});
  flow.steps.push_back({name + ": release", [] { return after_frames(2); },
                        [] { plat::input_feed::mouse_button(0, false, flow_clock); }});
}

// A left click at a fixed point.
inline void add_click(
    const std::string& name, i32 x, i32 y, std::function<bool()> ready = [] { return after_frames(3); }) {
  add_click_at(
      name,
      [x, y] {
        return std::pair<i32, i32>{x, y};
      },
      std::move(ready));
}

inline void add_key(const std::string& name, u8 key, std::function<bool()> ready) {
  flow.steps.push_back({name + ": down", std::move(ready), [key] { plat::input_feed::key(key, true, flow_clock); }});
  flow.steps.push_back(
      {name + ": up", [] { return after_frames(2); }, [key] { plat::input_feed::key(key, false, flow_clock); }});
}

// A check of the presented frame; the frame is kept for a person to look at
// when KV_TITLE_FLOW_FRAMES names a file ("%d" takes a running number).
inline void add_check(const std::string& name, std::function<bool()> ready, std::function<void()> check) {
  flow.steps.push_back({name, std::move(ready), [check] {
                          kvtest::dump_back_buffer_if_asked("KV_TITLE_FLOW_FRAMES", 1024, 768);
                          check();
                        }});
}

inline u32 pixel(i32 x, i32 y) { return kvtest::back_buffer_pixel(x, y); }

}  // namespace playerflow
