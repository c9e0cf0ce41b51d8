// A frame of 1,000 sector meshes with 20 materials at 640 x 480 on the
// headless software renderer, drawn with the view's draw reorder buffer
// against the sectors drawing their own meshes in depth order. Reports the
// frame time and, per draw, the GL state calls the device actually sent;
// the ratios of the two runs are what to compare.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench_main.h"
#include "headless_screen.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "scene/scene.h"
#include "scene/scene_sector.h"
#include "scene/view3d.h"

namespace {

constexpr int kSectors = 1000;
constexpr int kMaterials = 20;

// A 10-unit box of format 1 with one of the 20 materials: colours, culling
// and blend modes differ between them.
Plane* box(const Vector3& lo, int material) {
  auto* p = new Plane(1, 0);
  p->init(8, 12, 1, 1);
  auto* v = p->vertex_records<PlaneVertex1>();
  const D3DCOLOR colour = 0xFF000000u | u32(material * 12) << 16 | u32(255 - material * 10) << 8 | 0x40u;
  for (int i = 0; i < 8; ++i) {
    const D3DVECTOR at{lo.x + (i & 1 ? 10 : 0), lo.y + (i & 2 ? 10 : 0), lo.z + (i & 4 ? 10 : 0)};
    v[i] = PlaneVertex1{at, {0, 0, 1}, colour, 0, 0};
  }
  static constexpr u16 kFaces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                       {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
  int t = 0;
  for (const auto& f : kFaces) {
    p->set_triangle(t++, 0, f[0], f[1], f[2]);
    p->set_triangle(t++, 0, f[0], f[2], f[3]);
  }
  PlaneMaterial& m = p->materials[0];
  m.effect = material % 2 ? 14 : 0;
  m.shade_mode = 0;
  m.flags = material % 3 == 0 ? 2 : 0;
  m.diffuse = ColorRGBA(u8(material * 12), 200, 80, 255);
  m.pass = 1;
  p->group_triangles_by_material(false);
  p->invalidate(Plane::kChangedAll);
  return p;
}

struct World {
  bool ok = false;
  Scene scene;
  View3D view;
};

World& world() {
  static World* w = [] {
    auto* out = new World;
    if (!start_headless_screen()) return out;
    out->scene.init();
    // 40 x 25 sectors ahead of the camera; neighbours differ in material,
    // so depth order changes material at nearly every mesh.
    for (int i = 0; i < kSectors; ++i) {
      const Vector3 lo(300.0f + float(i / 40) * 40.0f, -400.0f + float(i % 40) * 20.0f, -5.0f + float(i % 7) * 3);
      SceneSector* s = out->scene.add_sector();
      const float bounds[6] = {lo.x, lo.y, lo.z, lo.x + 10, lo.y + 10, lo.z + 10};
      s->init(bounds);
      s->set_plane(box(lo, (i * 7) % kMaterials), nullptr);
      s->set_unlit(1);
    }
    View3D& v = out->view;
    v.init();
    v.set_viewport(&back_buffer, &depth_buffer, 0, 0, 639, 479);
    v.set_scene(&out->scene);
    v.set_clear(0, 0, 0);
    Camera3D c = v.camera;
    c.x = c.y = c.z = 0, c.h_dir = c.v_dir = c.roll = 0, c.dist = 0;
    v.set_camera(&c);
    out->ok = v.is_ready();
    return out;
  }();
  return *w;
}

void frame(benchmark::State& state, bool reordered) {
  World& w = world();
  if (!w.ok) {
    state.SkipWithError("no headless device");
    return;
  }
  w.view.enable_draw_reorder(reordered ? 1 : 0);
  // One frame first: the visible list and the caches are those of a
  // running game.
  w.view.pre_render();
  w.view.render(1);
  const plat::GfxStats before = plat::gfx_stats(sys3d.device);
  u64 frames = 0;
  for (auto _ : state) {
    // The frame is cleared before the reorder draws in pre_render.
    sys3d.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    w.view.pre_render();
    w.view.render(1);
    sys3d.device->Present(nullptr, nullptr, nullptr, nullptr);
    ++frames;
  }
  const plat::GfxStats after = plat::gfx_stats(sys3d.device);
  const double draws = double(after.draw_calls - before.draw_calls);
  state.counters["draws_per_frame"] = frames ? draws / double(frames) : 0;
  state.counters["gl_state_per_draw"] = draws > 0 ? double(after.gl_state_calls - before.gl_state_calls) / draws : 0;
  state.counters["visible_sectors"] = w.scene.get_visible_sector_count();
}

void BM_FramePlainSectors(benchmark::State& state) { frame(state, false); }
void BM_FrameDrawReorder(benchmark::State& state) { frame(state, true); }

}  // namespace

BENCHMARK(BM_FramePlainSectors)->Unit(benchmark::kMillisecond)->MinTime(kvbench::min_time(2.0));
BENCHMARK(BM_FrameDrawReorder)->Unit(benchmark::kMillisecond)->MinTime(kvbench::min_time(2.0));

KV_BENCHMARK_MAIN(
    "a 640x480 frame of 1,000 sector meshes with 20 materials: draw reorder buffer against plain sector drawing");
