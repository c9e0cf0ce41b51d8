// Reading a city file: a version-33 file of a 128 x 128-tile city with
// 1,000 decor, 200 city boxes and 500 walker emitters, read by the game's
// reader (parsed whole, then applied with the game's flags to a city of
// that size) against reading the same bytes plainly; the parse alone is
// reported too (ratios printed at the end).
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
#include "lib/scene_map_source.h"
#include "lib/set_writer.h"
#include "lib/table_csv.h"
#include "platform/file_io.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/city_file.h"

namespace fs = std::filesystem;

namespace {

constexpr i32 kTiles = 128;
fs::path load_dir;
u16 load_city = 0;

void load_put(const std::string& path, const std::vector<u8>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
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
  for (const auto& [file, bytes] :
       kvtools::make_scene_map_archives(kvtools::blank_scene_map("HARBOUR", kTiles, kTiles)))
    load_put("MAP/HARBOUR/" + file, bytes);
  game_set.init();
  game_set.open_set(game_set.find_set("STD"));
  country_res.init();
  city_res.init();
  const std::string constants =
      "{CITY}\n[RENTINX]5\n{DEMAND}\n[AVEORAT]60\n[MULTIEF]2\n[MAXADDDE]10\n{MOUSELIM}\n[scoffset]128/512\n"
      "{GAMEPLAY}\n[MCOUNTER]10\n";
  game_play_res.parse(constants.c_str(), u32(constants.size()), "bench");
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
                              "and 500 emitters, against reading its bytes plainly (ratios printed at the end)");
  write_load_world();
  benchmark::RegisterBenchmark("city_file/read", read_game)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("city_file/parse", read_parse)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("city_file/plain", read_plain)->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  kvbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [&](const char* what, const char* a, const char* b) {
    const double ta = reporter.times[a], tb = reporter.times[b];
    if (ta > 0 && tb > 0) std::printf("  %-44s %10.3f / %10.3f = %.1f\n", what, ta, tb, ta / tb);
  };
  std::printf("\nreader time / plain time (above 1: the plain read is faster)\n");
  ratio("CityFile::read, game flags (us)", "city_file/read", "city_file/plain");
  ratio("the parse alone (us)", "city_file/parse", "city_file/plain");
  city_box_array.deinit();
  city_array.deinit();
  fs::remove_all(load_dir);
  benchmark::Shutdown();
  return 0;
}
