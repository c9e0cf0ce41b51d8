// The 2D batch per frame, on the software renderer.
//   BM_AppendQuads: textured quads appended to the batch (emptied every
//     2,000), in quads per second.
//   BM_BatchedFrame: a steady interface frame of 2,000 quads in 40 material
//     runs, appended and flushed with View2D::render; counts the tagged-heap
//     blocks a frame makes.
//   BM_QuadByQuadFrame: the same quads drawn through the device wrapper one
//     draw call each (vertices, indices, material request, commit, draw).
// The batch's gain is the time of a QuadByQuad frame over a Batched one.
#include <benchmark/benchmark.h>

#include "bench_main.h"
#include "core/mem.h"
#include "gfx/sys3d.h"
#include "gfx/texture_2d.h"
#include "gfx/texture_manager.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "scene/view_2d.h"

#include "headless_screen.h"

namespace {

constexpr int kQuads = 2000;
constexpr int kRuns = 40;
constexpr int kQuadsPerRun = kQuads / kRuns;

struct Setup {
  bool ok = false;
  Texture2D* textures[2] = {};
};

Setup& setup() {
  static Setup s = [] {
    Setup out;
    if (!start_headless_screen()) return out;
    for (int t = 0; t < 2; ++t) {
      Texture2D* tex = texture_manager.new_texture2d();
      tex->create(64, 64, 1, 11, 1);
      D3DLOCKED_RECT lr;
      tex->texture->LockRect(0, &lr, nullptr, 0);
      for (int i = 0; i < 64 * 64; ++i) static_cast<u32*>(lr.pBits)[i] = t ? 0x80C08040u : 0xFF4080C0u;
      tex->texture->UnlockRect(0);
      out.textures[t] = tex;
    }
    view_2d.init();
    out.ok = view_2d.can_render();
    return out;
  }();
  return s;
}

// Quad k of a frame: 16 x 16 somewhere on the screen; run r alternates the
// texture and the text modes, so every run is a material of its own.
struct Quad {
  i16 x, y;
  Texture* texture;
  i16 colour_mode, alpha_mode;
};
Quad quad(int k) {
  const int run = k / kQuadsPerRun;
  Setup& s = setup();
  return {i16((k * 37) % 620), i16((k * 53) % 460), s.textures[run & 1], i16((run >> 1) & 1),
          i16((run >> 1) & 1 ? 2 : 0)};
}
constexpr ColorRGBA kWhite(255, 255, 255, 255);

void put_frame_quads() {
  for (int k = 0; k < kQuads; ++k) {
    const Quad q = quad(k);
    view_2d.put_quad(q.x, q.y, i16(q.x + 15), i16(q.y + 15), kWhite, q.texture, q.colour_mode, q.alpha_mode);
  }
}

void BM_AppendQuads(benchmark::State& state) {
  if (!setup().ok) return state.SkipWithError("no device");
  i64 n = 0;
  for (auto _ : state) {
    put_frame_quads();
    view_2d.clear_batch();
    n += kQuads;
  }
  state.counters["quads_per_second"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AppendQuads)->Unit(benchmark::kMicrosecond);

void count_draws(benchmark::State& state, const plat::GfxStats& before, u64 frames) {
  const plat::GfxStats after = plat::gfx_stats(sys3d.device);
  const double n = double(frames ? frames : 1);
  state.counters["draws_per_frame"] = double(after.draw_calls - before.draw_calls) / n;
  state.counters["gl_state_calls_per_frame"] = double(after.gl_state_calls - before.gl_state_calls) / n;
}

void finish_frame() {
  // Waits for the drawing, so both frames are timed to the same point.
  sys3d.device->Present(nullptr, nullptr, nullptr, nullptr);
}

void BM_BatchedFrame(benchmark::State& state) {
  if (!setup().ok) return state.SkipWithError("no device");
  put_frame_quads();
  const i32 materials = view_2d.batch()->material_count;
  view_2d.render();
  u64 made = 0, frames = 0;
  const plat::GfxStats before = plat::gfx_stats(sys3d.device);
  for (auto _ : state) {
    const u64 before = mem.allocation_count();
    put_frame_quads();
    view_2d.render();
    made += mem.allocation_count() - before;
    finish_frame();
    ++frames;
  }
  state.counters["heap_blocks_per_frame"] = double(made) / double(frames ? frames : 1);
  state.counters["materials"] = materials;
  count_draws(state, before, frames);
}
BENCHMARK(BM_BatchedFrame)->Unit(benchmark::kMillisecond)->MinTime(kvbench::min_time(2.0))->UseRealTime();

void BM_QuadByQuadFrame(benchmark::State& state) {
  if (!setup().ok) return state.SkipWithError("no device");
  static const u16 kIndices[6] = {0, 3, 1, 1, 3, 2};
  const D3DMATRIX& view = view_2d.get_d3d_view_matrix();
  const D3DMATRIX& projection = view_2d.get_d3d_projection_matrix();
  const plat::GfxStats before = plat::gfx_stats(sys3d.device);
  u64 frames = 0;
  for (auto _ : state) {
    IDirect3DDevice9* d = sys3d.device;
    d->SetTransform(D3DTS_VIEW, &view);
    d->SetTransform(D3DTS_PROJECTION, &projection);
    d->BeginScene();
    for (int k = 0; k < kQuads; ++k) {
      const Quad q = quad(k);
      const float x1 = q.x - 0.5f - 320, y1 = q.y - 0.5f - 240, x2 = x1 + 16, y2 = y1 + 16;
      const D3DCOLOR c = kWhite.to_d3dcolor();
      const PlaneVertex4 v[4] = {
          {{x1, y1, 0}, c, 0, 0}, {{x2, y1, 0}, c, 1, 0}, {{x2, y2, 0}, c, 1, 1}, {{x1, y2, 0}, c, 0, 1}};
      sys3d.append_vertices(4, v, 4);
      sys3d.append_indices(kIndices, 6, 0);
      sys3d.set_texture(0, q.texture->base_texture);
      sys3d.set_blend_mode(3);
      sys3d.set_stage_mode(0x10000 | (q.colour_mode ? 1 : 2) | (q.alpha_mode ? 0 : 2) << 4);
      sys3d.set_filter_preset(2);
      sys3d.set_material_flags(0);
      sys3d.set_draw_options(0);
      sys3d.apply_material();
      sys3d.draw_indexed_primitive(4, 0, 2);
    }
    d->EndScene();
    finish_frame();
    ++frames;
  }
  count_draws(state, before, frames);
}
BENCHMARK(BM_QuadByQuadFrame)->Unit(benchmark::kMillisecond)->MinTime(kvbench::min_time(2.0))->UseRealTime();

}  // namespace

KV_BENCHMARK_MAIN(
    "the 2D batch per frame on the software renderer, batched frames against the same quads drawn one call each "
    "(BM_QuadByQuadFrame)");
