/*
 * Checks a content folder's animation and model tables against each other and returns the
 * mismatches as lines of text; an empty list means that none was found. The checks read the CSV
 * tables afresh, find columns by name and compare cells in capitals without trailing spaces. The
 * clip checks go from a model class to its animation set, from the set's ANIMATE row to its files,
 * and from those to the clip names inside. The last function reports nothing but builds the text
 * of a new animation source from the names still lacking.
 */
#include "lib/staff_clip_check.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <map>
#include <set>
#include <stdexcept>

#include "game/tables/anim_order_names.h"
#include "lib/anim_source.h"
#include "lib/content_build.h"
#include "lib/table_csv.h"
#include "world/unit/unit_order.h"

namespace kvtools {

namespace fs = std::filesystem;

namespace {

// Staff clip codes: idle, the five staff idles, walk, the women's walk,
// stop and the second walk; the clips that carry a plate (standing,
// walking, the stairs) and the receptionist's greeting.
constexpr int kStaffClipCodes[] = {0,  1,  2,  3,  4,  5,  11, 12, 18, 20, 10, 17, 19, 21, 42, 43,
                                   44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 70, 71, 223};
// Written in capitals because they are looked up against cells that have been through clip_key.
const char* const kStaffUnitCodes[] = {"UCHEF", "UCAPTAIN", "USERVER", "UPORTER", "URECEPT"};
// The customer panel's portrait, in the basic table its figures play from:
// orders 3 (a unique figure), 5 and 6 (a body).
constexpr int kCustomerClipCodes[] = {3, 5, 6};
const char* const kCustomerUnitCodes[] = {"UCUSTOM"};

// Both sides of a comparison must pass through this, or a name padded to its column width would
// not match. The cast keeps bytes above 127 from reaching toupper as negative values, which it
// does not accept.
std::string clip_key(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Gives -1 for a column the table lacks. The result may go straight to cell, which reads -1 as a
// blank, so callers need no test of their own.
int column(const DbfTable& t, const std::string& name) {
  for (size_t i = 0; i < t.fields.size(); ++i)
    if (t.fields[i].name == name) return int(i);
  return -1;
}

std::string cell(const DbfRecord& r, int col) {
  return col >= 0 && size_t(col) < r.values.size() ? clip_key(r.values[size_t(col)]) : "";
}

// A missing file gives a table without fields or records, so loops over it simply do not run.
DbfTable table(const fs::path& content, const char* name) {
  const fs::path p = content / "RESOURCE" / "STD.SET.d" / (std::string(name) + ".csv");
  return fs::is_regular_file(p) ? parse_table_csv(read_text_file(p)) : DbfTable{};
}

// The clip names (compared in capitals) of the set sources ANIM/NAME.anim.
std::set<std::string> clips_of_set(const fs::path& content, const std::string& set) {
  // The file's stem is compared without regard to case, but the extension must be exactly ".anim".
  // No matching file gives an empty set, which callers see as every clip lacking.
  std::set<std::string> out;
  if (!fs::is_directory(content / "ANIM")) return out;
  for (const auto& e : fs::directory_iterator(content / "ANIM"))
    if (clip_key(e.path().stem().string()) == clip_key(set) && e.path().extension() == ".anim")
      for (const AnimSourceClip& c : parse_anim_source(read_text_file(e.path())).clips) out.insert(clip_key(c.name));
  return out;
}

// The sets a row of ANIMATE loads: its name and its aliases.
std::map<std::string, std::vector<std::string>> animate_set_files(const fs::path& content) {
  std::map<std::string, std::vector<std::string>> set_files;
  const DbfTable sets = table(content, "ANIMATE");
  const int set_name = column(sets, "NAME");
  for (const DbfRecord& r : sets.records) {
    // Rows that share a NAME add to one list, since the map entry is found again and not replaced.
    std::vector<std::string>& files = set_files[cell(r, set_name)];
    for (size_t i = 0; i < sets.fields.size(); ++i) {
      const std::string& field = sets.fields[i].name;
      // rfind with position 0 is a prefix test, so every column whose name starts with ALIAS
      // counts. The row's own NAME goes into the list too, as the set's first source may bear its
      // name.
      if (field != "NAME" && field != "OTHER" && field.rfind("ALIAS", 0) != 0) continue;
      if (std::string f = cell(r, int(i)); !f.empty()) files.push_back(f);
    }
  }
  return set_files;
}

}  // namespace

// The clips of `codes` (in the order-name table `names`) on the set of
// every model class the units can wear.
template <size_t N, size_t M>
std::vector<std::string> check_unit_clips(const fs::path& content, const char* const (&unit_codes)[N],
                                          const int (&codes)[M], const char* const* names, const std::string& who) {
  // Works in three steps: collect the classes of the wanted units from the three model tables,
  // find each class's animation set, then look for each code's clip in the union of that set's
  // files.
  std::vector<std::string> errors;
  const std::set<std::string> staff_units(std::begin(unit_codes), std::end(unit_codes));
  // A set, so a class shared by several models or units is checked and reported once.
  std::set<std::string> classes;
  for (const char* models : {"M_BODY", "M_HEAD", "M_UNIQ"}) {
    const DbfTable t = table(content, models);
    const int cls = column(t, "CLASS"), unit = column(t, "UNIT");
    for (const DbfRecord& r : t.records)
      if (staff_units.count(cell(r, unit))) classes.insert(cell(r, cls));
  }
  // The files of each animation set: its own and those it joins.
  const std::map<std::string, std::vector<std::string>> set_files = animate_set_files(content);
  // Keeps the parsed clip names by file, as several classes can share a set. The lambda may return
  // references into this map because later insertions into a std::map do not move its elements.
  std::map<std::string, std::set<std::string>> clips_of_file;
  auto clips = [&](const std::string& file) -> const std::set<std::string>& {
    auto it = clips_of_file.find(file);
    if (it != clips_of_file.end()) return it->second;
    return clips_of_file[file] = clips_of_set(content, file);
  };
  const DbfTable model_classes = table(content, "M_CLASS");
  const int class_name = column(model_classes, "NAME"), anim = column(model_classes, "ANIM");
  for (const std::string& cls : classes) {
    auto row = std::find_if(model_classes.records.begin(), model_classes.records.end(),
                            [&](const DbfRecord& r) { return cell(r, class_name) == cls; });
    if (row == model_classes.records.end()) {
      errors.push_back("M_CLASS: no class " + cls + " for the " + who + " models");
      continue;
    }
    const std::string set = cell(*row, anim);
    std::set<std::string> have;
    auto files = set_files.find(set);
    // merge moves elements out of its source, so it is given a copy; the kept set must stay whole
    // for the next class that uses the file. A set without an ANIMATE row leaves `have` empty, and
    // each code is then reported.
    if (files != set_files.end())
      for (const std::string& f : files->second) have.merge(std::set<std::string>(clips(f)));
    // The code is used directly as an index into the table, so each code in the lists above must
    // lie within the table passed along with it.
    for (int code : codes) {
      const char* name = names[code];
      if (!have.count(clip_key(name)))
        errors.push_back("ANIM: " + who + " clip " + std::string(name) + " (code " + std::to_string(code) +
                         ") missing from set " + set + " of class " + cls);
    }
  }
  return errors;
}

std::vector<std::string> check_staff_clips(const fs::path& content) {
  return check_unit_clips(content, kStaffUnitCodes, kStaffClipCodes, anim_order_names::kPerson, "staff");
}

std::vector<std::string> check_customer_clips(const fs::path& content) {
  return check_unit_clips(content, kCustomerUnitCodes, kCustomerClipCodes, anim_order_names::kBasic, "customer");
}

std::vector<std::string> check_person_clips(const fs::path& content) {
  std::vector<std::string> errors;
  const auto set_files = animate_set_files(content);
  const auto person = set_files.find("PERSON");
  // Without this row each name would be reported as lacking, so one line stands for them all.
  if (person == set_files.end()) return {"ANIMATE: no PERSON row for the person order clips"};
  std::set<std::string> have;
  for (const std::string& f : person->second) have.merge(clips_of_set(content, f));
  for (int code = 0; code < anim_order_names::kPersonCount; ++code) {
    const char* name = anim_order_names::kPerson[code];
    // An empty name marks a code without a clip and is skipped.
    if (*name && !have.count(clip_key(name)))
      errors.push_back("ANIM: order clip " + std::string(name) + " (code " + std::to_string(code) +
                       ") is in none of the PERSON sets");
  }
  // A model class's sets (ANIM, and ANIM2 for the player's own bodies) are
  // what its units play every order from: a clip missing there leaves the
  // unit in its bind pose. One line per class and set.
  const DbfTable classes = table(content, "M_CLASS");
  const int class_name = column(classes, "NAME");
  for (const char* field : {"ANIM", "ANIM2"}) {
    const int col = column(classes, field);
    for (const DbfRecord& r : classes.records) {
      const std::string set = cell(r, col);
      // A blank cell names no set, and PERSON has been dealt with above.
      if (set.empty() || set == "PERSON") continue;
      const auto files = set_files.find(set);
      if (files == set_files.end()) continue;  // the table references' check names it
      std::set<std::string> in_set;
      for (const std::string& f : files->second) in_set.merge(clips_of_set(content, f));
      int lacking = 0;
      std::string first;
      for (int code = 0; code < anim_order_names::kPersonCount; ++code) {
        const char* name = anim_order_names::kPerson[code];
        if (!*name || in_set.count(clip_key(name))) continue;
        // Counts every lacking clip but names only the first three: five lacking clips give "lacks
        // 5 order clips:", three names and " ...".
        if (lacking++ < 3) first += std::string(" ") + name;
      }
      if (lacking)
        errors.push_back("ANIM: set " + set + " (" + field + " of class " + cell(r, class_name) + ") lacks " +
                         std::to_string(lacking) + " order clips:" + first + (lacking > 3 ? " ..." : ""));
    }
  }
  return errors;
}

std::vector<std::string> check_uniform_heads(const fs::path& content) {
  std::vector<std::string> errors;
  const DbfTable bodies = table(content, "M_BODY"), heads = table(content, "M_HEAD");
  const int body_name = column(bodies, "NAME"), body_class = column(bodies, "CLASS"),
            body_unit = column(bodies, "UNIT");
  const int head_class = column(heads, "CLASS"), head_unit = column(heads, "UNIT");
  // Class and unit are kept as a pair: a head of the right class for another unit does not serve
  // the body.
  std::set<std::pair<std::string, std::string>> headed;
  for (const DbfRecord& r : heads.records) headed.insert({cell(r, head_class), cell(r, head_unit)});
  const DbfTable dressed = table(content, "UNIFTMDL");
  const int uniform = column(dressed, "UNIFORM"), model = column(dressed, "MODEL");
  for (const DbfRecord& r : dressed.records) {
    const std::string name = cell(r, model);
    // The body name may occur in several records, each with its own class and unit. The search
    // ends at the first one without a head, so a uniform row gives at most one line.
    for (const DbfRecord& b : bodies.records)
      if (cell(b, body_name) == name && !headed.count({cell(b, body_class), cell(b, body_unit)})) {
        errors.push_back("M_HEAD: no head of class " + cell(b, body_class) + " for " + cell(b, body_unit) + " body " +
                         name + " of uniform " + cell(r, uniform));
        break;
      }
  }
  return errors;
}

std::vector<std::string> check_unique_idle_breaks(const fs::path& content) {
  std::vector<std::string> errors;
  const DbfTable t = table(content, "M_UNIQ");
  const int name = column(t, "NAME"), brk = column(t, "BREAK"), interval = column(t, "INTERVAL");
  for (const DbfRecord& r : t.records) {
    const std::string clip = cell(r, brk);
    // atoi reads a blank cell as 0, so a model without a break clip or without an interval is
    // passed over.
    if (clip.empty() || std::atoi(cell(r, interval).c_str()) == 0) continue;
    int code = -1;
    // Stops at the first match, so a name that occurs twice in the table takes its lower code. A
    // clip that is not in the table leaves -1 and is not judged here.
    for (int c = 0; c < anim_order_names::kPersonCount && code < 0; ++c)
      if (clip_key(anim_order_names::kPerson[c]) == clip) code = c;
    if (code >= 0 && action_rule(code) == ActionRule::never)
      errors.push_back("M_UNIQ: the idle break " + clip + " (code " + std::to_string(code) + ") of " + cell(r, name) +
                       " never ends by itself");
  }
  return errors;
}

std::string person_acts_source(const fs::path& content) {
  const AnimSource skeleton = parse_anim_source(read_text_file(content / "ANIM" / "PERSON_SIT.anim"));
  // Without bones there would be no valid index for the bone each clip turns.
  if (skeleton.bones.empty()) throw std::runtime_error("PERSON_SIT.anim has no bones to move");
  std::set<std::string> have;
  // PERSON_ACTS is left out on purpose of this list: if its clips counted as present, writing the
  // file anew would drop them.
  for (const char* set : {"PERSON", "PERSON_SIT", "PERSON_WORK"}) have.merge(clips_of_set(content, set));
  std::string out =
      "# The order clips the person sets lack, one of 1,000 ms per name of the\n"
      "# game's order-name table, in its order. Written by `kvdata personacts`.\n";
  // Names with a space need quotes to stay one word in the source text.
  auto quoted = [](const std::string& s) { return s.find(' ') == std::string::npos ? s : '"' + s + '"'; };
  for (const AnimSourceBone& b : skeleton.bones) {
    char line[160];
    std::snprintf(line, sizeof line, " %g %g %g\n", b.rest[0], b.rest[1], b.rest[2]);
    // The snprintf text begins with a space and ends with the line break, so it completes the row.
    // A bone without a parent gets "-".
    out += "bone " + quoted(b.name) + " " + (b.parent < 0 ? "-" : quoted(skeleton.bones[size_t(b.parent)].name)) + line;
  }
  // A lean, a nod or a raised arm: each clip turns one bone by its own angle
  // about its own axis and back.
  int n = 0;
  for (int code = 0; code < anim_order_names::kPersonCount; ++code) {
    const std::string name = anim_order_names::kPerson[code];
    // insert both tests and records: a name is skipped if the sets have it or if an earlier code
    // has already produced it.
    if (name.empty() || !have.insert(clip_key(name)).second) continue;
    // Bones take turns; a bone's k-th clip has its own angle, axis and sign.
    const int moving = std::max(1, int(skeleton.bones.size()) - 1), k = n / moving;
    // Bone 0 is left out while there are others. With 20 bones, `moving` is 19: clip 0 turns bone
    // 1, clip 18 bone 19, and clip 19 bone 1 again with k = 1. With a single bone, max avoids a
    // division by zero and min brings the index back to 0.
    const AnimSourceBone& bone = skeleton.bones[size_t(std::min(1 + n % moving, int(skeleton.bones.size()) - 1))];
    // For one bone the angle runs from 10 to 49, then the axis changes, and after three axes the
    // sign: k = 45 gives 15 on the second axis, k = 120 gives -10 on the first. The combinations
    // repeat from k = 240.
    const int angle = (10 + k % 40) * (k / 120 % 2 ? -1 : 1), axis = k / 40 % 3;
    char line[256];
    // Clips lie end to end on one time line: the third, n = 2, runs from 2000 to 3000.
    std::snprintf(line, sizeof line, "\nclip %s %d %d\n", quoted(name).c_str(), n * 1000, n * 1000 + 1000);
    out += line;
    // Three keys, at 0, 500 and 1000, counted from the clip's own start. Only the middle one is
    // turned, so the clip begins and ends at zero.
    for (int t = 0; t <= 1000; t += 500) {
      const int a = t == 500 ? angle : 0;
      std::snprintf(line, sizeof line, "key %s %d %d %d %d\n", quoted(bone.name).c_str(), t, axis == 0 ? a : 0,
                    axis == 1 ? a : 0, axis == 2 ? a : 0);
      out += line;
    }
    // Counts written clips, not codes, so skipped names leave no gap in the times.
    ++n;
  }
  return out;
}

}  // namespace kvtools
