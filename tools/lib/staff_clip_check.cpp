#include "lib/staff_clip_check.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "game/tables/anim_order_names.h"
#include "lib/anim_source.h"
#include "lib/content_build.h"
#include "lib/table_csv.h"

namespace kvtools {

namespace fs = std::filesystem;

namespace {

// Staff clip codes: idle, the five staff idles, walk, the women's walk,
// stop and the second walk.
constexpr int kStaffClipCodes[] = {0, 1, 2, 3, 4, 5, 11, 12, 18, 20};
const char* const kStaffUnitCodes[] = {"UCHEF", "UCAPTAIN", "USERVER", "UPORTER", "URECEPT"};

std::string clip_key(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

int column(const DbfTable& t, const std::string& name) {
  for (size_t i = 0; i < t.fields.size(); ++i)
    if (t.fields[i].name == name) return int(i);
  return -1;
}

std::string cell(const DbfRecord& r, int col) {
  return col >= 0 && size_t(col) < r.values.size() ? clip_key(r.values[size_t(col)]) : "";
}

DbfTable table(const fs::path& content, const char* name) {
  const fs::path p = content / "RESOURCE" / "STD.SET.d" / (std::string(name) + ".csv");
  return fs::is_regular_file(p) ? parse_table_csv(read_text_file(p)) : DbfTable{};
}

}  // namespace

std::vector<std::string> check_staff_clips(const fs::path& content) {
  std::vector<std::string> errors;
  const std::set<std::string> staff_units(std::begin(kStaffUnitCodes), std::end(kStaffUnitCodes));
  std::set<std::string> classes;
  for (const char* models : {"M_BODY", "M_HEAD", "M_UNIQ"}) {
    const DbfTable t = table(content, models);
    const int cls = column(t, "CLASS"), unit = column(t, "UNIT");
    for (const DbfRecord& r : t.records)
      if (staff_units.count(cell(r, unit))) classes.insert(cell(r, cls));
  }
  // The files of each animation set: its own and those it joins.
  std::map<std::string, std::vector<std::string>> set_files;
  const DbfTable sets = table(content, "ANIMATE");
  const int set_name = column(sets, "NAME");
  for (const DbfRecord& r : sets.records) {
    std::vector<std::string>& files = set_files[cell(r, set_name)];
    for (size_t i = 0; i < sets.fields.size(); ++i) {
      const std::string& field = sets.fields[i].name;
      if (field != "NAME" && field != "OTHER" && field.rfind("ALIAS", 0) != 0) continue;
      if (std::string f = cell(r, int(i)); !f.empty()) files.push_back(f);
    }
  }
  std::map<std::string, std::set<std::string>> clips_of_file;
  auto clips = [&](const std::string& file) -> const std::set<std::string>& {
    auto it = clips_of_file.find(file);
    if (it != clips_of_file.end()) return it->second;
    std::set<std::string>& out = clips_of_file[file];
    for (const auto& e : fs::directory_iterator(content / "ANIM"))
      if (clip_key(e.path().stem().string()) == file && e.path().extension() == ".anim")
        for (const AnimSourceClip& c : parse_anim_source(read_text_file(e.path())).clips) out.insert(clip_key(c.name));
    return out;
  };
  const DbfTable model_classes = table(content, "M_CLASS");
  const int class_name = column(model_classes, "NAME"), anim = column(model_classes, "ANIM");
  for (const std::string& cls : classes) {
    auto row = std::find_if(model_classes.records.begin(), model_classes.records.end(),
                            [&](const DbfRecord& r) { return cell(r, class_name) == cls; });
    if (row == model_classes.records.end()) {
      errors.push_back("M_CLASS: no class " + cls + " for the staff models");
      continue;
    }
    const std::string set = cell(*row, anim);
    std::set<std::string> have;
    auto files = set_files.find(set);
    if (files != set_files.end())
      for (const std::string& f : files->second) have.merge(std::set<std::string>(clips(f)));
    for (int code : kStaffClipCodes) {
      const char* name = anim_order_names::kPerson[code];
      if (!have.count(clip_key(name)))
        errors.push_back("ANIM: staff clip " + std::string(name) + " (code " + std::to_string(code) +
                         ") missing from set " + set + " of class " + cls);
    }
  }
  return errors;
}

}  // namespace kvtools
