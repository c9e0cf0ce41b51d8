/*
 * Checks story data against the CSV tables and the built data, collecting messages in a TableCheck
 * instead of stopping at the first problem. Small readers turn table columns, animation sources
 * and scripts into sets of names, and the checks look up each reference in those sets. A missing
 * table reads as an empty set, so names that point to it are reported as unknown, apart from
 * goals, which are then put down as pending. Some names are compared in upper case and others
 * exactly as written, so both sides of a lookup must be folded alike.
 */
#include "lib/story_refs.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/dos_text.h"
#include "lib/content_build.h"
#include "lib/table_csv.h"

namespace fs = std::filesystem;

namespace kvtools {

namespace {

// The cast matters because toupper is undefined for negative char values, which bytes above 127
// may be.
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
  // An absent file or column adds nothing and raises no error here, so the caller can't tell it
  // from a table without rows.
  std::set<std::string> values;
  if (!fs::is_regular_file(csv)) return values;
  const DbfTable t = parse_table_csv(read_text_file(csv));
  for (const std::string& column : columns) {
    size_t col = 0;
    while (col < t.fields.size() && t.fields[col].name != column) ++col;
    if (col == t.fields.size()) continue;
    for (const DbfRecord& r : t.records) {
      // A record may hold fewer values than the table has fields, since trailing cells can be left
      // out.
      const std::string v = col < r.values.size() ? trim(r.values[col]) : "";
      if (!v.empty()) values.insert(fold ? story_refs_upper(v) : v);
    }
  }
  return values;
}

std::vector<std::string> lines_of(const fs::path& file) {
  std::vector<std::string> lines;
  std::istringstream in(read_text_file(file));
  // Blank lines stay in the result, because the scenario reader counts lines to step over headers.
  for (std::string line; std::getline(in, line);) lines.push_back(trim(line));
  return lines;
}

// The clip names of an animation set's source (ANIM/NAME.anim), upper case.
std::set<std::string> anim_clips(const fs::path& anim_dir, const std::string& set) {
  std::set<std::string> clips;
  if (!fs::is_directory(anim_dir)) return clips;
  for (const auto& e : fs::directory_iterator(anim_dir)) {
    // Scanning the folder instead of opening a path finds the file whatever the case of its name;
    // `set` must already be in upper case.
    if (story_refs_upper(e.path().filename().string()) != set + ".ANIM") continue;
    for (const std::string& line : lines_of(e.path())) {
      std::istringstream words(line);
      std::string keyword, name;
      // A line such as `clip walk 1 8` yields WALK. Words after the second are ignored, and the
      // keyword must be in lower case.
      if (words >> keyword >> name && keyword == "clip") clips.insert(story_refs_upper(name));
    }
  }
  return clips;
}

// The clips of every set of ANIMATE's rows of a kind (their names and
// aliases), by row name, upper case.
std::map<std::string, std::set<std::string>> clips_by_row(const fs::path& content, const std::string& kind) {
  std::map<std::string, std::set<std::string>> rows;
  const fs::path csv = content / "RESOURCE" / "STD.SET.d" / "ANIMATE.csv";
  if (!fs::is_regular_file(csv)) return rows;
  const DbfTable t = parse_table_csv(read_text_file(csv));
  auto column = [&](const std::string& name) {
    size_t col = 0;
    while (col < t.fields.size() && t.fields[col].name != name) ++col;
    // For an absent column this is the field count, which `value` below turns into an empty
    // string.
    return col;
  };
  const size_t kind_col = column("KIND"), name_col = column("NAME");
  for (const DbfRecord& r : t.records) {
    auto value = [&](size_t col) { return col < r.values.size() ? story_refs_upper(trim(r.values[col])) : ""; };
    if (value(kind_col) != kind || value(name_col).empty()) continue;
    // Rows that share a NAME add to one set of clips.
    std::set<std::string>& clips = rows[value(name_col)];
    for (size_t col = 0; col < t.fields.size(); ++col) {
      const std::string& field = t.fields[col].name;
      if (col != name_col && field.rfind("ALIAS", 0) != 0) continue;
      // NAME and the ALIAS columns each name a set, so a clip found in one of them is enough for
      // the row.
      if (const std::string set = value(col); !set.empty()) clips.merge(anim_clips(content / "ANIM", set));
    }
  }
  return rows;
}

// Each command of the customer-animation scripts with the tokens of its
// body, in order (the scripts put one token, or several, a line).
std::vector<std::pair<std::string, std::vector<std::string>>> canim_commands(const fs::path& file) {
  // Braces are counted to tell a command from its contents: a word at depth 0 or 1 opens a new
  // command, and a deeper one belongs to the latest command. For `Label walk { Sequence { a b }
  // }`, LABEL is stored with no tokens, `walk` is skipped, and SEQUENCE gets a and b.
  std::vector<std::pair<std::string, std::vector<std::string>>> commands;
  int depth = 0;
  bool head = false;  // the label, the group's name or the repeat count comes next
  for (const std::string& line : lines_of(file)) {
    std::istringstream words(line);
    for (std::string w; words >> w;) {
      if (w == "{") {
        ++depth;
      } else if (w == "}") {
        --depth;
      } else if (head) {
        head = false;
      } else if (depth <= 1) {
        commands.push_back({story_refs_upper(w), {}});
        // Without this the word after the keyword, being at the same depth, would be taken for a
        // command of its own.
        head = commands.back().first == "LABEL" || commands.back().first == "GROUP" || commands.back().first == "GOTO";
      } else if (!commands.empty()) {
        commands.back().second.push_back(w);
      }
    }
  }
  return commands;
}

// Sequence and Stop play clips of the unit sets; Set_Item and Item_Stop name
// ITEM rows; Item_Sequence an ITEM row and a clip of that item's set.
void check_canim(const fs::path& content, const fs::path& file, TableCheck& check) {
  static const std::string kAnimColumn = "ANIM";
  const fs::path tables = content / "RESOURCE" / "STD.SET.d";
  std::set<std::string> unit_clips;
  // The clips of the UNIT rows are pooled, so a clip passes when at least one unit's set has it.
  for (auto& [row, clips] : clips_by_row(content, "UNIT")) unit_clips.insert(clips.begin(), clips.end());
  const std::map<std::string, std::set<std::string>> item_sets = clips_by_row(content, "ITEM");
  std::map<std::string, std::string> item_anim;  // ITEM name -> its set
  if (fs::is_regular_file(tables / "ITEM.csv")) {
    const DbfTable t = parse_table_csv(read_text_file(tables / "ITEM.csv"));
    size_t name_col = 0, anim_col = 0;
    while (name_col < t.fields.size() && t.fields[name_col].name != "NAME") ++name_col;
    while (anim_col < t.fields.size() && t.fields[anim_col].name != kAnimColumn) ++anim_col;
    for (const DbfRecord& r : t.records)
      if (name_col < r.values.size())
        item_anim[story_refs_upper(trim(r.values[name_col]))] =
            anim_col < r.values.size() ? story_refs_upper(trim(r.values[anim_col])) : "";
  }
  const std::string where = "CANIM " + file.filename().string() + ": \"";
  auto clip = [&](const std::string& name, const std::set<std::string>& clips, const std::string& of) {
    if (!clips.count(story_refs_upper(name))) check.errors.push_back(where + name + "\" is not a clip of " + of);
  };
  auto item = [&](const std::string& name) {
    if (!item_anim.count(story_refs_upper(name))) check.errors.push_back(where + name + "\" is not an ITEM name");
  };
  for (const auto& [kind, tokens] : canim_commands(file)) {
    if (kind == "SEQUENCE" || kind == "STOP") {
      for (const std::string& t : tokens) clip(t, unit_clips, "the UNIT sets");
    } else if (kind == "SET_ITEM") {
      // Tokens come in threes with the item name first; the other two are not checked.
      for (size_t i = 0; i < tokens.size(); i += 3) item(tokens[i]);
    } else if (kind == "ITEM_STOP") {
      for (const std::string& t : tokens) item(t);
    } else if (kind == "ITEM_SEQUENCE") {
      // Tokens are pairs of item and clip; the bound i + 1 leaves out a last item that has no clip
      // after it.
      for (size_t i = 0; i + 1 < tokens.size(); i += 2) {
        item(tokens[i]);
        const auto it = item_anim.find(story_refs_upper(tokens[i]));
        // An unknown item gets an empty set name, which matches no ANIMATE row because blank names
        // are not stored. It is therefore reported twice, once as an item and once for its clip.
        const std::string set = it == item_anim.end() ? "" : it->second;
        const auto clips = item_sets.find(set);
        clip(tokens[i + 1], clips == item_sets.end() ? std::set<std::string>{} : clips->second,
             "the set of item " + tokens[i]);
      }
    }
  }
}

}  // namespace

TableCheck check_story_content(const fs::path& content, const fs::path& data) {
  TableCheck check;
  const fs::path tables = content / "RESOURCE" / "STD.SET.d";
  std::vector<std::string> aliases{"NAME"};
  // Gives ALIAS01 to ALIAS25, with a zero put in below 10 to match the two-digit column names.
  for (int i = 1; i <= 25; ++i) aliases.push_back("ALIAS" + std::string(i < 10 ? "0" : "") + std::to_string(i));
  for (const auto& [table, width] : {std::pair<const char*, uint32_t>{"ANIMATE", 550}, {"AWARD", 448}}) {
    const fs::path csv = tables / (std::string(table) + ".csv");
    if (!fs::is_regular_file(csv)) {
      check.errors.push_back(std::string(table) + ": the table is missing");
      continue;
    }
    // One is taken off for the deletion flag byte that starts a dBASE record, leaving the field
    // widths alone.
    const uint32_t have = dbf_record_length(parse_table_csv(read_text_file(csv)).fields) - 1;
    if (have != width)
      check.errors.push_back(std::string(table) + ": records of " + std::to_string(have) +
                             " characters, the loader reads " + std::to_string(width));
  }
  const std::set<std::string> anims = column_values(tables / "ANIMATE.csv", aliases, true);
  for (const std::string& name : anims) {
    bool found = false;
    // The folder is searched again for each name, comparing in upper case. Without the folder
    // `found` stays false and the set is reported.
    if (fs::is_directory(data / "ANIM"))
      for (const auto& e : fs::directory_iterator(data / "ANIM"))
        found = found || story_refs_upper(e.path().filename().string()) == name + ".AM2";
    if (!found) check.errors.push_back("ANIMATE: animation set ANIM/" + name + ".AM2 is not in the data");
  }

  const fs::path canim = content / "RESOURCE" / "CANIM.RES.scripts";
  if (fs::is_directory(canim))
    for (const auto& e : fs::directory_iterator(canim)) check_canim(content, e.path(), check);

  const std::set<std::string> cities = column_values(tables / "CITY.csv", {"NAME"}, false);
  const std::set<std::string> places = column_values(tables / "PLACNAME.csv", {"NAME"}, false);
  // The game looks restaurants up by their names converted from the
  // table's code page, so the scripts and scenarios name them so.
  std::set<std::string> restaurants;
  // Each name is copied out of the set because the conversion rewrites the bytes in place, and set
  // elements are const.
  for (std::string name : column_values(tables / "RESTNAME.csv", {"NAME"}, false)) {
    convert_dos_text(name.data(), int(name.size()));
    restaurants.insert(name);
  }
  const std::set<std::string> awards = column_values(tables / "AWARD.csv", {"NAME"}, false);
  // Kept apart from `goals`, since an absent table and one without rows both give an empty set:
  // the first defers the goal check, the second fails each goal.
  const bool have_goals = fs::is_regular_file(tables / "ECOND.csv");
  const std::set<std::string> goals = column_values(tables / "ECOND.csv", {"NAME"}, false);
  std::set<std::string> pending_goals;
  // The event scripts the scenarios and their places name, in upper case.
  std::set<std::string> scripts;
  if (const fs::path dir = content / "RESOURCE" / "SSCRIPT.RES.scripts"; fs::is_directory(dir))
    for (const auto& e : fs::directory_iterator(dir)) scripts.insert(story_refs_upper(e.path().filename().string()));
  auto need_script = [&](const std::string& where, const std::string& name) {
    // An empty name means that no script was given, and it passes.
    if (!name.empty() && !scripts.count(story_refs_upper(name)))
      check.errors.push_back(where + ": script \"" + name + "\" is not in SSCRIPT.RES");
  };
  for (int n = 1; n <= 12; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "tut%02d.res", n);
    if (!fs::is_regular_file(content / "TUTORIAL" / name))
      check.errors.push_back(std::string("TUTORIAL/") + name + ": the tutorial file is missing");
  }
  for (const char* campaign : {"CAMPAIGN1.RES.scripts", "CAMPAIGN2.RES.scripts"}) {
    const fs::path dir = content / "RESOURCE" / campaign;
    if (!fs::is_directory(dir)) continue;
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string where = std::string(campaign) + "/" + e.path().filename().string();
      const std::vector<std::string> lines = lines_of(e.path());
      // Seven sections after the description, each two header lines and
      // its entries up to "<end>".
      size_t i = 0;
      std::set<std::string> contests;  // the contests of the stage's places
      // The description runs up to the first <end>, and its `script:` lines are the part checked
      // here; 7 is the length of that prefix.
      for (; i < lines.size() && story_refs_upper(lines[i]) != "<END>"; ++i)
        if (story_refs_upper(lines[i]).rfind("SCRIPT:", 0) == 0) need_script(where, trim(lines[i].substr(7)));
      for (int section = 0; section < 7 && i + 3 <= lines.size(); ++section) {
        // `i` stands on the <end> of the previous part, so 3 steps over it and the two header
        // lines: with <end> at index 4, the entries start at 7. A text that ends early leaves the
        // remaining sections unread, without a message.
        i += 3;
        for (; i < lines.size() && story_refs_upper(lines[i]) != "<END>"; ++i) {
          const std::string& line = lines[i];
          // Without `=` the search gives npos and the whole line is the name.
          std::string name = trim(line.substr(0, line.find('=')));
          const std::string value = line.find('=') == std::string::npos ? "" : trim(line.substr(line.find('=') + 1));
          auto need = [&](const std::set<std::string>& known, const std::string& text, const char* table) {
            if (!known.count(text)) check.errors.push_back(where + ": \"" + text + "\" is not a " + table + " NAME");
          };
          if (section == 0) need(cities, name, "CITY");
          if (section == 1) need(places, name, "PLACNAME");
          // A place's value is a script, then optionally a comma and a contest: `Harbour =
          // open.txt, Pasta1` needs the script open.txt and adds Pasta1 to the stage's contests.
          if (section == 1) need_script(where, trim(value.substr(0, value.find(','))));
          // The contests must be known before the goal sections are read, which holds because
          // section 1 comes earlier in the text.
          if (section == 1 && value.find(',') != std::string::npos)
            contests.insert(trim(value.substr(value.find(',') + 1)));
          if (section == 2) need(restaurants, name, "RESTNAME");
          if (section == 4 && story_refs_upper(name) != "CITY" && story_refs_upper(name) != "PLACE" &&
              story_refs_upper(name) != "RESTAURANT")
            check.errors.push_back(where + ": unknown view kind \"" + name + "\"");
          // The view kind may be in upper or lower case, but the name after it must match its
          // table exactly.
          if (section == 4 && story_refs_upper(name) == "CITY") need(cities, value, "CITY");
          if (section == 4 && story_refs_upper(name) == "PLACE") need(places, value, "PLACNAME");
          if (section == 4 && story_refs_upper(name) == "RESTAURANT") need(restaurants, value, "RESTNAME");
          // Sections 5 and 6 hold goals. The name ends at the comma or at the operator, whichever
          // comes first, with + looked for before - and =, so `Pasta1+3,100` gives Pasta1. If none
          // is found, npos keeps the whole line.
          if (section >= 5) {
            size_t op = line.find('+');
            if (op == std::string::npos) op = line.find('-');
            if (op == std::string::npos) op = line.find('=');
            name = trim(line.substr(0, std::min(op, line.find(','))));
            if (have_goals && !goals.count(name))
              check.errors.push_back(where + ": goal \"" + name + "\" is not in ECOND");
            // Gathered in one set over both campaigns, so a goal used by several stages is listed
            // once at the end.
            if (!have_goals) pending_goals.insert(name);
            // A contest goal the stage offers no place for could never be met.
            if (!name.empty() && std::isdigit(static_cast<unsigned char>(name.back())) && !contests.count(name))
              check.errors.push_back(where + ": contest goal \"" + name + "\" is held by no place of the stage");
            // The rank is appended to the full name, so Pasta1 needs the awards Pasta11, Pasta12
            // and Pasta13.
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
