// What the seams cost the shell each frame. The whole per-frame update
// (Sys::update_frame) runs through the links of the subsystems that exist
// and the Null implementations of every other seam;
// beside it, the 63 panel and upkeep steps of one update go once through
// the panel and game seams and once through a table of 63 nullable function
// pointers, the shape the seams replaced, each set to the same step (the
// same panels' and resources' own work, called straight), so their ratio is
// what the seams' dispatch costs. The same table unset gives the floor: the
// steps' own work is what the seams take above it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>

#include "bench_main.h"
#include "app/seams/game_seam.h"
#include "app/seams/panel_seam.h"
#include "app/sys.h"
#include "audio/audio_link.h"
#include "game/game_link.h"
#include "play/panels/panels_link.h"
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
void (*g_unset[kSteps])() = {};

// The links are final: called on their own type, a step is a direct call.
ShellPanelsLink g_panels;
GameLink g_game;
template <int S>
void table_step() {
  if constexpr (S < int(panel_step::count))
    g_panels.update(S);
  else
    g_game.upkeep(S - int(panel_step::count));
}
template <int... S>
void fill_table(std::integer_sequence<int, S...>) {
  ((g_table[S] = &table_step<S>), ...);
}

void steps_through_table(benchmark::State& state, void (*const* table)()) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(table);  // read the entries afresh, as a table filled elsewhere
    for (int i = 0; i < kSteps; ++i)
      if (table[i]) table[i]();
    benchmark::ClobberMemory();
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::AddCustomContext("measures",
                              "the shell's per-frame update through the seams, and 63 panel and upkeep steps through "
                              "the seams against a table of function pointers set to the same steps, and unset "
                              "(ratios printed at the end)");
  // The subsystems that exist answer through their own links; the city
  // view's world step needs a loaded world, which this update has not.
  install_seams();
  static SilentCityViewSeam city_view;
  install_city_view_seam(city_view);
  benchmark::RegisterBenchmark("shell/update_frame", update_frame)->Unit(benchmark::kNanosecond);
  benchmark::RegisterBenchmark("steps/seams", steps_through_seams)->Unit(benchmark::kNanosecond);
  fill_table(std::make_integer_sequence<int, kSteps>());
  benchmark::RegisterBenchmark("steps/table", steps_through_table, g_table)->Unit(benchmark::kNanosecond);
  benchmark::RegisterBenchmark("steps/unset_table", steps_through_table, g_unset)->Unit(benchmark::kNanosecond);
  benchmark::Initialize(&argc, argv);
  kvbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double seams = reporter.cpu_times["steps/seams"], table = reporter.cpu_times["steps/table"],
               unset = reporter.cpu_times["steps/unset_table"];
  if (seams > 0 && table > 0 && unset > 0) {
    std::printf("\n63 steps (CPU ns): seams %.1f, table of the same steps %.1f, unset table %.1f\n", seams, table,
                unset);
    kvbench::report_aim("seams / table of the same steps (the dispatch)", seams / table, 3.2, true);
    std::printf("  the steps' own work through the seams: %.1f ns a frame\n", seams - unset);
  }
  benchmark::Shutdown();
  return kvbench::exit_status();
}
