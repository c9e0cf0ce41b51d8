// Loading a city: a version-33 file of a 128 x 128-tile city with 1,000
// decor, 200 city boxes and 500 walker emitters, read by the game's reader
// (parsed whole, then applied with the game's flags to a city of that size)
// against reading the same bytes plainly, the parse alone reported too; and
// `CityArray::add` of that city on a scene map of four 128 x 128-cell nodes
// holding 20,000 decor map objects, with its terrain and road caches
// current, against reading every file it reads plainly, and its first load
// with the terrain build (ratios printed at the end).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_main.h"
#include "core/game_set.h"
#include "game/tables/city_res.h"
#include "game/tables/country_res.h"
#include "game/tables/game_play_res.h"
#include "lib/city_file_writer.h"
#include "lib/content_build.h"
#include "lib/dbf_writer.h"
#include "lib/grid_writer.h"
#include "lib/map_item_text_writer.h"
#include "lib/res_writer.h"
#include "lib/scene_map_source.h"
#include "lib/set_writer.h"
#include "lib/table_csv.h"
#include "platform/file_io.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/city_file.h"
#include "world/city/city_map.h"
#include "world/city/decor.h"
#include "world/city/map_item.h"
#include "world/city/map_item_res.h"

namespace fs = std::filesystem;

namespace {

constexpr i32 kTiles = 128;
constexpr int kNodeCells = 128, kNodeSide = 4;  // 4 x 4 sectors of 32 x 32 cells a node
constexpr int kObjectsPerNode = 5000;
fs::path load_dir;
u16 load_city = 0;
CityFile* load_file = nullptr;

void load_put(const std::string& path, const std::vector<u8>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// One node: 128 x 128 cells of layered ground in 16 sectors, and its
// share of the decor.
kvtools::SceneMapNodeSource load_node(const std::string& name, double x, double y) {
  kvtools::SceneMapNodeSource n;
  const double side = kNodeCells * 128.0;
  n.node = {name, x, y, 0, true, side, side};
  n.script.grid_width = n.script.grid_height = kNodeCells;
  n.script.sectors.push_back({"Default scene sector", 0, int(side), 0, int(side), 0, 0});
  const int span = kNodeCells / kNodeSide;
  for (int s = 0; s < kNodeSide * kNodeSide; ++s) {
    const int sx = s % kNodeSide, sy = s / kNodeSide;
    n.script.sectors.push_back({"S" + std::to_string(s + 1), sx * span * 128, (sx + 1) * span * 128, sy * span * 128,
                                (sy + 1) * span * 128, 0, 0});
  }
  for (int i = 0; i < kObjectsPerNode; ++i) {
    kvtools::SceneObjectDef o;
    o.prefix = "OBJECT\\DECOR\\BENCHTREE";
    o.x = 64 + (i % 71) * 230;
    o.y = 64 + (i / 71) * 230;
    o.heading = i % 360;
    n.script.objects.push_back(o);
  }
  n.has_ground = true;
  kvtools::GridFileDef& d = n.ground;
  d.width = d.height = kNodeCells;
  d.repeat = 4;
  d.textures = {"grass", "road", "sand", "rock"};
  for (int s = 0; s < kNodeSide * kNodeSide; ++s) d.sector_names.push_back("S" + std::to_string(s + 1));
  for (int gx = 0; gx <= kNodeCells; ++gx)
    for (int gy = 0; gy <= kNodeCells; ++gy) {
      kvtools::GridPointDef& p = kvtools::grid_point(d, gx, gy);
      p.height = (gx * 7 + gy * 3) % 64;
      p.red = p.green = p.blue = 200;
      if (gx == kNodeCells || gy == kNodeCells) continue;  // corners only
      p.present = true;
      p.sector_index = 1 + (gy / span) * kNodeSide + gx / span;
      p.texture_index = {1, u8((gx + gy) % 3 == 0 ? 2 : 0), 0, 0};
      p.layer2_alpha_complement = {0, 128, 255, 64};
    }
  return n;
}

// Harbourton's scene map of four nodes and the decor type its objects name.
void write_load_map() {
  kvtools::SceneMapSource map;
  map.name = "HARBOUR";
  map.cell_size = 128;
  // A world unit of the world file is 16 tiles of 256 units here.
  map.world_a = map.world_b = kTiles / 16.0;
  const double half = kNodeCells * 64.0;
  for (int n = 0; n < 4; ++n)
    map.nodes.push_back(load_node("N" + std::to_string(n + 1), half * (1 + 2 * (n % 2)), half * (1 + 2 * (n / 2))));
  for (const auto& [file, bytes] : kvtools::make_scene_map_archives(map)) load_put("MAP/HARBOUR/" + file, bytes);
  kvtools::MapItemText tree;
  tree.kind_name = "Normal Terrain Object";
  tree.type_name = "OBJECT\\DECOR\\BENCHTREE";
  tree.model_path = "ITEM\\OBJECT\\DECOR\\BENCHTREE.SMO";
  const std::string text = kvtools::make_map_item_text(tree);
  fs::create_directories("ITEM/OBJECT/DECOR");
  load_put("ITEM/OBJECT/CITY_pro.res", kvtools::make_res_lx({{"BENCHTREE", kvtools::Bytes(text.begin(), text.end())}}));
  load_put("ITEM/OBJECT/DECOR/BENCHTREE.SMO", {0});
}

void write_load_world() {
  static char dir_template[] = "/tmp/kv-city-load-XXXXXX";
  const char* dir = mkdtemp(dir_template);
  if (!dir || chdir(dir) != 0) std::abort();
  load_dir = dir;
  std::vector<kvtools::SetTable> tables;
  for (const char* name : {"COUNTRY", "CITY"})
    tables.push_back(
        {name, kvtools::make_dbf(kvtools::parse_table_csv(kvtools::read_text_file(
                   fs::path(KV_SOURCE_DIR) / "content/RESOURCE/STD.SET.d" / (std::string(name) + ".csv"))))});
  fs::create_directories("RESOURCE");
  fs::create_directories("MAP/HARBOUR");
  fs::create_directories("CITY");
  load_put("RESOURCE/STD.SET", kvtools::make_set("STD", "Standard", tables));
  write_load_map();
  game_set.init();
  game_set.open_set(game_set.find_set("STD"));
  country_res.init();
  city_res.init();
  const std::string constants =
      "{CITY}\n[RENTINX]5\n{DEMAND}\n[AVEORAT]60\n[MULTIEF]2\n[MAXADDDE]10\n{MOUSELIM}\n[scoffset]128/512\n"
      "{GAMEPLAY}\n[MCOUNTER]10\n";
  game_play_res.parse(constants.c_str(), u32(constants.size()), "bench");
  map_item_res.init();
  load_city = u16(city_array.add(kTiles, kTiles, 1));

  CityFileSections s;
  s.width = s.height = kTiles;
  for (u32 i = 0; i < s.corner_count(); ++i) s.heights.push_back(float(i % 97));
  s.palette = {{"grass", {1, 1, 0, 0}}, {"sand", {2, 2, 0, 0}}};
  s.corner_textures.assign(s.corner_count(), {1, 2, 0});
  // Decor of a model that is found at once: the reader's work, not the
  // disk's, is measured.
  for (i32 i = 0; i < 1000; ++i)
    s.decors.push_back({"MODEL\\EXTERIOR\\DECOR\\", "BENCHTREE", "", 0, 0, float(i), 5, 0, 0, 1, 0, {{"A", "B"}}});
  for (i32 i = 0; i < 200; ++i) s.boxes.push_back({float(i), 0, 0, float(i + 100), 100, 100});
  for (i32 i = 0; i < 500; ++i) s.emitters.push_back({float(i), 10, 100, 'r'});
  s.planes = {{1, 0, 0, 0}, {-1, 0, 0, 32768}};
  fs::create_directories("MODEL/EXTERIOR/DECOR");
  load_put("MODEL/EXTERIOR/DECOR/BENCHTREE.SMO", {0});
  load_put("CITY/BENCH.MAP", kvtools::write_city_file(s));
  static CityFile file;
  std::snprintf(file.path, sizeof file.path, "CITY\\BENCH.MAP");
  file.width = file.height = kTiles;
  load_file = &file;
}

// Takes a city away again, its contents and boxes with it; its decor.
i32 remove_city(i32 record) {
  City* city = city_array[record];
  const i32 decor = city->decor_count();
  city->unbuild_from_map();
  city_box_array.deinit();
  city_array.del(record);
  return decor;
}

// A city made (timed) and taken away (not timed).
i32 add_and_remove(benchmark::State& state) {
  const i32 record = city_array.add(kTiles, kTiles, 1, load_file);
  state.PauseTiming();
  const i32 decor = remove_city(record);
  state.ResumeTiming();
  return decor;
}

// The files the add reads, read plainly: the scene map's archives and
// caches, the decor types and model, and the city file.
void add_plain(benchmark::State& state) {
  std::vector<std::string> files;
  for (const char* folder : {"MAP/HARBOUR", "ITEM/OBJECT"})
    for (const auto& e : fs::recursive_directory_iterator(folder))
      if (e.is_regular_file()) files.push_back(e.path().string());
  files.push_back("CITY/BENCH.MAP");
  u64 total = 0;
  for (const std::string& f : files) total += fs::file_size(f);
  for (auto _ : state) {
    u32 sum = 0;
    for (const std::string& f : files) {
      std::vector<u8> bytes;
      plat::read_whole_file(f.c_str(), bytes);
      for (u8 b : bytes) sum += b;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["files"] = double(files.size());
  state.counters["bytes"] = double(total);
}

void add_cached(benchmark::State& state) {
  remove_city(city_array.add(kTiles, kTiles, 1, load_file));  // the caches are written
  i32 decor = 0;
  for (auto _ : state) decor = add_and_remove(state);
  state.counters["decor"] = decor;
}

// The first load: no terrain or road cache, the ground is built.
void add_first(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    for (const auto& e : fs::directory_iterator("MAP/HARBOUR"))
      if (e.path().extension() == ".pln" || e.path().extension() == ".ctr") fs::remove(e.path());
    state.ResumeTiming();
    add_and_remove(state);
  }
}

void read_game(benchmark::State& state) {
  CityFile f;
  std::snprintf(f.path, sizeof f.path, "CITY\\BENCH.MAP");
  for (auto _ : state) {
    city_box_array.deinit();
    city_array[load_city]->city_boxes.clear();
    benchmark::DoNotOptimize(f.read(*city_array[load_city], cityfile::kGameFlags));
  }
}

void read_parse(benchmark::State& state) {
  CityFile f;
  std::snprintf(f.path, sizeof f.path, "CITY\\BENCH.MAP");
  for (auto _ : state) {
    std::vector<u8> bytes;
    plat::read_whole_file("CITY\\BENCH.MAP", bytes);
    ByteReader r(bytes.data(), bytes.size());
    CityFileSections s;
    benchmark::DoNotOptimize(f.parse(r, s));
  }
}

void read_plain(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<u8> bytes;
    plat::read_whole_file("CITY\\BENCH.MAP", bytes);
    u32 sum = 0;
    for (u8 b : bytes) sum += b;
    benchmark::DoNotOptimize(sum);
  }
}

}  // namespace

int main(int argc, char** argv) {
  install_seams();
  benchmark::AddCustomContext("measures",
                              "reading a version-33 city file of a 128 x 128-tile city with 1,000 decor, 200 boxes "
                              "and 500 emitters, and adding that city on a map of four 128 x 128-cell nodes with "
                              "20,000 decor objects, against reading their files plainly (ratios printed at the end)");
  write_load_world();
  benchmark::RegisterBenchmark("city_file/read", read_game)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("city_file/parse", read_parse)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("city_file/plain", read_plain)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("city_add/cached", add_cached)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("city_add/first_load", add_first)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("city_add/plain", add_plain)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  kvbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nreader time / plain time (above 1: the plain read is faster)\n");
  reporter.print_ratio("CityFile::read, game flags (us)", "city_file/read", "city_file/plain");
  reporter.print_ratio("the parse alone (us)", "city_file/parse", "city_file/plain");
  reporter.print_ratio("CityArray::add, caches current (ms)", "city_add/cached", "city_add/plain");
  reporter.print_ratio("CityArray::add, terrain built (ms)", "city_add/first_load", "city_add/plain");
  reporter.print_ratio("first load / load with caches (ms)", "city_add/first_load", "city_add/cached");
  city_box_array.deinit();
  city_array.deinit();
  decor_array.deinit();
  map_item_array.deinit();
  map_item_res.deinit();
  decor_info_array.deinit();
  fs::remove_all(load_dir);
  benchmark::Shutdown();
  return 0;
}
