// The device's pass profile: samples, draws and primitives filed under the
// slot current when they were drawn; nothing filed while it is off.
#include "gfx_fixture.h"

using namespace gfxtest;

TEST_F(GfxTest, PassMeterFilesTheDrawsUnderTheirSlot) {
  plat::GfxPassMeter& meter = plat::gfx_pass_meter();
  meter.clear();
  clear(0);
  // Off: a switch only changes the slot.
  EXPECT_EQ(meter.enter(3), 0);
  full_quad(0xFFFFFFFF);
  EXPECT_EQ(meter.figures(3).draws, 0u);
  meter.enter(0);

  meter.start(dev);
  ASSERT_TRUE(meter.running());
  meter.enter(1);
  full_quad(0xFFFFFFFF);
  EXPECT_EQ(meter.enter(2), 1);
  quad(0, 0, 32, 64, 0xFF00FF00);  // half the screen
  quad(0, 0, 32, 64, 0xFF0000FF);  // again: the same fragments twice
  meter.enter(1);
  dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
  quad(0, 0, 64, 64, 0xFFFF0000);  // behind what is there: no sample passes
  dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  meter.stop();
  EXPECT_FALSE(meter.running());

  const plat::GfxPassFigures& one = meter.figures(1);
  const plat::GfxPassFigures& two = meter.figures(2);
  EXPECT_EQ(one.samples, u64(kSize * kSize));
  EXPECT_EQ(one.draws, 2u);
  EXPECT_EQ(one.primitives, 4u);
  EXPECT_EQ(two.samples, u64(kSize * kSize));  // 2 x 32 x 64
  EXPECT_EQ(two.draws, 2u);
  EXPECT_GE(one.ms, 0.0);
  EXPECT_EQ(meter.figures(0).draws, 0u);
  EXPECT_EQ(rgb(48, 32), 0xFFFFFFu);
  meter.clear();
  meter.enter(0);
}
