// The full-screen effects per frame, on the software renderer, at 640 x 480
// and 1024 x 768. A frame is the view's pass (its clear) plus a synthetic
// scene of 400 textured, blended quads through the 2D batch, finished by
// reading one pixel back. The glowing mesh the object glow needs is stood
// in for by the view's background hook. The pixel shaders are the demo
// data's (`make bench` runs in the data folder).
//   BM_Plain: the frame alone.
//   BM_Glow/1, BM_Glow/2: through the object glow, refreshed every frame
//     or every second frame.
//   BM_ScreenGlow: the frame, then the screen glow and its overlay.
//   BM_Hdr: through the HDR chain (bloom and adaptation on).
// Each effect's cost is its time over BM_Plain's at the same size.
#include <benchmark/benchmark.h>

#include "bench_main.h"
#include "core/game_config.h"
#include "core/screen_mode.h"
#include "gfx/texture_2d.h"
#include "headless_screen.h"
#include "scene/hdr_effect.h"
#include "scene/render_target.h"
#include "scene/scene.h"
#include "scene/screen_glow.h"
#include "scene/view3d.h"
#include "scene/view_2d.h"

namespace {

void glowing_mesh(View3D* view, u8*) { ++view->glow_count; }

struct Screen {
  bool ok = false;
  IDirect3DSurface9* own_back = nullptr;  // the device's
  Texture2D* texture = nullptr;
  Scene scene;
  View3D view;
  IDirect3DSurface9* colour[2] = {};  // 1024 x 768 target and depth
  IDirect3DSurface9* pixel = nullptr;
};

Screen& screen() {
  static Screen* s = [] {
    auto* out = new Screen;
    if (!start_headless_screen()) return out;
    out->own_back = sys3d.back_buffer;
    IDirect3DDevice9* d = sys3d.device;
    d->CreateRenderTarget(1024, 768, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &out->colour[0], nullptr);
    d->CreateDepthStencilSurface(1024, 768, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, TRUE, &out->colour[1], nullptr);
    d->CreateRenderTarget(1, 1, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &out->pixel, nullptr);
    Texture2D* t = texture_manager.new_texture2d();
    t->create(64, 64, 1, 11, 1);
    D3DLOCKED_RECT lr;
    t->texture->LockRect(0, &lr, nullptr, 0);
    for (int i = 0; i < 64 * 64; ++i) static_cast<u32*>(lr.pBits)[i] = (i & 8) ? 0xC0FFE080u : 0x8040A0FFu;
    t->texture->UnlockRect(0);
    out->texture = t;
    game_config.quality_level = 0;
    sys3d.ps20_path = 1;
    out->view.init();
    out->view.set_scene(&out->scene);
    out->view.set_background_hook(glowing_mesh);
    out->ok = out->colour[0] && out->colour[1] && out->pixel;
    return out;
  }();
  return *s;
}

// Draws into the device's own 640 x 480 back buffer or the 1024 x 768
// target, the screen layout and the effects' back buffer following.
bool use_size(i64 width) {
  Screen& s = screen();
  if (!s.ok) return false;
  IDirect3DDevice9* d = sys3d.device;
  const bool big = width == 1024;
  IDirect3DSurface9* colour = big ? s.colour[0] : s.own_back;
  IDirect3DSurface9* depth = big ? s.colour[1] : sys3d.depth_surface;
  d->SetRenderTarget(0, colour);
  d->SetDepthStencilSurface(depth);
  sys3d.back_buffer = colour;
  back_buffer.replace(colour);
  depth_buffer.replace(depth);
  set_screen_mode(big ? 2 : 0);
  view_2d.init();
  s.view.set_viewport(&back_buffer, &depth_buffer, 0, 0, screen_layout.width - 1, screen_layout.height - 1);
  s.view.set_clear(1, 1, 0xFF203040u);
  return true;
}

void synthetic_scene() {
  Texture* t = screen().texture;
  for (int i = 0; i < 400; ++i) {
    const i16 x = i16((i * 37) % (screen_layout.width - 64)), y = i16((i * 53) % (screen_layout.height - 64));
    view_2d.put_quad(x, y, i16(x + 63), i16(y + 63), ColorRGBA(255, 255, 255, 200), t, 2, 2, 1);
  }
  view_2d.render();
}

void finish() {
  Screen& s = screen();
  IDirect3DSurface9* rt = nullptr;
  sys3d.device->GetRenderTarget(0, &rt);
  const RECT one{0, 0, 1, 1};
  sys3d.device->StretchRect(rt, &one, s.pixel, nullptr, D3DTEXF_NONE);
  rt->Release();
  D3DLOCKED_RECT lr;
  if (s.pixel->LockRect(&lr, nullptr, D3DLOCK_READONLY) == D3D_OK) {
    benchmark::DoNotOptimize(*static_cast<u32*>(lr.pBits));
    s.pixel->UnlockRect();
  }
}

void BM_Plain(benchmark::State& state) {
  if (!use_size(state.range(0))) return state.SkipWithError("no device");
  for (auto _ : state) {
    screen().view.render(0);
    synthetic_scene();
    finish();
  }
}
BENCHMARK(BM_Plain)->Arg(640)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_Glow(benchmark::State& state) {
  if (!use_size(state.range(0))) return state.SkipWithError("no device");
  RenderTarget target;
  if (!target.enable(1)) return state.SkipWithError("no glow");
  RenderTarget::set_refresh_interval(i16(state.range(1)));
  for (auto _ : state) {
    target.render_view(&screen().view, 0);
    synthetic_scene();
    finish();
  }
}
BENCHMARK(BM_Glow)->Args({640, 1})->Args({640, 2})->Args({1024, 1})->Args({1024, 2})->Unit(benchmark::kMillisecond);

void BM_ScreenGlow(benchmark::State& state) {
  if (!use_size(state.range(0))) return state.SkipWithError("no device");
  ScreenGlow glow;
  for (auto _ : state) {
    screen().view.render(0);
    synthetic_scene();
    glow.render();
    view_2d.render();  // the overlay, with the interface batch
    finish();
  }
}
BENCHMARK(BM_ScreenGlow)->Arg(640)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_Hdr(benchmark::State& state) {
  if (!use_size(state.range(0))) return state.SkipWithError("no device");
  HdrEffect hdr;
  IDirect3D9* d3d = sys3d.d3d;
  D3DDISPLAYMODE mode{};
  sys3d.device->GetDisplayMode(0, &mode);
  if (!hdr.check_device(d3d, sys3d.caps, mode.Format)) return state.SkipWithError("no HDR formats");
  sys3d.hdr_usable = 1;
  hdr.init();
  hdr.set_bloom(1);
  for (auto _ : state) {
    hdr.render(&screen().view, 0);
    synthetic_scene();
    finish();
  }
  hdr.release();
}
BENCHMARK(BM_Hdr)->Arg(640)->Arg(1024)->Unit(benchmark::kMillisecond);

}  // namespace

KV_BENCHMARK_MAIN("full-screen effects per frame, each against the plain frame at the same size");
