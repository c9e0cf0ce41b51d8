/*
 * Ties the furniture categories to the tables that hold their goods, and decides which goods are
 * listed, offered and supplied. table_of turns a category number into a table, and most lookups
 * branch on its answer, with the record as a 1-based index into that table. Belonging to a
 * category, being allowed in a place and being sold by a company's suppliers are separate
 * questions, and no method here combines them. The table's rows give only codes and names; the
 * rules go by category number, so the order of the rows matters.
 */
#include "game/tables/furni_res.h"

#include "game/tables/firm_res.h"
#include "game/tables/item_res.h"
#include "game/tables/item_set_res.h"
#include "game/tables/room_res.h"
#include "game/tables/texture_table.h"

FurniRes furni_res;

namespace {

// Item classes and types the category rules name.
constexpr i16 kFurnitureClass = 5, kDecorClass = 7, kStairClass = 10, kBarClass = 15, kStageClass = 16,
              kWallDecorClass = 18;
constexpr i16 kWallDecorType = 124;
// The food lift (class 9): its bottom part stands on the ground storey, its
// upper parts above it. Room 4 is the open kitchen.
constexpr i16 kLiftClass = 9, kLiftBottomType = 66, kLiftUpperType = 67;
constexpr i32 kOpenKitchen = 4;

// Null for rooms and unknown categories, which have no supplier list. The record is not checked
// here, so callers first hold it against category_size.
HeapArray<i16>* supplier_list(i32 category, i32 record) {
  switch (FurniRes::table_of(category)) {
    case FurniTable::item_sets:
      return &item_set_res[record].suppliers;
    case FurniTable::items:
      return &item_res[record].suppliers;
    case FurniTable::wall_textures:
      return &wall_texture_res[record].suppliers;
    case FurniTable::floor_textures:
      return &floor_texture_res[record].suppliers;
    default:
      return nullptr;
  }
}

}  // namespace

void FurniRes::init() {
  deinit();
  load_rows(kTable, 104, [](FurnitureCategoryInfo& r, const TableRow& row, i16 id) {
    r.id = id;
    row.text(r.code, 0, 8);
    row.display_text(r.name, 72, 32);
  });
}

void FurniRes::deinit() { clear_records(); }

i16 FurniRes::search(const char* code) const { return i16(first_exact(&FurnitureCategoryInfo::code, code)); }

FurniTable FurniRes::table_of(i32 category) {
  if (category == 1 || category == 2) return FurniTable::item_sets;
  if ((category >= 3 && category <= 5) || (category >= 9 && category <= 17)) return FurniTable::items;
  if (category == 6) return FurniTable::wall_textures;
  if (category == 7) return FurniTable::floor_textures;
  if (category == 8) return FurniTable::rooms;
  // With no table, category_size gives 0, and the range checks elsewhere then turn down every
  // record of an unknown category.
  return FurniTable::none;
}

i32 FurniRes::category_size(i32 category) {
  switch (table_of(category)) {
    case FurniTable::item_sets:
      return item_set_res.count();
    case FurniTable::items:
      return item_res.count();
    case FurniTable::wall_textures:
      return wall_texture_res.count();
    case FurniTable::floor_textures:
      return floor_texture_res.count();
    case FurniTable::rooms:
      return room_res.count();
    default:
      return 0;
  }
}

i32 FurniRes::find_good(i32 category, const char* name) {
  switch (table_of(category)) {
    case FurniTable::item_sets:
      return item_set_res.search(name);
    case FurniTable::items:
      return item_res.search_item(name);
    case FurniTable::wall_textures:
      return wall_texture_res.search(name);
    case FurniTable::floor_textures:
      return floor_texture_res.search(name);
    case FurniTable::rooms:
      return room_res.search(name);
    default:
      return 0;
  }
}

void FurniRes::set_supplier(i32 category, i32 record, i16 supplier) {
  if (record < 1 || record > category_size(category)) return;
  // Appends without looking for the supplier first, so a repeated call lists it twice; supplied_by
  // only asks whether it is present.
  if (HeapArray<i16>* list = supplier_list(category, record)) list->push_back(supplier);
}

void FurniRes::get_texts(i32 category, i32 record, const char*& first, const char*& second) {
  // Set before the range check, so that a bad record or category still yields two empty strings
  // rather than null.
  first = second = "";
  if (record < 1 || record > category_size(category)) return;
  switch (table_of(category)) {
    case FurniTable::item_sets:
      first = item_set_res[record].name;
      // An item set may have no description, in which case the pointer is null and an empty string
      // stands in.
      second = item_set_res[record].description ? item_set_res[record].description : "";
      break;
    case FurniTable::items:
      first = item_res[record].name;
      second = item_res[record].description;
      break;
    case FurniTable::wall_textures:
      first = wall_texture_res[record].name;
      second = wall_texture_res[record].display;
      break;
    case FurniTable::floor_textures:
      first = floor_texture_res[record].name;
      second = floor_texture_res[record].display;
      break;
    case FurniTable::rooms:
      first = room_res[record].code;
      second = room_res[record].name;
      break;
    default:
      break;
  }
}

bool FurniRes::in_category(i32 category, i32 record) {
  if (record < 1 || record > category_size(category)) return false;
  switch (table_of(category)) {
    case FurniTable::item_sets: {
      const ItemSetInfo& set = item_set_res[record];
      if (set.class_id != 1) return false;
      // Category 2 takes two set types: a set of type 3 belongs there, and one of type 4 in
      // neither category.
      return category == 1 ? set.type_id == 1 : set.type_id == 2 || set.type_id == 3;
    }
    case FurniTable::items:
      break;
    case FurniTable::none:
      return false;
    // Textures and rooms have one category for the whole table, so being in range is enough.
    default:
      return true;
  }
  const ItemInfo& item = item_res[record];
  // The placement letter comes from the item's type, not from the item. It divides furniture among
  // categories 3 to 5 and stairs among 9 to 11.
  const char letter = char(item_res.get_item_type(item.type).placement);
  switch (category) {
    case 3:
      return item.item_class == kFurnitureClass && letter == 'W';
    case 4:
      // The letter counts only for furniture here: decor of class 7 belongs whatever its letter,
      // and of class 18 only type 124 does.
      return (item.item_class == kFurnitureClass && letter == 'G') ||
             (item.item_class == kWallDecorClass && item.type == kWallDecorType) || item.item_class == kDecorClass;
    case 5:
      return item.item_class == kFurnitureClass && letter == 'O';
    case 9:
      return item.item_class == kStairClass && letter == 'W';
    case 10:
      return item.item_class == kStairClass && letter == 'G';
    case 11:
      return item.item_class == kStairClass && letter == 'O';
    case 12:
      return item.item_class == kBarClass;
    case 13:
      return item.item_class == kStageClass;
    case 14:
    case 15:
    case 16:
      // Categories 14, 15 and 16 become rooms 1, 2 and 3. These overlap the class categories: a
      // furniture item with letter W whose type admits room 2 is in both 3 and 15.
      return item_res.get_item_type(item.type).allows_room(category - 13);
    case 17:
      // Room 4 is kept apart from the three above because stairs are left out here even when their
      // type admits the room.
      return item.item_class != kStairClass && item_res.get_item_type(item.type).allows_room(4);
    default:
      return false;
  }
}

bool FurniRes::is_offered(i32 category, i32 record, i32 room_kind, i32 firm_kind, i32 storey_level, i32 storey_count,
                          bool unrestricted) {
  if (record < 1 || record > category_size(category)) return false;
  switch (table_of(category)) {
    case FurniTable::item_sets:
      return unrestricted || item_set_res.allowed(record, room_kind, firm_kind);
    case FurniTable::items: {
      const ItemInfo& item = item_res[record];
      const u8 flags = item_res.get_item_type(item.type).flags;
      // Holds even when unrestricted, as do the lift rules below; that flag waives only the
      // furniture flag and the room and theme test.
      if (!(flags & ItemTypeInfo::kPlaceable)) return false;
      if (!unrestricted && (!(flags & ItemTypeInfo::kFurniture) || !item.suits_room_and_theme(room_kind, firm_kind)))
        return false;
      if (item.item_class == kLiftClass && storey_count < 2) return false;
      // On storey 1 of a two-storey building, type 66 passes and type 67 does not; on storey 2 it
      // is the other way round.
      if (item.type == kLiftBottomType && storey_level > 1) return false;
      if (item.type == kLiftUpperType && storey_level == 1) return false;
      return true;
    }
    case FurniTable::wall_textures:
      return unrestricted || wall_texture_res.allows(record, room_kind, firm_kind);
    case FurniTable::floor_textures:
      return unrestricted || floor_texture_res.allows(record, room_kind, firm_kind);
    case FurniTable::rooms:
      if (unrestricted || record != kOpenKitchen) return true;
      // The open kitchen needs recipe class 5 in the firm's list, where find_value gives a
      // position and 0 means absent. The range is tested first because indexing firm_res does no
      // check, so a firm kind of -1 is refused.
      return firm_kind >= 0 && firm_kind < firm_res.count() && firm_res[firm_kind].find_value(5) != 0;
    default:
      return false;
  }
}

bool FurniRes::fits_room_kind(i32 category, i32 item, i32 room_kind) {
  // This only rules items out: other categories and records out of range pass. An item of type 149
  // is kept to room kinds 5 and 6 in category 14, but fits any kind in category 15.
  if (category != 14 && category != 17) return true;
  if (item < 1 || item > item_res.count()) return true;
  switch (item_res[item].type) {
    case 15:
    case 143:
      return room_kind == 6;
    case 16:
      return room_kind != 5 && room_kind != 6;
    case 149:
    case 151:
    case 155:
    case 180:
      return room_kind == 5 || room_kind == 6;
    default:
      return true;
  }
}

bool FurniRes::supplied_by(i32 category, i32 record, bool has_company, std::span<const i16> company_suppliers) {
  if (!has_company) return false;
  // Answered before the range check, so the room's number is not looked at.
  if (table_of(category) == FurniTable::rooms) return true;
  if (record < 1 || record > category_size(category)) return false;
  const HeapArray<i16>* list = supplier_list(category, record);
  if (!list) return false;
  // An empty list means that everyone offers the good, even to a company with no suppliers of its
  // own.
  if (list->empty()) return true;
  for (auto it = company_suppliers.rbegin(); it != company_suppliers.rend(); ++it)
    if (list_holds(*list, *it)) return true;
  return false;
}

bool FurniRes::item_suits_perform_group(i32 item, i32 group_type) {
  if (item < 1 || item > item_res.count()) return false;
  const i32 t = item_res[item].type;
  // A lower type number serves more groups: 118 suits groups 118 to 120, 119 suits 119 and 120,
  // and 120 falls through to the last line and suits only itself.
  if (t == 118) return group_type >= 118 && group_type <= 120;
  if (t == 119) return group_type == 119 || group_type == 120;
  return group_type == t;
}
