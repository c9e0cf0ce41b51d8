/*
 * Checks the content package: record widths, references between tables, models and textures in the
 * built data, item layouts, performer sequences and message texts. check_content loads the CSV
 * files into a map by table name and builds an asset lookup; check_tables works through the static
 * lists of widths, references and assets, and the remaining checks read further files. Findings go
 * into one TableCheck, with `errors` for faults and `pending` for references whose target table is
 * absent. A plain new reference needs just a new entry in a list.
 */
#include "lib/table_refs.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>

#include "core/res_lx.h"
#include "game/end_cond.h"
#include "lib/content_build.h"
#include "lib/table_csv.h"
#include "lib/txr_writer.h"

namespace kvtools {

namespace fs = std::filesystem;

namespace {

// Words accepted in place of a ROOM code in the PLACE and ROOM columns. check_tables compares them
// as written, so their case counts.
const std::vector<std::string> kPlaceWords{"ANY", "FLOOR", "GROUND"};

// Both ends are included and the numbers are not padded: PLACE, 1, 6 gives PLACE1 to PLACE6.
// Columns with a leading zero, such as REC01, are built separately.
std::vector<std::string> numbered(const std::string& stem, int first, int last) {
  std::vector<std::string> out;
  for (int i = first; i <= last; ++i) out.push_back(stem + std::to_string(i));
  return out;
}

std::string table_refs_upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  return s;
}

// Just spaces are removed, since they are the padding of fixed-width dBASE fields; tabs and line
// ends stay part of the value.
std::string trim_right(const std::string& s) {
  size_t n = s.size();
  while (n && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

std::string trim_both(const std::string& s) {
  std::string t = trim_right(s);
  size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  return t.substr(i);
}

// Restricts a reference to some of the rows. A null column sets no condition; otherwise `filled`
// says whether that column must hold something or be blank.
struct RowCondition {
  const char* column = nullptr;
  bool filled = true;
};

// A value as the match compares it.
std::string key_of(const std::string& value, RefMatch match) {
  // The target's codes and the referring value must both pass through here with the same match, or
  // equal names would not meet. Trailing spaces are dropped in each case; leading spaces count
  // except for `trimmed`, and case counts except for `nocase`. A value of one space and `Abc `
  // becomes ` ABC` for nocase, `Abc` for trimmed and ` Abc` for exact.
  switch (match) {
    case RefMatch::nocase:
      return table_refs_upper(trim_right(value));
    case RefMatch::trimmed:
      return trim_both(value);
    case RefMatch::exact:
    default:
      return trim_right(value);
  }
}

int column_of(const DbfTable& t, const std::string& name) {
  for (size_t i = 0; i < t.fields.size(); ++i)
    if (t.fields[i].name == name) return int(i);
  // -1 stands for an absent column. value_of reads it as blank, so a caller that has to report it
  // must test for it.
  return -1;
}

// The value of a record's field, cut to the field's width as the table stores it.
std::string value_of(const DbfTable& t, const DbfRecord& r, int column) {
  // Records may be shorter than the field list, so a missing trailing cell and an absent column
  // both read as blank.
  if (column < 0 || size_t(column) >= r.values.size()) return "";
  return r.values[size_t(column)].substr(0, t.fields[size_t(column)].length);
}

// An item's class is its type's, and its model (".AM1" when animated,
// else ".SMO") is in the data.
void check_item_rows(const std::map<std::string, DbfTable>& tables, const AssetLookup& assets, TableCheck& check) {
  // Without ITEM there is nothing to do here, as the width check has already reported it. Without
  // ITEMTYPE the class map stays empty and just the models are checked.
  const auto items = tables.find("ITEM"), types = tables.find("ITEMTYPE");
  if (items == tables.end()) return;
  const DbfTable& t = items->second;
  const int cls = column_of(t, "CLASS"), type = column_of(t, "TYPE"), name = column_of(t, "NAME"),
            anim = column_of(t, "ANIM");
  std::map<std::string, std::string> class_of_type;
  if (types != tables.end()) {
    const DbfTable& tt = types->second;
    const int tcls = column_of(tt, "CLASS"), tcode = column_of(tt, "CODE");
    // emplace keeps the first row when a code occurs twice.
    for (const DbfRecord& r : tt.records)
      class_of_type.emplace(key_of(value_of(tt, r, tcode), RefMatch::nocase),
                            key_of(value_of(tt, r, tcls), RefMatch::nocase));
  }
  for (size_t row = 0; row < t.records.size(); ++row) {
    const DbfRecord& r = t.records[row];
    const std::string where = "ITEM row " + std::to_string(row + 1);
    const auto it = class_of_type.find(key_of(value_of(t, r, type), RefMatch::nocase));
    // A type that is not in the map is passed over, because the reference from ITEM to ITEMTYPE
    // reports it.
    if (it != class_of_type.end() && it->second != key_of(value_of(t, r, cls), RefMatch::nocase))
      check.errors.push_back(where + ": class " + trim_right(value_of(t, r, cls)) + " is not the class of type " +
                             trim_right(value_of(t, r, type)));
    // An item CHAIR with a blank ANIM needs CHAIR.SMO; with ANIM filled it needs CHAIR.AM1.
    const std::string model =
        trim_right(value_of(t, r, name)) + (trim_both(value_of(t, r, anim)).empty() ? ".SMO" : ".AM1");
    if (!assets(AssetKind::model, "MODEL/INTERIOR/ITEM", model))
      check.errors.push_back(where + ": model MODEL/INTERIOR/ITEM/" + model + " is not in the data");
  }
}

}  // namespace

// The references that check_tables follows. Each entry gives the table, the columns that hold the
// reference, the target and its column, the way of matching, and words accepted without a lookup.
// An empty target column goes with a target from word_lists. The list is built once, on the first
// call, and the returned reference stays valid afterwards.
const std::vector<TableRef>& table_ref_map() {
  using M = RefMatch;
  static const std::vector<TableRef> map = [] {
    std::vector<TableRef> m{
        {"NAME", {"COUNTRY"}, "COUNTRY", "CODE", M::nocase, {}},
        {"CITY", {"COUNTRY"}, "COUNTRY", "CODE", M::nocase, {}},
        {"BUILDING", {"FIRM"}, "FIRM", "CODE", M::nocase, {}},
        {"SETTHM", {"FIRM"}, "FIRM", "CODE", M::nocase, {}},
        {"FLOORTHM", {"FIRM"}, "FIRM", "CODE", M::nocase, {}},
        {"WALLTHM", {"FIRM"}, "FIRM", "CODE", M::nocase, {}},
        {"FDMNBTHM", {"FIRM"}, "FIRM", "CODE", M::nocase, {}},
        {"FIRMNAME", {"FIRM"}, "FIRM", "CODE", M::nocase, {}},
        {"FIRMUACT", {"FIRM"}, "FIRM", "CODE", M::nocase, {}},
        {"SETTYPE", {"CLASS"}, "SETCLASS", "CODE", M::nocase, {}},
        {"SET", {"CLASS"}, "SETCLASS", "CODE", M::nocase, {}},
        {"SET", {"TYPE"}, "SETTYPE", "CODE", M::nocase, {}},
        {"SETTYPE", numbered("PLACE", 1, 6), "ROOM", "CODE", M::exact, kPlaceWords},
        {"FLOOR_T", numbered("PLACE", 1, 6), "ROOM", "CODE", M::exact, kPlaceWords},
        {"WALL_T", numbered("PLACE", 1, 6), "ROOM", "CODE", M::exact, kPlaceWords},
        {"SETTHM", {"SET"}, "SET", "CODE", M::nocase, {}},
        {"FLOORTHM", {"TEXTURE"}, "FLOOR_T", "NAME", M::nocase, {}},
        {"WALLTHM", {"TEXTURE"}, "WALL_T", "NAME", M::nocase, {}},
        {"FDMNBTHM", {"BACKGROUND"}, "FDMNBG", "NAME", M::nocase, {}},
        {"FIRM", {"WALL1", "WALL2", "WALL3"}, "WALL_T", "NAME", M::nocase, {}},
        {"FIRM", {"FLOOR1", "FLOOR2", "FLOOR3", "FLOOR4"}, "FLOOR_T", "NAME", M::nocase, {}},
        {"FIRM", {"CITY"}, "CITY", "NAME", M::exact, {}},
        {"SUPPINGR", {"SUPPLIER"}, "SUPPLIER", "CODE", M::exact, {}},
        {"UNIFTCLS", {"UNIFORM"}, "UNIFORM", "NAME", M::nocase, {}},
        {"UNIFTMDL", {"UNIFORM"}, "UNIFORM", "NAME", M::nocase, {}},
        {"ADVTUNIT", {"FIRSTNAME", "FAMILYNAME"}, "NAME", "KEY", M::exact, {}},
        {"TIPS", {"TYPE"}, "TIPSTYPE", "CODE", M::exact, {}},
        {"BEVERAGE", {"COOKMETH"}, "cooking methods", "", M::nocase, {}},
        {"BEVERAGE", {"EATMETH"}, "eating methods", "", M::nocase, {}},
        {"ECOND", {"TYPE"}, "goal types", "", M::exact, {}},
        {"ITEMTYPE", {"CLASS"}, "ITEMCLAS", "CODE", M::nocase, {}},
        {"ITEMTYPE", numbered("ROOM", 1, 6), "ROOM", "CODE", M::exact, kPlaceWords},
        {"ITEM", {"CLASS"}, "ITEMCLAS", "CODE", M::nocase, {}},
        {"ITEM", {"TYPE"}, "ITEMTYPE", "CODE", M::nocase, {}},
        {"INGRED", {"PUNIT", "DUNIT", "OUNIT"}, "INGREUNI", "SYMBOL", M::nocase, {}},
        {"FIRM", {"ITEM1", "ITEM2"}, "ITEM", "NAME", M::nocase, {}},
        {"TABLWARE", {"ITEM", "ITEM2"}, "ITEM", "NAME", M::nocase, {}},
        {"TABLWARE", {"ITEMTYPE", "ITEMTYPE2"}, "ITEMTYPE", "CODE", M::nocase, {}},
        {"FIRM", {"CLASS1", "CLASS2", "CLASS3", "CLASS4"}, "RECIPCLS", "CODE", M::exact, {}},
        {"TABLWARE", {"CLASS"}, "RECIPCLS", "CODE", M::exact, {}},
        {"UNIFTCLS", {"CLASS"}, "RECIPCLS", "CODE", M::exact, {}},
        {"BEVERAGE", {"RECTYPE"}, "RECIPTYP", "CODE", M::exact, {}},
        {"BEVERAGE", {"INGRED1", "INGRED2", "INGRED3"}, "INGRED", "CODE", M::exact, {}},
        {"SUPPINGR", {"INGRED"}, "INGRED", "CODE", M::exact, {}},
        {"UNIFORM", {"UNITKIND"}, "UNIT", "CODE", M::exact, {}},
        {"MESSAGE", {"UNITKIND"}, "UNIT", "CODE", M::exact, {}},
        {"UNIFTMDL", {"MODEL"}, "M_BODY", "NAME", M::nocase, {}},
        {"CCCOMNAM", {"MODEL"}, "M_UNIQ", "NAME", M::nocase, {}},
        {"M_CLASS", {"ANIM", "ANIM2"}, "ANIMATE", "NAME", M::nocase, {}},
        {"M_UNIQ", {"CLASS"}, "M_CLASS", "NAME", M::nocase, {}},
        {"M_UNIQ", {"UNIT"}, "UNIT", "CODE", M::nocase, {}},
        {"M_BODY", {"CLASS"}, "M_CLASS", "NAME", M::nocase, {}},
        {"M_BODY", {"UNIT"}, "UNIT", "CODE", M::nocase, {}},
        {"M_BODY", {"GROUP1", "GROUP2", "GROUP3"}, "M_TEX", "GROUP", M::exact, {}},
        {"M_HEAD", {"CLASS"}, "M_CLASS", "NAME", M::nocase, {}},
        {"M_HEAD", {"UNIT"}, "UNIT", "CODE", M::nocase, {}},
        {"M_HEAD", {"GROUP"}, "M_TEX", "GROUP", M::exact, {}},
        {"STAFF", {"ROLE"}, "UNIT", "CODE", M::nocase, {}},
        {"STAFF", {"HEAD"}, "M_HEAD", "NAME", M::nocase, {}},
        {"STAFF", {"FIRST", "LAST"}, "NAME", "KEY", M::exact, {}},
    };
    std::vector<std::string> specialties;
    // Gives REC01 to REC15; numbered() would leave out the zero below 10.
    for (int i = 1; i <= 15; ++i) specialties.push_back((i < 10 ? "REC0" : "REC") + std::to_string(i));
    m.push_back({"STAFF", specialties, "RECIPE", "CODE", M::exact, {}});
    // The four tables of each kind of recipe link.
    for (const char* end : {"DS", "CF", "GE"}) {
      // The ending completes the table names: DS gives RECTOCDS, RECTOTDS and INGRECDS.
      m.push_back({std::string("RECTOC") + end, {"CLASS"}, "RECIPCLS", "CODE", M::exact, {}});
      m.push_back({std::string("RECTOT") + end, {"TYPE"}, "RECIPTYP", "CODE", M::exact, {}});
      m.push_back({std::string("INGREC") + end, {"INGRED"}, "INGRED", "CODE", M::exact, {}});
    }
    m.push_back({"RECTOCLS", {"CLASS"}, "RECIPCLS", "CODE", M::exact, {}});
    m.push_back({"RECTOTYP", {"TYPE"}, "RECIPTYP", "CODE", M::exact, {}});
    m.push_back({"INGRECIP", {"INGRED"}, "INGRED", "CODE", M::exact, {}});
    // Links and grades name a recipe of any of the four recipe tables.
    const char* recipes = "RECIPEDS|RECIPECF|RECIPEGE|RECIPE";
    // Nine entries, three link kinds for each of three endings; a code passes if at least one
    // table in `recipes` holds it.
    for (const char* end : {"DS", "CF", "GE"})
      for (const char* kind : {"RECTOC", "RECTOT", "INGREC"})
        m.push_back({std::string(kind) + end, {"RECIPE"}, recipes, "CODE", M::exact, {}});
    for (const char* table : {"RECTOCLS", "RECTOTYP", "INGRECIP", "RECIPGRD"})
      m.push_back({table, {"RECIPE"}, recipes, "CODE", M::exact, {}});
    m.push_back({"FSUPPITM", {"SUPPLIER"}, "FSUPPL", "CODE", M::nocase, {}});
    m.push_back({"FSUPPITM", {"CATEGORY"}, "FURNITYP", "CODE", M::exact, {}});
    m.push_back({"FUPGRADE", {"FIRM"}, "FIRM", "CODE", M::nocase, {}});
    // These columns point back to MODEL of the same table, so one row can name another.
    m.push_back({"FUPGRADE", {"REPLACED", "REL1", "REL2", "REL3", "REL4", "REL5"}, "FUPGRADE", "MODEL", M::nocase, {}});
    for (const char* table : {"RECIPE", "RECIPEDS", "RECIPECF", "RECIPEGE"}) {
      m.push_back({table, numbered("METHOD", 1, 5), "cooking methods", "", M::nocase, {}});
      m.push_back({table, {"EATMETH"}, "eating methods", "", M::nocase, {}});
    }
    std::vector<std::string> items;
    for (int i = 1; i <= 8; ++i) items.push_back("ITEM" + std::to_string(i));
    m.push_back({"SET", items, "ITEM", "NAME", M::nocase, {}});
    m.push_back({"ITEM", {"SHADOW"}, "SHADOW", "CODE", M::nocase, {}});
    m.push_back({"ITEM", {"ANIM"}, "ANIMATE", "NAME", M::nocase, {}});
    m.push_back({"ITEMTHM", {"ITEM"}, "ITEM", "NAME", M::nocase, {}});
    m.push_back({"ITEMTHM", {"FIRM"}, "FIRM", "CODE", M::nocase, {}});
    m.push_back({"PERFG", {"TYPE"}, "PERFGTYP", "CODE", M::exact, {}});
    m.push_back({"PERFG", {"STAGE"}, "ITEMTYPE", "CODE", M::nocase, {}});
    m.push_back({"PERFG", {"CITY"}, "CITY", "NAME", M::exact, {}});
    m.push_back({"PERFG", {"SOUND"}, "SOUND", "CODE", M::nocase, {}});
    for (const char* table : {"PERFGUNI", "PERFGITM"}) m.push_back({table, {"GROUP"}, "PERFG", "CODE", M::exact, {}});
    m.push_back({"PERFGUNI", {"UNIQ"}, "M_UNIQ", "NAME", M::nocase, {}});
    m.push_back({"PERFGUNI", {"HEAD"}, "M_HEAD", "NAME", M::nocase, {}});
    m.push_back({"PERFGUNI", {"BODY"}, "M_BODY", "NAME", M::nocase, {}});
    m.push_back({"PERFGITM", {"ITEM"}, "ITEM", "NAME", M::nocase, {}});
    return m;
  }();
  return map;
}

// Lists the columns whose values name a file in the data: the kind, the folder, a suffix added to
// the value, and optionally a second column with the value it must have for the row to count.
// Texture entries have no folder because textures are looked up by base name over the texture
// trees. In PLACE a model is expected just where MODEL is Y.
const std::vector<AssetRef>& asset_refs() {
  static const std::vector<AssetRef> refs{
      {"SLIGHT", "MODEL", AssetKind::model, "MODEL/EXTERIOR/SLIGHT", ""},
      {"SLIGHT", "GLOW", AssetKind::texture, "", ""},
      {"TLIGHT", "NAME", AssetKind::model, "MODEL/EXTERIOR/TLIGHT", ""},
      {"CAR", "MODEL", AssetKind::model, "ITEM/OBJECT/CAR", ""},
      {"CAR", "TEXTURE1", AssetKind::texture, "", ""},
      {"CAR", "TEXTURE2", AssetKind::texture, "", ""},
      {"FLOOR_T", "NAME", AssetKind::texture, "", ""},
      {"FLOOR_T", "NAME", AssetKind::texture, "", "-s"},
      {"WALL_T", "NAME", AssetKind::texture, "", ""},
      {"WALL_T", "NAME", AssetKind::texture, "", "-s"},
      {"FDMNBG", "NAME", AssetKind::texture, "", ""},
      {"M_TEX", "FILE", AssetKind::texture, "", ""},
      {"M_UNIQ", "NAME", AssetKind::model, "MODEL/INTERIOR/UNIT", ".AM1"},
      {"M_BODY", "NAME", AssetKind::model, "MODEL/INTERIOR/UNIT", ".AM1"},
      {"M_HEAD", "NAME", AssetKind::model, "MODEL/INTERIOR/UNIT", ".SMO"},
      {"FUPGRADE", "MODEL", AssetKind::model, "MODEL/EXTERIOR/BUILDING", ".SMO"},
      {"PLACE", "NAME", AssetKind::model, "MODEL/EXTERIOR/PLACE", ".SMO", "MODEL", "Y"},
  };
  // A recipe's four models: near, and its dish's three stages.
  static const std::vector<AssetRef> with_recipes = [] {
    // Starts from a copy of `refs`, which must be initialised first. Each recipe table adds four
    // entries, so a CODE of SOUP needs SOUP-H.SMO, SOUP-L1.SMO, SOUP-L2.SMO and SOUP-L3.SMO.
    std::vector<AssetRef> all = refs;
    for (const char* table : {"RECIPE", "RECIPEDS", "RECIPECF", "RECIPEGE"})
      for (const char* stage : {"-H.SMO", "-L1.SMO", "-L2.SMO", "-L3.SMO"})
        all.push_back({table, "CODE", AssetKind::model, "MODEL/INTERIOR/RECIPE", stage});
    return all;
  }();
  return with_recipes;
}

// The record length expected of each table, without the deletion flag. check_tables demands a
// table for each entry and an exact match, so a change to a table's field lengths that alters
// their sum needs a new number here too.
const std::vector<TableWidth>& table_widths() {
  static const std::vector<TableWidth> widths{
      {"COUNTRY", 68},   {"NAME", 41},      {"ROADNAME", 72},  {"PLACNAME", 231}, {"RESTNAME", 96}, {"CCNAME", 309},
      {"CCCOMNAM", 128}, {"FIRMNAME", 64},  {"BUILDING", 49},  {"ROOM", 100},     {"CITY", 314},    {"SLIGHT", 110},
      {"TLIGHT", 32},    {"SHADOW", 65},    {"SETCLASS", 128}, {"SETTYPE", 209},  {"SET", 411},     {"SETTHM", 39},
      {"FLOOR_T", 183},  {"WALL_T", 183},   {"FLOORTHM", 40},  {"WALLTHM", 40},   {"FIRM", 406},    {"FIRMUACT", 60},
      {"SUPPLIER", 129}, {"SUPPINGR", 104}, {"BEVERAGE", 149}, {"TABLWARE", 113}, {"UNIFORM", 28},  {"UNIFTCLS", 22},
      {"UNIFTMDL", 40},  {"FDMNBG", 17},    {"FDMNBTHM", 16},  {"CAR", 240},      {"ADVTUNIT", 94}, {"SDATE", 41},
      {"TIPSTYPE", 200}, {"TIPS", 610},     {"MESSAGE", 264},  {"ECOND", 254},    {"UNIT", 77},     {"INGREUNI", 119},
      {"INGRED", 151},   {"ITEMCLAS", 104}, {"ITEMTYPE", 241}, {"ITEM", 411},     {"RECIPCLS", 62}, {"RECIPTYP", 80},
      {"RECIPE", 325},   {"RECIPEDS", 325}, {"RECIPECF", 325}, {"RECIPEGE", 325}, {"RECTOCLS", 11}, {"RECTOCDS", 11},
      {"RECTOCCF", 11},  {"RECTOCGE", 11},  {"RECTOTYP", 16},  {"RECTOTDS", 16},  {"RECTOTCF", 16}, {"RECTOTGE", 16},
      {"INGRECIP", 31},  {"INGRECDS", 31},  {"INGRECCF", 31},  {"INGRECGE", 31},  {"M_CLASS", 63},  {"M_UNIQ", 114},
      {"M_BODY", 117},   {"M_TEX", 51},     {"M_HEAD", 89},    {"STAFF", 264},    {"RECIPGRD", 9},  {"FURNITYP", 104},
      {"FSUPPL", 104},   {"FSUPPITM", 48},  {"FUPGRADE", 322}, {"MYSITEM", 449},  {"ITEMTHM", 28},  {"PERFGTYP", 104},
      {"PERFG", 125},    {"PERFGUNI", 95},  {"PERFGITM", 37},  {"PLACE", 37},
  };
  return widths;
}

// Fixed vocabularies that stand in for a target table. The keys must equal the target texts in
// table_ref_map letter for letter: a target without such a key is taken for a table name, and its
// references would end up pending.
const std::map<std::string, std::vector<std::string>>& word_lists() {
  static const std::map<std::string, std::vector<std::string>> lists{
      {"cooking methods", {"boil",    "bake",  "fry",      "mix",      "blender", "chop",     "sprinkle", "pour",
                           "heat",    "grill", "icecream", "blend_n",  "make_t",  "make_i",   "make_c",   "sandwich",
                           "deco_cf", "mold",  "knead",    "mix_cake", "mix_d",   "freeze_p", "bake_c",   "bake_d"}},
      {"eating methods",
       {"kniffork", "fork", "soup", "spoon", "d_hot_1", "d_hot_2", "d_ice", "d_lat", "d_mug", "d_spz", "d_str"}},
      // The end conditions' type names, exactly as the game compares them.
      {"goal types", {std::begin(goal_type::names), std::end(goal_type::names)}},
  };
  return lists;
}

// Textures that must be in the data whatever the tables hold; check_tables asks for them after the
// table columns.
const std::vector<std::string>& fixed_textures() {
  static const std::vector<std::string> names{"Ttrafficlight01", "FakeShadow"};
  return names;
}

// Works in order through widths, references, the two STAFF conditions, asset files, fixed textures
// and item rows. The caller's `assets` answers whether a file exists, so this method does not
// touch the file system itself. Faults are collected, so one run can report many.
TableCheck check_tables(const std::map<std::string, DbfTable>& tables, const AssetLookup& assets) {
  TableCheck check;
  for (const TableWidth& w : table_widths()) {
    const auto it = tables.find(w.table);
    if (it == tables.end()) {
      check.errors.push_back(w.table + ": the table is missing");
      continue;
    }
    // One less than the full record, for the deletion flag byte that dBASE puts in front of the
    // fields.
    const uint32_t width = dbf_record_length(it->second.fields) - 1;
    if (width != w.width)
      check.errors.push_back(w.table + ": records of " + std::to_string(width) + " characters, the loaders read " +
                             std::to_string(w.width));
  }

  // `when`: only rows whose column `when.column` is filled (or, without
  // `when.filled`, blank) are checked.
  const auto check_ref = [&](const TableRef& ref, const RowCondition& when) {
    const auto source = tables.find(ref.table);
    if (source == tables.end()) return;  // reported with the widths
    const DbfTable& t = source->second;
    // The codes the target holds.
    std::set<std::string> known;
    // Turns false when a target table is absent; the values are then gathered for one pending
    // message instead of being reported as errors.
    bool present = true;
    // Word lists are tried before tables, so a list name takes precedence over a table of the same
    // name.
    const auto words = word_lists().find(ref.target);
    if (words != word_lists().end()) {
      for (const std::string& w : words->second) known.insert(key_of(w, ref.match));
    } else {
      // "A|B" names the codes of several tables together.
      bool bad_column = false;
      // For `RECIPEDS|RECIPECF` the first pass takes 0 to 8 and moves `start` to 9; the second
      // takes 9 to 17 and moves it to 18, past the end. One absent table makes the whole reference
      // pending, as a code not found in the others might belong to it.
      for (size_t start = 0; present && start <= ref.target.size();) {
        const size_t bar = std::min(ref.target.find('|', start), ref.target.size());
        const auto target = tables.find(ref.target.substr(start, bar - start));
        start = bar + 1;
        present = target != tables.end();
        if (!present) break;
        const int col = column_of(target->second, ref.target_column);
        if (col < 0) {
          check.errors.push_back(target->first + ": no column " + ref.target_column);
          bad_column = true;
          break;
        }
        for (const DbfRecord& r : target->second.records)
          known.insert(key_of(value_of(target->second, r, col), ref.match));
      }
      // Without the target column the set of codes is incomplete and good values could look
      // unknown, so the one message about the column replaces the row checks.
      if (bad_column) return;
    }
    std::vector<std::string> unresolved;
    std::vector<std::string> unresolved_columns;
    for (const std::string& column : ref.columns) {
      const int col = column_of(t, column);
      if (col < 0) {
        check.errors.push_back(ref.table + ": no column " + column);
        continue;
      }
      // An absent condition column also gives -1, and the condition is then not applied.
      const int when_col = when.column ? column_of(t, when.column) : -1;
      for (size_t row = 0; row < t.records.size(); ++row) {
        // The row is skipped when blank and `filled` are equal: with `filled` true a blank cell
        // rules the row out, with `filled` false a cell that holds something does.
        if (when_col >= 0 && trim_both(value_of(t, t.records[row], when_col)).empty() == when.filled) continue;
        const std::string value = value_of(t, t.records[row], col);
        const std::string key = key_of(value, ref.match);
        // A blank cell refers to nothing and is accepted.
        if (trim_both(value).empty()) continue;
        // Special words are compared with their case, even where the reference itself ignores it.
        if (std::find(ref.specials.begin(), ref.specials.end(), trim_right(value)) != ref.specials.end()) continue;
        if (!present) {
          // The linear search keeps the values in the order they first appear and lists each one
          // once.
          if (std::find(unresolved.begin(), unresolved.end(), key) == unresolved.end()) unresolved.push_back(key);
          if (std::find(unresolved_columns.begin(), unresolved_columns.end(), column) == unresolved_columns.end())
            unresolved_columns.push_back(column);
          continue;
        }
        if (!known.count(key))
          check.errors.push_back(
              ref.table + " row " + std::to_string(row + 1) + " column " + column + ": \"" + trim_right(value) +
              "\" is not " +
              (ref.target_column.empty() ? "one of the " + ref.target : "a " + ref.target + " " + ref.target_column));
      }
    }
    // An absent target matters just when some row uses it; if the columns hold blanks or special
    // words alone, no message is made.
    if (!present && !unresolved.empty()) {
      std::string list, columns;
      for (const std::string& k : unresolved) list += (list.empty() ? "" : ", ") + k;
      for (const std::string& c : unresolved_columns) columns += (columns.empty() ? "" : ", ") + c;
      const char* noun = unresolved_columns.size() > 1 ? " (columns " : " (column ";
      check.pending.push_back(ref.table + " -> " + ref.target + " " + ref.target_column + ": " + list + noun + columns +
                              ") not checked: the package has no " + ref.target + " table yet");
    }
  };
  for (const TableRef& ref : table_ref_map()) check_ref(ref, {});
  // A staff row's model is a body when the row names a head, else a unique model.
  using M = RefMatch;
  // These two stay out of table_ref_map because its entries are run without a condition, while
  // here the target depends on HEAD in the same row.
  check_ref({"STAFF", {"BODY"}, "M_BODY", "NAME", M::nocase, {}}, {"HEAD", true});
  check_ref({"STAFF", {"BODY"}, "M_UNIQ", "NAME", M::nocase, {}}, {"HEAD", false});

  for (const AssetRef& a : asset_refs()) {
    const auto source = tables.find(a.table);
    // The tables named in asset_refs are also listed in table_widths, so an absent one has already
    // been reported.
    if (source == tables.end()) continue;
    const int col = column_of(source->second, a.column);
    const int when = a.when_column.empty() ? -1 : column_of(source->second, a.when_column);
    // If both columns are absent, the message names the value column.
    if (col < 0 || (!a.when_column.empty() && when < 0)) {
      check.errors.push_back(a.table + ": no column " + (col < 0 ? a.column : a.when_column));
      continue;
    }
    for (size_t row = 0; row < source->second.records.size(); ++row) {
      const std::string name = trim_right(value_of(source->second, source->second.records[row], col));
      if (name.empty()) continue;
      // The comparison keeps case, so a lower-case y in PLACE does not ask for a model.
      if (when >= 0 && trim_right(value_of(source->second, source->second.records[row], when)) != a.when_value)
        continue;
      if (!assets(a.kind, a.folder, name + a.suffix))
        check.errors.push_back(a.table + " row " + std::to_string(row + 1) + " column " + a.column + ": " +
                               (a.kind == AssetKind::model ? "model " + a.folder + "/" : "texture ") + name + a.suffix +
                               " is not in the data");
    }
  }
  for (const std::string& name : fixed_textures())
    if (!assets(AssetKind::texture, "", name)) check.errors.push_back("texture " + name + " is not in the data");
  check_item_rows(tables, assets, check);
  return check;
}

// Base names (upper case) of the textures under the data's texture trees:
// loose image files and the records of texture archives.
std::set<std::string> texture_names(const fs::path& data) {
  std::set<std::string> names;
  for (const char* tree : {"TEXTURE", "TEXTUREL", "TEXTUREH"}) {
    const fs::path root = data / tree;
    // An absent tree is skipped, and the names of the others go into one set, so a copy in one
    // tree is enough for a texture to count as present.
    if (!fs::is_directory(root)) continue;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      if (!e.is_regular_file()) continue;
      const std::string file = e.path().filename().string();
      // An archive contributes the names of its records instead of its own name.
      if (table_refs_upper(e.path().extension().string()) == ".RES") {
        ResLx archive;
        archive.open(e.path().string().c_str(), 0, 0);
        // Records are numbered from 1. An archive that did not open skips the loop and adds no
        // names, so a texture held just there is reported as not in the data.
        for (i32 i = 1; archive.opened() && i <= archive.rec_count(); ++i) {
          const std::string record = archive.index_entry(i)->name;
          // Cutting at the first dot drops the extension, so a record `Wall.tga` is stored as
          // WALL, like a loose file of that name.
          names.insert(table_refs_upper(record.substr(0, record.find('.'))));
        }
        archive.close();
        continue;
      }
      names.insert(table_refs_upper(e.path().stem().string()));
    }
  }
  return names;
}

// Upper-case record names of the ResLx archives (*.RES) right in a folder.
std::set<std::string> archive_records(const fs::path& folder) {
  // Unlike texture_names, this leaves out subfolders and keeps the extension, because models are
  // asked for by their full file name.
  std::set<std::string> names;
  if (!fs::is_directory(folder)) return names;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (!e.is_regular_file() || table_refs_upper(e.path().extension().string()) != ".RES") continue;
    ResLx archive;
    archive.open(e.path().string().c_str(), 0, 0);
    for (i32 i = 1; archive.opened() && i <= archive.rec_count(); ++i)
      names.insert(table_refs_upper(archive.index_entry(i)->name));
    archive.close();
  }
  return names;
}

namespace {

// Every layout record names an item whose width and depth its rows match;
// every particle name of ITEM is a script of the particle archive.
void check_item_layouts(const fs::path& content, const std::map<std::string, DbfTable>& tables, TableCheck& check) {
  const auto items = tables.find("ITEM");
  if (items == tables.end()) return;
  const DbfTable& t = items->second;
  const int name = column_of(t, "NAME"), width = column_of(t, "WIDTH"), depth = column_of(t, "DEPTH"),
            particle = column_of(t, "PARTICLE");
  // Width and depth by upper-case item name. If a name occurs twice, the first row counts.
  std::map<std::string, std::pair<int, int>> sizes;
  for (const DbfRecord& r : t.records)
    sizes.emplace(table_refs_upper(trim_right(value_of(t, r, name))),
                  std::make_pair(std::atoi(value_of(t, r, width).c_str()), std::atoi(value_of(t, r, depth).c_str())));
  const fs::path layouts = content / "RESOURCE" / "ITEMLAYOUT.RES.reslx";
  if (fs::is_directory(layouts)) {
    for (const auto& e : fs::directory_iterator(layouts)) {
      const std::string file = e.path().filename().string();
      const std::string where = "ITEMLAYOUT.RES " + file;
      const std::string stem = e.path().stem().string();
      // This comes before the lookup because the stem is then used as it stands against the
      // upper-case keys of `sizes`.
      if (file != table_refs_upper(file) || table_refs_upper(e.path().extension().string()) != ".TXT") {
        check.errors.push_back(where + ": records are named NAME.TXT in capitals");
        continue;
      }
      const auto size = sizes.find(stem);
      if (size == sizes.end()) {
        check.errors.push_back(where + ": no ITEM " + stem);
        continue;
      }
      std::vector<std::string> rows;
      std::string token;
      // The added blank ends the last token, which would otherwise be lost when the text stops
      // without a separator.
      for (char c : read_text_file(e.path()) + " ") {
        if (std::isspace(static_cast<unsigned char>(c)) || c == ',' || c == ':' || c == '=') {
          if (!token.empty()) rows.push_back(token);
          token.clear();
        } else {
          token += c;
        }
      }
      // There must be as many tokens as the item is deep, each as long as the item is wide: an
      // item 3 wide and 2 deep needs two tokens of three characters.
      bool fits = int(rows.size()) == size->second.second;
      for (const std::string& row : rows) fits = fits && int(row.size()) == size->second.first;
      if (!fits)
        check.errors.push_back(where + ": rows do not match the item's " + std::to_string(size->second.first) + " x " +
                               std::to_string(size->second.second));
    }
  }
  const fs::path scripts = content / "RESOURCE" / "PSCRIPT.RES.pscripts";
  std::set<std::string> known;
  // If the folder is absent, `known` stays empty and each filled PARTICLE cell is reported.
  if (fs::is_directory(scripts))
    for (const auto& e : fs::directory_iterator(scripts)) known.insert(table_refs_upper(e.path().filename().string()));
  for (size_t row = 0; row < t.records.size(); ++row) {
    const std::string value = trim_right(value_of(t, t.records[row], particle));
    if (value.empty()) continue;
    // PARTICLE holds the name without its extension; `smoke` asks for SMOKE.TXT, whatever the case
    // of the file name.
    if (!known.count(table_refs_upper(value + ".TXT")))
      check.errors.push_back("ITEM row " + std::to_string(row + 1) + " column PARTICLE: " + value +
                             ".TXT is not a particle script");
  }
}

// Every performer's sequence is a group of the custom animation scripts,
// matched exactly as the game searches them.
void check_perform_sequences(const fs::path& content, const std::map<std::string, DbfTable>& tables,
                             TableCheck& check) {
  const auto performers = tables.find("PERFGUNI");
  if (performers == tables.end()) return;
  std::set<std::string> groups;
  const fs::path scripts = content / "RESOURCE" / "CANIM.RES.scripts";
  if (fs::is_directory(scripts))
    for (const auto& e : fs::directory_iterator(scripts)) {
      std::istringstream in(read_text_file(e.path()));
      std::string word, name;
      // The keyword is accepted in upper or lower case, but the name after it is kept as written,
      // since the comparison below is exact. Braces are not tracked, so a group is found at
      // whatever depth it stands.
      while (in >> word)
        if (table_refs_upper(word) == "GROUP" && in >> name) groups.insert(name);
    }
  const DbfTable& t = performers->second;
  const int anim = column_of(t, "ANIM");
  for (size_t row = 0; row < t.records.size(); ++row) {
    // If ANIM is absent from the table, the value reads as blank and nothing is reported.
    const std::string value = trim_right(value_of(t, t.records[row], anim));
    if (!value.empty() && !groups.count(value))
      check.errors.push_back("PERFGUNI row " + std::to_string(row + 1) + " column ANIM: \"" + value +
                             "\" is not a group of CANIM.RES");
  }
}

}  // namespace

// Ties the texts to MESSAGE by position: entry MESS n belongs to record n, counted from 1. Both
// directions are tested. With 3 rows and the entries 1, 2 and 4, entry 4 has no row and row 3 has
// no entry, which gives two messages.
std::vector<std::string> check_message_texts(const DbfTable& message, const std::vector<TxrEntry>& texts) {
  constexpr size_t kFormatMax = 496;
  std::vector<std::string> errors;
  const size_t rows = message.records.size();
  std::set<std::int32_t> seen;
  for (const TxrEntry& e : texts) {
    if (e.key != "MESS") continue;
    const std::string entry = "T_MESS.TXR MESS " + std::to_string(e.number);
    if (e.number < 1 || size_t(e.number) > rows)
      errors.push_back(entry + ": MESSAGE has no row " + std::to_string(e.number));
    // The length is tested apart from the number, so one entry can give both messages.
    if (e.text.size() > kFormatMax)
      errors.push_back(entry + ": a text of " + std::to_string(e.text.size()) + " characters, at most " +
                       std::to_string(kFormatMax));
    // A number outside the table is stored too, without effect, because the loop below asks just
    // for 1 to `rows`. A repeated number gives no message.
    seen.insert(e.number);
  }
  for (size_t row = 1; row <= rows; ++row)
    if (!seen.count(std::int32_t(row)))
      errors.push_back("MESSAGE row " + std::to_string(row) + ": T_MESS.TXR has no entry MESS " + std::to_string(row));
  return errors;
}

// Runs the checks over a whole package. The tables are loaded first because the later steps look
// them up in one map. A CSV file that does not parse ends the run with an exception, and so does
// an absent table folder, since directory_iterator throws; faults in the contents go into the
// result instead.
TableCheck check_content(const fs::path& content, const fs::path& data) {
  const fs::path folder = content / "RESOURCE" / "STD.SET.d";
  std::map<std::string, DbfTable> tables;
  for (const auto& e : fs::directory_iterator(folder)) {
    // The extension is compared as written. The stem becomes the table's name, so ITEM.csv is
    // looked up as ITEM.
    if (e.path().extension() != ".csv") continue;
    try {
      tables[e.path().stem().string()] = parse_table_csv(read_text_file(e.path()));
    } catch (const std::exception& ex) {
      // The parser knows line numbers but not the file, so the path is put in front of its message
      // here.
      throw std::runtime_error(e.path().string() + ": " + ex.what());
    }
  }
  // Collected once before the checks, since walking the texture trees and opening their archives
  // for each row would repeat the same work.
  const std::set<std::string> textures = texture_names(data);
  std::map<std::string, std::set<std::string>> archived;  // by folder
  TableCheck check = check_tables(tables, [&](AssetKind kind, const std::string& dir, const std::string& name) {
    // Textures are found by name alone, so `dir` is ignored; the names were stored in upper case,
    // hence the folding.
    if (kind == AssetKind::texture) return textures.count(table_refs_upper(name)) != 0;
    // A loose file is looked for first, so the archives of a folder are not opened until a model
    // is missing beside them.
    if (fs::is_regular_file(data / dir / name)) return true;
    // The records of a folder are read on the first miss and kept, empty or not, so later rows
    // that ask for the same folder reuse them.
    if (!archived.count(dir)) archived[dir] = archive_records(data / dir);
    return archived[dir].count(table_refs_upper(name)) != 0;
  });
  check_item_layouts(content, tables, check);
  check_perform_sequences(content, tables, check);
  const auto message = tables.find("MESSAGE");
  const fs::path texts = content / "RESOURCE" / "T_MESS.TXR";
  // An absent MESSAGE table has been reported with the widths. If it is there, its text source
  // must be too.
  if (message != tables.end()) {
    if (!fs::is_regular_file(texts)) {
      check.errors.push_back("RESOURCE/T_MESS.TXR: missing, MESSAGE needs its texts");
    } else {
      for (std::string& e : check_message_texts(message->second, txr_source_entries(read_text_file(texts))))
        check.errors.push_back(std::move(e));
    }
  }
  return check;
}

}  // namespace kvtools
