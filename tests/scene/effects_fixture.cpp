/*
 * Prepares and undoes the global render state that tests of full-screen effects change. SetUp
 * stores the configuration, the shader and HDR switches, the back-buffer pointer and the working
 * folder, then attaches the screen surfaces; TearDown puts these back before the base fixture
 * ends. In between, a test can compile shaders into a folder of its own, swap in a back buffer of
 * another size, clear a surface or read one texel as floats.
 */
#include "effects_fixture.h"

#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "app/vga_buf.h"
#include "gfx/pixel_shader_set.h"
#include "gfx/texture_manager.h"
#include "lib/content_build.h"
#include "lib/shader_source.h"
#include "scene/glow_stage.h"
#include "scene/render_target.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace scenetest {

namespace {

// Bit 0x400 is the implied leading one of a normal half, and exponent 0 means a subnormal without
// it. For 0x3C00, e is 15 and m is 0, so the value is 1024 * 2^-10 = 1.
float half_float(u16 h) {
  const int e = (h >> 10) & 0x1F, m = h & 0x3FF;
  const float v = e == 0 ? std::ldexp(float(m), -24) : std::ldexp(float(m | 0x400), e - 25);
  return (h & 0x8000) ? -v : v;
}

}  // namespace

void EffectsTest::SetUp() {
  ViewTest::SetUp();
  saved_config_ = game_config;
  game_config.quality_level = 0;
  saved_ps20_ = sys3d.ps20_path;
  saved_hdr_ = sys3d.hdr_usable;
  back_ = sys3d.back_buffer;
  back_buffer.attach(sys3d.back_buffer);
  depth_buffer.attach(sys3d.depth_surface);
  texture_manager.parking = 0;
  char cwd[PATH_MAX];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  home_ = cwd;
}

void EffectsTest::TearDown() {
  // hdr can point into an effect that was local to the test body and is already destroyed here, so
  // the pointers are cleared before the shaders are released.
  if (sys3d.pixel_shaders) {
    sys3d.pixel_shaders->hdr = nullptr;
    sys3d.pixel_shaders->glow = nullptr;
    sys3d.pixel_shaders->release_all();
  }
  // The global pointer returns to the real surface first, so it does not outlive the reference
  // dropped on the next line.
  sys3d.back_buffer = back_;
  if (fake_back_) fake_back_->Release();
  fake_back_ = nullptr;
  back_buffer.release();
  depth_buffer.release();
  sys3d.ps20_path = saved_ps20_;
  sys3d.hdr_usable = saved_hdr_;
  game_config = saved_config_;
  glow_stage = 0;
  glow_rebuild_requested = 0;
  RenderTarget::set_refresh_interval(2);
  dev->SetRenderTarget(0, back_);
  dev->SetDepthStencilSurface(sys3d.depth_surface);
  EXPECT_EQ(chdir(home_.c_str()), 0);
  ViewTest::TearDown();
}

bool EffectsTest::use_demo_shaders() {
  const fs::path root = fs::path(kvtest::source_dir()) / "content" / "SHADER";
  if (!fs::is_directory(root)) return false;
  const std::string dir = kvtest::fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
  for (const auto& e : fs::directory_iterator(root)) {
    if (!e.is_regular_file() || e.path().extension() != ".psh") continue;
    fs::path target = fs::path(dir) / "SHADER" / e.path().filename();
    target.replace_extension(".pso");
    kvtest::write_file(target.string(),
                       kvtools::compile_shader_source(kvtools::read_text_file(e.path()), e.path().filename().string(),
                                                      e.path().parent_path()));
  }
  EXPECT_EQ(chdir(dir.c_str()), 0);
  if (sys3d.pixel_shaders) sys3d.pixel_shaders->release_all();
  return sys3d.pixel_shaders != nullptr;
}

void EffectsTest::fake_back_buffer_size(u32 w, u32 h) {
  if (fake_back_) fake_back_->Release();
  // Cleared before the create call, so that after a failure TearDown has no old pointer to release
  // a second time.
  fake_back_ = nullptr;
  ASSERT_EQ(dev->CreateRenderTarget(w, h, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &fake_back_, nullptr),
            D3D_OK);
  sys3d.back_buffer = fake_back_;
}

void EffectsTest::fill(IDirect3DSurface9* target, const D3DRECT* rect, D3DCOLOR colour) {
  IDirect3DSurface9* saved = nullptr;
  dev->GetRenderTarget(0, &saved);
  dev->SetRenderTarget(0, target);
  EXPECT_EQ(dev->Clear(rect ? 1 : 0, rect, D3DCLEAR_TARGET, colour, 1.0f, 0), D3D_OK);
  dev->SetRenderTarget(0, saved);
  // GetRenderTarget added a reference to the saved surface, which has to be given back once it is
  // bound again.
  saved->Release();
}

void EffectsTest::texel(DynamicTexture* t, u32 x, u32 y, float out[4]) {
  // Stays at -1 when there is no texture or the lock fails, a value byte formats cannot give.
  out[0] = out[1] = out[2] = out[3] = -1;
  IDirect3DSurface9* s = nullptr;
  if (!t || !t->texture || t->texture->GetSurfaceLevel(0, &s) != D3D_OK) return;
  D3DSURFACE_DESC d{};
  s->GetDesc(&d);
  D3DLOCKED_RECT lr{};
  if (s->LockRect(&lr, nullptr, D3DLOCK_READONLY) == D3D_OK) {
    const u8* row = static_cast<const u8*>(lr.pBits) + size_t(y) * u32(lr.Pitch);
    switch (d.Format) {
      case D3DFMT_A32B32G32R32F:
        std::memcpy(out, row + x * 16, 16);
        break;
      case D3DFMT_G32R32F:
        std::memcpy(out, row + x * 8, 8), out[2] = 0, out[3] = 1;
        break;
      case D3DFMT_A16B16G16R16F:
      case D3DFMT_G16R16F: {
        const u32 n = d.Format == D3DFMT_G16R16F ? 2 : 4;
        for (u32 c = 0; c < n; ++c) {
          u16 h;
          std::memcpy(&h, row + (x * n + c) * 2, 2);
          out[c] = half_float(h);
        }
        break;
      }
      default: {  // BGRA bytes
        const u8* p = row + x * 4;
        out[0] = p[2] / 255.0f, out[1] = p[1] / 255.0f, out[2] = p[0] / 255.0f, out[3] = p[3] / 255.0f;
        break;
      }
    }
    s->UnlockRect();
  }
  s->Release();
}

}  // namespace scenetest
