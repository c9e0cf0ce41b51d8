#pragma once
// Tables ITEMCLAS, ITEMTYPE, ITEM and ITEMTHM (global `item_res`): the
// classes and types of the things placed in restaurants, the items proper,
// one per placeable model, each of one class and one of its types, which
// restaurant types may use which item, and three dish items per recipe.
// Items are named by their model name, types and classes by code. The
// tables come from the standard package or, when it is fresh, from the
// cache RESOURCE\ITEM.BIN (item_cache.cpp); the layout masks of the items
// come from RESOURCE\ITEMLAYOUT.RES (item_layout.cpp).
#include <cassert>
#include <memory>
#include <string>
#include <vector>

#include "core/res_lx.h"
#include "game/tables/table_records.h"

class ActorDef;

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

struct DishItemEntry {
  i32 recipe;
  i32 variant;  // 1 .. 3
  i32 item;
};

struct ItemInfo {
  static constexpr int kUseSlots = 4;
  static constexpr i16 kCentre = 255;  // a use offset at the item's centre
  static constexpr u8 kShapeRound = 1, kShapeOther = 2, kShapeNone = 4;
  // A model unused this long may be unloaded.
  static constexpr u32 kIdleMs = 5000;
  // The answers of cell_support and fits_on.
  static constexpr int kNoSupport = 0, kSupport = 1, kWrongFacing = 2;

  ItemInfo();
  ~ItemInfo();
  ItemInfo(ItemInfo&&) noexcept;
  ItemInfo& operator=(ItemInfo&&) noexcept;

  // Directions 0 and 4 keep the footprint, 2 and 6 swap it.
  i16 get_width(i32 direction) const { return direction == 0 || direction == 4 ? width : depth; }
  i16 get_height(i32 direction) const { return direction == 0 || direction == 4 ? depth : width; }

  // The restaurant-type list: no list admits every type, and so does -1.
  bool has_theme(i32 firm_type) const { return theme_allows(themes, firm_type); }
  i32 theme_count() const { return themes.size(); }
  bool is_unthemed() const { return themes.empty(); }
  i16 get_theme(i32 i) const { return themes[i - 1]; }
  void add_theme(i32 firm_type) { themes.push_back(i16(firm_type)); }
  bool suits_room_and_theme(i32 room_kind, i32 firm_type) const;
  void add_supplier(i32 supplier) { suppliers.push_back(i16(supplier)); }
  bool has_supplier(i32 supplier) const { return list_holds(suppliers, i16(supplier)); }

  // The model, loaded on demand; stamps its use.
  ActorDef* get_model();
  void stamp_use();
  // Unloads a model loaded kIdleMs ago and never used, or last used
  // kIdleMs ago; true when it did.
  bool unload_if_idle();
  bool is_dish() const;
  ActorDef* dish_model() const;
  // The vertical extent of the model, computed once; either may be null.
  void get_vertical_bounds(float* lowest_out, float* highest_out);
  // Same table fields and lists (run-time fields aside).
  bool equals(const ItemInfo& other) const;

  // ---- layout masks (item_layout.cpp) ----
  void load_layout();
  bool has_layout() const { return !layout.empty(); }
  bool is_cell_solid(i32 direction, i32 dx, i32 dy);
  int cell_support(i32 direction, i32 dx, i32 dy, i32 upper_direction);
  bool any_solid_cell_in(i32 direction, i32 x1, i32 y1, i32 x2, i32 y2, i32 rx1, i32 ry1, i32 rx2, i32 ry2);
  bool all_solid_cells_in(i32 direction, i32 x1, i32 y1, i32 x2, i32 y2, i32 rx1, i32 ry1, i32 rx2, i32 ry2);
  bool overlaps(i32 direction, i32 x1, i32 y1, i32 x2, i32 y2, ItemInfo& other, i32 other_direction, i32 ox1, i32 oy1,
                i32 ox2, i32 oy2);
  int fits_on(i32 direction, i32 x1, i32 y1, i32 x2, i32 y2, ItemInfo& base, i32 base_direction, i32 bx1, i32 by1,
              i32 bx2, i32 by2);
  // Fills the mask from the text of a layout record; a row of the wrong
  // width or a wrong number of rows is fatal.
  void parse_layout(const char* text, u32 size);

  i16 item_class = 0;
  i16 type = 0;
  i16 id = 0;
  char name[21] = {};
  char description[65] = {};  // converted
  char anim_name[21] = {};    // empty for a static model
  i16 comfort = 0, decoration = 0, music = 0, fourth_value = 0;
  float price = 0;
  i16 width = 0, depth = 0;  // cells at direction 0
  i16 top_height = 0, mount_height = 0;
  i16 user_count = 0;
  i16 use_count = 0;  // the slots with a known direction
  i16 use_dx[kUseSlots] = {}, use_dy[kUseSlots] = {};
  u8 mirror_y = 0, mirror_x = 0;
  i8 use_dir[kUseSlots] = {};
  i8 running_cost = 0;  // percent of the price
  i16 shadow = 0;
  u8 shadow_shape = 0;
  i8 shadow_dx = 0, shadow_dy = 0;
  i32 particle_script = 0;  // record of the particle archive, 0 none
  float light_offset[3] = {};
  char particle_file[21] = {};
  HeapArray<i16> themes{4, "ItemRes"};
  HeapArray<i16> suppliers{4, "ItemRes"};
  std::unique_ptr<ActorDef> model;
  u32 load_time = 0, last_use = 0;
  u8 bounds_computed = 0;
  float lowest = 0, highest = 0;
  HeapArray<u8> layout{16, "ItemRes"};  // width x depth, row by row; empty for none
  u8 layout_looked_up = 0;

 private:
  void load_model();
  void unload_model();
  // The mask byte of an offset at a direction, null outside the mask.
  const u8* mask_cell(i32 direction, i32 dx, i32 dy) const;
};

class ItemRes : public TableRecords<ItemInfo> {
 public:
  static constexpr const char* kClassTable = "ITEMCLAS";
  static constexpr const char* kTypeTable = "ITEMTYPE";
  static constexpr const char* kTable = "ITEM";
  static constexpr const char* kThemeTable = "ITEMTHM";
  static constexpr const char* kModelFolder = "MODEL\\INTERIOR\\ITEM\\";
  static constexpr const char* kLayoutFile = "RESOURCE\\ITEMLAYOUT.RES";
  static constexpr const char* kCacheFile = "RESOURCE\\ITEM.BIN";
  static constexpr const char* kWriteSwitch = "GENBIN.SYS";
  static constexpr const char* kRebuildSwitch = "REGENBIN.SYS";
  static constexpr i16 kDishClass = 8, kDishType = 65;
  static constexpr i32 kThemeSlots = 16;
  static constexpr i32 kVisitStep = 50;
  static constexpr i32 kRandomPool = 10;

  ItemRes() : TableRecords("ItemRes"), types_(16, "ItemRes"), classes_(16, "ItemRes"), dishes_(16, "ItemRes") {}
  ~ItemRes() { deinit(); }

  // Reloads when called again; needs the room kinds, the shadows, the
  // restaurant types and the recipes. An item of an unknown class or type,
  // of a type of another class, or without its model file is fatal.
  void init();
  void deinit();
  bool initialised() const { return initialised_ != 0; }

  // No range check for the game's own ids; debug builds assert it.
  ItemInfo& operator[](i32 id) {
    assert(has_id(id));
    return records_[id - 1];
  }
  const ItemInfo& operator[](i32 id) const {
    assert(has_id(id));
    return records_[id - 1];
  }
  i32 type_count() const { return types_.size(); }
  i32 class_count() const { return classes_.size(); }
  const ItemTypeInfo& get_item_type(i32 id) const {
    assert(id >= 1 && id <= types_.size());
    return types_[id - 1];
  }
  const ItemClassInfo& get_item_class(i32 id) const {
    assert(id >= 1 && id <= classes_.size());
    return classes_[id - 1];
  }
  const ItemTypeInfo& get_type_of_item(i32 id) const { return get_item_type((*this)[id].type); }
  // The lowest id whose name (code) equals the text without regard to case; 0.
  i16 search_item(const char* name) const;
  i16 search_item_type(const char* code) const;
  i16 search_item_class(const char* code) const;
  // One of the (up to 10) highest ids of the type whose name holds `with`
  // and not `without` (either may be null); 0 when none.
  i16 pick_random_item(i32 type, const char* with, const char* without) const;
  // The highest id of the type named as the base, shortened by the length
  // of `cut` when the name holds it, with `add` appended; 0 when none.
  i16 search_item_variant(i32 type, const char* base, const char* add, const char* cut) const;
  // The "-L1" .. "-L3" member of an item's family for a level (-1: 1).
  i16 find_level_variant(i32 item, i32 level) const;

  // ---- dish items ----
  i32 get_dish_item(i32 recipe, i32 variant) const;  // variant -1: 1
  bool is_dish_item(i32 item) const { return find_dish_entry(item) != nullptr; }
  const DishItemEntry* find_dish_entry(i32 item) const;
  i32 get_dish_recipe(i32 item) const;
  i32 dish_count() const { return dishes_.size(); }
  const DishItemEntry& dish_entry(i32 i) const { return dishes_[i]; }
  // Drops the dish-table entries of a recipe's variant.
  void remove_dish_entry(i32 recipe, i32 variant);
  // A new record of the class and type with the name (cut to its field)
  // and size; its id.
  i32 add_item_record(i16 item_class, i16 type, const char* name, i16 width, i16 depth, const char* anim_name);
  void add_dish_entry(i32 recipe, i32 variant, i32 item);

  // Items with a decoration value: without a restaurant-type list, and per
  // listed type below kThemeSlots.
  u16 untyped_count() const { return untyped_count_; }
  u16 theme_item_count(i32 firm_type) const { return theme_counts_[firm_type]; }

  // The per-frame round: fetches up to kVisitStep records; unloads nothing
  // (an actor may hold a model that was not stamped).
  void visit_models();
  i32 visit_cursor() const { return visit_cursor_; }

  // The layout archive, open while the tables are.
  ResLx& layout_archive() { return layout_archive_; }

  // ---- the cache (item_cache.cpp) ----
  // Whether RESOURCE\ITEM.BIN may stand in for the tables.
  static bool is_cache_fresh();
  std::vector<u8> write_cache() const;
  // Fills the tables from a cache image; false (and nothing kept) when any
  // count, list or id does not fit.
  bool read_cache(const u8* data, size_t size);
  // Whether the cache file holds the same tables as the loaded ones.
  bool cache_matches(const char* path) const;

 private:
  void read_classes();
  void read_types();
  void read_items();
  void read_item(ItemInfo& r, const TableRow& row, i16 id);
  void add_dish_items();
  void read_themes();
  void count_themes();
  void open_layout();

  HeapArray<ItemTypeInfo> types_;
  HeapArray<ItemClassInfo> classes_;
  HeapArray<DishItemEntry> dishes_;
  ResLx layout_archive_;
  u16 untyped_count_ = 0;
  u16 theme_counts_[kThemeSlots] = {};
  u8 initialised_ = 0;
  i32 visit_cursor_ = 0;
};

extern ItemRes item_res;
