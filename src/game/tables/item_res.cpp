#include "game/tables/item_res.h"

#include "core/err.h"

ItemRes item_res;

bool ItemTypeInfo::allows_room(i32 room_kind) const {
  if (room_kind == -1) return true;
  for (i16 room : rooms)
    if (room == -1 || room == room_kind) return true;
  return false;
}

void ItemRes::init() {
  deinit();
  read_classes();
  read_types();
  read_items();
}

void ItemRes::deinit() {
  clear_records();
  types_.release();
  classes_.release();
}

void ItemRes::read_classes() {
  read_records(classes_, kClassTable, 104, [](ItemClassInfo& r, const TableRow& row, i16 id) {
    r.id = id;
    row.text(r.code, 0, 8);
    row.display_text(r.name, 72, 32);
  });
}

void ItemRes::read_types() {
  read_records(types_, kTypeTable, 241, [this](ItemTypeInfo& r, const TableRow& row, i16 id) {
    r.item_class = search_item_class(row.key(0, 8));
    r.id = id;
    row.text(r.code, 8, 32);
    row.display_text(r.name, 136, 48);
    r.placement = u8(row.letter(184));
    r.flags = 0;
    for (int bit = 0; bit < 7; ++bit)
      if (row.letter(185 + bit) == 'Y') r.flags |= u8(1 << bit);
    for (int i = 0; i < ItemTypeInfo::kRooms; ++i) r.rooms[i] = row.placement(192 + 8 * i);
    r.option = row.letter(240) == '1' ? 1 : 0;
  });
}

void ItemRes::read_items() {
  load_rows(kTable, 306, [this](ItemInfo& r, const TableRow& row, i16 id) {
    r.id = id;
    row.text(r.name, 40, 20);
    row.display_text(r.description, 188, 64);
    row.text(r.anim_name, 252, 20);
    r.item_class = search_item_class(row.key(0, 8));
    r.type = search_item_type(row.key(8, 32));
    if (!r.item_class || !r.type) err.fatal("Cannot find class and type for item!!");
    if (get_item_type(r.type).item_class != r.item_class) err.fatal("Unmatched class and type for item!!");
    r.comfort = i16(row.number(272, 3));
    r.decoration = i16(row.number(275, 3));
    r.music = i16(row.number(278, 3));
    r.fourth_value = i16(row.number(281, 3));
    r.price = float(row.real(284, 10));
    r.width = i16(row.number(294, 2));
    r.depth = i16(row.number(296, 2));
    r.top_height = i16(row.number(298, 3));
    r.mount_height = i16(row.number(301, 3));
    r.user_count = i16(row.number(304, 2));
  });
}

i16 ItemRes::search_item(const char* name) const { return i16(first_nocase(&ItemInfo::name, name)); }

i16 ItemRes::search_item_type(const char* code) const { return i16(::first_nocase(types_, &ItemTypeInfo::code, code)); }

i16 ItemRes::search_item_class(const char* code) const {
  return i16(::first_nocase(classes_, &ItemClassInfo::code, code));
}
