#include "lib/map_item_refs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "core/dos_text.h"
#include "core/file_txt.h"
#include "lib/content_build.h"
#include "lib/dbf_writer.h"
#include "lib/table_csv.h"
#include "platform/ascii_text.h"
#include "platform/bytes.h"
#include "world/city/map_item_res.h"

namespace kvtools {

namespace {

namespace fs = std::filesystem;

// The values of one column of a demo table, compared without regard to case.
std::set<std::string> map_column_of(const fs::path& content, const std::string& table, size_t column) {
  std::set<std::string> values;
  const fs::path csv = content / "RESOURCE/STD.SET.d" / (table + ".csv");
  if (!fs::exists(csv)) return values;
  const DbfTable t = parse_table_csv(read_text_file(csv));
  for (const DbfRecord& r : t.records) {
    if (column >= r.values.size()) continue;
    std::string v = r.values[column];
    while (!v.empty() && v.back() == ' ') v.pop_back();
    for (char& c : v) c = char(plat::fold_ascii(c));
    values.insert(v);
  }
  return values;
}

bool has_row(const std::set<std::string>& values, std::string v) {
  for (char& c : v) c = char(plat::fold_ascii(c));
  return values.count(v) != 0;
}

// The "key value" lines of a kind text; the value runs to the end of its line.
std::vector<std::pair<std::string, std::string>> kind_text_lines(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    const size_t gap = line.find(' ');
    if (gap == std::string::npos) continue;
    lines.push_back({line.substr(0, gap), line.substr(line.find_first_not_of(' ', gap))});
  }
  return lines;
}

std::vector<fs::path> map_text_files(const fs::path& dir) {
  std::vector<fs::path> files;
  if (!fs::is_directory(dir)) return files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file() && e.path().filename().string()[0] != '.') files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

// Interior sizes in cells of the BUILDING rows, by folded name.
std::map<std::string, std::pair<int, int>> interiors_of(const fs::path& content) {
  std::map<std::string, std::pair<int, int>> sizes;
  const fs::path csv = content / "RESOURCE/STD.SET.d/BUILDING.csv";
  if (!fs::exists(csv)) return sizes;
  for (const DbfRecord& r : parse_table_csv(read_text_file(csv)).records) {
    if (r.values.size() < 5) continue;
    std::string name = r.values[1];
    while (!name.empty() && name.back() == ' ') name.pop_back();
    for (char& c : name) c = char(plat::fold_ascii(c));
    sizes[name] = {std::atoi(r.values[3].c_str()), std::atoi(r.values[4].c_str())};
  }
  return sizes;
}

// The named column's values of every row of a demo table, as written.
std::vector<std::map<std::string, std::string>> table_rows(const fs::path& content, const std::string& table) {
  std::vector<std::map<std::string, std::string>> rows;
  const fs::path csv = content / "RESOURCE/STD.SET.d" / (table + ".csv");
  if (!fs::exists(csv)) return rows;
  const DbfTable t = parse_table_csv(read_text_file(csv));
  for (const DbfRecord& r : t.records) {
    std::map<std::string, std::string>& row = rows.emplace_back();
    for (size_t i = 0; i < t.fields.size() && i < r.values.size(); ++i) {
      std::string v = r.values[i];
      while (!v.empty() && v.back() == ' ') v.pop_back();
      for (char& c : v) c = char(plat::fold_ascii(c));
      row[t.fields[i].name] = v;
    }
  }
  return rows;
}

// The city view draws a building's body from the upgrade items every new
// building gets: a building whose footprint and restaurant kind no default
// ground-storey item fits stands on the map with nothing to show for it.
bool has_ground_body(const std::vector<std::map<std::string, std::string>>& buildings,
                     const std::vector<std::map<std::string, std::string>>& upgrades, std::string building) {
  for (char& c : building) c = char(plat::fold_ascii(c));
  for (const auto& b : buildings) {
    if (b.count("NAME") == 0 || b.at("NAME") != building) continue;
    for (const auto& u : upgrades) {
      auto value = [&](const char* key) { return u.count(key) ? u.at(key) : std::string(); };
      if (value("STOREY") == "gf" && std::atoi(value("DEFAULT").c_str()) == 0 && value("FIRM") == b.at("FIRM") &&
          value("STYLE1") == b.at("WIDTH") && value("STYLE2") == b.at("HEIGHT"))
        return true;
    }
    return false;
  }
  return true;  // an unknown building is reported as such
}

// Width and height of a built storey plan: a bitmap's or a FLIC's header.
bool plan_size(const fs::path& file, int& w, int& h) {
  const std::vector<unsigned char> b = read_binary_file(file);
  if (b.size() >= 26 && b[0] == 'B' && b[1] == 'M') {
    w = int(le::i32_at(&b[18])), h = int(le::i32_at(&b[22]));
    return true;
  }
  if (b.size() >= 12) {
    w = le::u16_at(&b[8]), h = le::u16_at(&b[10]);
    return true;
  }
  return false;
}

// The floor plans a restaurant of this building and owner reads: for its
// storeys the animation or the first bitmap, and for a player's the extra
// storey too. Each plan found must be at the interior size.
void check_floor_plans(const fs::path& data, const std::string& where, const std::string& building, bool player,
                       const std::pair<int, int>& interior, TableCheck& out) {
  const fs::path flx = data / "FLX";
  auto first_of = [&](std::initializer_list<std::string> tails) {
    for (const std::string& t : tails)
      if (fs::is_regular_file(flx / (building + t))) return building + t;
    return std::string();
  };
  std::vector<std::pair<std::string, std::string>> wanted;
  if (player) {
    wanted.push_back({"storeys", first_of({"O.FLR", ".FLR", "-1.BMR", "-21.BMR"})});
    wanted.push_back({"extra storey", first_of({"O.FLR", "-1.BMR"})});
  } else {
    wanted.push_back({"storeys", first_of({".FLR", ".BMR"})});
  }
  for (const auto& [what, file] : wanted) {
    if (file.empty()) {
      out.errors.push_back(where + ": no floor plan in FLX for the " + what + " of " + building);
      continue;
    }
    int w = 0, h = 0;
    if (!plan_size(flx / file, w, h) || w != interior.first || h != interior.second)
      out.errors.push_back(where + ": floor plan FLX/" + file + " is " + std::to_string(w) + " x " + std::to_string(h) +
                           " cells, building " + building + " " + std::to_string(interior.first) + " x " +
                           std::to_string(interior.second));
  }
}

// The types the demo's scene maps place, folded: the object lines of
// every node.
std::set<std::string> placed_map_types(const fs::path& content) {
  std::set<std::string> types;
  if (!fs::is_directory(content / "MAP")) return types;
  for (const auto& e : fs::recursive_directory_iterator(content / "MAP")) {
    if (!e.is_regular_file() || e.path().extension() != ".node") continue;
    std::istringstream in(read_text_file(e.path()));
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      std::string word, type;
      if (!(words >> word >> type) || word != "object") continue;
      for (char& c : type) c = char(plat::fold_ascii(c));
      types.insert(type);
    }
  }
  return types;
}

// The plans a player's restaurant of the building with this many storeys
// reads (the animation, or a bitmap per storey) and its waiting storey,
// each at the interior size; the first fault of each, naming the file.
void check_player_storeys(const fs::path& flx, const std::string& where, const std::string& building, int storeys,
                          const std::pair<int, int>& interior, TableCheck& out) {
  auto check = [&](const std::string& anim, const std::vector<std::string>& bitmaps) {
    std::vector<std::string> files;
    if (fs::is_regular_file(flx / anim)) {
      files.push_back(anim);
    } else {
      for (const std::string& b : bitmaps) {
        if (fs::is_regular_file(flx / b)) {
          files.push_back(b);
          continue;
        }
        out.errors.push_back(where + ": BUILDING row " + building + " has neither FLX/" + anim + " nor FLX/" + b +
                             " for " + std::to_string(storeys) + " storeys");
        return;
      }
    }
    for (const std::string& f : files) {
      int w = 0, h = 0;
      if (!plan_size(flx / f, w, h) || w != interior.first || h != interior.second)
        out.errors.push_back(where + ": floor plan FLX/" + f + " is " + std::to_string(w) + " x " + std::to_string(h) +
                             " cells, building " + building + " " + std::to_string(interior.first) + " x " +
                             std::to_string(interior.second));
    }
  };
  if (storeys == 1) {
    check(building + "O.FLR", {building + "-1.BMR"});
    return;
  }
  std::vector<std::string> bitmaps;
  for (int n = 1; n <= storeys; ++n) bitmaps.push_back(building + "-2" + std::to_string(n) + ".BMR");
  check(building + ".FLR", bitmaps);
  check(building + "O.FLR", {building + "-1.BMR"});
}

// Every building for sale and empty plot the demo's maps place can be
// founded on: at its own footprint some restaurant type has a building,
// and every building a founding there can ask for (each firm type, the
// site's footprint and those its footprint buttons offer, one or two
// storeys) has its floor plans.
void check_founding_sites(const fs::path& content, const fs::path& data,
                          const std::vector<std::map<std::string, std::string>>& buildings,
                          const std::map<std::string, std::pair<int, int>>& interiors, TableCheck& out) {
  const std::set<std::string> placed = placed_map_types(content);
  std::vector<std::string> firm_types;
  for (const auto& row : table_rows(content, "FIRM"))
    if (row.count("CODE")) firm_types.push_back(row.at("CODE"));
  auto number = [](const std::map<std::string, std::string>& row, const char* key) {
    return row.count(key) ? std::atoi(row.at(key).c_str()) : 0;
  };
  std::map<std::string, std::string> spelling;
  const fs::path csv = content / "RESOURCE/STD.SET.d/BUILDING.csv";
  if (fs::exists(csv))
    for (const DbfRecord& r : parse_table_csv(read_text_file(csv)).records) {
      if (r.values.size() < 2) continue;
      std::string name = r.values[1];
      while (!name.empty() && name.back() == ' ') name.pop_back();
      std::string folded = name;
      for (char& c : folded) c = char(plat::fold_ascii(c));
      spelling[folded] = name;
    }
  std::set<std::string> checked;
  auto check_site = [&](const std::string& where, int w, int d) {
    // The site's own footprint, and the buttons': 3x2 always, 3x3 on a
    // site deeper than 3, 4x3 on one wider than 3 (a depth asks one more).
    std::vector<std::pair<int, int>> sizes = {{w, d}, {3, 3}};
    if (d - 1 > 2) sizes.push_back({3, 4});
    if (w > 3) sizes.push_back({4, 4});
    bool own = false;
    for (size_t k = 0; k < sizes.size(); ++k)
      for (const std::string& type : firm_types) {
        const std::map<std::string, std::string>* found = nullptr;
        for (auto r = buildings.rbegin(); r != buildings.rend() && !found; ++r)
          if (r->count("FIRM") && r->at("FIRM") == type && number(*r, "WIDTH") == sizes[k].first &&
              number(*r, "HEIGHT") == sizes[k].second)
            found = &*r;
        if (!found || !found->count("NAME")) continue;
        if (k == 0) own = true;
        const std::string& folded = found->at("NAME");
        if (!checked.insert(where + "|" + folded).second || !interiors.count(folded)) continue;
        // The table's own spelling names the files.
        const std::string name = spelling.count(folded) ? spelling.at(folded) : folded;
        for (int storeys : {1, 2}) check_player_storeys(data / "FLX", where, name, storeys, interiors.at(folded), out);
      }
    if (!own)
      out.errors.push_back(where + ": no restaurant BUILDING row is " + std::to_string(w) + " x " + std::to_string(d) +
                           ", this site's footprint");
  };
  auto site_texts = [&](const char* archive, auto&& fn) {
    for (const fs::path& f : map_text_files(content / "RESOURCE" / archive)) {
      std::string type = f.filename().string();
      for (char& c : type) c = char(plat::fold_ascii(c));
      if (placed.count(type)) fn(f.lexically_relative(content).string(), kind_text_lines(read_text_file(f)));
    }
  };
  site_texts("MAP_BUILD.RES.maptext", [&](const std::string& where, const auto& lines) {
    std::string building, sale;
    for (const auto& [key, value] : lines) {
      if (key == "Building") building = value;
      if (key == "SaleState") sale = value;
    }
    if (sale != "FOR_SALES") return;
    for (char& c : building) c = char(plat::fold_ascii(c));
    for (const auto& row : buildings)
      if (row.count("NAME") && row.at("NAME") == building)
        check_site(where, number(row, "WIDTH"), number(row, "HEIGHT"));
  });
  site_texts("MAP_SPACE.RES.maptext", [&](const std::string& where, const auto& lines) {
    int w = 0, d = 0;
    for (const auto& [key, value] : lines) {
      if (key == "Number1") w = std::atoi(value.c_str());
      if (key == "Number2") d = std::atoi(value.c_str());
    }
    check_site(where, w, d);
  });
}

// fn(file, text, type) for every property text under content/ITEM, read
// as the game reads it (without kind texts).
template <class Fn>
void for_each_property_text(const fs::path& content, Fn&& fn) {
  if (!fs::is_directory(content / "ITEM")) return;
  for (const auto& e : fs::recursive_directory_iterator(content / "ITEM")) {
    if (!e.is_directory() || !ends_with_nocase(e.path().filename().string(), ".res.maptext")) continue;
    for (const fs::path& f : map_text_files(e.path())) {
      const std::string text = to_crlf(read_text_file(f));
      FileTxt txt(text.data(), u32(text.size()));
      ResLx* none[MapItemRes::kKinds] = {};
      std::unique_ptr<MapItemInfo> info(MapItemRes::read_property(txt, 1, none));
      fn(f, text, *info);
    }
  }
}

}  // namespace

std::set<std::string> demo_map_item_types(const fs::path& content) {
  std::set<std::string> names;
  for_each_property_text(
      content, [&](const fs::path&, const std::string&, const MapItemInfo& info) { names.insert(info.name); });
  return names;
}

TableCheck check_map_item_content(const fs::path& content, const fs::path& data) {
  TableCheck out;
  const auto buildings = map_column_of(content, "BUILDING", 1);
  // Map texts name restaurants as the game looks them up: converted from
  // the table's code page.
  std::set<std::string> rest_names;
  for (std::string name : map_column_of(content, "RESTNAME", 0)) {
    convert_dos_text(name.data(), int(name.size()));
    rest_names.insert(name);
  }
  const auto roads = map_column_of(content, "ROADNAME", 0);
  const auto classes = map_column_of(content, "RECIPCLS", 0);
  const auto places = map_column_of(content, "PLACNAME", 0);
  const auto lights = map_column_of(content, "SLIGHT", 0);
  const auto place_types = map_column_of(content, "PLACE", 0);
  const auto interiors = interiors_of(content);
  const auto building_rows = table_rows(content, "BUILDING");
  const auto upgrade_rows = table_rows(content, "FUPGRADE");
  const bool has_upgrades = fs::exists(content / "RESOURCE/STD.SET.d/FUPGRADE.csv");

  for_each_property_text(content, [&](const fs::path& f, const std::string& text, const MapItemInfo& info) {
    const std::string where = f.lexically_relative(content).string();
    // The model path's file, as the game finds it under the data folder.
    std::string model = text.substr(text.find("Model:") + 6);
    model = model.substr(model.find_first_not_of(' '), model.find('\r') - model.find_first_not_of(' '));
    std::replace(model.begin(), model.end(), '\\', '/');
    if (!fs::exists(data / model)) out.errors.push_back(where + ": model " + model + " is not in the data");
    if (info.kind == kMapStreetLight) {
      const char* slash = std::strrchr(info.name, '\\');
      if (!has_row(lights, slash ? slash + 1 : info.name))
        out.errors.push_back(where + ": no SLIGHT model " + std::string(info.name));
    }
  });

  const struct {
    const char* archive;
    MapItemKind kind;
  } kinds[] = {{"MAP_FIRM.RES", kMapFirm},
               {"MAP_BUILD.RES", kMapBuilding},
               {"MAP_SPACE.RES", kMapEmptySpace},
               {"MAP_PLACE.RES", kMapPlaceBuilding}};
  for (const auto& k : kinds) {
    for (const fs::path& f : map_text_files(content / "RESOURCE" / (std::string(k.archive) + ".maptext"))) {
      const std::string where = f.lexically_relative(content).string();
      const auto lines = kind_text_lines(read_text_file(f));
      if (k.kind == kMapFirm) {
        std::string building, owner;
        for (const auto& [key, value] : lines) {
          if (key == "Building") building = value;
          if (key == "Owner") owner = value;
        }
        std::string folded = building;
        for (char& c : folded) c = char(plat::fold_ascii(c));
        if (interiors.count(folded))
          check_floor_plans(data, where, building, owner == "GROUP_PLAYER_RECNO", interiors.at(folded), out);
      }
      for (const auto& [key, value] : lines) {
        auto need = [&](const std::set<std::string>& rows, const char* table) {
          if (!has_row(rows, value))
            out.errors.push_back(where + ": " + key + " " + value + " is no " + table + " row");
        };
        if (key == "Building") need(buildings, "BUILDING");
        if (key == "Building" && has_upgrades && !has_ground_body(building_rows, upgrade_rows, value))
          out.errors.push_back(where + ": Building " + value +
                               " has no default ground-storey FUPGRADE item of its footprint and kind");
        if (key == "Street") need(roads, "ROADNAME");
        if (key == "RecipeClass") need(classes, "RECIPCLS");
        if (key == "RestaurantName" && value != "NONE") need(rest_names, "RESTNAME");
        if (key == "PlaceNameCode") need(places, "PLACNAME");
        if (key == "PlaceCode") need(place_types, "PLACE");
        if (key == "Text" && value != "NONE") {
          // The layout file the game finds by the name's file part.
          std::string layout = value.substr(0, value.rfind('.')) + ".FRM";
          for (char& c : layout) c = char(std::toupper(static_cast<unsigned char>(c)));
          if (!fs::exists(data / "FIRM" / layout))
            out.errors.push_back(where + ": Text " + value + " has no layout FIRM/" + layout + " in the data");
        }
        if (key == "Word" && value != "NONE") {
          // The rival's statistics script, looked up upper-cased as the game does.
          std::string script = value + ".TXT";
          for (char& c : script) c = char(std::toupper(static_cast<unsigned char>(c)));
          if (!fs::exists(content / "RESOURCE/FSCRIPT.RES.scripts" / script))
            out.errors.push_back(where + ": Word " + value + " has no script " + script + " in FSCRIPT.RES");
        }
      }
    }
  }
  check_founding_sites(content, data, building_rows, interiors, out);
  return out;
}

}  // namespace kvtools
