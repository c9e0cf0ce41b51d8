#pragma once
// Shared pieces of the 2D layer's tests: a working folder per test, the
// interface package written with the project's writers, the device started
// once per suite with the screen surfaces, and pixel read-back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/screen_mode.h"
#include "app/vga_buf.h"
#include "core/game_set.h"
#include "gfx/sys3d.h"
#include "gfx/texture_2d.h"
#include "gfx/texture_manager.h"
#include "gfx/video_config.h"
#include "lib/bmpset_source.h"
#include "lib/set_writer.h"
#include "platform/timer.h"
#include "support/test_support.h"

namespace uitest {

// The package RESOURCE\INTERFAC.SET with the given tables (and, with
// `with_std`, a package STD beside it).
inline void write_interfac(const std::vector<kvtools::SetTable>& tables, bool with_std = false) {
  kvtest::write_file("RESOURCE/INTERFAC.SET", kvtools::make_set("INTERFAC", "Interface tables", tables));
  if (with_std) {
    kvtools::DbfTable t{{{"V", 'C', 1, 0}}, {{{"x"}, false}}};
    kvtest::write_file("RESOURCE/STD.SET", kvtools::make_set("STD", "Standard", {{"ONE", kvtools::make_dbf(t)}}));
  }
}

inline kvtools::SetTable bmp_table(const std::string& set, const std::vector<kvtools::BmpSetRow>& rows) {
  return {set, kvtools::make_dbf(kvtools::make_bmpset_table(rows))};
}

// A fresh working folder for each test, left again afterwards; the package
// list is dropped with it.
class FolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = kvtest::fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    game_set.deinit();
    plat::set_time_source({});
    ASSERT_EQ(chdir(kvtest::work_dir().c_str()), 0);
  }
  std::string dir_;
};

// Milliseconds the tests set.
struct TestClock {
  TestClock() {
    plat::set_time_source([this] { return now; });
  }
  ~TestClock() { plat::set_time_source({}); }
  u32 now = 0;
};

// The device of the platform in a 640 x 480 window, started once per suite,
// with the screen surfaces over its back buffer and depth surface and the
// screen layout of mode 0.
class DeviceSuite : public FolderTest {
 protected:
  static void SetUpTestSuite() {
    video_config.set_defaults();
    video_config.windowed = 1;
    video_config.width = 640;
    video_config.height = 480;
    sys3d.init();
    back_buffer.attach(sys3d.back_buffer);
    depth_buffer.attach(sys3d.depth_surface);
  }
  static void TearDownTestSuite() {
    back_buffer.release();
    depth_buffer.release();
    sys3d.deinit();
  }
  void SetUp() override {
    FolderTest::SetUp();
    ASSERT_NE(sys3d.device, nullptr) << "the device did not start";
    saved_layout_ = screen_layout;
    set_screen_mode(0);
    texture_manager.parking = 0;
  }
  void TearDown() override {
    for (Texture2D* t : textures_) texture_manager.release_texture(t);
    textures_.clear();
    screen_layout = saved_layout_;
    FolderTest::TearDown();
  }

  // A managed A8R8G8B8 texture in the texture manager under `name`, its
  // texels given row by row as 0xAARRGGBB.
  Texture2D* texture(const char* name, u32 w, u32 h, const std::vector<u32>& argb) {
    Texture2D* t = texture_manager.new_texture2d();
    EXPECT_EQ(t->create(w, h, 1, 11, 1), 1);
    D3DLOCKED_RECT lr;
    EXPECT_EQ(t->texture->LockRect(0, &lr, nullptr, 0), D3D_OK);
    for (u32 y = 0; y < h; ++y)
      std::memcpy(static_cast<u8*>(lr.pBits) + size_t(y) * u32(lr.Pitch), &argb[size_t(y) * w], size_t(w) * 4);
    t->texture->UnlockRect(0);
    t->set_name(name);
    textures_.push_back(t);
    return t;
  }

  void clear_screen(D3DCOLOR colour) { sys3d.device->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0); }

  // The back buffer as 0xRRGGBB values, row by row.
  std::vector<u32> screen() {
    std::vector<u32> out;
    IDirect3DSurface9* bb = nullptr;
    if (sys3d.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb) != D3D_OK) return out;
    D3DSURFACE_DESC desc;
    D3DLOCKED_RECT lr;
    if (bb->GetDesc(&desc) == D3D_OK && bb->LockRect(&lr, nullptr, D3DLOCK_READONLY) == D3D_OK) {
      out.resize(size_t(desc.Width) * desc.Height);
      for (u32 y = 0; y < desc.Height; ++y)
        for (u32 x = 0; x < desc.Width; ++x) {
          u32 v;
          std::memcpy(&v, static_cast<u8*>(lr.pBits) + y * u32(lr.Pitch) + x * 4, 4);
          out[size_t(y) * desc.Width + x] = v & 0xFFFFFF;
        }
      bb->UnlockRect();
    }
    bb->Release();
    return out;
  }
  static u32 at(const std::vector<u32>& s, int x, int y) { return s.empty() ? 0xDEAD : s[size_t(y) * 640 + size_t(x)]; }
  // Pixels of the screen that differ from `background`.
  static int lit(const std::vector<u32>& s, u32 background) {
    int n = 0;
    for (u32 v : s) n += v != background;
    return n;
  }

 private:
  ScreenMode saved_layout_{};
  std::vector<Texture2D*> textures_;
};

}  // namespace uitest
