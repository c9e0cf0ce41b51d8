// What the city's daylight and water cost each frame.
//
// light/update: LightSys::update with the demo's two lights half-way
// through a change (the clock moving a tenth of a minute a frame): the
// blend of the lights and the scattering block, the schedule check and the
// copy into the scene lights. Beside it, light/plain_copy: the same lights
// set straight from a keyframe, with no change over time.
//
// water/update: WaterSys::update over four surfaces of 20,480 units square
// (1,681 vertices each) with the camera target moving over the first: the
// old window undone and the new one drawn in the vertex alpha, touching only
// the vertices within 4,000 units. Beside it, water/whole_mesh: the same
// alpha computed for every vertex of every surface.
//
// The ratios are printed at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_main.h"
#include "core/game_config.h"
#include "core/view_focus.h"
#include "lib/content_build.h"
#include "lib/light_file_writer.h"
#include "lib/res_writer.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "scene/light3d.h"
#include "scene/light_sys.h"
#include "scene/scene.h"
#include "scene/scene_sector.h"
#include "scene/seams/scene_clock_seam.h"
#include "scene/water_surface.h"
#include "scene/water_sys.h"

namespace fs = std::filesystem;

namespace {

class BenchClock : public SceneClockSeam {
 public:
  float time_of_day() override { return now; }
  float minutes_since(float m) override {
    const float d = now - m;
    return d < 0 ? d + 1440 : d;
  }
  float now = 400;
};

BenchClock bench_clock;
// Takes the light system's lights and the water meshes.
Scene bench_scene;

void write(const fs::path& p, const std::vector<u8>& bytes) {
  fs::create_directories(p.parent_path());
  kvtools::write_binary_file(p, bytes);
}

// The demo light files and schedule in a folder of their own, loaded.
void load_demo_lights() {
  static bool loaded = false;
  install_scene_clock_seam(bench_clock);
  if (loaded) return;
  const fs::path content = fs::path(KV_SOURCE_DIR) / "content/MAP";
  char dir_template[] = "/tmp/kv_bench_lightsXXXXXX";
  const char* dir = mkdtemp(dir_template);
  if (!dir || chdir(dir) != 0) std::abort();
  const auto common = kvtools::lights_from_source(kvtools::read_text_file(content / "common.lights"));
  const auto special = kvtools::lights_from_source(kvtools::read_text_file(content / "special.lights"));
  const auto day = kvtools::day_from_source(kvtools::read_text_file(content / "HARBOUR.scenemap/HARBOUR.day.lights"));
  write("MAP/common.lgt", kvtools::write_light_lgt(common, false));
  write("MAP/common.sca", kvtools::write_light_sca(common));
  write("MAP/special.lgt", kvtools::write_light_lgt(special, true));
  write("MAP/special.sca", kvtools::write_light_sca(special));
  write("MAP/DEMO/DEMO_DEMO.res", kvtools::make_res_lx({{"DEMO.DAY", kvtools::write_day_schedule(day)}}));
  bench_clock.now = 400;
  light_sys.load("DEMO", &bench_scene);
  loaded = true;
}

void light_update(benchmark::State& state) {
  load_demo_lights();
  for (auto _ : state) {
    // Through dawn's change and back, never reaching its end.
    bench_clock.now += 0.1f;
    if (bench_clock.now > 470) {
      bench_clock.now = 400;
      light_sys.last_time = 400;
      light_sys.start_day_transition(2, 60);
    }
    light_sys.update();
    benchmark::ClobberMemory();
  }
}

void light_plain_copy(benchmark::State& state) {
  load_demo_lights();
  const LightKeyframe& k = light_sys.common(2);
  for (auto _ : state) {
    for (i32 i = 0; i < k.light_count; ++i) {
      Light3D* l = light_sys.lights[i];
      const LightRecord& r = k.lights[i];
      l->yaw = r.yaw;
      l->pitch = r.pitch;
      l->color = ColorRGBA(u8(r.color[0]), u8(r.color[1]), u8(r.color[2]), u8(r.color[3]));
      l->set_enabled(r.on);
      l->invalidate();
    }
    benchmark::ClobberMemory();
  }
}

void make_water() {
  if (water_sys.size() > 0) return;
  game_config.water_detail = 0;
  game_config.water_reflect = 0;
  for (int i = 0; i < 4; ++i) {
    const float x = float(i) * 30000;
    SceneSector* sector = bench_scene.add_sector();
    const float box[6] = {x, 0, -100, x + 20480, 20480, 100};
    sector->init(box);
    water_sys.add(x, 0, 0, x + 20480, 20480, 0, 0, sector, 0, 0, 0, 0, 0, "none", "none", 1024, 1024, 0);
  }
}

void water_update(benchmark::State& state) {
  make_water();
  // The city view's camera sweeps over the first surface.
  ViewFocus focus;
  focus.view_mode = ViewFocus::kCityView;
  focus.camera.y = 10240;
  focus.camera.z = 200;
  float t = 0;
  for (auto _ : state) {
    t += 37;
    if (t > 20480) t = 0;
    focus.camera.x = t;
    set_view_focus(focus);
    water_sys.update();
    benchmark::ClobberMemory();
  }
}

void water_whole_mesh(benchmark::State& state) {
  make_water();
  float t = 0;
  const u8 base = WaterSurface::window_alpha();
  for (auto _ : state) {
    t += 37;
    if (t > 20480) t = 0;
    for (i32 r = 1; r <= water_sys.size(); ++r) {
      Plane* p = water_sys[r]->plane;
      auto* v = p->vertex_records<PlaneVertex2>();
      for (i32 i = 0; i < p->vertex_count; ++i) {
        const float dx = t - v[i].position.x, dy = 10240 - v[i].position.y;
        const u8 a = WaterSurface::alpha_at(dx * dx + dy * dy, 3000, base);
        v[i].color = (v[i].color & 0x00FFFFFFu) | (u32(a) << 24);
      }
    }
    benchmark::ClobberMemory();
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::AddCustomContext("measures",
                              "the daylight and water updates per frame, against the lights set straight from a "
                              "keyframe and the whole water mesh redrawn (ratios printed at the end)");
  benchmark::RegisterBenchmark("light/update", light_update)->Unit(benchmark::kNanosecond);
  benchmark::RegisterBenchmark("light/plain_copy", light_plain_copy)->Unit(benchmark::kNanosecond);
  benchmark::RegisterBenchmark("water/update", water_update)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("water/whole_mesh", water_whole_mesh)->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  kvbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  if (t["light/update"] > 0 && t["light/plain_copy"] > 0)
    std::printf("\nlight update %.1f ns, plain copy %.1f ns, update / copy %.2f\n", t["light/update"],
                t["light/plain_copy"], t["light/update"] / t["light/plain_copy"]);
  if (t["water/update"] > 0 && t["water/whole_mesh"] > 0)
    std::printf("water update %.1f us, whole-mesh alpha %.1f us, update / whole mesh %.2f\n", t["water/update"],
                t["water/whole_mesh"], t["water/update"] / t["water/whole_mesh"]);
  water_sys.clear();
  light_sys.clear(&bench_scene);
  bench_scene.deinit();
  benchmark::Shutdown();
  return 0;
}
