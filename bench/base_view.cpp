// The base view at 1024 x 768 on the demo city and on the synthetic city of
// 128 x 128 tiles with 2,000 cars and 10,000 pedestrians (with their
// actors, after a warm-up):
// - `BaseView::pick_actor` over a grid of screen points, against testing
//   every actor of the scene and every sector's mesh without the sector
//   boxes (the same answers; aim under 1 ms a pick on the synthetic city,
//   where the tool modes pick every frame);
// - the actors' draw callback over the synthetic city's visible actors,
//   against the whole frame that draws them (its share of the frame).
#include <cstdio>
#include <string>
#include <vector>

#include "app/sys.h"
#include "bench_main.h"
#include "mesh/actor.h"
#include "mesh/plane.h"
#include "scene/scene.h"
#include "scene/scene_sector.h"
#include "scene/view3d.h"
#include "support/demo_city_view.h"
#include "support/view_bench_city.h"
#include "view/base_view.h"
#include "view/city_view.h"
#include "view/view_ray.h"
#include "world/city/city.h"
#include "world/city/city_array.h"

namespace {

constexpr i32 kGrid = 8;  // screen points a side
i32 demo_record = 0;

std::vector<std::pair<i32, i32>> screen_points() {
  std::vector<std::pair<i32, i32>> out;
  for (i32 j = 0; j < kGrid; ++j)
    for (i32 i = 0; i < kGrid; ++i) out.push_back({64 + i * 896 / (kGrid - 1), 48 + j * 672 / (kGrid - 1)});
  return out;
}

// The view ray through a screen point, as the base view makes it.
bool ray_of(i32 sx, i32 sy, float* seg) {
  i32 vx = 0, vy = 0;
  if (!world_view3d.screen_to_viewport(sx, sy, &vx, &vy)) return false;
  world_view3d.unproject_point(vx, vy, seg);
  return true;
}

// The nearest mesh along the ray: every sector's mesh and every actor of
// the list tested one by one, no sector box consulted.
Plane* pick_every(i32 sx, i32 sy) {
  float seg[6];
  Scene* scene = city_view.get_scene();
  if (!scene || !ray_of(sx, sy, seg)) return nullptr;
  Plane* best = nullptr;
  float best_t = 0, t = 0;
  auto consider = [&](Plane* p, float at) {
    if (!best || at < best_t) best = p, best_t = at;
  };
  // Every kind and owner type, as the benchmark's picks ask; a mesh kind
  // beyond the mask's bits never counts.
  auto any_kind = [](const Plane* p) { return p->owner_kind < 32; };
  for (i32 n = scene->get_sector_count(); n >= 1; --n)
    if (Plane* own = scene->get_sector(n) ? scene->get_sector(n)->main_plane : nullptr;
        own && any_kind(own) && own->is_renderable() && own->intersect_ray(&t, seg, true))
      consider(own, t);
  for (i32 slot = view_actor_list.size(); slot >= 1; --slot) {
    Actor* a = view_actor_list[slot];
    if (!a || !a->plane || !a->sector || !any_kind(a->plane) || a->owner_type() == 20) continue;
    if (!a->test_visible(&world_view3d, 1)) continue;
    BoundSphere sphere;
    a->get_bounding_sphere(sphere, 1);
    if (!segment_meets_sphere(seg, seg + 3, sphere)) continue;
    if (BaseView::actor_mesh_hit(*a, &t, seg)) consider(a->plane, t);
  }
  return best;
}

// kind 0: every actor; 1: through the sectors, nearest first; 2: through
// every sector the ray meets, in list order (the walk as first written);
// 3: as 1, one pick after each frame of the running city (untimed), as the
// pointer's pick meets the world in the game: moved since it was last asked.
void picks(benchmark::State& state, i32 record, Camera3D camera, int kind) {
  kvbench::show_city(record, camera, kvbench::smoke() ? 2 : 60);
  const auto points = screen_points();
  float hit[3];
  size_t i = 0;
  BaseView::plain_picks = kind == 2;
  for (auto _ : state) {
    if (kind == 3) {
      state.PauseTiming();
      kvbench::advance_view_frame();
      city_view.process();
      city_view.render();
      state.ResumeTiming();
    }
    const auto [x, y] = points[i++ % points.size()];
    Plane* p = kind ? city_view.pick_actor(x, y, hit, ~0u, ~0u) : pick_every(x, y);
    benchmark::DoNotOptimize(p);
  }
  BaseView::plain_picks = false;
}

void whole_frame(benchmark::State& state, i32 record, Camera3D camera) {
  kvbench::show_city(record, camera, kvbench::smoke() ? 2 : 60);
  for (auto _ : state) {
    kvbench::advance_view_frame();
    city_view.render();
  }
}

// The callback once for every actor drawn in the last frame, as drawing
// calls it.
void draw_callbacks(benchmark::State& state, i32 record, Camera3D camera) {
  kvbench::show_city(record, camera, kvbench::smoke() ? 2 : 60);
  std::vector<Actor*> drawn;
  for (i32 slot = 1; slot <= view_actor_list.size(); ++slot)
    if (Actor* a = view_actor_list[slot]; a && a->visible && a->on_draw) drawn.push_back(a);
  state.counters["actors"] = double(drawn.size());
  for (auto _ : state)
    for (Actor* a : drawn) a->on_draw(a, &world_view3d, 1, nullptr, nullptr, nullptr);
}

// How the shown scene's actors fall into its sectors: a pick walks the
// actors of each sector the ray meets.
void print_sector_counts(const char* name) {
  Scene* scene = city_view.get_scene();
  if (!scene) return;
  i32 total = 0, fullest = 0, fullest_at = 0, holding = 0;
  for (i32 n = 1; n <= scene->get_sector_count(); ++n) {
    const SceneSector* sector = scene->get_sector(n);
    const i32 count = sector ? sector->actor_count() : 0;
    total += count, holding += count > 0;
    if (count > fullest) fullest = count, fullest_at = n;
  }
  std::printf("%s: %d actors in %d of %d sectors; the fullest, sector %d, holds %d\n", name, total, holding,
              scene->get_sector_count(), fullest_at, fullest);
}

// The points at which both picks give the same mesh. The visibility test
// fades far actors a step at each call: nothing fades while they are
// compared. They differ where an actor reaches out of its sector's box,
// which the sector walk then passes by.
i32 same_answers(i32 record, const Camera3D& camera) {
  kvbench::show_city(record, camera, kvbench::smoke() ? 2 : 60);
  print_sector_counts(record == demo_record ? "demo city" : "synthetic city");
  const float kept = world_view3d.default_draw_distance;
  const float kept_people[2] = {world_view3d.person_draw_distances[0], world_view3d.person_draw_distances[1]};
  world_view3d.default_draw_distance = world_view3d.person_draw_distances[0] = world_view3d.person_draw_distances[1] =
      1e9f;
  float hit[3];
  i32 same = 0, same_walk = 0;
  for (const auto& [x, y] : screen_points()) {
    Plane* nearest_first = city_view.pick_actor(x, y, hit, ~0u, ~0u);
    BaseView::plain_picks = true;
    same_walk += nearest_first == city_view.pick_actor(x, y, hit, ~0u, ~0u);
    BaseView::plain_picks = false;
    same += nearest_first == pick_every(x, y);
  }
  // And after frames of the running city, as pick_after_frame meets it:
  // the kept spheres follow what moved.
  i32 same_moved = 0, moved_points = 0;
  for (i32 frame = 0; frame < 3; ++frame) {
    kvbench::advance_view_frame();
    city_view.process();
    city_view.render();
    for (const auto& [x, y] : screen_points()) {
      Plane* nearest_first = city_view.pick_actor(x, y, hit, ~0u, ~0u);
      BaseView::plain_picks = true;
      same_moved += nearest_first == city_view.pick_actor(x, y, hit, ~0u, ~0u);
      BaseView::plain_picks = false;
      ++moved_points;
    }
  }
  const i32 points = i32(screen_points().size());
  std::printf("  the same mesh as the list walk through the sectors at %d of %d points, after frames at %d of %d\n",
              same_walk, points, same_moved, moved_points);
  if (same_walk != points || same_moved != moved_points)
    std::printf("  PICKS DIFFER from the list walk through the sectors\n");
  world_view3d.default_draw_distance = kept;
  world_view3d.person_draw_distances[0] = kept_people[0], world_view3d.person_draw_distances[1] = kept_people[1];
  return same;
}

void register_picks(const std::string& name, i32 record, const Camera3D& camera) {
  benchmark::RegisterBenchmark((name + "/pick_actor").c_str(), picks, record, camera, 1)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark((name + "/pick_sector_walk").c_str(), picks, record, camera, 2)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark((name + "/pick_every_actor").c_str(), picks, record, camera, 0)
      ->Unit(benchmark::kMicrosecond);
  // A frame each: a fixed count keeps the run short.
  benchmark::RegisterBenchmark((name + "/pick_after_frame").c_str(), picks, record, camera, 3)
      ->Unit(benchmark::kMicrosecond)
      ->Iterations(kvbench::smoke() ? 2 : 64);
}

}  // namespace

int main(int argc, char** argv) {
  install_seams();
  benchmark::AddCustomContext("measures",
                              "BaseView::pick_actor against testing every actor without the sector boxes on the "
                              "demo city and a synthetic city of 128 x 128 tiles (2,000 cars, 10,000 pedestrians), "
                              "and the actors' draw callback over the synthetic city's drawn actors against the frame");
  if (!kvbench::start_view_screen()) {
    std::printf("no device: nothing measured\n");
    return 0;
  }
  kvbench::SyntheticViewCity synthetic("SYNPICK");
  const i32 demo = demo_record = kvbench::open_demo_city_view(true);
  if (!demo) {
    std::printf("no demo city: nothing measured\n");
    return 0;
  }
  sys.speed = 1;  // the world's step runs
  const Camera3D demo_camera = *city_view.default_camera;
  const bool small = kvbench::smoke();
  const i32 synth = synthetic.build(small ? 50 : 500, small ? 100 : 2000, small ? 200 : 10000);
  Camera3D synthetic_camera = demo_camera;
  synthetic_camera.x = synthetic.extent() / 2, synthetic_camera.y = synthetic.extent() / 2, synthetic_camera.z = 0;
  synthetic_camera.v_dir = 1.0f;
  synthetic_camera.dist = 9000;
  std::printf("synthetic city: %zu cars, %zu pedestrians, %d actors listed\n", synthetic.city()->cars.size(),
              synthetic.city()->walkers.size(), view_actor_list.size());
  kvbench::expect_setup("the synthetic city's cars", double(synthetic.city()->cars.size()), small ? 100 : 2000);
  kvbench::expect_setup("the synthetic city's pedestrians", double(synthetic.city()->walkers.size()),
                        small ? 200 : 10000);
  const i32 points = kGrid * kGrid;
  std::printf("the same mesh at %d of %d points on the demo city, %d of %d on the synthetic city\n",
              same_answers(demo, demo_camera), points, same_answers(synth, synthetic_camera), points);

  register_picks("demo_city", demo, demo_camera);
  register_picks("synthetic_city", synth, synthetic_camera);
  benchmark::RegisterBenchmark("synthetic_city/frame", whole_frame, synth, synthetic_camera)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("synthetic_city/draw_callbacks", draw_callbacks, synth, synthetic_camera)
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  kvbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  for (const char* name : {"demo_city", "synthetic_city"}) {
    const std::string n = name;
    const double us = reporter.cpu_times[n + "/pick_actor"];
    if (us > 0) std::printf("%s: %.1f picks a millisecond (%.3f ms a pick)\n", name, 1000.0 / us, us / 1000.0);
    // Its name carries the fixed iteration count.
    for (const auto& [key, moved] : reporter.cpu_times)
      if (key.rfind(n + "/pick_after_frame", 0) == 0 && moved > 0)
        std::printf("%s: %.3f ms a pick after each frame of the running city\n", name, moved / 1000.0);
    reporter.print_ratio("every actor / through the sectors (CPU us)", (n + "/pick_every_actor").c_str(),
                         (n + "/pick_actor").c_str(), 2, true);
    reporter.print_ratio("every met sector / nearest first (CPU us)", (n + "/pick_sector_walk").c_str(),
                         (n + "/pick_actor").c_str(), 2, true);
  }
  const double still_us = reporter.cpu_times["synthetic_city/pick_actor"];
  double moved_us = 0;
  for (const auto& [key, us] : reporter.cpu_times)
    if (key.rfind("synthetic_city/pick_after_frame", 0) == 0) moved_us = us;
  if (still_us > 0) kvbench::report_aim("a pick on the synthetic city (ms)", still_us / 1000.0, 1.0, true, 3);
  if (moved_us > 0)
    kvbench::report_aim("a pick after each frame of the synthetic city (ms)", moved_us / 1000.0, 1.0, true, 3);
  reporter.print_ratio("draw callbacks / whole frame (share, CPU ms)", "synthetic_city/draw_callbacks",
                       "synthetic_city/frame", 3, true);
  kvbench::close_demo_city_view(true);
  benchmark::Shutdown();
  return kvbench::exit_status();
}
