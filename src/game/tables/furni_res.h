#pragma once
// The 17 furniture categories (table FURNITYP, global `furni_res`) the
// build and supplier panels sort goods into, and the fixed rules tying
// each to its table: item sets (1, 2), items (3-5, 9-17), wall textures
// (6), floor textures (7) and rooms (8).
#include <span>

#include "game/tables/table_records.h"

struct FurnitureCategoryInfo {
  i16 id;
  char code[9];
  char name[33];  // converted
};

enum class FurniTable : u8 { none, item_sets, items, wall_textures, floor_textures, rooms };

class FurniRes : public TableRecords<FurnitureCategoryInfo> {
 public:
  static constexpr const char* kTable = "FURNITYP";

  FurniRes() : TableRecords("FurniRes") {}
  ~FurniRes() { deinit(); }

  void init();
  void deinit();
  // By code, exactly; 0 when none.
  i16 search(const char* code) const;

  static FurniTable table_of(i32 category);
  // The record count of the category's table, 0 for no table.
  static i32 category_size(i32 category);
  // The record of that name in the category's table, 0 when none.
  static i32 find_good(i32 category, const char* name);
  // Adds a furniture supplier to the record's supplier list.
  static void set_supplier(i32 category, i32 record, i16 supplier);
  // The two display texts: names and second texts, rooms' code and name.
  static void get_texts(i32 category, i32 record, const char*& first, const char*& second);

  // Whether the record belongs to the category, by set class and type, item
  // class and placement letter, item type; the theme categories 14 to 17 by
  // the room kinds 1 to 4 the item's type admits.
  static bool in_category(i32 category, i32 record);
  // Whether the record may be offered for a room kind, restaurant kind and
  // storey; unrestricted skips the theme and purchase tests.
  static bool is_offered(i32 category, i32 record, i32 room_kind, i32 firm_kind, i32 storey_level, i32 storey_count,
                         bool unrestricted);
  // Categories 14 and 17 keep some item types to some room kinds.
  static bool fits_room_kind(i32 category, i32 item, i32 room_kind);
  // Whether any of the company's furniture suppliers offers the record (a
  // record without suppliers is offered by all); rooms always, other
  // categories never, and nothing without a company.
  static bool supplied_by(i32 category, i32 record, bool has_company, std::span<const i16> company_suppliers);
  // Stage items suit performer groups of their own type, and the larger
  // stages the smaller groups.
  static bool item_suits_perform_group(i32 item, i32 group_type);
};

extern FurniRes furni_res;
