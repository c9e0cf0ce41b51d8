#pragma once
// The entry of a benchmark program: `what` says in one line what it measures
// and against what; it heads the report (and the context of a JSON report).
#include <benchmark/benchmark.h>

#define KV_BENCHMARK_MAIN(what)                                       \
  int main(int argc, char** argv) {                                   \
    benchmark::AddCustomContext("measures", what);                    \
    benchmark::Initialize(&argc, argv);                               \
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1; \
    benchmark::RunSpecifiedBenchmarks();                              \
    benchmark::Shutdown();                                            \
    return 0;                                                         \
  }                                                                   \
  static_assert(true)
