#pragma once
// The passes of a frame as a draw profile files them (the device's pass
// meter, plat::gfx_pass_meter): the scene, the views and the 2D layer mark
// where each starts. Costs nothing while the meter is off.
#include "platform/types.h"

enum class FramePass : u8 {
  other = 0,
  sky,
  terrain,
  roads,
  buildings,
  actors,
  shadows,
  reflections,
  water,
  particles,
  effects,
  two_d,
  count,
};

const char* frame_pass_name(FramePass pass);

// Files the draws of its lifetime under `pass`, then goes back to the pass
// that was current (from no pass in particular, `other`, the work up to the
// next pass stays with this one). Shadows, reflections, full-screen effects and 2D hold
// everything drawn inside them (a reflection draws sky and terrain again).
class FramePassScope {
 public:
  explicit FramePassScope(FramePass pass);
  ~FramePassScope();
  FramePassScope(const FramePassScope&) = delete;
  FramePassScope& operator=(const FramePassScope&) = delete;

 private:
  int previous_;
  bool holding_;
};
