#pragma once
// Tables ITEMCLAS, ITEMTYPE and ITEM (global `item_res`): the classes and
// types of the things placed in restaurants, and the items proper, one per
// placeable model, each of one class and one of its types. Items are named
// by their model name, types and classes by code.
#include "game/tables/table_records.h"

struct ItemClassInfo {
  i16 id;
  char code[9];
  char name[33];  // converted
};

struct ItemTypeInfo {
  // Flag bits (columns Y/N): use positions, read by the units, may carry
  // other items, placeable by the player (and counted in running costs),
  // marks its cells on the storey, kept, read by the furniture tables.
  static constexpr u8 kUsePositions = 1, kUnitFlag = 2, kCarries = 4, kPlaceable = 8, kMarksCells = 16, kKept = 32,
                      kFurniture = 64;
  static constexpr int kRooms = 6;

  // Whether an item of the type may stand in a room of that kind (-1: any).
  bool allows_room(i32 room_kind) const;

  i16 item_class;
  i16 id;
  char code[33];
  char name[49];  // converted
  u8 placement;   // 'C', 'G', 'W' (wall), 'O' (on another item) or another letter
  u8 flags;
  i16 rooms[kRooms];  // placement codes (see TableRow), 0 for none
  u8 option;
};

struct ItemInfo {
  i16 item_class;
  i16 type;
  i16 id;
  char name[21];
  char description[65];  // converted
  char anim_name[21];    // empty for a static model
  i16 comfort, decoration, music, fourth_value;
  float price;
  i16 width, depth;  // cells at direction 0
  i16 top_height, mount_height;
  i16 user_count;
  HeapArray<i16> suppliers{4, "ItemRes"};  // furniture suppliers
};

class ItemRes : public TableRecords<ItemInfo> {
 public:
  static constexpr const char* kClassTable = "ITEMCLAS";
  static constexpr const char* kTypeTable = "ITEMTYPE";
  static constexpr const char* kTable = "ITEM";

  ItemRes() : TableRecords("ItemRes"), types_(16, "ItemRes"), classes_(16, "ItemRes") {}
  ~ItemRes() { deinit(); }

  // Reloads when called again; needs the room kinds. An item of an unknown
  // class or type, or of a type of another class, is fatal.
  void init();
  void deinit();
  i32 type_count() const { return types_.size(); }
  i32 class_count() const { return classes_.size(); }
  const ItemTypeInfo& get_item_type(i32 id) const { return types_[id - 1]; }
  const ItemClassInfo& get_item_class(i32 id) const { return classes_[id - 1]; }
  const ItemTypeInfo& get_type_of_item(i32 id) const { return get_item_type((*this)[id].type); }
  // The lowest id whose name (code) equals the text without regard to case; 0.
  i16 search_item(const char* name) const;
  i16 search_item_type(const char* code) const;
  i16 search_item_class(const char* code) const;

 private:
  void read_classes();
  void read_types();
  void read_items();

  HeapArray<ItemTypeInfo> types_;
  HeapArray<ItemClassInfo> classes_;
};

extern ItemRes item_res;
