#pragma once
// ScreenFade (global `screen_fade`): the black overlay over the whole
// screen that clears (fade-in) or darkens (fade-out) linearly around the
// movies. It runs on the shell's game clock, so it stands while the game
// is paused and runs faster at a higher speed. The shell updates and draws
// it once a frame.
#include "platform/types.h"

class ScreenFade {
 public:
  static constexpr u8 kNone = 0, kFadingIn = 1, kFadingOut = 2;

  void start_fade_in();
  void start_fade_out();
  void set_fade_in_time(u32 seconds) { fade_in_seconds = seconds; }
  void set_fade_out_time(u32 seconds) { fade_out_seconds = seconds; }
  // The opacity for the clock's time now; a finished fade ends.
  void update();
  // One black quad at the opacity while a fade runs.
  void draw() const;
  bool is_fading_in() const { return kind == kFadingIn; }
  bool is_fading_out() const { return kind == kFadingOut; }
  bool is_active() const { return kind > 0; }

  u8 kind = kNone;
  u32 alpha = 0;
  u32 start_time = 0;
  u32 fade_in_seconds = 3;
  u32 fade_out_seconds = 1;
};

extern ScreenFade screen_fade;
