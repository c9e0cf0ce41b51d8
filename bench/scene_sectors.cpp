// Speed of what the scene runs every frame or on every change:
// - Scene::find_sectors_at over 2,000 sectors (a city of tiles and
//   interiors) against a plain scan of the sector list, in queries per
//   millisecond, and the tree rebuild as a multiple of one pass of 1,000
//   queries;
// - SceneSector::light_plane on a 20,000-vertex mesh with eight point
//   lights, in vertices per millisecond, against painting the base colour
//   alone (no usable light).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "scene/light3d.h"
#include "scene/scene.h"
#include "scene/scene_sector.h"

namespace {

constexpr int kSectors = 2000;
constexpr int kQueries = 1000;
constexpr int kVertices = 20000;

// Terrain tiles of 200 units on a 40 x 40 grid, and 400 building interiors
// of random size standing on them.
void fill_city(Scene& s) {
  std::mt19937 rng(28);
  std::uniform_real_distribution<float> at(0, 8000), size(20, 120);
  for (int i = 0; i < 1600; ++i) {
    const float x = float(i % 40) * 200, y = float(i / 40) * 200;
    const float b[6] = {x, y, -10, x + 200, y + 200, 10};
    s.add_sector()->init(b);
  }
  for (int i = 1600; i < kSectors; ++i) {
    const float x = at(rng), y = at(rng), w = size(rng), d = size(rng);
    const float b[6] = {x, y, 0, x + w, y + d, 60};
    s.add_sector()->init(b);
  }
}

const std::vector<BoundBox>& query_points() {
  static const std::vector<BoundBox> q = [] {
    std::vector<BoundBox> out;
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> at(0, 8000), z(0, 30);
    for (int i = 0; i < kQueries; ++i) {
      BoundBox b;
      b.min = b.max = Vector3(at(rng), at(rng), z(rng));
      out.push_back(b);
    }
    return out;
  }();
  return q;
}

std::map<std::string, double> results;

void BM_FindSectorsTree(benchmark::State& state) {
  Scene s;
  s.init();
  fill_city(s);
  s.build_sector_tree();
  const auto& q = query_points();
  i64 found = 0;
  for (auto _ : state)
    for (const BoundBox& b : q) {
      i32 n = 0;
      benchmark::DoNotOptimize(s.find_sectors_at(b, &n));
      found += n;
    }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(BM_FindSectorsTree);

void BM_FindSectorsPlainScan(benchmark::State& state) {
  Scene s;
  s.init();
  fill_city(s);
  const auto& q = query_points();
  std::vector<SceneSector*> hits;
  hits.reserve(kSectors);
  for (auto _ : state)
    for (const BoundBox& b : q) {
      hits.clear();
      for (SceneSector* sector : s.sectors)
        if (sector->box.intersects(b)) hits.push_back(sector);
      benchmark::DoNotOptimize(hits.data());
    }
  state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(BM_FindSectorsPlainScan);

void BM_SectorTreeRebuild(benchmark::State& state) {
  Scene s;
  s.init();
  fill_city(s);
  for (auto _ : state) {
    s.free_sector_tree();
    s.build_sector_tree();
    benchmark::DoNotOptimize(s.sector_tree);
  }
}
BENCHMARK(BM_SectorTreeRebuild);

// A 20,000-vertex grid of format 1 facing up, and a sector with eight point
// lights above it (or none).
struct LitMesh {
  explicit LitMesh(bool with_lights) {
    plane.init(kVertices, 0, 1, 1);
    auto* v = plane.vertex_records<PlaneVertex1>();
    for (int i = 0; i < kVertices; ++i)
      v[i] = PlaneVertex1{{float(i % 200) * 10, float(i / 200) * 10, 0}, {0, 0, 1}, 0xFF000000u, 0, 0};
    if (!with_lights) return;
    for (int k = 0; k < 8; ++k) {
      Light3D* l = sector.add_light();
      l->set_type(Light3D::kPoint);
      l->position = Vector3(float(k % 4) * 500 + 250, float(k / 4) * 500 + 250, 80);
      l->range = 600;
      l->intensity = 0.8f;
      l->invalidate();
    }
  }
  Plane plane{1, 0};
  SceneSector sector;
};

void BM_LightPlane(benchmark::State& state) {
  LitMesh m(state.range(0) != 0);
  for (auto _ : state) m.sector.light_plane(&m.plane, 0x00303030);
  state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_LightPlane)->Arg(8)->Arg(0);

class Collect : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration) results[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Collect reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double tree = results["BM_FindSectorsTree"], plain = results["BM_FindSectorsPlainScan"];
  const double rebuild = results["BM_SectorTreeRebuild"];
  const double lit = results["BM_LightPlane/8"], paint = results["BM_LightPlane/0"];
  if (tree > 0 && plain > 0)
    std::printf("find_sectors_at: %.0f queries/ms (plain scan %.0f), the scan costs %.1fx the tree\n",
                kQueries / tree * 1e6, kQueries / plain * 1e6, plain / tree);
  if (tree > 0 && rebuild > 0)
    std::printf("tree rebuild over %d sectors: %.2fx one pass of %d queries\n", kSectors, rebuild / tree, kQueries);
  if (lit > 0 && paint > 0)
    std::printf("light_plane, 8 point lights: %.0f vertices/ms (%.1fx the base-colour paint)\n", kVertices / lit * 1e6,
                lit / paint);
  benchmark::Shutdown();
  return 0;
}
