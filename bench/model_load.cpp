// Static model loading: a version-500 stream of 20,000 vertices in five
// materials of grid strips, read by the blocking loader (MB/s), and by the
// step form with the game's 5 ms budget and with a stop after every piece,
// each with a fresh memory file per call as a caller makes it. The step
// forms' throughput is reported against the blocking one as a ratio.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench_main.h"
#include "core/file.h"
#include "lib/model_writer.h"
#include "mesh/model_load_state.h"
#include "mesh/model_stream.h"
#include "mesh/plane.h"

namespace {

constexpr int kMaterials = 5;
constexpr int kSide = 63;  // 63 x 63 = 3,969 vertices a material
constexpr int kExtra = 20000 / kMaterials - kSide * kSide;

const kvtools::Bytes& stream() {
  static const kvtools::Bytes bytes = [] {
    kvtools::ModelDescription d;
    d.version = 500;
    d.bounds[3] = 100;
    for (int m = 0; m < kMaterials; ++m) {
      kvtools::ModelMaterial mat;
      kvtools::ModelGeometry& g = mat.geometry;
      for (int z = 0; z < kSide; ++z)
        for (int x = 0; x < kSide; ++x) {
          kvtools::ModelVertex v;
          v.position[0] = float(x), v.position[1] = float(m), v.position[2] = float(z);
          v.uv[0] = float(x) / kSide, v.uv[1] = float(z) / kSide;
          g.vertices.push_back(v);
        }
      g.vertices.resize(g.vertices.size() + kExtra, g.vertices.back());
      for (int z = 0; z + 1 < kSide; ++z)
        for (int x = 0; x + 1 < kSide; ++x) {
          const u16 a = u16(z * kSide + x), b = u16(a + kSide);
          g.triangles.push_back({a, b, u16(b + 1)});
          g.triangles.push_back({a, u16(b + 1), u16(a + 1)});
        }
      d.materials.push_back(mat);
    }
    return kvtools::write_model(d);
  }();
  return bytes;
}

void BM_StaticBlocking(benchmark::State& state) {
  const kvtools::Bytes& bytes = stream();
  Plane p(1, 0);
  for (auto _ : state) {
    FileMem f;
    f.open_mem(bytes.data(), u32(bytes.size()));
    if (p.load_static(f, 0) != 1) state.SkipWithError("refused");
  }
  state.SetBytesProcessed(i64(state.iterations()) * i64(bytes.size()));
  state.counters["vertices"] = double(p.vertex_count);
  kvbench::expect_setup("the model's vertices loaded", p.vertex_count, 20000);
  state.counters["MB_per_s"] =
      benchmark::Counter(double(bytes.size()) / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_StaticSteps(benchmark::State& state) {
  const kvtools::Bytes& bytes = stream();
  const i32 saved = model_load_budget_ms;
  model_load_budget_ms = i32(state.range(0));
  Plane p(1, 0);
  i64 calls = 0;
  for (auto _ : state) {
    StaticLoadState s;
    do {
      FileMem f;
      f.open_mem(bytes.data(), u32(bytes.size()));
      f.seek(i32(s.resume_position), 0);
      p.load_static_step(f, s, 0);
      ++calls;
    } while (s.stage != 0);
    if (s.result != 1) state.SkipWithError("refused");
  }
  model_load_budget_ms = saved;
  state.SetBytesProcessed(i64(state.iterations()) * i64(bytes.size()));
  state.counters["calls_per_load"] = double(calls) / double(state.iterations());
  state.counters["MB_per_s"] =
      benchmark::Counter(double(bytes.size()) / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_StaticBlocking)->Unit(benchmark::kMillisecond);
// 5: the game's budget; -1: a stop after every piece (15 pieces and more).
BENCHMARK(BM_StaticSteps)->ArgName("budget_ms")->Arg(5)->Arg(-1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  install_seams();
  benchmark::AddCustomContext("measures",
                              "static model loading of 20,000 vertices in MB/s, the step forms against the blocking "
                              "loader as a ratio");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  kvbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The rate from CPU time: on a shared machine the wall clock counts the
  // time other programs ran.
  if (const double ms = reporter.cpu_times["BM_StaticBlocking"]; ms > 0) {
    const double gb_s = double(stream().size()) / (ms * 1e-3) / double(1 << 30);
    std::printf("  static model load, blocking: %.2f GiB/s of CPU time (aim at least 1 GiB/s): %s\n", gb_s,
                gb_s >= 1 ? "met" : "missed");
  }
  reporter.print_ratio("step form at the game's budget / blocking", "BM_StaticSteps/budget_ms:5", "BM_StaticBlocking",
                       2, true);
  benchmark::Shutdown();
  return kvbench::exit_status();
}
