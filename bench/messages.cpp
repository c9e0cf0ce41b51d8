// What the message trigger costs each frame in the city view. On a frame
// with no flag raised, MessageTrigger::process still walks every message of
// every restaurant (through the city and firm seams) for those marked for
// removal; beside it, the plain loop over the same number of message states
// in one array. The ratio of the two is printed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "game/message.h"
#include "game/message_trigger.h"
#include "game/seams/game_city_seam.h"
#include "game/seams/game_firm_seam.h"
#include "support/silent_seams.h"

namespace {

constexpr i32 kFirms = 20;
constexpr i32 kMessagesEach = 30;

// One city of kFirms restaurants, occupiers 1..kFirms.
class BenchCities final : public SilentGameCitySeam {
 public:
  i32 city_array_size() override { return 1; }
  bool city_deleted(i32) override { return false; }
  i32 city_firm_count(i32) override { return kFirms; }
  i32 city_firm(i32, i32 i) override { return i; }
};

class BenchFirms final : public SilentGameFirmSeam {
 public:
  FirmMessages lists[kFirms + 1];
  FirmMessages* firm_messages(i32 o) override { return o >= 1 && o <= kFirms ? &lists[o] : nullptr; }
  i32 add_message(i32 o, i32 type, const char* text) override { return lists[o].add(o, type, text); }
  void remove_message(i32 o, i32 i) override { lists[o].remove(i); }
  bool firm_is_player(i32) override { return true; }
};

BenchCities cities;
BenchFirms firms;

void fill() {
  install_game_city_seam(cities);
  install_game_firm_seam(firms);
  // The message panel is told of each new message.
  kvtest::install_silent_panel_seams();
  message_array.clear();
  for (FirmMessages& list : firms.lists) list.clear();
  for (i32 o = 1; o <= kFirms; ++o)
    for (i32 m = 0; m < kMessagesEach; ++m) firms.add_message(o, 3, "Customers are talking about The Copper Pot.");
}

void process(benchmark::State& state) {
  fill();
  for (auto _ : state) {
    message_trigger.process();
    benchmark::ClobberMemory();
  }
  state.counters["messages"] = double(message_array.live_count());
}

// The same count of state checks over one flat array.
void plain_scan(benchmark::State& state) {
  std::vector<u16> states(size_t(kFirms * kMessagesEach), 0);
  for (auto _ : state) {
    i32 marked = 0;
    for (size_t i = states.size(); i-- > 0;) marked += states[i] == MessageRecord::kRemove;
    benchmark::DoNotOptimize(marked);
    benchmark::ClobberMemory();
  }
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) times[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::AddCustomContext("measures",
                              "MessageTrigger::process on a frame without raised flags over 20 restaurants of 30 "
                              "messages, against a plain scan of as many states (ratio printed at the end)");
  benchmark::RegisterBenchmark("messages/process", process)->Unit(benchmark::kNanosecond);
  benchmark::RegisterBenchmark("messages/plain_scan", plain_scan)->Unit(benchmark::kNanosecond);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double p = reporter.times["messages/process"], plain = reporter.times["messages/plain_scan"];
  if (p > 0 && plain > 0)
    std::printf("\nprocess %.1f ns, plain scan %.1f ns, process / plain %.1f\n", p, plain, p / plain);
  benchmark::Shutdown();
  return 0;
}
