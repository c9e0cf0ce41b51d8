// The whole-plane drawing path: 200 planes of 4 materials each (opaque,
// alpha-tested, tinted and two-texture materials over two textures), each
// drawn with Plane::render in pass 1 through the device wrapper on the
// headless device. Reports runs per second and the device state calls per
// run with the caches, against the calls the same planes make when every
// cache is invalidated before each plane.
#include "scene/gfx_scene_link.h"
#include "scene/mesh_scene_link.h"
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "counting_device.h"
#include "gfx/sys3d.h"
#include "gfx/texture.h"
#include "gfx/video_config.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "wiring.h"

namespace {

constexpr int kPlanes = 200;
constexpr int kMaterials = 4;
constexpr int kRuns = kPlanes * kMaterials;

struct Look {
  u32 effect, shade_mode, flags;
  int texture;
};
const Look kLooks[kMaterials] = {{0, 1, 0, 0}, {1, 1, 0x100, 1}, {14, 0, 2, -1}, {0, 2, 0, 0}};

// Stand-ins for texture objects holding device textures; the planes'
// materials point at them without counting references.
class BenchTexture : public Texture {};

struct Setup {
  bool ok = false;
  CountingDevice* counter = nullptr;
  IDirect3DDevice9* real = nullptr;
  BenchTexture textures[2];
  std::vector<Plane*> planes;
};

Plane* make_plane(Setup& s, int n) {
  auto* p = new Plane(1, 0);
  p->init(4 * kMaterials, 2 * kMaterials, kMaterials, 1);
  auto* v = p->vertex_records<PlaneVertex1>();
  const float x = float(n % 20) / 10 - 1, y = float(n / 20) / 10 - 1;
  for (int m = 0; m < kMaterials; ++m) {
    const float x0 = x + float(m) * 0.025f, x1 = x0 + 0.025f;
    PlaneVertex1* q = v + 4 * m;
    q[0] = PlaneVertex1{{x0, y, 0.5f}, {0, 0, -1}, 0xFFFFFFFFu, 0, 0};
    q[1] = PlaneVertex1{{x1, y, 0.5f}, {0, 0, -1}, 0xFFFFFFFFu, 1, 0};
    q[2] = PlaneVertex1{{x0, y + 0.1f, 0.5f}, {0, 0, -1}, 0xFFFFFFFFu, 0, 1};
    q[3] = PlaneVertex1{{x1, y + 0.1f, 0.5f}, {0, 0, -1}, 0xFFFFFFFFu, 1, 1};
    const u16 b = u16(4 * m);
    p->set_triangle(2 * m, u16(m), b, u16(b + 1), u16(b + 2));
    p->set_triangle(2 * m + 1, u16(m), u16(b + 1), u16(b + 3), u16(b + 2));
    PlaneMaterial& mat = p->materials[m];
    mat.effect = kLooks[m].effect;
    mat.shade_mode = kLooks[m].shade_mode;
    mat.flags = kLooks[m].flags;
    if (kLooks[m].texture >= 0) mat.textures[0] = &s.textures[(kLooks[m].texture + n) & 1];
  }
  p->set_color(ColorRGBA(255, 200, 100, 255));
  p->set_flag_bit4(n % 3 == 0);
  p->group_triangles_by_material(true);
  p->invalidate(Plane::kChangedTriangles);
  p->update_hardware_buffers();
  return p;
}

void start(Setup& out) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  video_config.set_defaults();
  video_config.windowed = 1;
  video_config.width = 640;
  video_config.height = 480;
  install_gfx_scene_seam(gfx_scene_link);
  install_mesh_scene_seam(mesh_scene_link);
  if (sys3d.init() != 1) return;
  for (BenchTexture& t : out.textures) {
    IDirect3DTexture9* dt = nullptr;
    sys3d.device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &dt, nullptr);
    t.set_device_texture(dt, 8, 8, 1, Texture::kKind2D);
    dt->Release();
  }
  for (int n = 0; n < kPlanes; ++n) out.planes.push_back(make_plane(out, n));
  out.real = sys3d.device;
  out.counter = new CountingDevice(out.real);
  sys3d.device = out.counter;
  out.ok = true;
}

Setup& setup() {
  static Setup s;
  static const bool started = (start(s), true);
  (void)started;
  return s;
}

// Forgets everything the device wrapper keeps of the device's state.
void invalidate_caches() {
  sys3d.reset_state_caches();
  sys3d.world_kind = 0;
  sys3d.applied = MaterialState{};
  sys3d.applied.draw_options = -1;
  sys3d.applied_vs_id = sys3d.applied_ps_id = -2;
  sys3d.mark_material_stages_changed();
}

void draw_all(Setup& s, bool invalidate) {
  sys3d.begin_frame();
  sys3d.device->BeginScene();
  for (Plane* p : s.planes) {
    if (invalidate) invalidate_caches();
    p->render(nullptr, 1);
  }
  sys3d.device->EndScene();
  sys3d.end_frame();
  sys3d.present();
}

void BM_PlaneRender(benchmark::State& state) {
  Setup& s = setup();
  if (!s.ok) {
    state.SkipWithError("no device");
    return;
  }
  u64 calls = 0, passes = 0;
  // The first frame makes the device's programs for these states.
  draw_all(s, false);
  for (auto _ : state) {
    const u64 before = s.counter->state_calls();
    draw_all(s, false);
    calls += s.counter->state_calls() - before;
    ++passes;
  }
  const u64 before = s.counter->state_calls();
  draw_all(s, true);
  const double uncached = double(s.counter->state_calls() - before) / kRuns;
  const double cached = double(calls) / double(passes) / kRuns;
  state.SetItemsProcessed(i64(passes) * kRuns);
  state.counters["calls_per_run"] = cached;
  state.counters["uncached_calls_per_run"] = uncached;
  state.counters["uncached_over_cached"] = cached > 0 ? uncached / cached : 0.0;
}
BENCHMARK(BM_PlaneRender)->Unit(benchmark::kMillisecond);

// The same frame with every cache invalidated before each plane, timed.
void BM_PlaneRenderUncached(benchmark::State& state) {
  Setup& s = setup();
  if (!s.ok) {
    state.SkipWithError("no device");
    return;
  }
  for (auto _ : state) draw_all(s, true);
  state.SetItemsProcessed(i64(state.iterations()) * kRuns);
}
BENCHMARK(BM_PlaneRenderUncached)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  install_seams();
  benchmark::AddCustomContext("measures",
                              "Plane::render of 200 planes through the device wrapper: runs a second and state calls "
                              "per run with the caches, against the same planes with every cache invalidated");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  Setup& s = setup();
  if (s.ok) {
    for (Plane* p : s.planes) {
      // The stand-in textures are not the manager's: nothing to give back.
      for (i32 m = 0; m < p->material_count; ++m)
        for (Texture*& t : p->materials[m].textures) t = nullptr;
      delete p;
    }
    for (BenchTexture& t : s.textures) {
      if (t.base_texture) t.base_texture->Release();
      t.base_texture = nullptr;
    }
  }
  // The wrapper's parts give back their references to the counting device
  // as it stops, so it goes after them, and the real device with the
  // reference the wrapper took at its start.
  sys3d.deinit();
  if (s.ok) {
    delete s.counter;
    s.real->Release();
  }
  benchmark::Shutdown();
  return 0;
}
