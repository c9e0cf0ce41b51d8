/*
 * Turns frame rates into whole-millisecond periods and tells how much of the current period is
 * left, counted from last_time_, which begin_frame stamps and resume shifts.
 */
#include "core/frame_timer.h"

#include "core/err.h"

constinit FrameTimer frame_timer;

void FrameTimer::init(i32 rate_a, i32 rate_b, i32 max_skip, u32 now) {
  set_rate_a(rate_a);
  set_rate_b(rate_b);
  max_skip_ = max_skip;
  use_b_ = 0;
  last_time_ = now;
  lag_ = 0;
  skip_count_ = 0;
  skip_ = 0;
  paused_ = 0;
}

void FrameTimer::set_rate_a(i32 rate) {
  KV_ASSERT(rate > 0);
  rate_a_ = rate;
  // Integer division drops the fraction: 60 frames a second give 16 ms.
  period_a_ = 1000 / rate;
}

void FrameTimer::set_rate_b(i32 rate) {
  KV_ASSERT(rate > 0);
  rate_b_ = rate;
  period_b_ = 1000 / rate;
}

u32 FrameTimer::time_to_wait(u32 now) const {
  if (skip_count_ > 0) return 0;
  const u32 p = period();
  const u32 since = now - last_time_;
  if (since >= p) return 0;
  return p - since;
}

void FrameTimer::begin_frame(u32 t) {
  const u32 p = period();
  lag_ = 0;
  skip_ = (skip_count_ < max_skip_ && lag_ > p) ? 1 : 0;
  last_time_ = t;
}

void FrameTimer::end_frame() {
  const u32 p = period();
  if (skip_) {
    ++skip_count_;
    lag_ = lag_ > p ? lag_ - p : 0;
    if (lag_ > p) lag_ = p;
  } else {
    skip_count_ = 0;
  }
}

void FrameTimer::pause(u32 now) {
  if (paused_) return;
  pause_time_ = now;
  paused_ = 1;
}

void FrameTimer::resume(u32 now) {
  if (!paused_) return;
  // Moves the frame start by the length of the pause: started at 1000, paused at 1010, resumed at
  // 1510 gives 1500, so 10 ms still count as elapsed.
  last_time_ += now - pause_time_;
  paused_ = 0;
}
