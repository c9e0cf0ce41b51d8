#pragma once
// What the device wrapper asks of the application shell's system object:
// the fast-timer switch (copy presentation without waiting for the
// display), the input poll that keeps the devices fed during a long reset,
// and its clocks in milliseconds.
#include "platform/types.h"

class GfxShellSeam {
 public:
  virtual ~GfxShellSeam() = default;
  virtual bool fast_timer() = 0;
  virtual void poll_input() = 0;
  // The time stamp of the last frame.
  virtual u32 last_ms() = 0;
  // The game clock.
  virtual u32 game_ms() = 0;
  // The length of the last frame.
  virtual u32 elapsed_ms() = 0;
};

GfxShellSeam& gfx_shell_seam();
void install_gfx_shell_seam(GfxShellSeam& seam);
