#include "lib/story_refs.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lib/content_build.h"
#include "lib/table_csv.h"

namespace fs = std::filesystem;

namespace kvtools {

namespace {

std::string story_refs_upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

// The values of some columns of a CSV table, trimmed, upper case when asked.
std::set<std::string> column_values(const fs::path& csv, const std::vector<std::string>& columns, bool fold) {
  std::set<std::string> values;
  if (!fs::is_regular_file(csv)) return values;
  const DbfTable t = parse_table_csv(read_text_file(csv));
  for (const std::string& column : columns) {
    size_t col = 0;
    while (col < t.fields.size() && t.fields[col].name != column) ++col;
    if (col == t.fields.size()) continue;
    for (const DbfRecord& r : t.records) {
      const std::string v = col < r.values.size() ? trim(r.values[col]) : "";
      if (!v.empty()) values.insert(fold ? story_refs_upper(v) : v);
    }
  }
  return values;
}

std::vector<std::string> lines_of(const fs::path& file) {
  std::vector<std::string> lines;
  std::istringstream in(read_text_file(file));
  for (std::string line; std::getline(in, line);) lines.push_back(trim(line));
  return lines;
}

// The words of the customer-animation scripts that name animations: the
// arguments of Sequence, Stop, Item_Stop and Item_Sequence, and the first
// word of Set_Item's.
std::vector<std::string> canim_names(const fs::path& file) {
  std::vector<std::string> names;
  std::string kind;
  int depth = 0;
  for (const std::string& line : lines_of(file)) {
    if (line == "{") {
      ++depth;
      continue;
    }
    if (line == "}") {
      --depth;
      continue;
    }
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    if (w.empty()) continue;
    if (depth <= 1) {
      kind = story_refs_upper(w[0]);
      continue;
    }
    if (kind == "SEQUENCE" || kind == "STOP" || kind == "ITEM_STOP" || kind == "ITEM_SEQUENCE") {
      names.insert(names.end(), w.begin(), w.end());
    } else if (kind == "SET_ITEM") {
      names.push_back(w[0]);
    }
  }
  return names;
}

}  // namespace

TableCheck check_story_content(const fs::path& content, const fs::path& data) {
  TableCheck check;
  const fs::path tables = content / "RESOURCE" / "STD.SET.d";
  std::vector<std::string> aliases{"NAME"};
  for (int i = 1; i <= 25; ++i) aliases.push_back("ALIAS" + std::string(i < 10 ? "0" : "") + std::to_string(i));
  for (const auto& [table, width] : {std::pair<const char*, uint32_t>{"ANIMATE", 550}, {"AWARD", 448}}) {
    const fs::path csv = tables / (std::string(table) + ".csv");
    if (!fs::is_regular_file(csv)) {
      check.errors.push_back(std::string(table) + ": the table is missing");
      continue;
    }
    const uint32_t have = dbf_record_length(parse_table_csv(read_text_file(csv)).fields) - 1;
    if (have != width)
      check.errors.push_back(std::string(table) + ": records of " + std::to_string(have) +
                             " characters, the loader reads " + std::to_string(width));
  }
  const std::set<std::string> anims = column_values(tables / "ANIMATE.csv", aliases, true);
  for (const std::string& name : anims) {
    bool found = false;
    if (fs::is_directory(data / "ANIM"))
      for (const auto& e : fs::directory_iterator(data / "ANIM"))
        found = found || story_refs_upper(e.path().filename().string()) == name + ".AM2";
    if (!found) check.errors.push_back("ANIMATE: animation set ANIM/" + name + ".AM2 is not in the data");
  }

  const fs::path canim = content / "RESOURCE" / "CANIM.RES.scripts";
  if (fs::is_directory(canim))
    for (const auto& e : fs::directory_iterator(canim))
      for (const std::string& name : canim_names(e.path()))
        if (!anims.count(story_refs_upper(name)))
          check.errors.push_back("CANIM " + e.path().filename().string() + ": \"" + name +
                                 "\" is not an ANIMATE name or alias");

  const std::set<std::string> cities = column_values(tables / "CITY.csv", {"NAME"}, false);
  const std::set<std::string> places = column_values(tables / "PLACNAME.csv", {"NAME"}, false);
  const std::set<std::string> restaurants = column_values(tables / "RESTNAME.csv", {"NAME"}, false);
  const std::set<std::string> awards = column_values(tables / "AWARD.csv", {"NAME"}, false);
  const bool have_goals = fs::is_regular_file(tables / "ECOND.csv");
  const std::set<std::string> goals = column_values(tables / "ECOND.csv", {"NAME"}, false);
  std::set<std::string> pending_goals;
  for (const char* campaign : {"CAMPAIGN1.RES.scripts", "CAMPAIGN2.RES.scripts"}) {
    const fs::path dir = content / "RESOURCE" / campaign;
    if (!fs::is_directory(dir)) continue;
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string where = std::string(campaign) + "/" + e.path().filename().string();
      const std::vector<std::string> lines = lines_of(e.path());
      // Seven sections after the description, each two header lines and
      // its entries up to "<end>".
      size_t i = 0;
      while (i < lines.size() && story_refs_upper(lines[i]) != "<END>") ++i;
      for (int section = 0; section < 7 && i + 3 <= lines.size(); ++section) {
        i += 3;
        for (; i < lines.size() && story_refs_upper(lines[i]) != "<END>"; ++i) {
          const std::string& line = lines[i];
          std::string name = trim(line.substr(0, line.find('=')));
          const std::string value = line.find('=') == std::string::npos ? "" : trim(line.substr(line.find('=') + 1));
          auto need = [&](const std::set<std::string>& known, const std::string& text, const char* table) {
            if (!known.count(text)) check.errors.push_back(where + ": \"" + text + "\" is not a " + table + " NAME");
          };
          if (section == 0) need(cities, name, "CITY");
          if (section == 1) need(places, name, "PLACNAME");
          if (section == 2) need(restaurants, name, "RESTNAME");
          if (section == 4 && story_refs_upper(name) != "CITY" && story_refs_upper(name) != "PLACE" &&
              story_refs_upper(name) != "RESTAURANT")
            check.errors.push_back(where + ": unknown view kind \"" + name + "\"");
          if (section == 4 && story_refs_upper(name) == "CITY") need(cities, value, "CITY");
          if (section == 4 && story_refs_upper(name) == "PLACE") need(places, value, "PLACNAME");
          if (section == 4 && story_refs_upper(name) == "RESTAURANT") need(restaurants, value, "RESTNAME");
          if (section >= 5) {
            size_t op = line.find('+');
            if (op == std::string::npos) op = line.find('-');
            if (op == std::string::npos) op = line.find('=');
            name = trim(line.substr(0, std::min(op, line.find(','))));
            if (have_goals && !goals.count(name))
              check.errors.push_back(where + ": goal \"" + name + "\" is not in ECOND");
            if (!have_goals) pending_goals.insert(name);
            if (!name.empty() && std::isdigit(static_cast<unsigned char>(name.back())))
              for (const char* rank : {"1", "2", "3"})
                if (!awards.count(name + rank))
                  check.errors.push_back(where + ": contest goal \"" + name + "\" has no AWARD " + name + rank);
          }
        }
      }
    }
  }
  if (!pending_goals.empty()) {
    std::string list;
    for (const std::string& g : pending_goals) list += (list.empty() ? "" : ", ") + g;
    check.pending.push_back("scenario goals -> ECOND NAME: " + list +
                            " not checked: the package has no ECOND table yet");
  }
  return check;
}

}  // namespace kvtools
