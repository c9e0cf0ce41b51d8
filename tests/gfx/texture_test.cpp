// Texture classes: pixel queries, memory sizes, attach and create, names,
// pending reads and bump maps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/async_file.h"
#include "core/err.h"
#include "gfx/bump_texture.h"
#include "gfx/cube_texture.h"
#include "gfx/format_tables.h"
#include "gfx/texture_2d.h"
#include "support/test_support.h"
#include "texture_fixture.h"

using textest::argb;
using textest::DeviceSuite;
using textest::make_texture;

namespace {

// A one-level texture of any format, kept in memory, that counts its locks
// and fails on request (the device does not make every format the queries
// know).
class FakeTexture final : public IDirect3DTexture9 {
 public:
  FakeTexture(D3DFORMAT f, u32 w, u32 h, std::vector<u8> texels)
      : format(f), width(w), height(h), bits(std::move(texels)) {}

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IDirect3DBaseTexture9 || iid == IID_IDirect3DTexture9) {
      AddRef();
      *out = static_cast<IDirect3DBaseTexture9*>(this);
      return D3D_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT GetDevice(IDirect3DDevice9**) override { return E_FAIL; }
  DWORD SetPriority(DWORD) override { return 0; }
  DWORD GetPriority() override { return 0; }
  void PreLoad() override {}
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
  DWORD SetLOD(DWORD) override { return 0; }
  DWORD GetLOD() override { return 0; }
  DWORD GetLevelCount() override { return 1; }
  void GenerateMipSubLevels() override {}
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* d) override {
    if (fail_desc || level > 0) return D3DERR_INVALIDCALL;
    *d = D3DSURFACE_DESC{};
    d->Format = format;
    d->Width = width;
    d->Height = height;
    return D3D_OK;
  }
  HRESULT GetSurfaceLevel(UINT, IDirect3DSurface9**) override { return D3DERR_INVALIDCALL; }
  HRESULT LockRect(UINT, D3DLOCKED_RECT* lr, const RECT*, DWORD) override {
    ++locks;
    if (fail_lock) return D3DERR_INVALIDCALL;
    lr->pBits = bits.data();
    lr->Pitch = INT(bits.size() / height);
    return D3D_OK;
  }
  HRESULT UnlockRect(UINT) override {
    ++unlocks;
    return D3D_OK;
  }

  D3DFORMAT format;
  u32 width, height;
  std::vector<u8> bits;
  ULONG refs = 1;
  int locks = 0, unlocks = 0;
  bool fail_desc = false, fail_lock = false;
};

class TextureTest : public DeviceSuite {};

}  // namespace

// Every format of the two query tables, with texels on both sides of the
// alpha threshold (252 and above is opaque) where the format is scanned.
TEST_F(TextureTest, PixelQueriesByFormat) {
  struct Case {
    D3DFORMAT format;
    std::vector<u8> texels;  // 2 x 1
    i32 transparency, alpha_bits;
    bool scanned;
  };
  const Case cases[] = {
      {D3DFMT_A8R8G8B8, {0, 0, 0, 0xFC, 9, 9, 9, 0xFF}, 0, 8, true},
      {D3DFMT_A8R8G8B8, {0, 0, 0, 0xFF, 0, 0, 0, 0xFB}, 1, 8, true},
      {D3DFMT_A1R5G5B5, {0, 0x80, 0xFF, 0xFF}, 0, 1, true},
      {D3DFMT_A1R5G5B5, {0xFF, 0xFF, 0xFF, 0x7F}, 1, 1, true},
      {D3DFMT_A4R4G4B4, {0, 0xF0, 0, 0xF0}, 0, 4, true},
      {D3DFMT_A4R4G4B4, {0xFF, 0xEF, 0, 0xF0}, 1, 4, true},
      {D3DFMT_A8, {0xFC, 0xFF}, 0, 8, true},
      {D3DFMT_A8, {0xFF, 0xFB}, 1, 8, true},
      {D3DFMT_A8R3G3B2, {0x00, 0xFC, 0xFF, 0xFC}, 0, 8, true},
      {D3DFMT_A8R3G3B2, {0xFF, 0xFB, 0xFF, 0xFF}, 1, 8, true},
      {D3DFMT_A8P8, {0x01, 0xFB, 0x01, 0xFF}, 1, 8, true},
      {D3DFMT_X8R8G8B8, {0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, false},
      {D3DFMT_R5G6B5, {0, 0, 0, 0}, 0, 0, false},
      {D3DFMT_R3G3B2, {0, 0}, 0, 0, false},
      {D3DFMT_P8, {0, 0}, 0, 0, false},
      {D3DFMT_DXT1, std::vector<u8>(8), -2, 1, false},
      {D3DFMT_DXT3, std::vector<u8>(16), -2, 4, false},
      {D3DFMT_L8, {0, 0}, -2, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << u32(c.format) << " transparency " << c.transparency);
    FakeTexture fake(c.format, 2, 1, c.texels);
    Texture2D t;
    t.attach(&fake, 1);
    EXPECT_EQ(t.transparency(), c.transparency);
    EXPECT_EQ(t.alpha_bits(), c.alpha_bits);
    EXPECT_EQ(fake.locks, c.scanned ? 1 : 0);
    EXPECT_EQ(fake.unlocks, fake.locks);
    // Cached: the texels are not read again.
    EXPECT_EQ(t.transparency(), c.transparency);
    EXPECT_LE(fake.locks, 1);
  }
}

TEST_F(TextureTest, QueryFailuresAndFormatsOutsideTheTables) {
  FakeTexture locked_out(D3DFMT_A8R8G8B8, 2, 1, std::vector<u8>(8));
  locked_out.fail_lock = true;
  Texture2D a;
  a.attach(&locked_out, 1);
  EXPECT_EQ(a.transparency(), -2);

  // DXT5 is outside the alpha-bits table: -1 on every call, nothing cached.
  FakeTexture dxt5(D3DFMT_DXT5, 4, 4, std::vector<u8>(16));
  Texture2D b;
  b.attach(&dxt5, 1);
  EXPECT_EQ(b.alpha_bits(), -1);
  EXPECT_EQ(b.alpha_bits_cache, -1);
  EXPECT_EQ(b.alpha_bits(), -1);
  EXPECT_EQ(b.transparency(), -2);

  // No device texture at all.
  Texture2D empty;
  EXPECT_EQ(empty.transparency(), -2);
  EXPECT_EQ(empty.alpha_bits(), -2);
  Texture base;
  EXPECT_EQ(base.alpha_bits(), 8);
  EXPECT_EQ(base.transparency(), -1);

  FakeTexture bad_desc(D3DFMT_A8R8G8B8, 2, 1, std::vector<u8>(8));
  bad_desc.fail_desc = true;
  Texture2D c;
  EXPECT_FATAL(c.attach(&bad_desc, 1), "Cannot read texture surface desc");
}

// On the device: a new device texture starts both caches again.
TEST_F(TextureTest, DeviceTextureScanAndCacheReset) {
  IDirect3DTexture9* opaque = make_texture(4, 4, D3DFMT_A8R8G8B8, argb(16, 0xFCFFFFFF));
  std::vector<u8> texels = argb(16, 0xFFFFFFFF);
  texels[15 * 4 + 3] = 251;  // the last texel
  IDirect3DTexture9* holed = make_texture(4, 4, D3DFMT_A8R8G8B8, texels);

  Texture2D t;
  t.attach(opaque, 1);
  EXPECT_EQ(t.transparency(), 0);
  EXPECT_EQ(t.kind, 1);
  EXPECT_EQ(t.width, 4u);
  EXPECT_TRUE(t.is_loaded());
  t.attach(holed, 1);
  EXPECT_EQ(t.transparency(), 1);
  opaque->Release();
  holed->Release();

  // A cube map counts as opaque without its texels being read.
  IDirect3DCubeTexture9* cube = nullptr;
  ASSERT_EQ(sys3d.device->CreateCubeTexture(4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
  CubeTexture c;
  c.attach(cube, 2);
  cube->Release();
  EXPECT_EQ(c.transparency(), 0);
  EXPECT_EQ(c.transparency_cache, 0);
  EXPECT_EQ(c.alpha_bits(), 8);
  EXPECT_EQ(c.kind, 2);
}

TEST_F(TextureTest, MemorySizes) {
  Texture2D full;
  ASSERT_EQ(full.create(256, 256, 0, kPixel32Alpha, 1), 1);
  EXPECT_EQ(full.memory_size(), 349524u);
  EXPECT_EQ(full.kind, 1);

  struct Case {
    D3DFORMAT format;
    u32 w, h, expected;
  };
  for (const Case& c : {Case{D3DFMT_DXT1, 4, 4, 8}, Case{D3DFMT_DXT3, 1, 1, 16}, Case{D3DFMT_DXT5, 8, 4, 32},
                        Case{D3DFMT_R5G6B5, 8, 2, 32}}) {
    IDirect3DTexture9* d = make_texture(c.w, c.h, c.format, {});
    Texture2D t;
    t.attach(d, 1);
    d->Release();
    EXPECT_EQ(t.memory_size(), c.expected) << u32(c.format);
  }

  CubeTexture cube;
  ASSERT_EQ(cube.create(8, 1), 1);
  D3DSURFACE_DESC d;
  ASSERT_EQ(cube.texture->GetLevelDesc(0, &d), D3D_OK);
  EXPECT_EQ(cube.memory_size(), 8u * 8u * d3d_format_bytes_per_pixel(d.Format) * 6u);
  EXPECT_EQ(Texture2D().memory_size(), 0u);
  EXPECT_EQ(Texture().memory_size(), 0u);
}

TEST_F(TextureTest, CreateKindsFormatsAndFailure) {
  Texture2D chosen;
  ASSERT_EQ(chosen.create(16, 8, 1, 99, 1), 1);  // a code without a device format
  D3DSURFACE_DESC d;
  ASSERT_EQ(chosen.texture->GetLevelDesc(0, &d), D3D_OK);
  EXPECT_EQ(d.Format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(chosen.width, 16u);
  EXPECT_EQ(chosen.height, 8u);
  EXPECT_EQ(chosen.levels, 1u);
  EXPECT_EQ(chosen.base_texture, static_cast<IDirect3DBaseTexture9*>(chosen.texture));

  BumpTexture bump;
  ASSERT_EQ(bump.create(8, 8, 1, kPixel16), 1);
  EXPECT_EQ(bump.kind, 3);

  IDirect3DDevice9* device = sys3d.device;
  sys3d.device = nullptr;
  Texture2D none;
  EXPECT_FATAL(none.create(8, 8, 1, kPixel32, 1), "Cannot create texture (D3DERR_INVALIDCALL)");
  sys3d.device = device;
  EXPECT_EQ(none.texture, nullptr);
}

TEST_F(TextureTest, NameKeepsSixtyFourCharacters) {
  Texture t;
  const std::string long_name = std::string(64, 'a') + "TAIL";
  t.set_name(long_name.c_str());
  EXPECT_EQ(std::string(t.name), std::string(64, 'a'));
  t.set_name("short");
  EXPECT_STREQ(t.name, "short");
}

// While the read is pending both queries answer -1 and cache nothing; once
// it has finished they look at the texture.
TEST_F(TextureTest, QueriesWaitForThePendingRead) {
  IDirect3DTexture9* d = make_texture(2, 2, D3DFMT_A8R8G8B8, argb(4, 0x10FFFFFF));
  Texture2D t;
  t.attach(d, 1);
  d->Release();
  t.read_request = new AsyncFile;  // queued, not yet read
  EXPECT_TRUE(t.is_read_pending());
  EXPECT_FALSE(t.is_loaded());
  EXPECT_EQ(t.transparency(), -1);
  EXPECT_EQ(t.alpha_bits(), -1);
  EXPECT_EQ(t.transparency_cache, -1);
  EXPECT_EQ(t.set_read_priority(50), 1);
  EXPECT_EQ(t.read_urgency, 2);

  kvtest::write_file("pending.bin", {1, 2, 3});
  ASSERT_EQ(t.read_request->file_open("pending.bin", 0), 1);
  t.read_request->file_read(nullptr, 0, -1, nullptr, 0);  // no reader thread: at once
  EXPECT_FALSE(t.is_read_pending());
  EXPECT_TRUE(t.is_loaded());
  EXPECT_EQ(t.transparency(), 1);
  EXPECT_EQ(t.alpha_bits(), 8);

  // A read that failed leaves the texture not loaded.
  Texture2D failed;
  IDirect3DTexture9* e = make_texture(2, 2, D3DFMT_A8R8G8B8, argb(4, 0xFFFFFFFF));
  failed.attach(e, 1);
  e->Release();
  failed.read_request = new AsyncFile;
  ASSERT_EQ(failed.read_request->file_open("missing.bin", 1), 1);
  failed.read_request->file_read(nullptr, 0, -1, nullptr, 0);
  EXPECT_FALSE(failed.is_loaded());
  EXPECT_EQ(failed.transparency(), -2);
  EXPECT_EQ(failed.alpha_bits(), -2);
  EXPECT_EQ(Texture().set_read_priority(50), 0);
}

namespace {

// The V8U8 texels of level `level` of a bump map as (du, dv) pairs.
std::vector<std::pair<i8, i8>> slopes(IDirect3DTexture9* t, u32 level) {
  D3DSURFACE_DESC d;
  EXPECT_EQ(t->GetLevelDesc(level, &d), D3D_OK);
  EXPECT_EQ(d.Format, D3DFMT_V8U8);
  D3DLOCKED_RECT lr;
  std::vector<std::pair<i8, i8>> out;
  if (t->LockRect(level, &lr, nullptr, D3DLOCK_READONLY) != D3D_OK) return out;
  for (u32 y = 0; y < d.Height; ++y)
    for (u32 x = 0; x < d.Width; ++x) {
      const u8* p = static_cast<const u8*>(lr.pBits) + y * u32(lr.Pitch) + x * 2;
      out.push_back({i8(p[0]), i8(p[1])});
    }
  t->UnlockRect(level);
  return out;
}

}  // namespace

TEST_F(TextureTest, BumpMapSlopesWrapAroundTheEdges) {
  // A flat height map has no slope anywhere.
  IDirect3DTexture9* flat = make_texture(4, 4, D3DFMT_A8R8G8B8, argb(16, 0xFF808080));
  IDirect3DTexture9* out = nullptr;
  BumpTexture::make_bump_map(flat, &out);
  ASSERT_NE(out, nullptr);
  for (auto s : slopes(out, 0)) EXPECT_EQ(s, std::make_pair(i8(0), i8(0)));
  out->Release();
  flat->Release();

  // One bright texel at the left end of the top row (height: the first
  // byte, blue); its neighbours across both edges see it.
  std::vector<u8> texels = argb(16, 0xFF000000);
  texels[0] = 255;
  IDirect3DTexture9* spot = make_texture(4, 4, D3DFMT_A8R8G8B8, texels);
  BumpTexture::make_bump_map(spot, &out);
  ASSERT_NE(out, nullptr);
  const auto s = slopes(out, 0);
  EXPECT_EQ(s[3].first, i8(-178));    // right end of the row: (0 - 255) x 0.7
  EXPECT_EQ(s[1].first, i8(178));     // its right neighbour sees it on the left
  EXPECT_EQ(s[12].second, i8(-178));  // bottom row: the top row is below it
  EXPECT_EQ(s[4].second, i8(178));
  EXPECT_EQ(s[5], std::make_pair(i8(0), i8(0)));
  out->Release();
  spot->Release();

  IDirect3DTexture9* untouched = reinterpret_cast<IDirect3DTexture9*>(&texels);
  BumpTexture::make_bump_map(nullptr, &untouched);
  EXPECT_EQ(untouched, reinterpret_cast<IDirect3DTexture9*>(&texels));
}

// Each level has its own factor, 0.7 + 0.5 x level; levels past the
// ten-entry table keep the last one, and no level is read past its end.
TEST_F(TextureTest, BumpMapScaleByLevel) {
  IDirect3DTexture9* src = nullptr;
  ASSERT_EQ(sys3d.device->CreateTexture(4096, 1, 0, 0, D3DFMT_L8, D3DPOOL_MANAGED, &src, nullptr), D3D_OK);
  ASSERT_EQ(src->GetLevelCount(), 13u);
  for (u32 level = 0; level < 13; ++level) {
    std::vector<u8> heights(std::max(1u, 4096u >> level), 0);
    if (heights.size() > 1) heights[1] = 10;
    textest::fill_level(src, level, heights);
  }
  IDirect3DTexture9* out = nullptr;
  BumpTexture::make_bump_map(src, &out);
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(out->GetLevelCount(), 13u);
  // At x = 0 the right neighbour is 10 high: du = -10 x factor.
  const struct {
    u32 level;
    i8 du;
  } cases[] = {{0, -7}, {1, -12}, {9, -52}, {10, -52}, {11, 0}, {12, 0}};
  for (const auto& c : cases) EXPECT_EQ(slopes(out, c.level)[0].first, c.du) << c.level;
  out->Release();
  src->Release();
}

TEST_F(TextureTest, BumpMapRefusesBlockCompressedHeights) {
  IDirect3DTexture9* dxt = make_texture(8, 8, D3DFMT_DXT1, {});
  IDirect3DTexture9* out = nullptr;
  BumpTexture::make_bump_map(dxt, &out);
  EXPECT_EQ(out, nullptr);
  dxt->Release();
}
