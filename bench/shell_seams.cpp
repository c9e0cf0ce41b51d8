// What the seams cost the shell each frame. The whole per-frame update
// (Sys::update_frame) runs through the links of the subsystems that exist
// and the Null implementations of every other seam;
// beside it, the 63 panel and upkeep steps of one update go once through
// the panel and game seams and once through a table of 63 unset nullable
// function pointers, the shape the seams replaced. The ratio of those two
// times is printed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "bench_main.h"
#include "app/seams/game_seam.h"
#include "app/seams/panel_seam.h"
#include "app/sys.h"
#include "audio/audio_link.h"
#include "game/game_link.h"
#include "support/silent_seams.h"
#include "ui/ui_link.h"

namespace {

void update_frame(benchmark::State& state) {
  Sys s;
  s.active = 1;
  s.speed = 1;
  s.running = 1;
  s.view_mode = 3;
  for (auto _ : state) {
    s.update_frame();
    benchmark::ClobberMemory();
  }
}

void steps_through_seams(benchmark::State& state) {
  for (auto _ : state) {
    PanelSeam& panels = panel_seam();
    for (int step = 0; step < panel_step::count; ++step) panels.update(step);
    GameSeam& game = game_seam();
    for (int step = 0; step < upkeep_step::count; ++step) game.upkeep(step);
    benchmark::ClobberMemory();
  }
}

constexpr int kSteps = int(panel_step::count) + int(upkeep_step::count);
void (*g_table[kSteps])() = {};

void steps_through_table(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(g_table);  // read the entries afresh, as a table filled elsewhere
    for (auto* step : g_table)
      if (step) step();
    benchmark::ClobberMemory();
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::AddCustomContext("measures",
                              "the shell's per-frame update through the seams, and 63 panel and upkeep steps through "
                              "the seams against a table of unset function pointers (ratio printed at the end)");
  // The subsystems that exist answer through their own links; the city
  // view's world step needs a loaded world, which this update has not.
  install_seams();
  static SilentCityViewSeam city_view;
  install_city_view_seam(city_view);
  benchmark::RegisterBenchmark("shell/update_frame", update_frame)->Unit(benchmark::kNanosecond);
  benchmark::RegisterBenchmark("steps/seams", steps_through_seams)->Unit(benchmark::kNanosecond);
  benchmark::RegisterBenchmark("steps/table", steps_through_table)->Unit(benchmark::kNanosecond);
  benchmark::Initialize(&argc, argv);
  kvbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double seams = reporter.times["steps/seams"], table = reporter.times["steps/table"];
  if (seams > 0 && table > 0)
    std::printf("\n63 steps: seams %.1f ns, nullable table %.1f ns, seams / table %.2f\n", seams, table, seams / table);
  benchmark::Shutdown();
  return 0;
}
