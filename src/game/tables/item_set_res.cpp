/*
 * Loads the furniture set tables and answers questions about a set's size, price, rooms, firm
 * types and suppliers. init reads classes, then types, then sets, then themes, because each step
 * turns the codes in its rows into ids by searching what earlier steps loaded. Item and firm codes
 * are looked up in item_res and firm_res, so both must be filled beforehand. For rooms a set
 * defers to its type, while its firm types and suppliers are lists of its own.
 */
#include "game/tables/item_set_res.h"

#include "game/tables/firm_res.h"
#include "game/tables/item_res.h"

ItemSetRes item_set_res;

namespace {

constexpr int kCodeWidth = 32;
constexpr int kSlotColumn = 195;
constexpr int kSlotWidth = 27;

}  // namespace

void ItemSetRes::init() {
  deinit();
  load_classes();
  load_types();
  load_sets();
  load_themes();
}

void ItemSetRes::load_classes() {
  read_records(classes_, kClassTable, 128, [](SetClassInfo& r, const TableRow& row, i16 id) {
    r.id = id;
    row.text(r.code, 0, kCodeWidth);
    row.display_text(r.name, 96, 32);
  });
}

void ItemSetRes::load_types() {
  read_records(types_, kTypeTable, 209, [this](SetTypeInfo& r, const TableRow& row, i16 id) {
    r.id = id;
    r.class_id = search_class(row.key(0, kCodeWidth));
    r.raw = row.letter(160);
    row.text(r.code, 32, kCodeWidth);
    row.display_text(r.name, 128, 32);
    for (int p = 0; p < SetTypeInfo::kPlaces; ++p) r.places[p] = row.placement(161 + p * TableRow::kPlacementWidth);
  });
}

void ItemSetRes::load_sets() {
  load_rows(kTable, 411, [&](ItemSetInfo& r, const TableRow& row, i16 id) {
    r.id = id;
    r.type_id = search_type(row.key(32, kCodeWidth));
    r.class_id = search_class(row.key(0, kCodeWidth));
    row.text(r.code, 64, 31);
    row.display_text(r.name, 159, 32);
    r.size1 = i16(row.number(191, 2));
    r.size2 = i16(row.number(193, 2));
    for (int s = 0; s < ItemSetInfo::kSlots; ++s) {
      // Slots lie side by side: slot 0 starts at column 195, slot 1 at 222, and slot 7 at 384 ends
      // at 411, the row width.
      const int at = kSlotColumn + s * kSlotWidth;
      const TableKey name = row.key(at, 20);
      // The first blank name ends the list, so filled slots must be contiguous; any after a gap
      // are not read.
      if (name.empty()) break;
      ItemSlot& slot = r.items[s];
      // An unknown item still takes up its slot and counts as a member, which is why price_of
      // checks the id before using it.
      slot.item = item_res.search_item(name);
      slot.x = i16(row.number(at + 20, 2));
      slot.y = i16(row.number(at + 22, 2));
      slot.z = i16(row.number(at + 24, 2));
      slot.facing = row.facing(at + 26);
      r.item_count = i16(s + 1);
    }
  });
}

void ItemSetRes::load_themes() {
  each_row_from_last(kThemeTable, 39, [this](const TableRow& row) {
    // Each row adds one firm type to the set it names, so a set gathers as many as it has rows. A
    // row with an unknown set code is skipped.
    if (const i16 set = search(row.key(0, 31))) (*this)[set].firm_types.push_back(firm_res.search(row.key(31, 8)));
  });
}

void ItemSetRes::deinit() {
  clear_records();
  classes_.release();
  types_.release();
}

i16 ItemSetRes::search_class(const char* code) const {
  return i16(::first_nocase(classes_, &SetClassInfo::code, code));
}

i16 ItemSetRes::search_type(const char* code) const { return i16(::first_nocase(types_, &SetTypeInfo::code, code)); }

i16 ItemSetRes::search(const char* code) const { return i16(first_nocase(&ItemSetInfo::code, code)); }

i16 ItemSetRes::size_along(i32 set, i32 facing) const {
  const ItemSetInfo& r = (*this)[set];
  // With sizes 3 and 2, facings 0 and 4 give 3 here and 2 from size_across; every other facing
  // swaps them.
  return facing == 0 || facing == 4 ? r.size1 : r.size2;
}

i16 ItemSetRes::size_across(i32 set, i32 facing) const {
  const ItemSetInfo& r = (*this)[set];
  return facing == 0 || facing == 4 ? r.size2 : r.size1;
}

float ItemSetRes::price_of(i32 set) const {
  const ItemSetInfo& r = (*this)[set];
  float sum = 0;
  for (i32 s = 0; s < r.member_count(); ++s)
    if (item_res.has_id(r.items[s].item)) sum += item_res[r.items[s].item].price;
  return sum;
}

bool ItemSetRes::places_allow(const i16* places, i32 room) {
  if (room == TableRow::kAnyPlace) return true;
  for (int p = 0; p < SetTypeInfo::kPlaces; ++p)
    if (places[p] == TableRow::kAnyPlace || places[p] == room) return true;
  return false;
}

bool ItemSetRes::type_allows_room(i32 type, i32 room) const {
  // A set whose type code was unknown has type 0: no places, as an empty row.
  static constexpr i16 kNoPlaces[SetTypeInfo::kPlaces] = {};
  // The range is checked first because get_type indexes without a check. With the zero places,
  // room 3 is refused but kAnyPlace still passes.
  return places_allow(type >= 1 && type <= type_count() ? get_type(type).places : kNoPlaces, room);
}

bool ItemSetRes::allows_firm_type(i32 set, i32 firm_type) const {
  return theme_allows((*this)[set].firm_types, firm_type);
}

bool ItemSetRes::allowed(i32 set, i32 room, i32 firm_type) const {
  return type_allows_room((*this)[set].type_id, room) && allows_firm_type(set, firm_type);
}

bool ItemSetRes::any_placement(i32, i32, i32) const { return true; }

void ItemSetRes::add_supplier(i32 set, i16 supplier) { (*this)[set].suppliers.push_back(supplier); }

bool ItemSetRes::has_supplier(i32 set, i16 supplier) const { return list_holds((*this)[set].suppliers, supplier); }
