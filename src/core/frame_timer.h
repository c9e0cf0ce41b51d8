#pragma once
// Paces the main loop: the frame period of a target rate, the time left
// until the next frame is due, and the per-frame bookkeeping the loop asks
// for. Times are milliseconds of the multimedia clock, compared as unsigned
// 32-bit differences so that the clock's wrap does no harm.
#include "platform/types.h"

class FrameTimer {
 public:
  // Rates are frames a second and must be at least 1.
  void init(i32 rate_a, i32 rate_b, i32 max_skip, u32 now);
  u32 time_to_wait(u32 now) const;
  void begin_frame(u32 t);
  void end_frame();

  bool is_rate_a() const { return use_b_ == 0; }
  bool is_drawn() const { return skip_ == 0; }
  void set_rate_a(i32 rate);
  void set_rate_b(i32 rate);
  void use_rate_b() { use_b_ = 1; }
  void use_rate_a() { use_b_ = 0; }
  void pause(u32 now);
  void resume(u32 now);

  u32 period() const { return u32(use_b_ ? period_b_ : period_a_); }
  u32 last_time() const { return last_time_; }
  // The main loop stamps the frame with the time it actually started.
  void set_last_time(u32 t) { last_time_ = t; }
  i32 rate_a() const { return rate_a_; }
  i32 rate_b() const { return rate_b_; }
  i32 skip_count() const { return skip_count_; }
  bool is_paused() const { return paused_ != 0; }

 private:
  i32 max_skip_ = 0;
  i32 rate_a_ = 0;
  i32 period_a_ = 0;
  i32 rate_b_ = 0;
  i32 period_b_ = 0;
  i32 use_b_ = 0;
  u32 last_time_ = 0;
  u32 lag_ = 0;
  i32 skip_count_ = 0;
  i32 skip_ = 0;
  i32 paused_ = 0;
  u32 pause_time_ = 0;
};

extern FrameTimer frame_timer;
