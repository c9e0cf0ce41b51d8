// The fixed-function texture stages: every operation the materials use,
// computed on the CPU and compared with what the generated program draws.
#include <algorithm>
#include <functional>

#include "gfx_fixture.h"

using namespace gfxtest;

namespace {

// Channels as fractions of 255. Values may leave 0..1 while a formula is worked out; to_rgb clamps
// them only at the end, as the drawn pixel is.
struct C {
  float r, g, b, a;
};
C from_argb(u32 c) {
  return {((c >> 16) & 255) / 255.0f, ((c >> 8) & 255) / 255.0f, (c & 255) / 255.0f, (c >> 24) / 255.0f};
}
// Clamps, then rounds to the nearest byte: 0.5 becomes 127.5 + 0.5 = 128, or 0x80. Alpha is
// dropped, so an expected colour can leave it at 0.
u32 to_rgb(C c) {
  auto q = [](float v) { return u32(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return (q(c.r) << 16) | (q(c.g) << 8) | q(c.b);
}

// The three alphas (128, 64 and 200) differ, so a blend that takes its weight from the wrong
// source gives another colour. The colour channels also differ within each constant, which shows
// swapped channels.
constexpr u32 kTex = D3DCOLOR_ARGB(128, 200, 100, 50);
constexpr u32 kDiffuse = D3DCOLOR_ARGB(64, 40, 80, 160);
constexpr u32 kFactor = D3DCOLOR_ARGB(200, 100, 150, 220);

}  // namespace

// Draws one quad per table row with stage 0 set to that row's operation, and compares the centre
// pixel with the same formula worked out on the CPU. The texture, diffuse colour and factor stay
// fixed, so only the operation and its arguments change between rows.
TEST_F(GfxTest, EachColorOperationMatchesItsFormula) {
  IDirect3DTexture9* t = solid(kTex);
  dev->SetTexture(0, t);
  dev->SetRenderState(D3DRS_TEXTUREFACTOR, kFactor);
  C T = from_argb(kTex), D = from_argb(kDiffuse), F = from_argb(kFactor);
  // Applies f to red, green and blue separately. Formulas that need an alpha capture it from T, D
  // or F, because f sees only one channel at a time.
  auto each = [](C a, C b, std::function<float(float, float)> f) {
    return C{f(a.r, b.r), f(a.g, b.g), f(a.b, b.b), 0};
  };
  // arg0 is the third argument, which only MULTIPLYADD and LERP read; the other rows leave it 0.
  // In stage 0 the current colour is still the diffuse one, so blendcurrentalpha expects the same
  // result as blenddiffusealpha. Clamping matters in some rows: subtract gives 50 - 160 in blue,
  // which ends as 0.
  struct Case {
    const char* name;
    DWORD op, arg1, arg2, arg0;
    C expect;
  } cases[] = {
      {"selectarg1", D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0, T},
      {"selectarg2", D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0, D},
      {"modulate", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0,
       each(T, D, [](float a, float b) { return a * b; })},
      {"modulate2x", D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0,
       each(T, D, [](float a, float b) { return 2 * a * b; })},
      {"modulate4x", D3DTOP_MODULATE4X, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0,
       each(T, D, [](float a, float b) { return 4 * a * b; })},
      {"add", D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0, each(T, D, [](float a, float b) { return a + b; })},
      {"addsigned", D3DTOP_ADDSIGNED, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0,
       each(T, D, [](float a, float b) { return a + b - 0.5f; })},
      {"addsmooth", D3DTOP_ADDSMOOTH, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0,
       each(T, D, [](float a, float b) { return a + b - a * b; })},
      {"subtract", D3DTOP_SUBTRACT, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0,
       each(T, D, [](float a, float b) { return a - b; })},
      {"blenddiffusealpha", D3DTOP_BLENDDIFFUSEALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0,
       each(T, D, [&](float a, float b) { return a * D.a + b * (1 - D.a); })},
      {"blendtexturealpha", D3DTOP_BLENDTEXTUREALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0,
       each(T, D, [&](float a, float b) { return a * T.a + b * (1 - T.a); })},
      {"blendfactoralpha", D3DTOP_BLENDFACTORALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0,
       each(T, D, [&](float a, float b) { return a * F.a + b * (1 - F.a); })},
      {"blendcurrentalpha", D3DTOP_BLENDCURRENTALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0,
       each(T, D, [&](float a, float b) { return a * D.a + b * (1 - D.a); })},
      {"modulatealpha_addcolor", D3DTOP_MODULATEALPHA_ADDCOLOR, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0,
       each(T, D, [&](float a, float b) { return a + T.a * b; })},
      {"multiplyadd", D3DTOP_MULTIPLYADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_TFACTOR,
       C{F.r + T.r * D.r, F.g + T.g * D.g, F.b + T.b * D.b, 0}},
      {"lerp", D3DTOP_LERP, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_TFACTOR,
       C{F.r * T.r + (1 - F.r) * D.r, F.g * T.g + (1 - F.g) * D.g, F.b * T.b + (1 - F.b) * D.b, 0}},
      {"complement", D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT, 0, 0, C{1 - T.r, 1 - T.g, 1 - T.b, 0}},
      {"alphareplicate", D3DTOP_SELECTARG1, D3DTA_TFACTOR | D3DTA_ALPHAREPLICATE, 0, 0, C{F.a, F.a, F.a, 0}},
  };
  // Each pass sets the operation and all three arguments, so nothing carries over from the row
  // before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, c.op);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, c.arg1);
    dev->SetTextureStageState(0, D3DTSS_COLORARG2, c.arg2);
    dev->SetTextureStageState(0, D3DTSS_COLORARG0, c.arg0);
    clear(0);
    full_quad(kDiffuse);
    EXPECT_COLOR(rgb(32, 32), to_rgb(c.expect));
  }
  // The dot product is written to every channel.
  float dot = 4 * ((T.r - .5f) * (D.r - .5f) + (T.g - .5f) * (D.g - .5f) + (T.b - .5f) * (D.b - .5f));
  // Here the sum is about -0.116, times 4 about -0.46, so the clamped expectation is black. No
  // clear comes before this draw: the pixel still holds the grey 0xC8C8C8 of the alphareplicate
  // row until the quad replaces it.
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DOTPRODUCT3);
  dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  full_quad(kDiffuse);
  EXPECT_COLOR(rgb(32, 32), to_rgb({dot, dot, dot, 0}));
  t->Release();
}

// Alpha cannot be read from the rgb value directly, so blending turns it into a grey level: white
// times source alpha, plus nothing from the target. MODULATE, for example, gives 128 * 64 / 255,
// about 32 in each channel.
TEST_F(GfxTest, AlphaOperationsReachBlending) {
  IDirect3DTexture9* t = solid(kTex);
  dev->SetTexture(0, t);
  // Colour white; blending with source alpha over black shows the alpha.
  dev->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFFFFFF);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  // A zero destination factor keeps the old pixel out of the sum, so the result is the source
  // alpha alone.
  dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
  C T = from_argb(kTex), D = from_argb(kDiffuse);
  struct Case {
    DWORD op;
    float expect;
  } cases[] = {{D3DTOP_SELECTARG1, T.a},
               {D3DTOP_SELECTARG2, D.a},
               {D3DTOP_MODULATE, T.a * D.a},
               {D3DTOP_ADD, T.a + D.a},
               {D3DTOP_ADDSIGNED, T.a + D.a - 0.5f}};
  for (const Case& c : cases) {
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, c.op);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    clear(0);
    full_quad(kDiffuse);
    EXPECT_COLOR(rgb(32, 32), to_rgb({c.expect, c.expect, c.expect, 0})) << "op " << c.op;
  }
  t->Release();
}

TEST_F(GfxTest, StagesChainThroughCurrentTempAndDisable) {
  IDirect3DTexture9* t = solid(D3DCOLOR_XRGB(255, 128, 0));
  dev->SetTexture(0, t);
  dev->SetTexture(1, t);
  dev->SetRenderState(D3DRS_TEXTUREFACTOR, D3DCOLOR_XRGB(0, 0, 255));
  // Stage 0 keeps the texture in TEMP; stage 1 adds the factor to the
  // diffuse; stage 2 adds TEMP back; stage 3 is off, so stage 4's
  // modulation by black never happens.
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  // With its result sent to TEMP, stage 0 leaves CURRENT untouched, so stage 1 still reads the
  // diffuse colour there.
  dev->SetTextureStageState(0, D3DTSS_RESULTARG, D3DTA_TEMP);
  dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
  dev->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TFACTOR);
  dev->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
  // Stage 1 would by default use the second coordinate set; this points it at the first.
  dev->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
  dev->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_ADD);
  dev->SetTextureStageState(2, D3DTSS_COLORARG1, D3DTA_TEMP);
  dev->SetTextureStageState(2, D3DTSS_COLORARG2, D3DTA_CURRENT);
  // The first disabled stage ends the chain. If stage 4 ran, multiplying by the factor (0, 0, 255)
  // would leave only blue.
  dev->SetTextureStageState(3, D3DTSS_COLOROP, D3DTOP_DISABLE);
  dev->SetTextureStageState(4, D3DTSS_COLOROP, D3DTOP_MODULATE);
  dev->SetTextureStageState(4, D3DTSS_COLORARG1, D3DTA_TFACTOR);
  clear(0);
  full_quad(D3DCOLOR_XRGB(0, 64, 0));
  // Stage 1 makes (0, 64, 255) from the diffuse and the factor, then stage 2 adds the (255, 128,
  // 0) kept in TEMP.
  EXPECT_COLOR(rgb(32, 32), 0xFFC0FFu);  // (255, 128+64, 255)
  t->Release();
}

// Draws the same quad twice, first without and then with the bump operation in stage 0, and reads
// the same pixel both times. Stage 1 shows its texture alone, so a change of colour can come only
// from the shifted lookup and the luminance scale.
TEST_F(GfxTest, BumpEnvironmentOffsetsAndScalesTheNextStage) {
  // Stage 1's texture: left texel red, right texel green.
  IDirect3DTexture9* rg = texture(2, 1, {D3DCOLOR_XRGB(255, 0, 0), D3DCOLOR_XRGB(0, 255, 0)});
  // Stage 0: a bump map whose du moves half a texture to the right.
  IDirect3DTexture9* bump = nullptr;
  ASSERT_EQ(dev->CreateTexture(1, 1, 1, 0, D3DFMT_V8U8, D3DPOOL_MANAGED, &bump, nullptr), D3D_OK);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(bump->LockRect(0, &lr, nullptr, 0), D3D_OK);
  // V8U8 holds signed bytes, U first, where 127 stands for 1.0; 64 is therefore a shift of about
  // 0.504.
  static_cast<i8*>(lr.pBits)[0] = 64;  // du = 64/127
  static_cast<i8*>(lr.pBits)[1] = 0;   // dv
  bump->UnlockRect(0);
  dev->SetTexture(0, bump);
  dev->SetTexture(1, rg);
  for (int s = 0; s < 2; ++s) {
    // Clamping keeps a coordinate pushed past the right edge on the green texel instead of
    // wrapping round to red.
    dev->SetSamplerState(s, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    dev->SetSamplerState(s, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  }
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  // Both stages use the first coordinate set, so the shift is added to the coordinates that gave
  // red in the first draw.
  dev->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
  clear(0);
  full_quad(0xFFFFFFFF);
  EXPECT_EQ(rgb(8, 32), 0xFF0000u);  // no bump yet: left shows red

  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAPLUMINANCE);
  // Stage states are DWORDs, so floats are passed as their bit patterns. With a matrix entry of 1,
  // du is added to u unscaled; dv is 0, so v stays put.
  dev->SetTextureStageState(0, D3DTSS_BUMPENVMAT00, float_bits(1.0f));
  dev->SetTextureStageState(0, D3DTSS_BUMPENVMAT11, float_bits(1.0f));
  // V8U8 has no luminance channel and counts as 1, so the factor is 1 * 0.5 + 0 and green 255
  // becomes 0x80.
  dev->SetTextureStageState(0, D3DTSS_BUMPENVLSCALE, float_bits(0.5f));
  dev->SetTextureStageState(0, D3DTSS_BUMPENVLOFFSET, float_bits(0.0f));
  clear(0);
  full_quad(0xFFFFFFFF);
  EXPECT_COLOR(rgb(8, 32), 0x008000u);  // moved to green, luminance halves it
  bump->Release();
  rg->Release();
}
