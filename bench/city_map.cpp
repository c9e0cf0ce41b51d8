// The scene map's spatial answers over 1,000 nodes in a 40 x 25 grid, each
// with two sector areas: find_object_at and pick_object per query, against
// a linear scan of the node boxes; building the node box tree against one
// pass of 1,000 queries; and reading a 256 x 256-cell ".gr2" grid against
// decoding the same bytes plainly (ratios printed at the end).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "bench_main.h"
#include "core/plasma.h"
#include "core/rle.h"
#include "lib/grid_writer.h"
#include "scene/scene.h"
#include "scene/scene_sector.h"
#include "world/city/city_map.h"
#include "world/city/scene_grid.h"

namespace {

// 40 x 25 gives the 1,000 nodes. kQueries is the number of lookups in one benchmark iteration, so
// reported times are per 1,000 queries.
constexpr int kCols = 40, kRows = 25, kQueries = 1000, kGrid = 256;
// Side of a square node in world units; the whole map spans 40,960 x 25,600.
constexpr float kSize = 1024;

// The map shared by the find, pick and tree benchmarks, with the query points they all use.
struct MapFixture {
  Scene scene;
  CityMap map;
  std::vector<float> points;  // x, y, z per query

  MapFixture() {
    scene.init();
    map.scene = &scene;
    map.cell_size = 128;
    for (int y = 0; y < kRows; ++y)
      for (int x = 0; x < kCols; ++x) {
        CityMapNode* n = map.get_node(map.add_nodes(1));
        n->map = &map;
        // Minimum x, y, z, then maximum x, y, z. The node at column 3, row 2 covers x 3072 to 4096
        // and y 2048 to 3072. Neighbours share their edges.
        const float b[6] = {x * kSize, y * kSize, -5000, (x + 1) * kSize, (y + 1) * kSize, 10000};
        std::memcpy(n->box, b, sizeof b);
        for (int half = 0; half < 2; ++half) {
          // The two sectors split the node in half along x and keep its full y and z range: for
          // the first node, 0 to 512 and 512 to 1024.
          const float a[6] = {b[0] + half * kSize / 2, b[1], b[2], b[0] + (half + 1) * kSize / 2, b[4], b[5]};
          std::memcpy(n->get_sector(n->add_sector())->area, a, sizeof a);
        }
      }
    // A fixed seed gives the same points on every run, so times can be compared between runs.
    std::mt19937 rng(5);
    // The ranges match the map's extent and z = 0 lies inside each box, so every query has a node
    // to find and the miss case is not measured.
    std::uniform_real_distribution<float> ux(0, kCols * kSize), uy(0, kRows * kSize);
    for (int i = 0; i < kQueries; ++i) points.insert(points.end(), {ux(rng), uy(rng), 0.f});
  }
  ~MapFixture() {
    // The map is released while it still points to its scene; the pointer is cleared only
    // afterwards. grid_read ends in the same order.
    map.release();
    map.scene = nullptr;
  }
};

// Built on first use and kept until the program exits, so the benchmarks run against one map and
// see any state an earlier one left in it.
MapFixture& fixture() {
  static MapFixture f;
  return f;
}

void find_tree(benchmark::State& state) {
  MapFixture& f = fixture();
  for (auto _ : state)
    for (int i = 0; i < kQueries; ++i)
      benchmark::DoNotOptimize(f.map.find_object_at(f.points[3 * i], f.points[3 * i + 1], 0));
}

// The plain alternative: tests the boxes in list order and returns the first hit, or null if none
// contains the point. Bounds are inclusive on both sides, so a point on a shared edge goes to the
// node earlier in the list. Evenly spread points make it test about half of the 1,000 nodes on
// average.
CityMapNode* scan(CityMap& map, float x, float y, float z) {
  for (CityMapNode* n : map.nodes)
    if (x >= n->box[0] && y >= n->box[1] && z >= n->box[2] && x <= n->box[3] && y <= n->box[4] && z <= n->box[5])
      return n;
  return nullptr;
}

void find_scan(benchmark::State& state) {
  MapFixture& f = fixture();
  for (auto _ : state)
    for (int i = 0; i < kQueries; ++i) benchmark::DoNotOptimize(scan(f.map, f.points[3 * i], f.points[3 * i + 1], 0));
}

void pick_tree(benchmark::State& state) {
  MapFixture& f = fixture();
  for (auto _ : state)
    for (int i = 0; i < kQueries; ++i) {
      // Both results are reset for each query, so nothing carries over from the previous one.
      CityMapNode* node = nullptr;
      SceneSector* sector = nullptr;
      benchmark::DoNotOptimize(f.map.pick_object(node, sector, &f.points[size_t(3 * i)]));
    }
}

// Does the pick in two linear steps: the node by scan, then its sectors until one contains the
// point.
void pick_scan(benchmark::State& state) {
  MapFixture& f = fixture();
  for (auto _ : state)
    for (int i = 0; i < kQueries; ++i) {
      const float* p = &f.points[size_t(3 * i)];
      CityMapNode* n = scan(f.map, p[0], p[1], p[2]);
      // Sectors count from 1. The test of n ends the loop at once when the scan found no node.
      for (i32 s = 1; n && s <= n->sector_count(); ++s)
        if (n->get_sector(s)->area_contains(p[0], p[1], p[2])) {
          benchmark::DoNotOptimize(s);
          break;
        }
    }
}

void tree_build(benchmark::State& state) {
  MapFixture& f = fixture();
  for (auto _ : state) {
    // Dropping the old tree first makes each iteration start without one; the drop is timed along
    // with the build. The last iteration leaves a built tree in the shared fixture.
    f.map.drop_node_tree();
    f.map.build_node_tree();
  }
}

// The grid file is made once and shared, so grid_read and grid_plain work on identical bytes.
kvtools::Bytes& grid_bytes() {
  static kvtools::Bytes bytes = [] {
    kvtools::GridFileDef d;
    d.width = d.height = kGrid;
    d.textures = {"grass", "road", "sand"};
    for (int x = 0; x < kGrid; ++x)
      for (int y = 0; y < kGrid; ++y) {
        kvtools::GridPointDef& p = kvtools::grid_point(d, x, y);
        p.present = true;
        p.height = (x * 7 + y * 3) % 64;
        // The second texture alternates every 8 cells along x and the third every 16 along y. The
        // point at x = 10, y = 20 gets {1, 2, 3, 0}, and its height is (70 + 60) % 64 = 2.
        p.texture_index = {1, (x / 8) % 2 ? 2 : 0, (y / 16) % 2 ? 3 : 0, 0};
        p.layer2_alpha_complement = {0, 128, 255, 64};
      }
    return kvtools::make_grid_file(d);
  }();
  return bytes;
}

void grid_read(benchmark::State& state) {
  const kvtools::Bytes& bytes = grid_bytes();
  // A scene and map of its own, so the extra node does not disturb the fixture's 1,000.
  Scene scene;
  scene.init();
  CityMap map;
  map.scene = &scene;
  map.cell_size = 128;
  CityMapNode* node = map.get_node(map.add_nodes(1));
  // The node's grid size agrees with the file from grid_bytes and with the buffers set up in the
  // loop; all three come from kGrid.
  node->grid_width = node->grid_height = kGrid;
  node->set_sector_name(node->add_sector(), "Default scene sector");
  for (auto _ : state) {
    // New buffers for every read, so their setup counts towards the game's time, whereas
    // grid_plain reuses one buffer.
    Plasma heights, alphas;
    heights.init(kGrid, kGrid, 0);
    alphas.init(kGrid, kGrid, 0);
    GridColumns<GridPointGr2> grid;
    benchmark::DoNotOptimize(node->read_grid_gr2(bytes.data(), u32(bytes.size()), heights, alphas, grid));
    grid_cells_clear();
  }
  map.release();
  map.scene = nullptr;
}

// The same bytes: the head skipped, the planes decoded into one buffer.
void grid_plain(benchmark::State& state) {
  const kvtools::Bytes& bytes = grid_bytes();
  // Points, not cells: 257 x 257 = 66,049 values a plane.
  const u32 n = (kGrid + 1) * (kGrid + 1);
  std::vector<u8> plane(n);
  // 222 bytes in all. It must agree with the file grid_bytes makes, since the first plane is
  // decoded from this offset.
  const size_t head = 10 + 16 + 4 + 3 * 64;
  for (auto _ : state) {
    size_t at = head;
    // The planes lie back to back and their encoded lengths vary, so each one's start is known
    // only after decoding the one before; used gives the step. Each plane overwrites the last in
    // the buffer.
    for (int k = 0; k < 32; ++k) {
      u32 used = 0;
      Rle::decode(bytes.data() + at, u32(bytes.size() - at), plane.data(), n, 0xFF, &used);
      at += used;
    }
    benchmark::DoNotOptimize(plane.data());
  }
}

}  // namespace

int main(int argc, char** argv) {
  install_seams();
  benchmark::AddCustomContext("measures",
                              "scene map node lookups and picking against a linear scan; tree build; grid reading");
  benchmark::RegisterBenchmark("find/tree", find_tree)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("find/scan", find_scan)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("pick/tree", pick_tree)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("pick/scan", pick_scan)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("tree/build", tree_build)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("grid/read", grid_read)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("grid/plain", grid_plain)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  kvbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nscene map time / plain time (below 1: the map is faster)\n");
  reporter.print_ratio("find_object_at, 1,000 queries, 1,000 nodes (us)", "find/tree", "find/scan", 2);
  reporter.print_ratio("pick_object, 1,000 queries (us)", "pick/tree", "pick/scan", 2);
  // Shows how soon a build pays off: a value of 0.5 would mean that building the tree costs as
  // much as 500 find queries.
  reporter.print_ratio("tree build / 1,000 find queries (us)", "tree/build", "find/tree", 2);
  reporter.print_ratio("reading a 256 x 256 .gr2 grid / plain decode (ms)", "grid/read", "grid/plain", 2);
  const double finds = reporter.times["find/tree"];
  // The time is in microseconds, as registered, for kQueries lookups. If a pass took 50, this
  // would print 1000 / 0.05 = 20,000 queries per millisecond. A zero time is skipped to avoid
  // dividing by it.
  if (finds > 0) std::printf("  find_object_at queries per millisecond: %.0f\n", kQueries / (finds / 1000.0));
  const double picks = reporter.times["pick/tree"];
  if (picks > 0) std::printf("  pick_object queries per millisecond: %.0f\n", kQueries / (picks / 1000.0));
  benchmark::Shutdown();
  return 0;
}
