// The place view on the demo arena at 1024 x 768 on the software renderer:
// the ARENA.FLM grid, the arena's inside, a light, 200 items and 40 avatars
// walking about the hall and across the stage.
// - a whole frame (PlaceView::process + render) against a plain
//   View3D::render_frame of the same scene with the same actors made, each
//   frame fenced (glFinish) and timed by the wall clock;
// - the units' walking heights with the per-unit cache against a ray cast
//   for every unit every frame, for the walking crowd and for one standing
//   still;
// - reading a 150 x 150 Floor Map (aim: under 2 ms).
#include <cstdio>

#include "app/sys.h"
#include "bench_main.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "game/tables/animation_res.h"
#include "game/tables/game_play_const.h"
#include "game/tables/game_play_res.h"
#include "game/tables/model_res.h"
#include "gfx/sys3d.h"
#include "headless_screen.h"
#include "support/demo_arena.h"
#include "lib/content_build.h"
#include "lib/floor_map_writer.h"
#include "scene/view3d.h"
#include "support/demo_city_tables.h"
#include "support/demo_restaurant_data.h"
#include "support/recording_seams.h"
#include "support/silent_seams.h"
#include "view/base_view.h"
#include "view/place.h"
#include "view/place_view.h"
#include "world/firm/floor_array.h"
#include "world/firm/group.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_order.h"
#include "core/file.h"
#include "core/game_set.h"
#include "gfx/model_dir.h"
#include "gfx/tex_dir.h"
#include "support/data_tables.h"

namespace {

constexpr u32 kFrameMs = 16;
constexpr i32 kAvatars = 40, kItems = 200;
constexpr i16 kBigSide = 150;

// The arena's contest, named: its stage carries the people.
class BenchContests : public SilentMinigameApi {
 public:
  i32 make_contest(u16) override { return 1; }
  bool contest_named(i32) override { return true; }
};
BenchContests contests;

Place* arena = nullptr;
std::vector<Unit*> avatars;

void advance_frame() { kvbench::advance_place_frame(kFrameMs); }

bool open_demo_arena() {
  arena = kvbench::open_bench_arena(contests, 20240619);
  if (!arena) return false;
  sys.view_mode = 4;
  place_view.enter_place(arena->floor_recno);
  place_view.enter();
  kvbench::dress_demo_arena();
  // Chairs and tables round the hall, off the stage.
  i32 items = 0;
  for (i16 y = 2; y < 57 && items < kItems; y += 3)
    for (i16 x = 2; x < 57 && items < kItems; x += 3) {
      if (x >= 20 && x <= 39 && y >= 20 && y <= 39) continue;
      if (place_view.add_item(items % 2 ? "CHAIR1" : "TABLE1", "N", x, y)) ++items;
    }
  avatars = kvbench::add_walking_crowd(*arena, kAvatars);
  kvbench::watch_arena();
  std::printf("demo arena: %d items, %zu avatars\n", arena->item_count(), avatars.size());
  kvbench::expect_setup("the arena's placed items", items, kItems);
  kvbench::expect_setup("the walking avatars", double(avatars.size()), kAvatars);
  return true;
}

void walk_on() { kvbench::keep_walking(*arena, avatars); }

// The shell's frame in the place view.
void view_frame(benchmark::State& state) {
  for (auto _ : state) {
    advance_frame();
    place_view.process();
    place_view.render_ordered();
    place_view.render();
    walk_on();
    plat::gfx_finish(sys3d.device);
  }
}

void plain_frame(benchmark::State& state) {
  for (auto _ : state) {
    advance_frame();
    place_view.view3d->render_frame(1);
    plat::gfx_finish(sys3d.device);
  }
}

// One frame of walking, then the heights of all avatars.
void walk_z(benchmark::State& state, bool cached, bool walking) {
  for (auto _ : state) {
    state.PauseTiming();
    if (walking) {
      advance_frame();
      for (Unit* u : avatars) u->process();
      walk_on();
    }
    state.ResumeTiming();
    float sum = 0;
    for (Unit* u : avatars)
      sum += cached ? place_view.unit_walk_z(*u, *arena) : arena->get_unit_walk_z(u->f.pos_x + 16, u->f.pos_y + 16);
    benchmark::DoNotOptimize(sum);
  }
}
void walk_z_cached(benchmark::State& s) { walk_z(s, true, true); }
void walk_z_cast(benchmark::State& s) { walk_z(s, false, true); }
void stand_z_cached(benchmark::State& s) { walk_z(s, true, false); }
void stand_z_cast(benchmark::State& s) { walk_z(s, false, false); }

void read_big_map(benchmark::State& state) {
  kvtools::write_binary_file("SCRIPT/RPG/BIG.FLM", kvtools::make_floor_map(kBigSide, kBigSide, [](i32 x, i32 y) {
                               return u8((x / 7 + y / 5) % 3 == 0 ? 13 : (x * y) % 11 == 0 ? 4 : 1);
                             }));
  Place big;
  for (auto _ : state) {
    File f;
    f.open("SCRIPT\\RPG\\BIG.FLM", 1, 0);
    big.read_floor_map(f);
    f.close();
    benchmark::DoNotOptimize(big.cell_code(149, 149));
  }
}

}  // namespace

int main(int argc, char** argv) {
  install_seams();
  benchmark::AddCustomContext(
      "measures",
      "a place view frame (process + render) of the demo arena with 40 walking avatars and 200 "
      "items at 1024 x 768 against a plain View3D::render_frame, the walking heights with the "
      "per-unit cache against a ray cast per unit and frame, and reading a 150 x 150 Floor Map");
  if (!open_demo_arena()) {
    std::printf("no device or no demo data: nothing measured\n");
    return 0;
  }
  for (int i = 0; i < (kvbench::smoke() ? 2 : 60); ++i) {
    advance_frame();
    place_view.process();
    place_view.render();
  }
  // The driver may hold the warm-up's drawing until a fence.
  plat::gfx_finish(sys3d.device);
  // Frames are fenced and timed by the wall clock: the software renderer
  // draws on threads of its own.
  benchmark::RegisterBenchmark("place_view/frame", view_frame)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("place_view/plain_render_frame", plain_frame)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("place_view/walk_z_cached", walk_z_cached)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("place_view/walk_z_cast", walk_z_cast)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("place_view/stand_z_cached", stand_z_cached)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("place_view/stand_z_cast", stand_z_cast)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("place_view/read_floor_map_150", read_big_map)->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  kvbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double frame_ms = reporter.times["place_view/frame/real_time"];
  if (frame_ms > 0)
    std::printf("\ndemo arena: %.1f frames a second (wall clock, each frame fenced; aim: at least 30)\n",
                1000.0 / frame_ms);
  reporter.print_ratio("view frame / plain render_frame (ms)", "place_view/frame/real_time",
                       "place_view/plain_render_frame/real_time", 2);
  reporter.print_ratio("walking heights, cast / cached (us)", "place_view/walk_z_cast", "place_view/walk_z_cached", 2);
  reporter.print_ratio("standing heights, cast / cached (us)", "place_view/stand_z_cast", "place_view/stand_z_cached",
                       2);
  const double map_us = reporter.times["place_view/read_floor_map_150"];
  if (map_us > 0) std::printf("  150 x 150 Floor Map read: %.3f ms (aim: under 2)\n", map_us / 1000.0);
  // In the reverse of the opening: the tables' models hold textures.
  place_view.leave();
  place_view.deinit();
  floor_array.deinit();
  unit_array.clear();
  BaseView::deinit_globals();
  kvtest::release_cities_and_city_tables();
  group_array.deinit();
  animation_res.deinit();
  GamePlayConst::reset();
  kvbench::release_set_and_tables();
  benchmark::Shutdown();
  return kvbench::exit_status();
}
