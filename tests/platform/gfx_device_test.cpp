// The device: start-up headless, clears, presentation, state caching, reset.
#include "gfx_fixture.h"

using namespace gfxtest;

TEST_F(GfxTest, ClearedFrameReadsBackAndPresents) {
  clear(D3DCOLOR_XRGB(10, 200, 30));
  EXPECT_EQ(rgb(0, 0), 0x0AC81Eu);
  EXPECT_EQ(rgb(kSize - 1, kSize - 1), 0x0AC81Eu);
  EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

  // A clear covers the viewport only, and the rectangles when given.
  D3DVIEWPORT9 vp{0, 0, 32, 32, 0, 1};
  ASSERT_EQ(dev->SetViewport(&vp), D3D_OK);
  D3DRECT r{8, 8, 16, 48};
  dev->Clear(1, &r, D3DCLEAR_TARGET, D3DCOLOR_XRGB(255, 0, 0), 1, 0);
  EXPECT_EQ(rgb(8, 8), 0xFF0000u);
  EXPECT_EQ(rgb(15, 31), 0xFF0000u);
  EXPECT_EQ(rgb(15, 32), 0x0AC81Eu);  // outside the viewport
  EXPECT_EQ(rgb(16, 8), 0x0AC81Eu);
}

TEST_F(GfxTest, PreTransformedQuadCoversExactPixels) {
  clear(0);
  quad(10, 20, 30, 40, D3DCOLOR_XRGB(0, 0, 255));
  // Pixel centres sit on integer coordinates: (10,20)-(30,40) fills 10..29 x 20..39.
  EXPECT_EQ(rgb(10, 20), 0x0000FFu);
  EXPECT_EQ(rgb(29, 39), 0x0000FFu);
  EXPECT_EQ(rgb(9, 20), 0u);
  EXPECT_EQ(rgb(30, 39), 0u);
  EXPECT_EQ(rgb(29, 40), 0u);
}

TEST_F(GfxTest, RedundantStateMakesNoGlCalls) {
  clear(0);
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  full_quad(D3DCOLOR_ARGB(255, 1, 2, 3));
  u64 before = plat::gfx_stats(dev).gl_state_calls;
  // The same states set again, and the same draw: nothing to send but the draw.
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  dev->SetRenderState(D3DRS_ZENABLE, dev ? D3DZB_TRUE : D3DZB_TRUE);
  full_quad(D3DCOLOR_ARGB(255, 1, 2, 3));
  EXPECT_EQ(plat::gfx_stats(dev).gl_state_calls, before);
  // A real change reaches GL.
  dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  full_quad(D3DCOLOR_ARGB(255, 1, 2, 3));
  EXPECT_GT(plat::gfx_stats(dev).gl_state_calls, before);
}

TEST_F(GfxTest, RenderStatesReadBackWithTheirDefaults) {
  DWORD v = 0;
  struct {
    D3DRENDERSTATETYPE state;
    DWORD value;
  } defaults[] = {{D3DRS_CULLMODE, D3DCULL_NONE},  // set by the fixture
                  {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
                  {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF},
                  {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
                  {D3DRS_COLORWRITEENABLE, 0xF},
                  {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
                  {D3DRS_ZENABLE, D3DZB_TRUE}};
  for (auto& d : defaults) {
    ASSERT_EQ(dev->GetRenderState(d.state, &v), D3D_OK);
    EXPECT_EQ(v, d.value) << "state " << u32(d.state);
  }
  dev->SetRenderState(D3DRS_TEXTUREFACTOR, 0x12345678);
  dev->GetRenderState(D3DRS_TEXTUREFACTOR, &v);
  EXPECT_EQ(v, 0x12345678u);
  EXPECT_EQ(dev->SetRenderState(D3DRENDERSTATETYPE(5000), 1), D3DERR_INVALIDCALL);
}
