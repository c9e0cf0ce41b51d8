// Material runs through the device wrapper: 50,000 small runs (a quad
// appended to the dynamic buffers, a texture, a material request, the
// commit and one indexed draw) over a set of everyday materials, four runs
// of a material in a row as sorted draw lists give them, with and without
// the draw itself. Reports runs per second and the device state calls per
// run with the caches, against the calls the same runs make when every
// cache is invalidated before each run, and the calls among them that change
// a value the device holds (what a perfect cache would send, and the saving
// it would give).
#include "scene/gfx_scene_link.h"
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "counting_device.h"
#include "gfx/sys3d.h"
#include "gfx/video_config.h"
#include "wiring.h"

namespace {

constexpr int kRuns = 50000;
constexpr int kRunsPerFrame = 1000;

struct Material {
  u32 blend, stage, flags;
  i32 options;
  u32 preset;
  int texture;
  ColorRGBA color;
};

// Opaque and alpha-tested meshes, two-layer blends, screen-space sprites
// with and without a tint, additive and max-blended effects, an overlay.
const Material kMaterials[] = {
    {0x00, 0x01, 0x00, 0x0000, 0, 0, {255, 255, 255, 255}}, {0x01, 0x01, 0x00, 0x0000, 1, 1, {255, 255, 255, 255}},
    {0x0D, 0x05, 0x00, 0x0001, 0, 0, {255, 255, 255, 255}}, {0x02, 0x00, 0x00, 0x0002, 0, 1, {255, 255, 255, 255}},
    {0x03, 0x01, 0x80, 0x0002, 3, 1, {255, 128, 64, 255}},  {0x06, 0x2C, 0x00, 0x0002, 2, 0, {255, 255, 255, 255}},
    {0x0A, 0x08, 0x0C, 0x0010, 0, 0, {255, 255, 255, 255}}, {0x30, 0x3E, 0x00, 0x0002, 2, 1, {255, 255, 255, 255}},
};
constexpr int kMaterialCount = int(sizeof kMaterials / sizeof kMaterials[0]);

struct Vertex {
  float x, y, z, rhw;
  D3DCOLOR color;
  float u, v;
};

struct Setup {
  bool ok = false;
  CountingDevice* counter = nullptr;
  IDirect3DDevice9* real = nullptr;
  IDirect3DTexture9* textures[2] = {};
};

Setup& setup() {
  static Setup s = [] {
    Setup out;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    video_config.set_defaults();
    video_config.windowed = 1;
    video_config.width = 640;
    video_config.height = 480;
    install_gfx_scene_seam(gfx_scene_link);
    if (sys3d.init() != 1) return out;
    for (int t = 0; t < 2; ++t) {
      sys3d.device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &out.textures[t], nullptr);
      D3DLOCKED_RECT lr;
      out.textures[t]->LockRect(0, &lr, nullptr, 0);
      for (int i = 0; i < 64; ++i) static_cast<u32*>(lr.pBits)[i] = t ? 0x80C08040u : 0xFF4080C0u;
      out.textures[t]->UnlockRect(0);
    }
    out.real = sys3d.device;
    out.counter = new CountingDevice(out.real);
    sys3d.device = out.counter;
    out.ok = true;
    return out;
  }();
  return s;
}

// One pass of all runs; with `invalidate`, every cache forgets what the
// device has before each run, so each state the run sets reaches it.
// Without `draw` the runs stop after the commit, which shows what the
// wrapper itself costs.
void submit(Setup& s, bool invalidate, bool draw) {
  static const u16 kIndices[6] = {0, 1, 2, 2, 1, 3};
  for (int frame = 0; frame < kRuns / kRunsPerFrame; ++frame) {
    sys3d.begin_frame();
    sys3d.device->BeginScene();
    for (int i = 0; i < kRunsPerFrame; ++i) {
      const int run = frame * kRunsPerFrame + i;
      const Material& m = kMaterials[(run / 4) % kMaterialCount];
      const float x = float(run % 300) * 2, y = float((run / 300) % 220) * 2;
      const Vertex quad[4] = {{x, y, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                              {x + 2, y, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                              {x, y + 2, 0.5f, 1, 0xFFFFFFFF, 0, 1},
                              {x + 2, y + 2, 0.5f, 1, 0xFFFFFFFF, 1, 1}};
      if (invalidate) sys3d.reset_state_caches();
      sys3d.append_vertices(0, quad, 4);
      sys3d.append_indices(kIndices, 6, 0);
      sys3d.set_texture(0, s.textures[(run + m.texture) & 1]);
      sys3d.set_blend_mode(m.blend);
      sys3d.set_stage_mode(m.stage);
      sys3d.set_material_flags(m.flags);
      sys3d.set_draw_options(m.options);
      sys3d.set_filter_preset(m.preset);
      sys3d.set_material_color(m.color);
      sys3d.apply_material();
      if (draw) sys3d.draw_indexed_primitive(4, 0, 2);
    }
    sys3d.device->EndScene();
    sys3d.end_frame();
    sys3d.present();
  }
}

void BM_MaterialRuns(benchmark::State& state) {
  Setup& s = setup();
  if (!s.ok) {
    state.SkipWithError("no device");
    return;
  }
  const bool draw = state.range(0) != 0;
  u64 calls = 0, changing = 0, passes = 0;
  for (auto _ : state) {
    const u64 before = s.counter->state_calls(), changing_before = s.counter->changing_calls;
    submit(s, false, draw);
    calls += s.counter->state_calls() - before;
    changing += s.counter->changing_calls - changing_before;
    ++passes;
  }
  // Outside the timed loop: the same runs with every cache invalidated.
  u64 before = s.counter->state_calls();
  submit(s, true, draw);
  const double uncached = double(s.counter->state_calls() - before) / kRuns;

  const double cached = double(calls) / double(passes) / kRuns;
  state.SetItemsProcessed(i64(passes) * kRuns);
  state.counters["calls_per_run"] = cached;
  state.counters["uncached_calls_per_run"] = uncached;
  state.counters["saved_pct"] = uncached > 0 ? 100.0 * (uncached - cached) / uncached : 0.0;
  // The calls that change a device value: a perfect cache sends only these.
  const double needed = double(changing) / double(passes) / kRuns;
  state.counters["changing_calls_per_run"] = needed;
  state.counters["best_saved_pct"] = uncached > 0 ? 100.0 * (uncached - needed) / uncached : 0.0;
}
BENCHMARK(BM_MaterialRuns)->ArgName("draw")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  install_seams();
  benchmark::AddCustomContext("measures",
                              "material runs through the device wrapper: runs a second and device state calls per run "
                              "with the state caches, against uncached_calls_per_run: the same runs with every cache "
                              "invalidated before each run");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  Setup& s = setup();
  if (s.ok) {
    for (IDirect3DTexture9* t : s.textures)
      if (t) t->Release();
  }
  // The wrapper's parts (the shader linker among them) give back their
  // references to the counting device as it stops, so it goes after them,
  // and the real device with the reference the wrapper took at its start.
  sys3d.deinit();
  if (s.ok) {
    delete s.counter;
    s.real->Release();
  }
  benchmark::Shutdown();
  return 0;
}
