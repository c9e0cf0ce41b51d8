// The passes a draw profile files the frame's draws under: shadows,
// reflections, effects and 2D hold what is drawn inside them; a pass ends
// back in the one it interrupted, or stays until the next one.
#include <gtest/gtest.h>

#include "platform/gfx/d3d9.h"
#include "scene/frame_passes.h"

TEST(FramePasses, ScopesNestAndHoldingPassesKeepTheirDraws) {
  plat::GfxPassMeter& meter = plat::gfx_pass_meter();
  meter.enter(int(FramePass::other));
  const auto current = [&] { return FramePass(meter.current()); };
  {
    FramePassScope sky(FramePass::sky);
    EXPECT_EQ(current(), FramePass::sky);
    {
      FramePassScope terrain(FramePass::terrain);
      EXPECT_EQ(current(), FramePass::terrain);
    }
    EXPECT_EQ(current(), FramePass::sky);  // back in the pass it interrupted
  }
  EXPECT_EQ(current(), FramePass::sky);  // from `other`: stays until the next pass
  {
    FramePassScope reflections(FramePass::reflections);
    {
      FramePassScope sky(FramePass::sky);
      FramePassScope terrain(FramePass::terrain);
      EXPECT_EQ(current(), FramePass::reflections);  // a reflection draws sky and terrain again
    }
    EXPECT_EQ(current(), FramePass::reflections);
    {
      FramePassScope two_d(FramePass::two_d);  // a holding pass inside another takes over
      EXPECT_EQ(current(), FramePass::two_d);
    }
    EXPECT_EQ(current(), FramePass::reflections);
  }
  // Outside every holding pass the others count again.
  {
    FramePassScope actors(FramePass::actors);
    EXPECT_EQ(current(), FramePass::actors);
  }
  EXPECT_STREQ(frame_pass_name(FramePass::two_d), "2D");
  meter.enter(int(FramePass::other));
}
