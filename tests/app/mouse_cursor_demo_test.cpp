// The demo cursor files, built as `make data` builds them, on a real
// headless device: every shape loads, fits the cursor image and is taken by
// the device as its cursor.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/mouse_cursor.h"
#include "app/vga.h"
#include "gfx/sys3d.h"
#include "gfx/video_config.h"
#include "lib/content_build.h"
#include "lib/cursor_source.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

TEST(MouseCursorDemo, DemoShapesShowOnARealDevice) {
  const std::string source = kvtest::source_dir();
  if (!fs::is_directory(fs::path(source) / "content" / "RESOURCE")) GTEST_SKIP() << "no content folder";
  std::string dir = kvtest::fresh_dir("demo_cursors");
  for (kvtools::ContentRule& rule : kvtools::cursor_content_rules()) kvtools::register_rule(std::move(rule));
  kvtools::build_content(fs::path(source) / "content" / "RESOURCE", fs::path(dir) / "RESOURCE");
  ASSERT_EQ(chdir(dir.c_str()), 0);

  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = 64;
  pp.BackBufferHeight = 64;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.BackBufferCount = 1;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.Windowed = TRUE;
  IDirect3DDevice9* dev = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev), D3D_OK);
  auto saved_windowed = video_config.windowed;
  video_config.windowed = 1;
  sys3d.device = dev;
  sys3d.level = Sys3D::kDevice;
  vga.set_pixel_format(dev);

  mouse_cursor.init(1);
  EXPECT_GE(mouse_cursor.shape_count, 8);  // the pointer (1) and the wait cursor (8) at least
  for (i32 n = 1; n <= mouse_cursor.shape_count; ++n) {
    SCOPED_TRACE(n);
    mouse_cursor.set_cursor(n);
    EXPECT_EQ(mouse_cursor.shape, n);
    EXPECT_LE(mouse_cursor.width, MouseCursor::kSize);
    EXPECT_LE(mouse_cursor.height, MouseCursor::kSize);
    EXPECT_LT(mouse_cursor.hot_x, mouse_cursor.width);
    EXPECT_LT(mouse_cursor.hot_y, mouse_cursor.height);
    EXPECT_EQ(
        dev->SetCursorProperties(UINT(mouse_cursor.hot_x), UINT(mouse_cursor.hot_y), mouse_cursor.surface.surface),
        D3D_OK);
  }
  // The pointer's tip is opaque black; outside the picture all is clear.
  mouse_cursor.set_cursor(1);
  mouse_cursor.surface.lock();
  EXPECT_EQ(mouse_cursor.surface.get_pixel(0, 0), 0xFF000000u);
  EXPECT_EQ(mouse_cursor.surface.get_pixel(31, 31) >> 24, 0u);
  mouse_cursor.surface.unlock();

  mouse_cursor.deinit();
  vga.release();
  vga.format = -1;
  sys3d.device = nullptr;
  sys3d.level = Sys3D::kNothing;
  video_config.windowed = saved_windowed;
  EXPECT_EQ(dev->Release(), 0u);
  d3d->Release();
  ASSERT_EQ(chdir(kvtest::work_dir().c_str()), 0);
}
