// Transforms, lighting, fog, alpha test and blending, texture-coordinate
// generation and projection, clip planes, stencil, render targets.
#include <algorithm>

#include "gfx_fixture.h"
#include "platform/gfx/gl_device.h"
#include "platform/gfx/ff_shader.h"

using namespace gfxtest;

TEST_F(GfxTest, AlphaTestAndBlendFollowTheirStates) {
  clear(D3DCOLOR_XRGB(0, 0, 200));
  dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  // Alpha test: 100 >= 128 fails, 200 passes.
  dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  dev->SetRenderState(D3DRS_ALPHAREF, 128);
  dev->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  quad(0, 0, 32, 64, D3DCOLOR_ARGB(100, 255, 0, 0));
  quad(32, 0, 64, 64, D3DCOLOR_ARGB(200, 255, 0, 0));
  EXPECT_EQ(rgb(16, 32), 0x0000C8u);
  EXPECT_EQ(rgb(48, 32), 0xFF0000u);
  // Blend: half red over the blue.
  clear(D3DCOLOR_XRGB(0, 0, 200));
  dev->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  full_quad(D3DCOLOR_ARGB(128, 255, 0, 0));
  EXPECT_COLOR(rgb(10, 10), 0x800064u);
  // Additive with the maximum operation.
  dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  dev->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_MAX);
  full_quad(D3DCOLOR_ARGB(255, 10, 10, 10));
  EXPECT_COLOR(rgb(10, 10), 0x800A64u);
  // Colour writes masked to green only.
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  dev->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_GREEN);
  full_quad(D3DCOLOR_XRGB(1, 77, 1));
  EXPECT_COLOR(rgb(10, 10), 0x804D64u);
  dev->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
}

// Each comparison is a program of its own: switching only the function or
// the test between draws must still reach the pixels.
TEST_F(GfxTest, EveryAlphaComparisonAgainstTheReference) {
  dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  dev->SetRenderState(D3DRS_ALPHAREF, 128);
  struct Case {
    DWORD func;
    bool below, equal, above;  // alpha 100, 128, 200 drawn
  } cases[] = {
      {D3DCMP_NEVER, false, false, false},
      {D3DCMP_LESS, true, false, false},
      {D3DCMP_EQUAL, false, true, false},
      {D3DCMP_LESSEQUAL, true, true, false},
      {D3DCMP_GREATER, false, false, true},
      {D3DCMP_NOTEQUAL, true, false, true},
      {D3DCMP_GREATEREQUAL, false, true, true},
      {D3DCMP_ALWAYS, true, true, true},
      {0x40, false, false, false},  // no comparison: nothing passes
  };
  for (const Case& k : cases) {
    dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    dev->SetRenderState(D3DRS_ALPHAFUNC, k.func);
    clear(D3DCOLOR_XRGB(0, 0, 200));
    quad(0, 0, 20, 64, D3DCOLOR_ARGB(100, 255, 0, 0));
    quad(20, 0, 40, 64, D3DCOLOR_ARGB(128, 255, 0, 0));
    quad(40, 0, 64, 64, D3DCOLOR_ARGB(200, 255, 0, 0));
    const bool drawn[3] = {k.below, k.equal, k.above};
    const int xs[3] = {10, 30, 50};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(rgb(xs[i], 32), drawn[i] ? 0xFF0000u : 0x0000C8u) << k.func << " " << i;
  }
  // The test switched off draws everything again.
  dev->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_NEVER);
  dev->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  clear(D3DCOLOR_XRGB(0, 0, 200));
  quad(0, 0, 64, 64, D3DCOLOR_ARGB(100, 255, 0, 0));
  EXPECT_EQ(rgb(10, 32), 0xFF0000u);
}

// Without an alpha test a pixel program never discards, so the driver may
// test depth before running it; without fog it computes none.
TEST(FixedFunctionText, PixelProgramsHoldOnlyTheFogAndTestTheyAskFor) {
  plat::gfx::FfPixelKey k;
  k.stage[0].color_op = D3DTOP_SELECTARG1;
  k.stage[0].color_arg[1] = D3DTA_DIFFUSE;
  std::string plain = plat::gfx::ff_pixel_source(k);
  EXPECT_EQ(plain.find("discard"), std::string::npos);
  EXPECT_EQ(plain.find("gl_FogFragCoord"), std::string::npos);
  k.post.fog = 1;
  k.post.alpha_func = D3DCMP_GREATER;
  const std::string both = plat::gfx::ff_pixel_source(k);
  EXPECT_NE(both.find("discard"), std::string::npos);
  EXPECT_NE(both.find("gl_FogFragCoord"), std::string::npos);
  EXPECT_EQ(both.find("exp("), std::string::npos);  // the vertices' factor, not a pixel's own
}

TEST_F(GfxTest, DepthTestKeepsTheNearerSurface) {
  clear(0);
  ortho_view();
  world_quad(2.0f, D3DCOLOR_XRGB(0, 255, 0));
  world_quad(5.0f, D3DCOLOR_XRGB(255, 0, 0));  // behind: hidden
  EXPECT_EQ(rgb(32, 32), 0x00FF00u);
  dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_GREATER);
  world_quad(5.0f, D3DCOLOR_XRGB(255, 0, 0));
  EXPECT_EQ(rgb(32, 32), 0xFF0000u);
}

TEST_F(GfxTest, LinearVertexFogAndTableFog) {
  clear(0);
  ortho_view();
  dev->SetRenderState(D3DRS_FOGENABLE, TRUE);
  dev->SetRenderState(D3DRS_FOGCOLOR, D3DCOLOR_XRGB(0, 0, 255));
  dev->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
  dev->SetRenderState(D3DRS_FOGSTART, float_bits(2.0f));
  dev->SetRenderState(D3DRS_FOGEND, float_bits(6.0f));
  // Depth 4 is half way: half white, half fog.
  world_quad(4.0f, D3DCOLOR_XRGB(255, 255, 255));
  EXPECT_COLOR(rgb(32, 32), 0x8080FFu);
  // Beyond the end: all fog; before the start: none.
  world_quad(1.0f, D3DCOLOR_XRGB(255, 0, 0));
  EXPECT_COLOR(rgb(32, 32), 0xFF0000u);
  clear(0);
  world_quad(8.0f, D3DCOLOR_XRGB(255, 0, 0));
  EXPECT_COLOR(rgb(32, 32), 0x0000FFu);
  // Table (pixel) fog gives the same half-way result.
  clear(0);
  dev->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
  dev->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
  world_quad(4.0f, D3DCOLOR_XRGB(255, 255, 255));
  EXPECT_COLOR(rgb(32, 32), 0x8080FFu);
  // Fog off again.
  dev->SetRenderState(D3DRS_FOGENABLE, FALSE);
  world_quad(3.0f, D3DCOLOR_XRGB(255, 255, 255));
  EXPECT_EQ(rgb(32, 32), 0xFFFFFFu);
}

TEST_F(GfxTest, LitTriangleUsesMaterialLightAndAmbient) {
  clear(0);
  ortho_view();
  dev->SetRenderState(D3DRS_LIGHTING, TRUE);
  dev->SetRenderState(D3DRS_AMBIENT, D3DCOLOR_XRGB(32, 32, 32));
  D3DMATERIAL9 m{};
  m.Diffuse = {1, 0.5f, 0.25f, 1};
  m.Ambient = {1, 1, 1, 1};
  dev->SetMaterial(&m);
  // A white light straight along +z onto the -z facing square: full diffuse.
  D3DLIGHT9 l{};
  l.Type = D3DLIGHT_DIRECTIONAL;
  l.Diffuse = {1, 1, 1, 1};
  l.Direction = {0, 0, 1};
  dev->SetLight(0, &l);
  dev->LightEnable(0, TRUE);
  // The vertex colour is not a material source here.
  dev->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
  world_quad(3.0f, D3DCOLOR_XRGB(0, 0, 0));
  EXPECT_COLOR(rgb(32, 32), 0xFFA060u);  // diffuse + ambient 32
  // At 60 degrees the diffuse term halves.
  l.Direction = {0, 0.8660254f, 0.5f};
  dev->SetLight(0, &l);
  world_quad(3.0f, 0);
  EXPECT_COLOR(rgb(32, 32), 0xA06040u);
  // A point light out of range lights nothing but the ambient.
  dev->LightEnable(0, FALSE);
  D3DLIGHT9 p{};
  p.Type = D3DLIGHT_POINT;
  p.Diffuse = {1, 1, 1, 1};
  p.Position = {0, 0, -5};
  p.Range = 2;
  p.Attenuation0 = 1;
  dev->SetLight(1, &p);
  dev->LightEnable(1, TRUE);
  world_quad(3.0f, 0);
  EXPECT_COLOR(rgb(32, 32), 0x202020u);
  p.Range = 100;
  dev->SetLight(1, &p);
  world_quad(3.0f, 0);
  EXPECT_COLOR(rgb(32, 32), 0xFFA060u);
}

TEST_F(GfxTest, ProjectedTextureTransformAndGeneratedCoordinates) {
  // Four-texel texture: red, green over blue, white.
  IDirect3DTexture9* t = texture(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
  dev->SetTexture(0, t);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  ortho_view();
  clear(0);
  // Coordinates from the camera-space position, scaled by 1/4 and divided by
  // the third component (z = 2): x in -1..1 becomes u = x/8 + 0.5.
  dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
  dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED);
  D3DMATRIX m = identity();
  m._11 = 0.25f, m._22 = -0.25f, m._31 = 0.5f, m._32 = 0.5f;  // u = (x/4 + z/2) / z
  dev->SetTransform(D3DTS_TEXTURE0, &m);
  world_quad(2.0f, 0xFFFFFFFF);
  // Left edge x = -1: u = (-0.25 + 1) / 2 = 0.375 -> left texels; right edge: 0.625.
  EXPECT_EQ(rgb(4, 4), 0xFF0000u);
  EXPECT_EQ(rgb(60, 4), 0x00FF00u);
  EXPECT_EQ(rgb(4, 60), 0x0000FFu);
  // Without the projection the same matrix gives u = x/4 + 1 and v = 1 - y/4,
  // which wrap: the top right corner samples the lower left texel.
  dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
  world_quad(2.0f, 0xFFFFFFFF);
  EXPECT_EQ(rgb(60, 4), 0x0000FFu);
  t->Release();
}

// A stage no pixel samples leaves its coordinate states unread: changing
// them must not build a program (each build is a compile at a first draw,
// seconds on a software driver); a stage that samples still gets its own.
TEST_F(GfxTest, CoordinateStatesOfStagesThatSampleNothingBuildNoProgram) {
  IDirect3DTexture9* t = texture(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
  dev->SetTexture(0, t);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  ortho_view();
  clear(0);
  world_quad(2.0f, 0xFFFFFFFF);
  const u32 corners[2] = {rgb(4, 4), rgb(60, 60)};
  EXPECT_EQ(corners[0], 0xFF0000u);
  const u64 built = plat::gfx_stats(dev).programs_built;
  dev->SetTextureStageState(4, D3DTSS_TEXCOORDINDEX, 4);
  dev->SetTextureStageState(4, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
  dev->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
  clear(0);
  world_quad(2.0f, 0xFFFFFFFF);
  EXPECT_EQ(plat::gfx_stats(dev).programs_built, built);
  EXPECT_EQ(rgb(4, 4), corners[0]);
  EXPECT_EQ(rgb(60, 60), corners[1]);
  // The sampling stage's own transform is read.
  D3DMATRIX m = identity();
  m._31 = 0.5f;  // u + 1/2: the left half samples the right texels
  dev->SetTransform(D3DTS_TEXTURE0, &m);
  dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
  world_quad(2.0f, 0xFFFFFFFF);
  EXPECT_EQ(plat::gfx_stats(dev).programs_built, built + 1);
  EXPECT_EQ(rgb(4, 4), 0x00FF00u);
  dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  dev->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
  dev->SetTextureStageState(4, D3DTSS_TEXCOORDINDEX, 4);
  dev->SetTextureStageState(4, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  dev->SetTexture(0, nullptr);
  t->Release();
}

TEST_F(GfxTest, UserClipPlaneCutsInWorldSpace) {
  clear(0);
  ortho_view();
  float plane[4] = {1, 0, 0, 0};  // keeps x >= 0
  dev->SetClipPlane(0, plane);
  dev->SetRenderState(D3DRS_CLIPPLANEENABLE, 1);
  world_quad(3.0f, D3DCOLOR_XRGB(255, 255, 0));
  EXPECT_EQ(rgb(16, 32), 0u);
  EXPECT_EQ(rgb(48, 32), 0xFFFF00u);
  float got[4];
  dev->GetClipPlane(0, got);
  EXPECT_EQ(got[0], 1.0f);
}

TEST_F(GfxTest, StencilMarksAndMasks) {
  clear(0);
  dev->SetRenderState(D3DRS_STENCILENABLE, TRUE);
  dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
  dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
  dev->SetRenderState(D3DRS_STENCILREF, 1);
  dev->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
  quad(0, 0, 32, 64, 0xFFFFFFFF);  // marks the left half only
  dev->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
  dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
  dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
  full_quad(D3DCOLOR_XRGB(0, 255, 0));
  EXPECT_EQ(rgb(16, 32), 0x00FF00u);
  EXPECT_EQ(rgb(48, 32), 0u);
}

TEST_F(GfxTest, RenderTargetTextureIsDrawnThenSampled) {
  IDirect3DTexture9* rt = nullptr;
  ASSERT_EQ(dev->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &rt, nullptr),
            D3D_OK);
  IDirect3DSurface9 *level = nullptr, *back = nullptr;
  rt->GetSurfaceLevel(0, &level);
  dev->GetRenderTarget(0, &back);
  ASSERT_EQ(dev->SetRenderTarget(0, level), D3D_OK);
  D3DVIEWPORT9 vp;
  dev->GetViewport(&vp);
  EXPECT_EQ(vp.Width, 16u);  // a new target resets the viewport
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 255), 1, 0);
  quad(0, 0, 8, 16, D3DCOLOR_XRGB(255, 0, 0));  // left half red
  dev->SetRenderTarget(0, back);
  clear(0);
  dev->SetTexture(0, rt);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  full_quad(0xFFFFFFFF);
  EXPECT_EQ(rgb(8, 32), 0xFF0000u);
  EXPECT_EQ(rgb(56, 32), 0x0000FFu);
  // The target's pixels read back through a lock, top row first.
  D3DLOCKED_RECT lr;
  ASSERT_EQ(level->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(static_cast<u32*>(lr.pBits)[0] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(static_cast<u32*>(lr.pBits)[15] & 0xFFFFFF, 0x0000FFu);
  level->UnlockRect();
  // StretchRect copies the back buffer into the target.
  RECT src{0, 0, 32, 64};
  ASSERT_EQ(dev->StretchRect(back, &src, level, nullptr, D3DTEXF_NONE), D3D_OK);
  ASSERT_EQ(level->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(static_cast<u32*>(lr.pBits)[0] & 0xFFFFFF, 0xFF0000u);
  level->UnlockRect();
  dev->SetTexture(0, nullptr);
  level->Release();
  back->Release();
  rt->Release();
}

TEST_F(GfxTest, IndexedDrawFromBuffersWithBaseVertex) {
  IDirect3DVertexBuffer9* vb = nullptr;
  IDirect3DIndexBuffer9* ib = nullptr;
  ASSERT_EQ(dev->CreateVertexBuffer(8 * sizeof(TlVertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, kTlFvf,
                                    D3DPOOL_DEFAULT, &vb, nullptr),
            D3D_OK);
  ASSERT_EQ(dev->CreateIndexBuffer(6 * 2, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &ib,
                                   nullptr),
            D3D_OK);
  TlVertex* v;
  ASSERT_EQ(vb->Lock(0, 0, reinterpret_cast<void**>(&v), D3DLOCK_DISCARD), D3D_OK);
  // Vertices 0-3: a quad on the left (never drawn); 4-7: the right half.
  for (int q = 0; q < 2; ++q) {
    float x0 = q ? 32.0f : 0.0f;
    D3DCOLOR c = q ? D3DCOLOR_XRGB(0, 255, 255) : D3DCOLOR_XRGB(255, 0, 0);
    v[q * 4 + 0] = {x0, 0, 0.5f, 1, c, 0, 0};
    v[q * 4 + 1] = {x0 + 32, 0, 0.5f, 1, c, 0, 0};
    v[q * 4 + 2] = {x0, 64, 0.5f, 1, c, 0, 0};
    v[q * 4 + 3] = {x0 + 32, 64, 0.5f, 1, c, 0, 0};
  }
  vb->Unlock();
  u16* idx;
  ASSERT_EQ(ib->Lock(0, 0, reinterpret_cast<void**>(&idx), 0), D3D_OK);
  const u16 ind[6] = {0, 1, 2, 2, 1, 3};
  std::memcpy(idx, ind, sizeof ind);
  ib->Unlock();
  clear(0);
  dev->SetFVF(kTlFvf);
  dev->SetStreamSource(0, vb, 0, sizeof(TlVertex));
  dev->SetIndices(ib);
  ASSERT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 4, 0, 4, 0, 2), D3D_OK);
  EXPECT_EQ(rgb(16, 32), 0u);
  EXPECT_EQ(rgb(48, 32), 0x00FFFFu);
  // A no-overwrite lock of part of the buffer updates just that part.
  ASSERT_EQ(vb->Lock(4 * sizeof(TlVertex), 4 * sizeof(TlVertex), reinterpret_cast<void**>(&v), D3DLOCK_NOOVERWRITE),
            D3D_OK);
  for (int i = 0; i < 4; ++i) v[i].color = D3DCOLOR_XRGB(9, 9, 9);
  vb->Unlock();
  ASSERT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 4, 0, 4, 0, 2), D3D_OK);
  EXPECT_EQ(rgb(48, 32), 0x090909u);
  dev->SetStreamSource(0, nullptr, 0, 0);
  dev->SetIndices(nullptr);
  vb->Release();
  ib->Release();
}

// A dynamic buffer's discarding and appending locks write into its GL store
// and skip the copy in memory; a lock of another kind reads the store back
// first, so nothing written either way is lost.
TEST_F(GfxTest, DynamicBufferLocksWriteTheStoreAndOtherLocksSeeIt) {
  IDirect3DVertexBuffer9* vb = nullptr;
  ASSERT_EQ(dev->CreateVertexBuffer(8 * sizeof(TlVertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, kTlFvf,
                                    D3DPOOL_DEFAULT, &vb, nullptr),
            D3D_OK);
  const auto& shadow = static_cast<plat::gfx::VertexBuffer*>(vb)->mem;
  auto quad_at = [](TlVertex* v, float x0, D3DCOLOR c) {
    v[0] = {x0, 0, 0.5f, 1, c, 0, 0};
    v[1] = {x0 + 32, 0, 0.5f, 1, c, 0, 0};
    v[2] = {x0, 64, 0.5f, 1, c, 0, 0};
    v[3] = {x0 + 32, 64, 0.5f, 1, c, 0, 0};
  };
  TlVertex* v;
  ASSERT_EQ(vb->Lock(0, 4 * sizeof(TlVertex), reinterpret_cast<void**>(&v), D3DLOCK_DISCARD), D3D_OK);
  quad_at(v, 0, D3DCOLOR_XRGB(255, 0, 0));
  vb->Unlock();
  // Appended behind the first quad, one nested lock inside it.
  ASSERT_EQ(vb->Lock(4 * sizeof(TlVertex), 4 * sizeof(TlVertex), reinterpret_cast<void**>(&v), D3DLOCK_NOOVERWRITE),
            D3D_OK);
  TlVertex* inner;
  ASSERT_EQ(vb->Lock(6 * sizeof(TlVertex), 2 * sizeof(TlVertex), reinterpret_cast<void**>(&inner), D3DLOCK_NOOVERWRITE),
            D3D_OK);
  EXPECT_EQ(inner, v + 2);
  vb->Unlock();
  quad_at(v, 32, D3DCOLOR_XRGB(0, 255, 255));
  vb->Unlock();
  EXPECT_TRUE(std::all_of(shadow.begin(), shadow.end(), [](u8 b) { return b == 0; }));

  clear(0);
  dev->SetFVF(kTlFvf);
  dev->SetStreamSource(0, vb, 0, sizeof(TlVertex));
  ASSERT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  ASSERT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 4, 2), D3D_OK);
  EXPECT_EQ(rgb(16, 32), 0xFF0000u);
  EXPECT_EQ(rgb(48, 32), 0x00FFFFu);

  // A plain lock of one vertex keeps the others the direct locks wrote.
  ASSERT_EQ(vb->Lock(4 * sizeof(TlVertex), sizeof(TlVertex), reinterpret_cast<void**>(&v), 0), D3D_OK);
  EXPECT_EQ(v->color, D3DCOLOR_XRGB(0, 255, 255));
  v->color = D3DCOLOR_XRGB(0, 255, 255);
  vb->Unlock();
  clear(0);
  ASSERT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  ASSERT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 4, 2), D3D_OK);
  EXPECT_EQ(rgb(16, 32), 0xFF0000u);
  EXPECT_EQ(rgb(48, 32), 0x00FFFFu);
  // A read-only lock sees every vertex written.
  ASSERT_EQ(vb->Lock(0, 0, reinterpret_cast<void**>(&v), D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(v[0].color, D3DCOLOR_XRGB(255, 0, 0));
  EXPECT_EQ(v[7].color, D3DCOLOR_XRGB(0, 255, 255));
  EXPECT_EQ(v[7].x, 64.0f);
  vb->Unlock();
  dev->SetStreamSource(0, nullptr, 0, 0);
  vb->Release();
}

TEST_F(GfxTest, IndexedDrawUsesItsVertexRange) {
  // Vertices 0-3: red quad on the left; 4-7: cyan quad on the right; 8-11: the
  // right quad again in yellow. Each case names the quad it should draw by
  // its indices, base vertex and range (counted before the base).
  IDirect3DVertexBuffer9* vb = nullptr;
  IDirect3DIndexBuffer9* ib = nullptr;
  ASSERT_EQ(dev->CreateVertexBuffer(12 * sizeof(TlVertex), D3DUSAGE_WRITEONLY, kTlFvf, D3DPOOL_MANAGED, &vb, nullptr),
            D3D_OK);
  ASSERT_EQ(dev->CreateIndexBuffer(12 * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
  TlVertex* v;
  ASSERT_EQ(vb->Lock(0, 0, reinterpret_cast<void**>(&v), 0), D3D_OK);
  const D3DCOLOR colors[3] = {D3DCOLOR_XRGB(255, 0, 0), D3DCOLOR_XRGB(0, 255, 255), D3DCOLOR_XRGB(255, 255, 0)};
  for (int q = 0; q < 3; ++q) {
    float x0 = q ? 32.0f : 0.0f;
    v[q * 4 + 0] = {x0, 0, 0.5f, 1, colors[q], 0, 0};
    v[q * 4 + 1] = {x0 + 32, 0, 0.5f, 1, colors[q], 0, 0};
    v[q * 4 + 2] = {x0, 64, 0.5f, 1, colors[q], 0, 0};
    v[q * 4 + 3] = {x0 + 32, 64, 0.5f, 1, colors[q], 0, 0};
  }
  vb->Unlock();
  u16* idx;
  ASSERT_EQ(ib->Lock(0, 0, reinterpret_cast<void**>(&idx), 0), D3D_OK);
  // Six indices of the quad at 4-7, then six of the quad at 2-5 (read with a
  // base vertex of 2 or 6 they name 4-7 or 8-11).
  const u16 ind[12] = {4, 5, 6, 6, 5, 7, 2, 3, 4, 4, 3, 5};
  std::memcpy(idx, ind, sizeof ind);
  ib->Unlock();
  dev->SetFVF(kTlFvf);
  dev->SetStreamSource(0, vb, 0, sizeof(TlVertex));
  dev->SetIndices(ib);
  struct Case {
    INT base;
    UINT min_index, vertices, start_index;
    u32 right;
  };
  const Case cases[] = {
      {0, 4, 4, 0, 0x00FFFFu},   // range away from the buffer's start
      {2, 2, 4, 6, 0x00FFFFu},   // base and range together
      {6, 2, 4, 6, 0xFFFF00u},   // a larger base over the same indices
      {0, 0, 12, 0, 0x00FFFFu},  // a range wider than the indices use
  };
  for (const Case& c : cases) {
    clear(0);
    ASSERT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, c.base, c.min_index, c.vertices, c.start_index, 2), D3D_OK);
    EXPECT_EQ(rgb(16, 32), 0u) << c.base << " " << c.min_index;
    EXPECT_EQ(rgb(48, 32), c.right) << c.base << " " << c.min_index;
  }
  dev->SetStreamSource(0, nullptr, 0, 0);
  dev->SetIndices(nullptr);
  vb->Release();
  ib->Release();
}
