/*
 * Compares the city content with itself: the CITY and LAND_T tables, the city files of the data
 * folder, and the scene maps, models and ground textures these refer to. Findings are added as
 * texts to one TableCheck and the checks go on, so a run can report many. The CITY records are
 * read before the files, since the later steps match a file to a record by the start of its name.
 * The game's own reader decides whether a city file is readable.
 */
#include "lib/city_file_check.h"

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "lib/content_build.h"
#include "lib/scene_map_source.h"
#include "lib/table_csv.h"
#include "platform/ascii_text.h"
#include "platform/message_box.h"
#include "world/city/city_file.h"
#include "world/city/decor.h"

namespace kvtools {

namespace fs = std::filesystem;

namespace {

// The cast matters: a plain char can be negative for letters outside ASCII, and toupper does not
// accept such values.
std::string city_check_upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The column of a table by name, its size when absent.
size_t city_check_column(const DbfTable& t, const char* name) {
  size_t c = 0;
  while (c < t.fields.size() && t.fields[c].name != name) ++c;
  // The size is an index past the last field. Callers test it against a record's value count, so
  // an absent column makes them skip records that hold no more values than the table has fields.
  return c;
}

// A content file whose name (without the source suffix) is `file` in
// `folder` or, with `search`, a sub-folder of it.
bool city_check_model(const fs::path& folder, const std::string& file, bool search) {
  if (!fs::is_directory(folder)) return false;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = city_check_upper(e.path().filename().string());
    // The added dot ends the name: oak matches OAK.TGA and Oak.a.b but not OAK2.TGA. Upper case on
    // both sides makes the match ignore case.
    if (e.is_regular_file() && name.rfind(city_check_upper(file) + ".", 0) == 0) return true;
    if (search && e.is_directory() && city_check_model(e.path(), file, true)) return true;
  }
  return false;
}

void check_land_tex(const fs::path& content, TableCheck& out) {
  const fs::path csv = content / "RESOURCE/STD.SET.d/LAND_T.csv";
  if (!fs::exists(csv)) {
    out.errors.push_back("LAND_T.csv is missing");
    return;
  }
  const DbfTable t = parse_table_csv(read_text_file(csv));
  size_t width = 0;
  for (const DbfField& f : t.fields) width += f.length;
  if (width != 60) out.errors.push_back("LAND_T rows are " + std::to_string(width) + " wide, not 60");
  if (t.records.size() > 254) out.errors.push_back("LAND_T has more than 254 rows");
  const size_t name = city_check_column(t, "NAME");
  for (const DbfRecord& r : t.records)
    if (name < r.values.size() && !city_check_model(content / "TEXTURE/TERRAIN", r.values[name], false))
      out.errors.push_back("LAND_T: ground texture " + r.values[name] + " is not in TEXTURE/TERRAIN");
}

// The values of "[KEY]VALUE" lines of a section of a gameplay source.
std::vector<std::string> city_check_keys(const fs::path& file, const std::string& section, const std::string& prefix) {
  std::vector<std::string> values;
  std::ifstream in(file);
  std::string line, current;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (!line.empty() && line[0] == '{') current = line;
    // The section line must match whole, the key just by its start: the prefix mapName takes both
    // [mapName]A.MAP and [mapName2]B.MAP, giving A.MAP and B.MAP. A file that cannot be opened
    // yields an empty list.
    if (current == "{" + section + "}" && line.rfind("[" + prefix, 0) == 0 && line.find(']') != std::string::npos)
      values.push_back(line.substr(line.find(']') + 1));
  }
  return values;
}

// The city files of the "Cities" blocks of the scenario scripts.
std::vector<std::string> city_check_scenario_cities(const fs::path& content) {
  std::vector<std::string> values;
  const fs::path resource = content / "RESOURCE";
  if (!fs::is_directory(resource)) return values;
  for (const auto& folder : fs::directory_iterator(resource)) {
    if (!folder.is_directory() || folder.path().extension() != ".scripts") continue;
    for (const auto& e : fs::directory_iterator(folder.path())) {
      std::ifstream in(e.path());
      std::string line;
      // cities is true inside a block; header marks the line right after Cities, which is not read
      // as an entry.
      bool cities = false, header = false;
      while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (line == "Cities") {
          cities = header = true;
          continue;
        }
        if (line == "<end>") cities = false;
        if (!cities) continue;
        if (header) {
          header = false;
          continue;
        }
        // The value starts after the first equals sign with a blank on both sides: 1 = A.MAP gives
        // A.MAP. Lines without one are passed over.
        const size_t eq = line.find(" = ");
        if (eq != std::string::npos) values.push_back(line.substr(eq + 3));
      }
    }
  }
  return values;
}

}  // namespace

TableCheck check_city_file_content(const fs::path& content, const fs::path& data) {
  TableCheck out;
  check_land_tex(content, out);
  const fs::path csv = content / "RESOURCE/STD.SET.d/CITY.csv";
  // Without the CITY table there are no records to match, so the result holds just the
  // ground-texture findings.
  if (!fs::exists(csv)) return out;
  const DbfTable cities = parse_table_csv(read_text_file(csv));
  const size_t name_col = city_check_column(cities, "NAME"), map_col = city_check_column(cities, "SCENEMAP");
  std::vector<std::pair<std::string, std::string>> records;  // name, scene map
  for (const DbfRecord& r : cities.records)
    if (name_col < r.values.size() && map_col < r.values.size())
      records.push_back({r.values[name_col], r.values[map_col]});

  // The listed files: CITY/*.MAP of the data folder.
  std::vector<std::string> files;
  if (fs::is_directory(data / "CITY"))
    for (const auto& e : fs::directory_iterator(data / "CITY"))
      if (e.is_regular_file() && city_check_upper(e.path().extension().string()) == ".MAP")
        files.push_back(e.path().filename().string());
  const auto listed = [&](const std::string& file) {
    for (const std::string& f : files)
      if (equal_nocase(f.c_str(), file.c_str())) return true;
    return false;
  };
  // The first record that begins the file name, letter for letter: ROMA fits ROMA2.MAP but not
  // roma.map.
  const auto record_of = [&](const std::string& file) -> const std::pair<std::string, std::string>* {
    for (const auto& r : records)
      if (file.rfind(r.first, 0) == 0) return &r;
    return nullptr;
  };
  for (const auto& r : records)
    if (!listed(r.first + ".MAP")) out.errors.push_back("CITY " + r.first + " has no CITY\\" + r.first + ".MAP");

  for (const std::string& file : files) {
    const std::string what = "CITY\\" + file;
    std::vector<std::string> notes;
    // The reader reports trouble through message boxes, so their texts are stored here for the
    // error below and answered with the default. The responder refers to this round's notes, so
    // the previous one must be back in place before the round ends.
    const plat::MessageBoxResponder previous = plat::set_message_box_responder([&](const plat::MessageBoxCall& call) {
      notes.push_back(call.text);
      return plat::default_answer(call.style);
    });
    const std::vector<u8> bytes = read_binary_file(data / "CITY" / file);
    ByteReader r(bytes.data(), bytes.size());
    CityFile f;
    copy_text(f.path, sizeof f.path, what.c_str());
    CityFileSections s;
    const bool parsed = f.parse(r, s);
    plat::set_message_box_responder(previous);
    if (!parsed) {
      out.errors.push_back(what + " does not read: " + (notes.empty() ? std::string() : notes[0]));
      continue;
    }
    // Its size is the grid of the scene map of the CITY record it begins with
    // (letters' case aside: the list finds files that way).
    const std::pair<std::string, std::string>* record = nullptr;
    for (const auto& rec : records)
      if (city_check_upper(file).rfind(city_check_upper(rec.first), 0) == 0) record = &rec;
    const fs::path source = record ? content / "MAP" / (record->second + ".scenemap") : fs::path();
    if (record && fs::is_directory(source)) {
      const SceneMapSource map = read_scene_map_source(source);
      // World size to tiles: the product is cut to a whole number and divided by 256. A cell size
      // of 16 and a world_a of 64 give 16 x 64 x 32 = 32768, so 128 tiles.
      const int tiles_x = int(map.cell_size * map.world_a * 32) >> 8,
                tiles_y = int(map.cell_size * map.world_b * 32) >> 8;
      if (s.width != tiles_x || s.height != tiles_y)
        out.errors.push_back(what + " is " + std::to_string(s.width) + " x " + std::to_string(s.height) +
                             " tiles, its scene map " + std::to_string(tiles_x) + " x " + std::to_string(tiles_y));
    }
    for (const CityFileDecor& d : s.decors) {
      // An empty folder stands for the default one. Backslashes become slashes below, so that the
      // path splits into folders on systems where a backslash is an ordinary character.
      const bool no_folder = d.folder.empty();
      std::string folder = no_folder ? DecorInfoArray::kDefaultFolder : d.folder;
      for (char& c : folder)
        if (c == '\\') c = '/';
      // The model may lie at any depth below its own folder or below MODEL/EXTERIOR/DECOR; it
      // takes two failed searches to make an error.
      if (!city_check_model(content / folder, d.model, true) &&
          !city_check_model(content / "MODEL/EXTERIOR/DECOR", d.model, true))
        out.errors.push_back(what + ": the decor model " + d.folder + d.model + " is not found");
    }
  }

  // The title city and the scenario cities: a listed file whose name begins
  // with a CITY record's name, letter for letter.
  std::vector<std::string> named =
      city_check_keys(content / "RESOURCE/GAMEPLAY.RES.gameplay/GAME", "MAINMENU", "mapName");
  for (const std::string& c : city_check_scenario_cities(content)) named.push_back(c);
  // Both tests are needed: with a record Roma, the name roma.map can be listed, as that test
  // ignores case, yet record_of refuses it.
  for (const std::string& file : named)
    if (!listed(file) || !record_of(file))
      out.errors.push_back("the city file " + file + " is not listed or begins with no CITY record's name");
  return out;
}

}  // namespace kvtools
