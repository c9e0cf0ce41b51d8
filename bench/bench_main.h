#pragma once
// The entry of a benchmark program: the seams are installed as the game
// installs them (a benchmark puts its own doubles in where it measures one);
// `what` says in one line what it measures
// and against what; it heads the report (and the context of a JSON report).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "wiring.h"

namespace kvbench {

// `make test` runs every benchmark once (KV_BENCH_SMOKE set, with
// --benchmark_min_time=1e-9) to see that it builds and runs to its end; the
// fixed times and counts of a real run give way to that.
inline bool smoke() {
  static const bool on = std::getenv("KV_BENCH_SMOKE") != nullptr;
  return on;
}
// A set-up that fell short of what a benchmark claims to measure (the
// fleet, the crowd, the restaurants) is named and fails the program: the
// figures would measure something smaller than they say.
inline bool& setup_failed() {
  static bool failed = false;
  return failed;
}
// Checks that `what` reached `want` (at least `share` of it); prints the
// shortfall and marks the run failed when it did not.
inline bool expect_setup(const char* what, double got, double want, double share = 1.0) {
  if (got >= want * share) return true;
  std::fprintf(stderr, "bench: set-up short: %s reached %.0f of %.0f\n", what, got, want);
  std::printf("  SET-UP SHORT: %s reached %.0f of %.0f\n", what, got, want);
  setup_failed() = true;
  return false;
}
// One aim's line with its verdict ("met" or "missed"), which scripts/bench.sh
// lists at the end of a run. A missed aim does not fail the program: the
// machine is shared, so the figure is reported, not judged.
inline bool report_aim(const char* what, double figure, double aim, bool at_most, int places = 2) {
  const bool met = at_most ? figure <= aim : figure >= aim;
  std::printf("  %s: %.*f (aim %s %g): %s\n", what, places, figure, at_most ? "at most" : "at least", aim,
              met ? "met" : "missed");
  return met;
}
inline int exit_status(int status = 0) { return setup_failed() ? 1 : status; }

inline double min_time(double seconds) { return smoke() ? 1e-9 : seconds; }
inline benchmark::IterationCount iterations(benchmark::IterationCount n) { return smoke() ? 1 : n; }

// Keeps each run's real time by name, so that a program can print the
// ratios it exists for after the runs.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      ++reported;
      if (r.error_occurred) failed_runs.push_back(r.benchmark_name() + ": " + r.error_message);
    }
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration) {
        times[r.benchmark_name()] = r.GetAdjustedRealTime();
        cpu_times[r.benchmark_name()] = r.GetAdjustedCPUTime();
      }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
  std::map<std::string, double> cpu_times;
  // The runs reported, and those a benchmark ended with an error (its set-up
  // not reached: it measured nothing).
  int reported = 0;
  std::vector<std::string> failed_runs;
  // One line "what  a / b = ratio" of two measured times (real, or with
  // `cpu` the CPU times); nothing when either did not run.
  void print_ratio(const char* what, const char* a, const char* b, int places = 1, bool cpu = false) {
    std::map<std::string, double>& from = cpu ? cpu_times : times;
    const double ta = from[a], tb = from[b];
    if (ta > 0 && tb > 0) std::printf("  %-48s %10.3f / %10.3f = %.*f\n", what, ta, tb, places, ta / tb);
  }
};

}  // namespace kvbench

#define KV_BENCHMARK_MAIN(what)                                       \
  int main(int argc, char** argv) {                                   \
    install_seams();                                                  \
    benchmark::AddCustomContext("measures", what);                    \
    benchmark::Initialize(&argc, argv);                               \
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1; \
    benchmark::RunSpecifiedBenchmarks();                              \
    benchmark::Shutdown();                                            \
    return kvbench::exit_status();                                    \
  }                                                                   \
  static_assert(true)
