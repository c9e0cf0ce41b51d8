// Speed of what the navigation mesh answers often: locating a point on the
// mesh (the tree against a scan of every polygon), the nearest polygon, and
// the spatial index's rectangle and nearest queries against a scan of every
// rectangle. Each reports the ratio of its time to the plain scan's.
//
// The mesh: a 2,000-unit square with 20 x 20 square holes, triangulated
// (about 2,400 triangles), and the same merged into convex polygons (about
// 1,100).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <vector>

#include "bench_main.h"
#include "core/dyn_array.h"
#include "path/nav_mesh.h"
#include "path/spatial_index.h"

namespace {

// A linear congruential generator whose arithmetic wraps modulo 2^32, so a given seed repeats the
// same inputs on every run.
struct Rng {
  u32 seed;
  u32 next() { return seed = seed * 1664525u + 1013904223u; }
  // Dropping the low 8 bits leaves 24, which a float holds exactly, so the result runs from 0 up
  // to but not including 1.
  float unit() { return float(next() >> 8) / float(1 << 24); }
};

void build(NavMesh& mesh) {
  // pitch is 100, so each 100-unit cell holds one 40-unit hole set 30 units in from its sides; the
  // last hole spans 1930 to 1970 and none touches the border.
  const i32 side = 2000, holes = 20, pitch = side / holes;
  mesh.add_point(0, 0, 0);
  mesh.add_point(side, 0, 0);
  mesh.add_point(side, side, 0);
  mesh.add_point(0, side, 0);
  // Points count from 1, and i % 4 + 1 closes the outline: 1-2, 2-3, 3-4, 4-1.
  for (i32 i = 1; i <= 4; ++i) mesh.add_path_line(i, i % 4 + 1);
  for (i32 gy = 0; gy < holes; ++gy)
    for (i32 gx = 0; gx < holes; ++gx) {
      i32 b = mesh.add_block(), x = gx * pitch + 30, y = gy * pitch + 30;
      // The corners run the opposite way round to the outer square's points.
      mesh.add_block_corner(b, x, y, 0);
      mesh.add_block_corner(b, x, y + 40, 0);
      mesh.add_block_corner(b, x + 40, y + 40, 0);
      mesh.add_block_corner(b, x + 40, y, 0);
    }
  mesh.triangulate(0);
}

NavMesh& triangles() {
  static NavMesh* m = [] {
    auto* mesh = new NavMesh;
    build(*mesh);
    return mesh;
  }();
  return *m;
}

// Merging changes a mesh in place, so this builds its own instead of reusing the one from
// triangles(). Each pass returns non-zero while there may be more to merge. Like triangles(), it
// is built on the first call and kept until exit, outside the timed loops.
NavMesh& merged() {
  static NavMesh* m = [] {
    auto* mesh = new NavMesh;
    build(*mesh);
    while (mesh->merge_polygons(0)) {
    }
    return mesh;
  }();
  return *m;
}

std::vector<std::pair<float, float>> points(size_t n, u32 seed) {
  Rng rng{seed};
  std::vector<std::pair<float, float>> out(n);
  for (auto& p : out) p = {rng.unit() * 2000, rng.unit() * 2000};
  return out;
}

// The steady clock never steps backwards, so a difference is never negative.
double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// Both ways over the same work, each timed on its own; the counters give
// the rates and the ratio of the first's time to the second's.
template <typename Fast, typename Plain>
void compare(benchmark::State& state, size_t per_round, Fast fast, Plain plain) {
  // The two ways alternate within each iteration, so slow drift in machine speed falls on both.
  // The time the library reports covers the pair together; only the counters tell them apart. With
  // 2 ms for fast and 10 ms for plain the ratio is 0.2, and below 1 the first way wins.
  double fast_s = 0, plain_s = 0;
  size_t done = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    fast();
    fast_s += seconds_since(t0);
    t0 = std::chrono::steady_clock::now();
    plain();
    plain_s += seconds_since(t0);
    done += per_round;
  }
  state.counters["per_s"] = double(done) / fast_s;
  state.counters["scan_per_s"] = double(done) / plain_s;
  state.counters["ratio"] = fast_s / plain_s;
}

// Polygon ids run from 1 to polygon_count(), which leaves 0 free to mean that no polygon contains
// the point.
i32 scan_find(NavMesh& mesh, float x, float y) {
  for (i32 i = mesh.polygon_count(); i >= 1; --i)
    if (mesh.polygon(i)->contains(x, y, 0, false)) return i;
  return 0;
}

i32 scan_nearest(NavMesh& mesh, i32 x, i32 y) {
  i32 best = 0;
  double d = 0;
  for (i32 i = 1; i <= mesh.polygon_count(); ++i) {
    double e = mesh.polygon(i)->edge_distance(float(x), float(y));
    // !best takes the first polygon whatever its distance, so d needs no large starting value. The
    // strict comparison keeps the lowest id on a tie, and 0 comes back only for an empty mesh.
    if (!best || e < d) best = i, d = e;
  }
  return best;
}

void find_polygon(benchmark::State& state, NavMesh& mesh) {
  auto list = points(1000, 5);
  // The tree is built before the checks and the timing, so its cost is not in the ratio.
  mesh.build_tree();
  state.counters["polygons"] = mesh.polygon_count();
  // The mesh around its 400 blocks, and the tree finding each point the
  // scan finds (the blocks cover 16 % of the square).
  kvbench::expect_setup("the mesh's polygons", mesh.polygon_count(), 400);
  i32 same = 0, located = 0;
  for (auto [x, y] : list) {
    const i32 found = scan_find(mesh, x, y);
    located += found ? 1 : 0;
    // Only success is compared, not the id, since a point on a shared edge can belong to more than
    // one polygon.
    same += found && mesh.find_polygon(x, y, 0) != 0 ? 1 : 0;
  }
  kvbench::expect_setup("the points located by the scan", located, double(list.size()), 0.75);
  kvbench::expect_setup("the scan's points the tree locates", same, located);
  compare(
      state, list.size(),
      [&] {
        for (auto [x, y] : list) benchmark::DoNotOptimize(mesh.find_polygon(x, y, 0));
      },
      [&] {
        for (auto [x, y] : list) benchmark::DoNotOptimize(scan_find(mesh, x, y));
      });
}

void BM_FindPolygonTriangles(benchmark::State& state) { find_polygon(state, triangles()); }
void BM_FindPolygonMerged(benchmark::State& state) { find_polygon(state, merged()); }

void BM_FindPolygonWithRadius(benchmark::State& state) {
  NavMesh& mesh = merged();
  auto list = points(1000, 6);
  for (auto _ : state)
    for (auto [x, y] : list) benchmark::DoNotOptimize(mesh.find_polygon(x, y, 8));
  state.SetItemsProcessed(i64(state.iterations()) * i64(list.size()));
}

// 300 points rather than 1,000, as the scan measures the edge distance of every polygon for each
// point.
void BM_NearestPolygon(benchmark::State& state) {
  NavMesh& mesh = merged();
  auto list = points(300, 7);
  compare(
      state, list.size(),
      [&] {
        for (auto [x, y] : list) benchmark::DoNotOptimize(mesh.nearest_polygon(i32(x), i32(y)));
      },
      [&] {
        for (auto [x, y] : list) benchmark::DoNotOptimize(scan_nearest(mesh, i32(x), i32(y)));
      });
}

// 20,000 rectangles of up to 60 units over a 4,000-unit square, cells of 64.
struct Rects {
  SpatialIndex index;
  std::vector<std::array<i32, 4>> list;
  Rects() {
    index.init(4000, 4000, 64);
    Rng rng{9};
    for (u32 i = 0; i < 20000; ++i) {
      i32 x = i32(rng.next() % 4000), y = i32(rng.next() % 4000);
      // Widths and heights are 0 to 59, so a rectangle can shrink to a line or a point. Braces
      // evaluate left to right, which fixes the order of the random draws.
      std::array<i32, 4> r{x, y, x + i32(rng.next() % 60), y + i32(rng.next() % 60)};
      list.push_back(r);
      // Keys start at 1, so list entry i is key i + 1 in the index.
      index.add(SpatialKey{i + 1, 0}, r[0], r[1], r[2], r[3]);
    }
  }
};

Rects& rects() {
  static Rects* r = new Rects;
  return *r;
}

void BM_SpatialQueryRect(benchmark::State& state) {
  Rects& r = rects();
  auto list = points(500, 8);
  DynArray out(sizeof(SpatialKey), 64);
  std::vector<u32> plain;
  compare(
      state, list.size(),
      [&] {
        for (auto [x, y] : list) {
          // Each query starts from an empty result; without this the matches would pile up across
          // queries. The scan clears its vector for the same reason, and that keeps its capacity.
          out.clear(0);
          benchmark::DoNotOptimize(r.index.query_rect(out, i32(x), i32(y), i32(x) + 100, i32(y) + 100));
        }
      },
      [&] {
        for (auto [x, y] : list) {
          plain.clear();
          for (u32 i = 0; i < r.list.size(); ++i) {
            const auto& q = r.list[i];
            if (rect_overlap(q[0], q[1], q[2], q[3], i32(x), i32(y), i32(x) + 100, i32(y) + 100)) plain.push_back(i);
          }
          benchmark::DoNotOptimize(plain.data());
        }
      });
}

void BM_SpatialFindNearest(benchmark::State& state) {
  Rects& r = rects();
  auto list = points(500, 10);
  SpatialKey keys[4];
  std::vector<std::pair<i32, u32>> plain;
  compare(
      state, list.size(),
      [&] {
        for (auto [x, y] : list) benchmark::DoNotOptimize(r.index.find_nearest(keys, i32(x), i32(y), 4, 0));
      },
      [&] {
        for (auto [x, y] : list) {
          plain.clear();
          for (u32 i = 0; i < r.list.size(); ++i) {
            const auto& q = r.list[i];
            // The gap on each axis, 0 when the point lies within the span. For a span of 10 to 30,
            // x = 5 gives 5, x = 20 gives 0 and x = 40 gives 10. The larger of the two gaps is the
            // distance.
            i32 gx = std::max({q[0] - i32(x), i32(x) - q[2], 0}), gy = std::max({q[1] - i32(y), i32(y) - q[3], 0});
            plain.push_back({std::max(gx, gy), i});
          }
          // Only the four nearest are put in order, matching the four keys asked of the index;
          // pairs compare by distance first, then by list position.
          std::partial_sort(plain.begin(), plain.begin() + 4, plain.end());
          benchmark::DoNotOptimize(plain.data());
        }
      });
}

// Benchmarks run in the order registered, and those on merged() share one mesh, so
// BM_FindPolygonMerged has built its tree before the next two run. Each time shown is for a whole
// list of points, not one query.
BENCHMARK(BM_FindPolygonTriangles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindPolygonMerged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindPolygonWithRadius)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NearestPolygon)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpatialQueryRect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpatialFindNearest)->Unit(benchmark::kMillisecond);

}  // namespace

KV_BENCHMARK_MAIN(
    "navigation-mesh point location, nearest polygon and spatial-index queries, each against a scan of every polygon "
    "or rectangle as a ratio");
