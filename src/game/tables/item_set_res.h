#pragma once
// Tables SETCLASS, SETTYPE, SET and SETTHM (global `item_set_res`):
// furniture sets, groups of items placed together inside restaurants, with
// their classes, their types (which say in which rooms they may stand) and
// the firm types they suit.
#include "core/heap_array.h"
#include "game/tables/table_records.h"

struct SetClassInfo {
  i16 id;
  char code[33];
  char name[33];
};

struct SetTypeInfo {
  static constexpr int kPlaces = 6;
  i16 id;
  i16 class_id;
  char raw;
  char code[33];
  char name[33];
  i16 places[kPlaces];  // placement codes
};

struct ItemSlot {
  i16 item;  // ITEM record, 0 when unknown
  i16 x, y, z;
  u8 facing;  // eighths of a turn
};

struct ItemSetInfo {
  static constexpr int kSlots = 8;
  i16 id;
  i16 type_id;
  i16 class_id;
  char code[32];
  char name[33];
  i16 size1;  // in interior cells along one axis and the other
  i16 size2;
  i16 item_count;
  ItemSlot items[kSlots];
  // The members the record's slots hold: a record naming more than eight
  // has the first eight.
  i32 member_count() const { return item_count < 0 ? 0 : item_count > kSlots ? kSlots : item_count; }
  const char* description = nullptr;
  HeapArray<i16> firm_types{4, "ItemSetRes"};
  HeapArray<i16> suppliers{4, "ItemSetRes"};  // furniture suppliers
};

class ItemSetRes : public TableRecords<ItemSetInfo> {
 public:
  static constexpr const char* kClassTable = "SETCLASS";
  static constexpr const char* kTypeTable = "SETTYPE";
  static constexpr const char* kTable = "SET";
  static constexpr const char* kThemeTable = "SETTHM";

  ItemSetRes() : TableRecords("ItemSetRes") {}
  ~ItemSetRes() { deinit(); }

  // Reloads when called again; needs the rooms, the firm codes and the
  // item table.
  void init();
  void deinit();

  i32 class_count() const { return classes_.size(); }
  i32 type_count() const { return types_.size(); }
  // By 1-based id; no range check.
  const SetClassInfo& get_class(i32 id) const { return classes_[id - 1]; }
  const SetTypeInfo& get_type(i32 id) const { return types_[id - 1]; }

  // By code without regard to case; 0 when none.
  i16 search_class(const char* code) const;
  i16 search_type(const char* code) const;
  i16 search(const char* code) const;

  // The set's size along a facing (the first size for 0 and 4) and across it.
  i16 size_along(i32 set, i32 facing) const;
  i16 size_across(i32 set, i32 facing) const;
  // The sum of its items' prices.
  float price_of(i32 set) const;
  // True for room -1, or when a place is ANY or the room.
  static bool places_allow(const i16* places, i32 room);
  bool type_allows_room(i32 type, i32 room) const;
  // True for an empty list, firm type -1, or a listed one.
  bool allows_firm_type(i32 set, i32 firm_type) const;
  bool allowed(i32 set, i32 room, i32 firm_type) const;
  // Answers true whatever it is asked.
  bool any_placement(i32 set, i32 room, i32 firm_type) const;
  void add_supplier(i32 set, i16 supplier);
  bool has_supplier(i32 set, i16 supplier) const;

 private:
  void load_classes();
  void load_types();
  void load_sets();
  void load_themes();

  HeapArray<SetClassInfo> classes_{16, "ItemSetRes"};
  HeapArray<SetTypeInfo> types_{16, "ItemSetRes"};
};

extern ItemSetRes item_set_res;
