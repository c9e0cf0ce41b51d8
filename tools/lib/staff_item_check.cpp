/*
 * Checks that the demo content holds the items that the staff units and the furniture tools depend
 * on, and returns a line for each thing lacking. Both checks number the item classes by row, index
 * the items by name and note which kinds occur. The staff check then goes through the hall's
 * layout, turning each placed item's name into its kind and testing whether it lies in a kitchen.
 * The furniture check looks instead at placement codes and at the members of furniture sets.
 */
#include "lib/staff_item_check.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "lib/content_build.h"
#include "lib/firm_layout.h"
#include "lib/table_csv.h"

namespace kvtools {

namespace fs = std::filesystem;

namespace {

// Item types and classes by their row numbers; a group is met by any one.
const std::vector<std::vector<int>> kStaffItemTypes = {{1},  {2},        {12},  {13},  {19},
                                                       {21}, {106, 107}, {117}, {131}, {133}};
// Unlike the groups above, each of these is required by itself.
constexpr int kStaffItemClasses[] = {3, 9, 15, 17};
// Dish items (class 8, type 65) are made from the recipes; only their type
// row is looked for.
constexpr int kDishType = 65;
constexpr int kCounterTypes[] = {12, 19};
constexpr int kSinkType = 21, kDishwasherType = 13, kDeskClass = 15, kLiftClass = 9;
// The classes the furniture tools treat apart.
constexpr int kTablewareClass = 1, kChairClass = 3, kOpeningClass = 6, kPropClass = 12, kStageClass = 16;

// Applied to table cells and layout names alike, so padding and letter case do not keep an item
// from being found.
std::string item_key(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

DbfTable staff_item_table(const fs::path& content, const char* name) {
  const fs::path p = content / "RESOURCE" / "STD.SET.d" / (std::string(name) + ".csv");
  return fs::is_regular_file(p) ? parse_table_csv(read_text_file(p)) : DbfTable{};
}

// Stops at the shorter of the field list and the record, so a short record or an unknown column
// reads as blank.
std::string field(const DbfTable& t, const DbfRecord& r, const std::string& name) {
  for (size_t i = 0; i < t.fields.size() && i < r.values.size(); ++i)
    if (t.fields[i].name == name) return item_key(r.values[i]);
  return "";
}

// Numbers count from 1; 0 stands for a class or type that its table does not have.
struct ItemKind {
  int item_class = 0, type = 0;
};

}  // namespace

std::vector<std::string> check_staff_item_kinds(const fs::path& content) {
  std::vector<std::string> errors;
  const DbfTable classes = staff_item_table(content, "ITEMCLAS");
  const DbfTable types = staff_item_table(content, "ITEMTYPE");
  const DbfTable items = staff_item_table(content, "ITEM");
  std::map<std::string, int> class_no;
  // The number is the row's place in the table, first row 1. Moving or inserting a row therefore
  // changes the meaning of the constants above. If a code occurs twice, the later row's number
  // holds.
  for (size_t i = 0; i < classes.records.size(); ++i) class_no[field(classes, classes.records[i], "CODE")] = int(i) + 1;
  std::map<std::pair<std::string, std::string>, int> type_no;
  for (size_t i = 0; i < types.records.size(); ++i) {
    const DbfRecord& r = types.records[i];
    // The key needs the class as well, since the same type code may occur under two classes. The
    // number still counts rows over the whole table, not within the class.
    type_no[{field(types, r, "CLASS"), field(types, r, "CODE")}] = int(i) + 1;
  }
  // The kind of each item by its name.
  std::map<std::string, ItemKind> kind_of;
  std::set<int> have_types, have_classes;
  for (const DbfRecord& r : items.records) {
    const std::string cls = field(items, r, "CLASS");
    // count comes before the lookup because operator[] would add an entry for an unknown code.
    const ItemKind k{class_no.count(cls) ? class_no[cls] : 0,
                     type_no.count({cls, field(items, r, "TYPE")}) ? type_no[{cls, field(items, r, "TYPE")}] : 0};
    kind_of[field(items, r, "NAME")] = k;
    have_types.insert(k.type);
    have_classes.insert(k.item_class);
  }
  // The message names the group's first and last members, which suits groups of up to two: "type
  // 106 or 107".
  for (const std::vector<int>& group : kStaffItemTypes)
    if (std::none_of(group.begin(), group.end(), [&](int t) { return have_types.count(t) != 0; }))
      errors.push_back("ITEM: no item of type " + std::to_string(group.front()) +
                       (group.size() > 1 ? " or " + std::to_string(group.back()) : "") + " for the staff units");
  for (int c : kStaffItemClasses)
    if (!have_classes.count(c))
      errors.push_back("ITEM: no item of class " + std::to_string(c) + " for the staff units");
  // Looks only at the number of rows: with 65 or more, row 65 exists.
  if (types.records.size() < size_t(kDishType)) errors.push_back("ITEMTYPE: no dish type 65 for the staff units");

  const fs::path hall = content / "FIRM" / "DEMOHALL.FRM.layout";
  if (!fs::is_regular_file(hall)) {
    // The item errors found so far are returned along with this one.
    errors.push_back("FIRM: DEMOHALL.FRM.layout missing for the staff units");
    return errors;
  }
  const firmfile::Layout layout = parse_firm_layout(read_text_file(hall), hall.string());
  bool counter = false, sink = false, dishwasher = false, desk = false, lift = false;
  for (size_t s = 0; s < layout.storeys.size(); ++s) {
    // The top storey comes first.
    const int storey = int(layout.storeys.size() - s);
    // With two storeys, s = 0 is storey 2 and s = 1 is storey 1; the room test below compares this
    // number with the room's own.
    for (const firmfile::ItemRecord& it : layout.storeys[s].items) {
      const auto found = kind_of.find(item_key(it.name));
      // A placed item without an ITEM row has no kind and cannot meet a need.
      if (found == kind_of.end()) continue;
      const ItemKind k = found->second;
      // The desk and the lift count wherever they stand, so they are noted before the kitchen test
      // skips the item.
      desk |= k.item_class == kDeskClass;
      lift |= k.item_class == kLiftClass;
      // Both edges of the room belong to it: with x1 = 2 and x2 = 5, items at x = 2 and x = 5 are
      // inside. The storey must match too, as rooms on different storeys can share coordinates.
      const bool in_kitchen = std::any_of(layout.rooms.begin(), layout.rooms.end(), [&](const firmfile::LayoutRoom& r) {
        return item_key(r.room.code) == "KITCHEN" && r.room.storey == storey && it.x >= r.room.x1 &&
               it.x <= r.room.x2 && it.y >= r.room.y1 && it.y <= r.room.y2;
      });
      if (!in_kitchen) continue;
      counter |= std::find(std::begin(kCounterTypes), std::end(kCounterTypes), k.type) != std::end(kCounterTypes);
      sink |= k.type == kSinkType;
      dishwasher |= k.type == kDishwasherType;
    }
  }
  // The lift flag says only that some lift was placed; the layout must also have two storeys or
  // more.
  const std::pair<bool, const char*> places[] = {{counter, "a counter in its kitchen"},
                                                 {sink, "a sink in its kitchen"},
                                                 {dishwasher, "a dishwasher in its kitchen"},
                                                 {desk, "a reception desk"},
                                                 {lift && layout.storey_count >= 2, "a food lift over two storeys"}};
  for (const auto& [met, what] : places)
    if (!met) errors.push_back(std::string("FIRM: DEMOHALL.FRM.layout lacks ") + what + " for the staff units");
  return errors;
}

std::vector<std::string> check_furniture_kinds(const fs::path& content) {
  std::vector<std::string> errors;
  for (const char* file : {"MODEL/INTERIOR/ITEM/arrow2.AM1.model", "ANIM/arrow2.anim"})
    if (!fs::is_regular_file(content / file)) errors.push_back(std::string(file) + " missing for the furniture tools");
  const DbfTable anims = staff_item_table(content, "ANIMATE");
  // Compared in capitals because field returns its text that way, whatever the case in the table.
  const bool arrows_row = std::any_of(anims.records.begin(), anims.records.end(), [&](const DbfRecord& r) {
    return field(anims, r, "KIND") == "ITEM" && field(anims, r, "NAME") == "ARROW2";
  });
  if (!arrows_row) errors.push_back("ANIMATE: no row ITEM,arrow2 for the furniture tools");

  const DbfTable classes = staff_item_table(content, "ITEMCLAS");
  const DbfTable types = staff_item_table(content, "ITEMTYPE");
  const DbfTable items = staff_item_table(content, "ITEM");
  std::map<std::string, int> class_no;
  for (size_t i = 0; i < classes.records.size(); ++i) class_no[field(classes, classes.records[i], "CODE")] = int(i) + 1;
  std::map<std::pair<std::string, std::string>, std::string> placement;
  for (const DbfRecord& r : types.records)
    placement[{field(types, r, "CLASS"), field(types, r, "CODE")}] = field(types, r, "PLACE");
  std::set<std::string> codes;
  std::set<int> item_classes;
  std::map<std::string, int> class_of;
  for (const DbfRecord& r : items.records) {
    const std::string cls = field(items, r, "CLASS");
    const int c = class_no.count(cls) ? class_no[cls] : 0;
    item_classes.insert(c);
    class_of[field(items, r, "NAME")] = c;
    const auto p = placement.find({cls, field(items, r, "TYPE")});
    // Tableware placed on others is noted under a name of its own, so another class's piece with
    // code O does not pass for it. An item whose class and type have no ITEMTYPE row adds no code.
    if (p != placement.end()) codes.insert((c == kTablewareClass && p->second == "O") ? "TABLEWARE" : p->second);
  }
  const std::pair<const char*, const char*> kinds[] = {{"G", "ground piece"},
                                                       {"W", "wall piece (code W)"},
                                                       {"C", "ceiling piece (code C)"},
                                                       {"TABLEWARE", "piece of tableware (code O)"}};
  for (const auto& [code, what] : kinds)
    if (!codes.count(code)) errors.push_back(std::string("ITEM: no ") + what + " for the furniture tools");
  const std::pair<int, const char*> item_kinds[] = {
      {kChairClass, "chair"}, {kOpeningClass, "door"}, {kStageClass, "stage"}, {kPropClass, "stage prop"}};
  // These go by class alone, so an item counts here even if its type is unknown.
  for (const auto& [c, what] : item_kinds)
    if (!item_classes.count(c)) errors.push_back(std::string("ITEM: no ") + what + " for the furniture tools");

  const DbfTable sets = staff_item_table(content, "SET");
  // A single set must hold the four chairs; chairs spread over several sets do not add up.
  const bool four_chairs = std::any_of(sets.records.begin(), sets.records.end(), [&](const DbfRecord& r) {
    int chairs = 0;
    for (int m = 1; m <= 8; ++m) {
      const auto it = class_of.find(field(sets, r, "ITEM" + std::to_string(m)));
      // Adds 1 for a chair and 0 otherwise. The same chair named in four of the eight columns
      // counts four times, and a name that ITEM lacks adds nothing.
      chairs += it != class_of.end() && it->second == kChairClass;
    }
    return chairs >= 4;
  });
  if (!four_chairs) errors.push_back("SET: no set with four chairs for the furniture tools");
  return errors;
}

}  // namespace kvtools
