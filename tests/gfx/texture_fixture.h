#pragma once
// The texture tests draw on the global device wrapper (`sys3d`), started
// once per test suite on the platform's own headless device.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gfx/sys3d.h"
#include "gfx/video_config.h"
#include "platform/gfx/d3d9.h"
#include "support/recording_seams.h"

namespace textest {

inline RecordingDirect3DSeam& suite_direct3d() {
  static RecordingDirect3DSeam seam;
  return seam;
}
inline Direct3DSeam*& saved_direct3d() {
  static Direct3DSeam* seam = nullptr;
  return seam;
}

// Starts `sys3d` in a window of 640 x 480 (or the size given) with
// `make_d3d` making the graphics object (null: the platform's own).
inline void start_device(IDirect3D9* (*make_d3d)(UINT), u32 width = 640, u32 height = 480) {
  saved_direct3d() = &direct3d_seam();
  suite_direct3d().on_create_direct3d = make_d3d;
  install_direct3d_seam(suite_direct3d());
  video_config.set_defaults();
  video_config.windowed = 1;
  video_config.width = width;
  video_config.height = height;
  sys3d.init();
}

inline void stop_device() {
  sys3d.deinit();
  install_direct3d_seam(*saved_direct3d());
}

class DeviceSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { start_device(nullptr); }
  static void TearDownTestSuite() { stop_device(); }
  void SetUp() override {
    ASSERT_NE(sys3d.device, nullptr) << "the device did not start: " << plat::gfx_last_device_error();
  }
};

// The back buffer of `sys3d` at (x, y) as 0xRRGGBB; 0 when it cannot be read.
inline u32 back_buffer_rgb(i32 x, i32 y) {
  u32 v = 0;
  IDirect3DSurface9* bb = nullptr;
  if (!sys3d.device || sys3d.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb) != D3D_OK) return v;
  D3DSURFACE_DESC desc{};
  bb->GetDesc(&desc);
  D3DLOCKED_RECT lr{};
  if (x >= 0 && y >= 0 && u32(x) < desc.Width && u32(y) < desc.Height &&
      bb->LockRect(&lr, nullptr, D3DLOCK_READONLY) == D3D_OK) {
    std::memcpy(&v, static_cast<const u8*>(lr.pBits) + size_t(y) * size_t(lr.Pitch) + size_t(x) * 4, 4);
    bb->UnlockRect();
  }
  bb->Release();
  return v & 0xFFFFFF;
}

// Bytes per texel of the uncompressed formats the tests fill.
inline u32 texel_bytes(D3DFORMAT f) {
  switch (f) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
      return 4;
    case D3DFMT_A8:
    case D3DFMT_L8:
      return 1;
    default:
      return 2;
  }
}

// A managed texture whose level `level` is filled from packed texel bytes;
// levels of a chain are filled one call each.
inline void fill_level(IDirect3DTexture9* t, u32 level, const std::vector<u8>& texels) {
  D3DSURFACE_DESC d;
  ASSERT_EQ(t->GetLevelDesc(level, &d), D3D_OK);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(t->LockRect(level, &lr, nullptr, 0), D3D_OK);
  const u32 row = d.Width * texel_bytes(d.Format);
  ASSERT_EQ(texels.size(), size_t(row) * d.Height);
  for (u32 y = 0; y < d.Height; ++y)
    std::memcpy(static_cast<u8*>(lr.pBits) + size_t(y) * u32(lr.Pitch), &texels[size_t(y) * row], row);
  t->UnlockRect(level);
}

inline IDirect3DTexture9* make_texture(u32 w, u32 h, D3DFORMAT f, const std::vector<u8>& texels, u32 levels = 1) {
  IDirect3DTexture9* t = nullptr;
  EXPECT_EQ(sys3d.device->CreateTexture(w, h, levels, 0, f, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
  if (t && !texels.empty()) fill_level(t, 0, texels);
  return t;
}

// 32-bit texels of one value.
inline std::vector<u8> argb(u32 count, u32 value) {
  std::vector<u8> out(size_t(count) * 4);
  for (u32 i = 0; i < count; ++i) std::memcpy(&out[size_t(i) * 4], &value, 4);
  return out;
}

}  // namespace textest
