// The city's own work on a synthetic 256 x 256-tile city with a 256 x 256
// land value bitmap, 3,000 buildings of 1 x 1 to 3 x 3, 300 restaurants and
// 500 empty plots, each against the plain alternative (ratios printed at
// the end):
// - adding every occupier with its land value, against marking the tiles
//   and averaging the pixels of one decoded image;
// - the neighbourhood quality of every building, against a summed-area
//   table;
// - the daily demand pass (init_demand, restaurant_demand of every
//   restaurant, and the city's grouped pass), against grouping the
//   restaurants once;
// - the ground height and tilt under 2,000 points, against a plain bilinear
//   height lookup.
// Reading the bitmap once is measured too: the city keeps it decoded.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench_main.h"
#include "support/city_tables.h"
#include "core/misc.h"
#include "game/tables/game_play_res.h"
#include "lib/content_build.h"
#include "lib/dbf_writer.h"
#include "lib/image_writers.h"
#include "lib/scene_map_source.h"
#include "lib/set_writer.h"
#include "lib/table_csv.h"
#include "world/city/building.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/land_value.h"
#include "world/city/occupier_array.h"

namespace fs = std::filesystem;

namespace {

// Sets up a throwaway world on disk and times the game's own city code beside simpler code that
// does similar work on plain containers. main calls write_world first: it moves the process into a
// temporary folder, writes the tables, map and bitmap there and fills layout. The runs share the
// global city_array and occupier_array, so those that work on a city begin with new_city, and
// add_all then replays layout into it. RatioReporter keeps the times under the benchmark names,
// and main looks them up by those names once the runs are over.
constexpr i32 kTiles = 256;
constexpr i32 kCell = 4;  // every occupier stands alone in a cell of 4 x 4 tiles
// The 256 / 4 = 64 cells a side give 4,096 cells for 3,800 occupiers. Raising these counts past
// 4,096 would make write_world read beyond the end of its cell list.
constexpr i32 kBuildings = 3000, kFirms = 300, kPlots = 500;
constexpr i32 kPoints = 2000;

// A restaurant as its folder makes it, with the facts demand reads.
class BenchFirm final : public Building {
 public:
  FirmFacts facts;
  FirmFacts firm_facts() const override { return facts; }
};

// One occupier to place. The position is the centre of the footprint in world units, 256 to a
// tile, while w and h are in tiles.
struct Placed {
  i32 kind;  // 2 building, 3 restaurant, 5 plot
  i32 w, h;
  Vector3 pos;
};

// Building type id of each footprint (added to the demo table).
i32 type_of[4][4];
// Filled once by write_world and left unchanged after it, so each run places the same occupiers in
// the same order.
std::vector<Placed> layout;
// The whole BMP file as bytes, kept so that add_plain can decode it without touching the disk.
std::vector<u8> bitmap;
fs::path world_dir;

// The tables, the scene archive and the bitmap in a folder of its own.
void write_world() {
  // mkdtemp writes the final name into this array, so it must be writable, and static storage
  // keeps the returned pointer valid. The chdir makes the relative paths below land in the new
  // folder; if either call fails the program stops before it writes anything elsewhere.
  static char dir_template[] = "/tmp/kv-city-bench-XXXXXX";
  const char* dir = mkdtemp(dir_template);
  if (!dir || chdir(dir) != 0) std::abort();
  world_dir = dir;
  std::vector<kvtools::SetTable> tables;
  for (const char* name : {"COUNTRY", "CITY", "FIRM", "BUILDING"}) {
    std::string csv =
        kvtools::read_text_file(fs::path(KV_SOURCE_DIR) / "content/RESOURCE/STD.SET.d" / (std::string(name) + ".csv"));
    if (std::string(name) == "BUILDING") {
      // The header line makes the newline count equal the one-based number of the next row: a
      // header and 10 rows, each ended by a newline, count 11, and the first added row is the
      // eleventh. A file without a final newline would upset both the count and the first appended
      // row.
      i32 next = i32(std::count(csv.begin(), csv.end(), '\n'));
      for (i32 w = 1; w <= 3; ++w)
        for (i32 h = 1; h <= 3; ++h) {
          csv += "STEAK,Bench " + std::to_string(w) + "x" + std::to_string(h) + ",1,1,1," + std::to_string(w) + "," +
                 std::to_string(h) + "\n";
          // Indexed directly by width and height from 1 to 3, so row and column 0 stay unused. The
          // ids follow the order of the appended rows: 1x1, 1x2, 1x3, 2x1 and so on.
          type_of[w][h] = next++;
        }
    }
    tables.push_back({name, kvtools::make_dbf(kvtools::parse_table_csv(csv))});
  }
  fs::create_directories("RESOURCE");
  fs::create_directories("MAP/HARBOUR");
  fs::create_directories("CITY");
  auto put = [](const char* path, const std::vector<u8>& bytes) {
    FILE* f = std::fopen(path, "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  };
  put("RESOURCE/STD.SET", kvtools::make_set("STD", "Standard", tables));
  // A map without nodes whose world gives the grid its size.
  for (const auto& [file, bytes] :
       kvtools::make_scene_map_archives(kvtools::blank_scene_map("HARBOUR", kTiles, kTiles)))
    put(("MAP/HARBOUR/" + file).c_str(), bytes);
  // Bands of the four land-value colours and grey.
  const u8 colours[5][3] = {{204, 255, 204}, {102, 153, 102}, {51, 102, 51}, {0, 51, 0}, {128, 128, 128}};
  std::vector<u8> rgba;
  for (i32 y = 0; y < kTiles; ++y)
    for (i32 x = 0; x < kTiles; ++x) {
      // One pixel a tile, in blocks 7 tiles wide and 5 high whose colour steps by one in both
      // directions: tile (20, 12) gives 2 + 2 = 4, the grey. Footprints of up to 3 tiles can
      // straddle two blocks, so the averages are not all of a single colour.
      const u8* c = colours[((x / 7) + (y / 5)) % 5];
      rgba.insert(rgba.end(), {c[0], c[1], c[2], 255});
    }
  bitmap = kvtools::encode_bmp(kTiles, kTiles, rgba.data());
  put("CITY/Harbourton_LV.BMP", bitmap);

  // Comes after the files are written, since the tables are opened from this folder.
  kvbench::open_city_tables();
  const std::string constants =
      "{CITY}\n[RENTINX]5\n{DEMAND}\n[AVEORAT]60\n[MULTIEF]2\n[MAXADDDE]10\n[RESTCONS]100\n[MARKCONS]100\n"
      "{BUILDING}\n[LACOCON1]0.8\n[LACOCON2]0.2\n[AVLACORG]3\n[ACLACOCO]0.5\n{MOUSELIM}\n[scoffset]128/512\n"
      "{GAMEPLAY}\n[MCOUNTER]10\n";
  game_play_res.parse(constants.c_str(), u32(constants.size()), "bench");

  // Cells in a shuffled order, so the kinds and sizes mix.
  std::vector<i32> cells(size_t(kTiles / kCell) * (kTiles / kCell));
  for (size_t i = 0; i < cells.size(); ++i) cells[i] = i32(i);
  // A Fisher-Yates shuffle from the last entry down to index 1, each swapped with an entry at or
  // below it. It keeps every cell number exactly once, so no two occupiers get the same cell.
  for (size_t i = cells.size(); i-- > 1;) std::swap(cells[i], cells[size_t(misc.random(i32(i + 1)))]);
  for (i32 n = 0; n < kBuildings + kFirms + kPlots; ++n) {
    const i32 cx = cells[size_t(n)] % (kTiles / kCell), cy = cells[size_t(n)] / (kTiles / kCell);
    const i32 kind = n < kBuildings ? 2 : n < kBuildings + kFirms ? 3 : 5;
    const i32 w = 1 + misc.random(3), h = 1 + misc.random(3);
    // The footprint starts at the cell's first tile and the stored point is its centre. For cx = 5
    // and w = 3, x is 5 * 4 * 256 + 3 * 128 = 5504, the middle of tiles 20 to 22; tile 23 stays
    // free before the next cell.
    layout.push_back({kind, w, h, Vector3{float(cx * kCell * 256 + w * 128), float(cy * kCell * 256 + h * 128), 0}});
  }
}

// Replays layout into city 1, which must be freshly made by new_city or its equivalent: a second
// call on the same city would place occupiers on tiles already taken.
void add_all() {
  i32 firm = 0;
  for (const Placed& p : layout) {
    if (p.kind == 2) {
      occupier_array.add_building(1, p.pos, 0, u16(type_of[p.w][p.h]), 2, 0);
    } else if (p.kind == 3) {
      // A restaurant goes in by three steps: file_firm gives it a record, init sets its place and
      // type, and place_firm then works from that record. The facts are set in between, before the
      // restaurant is placed.
      auto* f = new BenchFirm;
      const i32 record = occupier_array.file_firm(f, 1);
      f->facts.overall_rating = i8(40 + firm % 50);
      f->facts.seat_count = 20 + firm % 40;
      f->facts.percentage_setting = i8(firm % 3 ? 100 : 90);
      // Price level repeats every 3 restaurants and recipe class every 4, so the pairs repeat
      // every 12: 300 restaurants make 12 groups of 25. The counter starts at 0 in each call,
      // which gives each rebuilt city the same facts.
      f->facts.price_level = firm % 3;
      f->facts.recipe_class = 1 + firm % 4;
      ++firm;
      f->init(1, p.pos, 0, u16(type_of[p.w][p.h]), 2, 0);
      occupier_array.place_firm(u16(record));
    } else {
      occupier_array.add_empty_space(1, p.pos, 0, u16(p.w), u16(p.h), 0);
    }
  }
}

// Leaves one empty city at index 1, the index that the runs use. The benchmark library may call a
// run's function several times while it settles on an iteration count, so the set-up has to start
// by clearing what the last call left.
void new_city() {
  occupier_array.deinit();
  city_array.deinit();
  city_array.add(kTiles, kTiles, 1);
}

// ---- adding every occupier -------------------------------------------------------

void add_occupiers(benchmark::State& state) {
  new_city();
  city_array[1]->land_values();  // read once, as the first add of a game does
  for (auto _ : state) {
    state.PauseTiming();
    // Each iteration needs an empty city, as add_all fills it. The rebuild and the reading of the
    // land values stay outside the timed part, so the time is that of adding alone.
    occupier_array.deinit();
    city_array.deinit();
    city_array.add(kTiles, kTiles, 1);
    city_array[1]->land_values();
    state.ResumeTiming();
    add_all();
  }
  state.SetItemsProcessed(state.iterations() * i64(layout.size()));
}

// Decoding happens once before the loop, to match add_occupiers, where the land values are read
// while the timer is paused.
void add_plain(benchmark::State& state) {
  LandValueMap map;
  map.decode(bitmap.data(), bitmap.size());
  std::vector<u16> grid(size_t(kTiles) * kTiles);
  std::vector<float> values(layout.size());
  for (auto _ : state) {
    std::fill(grid.begin(), grid.end(), 0);
    for (size_t i = 0; i < layout.size(); ++i) {
      const Placed& p = layout[i];
      // Turns the centre back into the first tile. For x = 5504 and w = 3, 5504 / 256 is 21 and 21
      // - 3 / 2 is 20; the whole-number divisions also come out right for even widths, as 256 /
      // 256 - 2 / 2 = 0.
      const i32 x0 = i32(p.pos.x) / 256 - p.w / 2, y0 = i32(p.pos.y) / 256 - p.h / 2;
      float sum = 0;
      for (i32 y = y0; y < y0 + p.h; ++y)
        for (i32 x = x0; x < x0 + p.w; ++x) {
          // Stores the index plus one, so that 0 can mean an empty tile. The 3,800 numbers fit
          // easily in 16 bits.
          grid[size_t(x) + size_t(y) * kTiles] = u16(i + 1);
          sum += map.tile_value(x, y, kTiles);
        }
      values[i] = sum / float(p.w * p.h);
    }
    benchmark::DoNotOptimize(values.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * i64(layout.size()));
}

void bitmap_read(benchmark::State& state) {
  for (auto _ : state) {
    // A new map in each iteration, so no earlier decoding is reused and the load does its full
    // work.
    LandValueMap map;
    benchmark::DoNotOptimize(map.load("CITY\\Harbourton_LV.BMP"));
  }
}

// ---- neighbourhood quality -------------------------------------------------------------

void neighbourhood(benchmark::State& state) {
  new_city();
  add_all();
  City& city = *city_array[1];
  for (auto _ : state) {
    i64 sum = 0;
    // Buildings are numbered from 1, and each is asked by itself, with nothing shared between the
    // calls here.
    for (i32 i = 1; i <= city.building_count(); ++i) sum += city.get_building(i)->neighbourhood_quality();
    benchmark::DoNotOptimize(sum);
  }
}

void neighbourhood_table(benchmark::State& state) {
  new_city();
  add_all();
  City& city = *city_array[1];
  // The tables have one more row and column than the city. Row 0 and column 0 are never written
  // and stay zero, so the sums below need no special case at the city's edge.
  const i32 r = Building::avlacorg, stride = kTiles + 1;
  std::vector<i64> value(size_t(stride) * stride), count(size_t(stride) * stride);
  for (auto _ : state) {
    // Summed-area tables of the land quality of the building on each tile.
    for (i32 y = 0; y < kTiles; ++y)
      for (i32 x = 0; x < kTiles; ++x) {
        // Cell 0 means no occupier, and an occupier that is not a building adds nothing. A
        // building is counted once for each tile it covers, so a 3x3 one weighs nine times as much
        // as a 1x1.
        const u16 cell = *city.occupier_cell(x, y);
        Building* b = cell ? occupier_array[cell]->as_building() : nullptr;
        const size_t at = size_t(x + 1) + size_t(y + 1) * stride;
        // Left plus above counts the area diagonally before this tile twice, so it is taken off
        // once. Each entry is overwritten in every iteration, so the tables need no clearing.
        value[at] = (b ? b->land_quality() : 0) + value[at - 1] + value[at - stride] - value[at - stride - 1];
        count[at] = (b ? 1 : 0) + count[at - 1] + count[at - stride] - count[at - stride - 1];
      }
    i64 sum = 0;
    for (i32 i = 1; i <= city.building_count(); ++i) {
      Building* b = city.get_building(i);
      const i32 x0 = std::max(b->tile_x - r, 0), y0 = std::max(b->tile_y - r, 0);
      // The far edges are exclusive, hence the + 1 after clamping. With r = 3, a building on tiles
      // 8 and 9 reaches from 5 to 12, giving x0 = 5 and x1 = 13.
      const i32 x1 = std::min(b->last_tile_x() + r, kTiles - 1) + 1,
                y1 = std::min(b->last_tile_y() + r, kTiles - 1) + 1;
      auto area = [&](const std::vector<i64>& t) {
        return t[size_t(x1) + size_t(y1) * stride] - t[size_t(x0) + size_t(y1) * stride] -
               t[size_t(x1) + size_t(y0) * stride] + t[size_t(x0) + size_t(y0) * stride];
      };
      const i64 n = area(count);
      sum += n ? std::min<i64>(area(value) / n, 100) : 0;
    }
    benchmark::DoNotOptimize(sum);
  }
}

// ---- the daily demand pass ---------------------------------------------------------------

void demand_pass(benchmark::State& state) {
  new_city();
  add_all();
  City& city = *city_array[1];
  for (auto _ : state) {
    // Runs inside the timed loop, here and in the two runs below, so all three carry its cost and
    // each pass starts from freshly prepared demand.
    city.init_demand();
    i64 sum = 0;
    for (u16 record : city.firms) sum += city.restaurant_demand(record);
    benchmark::DoNotOptimize(sum);
  }
}

// The city's own daily pass, which groups the restaurants once.
void demand_daily(benchmark::State& state) {
  new_city();
  add_all();
  City& city = *city_array[1];
  std::vector<i32> all;
  for (auto _ : state) {
    city.init_demand();
    city.restaurant_demands(all);
    benchmark::DoNotOptimize(all.data());
  }
}

void demand_grouped(benchmark::State& state) {
  new_city();
  add_all();
  City& city = *city_array[1];
  for (auto _ : state) {
    city.init_demand();
    // Keyed by price level and recipe class. Shares need the group's full count and weight sum, so
    // one loop fills the groups and a second reads them.
    std::map<std::pair<i32, i32>, std::pair<i64, i64>> groups;  // (count, weight sum)
    std::vector<FirmFacts> facts;
    for (u16 record : city.firms) facts.push_back(occupier_array[record]->as_building()->firm_facts());
    // The division is in whole numbers: a setting of 100 gives 150 / 150 = 1 and keeps the rating,
    // while 90 gives 140 / 150 = 0 and drops it.
    auto weight = [](const FirmFacts& f) { return i64(f.overall_rating) * ((f.percentage_setting + 50) / 150); };
    for (const FirmFacts& f : facts) {
      auto& g = groups[{f.price_level, f.recipe_class}];
      ++g.first, g.second += weight(f);
    }
    const i64 base = city.get_base_demand();
    i64 sum = 0;
    for (const FirmFacts& f : facts) {
      const auto& g = groups[{f.price_level, f.recipe_class}];
      sum += (base / g.first) * (100 + g.second / g.first - weight(f)) / 100;
    }
    benchmark::DoNotOptimize(sum);
  }
}

// ---- the ground under the cars ---------------------------------------------------------------

std::vector<std::array<float, 3>> points() {
  // Drawn anew at each call, so the two ground runs do not share one set of points. The third
  // value, 0 to 7, is passed to ground_height_and_tilt; the bilinear run ignores it.
  std::vector<std::array<float, 3>> out;
  for (i32 i = 0; i < kPoints; ++i)
    out.push_back({misc.random_real(0, kTiles * 256.0f), misc.random_real(0, kTiles * 256.0f), float(i % 8)});
  return out;
}

// Corners run from 0 to kTiles inclusive, 257 a side, as each tile needs all four. The waves reach
// at most 40 units, and neighbouring corners differ by about 4 at most, so the slopes are gentle.
// No occupiers are added.
void hilly_city() {
  new_city();
  City& city = *city_array[1];
  for (i32 y = 0; y <= kTiles; ++y)
    for (i32 x = 0; x <= kTiles; ++x) city.corner(x, y)->height = 40.0f * std::sin(x * 0.1f) * std::cos(y * 0.07f);
}

void ground_tilt(benchmark::State& state) {
  hilly_city();
  City& city = *city_array[1];
  const auto at = points();
  for (auto _ : state) {
    float total = 0;
    for (const auto& p : at) {
      float z, pitch, roll;
      city.ground_height_and_tilt(p[0], p[1], z, p[2], pitch, roll);
      total += z + pitch + roll;
    }
    benchmark::DoNotOptimize(total);
  }
}

void ground_bilinear(benchmark::State& state) {
  hilly_city();
  City& city = *city_array[1];
  // Copies the heights into one flat array before timing, so the loop below makes no calls into
  // the city.
  std::vector<float> heights(size_t(kTiles + 1) * (kTiles + 1));
  for (i32 y = 0; y <= kTiles; ++y)
    for (i32 x = 0; x <= kTiles; ++x) heights[size_t(x) + size_t(y) * (kTiles + 1)] = city.corner(x, y)->height;
  const auto at = points();
  for (auto _ : state) {
    float total = 0;
    for (const auto& p : at) {
      // The clamp puts a point on the far edge into the last tile with a fraction of 1, which
      // keeps the corner reads inside the array. For x = 640, i is 2 and fx is 0.5.
      const i32 i = std::min(i32(p[0] / 256), kTiles - 1), j = std::min(i32(p[1] / 256), kTiles - 1);
      const float fx = p[0] / 256 - i, fy = p[1] / 256 - j;
      const float* h = &heights[size_t(i) + size_t(j) * (kTiles + 1)];
      // A row holds kTiles + 1 corners, so h[kTiles + 1] and h[kTiles + 2] are the two corners one
      // row on. The sum blends along x on both rows, then between the rows along y.
      total += (h[0] * (1 - fx) + h[1] * fx) * (1 - fy) + (h[kTiles + 1] * (1 - fx) + h[kTiles + 2] * fx) * fy;
    }
    benchmark::DoNotOptimize(total);
  }
}

}  // namespace

int main(int argc, char** argv) {
  install_seams();
  benchmark::AddCustomContext("measures",
                              "the city core on a 256 x 256-tile city of 3,800 occupiers, each against its plain "
                              "alternative (ratios printed at the end)");
  write_world();
  // Every occupier of the layout placed, as the runs place them.
  new_city();
  city_array[1]->land_values();
  add_all();
  i32 placed = 0;
  // Slots can be empty, so the filled ones are counted rather than trusting the size. Fewer than
  // 3,800 makes the exit status 1, though the benchmarks still run.
  for (i32 n = 1; n <= occupier_array.size(); ++n) placed += occupier_array[n] ? 1 : 0;
  kvbench::expect_setup("the city's occupiers", placed, kBuildings + kFirms + kPlots);
  // Times are kept in each benchmark's own unit, so the two sides of a printed ratio must be
  // registered with the same one.
  benchmark::RegisterBenchmark("occupiers/add", add_occupiers)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("occupiers/plain", add_plain)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("occupiers/bitmap_read", bitmap_read)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("neighbourhood/loop", neighbourhood)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("neighbourhood/table", neighbourhood_table)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("demand/pass", demand_pass)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("demand/daily", demand_daily)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("demand/grouped", demand_grouped)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("ground/tilt", ground_tilt)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("ground/bilinear", ground_bilinear)->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  kvbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\ncity time / plain time (above 1: the plain alternative is faster)\n");
  reporter.print_ratio("adding 3,800 occupiers with land values (ms)", "occupiers/add", "occupiers/plain");
  reporter.print_ratio("reading the bitmap vs adding all (ms)", "occupiers/bitmap_read", "occupiers/add");
  reporter.print_ratio("neighbourhood quality, 3,300 buildings (ms)", "neighbourhood/loop", "neighbourhood/table");
  reporter.print_ratio("daily demand, one restaurant at a time (us)", "demand/pass", "demand/grouped");
  reporter.print_ratio("daily demand, the city's grouped pass (us)", "demand/daily", "demand/grouped");
  reporter.print_ratio("ground height and tilt, 2,000 points (us)", "ground/tilt", "ground/bilinear");
  const double adds = reporter.times["occupiers/add"];
  // The time is in milliseconds, so it is divided by 1000 first: 3,800 occupiers in 2 ms print as
  // 1,900,000 a second. If a filter left the run out, the lookup gives 0 and the line is skipped.
  if (adds > 0) std::printf("  occupiers added per second: %.0f\n", double(layout.size()) / (adds / 1000.0));
  occupier_array.deinit();
  city_array.deinit();
  // The process is still inside this folder; the path is absolute, so it resolves from there.
  fs::remove_all(world_dir);
  benchmark::Shutdown();
  return kvbench::exit_status();
}
