// Alpha-only render targets (the glow mask) and the Radiance and float DDS
// dumps of the extension library, read back from the headless device.
#include <fstream>
#include <iterator>
#include <string>

#include "gfx_fixture.h"
#include "support/test_support.h"

using namespace gfxtest;

namespace {

// Level 0 of a texture as bytes, through a locked read of its surface.
std::vector<u8> level_bytes(IDirect3DTexture9* t, u32 bytes_per_pixel) {
  IDirect3DSurface9* s = nullptr;
  EXPECT_EQ(t->GetSurfaceLevel(0, &s), D3D_OK);
  D3DSURFACE_DESC d{};
  s->GetDesc(&d);
  D3DLOCKED_RECT lr{};
  std::vector<u8> out;
  if (s->LockRect(&lr, nullptr, D3DLOCK_READONLY) == D3D_OK) {
    for (u32 y = 0; y < d.Height; ++y) {
      const u8* row = static_cast<const u8*>(lr.pBits) + size_t(y) * u32(lr.Pitch);
      out.insert(out.end(), row, row + d.Width * bytes_per_pixel);
    }
    s->UnlockRect();
  }
  s->Release();
  return out;
}

std::string read_all(const char* path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace

TEST_F(GfxTest, AlphaOnlyWritesLandInAnA8TargetAndStretchIntoAlpha) {
  IDirect3DTexture9 *mask = nullptr, *argb = nullptr;
  ASSERT_EQ(dev->CreateTexture(kSize, kSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8, D3DPOOL_DEFAULT, &mask, nullptr),
            D3D_OK);
  ASSERT_EQ(
      dev->CreateTexture(kSize, kSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &argb, nullptr),
      D3D_OK);
  IDirect3DSurface9 *back = nullptr, *mask_level = nullptr, *argb_level = nullptr;
  dev->GetRenderTarget(0, &back);
  mask->GetSurfaceLevel(0, &mask_level);
  argb->GetSurfaceLevel(0, &argb_level);

  // A white quad with alpha 0x80 over the left half, writing alpha only, on
  // a target cleared with a colour whose channels it must drop.
  ASSERT_EQ(dev->SetRenderTarget(0, mask_level), D3D_OK);
  ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x10FFFFFFu, 1.0f, 0), D3D_OK);
  dev->SetRenderState(D3DRS_ZENABLE, FALSE);
  dev->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_ALPHA);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  ASSERT_EQ(dev->BeginScene(), D3D_OK);
  quad(0, 0, kSize / 2, kSize, 0x80FFFFFFu);
  dev->EndScene();
  dev->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);

  const std::vector<u8> a8 = level_bytes(mask, 1);
  ASSERT_EQ(a8.size(), size_t(kSize) * kSize);
  EXPECT_EQ(a8[5 * kSize + 3], 0x80);          // drawn
  EXPECT_EQ(a8[5 * kSize + kSize - 3], 0x10);  // cleared

  // Stretched into A8R8G8B8 the value is the alpha, the colour stays 0.
  ASSERT_EQ(dev->SetRenderTarget(0, back), D3D_OK);
  ASSERT_EQ(dev->StretchRect(mask_level, nullptr, argb_level, nullptr, D3DTEXF_LINEAR), D3D_OK);
  const std::vector<u8> bgra = level_bytes(argb, 4);
  const u8* left = &bgra[(5 * kSize + 3) * 4];
  const u8* right = &bgra[(5 * kSize + kSize - 3) * 4];
  EXPECT_EQ(left[3], 0x80);
  EXPECT_EQ(right[3], 0x10);
  EXPECT_EQ(left[0] | left[1] | left[2] | right[0] | right[1] | right[2], 0);

  argb_level->Release();
  mask_level->Release();
  back->Release();
  argb->Release();
  mask->Release();
}

TEST_F(GfxTest, FloatTexturesSaveAsRadianceAndDds) {
  IDirect3DTexture9* t = nullptr;
  ASSERT_EQ(dev->CreateTexture(2, 2, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A32B32G32R32F, D3DPOOL_DEFAULT, &t, nullptr),
            D3D_OK);
  IDirect3DSurface9 *back = nullptr, *level = nullptr;
  dev->GetRenderTarget(0, &back);
  t->GetSurfaceLevel(0, &level);
  ASSERT_EQ(dev->SetRenderTarget(0, level), D3D_OK);
  // Opaque red, then green in the top left texel.
  ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000u, 1.0f, 0), D3D_OK);
  const D3DRECT top_left{0, 0, 1, 1};
  ASSERT_EQ(dev->Clear(1, &top_left, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0), D3D_OK);
  dev->SetRenderTarget(0, back);

  const std::string dir = kvtest::fresh_dir("float_dump");
  const std::string hdr_path = dir + "/t.hdr", dds_path = dir + "/t.dds";
  const char* hdr = hdr_path.c_str();
  ASSERT_EQ(D3DXSaveTextureToFile(hdr, D3DXIFF_HDR, t, nullptr), D3D_OK);
  const std::string file = read_all(hdr);
  const std::string head = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 2\n";
  ASSERT_EQ(file.size(), head.size() + 16);
  EXPECT_EQ(file.substr(0, head.size()), head);
  // 1.0 is mantissa 128 with exponent 1 (129); rows top first, flat.
  const auto px = [&](int i) { return std::string(file, head.size() + size_t(i) * 4, 4); };
  EXPECT_EQ(px(0), std::string("\x00\x80\x00\x81", 4));
  EXPECT_EQ(px(1), std::string("\x80\x00\x00\x81", 4));
  EXPECT_EQ(px(3), std::string("\x80\x00\x00\x81", 4));

  const char* dds = dds_path.c_str();
  ASSERT_EQ(D3DXSaveTextureToFile(dds, D3DXIFF_DDS, t, nullptr), D3D_OK);
  const std::string d = read_all(dds);
  ASSERT_EQ(d.size(), 128u + 4 * 16);
  EXPECT_EQ(d.substr(0, 4), "DDS ");
  EXPECT_EQ(u8(d[84]), u8(D3DFMT_A32B32G32R32F));  // the format as its four-character code
  float first[4];
  std::memcpy(first, d.data() + 128, 16);
  EXPECT_EQ(first[0], 0.0f);
  EXPECT_EQ(first[1], 1.0f);
  EXPECT_EQ(first[3], 1.0f);
  level->Release();
  back->Release();
  t->Release();
}
