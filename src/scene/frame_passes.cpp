#include "scene/frame_passes.h"

#include "platform/gfx/d3d9.h"

const char* frame_pass_name(FramePass pass) {
  static constexpr const char* kNames[] = {
      "other",   "sky",         "terrain", "roads",     "buildings",           "actors",
      "shadows", "reflections", "water",   "particles", "full-screen effects", "2D"};
  static_assert(sizeof kNames / sizeof kNames[0] == size_t(FramePass::count));
  const size_t i = size_t(pass);
  return i < size_t(FramePass::count) ? kNames[i] : "?";
}

namespace {

// Scopes of the holding passes now open.
int frame_pass_holding_scopes = 0;

bool frame_pass_holds(FramePass pass) {
  return pass == FramePass::shadows || pass == FramePass::reflections || pass == FramePass::effects ||
         pass == FramePass::two_d;
}

}  // namespace

FramePassScope::FramePassScope(FramePass pass) : holding_(frame_pass_holds(pass)) {
  plat::GfxPassMeter& meter = plat::gfx_pass_meter();
  if (frame_pass_holding_scopes > 0 && !holding_) {
    previous_ = -1;
    return;
  }
  if (holding_) ++frame_pass_holding_scopes;
  previous_ = meter.enter(int(pass));
}

FramePassScope::~FramePassScope() {
  if (holding_) --frame_pass_holding_scopes;
  // Back to no pass in particular keeps this one: what follows until the
  // next pass is filed with it, and the profile fences at real changes only.
  if (previous_ > int(FramePass::other)) plat::gfx_pass_meter().enter(previous_);
}
