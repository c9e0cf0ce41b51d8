// FUNC commands: one frame of 100 game scripts, each waiting on wait_time
// and testing is_game_time and unit_is_clicked for a seated unit, against
// the same calls made directly from C++.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/mouse.h"
#include "bench_main.h"
#include "core/misc.h"
#include "game/game_clock.h"
#include "play/script/es_state.h"
#include "play/script/func_commands.h"
#include "play/script/game_event_sys.h"
#include "play/script/script_commands.h"
#include "view/city_view.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"

namespace {

// Times two ways of making the same per-frame checks for 100 seated units. func_bench_setup
// creates a unit, a compiled script and a DirectScript for each, and the benchmark loops then walk
// these lists: func_frames executes the script trees, direct_frames calls the C++ functions. Both
// sides work on the one game clock, city view, mouse and event system, so the setup has to come
// before the benchmarks run.
constexpr int kScripts = 100;
constexpr i32 kBenchType = 10;  // a type without a class in the game
class FuncBenchUnit final : public Unit {};

std::vector<std::unique_ptr<ScriptStatementCompile>> func_roots;
std::vector<Unit*> func_units;

// The unit's record number is pasted into the text, so each unit needs a script compiled for it:
// for 7 the second test reads unit_is_clicked , 7.
std::string func_script(i32 unit) {
  const std::string u = std::to_string(unit);
  // The wait ends at once, so every frame runs the test and the wait.
  return "\"f\" { INT t INT hits INIT { t = FUNC ( \"get_time\" ) }\n"
         "  IF ( FUNC ( \"is_game_time\" , -1 , -1 , -1 , 12 , 0 ) || FUNC ( \"unit_is_clicked\" , " +
         u +
         " ) ) { hits = ( hits + 1 ) }\n"
         "  WAIT { FUNC ( \"wait_time\" , t , 0 ) } }";
}

void func_frames(benchmark::State& state) {
  ScriptOwner owner;
  owner.context = kScriptGame;
  for (auto _ : state)
    for (auto& root : func_roots) benchmark::DoNotOptimize(root->execute(owner));
}

// The same tests by hand: the wait, the clock, the unit's mark and the click.
struct DirectScript {
  u32 start = 0;
  i32 hits = 0;
  Unit* unit = nullptr;
  void frame() {
    const i32 hour = i32(game_clock.minute / 60.0f);
    // The setup's 600 minutes give hour 10, so this is false and the unit test below runs; 720
    // would give hour 12 and minute 0, a hit.
    bool hit = hour == 12 && i32(game_clock.minute) - hour * 60 == 0;
    if (!hit && city_view.adventure_mode && (unit->f.flags & Unit::kSeated)) {
      u32 arrow = 0;
      char hand = 0;
      // hold_prop and add_event are called only when the search before them finds nothing;
      // otherwise a frame pays for the two lookups alone.
      if (!unit->find_carried_item(87, arrow, hand)) unit->hold_prop(87, 9, nullptr, 1);
      if (!game_event_sys.find_event(unit->f.record_no, 2)) game_event_sys.add_event(unit->f.record_no, 2);
      hit = mouse.single_click_in_area(0, 0, 1023, 767, 0) != 0;
    }
    if (hit) ++hits;
    // The result goes unused, and without this the compiler could drop the time check from the
    // measured work.
    benchmark::DoNotOptimize(func_time_passed(i32(start), 0));
  }
};
std::vector<DirectScript> direct_scripts;

void direct_frames(benchmark::State& state) {
  for (auto _ : state)
    for (DirectScript& s : direct_scripts) {
      s.frame();
      benchmark::DoNotOptimize(s.hits);
    }
}

void func_bench_setup() {
  // The factory must be known before unit_array.add is asked for this type.
  register_unit_class(kBenchType, [] { return static_cast<Unit*>(new FuncBenchUnit); });
  city_view.adventure_mode = 1;
  game_clock.minute = 600;
  for (int i = 0; i < kScripts; ++i) {
    Unit& u = *unit_array[unit_array.add(kBenchType)];
    u.f.flags |= Unit::kSeated;
    func_units.push_back(&u);
    auto root = std::make_unique<ScriptStatementCompile>();
    if (!root->compile(func_script(u.f.record_no).c_str(), false)) std::printf("%s\n", root->get_message().c_str());
    func_roots.push_back(std::move(root));
    direct_scripts.push_back({Misc::get_time(), 0, &u});
  }
}

}  // namespace

int main(int argc, char** argv) {
  install_seams();
  benchmark::AddCustomContext("measures",
                              "one frame of 100 game scripts on wait_time, is_game_time and unit_is_clicked against "
                              "the same calls made directly from C++");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  func_bench_setup();
  benchmark::RegisterBenchmark("func_frame_100", func_frames);
  benchmark::RegisterBenchmark("direct_frame_100", direct_frames);
  kvbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nRatio (aim: 100 scripts under 0.2 ms a frame):\n");
  reporter.print_ratio("scripts / direct calls", "func_frame_100", "direct_frame_100");
  benchmark::Shutdown();
  // Frees the script trees before main returns, not during static destruction, when other globals
  // may already be gone.
  func_roots.clear();
  return 0;
}
