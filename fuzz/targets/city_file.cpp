// City files: the input read into an 8 x 8 city twice, with every flag and
// with the game's flags, the decor dialog off; the sections parsed are
// written again as the editor would.
#include "fuzz_target.h"
#include "game/tables/city_res.h"
#include "game/tables/country_res.h"
#include "game/tables/game_play_res.h"
#include "game/tables/land_tex_res.h"
#include "lib/city_file_writer.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/city_file.h"
#include "world/city/decor.h"

namespace {

// Loads the demo tables once per process, then reads each input through a file on disk into a
// freshly added city. The seeds are built section by section for every format version, since
// record sizes and the land layout depend on it. The city arrays are emptied around each run,
// while the tables stay loaded for the next one.
void city_file_world() {
  if (city_res.loaded()) return;
  kvfuzz::open_demo_set({"COUNTRY", "CITY", "LAND_T"});
  kvfuzz::write_blank_scene_map("HARBOUR", 8, 8);
  country_res.init();
  city_res.init();
  land_tex_res.init();
  kvfuzz::parse_city_constants(true);
}

void city_file_clear() {
  decor_array.deinit();
  decor_info_array.deinit();
  city_box_array.deinit();
  city_array.deinit();
}

void city_file_run(const u8* data, size_t size) {
  city_file_world();
  // The destructor empties the arrays on the early return as well as at the end; the call below
  // also drops whatever was there before this run.
  struct Clear {
    ~Clear() { city_file_clear(); }
  } clear;
  city_file_clear();
  City& city = *city_array[city_array.add(8, 8, 1)];
  CityFile file;
  const std::string name = kvfuzz::write_input("IN.MAP", data, size);
  copy_text(file.path, sizeof file.path, name.c_str());
  file.width = file.height = 8;
  if (!file.read(city, ~0u)) return;
  // This second read goes into the city the first one has already filled, and its result does not
  // matter.
  file.read(city, cityfile::kGameFlags);
  kvfuzz::reached();
  // Touches the last of the six floats in each box, so a bad record is noticed here.
  for (i32 i = 1; i <= city.city_box_count(); ++i) (void)city.get_city_box(i)->box[5];
  ByteWriter w;
  CityFile::write_sections(w, CityFile::collect(city));
}

// Sections of `version` with a record of every kind in the version's forms.
CityFileSections city_file_seed(u16 version, u16 w, u16 h) {
  CityFileSections s;
  s.version = version;
  s.width = w;
  s.height = h;
  const cityfile::Forms f = cityfile::forms_of(version);
  s.heights.assign(s.corner_count(), 2.5f);
  s.palette = {{"grass", {1, 1, 0, 0}}, {"sand", {2, 2, 0, 0}}};
  s.corner_textures.assign(s.corner_count(), {1, 2, 0});
  // The t9 land form has one entry per cell, 64 for 8 x 8; the other forms have one per corner.
  // Widening w first keeps the product in size_t.
  s.old_textures.assign(f.land == cityfile::Form::t9 ? size_t(w) * h : s.corner_count(),
                        {{{"grass", {1, 1, 0, 0}}, {"rock", {4, 4, 0, 0}}}, 1});
  s.roads = {{1, 2, 3, {}, 1, {4, 5, 6, 7}}, {8, 9, 10, {}, 0, {}}};
  s.decors = {{DecorInfoArray::kDefaultFolder, "FOUNTAIN1", "128x64r", 3, 4, 100, 100, 0, 1, 1, 0, {{"A", "B"}}}};
  s.waters = {{}};
  s.lights = {{10, 20, 0, 1, "LAMP1"}};
  s.boxes = {{0, 0, -100, 1024, 1024, 500}};
  // Building, firm and space records are plain filler bytes, but their lengths must come from the
  // version's forms.
  s.buildings = {std::vector<u8>(f.building_size, 1)};
  s.firms = {std::vector<u8>(f.firm_size, 2)};
  s.spaces = {std::vector<u8>(f.space_size, 3)};
  s.emitters = {{300, 400, 100, 'x'}};
  s.places = {{1, 1, 2, 0, "ARENA", 1, "SCRIPT\\A.TXT", 1, "Arena", 1, "SCRIPT\\B.TXT"}};
  s.planes = {{1, 0, 0, -10}};
  return s;
}

void city_file_seeds(kvfuzz::Seeds& out) {
  for (u16 version = 1; version <= cityfile::kVersion; ++version)
    out.push_back({"v" + std::to_string(version) + ".map", kvtools::write_city_file(city_file_seed(version, 8, 8))});
  // 12 x 3 disagrees with the 8 x 8 city that the run reads into.
  const CityFileSections big = city_file_seed(cityfile::kVersion, 12, 3);
  out.push_back({"other_size.map", kvtools::write_city_file(big)});
  CityFileSections form0 = city_file_seed(cityfile::kVersion, 8, 8);
  form0.form = 0;
  out.push_back({"form0.map", kvtools::write_city_file(form0)});
  // Claims 5000 city boxes where the sections hold one; the size_t(-1) limit leaves the file at
  // full length, unlike the cut seed below, which loses its last two bytes.
  out.push_back(
      {"counts.map", kvtools::write_city_file(city_file_seed(33, 8, 8), {{{"City Box", 5000}}, size_t(-1)}), true});
  const std::vector<u8> whole = kvtools::write_city_file(city_file_seed(33, 8, 8));
  out.push_back({"cut.map", kvtools::write_city_file(city_file_seed(33, 8, 8), {{}, whole.size() - 2}), true});
}

const int city_file_registered = kvfuzz::add_target({"city_file", city_file_run, city_file_seeds, nullptr});

}  // namespace
