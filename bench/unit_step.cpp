// Units walking on restaurant-sized storeys: 30 generated 64 x 64 storeys
// (walls with door gaps, blocked item blocks), 50 units each, every unit
// given ORDER_MOVE to a far free cell; once all have their paths, 600
// frames of 16 ms at speed 1 run Unit::process for all 1,500 units.
// - the walk against a plain loop that moves 1,500 points along the same
//   corner-point paths by the same step each frame (floats only);
// - the same frames with units sent on again when they arrive (path
//   searches inside the frames), and the first walk in a restaurant nobody
//   watches (units jump along their paths), reported only.
// Times are per frame; the aim is at most 2 ms a frame for the 1,500 units.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/sys.h"
#include "core/game_set.h"
#include "bench_main.h"
#include "core/misc.h"
#include "game/tables/game_play_const.h"
#include "game/tables/game_play_res.h"
#include "path/storey_grid.h"
#include "support/city_tables.h"
#include "world/city/city_array.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_order.h"

namespace {

constexpr i32 kFloors = 30, kUnitsPerFloor = 50, kFrames = 600, kSide = 64, kBlocks = 40;
constexpr i32 kBenchType = 10;  // a type without a class in the game
constexpr u32 kFrameMs = 16;
constexpr float kDemoWalk = 48;  // the demo's WALKRMUL

class BenchUnit final : public Unit {};

struct Point {
  float x, y;
};
// A plain walker: corner points in world units, the next one's index.
struct PlainWalker {
  std::vector<Point> points;
  size_t next = 0;
  Point at{};
};

std::vector<Floor*> floors;
std::vector<Unit*> units;

void build_floor(Floor& f) {
  f.init_for_place(kSide, kSide, nullptr, Floor::ImageKind::flc);
  // Two walls down and one across, each with door gaps four cells wide.
  for (i16 x : {i16(21), i16(42)}) {
    f.set_cells(x, 1, x, kSide - 2, StoreyGrid::WALL_NOT_SHARE);
    f.set_cells(x, 10, x, 13, StoreyGrid::OPEN);
    f.set_cells(x, 48, x, 51, StoreyGrid::OPEN);
  }
  f.set_cells(1, 32, kSide - 2, 32, StoreyGrid::WALL_NOT_SHARE);
  for (i16 x : {i16(8), i16(30), i16(54)}) f.set_cells(x, 32, i16(x + 3), 32, StoreyGrid::OPEN);
  for (i32 i = 0; i < kBlocks; ++i) {
    const i16 x = i16(2 + misc.random(kSide - 5)), y = i16(2 + misc.random(kSide - 5));
    if (f.check_area(x, y, x + 1, y + 1, false)) f.set_cells(x, y, i16(x + 1), i16(y + 1), StoreyGrid::BLOCKED_ITEM);
  }
}

// A free cell at least 30 cells from (x, y), or any free one.
void far_cell(const Floor& f, i32 x, i32 y, i32& tx, i32& ty) {
  for (i32 t = 0; t < 50; ++t) {
    tx = 1 + misc.random(kSide - 3), ty = 1 + misc.random(kSide - 3);
    if (f.check_area(tx, ty, tx + 1, ty + 1, false) && std::abs(tx - x) + std::abs(ty - y) >= 30) return;
  }
  f.find_random_spot(tx, ty, -1);
}

void send(Unit& u) {
  i32 tx = 0, ty = 0;
  far_cell(*u.get_floor(), u.cell_x(), u.cell_y(), tx, ty);
  u.go_to(UnitDestination::set(ORDER_MOVE, 0, i16(tx), i16(ty), 0));
}

// The restaurant the storeys belong to in the unwatched run; 0 for none.
u16 owner = 0;

void build_world() {
  misc.set_seed(20240611);
  unit_array.clear();
  floor_array.deinit();
  floors.clear(), units.clear();
  for (i32 i = 0; i < kFloors; ++i) {
    Floor& f = *floor_array[floor_array.add_new()];
    build_floor(f);
    f.owner_recno = owner;
    floors.push_back(&f);
    for (i32 k = 0; k < kUnitsPerFloor; ++k) {
      i32 x = 0, y = 0;
      if (!f.find_random_spot(x, y, -1)) break;
      Unit& u = *unit_array[unit_array.add(kBenchType)];
      u.init(kBenchType, f.floor_recno, x, y, UnitLook{});
      f.add_unit(u16(u.f.record_no), false);
      units.push_back(&u);
    }
  }
  for (Unit* u : units) send(*u);
}

void frame_clock() {
  sys.game_ms += kFrameMs;
  sys.elapsed_ms = kFrameMs;
  sys.speed = 1;
}

// Runs the frames once per iteration and reports the time of one frame.
void run_frames(benchmark::State& state, bool resend) {
  for (auto _ : state) {
    build_world();
    const auto start = std::chrono::steady_clock::now();
    for (i32 frame = 0; frame < kFrames; ++frame) {
      frame_clock();
      for (Unit* u : units) {
        u->process();
        if (resend && u->f.cur_order.order == ORDER_STOP) send(*u);
      }
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(s / kFrames);
  }
  i32 arrived = 0;
  for (Unit* u : units) arrived += u->f.cur_order.order == ORDER_STOP;
  state.counters["units"] = double(units.size());
  state.counters["idle_at_end"] = arrived;
}

void walk(benchmark::State& state) { run_frames(state, false); }
void walk_resend(benchmark::State& state) { run_frames(state, true); }

// A bare restaurant in simulation mode 2 owns the storeys: nobody watches.
// It stands in the first city of the data folder the benchmark runs in.
void walk_unwatched(benchmark::State& state) {
  kvbench::open_city_tables();
  game_play_res.load(GamePlayRes::kFile, false);
  const i32 city = city_array.add(0, 0, 1);
  owner = u16(occupier_array.file_firm(new Firm, u16(city)));
  if (Occupier* o = occupier_array[owner]; o && o->as_firm()) o->as_firm()->sim_mode = 2;
  run_frames(state, false);
  owner = 0;
  unit_array.clear();
  floor_array.deinit();
  occupier_array.deinit();
  city_array.deinit();
  game_play_res.release();
  game_set.deinit();
}

void plain_loop(benchmark::State& state) {
  for (auto _ : state) {
    build_world();
    std::vector<PlainWalker> walkers(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
      const Unit& u = *units[i];
      PlainWalker& w = walkers[i];
      for (i32 k = u.f.path_index; k >= 0 && u.f.path_length; --k) {
        const u32 p = u.path[size_t(k)];
        w.points.push_back({float(i16(p & 0xFFFF) * 16), float(i16(p >> 16) * 16)});
      }
      w.at = {u.f.pos_x, u.f.pos_y};
    }
    const float step = float(kFrameMs) * kDemoWalk / 1000.0f;
    const auto start = std::chrono::steady_clock::now();
    for (i32 frame = 0; frame < kFrames; ++frame)
      for (PlainWalker& w : walkers) {
        if (w.next >= w.points.size()) continue;
        const Point p = w.points[w.next];
        const float dx = p.x - w.at.x, dy = p.y - w.at.y;
        const float d = std::sqrt(dx * dx + dy * dy);
        if (d <= step) {
          w.at = p;
          ++w.next;
        } else {
          w.at.x += dx / d * step, w.at.y += dy / d * step;
        }
      }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(walkers.data());
    state.SetIterationTime(s / kFrames);
  }
}

}  // namespace

int main(int argc, char** argv) {
  install_seams();
  benchmark::AddCustomContext("measures",
                              "Unit::process for 1,500 walking units a frame against a plain loop along the same "
                              "paths; units sent on at arrival");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  register_unit_class(kBenchType, [] { return static_cast<Unit*>(new BenchUnit); });
  walkrmul = kDemoWalk;
  // Every storey takes its units, as each run builds them.
  build_world();
  kvbench::expect_setup("the walking units", double(units.size()), kFloors * kUnitsPerFloor);
  const benchmark::IterationCount n = kvbench::iterations(3);
  benchmark::RegisterBenchmark("unit_walk_frame", walk)->UseManualTime()->Iterations(n)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("plain_loop_frame", plain_loop)
      ->UseManualTime()
      ->Iterations(n)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("unit_walk_resend_frame", walk_resend)
      ->UseManualTime()
      ->Iterations(n)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("unit_walk_unwatched_frame", walk_unwatched)
      ->UseManualTime()
      ->Iterations(n)
      ->Unit(benchmark::kMicrosecond);
  kvbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nPer frame (%d units):\n", kFloors * kUnitsPerFloor);
  reporter.print_ratio("walking units / plain loop", "unit_walk_frame/iterations:3/manual_time",
                       "plain_loop_frame/iterations:3/manual_time", 1);
  const double per_frame = reporter.times["unit_walk_frame/iterations:3/manual_time"];
  if (per_frame > 0)
    std::printf("  %-48s %10.1f us a frame, %.3f us a unit\n", "walking", per_frame,
                per_frame / (kFloors * kUnitsPerFloor));
  const double unwatched = reporter.times["unit_walk_unwatched_frame/iterations:3/manual_time"];
  if (unwatched > 0)
    std::printf("  %-48s %10.1f us a frame, %.3f us a unit\n", "walking unwatched", unwatched,
                unwatched / (kFloors * kUnitsPerFloor));
  unit_array.clear();
  floor_array.deinit();
  register_unit_class(kBenchType, nullptr);
  benchmark::Shutdown();
  return kvbench::exit_status();
}
