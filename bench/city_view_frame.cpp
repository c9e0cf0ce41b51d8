// One frame of the city view at 1024 x 768 on two cities, at the quality the
// hardware rating chooses for the renderer the run gets: the demo city
// (Harbourton with four cars standing on each road piece, after a warm-up)
// and a synthetic city of 128 x 128 tiles (a flat ground carrying the road
// grid of the road benchmarks, decor, 2,000 cars and 10,000 pedestrians of
// the demo's models), its camera showing about a tenth of it. For each:
// - the whole frame, the world's step, the ordered pre-render and the
//   drawing (`CityView::process` + `render_ordered` + `render`), against a
//   plain `View3D::render_frame` of the same scene with the same actors
//   already made and placed (the view's own cost on top of drawing);
// - the pre-render alone with its cars and pedestrians updated through the
//   stride, against updating every one every frame;
// - on the synthetic city, the frame with every model at its nearest detail
//   against the frame with the levels chosen by distance (its pedestrians
//   in view must be drawn at a far level, and at least 100 of its cars in
//   view drawn), and against the frame with the cars and road pieces
//   hidden as the benchmark drew it before, and against the frame whose
//   opaque passes test every actor again (no outside notes);
// - on the demo city, the input step of a frame with the pointer at rest
//   against the camera manager's step alone;
// - frames a second by the wall clock, each frame fenced (glFinish), and a
//   profile of each pass of the demo city's frame: its time, the fragments
//   it wrote (against the screen's pixels: the overdraw) and its draws.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <unistd.h>

#include "app/hardware_rating.h"
#include "app/seams/panel_seam.h"
#include "app/sys.h"
#include "core/game_config.h"
#include "gfx/sys3d.h"
#include "bench_main.h"
#include "scene/frame_passes.h"
#include "scene/scene_sector.h"
#include "scene/view3d.h"
#include "support/demo_city_view.h"
#include "support/view_bench_city.h"
#include "view/base_view.h"
#include "view/city_view.h"
#include "view/view_owners.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/traffic/car_array.h"
#include "world/traffic/road_piece.h"
#include "world/traffic/road_piece_array.h"
#include "world/traffic/walker.h"
#include "mesh/actor.h"
#include "mesh/actor_switches.h"
#include "mesh/plane.h"
#include "scene/view3d.h"

namespace {

constexpr int kCarsPerPiece = 4;
i32 demo_record = 0, synthetic_record = 0;
// The fewest cars and pedestrians the synthetic city held at the end of a
// run of its frames or of its profile.
size_t synthetic_fewest_cars = SIZE_MAX, synthetic_fewest_walkers = SIZE_MAX;

void note_synthetic_crowd(i32 record) {
  if (record != synthetic_record) return;
  const City& c = *city_array[record];
  synthetic_fewest_cars = std::min(synthetic_fewest_cars, c.cars.size());
  synthetic_fewest_walkers = std::min(synthetic_fewest_walkers, c.walkers.size());
}

// The city shown after its warm-up frames, their drawing done: the driver
// may hold a frame's work until a fence, which the first measured frame
// would otherwise pay for.
void show_city_settled(i32 record, const Camera3D& camera) {
  kvbench::show_city(record, camera, kvbench::smoke() ? 2 : 60);
  plat::gfx_finish(sys3d.device);
}

// The CPU time (ms) the software renderer's drawing threads have used so
// far: the threads of this process named "llvmpipe-N"; 0 on another driver.
double drawing_threads_ms() {
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return 0;
  double ticks = 0;
  while (const dirent* e = readdir(tasks)) {
    if (e->d_name[0] == '.') continue;
    const std::string dir = std::string("/proc/self/task/") + e->d_name;
    char name[64] = {};
    if (FILE* f = std::fopen((dir + "/comm").c_str(), "r")) {
      if (!std::fgets(name, sizeof name, f)) name[0] = 0;
      std::fclose(f);
    }
    if (std::strncmp(name, "llvmpipe", 8) != 0) continue;
    FILE* f = std::fopen((dir + "/stat").c_str(), "r");
    if (!f) continue;
    char line[1024] = {};
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    // utime and stime are fields 14 and 15, counted after the name's ')'.
    const char* at = read ? std::strrchr(line, ')') : nullptr;
    unsigned long long utime = 0, stime = 0;
    if (at && std::sscanf(at + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) == 2)
      ticks += double(utime + stime);
  }
  closedir(tasks);
  return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// The whole frame as the shell runs it in the city view, with the drawing
// threads' CPU and the draws a frame.
void view_frame(benchmark::State& state, i32 record, Camera3D camera) {
  show_city_settled(record, camera);
  const double threads_before = drawing_threads_ms();
  const u64 draws_before = plat::gfx_stats(sys3d.device).draw_calls;
  for (auto _ : state) {
    kvbench::advance_view_frame();
    city_view.process();
    city_view.render_ordered();
    city_view.render();
    plat::gfx_finish(sys3d.device);
  }
  const double frames = double(state.iterations() > 0 ? state.iterations() : 1);
  state.counters["draw_threads_ms"] = (drawing_threads_ms() - threads_before) / frames;
  state.counters["draws"] = double(plat::gfx_stats(sys3d.device).draw_calls - draws_before) / frames;
  note_synthetic_crowd(record);
}

// The same frame with every model at its nearest detail (the view's fixed
// level 0): the crowd far off drawn with its full models.
void nearest_detail_frame(benchmark::State& state, i32 record, Camera3D camera) {
  world_view3d.lod_mode = 1, world_view3d.lod_level = 0;
  view_frame(state, record, camera);
  world_view3d.lod_mode = 0, world_view3d.lod_level = 0;
}

// The same frame with the traffic lights drawn one by one, as before they
// were batched by the colours their lamps show.
void own_looks_alone_frame(benchmark::State& state, i32 record, Camera3D camera) {
  batch_own_looks = 0;
  view_frame(state, record, camera);
  batch_own_looks = 1;
}

// The same frame with each sector's translucent pass walking all of its
// actors again, as before it asked only those its opaque pass drew.
void translucent_walks_all_frame(benchmark::State& state, i32 record, Camera3D camera) {
  translucent_asks_shown = 0;
  view_frame(state, record, camera);
  translucent_asks_shown = 1;
}

// The same frame with each sector's opaque pass testing every actor, as
// before it passed over those it had found outside and that stayed still.
void tests_all_frame(benchmark::State& state, i32 record, Camera3D camera) {
  sector_skips_outside = 0;
  view_frame(state, record, camera);
  sector_skips_outside = 1;
}

// The same frame with every kind of object hidden but the interior extras,
// as the benchmark's start left them before it showed every kind as the
// game's start does: no car and no road piece drawn (the earlier figures).
void kinds_hidden_frame(benchmark::State& state, i32 record, Camera3D camera) {
  u8 kept[kKindCount];
  std::memcpy(kept, kind_visible, sizeof kept);
  std::memset(kind_visible, 0, sizeof kind_visible);
  kind_visible[40] = kept[40], kind_visible[41] = kept[41];
  view_frame(state, record, camera);
  std::memcpy(kind_visible, kept, sizeof kept);
}

// The same scene and actors drawn by the 3D view alone.
void plain_frame(benchmark::State& state, i32 record, Camera3D camera) {
  show_city_settled(record, camera);
  for (auto _ : state) {
    kvbench::advance_view_frame();
    world_view3d.render_frame(1);
    plat::gfx_finish(sys3d.device);
  }
}

// The input step of a frame with the pointer at rest: the camera step,
// every consumer of the input order offered the frame, the hotkeys and the
// tool; against the camera manager's step alone.
void input_step(benchmark::State& state, i32 record, Camera3D camera) {
  show_city_settled(record, camera);
  for (auto _ : state) {
    kvbench::advance_view_frame();
    city_view.detect();
  }
}

void input_camera_only(benchmark::State& state, i32 record, Camera3D camera) {
  show_city_settled(record, camera);
  for (auto _ : state) {
    kvbench::advance_view_frame();
    if (city_view.cam_man->process()) world_view3d.set_camera(&city_view.cam_man->current);
  }
}

void pre_render_stride(benchmark::State& state, i32 record, Camera3D camera) {
  show_city_settled(record, camera);
  for (auto _ : state) {
    kvbench::advance_view_frame();
    city_view.pre_render();
  }
}

// Every car and pedestrian updated in every frame, as visible ones are.
void pre_render_every(benchmark::State& state, i32 record, Camera3D camera) {
  show_city_settled(record, camera);
  City& c = *city_array[record];
  for (auto _ : state) {
    kvbench::advance_view_frame();
    kvbench::mark_movers_visible(c);
    city_view.pre_render();
  }
}

// What the last frame drew of the crowd: visible cars, bodies and heads,
// their vertices and their levels of detail.
void print_crowd_drawn(const char* name) {
  // Flags a stride run or an earlier frame left: one more frame sets them.
  for (i32 slot = 1; slot <= view_actor_list.size(); ++slot)
    if (Actor* a = view_actor_list[slot]) a->visible = 0;
  kvbench::advance_view_frame();
  city_view.process();
  city_view.render_ordered();
  city_view.render();
  struct Kind {
    const char* label;
    i32 owner;
    i32 shown = 0, vertices = 0, levels[Plane::kLevels + 1] = {};
  } kinds[] = {{"cars", kOwnerCar},
               {"pedestrians", kOwnerWalker},
               {"their heads", kOwnerWalkerHead},
               {"traffic lights", kOwnerTrafficLight}};
  for (i32 slot = 1; slot <= view_actor_list.size(); ++slot) {
    Actor* a = view_actor_list[slot];
    if (!a || !a->visible || !a->owner || !a->plane) continue;
    for (Kind& k : kinds) {
      if (a->owner_type() != k.owner) continue;
      Plane* p = a->plane;
      const i32 level = Actor::view_lod(*a->plane, &world_view3d, &p);
      // A plane still sharing its model's geometry holds none of its own.
      const Plane* g = p && p->shares_geometry && p->geometry_source ? p->geometry_source : p;
      ++k.shown, ++k.levels[level], k.vertices += g ? g->vertex_count : 0;
    }
  }
  std::printf("\n%s: the crowd in view\n", name);
  // About an eighth of the cars stand in the camera's view.
  kvbench::expect_setup("cars in view drawn", double(kinds[0].shown), kvbench::smoke() ? 5 : 100);
  // The camera stands far enough for the pedestrians' far level.
  if (kinds[1].shown > 0)
    kvbench::expect_setup("pedestrians in view drawn at a far level", double(kinds[1].shown - kinds[1].levels[0]),
                          double(kinds[1].shown), 0.9);
  kvbench::expect_setup("traffic lights in view", double(kinds[3].shown), 50);
  for (const Kind& k : kinds) {
    std::printf("  %-14s %6d shown, %8d vertices, by detail level:", k.label, k.shown, k.vertices);
    for (i32 l = 0; l <= Plane::kLevels; ++l) std::printf(" %d", k.levels[l]);
    std::printf("\n");
  }
}

// The frames of a profile: each pass fenced, so they run slower than the
// frames above; the shares are what they are for.
void profile_passes(i32 record, const Camera3D& camera, const char* name) {
  show_city_settled(record, camera);
  plat::GfxPassMeter& meter = plat::gfx_pass_meter();
  meter.clear();
  const int frames = kvbench::smoke() ? 2 : 40;
  meter.start(sys3d.device);
  for (int i = 0; i < frames; ++i) {
    meter.enter(int(FramePass::other));
    kvbench::advance_view_frame();
    city_view.process();
    city_view.render_ordered();
    city_view.render();
  }
  meter.stop();
  note_synthetic_crowd(record);
  if (record == synthetic_record) print_crowd_drawn(name);
  double total = 0;
  for (int p = 0; p < int(FramePass::count); ++p) total += meter.figures(p).ms;
  const double pixels = 1024.0 * 768.0;
  std::printf("\n%s: passes of a frame (%d frames, each pass fenced with glFinish)\n", name, frames);
  std::printf("  %-20s %9s %7s %12s %9s %7s %10s\n", "pass", "ms/frame", "share", "fragments", "overdraw", "draws",
              "triangles");
  for (int p = 0; p < int(FramePass::count); ++p) {
    const plat::GfxPassFigures& f = meter.figures(p);
    std::printf("  %-20s %9.2f %6.1f%% %12.0f %9.2f %7.0f %10.0f\n", frame_pass_name(FramePass(p)), f.ms / frames,
                total > 0 ? 100.0 * f.ms / total : 0.0, double(f.samples) / frames, double(f.samples) / frames / pixels,
                double(f.draws) / frames, double(f.primitives) / frames);
  }
  std::printf("  %-20s %9.2f\n", "whole frame", total / frames);
}

void register_city(const std::string& name, i32 record, const Camera3D& camera) {
  benchmark::RegisterBenchmark((name + "/frame").c_str(), view_frame, record, camera)
      ->Unit(benchmark::kMillisecond)
      ->MinTime(kvbench::min_time(2.0))
      ->UseRealTime();
  benchmark::RegisterBenchmark((name + "/plain_render_frame").c_str(), plain_frame, record, camera)
      ->Unit(benchmark::kMillisecond)
      ->MinTime(kvbench::min_time(2.0))
      ->UseRealTime();
  benchmark::RegisterBenchmark((name + "/pre_render_stride").c_str(), pre_render_stride, record, camera)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark((name + "/pre_render_every").c_str(), pre_render_every, record, camera)
      ->Unit(benchmark::kMicrosecond);
}

// The real time of the run whose name starts with `prefix` (the frame runs
// carry their minimum time and clock in the name), or 0.
double real_time_of(const kvbench::RatioReporter& reporter, const std::string& prefix) {
  for (const auto& [run, ms] : reporter.times)
    if (run.rfind(prefix, 0) == 0) return ms;
  return 0;
}

double cpu_time_of(const kvbench::RatioReporter& reporter, const std::string& prefix) {
  for (const auto& [run, ms] : reporter.cpu_times)
    if (run.rfind(prefix, 0) == 0) return ms;
  return 0;
}

void print_figures(kvbench::RatioReporter& reporter, const std::string& name, const char* aim) {
  const double frame_ms = real_time_of(reporter, name + "/frame/");
  const double plain_ms = real_time_of(reporter, name + "/plain_render_frame/");
  if (frame_ms > 0)
    std::printf("\n%s: %.1f frames a second (wall clock, each frame fenced)%s\n", name.c_str(), 1000.0 / frame_ms, aim);
  if (frame_ms > 0 && plain_ms > 0)
    std::printf("  %-48s %10.3f / %10.3f = %.2f\n", "view frame / plain render_frame (ms)", frame_ms, plain_ms,
                frame_ms / plain_ms);
  reporter.print_ratio("pre-render, every one / stride (CPU us)", (name + "/pre_render_every").c_str(),
                       (name + "/pre_render_stride").c_str(), 2, true);
  const double pre_ms = reporter.cpu_times[name + "/pre_render_stride"] / 1000.0;
  if (pre_ms > 0) std::printf("  pre-render alone: %.2f ms a frame\n", pre_ms);
}

}  // namespace

int main(int argc, char** argv) {
  install_seams();
  benchmark::AddCustomContext("measures",
                              "a city view frame (process + render_ordered + render) at 1024 x 768 against a plain "
                              "View3D::render_frame of the same scene, and the pre-render with the stride against "
                              "updating every car and pedestrian every frame, on the demo city and on a synthetic "
                              "city of 128 x 128 tiles with 2,000 cars and 10,000 pedestrians, and the input step "
                              "against the camera manager's step alone; frames fenced (glFinish) and timed by the "
                              "wall clock, at the quality the hardware rating chooses, and the demo city's frame "
                              "by pass (time, fragments, overdraw, draws, triangles)");
  if (!kvbench::start_view_screen()) {
    std::printf("no device: nothing measured\n");
    return 0;
  }
  std::printf("GL: %s, %s\n", plat::gfx_renderer_text(), plat::gfx_version_text());
  kvbench::SyntheticViewCity synthetic("SYNVIEW");
  demo_record = kvbench::open_demo_city_view(true);
  if (!demo_record) {
    std::printf("no demo city: nothing measured\n");
    return 0;
  }
  // The settings a first start chooses on this device.
  HardwareFacts facts;
  if (read_hardware_facts(sys3d, facts)) {
    i8 limit = -1;
    const i32 score = hardware_score(facts, &limit);
    std::printf("rating: score %d (preset %d by the score), software renderer: %s\n", score,
                video_preset_of_score(score), software_adapter(facts.description) ? "yes" : "no");
  }
  game_config.detect_hardware();
  panel_seam().apply_video_page();
  std::printf("rated: preset %d, city detail %d (quality level %u), water %d, effects %d, view effects %d, hdr %d\n",
              game_config.video_preset, game_config.city_detail, game_config.quality_level, game_config.water_quality,
              game_config.shader_level, game_config.target_effects, game_config.hdr_enabled);
  sys.speed = 1;              // the world's step runs
  world_view3d.sky_last = 1;  // as the game's world view draws the sky
  // Cars stand on the road pieces, a few to a piece (their driving is the
  // shell's traffic step, not the view's).
  City& demo = *city_array[demo_record];
  for (u32 n = 1; demo.road_system && n <= demo.road_system->count(); ++n) {
    RoadPiece* piece = demo.road_system->get_piece(i32(n));
    for (int k = 0; k < kCarsPerPiece; ++k) car_array.create_car(piece->x + 30.0f * k, piece->y, piece->z, 1, piece);
  }
  const Camera3D demo_camera = *city_view.default_camera;
  std::printf("demo city: %zu cars, %zu pedestrians\n", demo.cars.size(), demo.walkers.size());

  const bool small = kvbench::smoke();
  synthetic_record = synthetic.build(small ? 50 : 500, small ? 100 : 2000, small ? 200 : 10000);
  City& synth = *synthetic.city();
  // Looking down across the middle of the town: about a tenth of it.
  Camera3D synthetic_camera = demo_camera;
  synthetic_camera.x = synthetic.extent() / 2, synthetic_camera.y = synthetic.extent() / 2, synthetic_camera.z = 0;
  synthetic_camera.v_dir = 1.0f;
  synthetic_camera.dist = 9000;
  std::printf("synthetic city: %d x %d tiles, %zu road pieces, %zu decor, %zu cars, %zu pedestrians\n", synth.size_x,
              synth.size_y, size_t(synth.road_system ? synth.road_system->count() : 0), synth.decors.size(),
              synth.cars.size(), synth.walkers.size());
  kvbench::expect_setup("the synthetic city's cars", double(synth.cars.size()), small ? 100 : 2000);
  kvbench::expect_setup("the synthetic city's pedestrians", double(synth.walkers.size()), small ? 200 : 10000);

  register_city("demo_city", demo_record, demo_camera);
  benchmark::RegisterBenchmark("demo_city/input_step", input_step, demo_record, demo_camera)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("demo_city/input_camera_only", input_camera_only, demo_record, demo_camera)
      ->Unit(benchmark::kMicrosecond);
  register_city("synthetic_city", synthetic_record, synthetic_camera);
  benchmark::RegisterBenchmark("synthetic_city/frame_nearest_detail", nearest_detail_frame, synthetic_record,
                               synthetic_camera)
      ->Unit(benchmark::kMillisecond)
      ->MinTime(kvbench::min_time(2.0))
      ->UseRealTime();
  benchmark::RegisterBenchmark("synthetic_city/frame_lights_alone", own_looks_alone_frame, synthetic_record,
                               synthetic_camera)
      ->Unit(benchmark::kMillisecond)
      ->MinTime(kvbench::min_time(2.0))
      ->UseRealTime();
  benchmark::RegisterBenchmark("synthetic_city/frame_kinds_hidden", kinds_hidden_frame, synthetic_record,
                               synthetic_camera)
      ->Unit(benchmark::kMillisecond)
      ->MinTime(kvbench::min_time(2.0))
      ->UseRealTime();
  benchmark::RegisterBenchmark("synthetic_city/frame_tests_all", tests_all_frame, synthetic_record, synthetic_camera)
      ->Unit(benchmark::kMillisecond)
      ->MinTime(kvbench::min_time(2.0))
      ->UseRealTime();
  benchmark::RegisterBenchmark("synthetic_city/frame_translucent_walks_all", translucent_walks_all_frame,
                               synthetic_record, synthetic_camera)
      ->Unit(benchmark::kMillisecond)
      ->MinTime(kvbench::min_time(2.0))
      ->UseRealTime();
  benchmark::Initialize(&argc, argv);
  kvbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The synthetic city's profile first: the game time the demo city's
  // frames run on afterwards takes the synthetic city's cars off the roads.
  profile_passes(synthetic_record, synthetic_camera, "synthetic_city");
  print_figures(reporter, "demo_city", " (aim: at least 30)");
  profile_passes(demo_record, demo_camera, "demo_city");
  reporter.print_ratio("input step / camera step alone (us)", "demo_city/input_step", "demo_city/input_camera_only", 2);
  print_figures(reporter, "synthetic_city", " (reported)");
  const double nearest_ms = real_time_of(reporter, "synthetic_city/frame_nearest_detail/");
  const double by_distance_ms = real_time_of(reporter, "synthetic_city/frame/");
  if (nearest_ms > 0 && by_distance_ms > 0)
    std::printf("  %-48s %10.3f / %10.3f = %.2f\n", "nearest detail / levels by distance (ms)", nearest_ms,
                by_distance_ms, nearest_ms / by_distance_ms);
  const double kinds_hidden_ms = real_time_of(reporter, "synthetic_city/frame_kinds_hidden/");
  if (kinds_hidden_ms > 0 && by_distance_ms > 0)
    std::printf("  %-48s %10.3f / %10.3f = %.2f (%.1f frames a second without them)\n",
                "every kind shown / kinds hidden as before (ms)", by_distance_ms, kinds_hidden_ms,
                by_distance_ms / kinds_hidden_ms, 1000.0 / kinds_hidden_ms);
  const double lights_alone_ms = real_time_of(reporter, "synthetic_city/frame_lights_alone/");
  if (lights_alone_ms > 0 && by_distance_ms > 0)
    std::printf("  %-48s %10.3f / %10.3f = %.2f\n", "traffic lights alone / batched by look (ms)", lights_alone_ms,
                by_distance_ms, lights_alone_ms / by_distance_ms);
  const double lights_alone_cpu = cpu_time_of(reporter, "synthetic_city/frame_lights_alone/");
  const double by_distance_cpu = cpu_time_of(reporter, "synthetic_city/frame/");
  if (lights_alone_cpu > 0 && by_distance_cpu > 0)
    std::printf("  %-48s %10.3f / %10.3f = %.2f\n", "the same, main thread CPU (ms)", lights_alone_cpu, by_distance_cpu,
                lights_alone_cpu / by_distance_cpu);
  const double tests_all_ms = real_time_of(reporter, "synthetic_city/frame_tests_all/");
  const double tests_all_cpu = cpu_time_of(reporter, "synthetic_city/frame_tests_all/");
  if (tests_all_ms > 0 && by_distance_ms > 0)
    std::printf("  %-48s %10.3f / %10.3f = %.2f\n", "every actor tested / outside ones passed (ms)", tests_all_ms,
                by_distance_ms, tests_all_ms / by_distance_ms);
  if (tests_all_cpu > 0 && by_distance_cpu > 0)
    std::printf("  %-48s %10.3f / %10.3f = %.2f\n", "the same, main thread CPU (ms)", tests_all_cpu, by_distance_cpu,
                tests_all_cpu / by_distance_cpu);
  const double walks_all_cpu = cpu_time_of(reporter, "synthetic_city/frame_translucent_walks_all/");
  if (walks_all_cpu > 0 && by_distance_cpu > 0)
    std::printf("  %-48s %10.3f / %10.3f = %.2f\n", "translucent pass walks all / drawn only (CPU ms)", walks_all_cpu,
                by_distance_cpu, walks_all_cpu / by_distance_cpu);
  std::printf("  synthetic city after the runs: %zu cars, %zu pedestrians\n", synth.cars.size(), synth.walkers.size());
  if (synthetic_fewest_cars != SIZE_MAX) {
    kvbench::expect_setup("the synthetic city's cars through its frames", double(synthetic_fewest_cars),
                          small ? 100 : 2000);
    kvbench::expect_setup("the synthetic city's pedestrians through its frames", double(synthetic_fewest_walkers),
                          small ? 200 : 10000);
  }
  kvbench::close_demo_city_view(true);
  benchmark::Shutdown();
  return kvbench::exit_status();
}
