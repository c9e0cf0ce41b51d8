/*
 * Reports the cities that have a sandbox restaurant spot but no matching layout in FIRM. It reads
 * the CITY table, gathers the layout file names once, then follows each city to its scene map
 * folder, the objects placed by the nodes there, and the build type in each object's map-item
 * text. Names are compared in capitals with trailing blanks removed. Without the table, or without
 * either of the two columns it needs, the result is empty.
 */
#include "lib/sandbox_layout_check.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

#include "lib/content_build.h"
#include "lib/table_csv.h"

namespace kvtools {

namespace fs = std::filesystem;

namespace {

std::string sandbox_key(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The value of a "Key value" line of a map-item text, in capitals.
std::string item_value(const std::string& text, const std::string& key) {
  // The first matching line wins. The key must start the line, in the same case, and be followed
  // by a space, so a longer key that begins alike does not match.
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key + " ", 0) == 0) return sandbox_key(line.substr(key.size() + 1));
  return {};
}

// Whether a scene map's nodes place a restaurant spot the sandbox keeps.
bool has_sandbox_spot(const fs::path& content, const fs::path& map) {
  const fs::path spots = content / "RESOURCE" / "MAP_FIRM.RES.maptext";
  if (!fs::is_directory(map)) return false;
  for (const auto& node : fs::directory_iterator(map)) {
    if (node.path().extension() != ".node") continue;
    std::istringstream in(read_text_file(node.path()));
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("object ", 0) != 0) continue;
      std::istringstream words(line.substr(7));
      std::string name;
      words >> name;
      const fs::path spot = spots / name;
      // Objects with no text among the restaurant spots are other kinds of item and are passed
      // over; so is an object line without a name, which leaves the path at the folder itself.
      if (!fs::is_regular_file(spot)) continue;
      const std::string build = item_value(read_text_file(spot), "BuildType");
      if (build == "SANDBOX" || build == "SCENARIO_SANDBOX") return true;
    }
  }
  return false;
}

int city_column(const DbfTable& t, const char* name) {
  for (size_t i = 0; i < t.fields.size(); ++i)
    if (sandbox_key(t.fields[i].name) == name) return int(i);
  return -1;
}

}  // namespace

std::vector<std::string> check_sandbox_layouts(const fs::path& content) {
  std::vector<std::string> errors;
  const fs::path cities = content / "RESOURCE" / "STD.SET.d" / "CITY.csv";
  if (!fs::is_regular_file(cities)) return errors;
  const DbfTable t = parse_table_csv(read_text_file(cities));
  const int name_col = city_column(t, "NAME"), map_col = city_column(t, "SCENEMAP");
  if (name_col < 0 || map_col < 0) return errors;
  // Held in capitals, so the case of the file names on disk does not matter.
  std::set<std::string> layouts;
  if (fs::is_directory(content / "FIRM"))
    for (const auto& e : fs::directory_iterator(content / "FIRM"))
      layouts.insert(sandbox_key(e.path().filename().string()));
  for (const DbfRecord& r : t.records) {
    // A row can have fewer values than the table has fields; the larger of the two columns must
    // exist before either is read.
    if (r.deleted || size_t(std::max(name_col, map_col)) >= r.values.size()) continue;
    const std::string name = sandbox_key(r.values[size_t(name_col)]);
    const std::string map = sandbox_key(r.values[size_t(map_col)]);
    if (name.empty() || !has_sandbox_spot(content, content / "MAP" / (map + ".scenemap"))) continue;
    // For a city named Abc this is SANDBOXABC.FRM.LAYOUT, which a file SandBoxAbc.FRM.layout
    // satisfies.
    const std::string want = "SANDBOX" + name + ".FRM.LAYOUT";
    if (!layouts.count(want))
      errors.push_back("CITY " + r.values[size_t(name_col)] + ": a sandbox spot but no FIRM/SandBox" +
                       r.values[size_t(name_col)] + ".FRM.layout");
  }
  return errors;
}

}  // namespace kvtools
