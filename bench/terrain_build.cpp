// The terrain of one 128 x 128-cell ".gr2" node of 16 sectors (plain,
// two-texture, overlay and subdivided cells): building the sector meshes
// and writing their cache, against loading that cache; the cache's atomic
// commit alone; vertices built per millisecond (ratios printed at the end).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_main.h"
#include "core/plasma.h"
#include "lib/grid_writer.h"
#include "mesh/plane.h"
#include "platform/file_io.h"
#include "scene/scene.h"
#include "scene/scene_sector.h"
#include "world/city/city_map.h"
#include "world/city/scene_grid.h"

namespace {

// kCells must divide evenly by kSide: 128 / 4 gives the 32-cell span that maps a cell to its
// sector.
constexpr int kCells = 128, kSide = 4;  // 4 x 4 sectors of 32 x 32 cells
constexpr const char* kCache = "MAP\\BENCH\\N.pln";

kvtools::Bytes terrain_grid_bytes() {
  kvtools::GridFileDef d;
  d.width = d.height = kCells;
  d.repeat = 4;
  d.textures = {"grass", "road", "sand", "rock"};
  for (int s = 0; s < kSide * kSide; ++s) d.sector_names.push_back("S" + std::to_string(s + 1));
  const int span = kCells / kSide;
  // Runs to kCells inclusive, since 128 cells need 129 points a side; the last row and column only
  // close the outermost cells.
  for (int x = 0; x <= kCells; ++x)
    for (int y = 0; y <= kCells; ++y) {
      kvtools::GridPointDef& p = kvtools::grid_point(d, x, y);
      // A repeatable sawtooth from 0 to 63, so every run builds the same ground: x = 10, y = 5
      // gives 85 % 64 = 21.
      p.height = (x * 7 + y * 3) % 64;
      p.red = p.green = p.blue = 200;
      // Without this stop, x = 128 would give a sector column of 4, one past the last.
      if (x == kCells || y == kCells) continue;  // corners only
      p.present = true;
      // Sector numbers start at 1 and run along x first: cell x = 40, y = 70 gives 1 + 2 * 4 + 1 =
      // 10, which is "S10".
      p.sector_index = 1 + (y / span) * kSide + x / span;
      // A mix of cells: plain, two textures, overlays, subdivided.
      switch ((x + 3 * y) % 8) {
        case 1:
        case 2:
          p.texture_index = {1, 2, 0, 0};
          p.layer2_alpha_complement = {0, 128, 255, 64};
          break;
        case 3:
          p.texture_index = {1, 0, 3, 4};
          p.layer3_alpha = {200, 0, 100, 255};
          p.layer4_alpha = {0, 60, 255, 120};
          break;
        case 4:
          // Holds for a quarter of the cells that get here, such as x = 3, y = 3, so 512 of the
          // 16,384 cells are subdivided. The rest fall through to the plain case.
          if ((x / 2 + y) % 4 == 0) {
            p.texture_index = {3, 0, 0, 0};
            p.subdivision = 2;
            p.samples.assign(25, kvtools::GridSampleDef{200, 190, 180, unsigned(p.height)});
            break;
          }
          [[fallthrough]];
        default:
          p.texture_index = {1, 0, 0, 0};
      }
    }
  return kvtools::make_grid_file(d);
}

// Holds the node and the decoded grid for all three benchmarks, and owns the temporary folder they
// work in.
struct TerrainFixture {
  Scene scene;
  CityMap map;
  CityMapNode* node = nullptr;
  Plasma heights, alphas;
  GridColumns<GridPointGr2> grid;
  std::string dir;
  i64 vertices = 0;

  TerrainFixture() {
    // The process id keeps runs going on at the same time out of each other's folder.
    dir = (std::filesystem::temp_directory_path() / ("kv_bench_terrain_" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir + "/MAP/BENCH");
    // kCache is a relative path, so the working folder has to change before the first build writes
    // the cache.
    if (chdir(dir.c_str()) != 0) std::perror(dir.c_str());
    scene.init();
    map.scene = &scene;
    map.cell_size = 128;
    std::snprintf(map.map_name, sizeof map.map_name, "BENCH");
    node = map.get_node(map.add_nodes(1));
    std::snprintf(node->name, sizeof node->name, "N");
    node->grid_width = node->grid_height = kCells;
    node->set_sector_name(node->add_sector(), "Default scene sector");
    // The same names as the grid's sector_names, added after the default sector.
    for (int s = 0; s < kSide * kSide; ++s)
      node->set_sector_name(node->add_sector(), ("S" + std::to_string(s + 1)).c_str());
    const kvtools::Bytes bytes = terrain_grid_bytes();
    heights.init(kCells, kCells, 0);
    alphas.init(kCells, kCells, 0);
    if (node->read_grid_gr2(bytes.data(), u32(bytes.size()), heights, alphas, grid) != 1)
      std::fprintf(stderr, "terrain_build: the grid did not read\n");
    // This first build also writes the cache file, so cache_load and commit have one to read even
    // when a filter leaves out terrain/build.
    node->build_terrain_gr2(heights, alphas, grid, kCache);
    // Sectors count from 1, and one without a main plane adds nothing to the total.
    for (i32 s = 1; s <= node->sector_count(); ++s)
      if (const Plane* p = node->get_sector(s)->main_plane) vertices += p->vertex_count;
  }
  ~TerrainFixture() {
    grid_cells_clear();
    // The map is released while the scene it points to still exists; only then is the pointer
    // cleared.
    map.release();
    map.scene = nullptr;
    // With an error code, remove_all reports a failure there instead of throwing out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

// Built on the first call and then shared, so the setup runs once however often the library calls
// a benchmark function.
TerrainFixture& fixture() {
  static TerrainFixture f;
  return f;
}

// Each pass starts from the same decoded heights, alphas and grid, and its time includes writing
// the cache.
void build(benchmark::State& state) {
  TerrainFixture& f = fixture();
  for (auto _ : state) f.node->build_terrain_gr2(f.heights, f.alphas, f.grid, kCache);
}

void cache_load(benchmark::State& state) {
  TerrainFixture& f = fixture();
  for (auto _ : state) benchmark::DoNotOptimize(f.node->load_terrain_cache(kCache));
}

void commit(benchmark::State& state) {
  // Called only for its effects: the working folder is set and the cache file exists before it is
  // read below.
  fixture();
  std::vector<u8> bytes;
  plat::read_whole_file(kCache, bytes);
  // Writes back the bytes just read, so the cache keeps its content for later loads.
  for (auto _ : state) benchmark::DoNotOptimize(plat::write_file_atomic(kCache, bytes.data(), bytes.size()));
  state.counters["bytes"] = double(bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  install_seams();
  benchmark::AddCustomContext("measures",
                              "building a 128 x 128-cell .gr2 node's terrain against loading its cache; the atomic "
                              "commit of the cache");
  // All three report in milliseconds, which the units printed below rely on.
  benchmark::RegisterBenchmark("terrain/build", build)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("terrain/cache_load", cache_load)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("terrain/commit", commit)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  kvbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // These keys must match the registered names; the checks for > 0 below drop the lines of
  // benchmarks that gave no time.
  const double built = reporter.times["terrain/build"], loaded = reporter.times["terrain/cache_load"];
  std::printf("\nbuild time / cache load time (the cache should be at least 5 times faster)\n");
  if (built > 0 && loaded > 0)
    std::printf("  %-48s %10.3f / %10.3f = %.2f\n", "128 x 128 cells, 16 sectors (ms)", built, loaded, built / loaded);
  // The vertex total was counted once in the fixture, as each build has the same input: 40,000
  // vertices in 20 ms would print 2,000.
  if (built > 0)
    std::printf("  vertices built per millisecond: %.0f (%lld vertices)\n", double(fixture().vertices) / built,
                static_cast<long long>(fixture().vertices));
  const double commit_time = reporter.times["terrain/commit"];
  if (commit_time > 0) std::printf("  atomic commit of the cache: %.3f ms\n", commit_time);
  benchmark::Shutdown();
  return 0;
}
