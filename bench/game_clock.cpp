// What the game clock costs each frame. GameClock::advance in the city
// view, on a frame that crosses no midnight, moves the minute and asks
// whether closed hours may be skipped (the title screens through the
// shell's panel seam, the restaurants through the firm seam); beside it,
// the plain arithmetic of the same step with nothing asked. The ratio of
// the two is printed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "bench_main.h"
#include "app/sys.h"
#include "game/game_clock.h"
#include "game/game_link.h"

namespace {

GameLink game_link;

void start_clock() {
  install_game_seam(game_link);
  clock_settings.pro_speed = 4.0f;
  game_clock.skipping_allowed = 1;
  game_clock.minute = 600;
  sys.speed = 1;
  sys.view_mode = 3;
  sys.clock_step = 2;  // a 500 Hz frame
}

void advance(benchmark::State& state) {
  start_clock();
  for (auto _ : state) {
    game_clock.advance();
    if (game_clock.minute > 1300) game_clock.minute = 600;  // stay clear of midnight
    benchmark::ClobberMemory();
  }
}

// The same minute step with its night factor and wrap, and nothing else.
void plain_step(benchmark::State& state) {
  start_clock();
  float minute = 600;
  for (auto _ : state) {
    benchmark::DoNotOptimize(sys.clock_step);
    const float night = minute < 360 ? 4.0f : 1.0f;
    minute += float(sys.clock_step) * night * clock_settings.pro_speed / 1000.0f;
    if (minute > 1440) minute -= 1440;
    if (minute > 1300) minute = 600;
    benchmark::DoNotOptimize(minute);
  }
}

}  // namespace

int main(int argc, char** argv) {
  install_seams();
  benchmark::AddCustomContext("measures",
                              "GameClock::advance in the city view through its seams, against the plain arithmetic of "
                              "the same step (ratio printed at the end)");
  benchmark::RegisterBenchmark("clock/advance", advance)->Unit(benchmark::kNanosecond);
  benchmark::RegisterBenchmark("clock/plain_step", plain_step)->Unit(benchmark::kNanosecond);
  benchmark::Initialize(&argc, argv);
  kvbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double clock = reporter.times["clock/advance"], plain = reporter.times["clock/plain_step"];
  if (clock > 0 && plain > 0) {
    std::printf("\nclock advance %.1f ns, plain step %.1f ns\n", clock, plain);
    // The aim on CPU time: on a shared machine the wall clock counts the
    // time other programs ran.
    kvbench::report_aim("advance / plain step, CPU",
                        reporter.cpu_times["clock/advance"] / reporter.cpu_times["clock/plain_step"], 2.4, true, 1);
  }
  benchmark::Shutdown();
  return kvbench::exit_status();
}
