// The road network of a synthetic city: a 20 x 20 grid of signalled
// crossings with two straights between neighbours (about 1,900 pieces).
// - the build from placements (lanes into the graph, lights, intersections,
//   the join), with the node grid and the origin grid, against the literal
//   newest-first node scan and the double join loop, which give the same
//   nodes (checked once here, and in the tests);
// - the road cache written and read back, and its graph stream alone
//   against the reader that grew every list entry by entry;
// - one frame's spawn list and intersection step over about 400 crossings.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench_main.h"
#include "core/file.h"
#include "path/graph_read_plain.h"
#include "support/synthetic_city.h"
#include "world/city/city.h"
#include "world/traffic/road_intersect.h"
#include "world/traffic/road_piece_array.h"

namespace {

std::unique_ptr<kvbench::SyntheticCity> world;
std::vector<kvbench::RoadPlacement> placed;
std::vector<u8> cache_bytes;
std::vector<u8> graph_bytes;
i32 lane_nodes = 0;

i32 road_build_side() { return kvbench::smoke() ? 4 : 20; }

void build_with(benchmark::State& state, bool grid) {
  for (auto _ : state) {
    state.PauseTiming();
    world->reset();
    RoadPieceArray net;
    state.ResumeTiming();
    world->build(net, placed, grid);
    benchmark::DoNotOptimize(net.count());
    state.PauseTiming();
    lane_nodes = world->graph().get_node_count();
    net.deinit();
    state.ResumeTiming();
  }
  state.counters["pieces/s"] = benchmark::Counter(double(placed.size()), benchmark::Counter::kIsIterationInvariantRate);
}

void build_grid(benchmark::State& state) { build_with(state, true); }
void build_scan(benchmark::State& state) { build_with(state, false); }

void cache_write(benchmark::State& state) {
  world->reset();
  RoadPieceArray net;
  world->build(net, placed, true);
  for (auto _ : state) benchmark::DoNotOptimize(net.write_file("ROADS.ctr"));
  ByteWriter w;
  net.write(w, false);
  cache_bytes.assign(w.data(), w.data() + w.size());
  ByteWriter g;
  world->graph().write(g, false);
  graph_bytes.assign(g.data(), g.data() + g.size());
  net.deinit();
}

void cache_read(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    world->reset();
    RoadPieceArray net;
    net.set_graph(&world->graph());
    FileMem file;
    file.open_mem(cache_bytes.data(), u32(cache_bytes.size()));
    state.ResumeTiming();
    if (!net.read(file)) state.SkipWithError("the cache was refused");
    state.PauseTiming();
    net.deinit();
    state.ResumeTiming();
  }
}

// The plain alternative: the graph stream alone into a fresh graph.
void graph_read(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    world->reset();
    state.ResumeTiming();
    ByteReader r(graph_bytes.data(), graph_bytes.size());
    if (!world->graph().read(r, false)) state.SkipWithError("the graph was refused");
  }
}

void graph_read_entry_by_entry(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    world->reset();
    state.ResumeTiming();
    ByteReader r(graph_bytes.data(), graph_bytes.size());
    if (!pathtest::read_entry_by_entry(world->graph(), r, false)) state.SkipWithError("the graph was refused");
  }
}

void frame(benchmark::State& state) {
  world->reset();
  RoadPieceArray net;
  world->build(net, placed, true);
  RoadIntersectArray& crossings = *world->city().intersections;
  u32 now = 0;
  for (auto _ : state) {
    net.prepare_spawn_list_at(D3DVECTOR{20000, 20000, 0});
    // Each step crosses a change, so the link walks are measured too.
    now += 3500;
    for (i32 n = crossings.size(); n >= 1; --n)
      if (RoadIntersect* in = crossings.get(n)) in->process_at(now);
  }
  state.counters["crossings"] = double(crossings.live_count());
  net.deinit();
}

// The grid build gives the nodes of the literal scan.
bool same_nodes() {
  world->reset();
  RoadPieceArray a;
  world->build(a, placed, true);
  std::vector<u32> fast;
  for (u32 n = 1; n <= a.count(); ++n) {
    const RoadPiece& p = *a.get_piece(i32(n));
    fast.insert(fast.end(), p.lane_nodes.begin(), p.lane_nodes.end());
    fast.push_back(p.junction_count());
  }
  a.deinit();
  world->reset();
  RoadPieceArray b;
  world->build(b, placed, false);
  std::vector<u32> plain;
  for (u32 n = 1; n <= b.count(); ++n) {
    const RoadPiece& p = *b.get_piece(i32(n));
    plain.insert(plain.end(), p.lane_nodes.begin(), p.lane_nodes.end());
    plain.push_back(p.junction_count());
  }
  b.deinit();
  return fast == plain;
}

}  // namespace

int main(int argc, char** argv) {
  install_seams();
  benchmark::AddCustomContext("measures",
                              "the road network build of a 20 x 20 grid of signalled crossings (about 1,900 pieces) "
                              "against the literal node scan, the road cache, and one frame of spawn list and "
                              "intersections (ratios printed at the end)");
  world = std::make_unique<kvbench::SyntheticCity>();
  placed = world->road_grid(road_build_side());
  const bool same = same_nodes();
  benchmark::RegisterBenchmark("build/grid", build_grid)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(kvbench::iterations(5));
  benchmark::RegisterBenchmark("build/scan", build_scan)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(kvbench::iterations(1));
  benchmark::RegisterBenchmark("cache/write", cache_write)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("cache/read", cache_read)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(kvbench::iterations(10));
  benchmark::RegisterBenchmark("cache/graph_only", graph_read)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(kvbench::iterations(10));
  benchmark::RegisterBenchmark("cache/graph_entry_by_entry", graph_read_entry_by_entry)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(kvbench::iterations(5));
  benchmark::RegisterBenchmark("frame/spawn_and_crossings", frame)->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  kvbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Runs of a fixed count carry it in their names.
  auto time_of = [&](const std::string& name) {
    for (const auto& [key, t] : reporter.times)
      if (key == name || key.rfind(name + "/", 0) == 0) return t;
    return 0.0;
  };
  std::printf("\n%zu pieces, %d lane nodes; grid build gives the scan's nodes and junctions: %s\n", placed.size(),
              lane_nodes, same ? "yes" : "NO");
  const double grid = time_of("build/grid"), scan = time_of("build/scan");
  if (grid > 0 && scan > 0)
    std::printf("  build, literal scan / grid: %10.1f / %8.1f ms = %.1f (grid: %.0f pieces per second)\n", scan, grid,
                scan / grid, double(placed.size()) / (grid / 1000.0));
  std::printf("  cache write %.2f ms, cache read %.2f ms (%zu bytes)\n", time_of("cache/write"), time_of("cache/read"),
              cache_bytes.size());
  if (time_of("cache/graph_only") > 0)
    std::printf("  cache read / its graph stream alone: %.2f / %.2f ms = %.2f\n", time_of("cache/read"),
                time_of("cache/graph_only"), time_of("cache/read") / time_of("cache/graph_only"));
  if (time_of("cache/graph_only") > 0 && time_of("cache/graph_entry_by_entry") > 0)
    std::printf("  graph stream, entry by entry / sized up front: %.2f / %.2f ms = %.1f\n",
                time_of("cache/graph_entry_by_entry"), time_of("cache/graph_only"),
                time_of("cache/graph_entry_by_entry") / time_of("cache/graph_only"));
  std::printf("  one frame's spawn list and intersection step: %.1f us\n", time_of("frame/spawn_and_crossings"));
  world.reset();
  benchmark::Shutdown();
  return same ? 0 : 1;
}
