#pragma once
// Table FIRM (global `firm_res`): the firm (restaurant) types. A firm type
// is the 0-based index of its record; -1 means none or any. The codes and
// names load early (init_code) so that other tables can name firm types;
// the details, which name textures, items, cities and recipe classes, load
// after those tables (init_info), with table FIRMUACT.
#include "core/heap_array.h"
#include "platform/types.h"

// A FIRMUACT row: the firm type and fourteen numbers handed on as they are.
struct FirmActivity {
  static constexpr int kValues = 15;
  i16 values[kValues];
};

struct FirmInfo {
  static constexpr int kTextures = 7;
  static constexpr int kClassCodes = 4;

  // Entry i (1-based) of the recipe-class list.
  i16 get_recipe_class(i32 i) const { return recipe_classes[i - 1]; }
  // Position of a class in the list (searched from the last), 0 when absent.
  i32 find_value(i32 recipe_class) const;

  i16 index;
  char code[9];
  char name[33];
  i16 items[2];  // default items, 0 when unknown
  // Default textures: wall, floor, wall, floor, wall, floor, floor.
  i16 textures[kTextures];
  float cost_factor;
  i16 city_id;
  HeapArray<i16> recipe_classes{4, "FirmRes"};
  FirmActivity* activity = nullptr;
};

class FirmRes {
 public:
  static constexpr const char* kTable = "FIRM";
  static constexpr const char* kActivityTable = "FIRMUACT";
  static constexpr i32 kAllTypes = 16;
  // Firm types from here on are beyond the theme tables, which allow them all.
  static constexpr i32 kThemedTypes = 16;
  static constexpr i32 kFirstCampaignTypes = 5;

  FirmRes() = default;
  ~FirmRes() { deinit(); }
  FirmRes(const FirmRes&) = delete;
  FirmRes& operator=(const FirmRes&) = delete;

  // Releases everything, then loads codes and names.
  void init_code();
  // The details and the activity records; needs the texture, recipe, item,
  // city and supplier tables.
  void init_info();
  void deinit();

  i32 count() const { return records_.size(); }
  bool codes_loaded() const { return codes_loaded_ != 0; }
  bool details_loaded() const { return details_loaded_ != 0; }
  // By 0-based index; no range check.
  FirmInfo& operator[](i32 index) { return records_[index]; }
  const FirmInfo& operator[](i32 index) const { return records_[index]; }
  // By code without regard to case: the index, -1 when none.
  i16 search(const char* code) const;

  // "HIGH" 0, "MEDIUM" 1, "LOW" 2 (any case); anything else 1.
  static i32 parse_level(const char* word);
  // 5 while the game runs campaign 1, otherwise 16.
  i32 playable_type_count() const;
  bool is_playable_type(i32 type) const { return type < playable_type_count(); }
  // The types a founding offers: the playable ones the table holds.
  i32 offered_count() const { return playable_type_count() < count() ? playable_type_count() : count(); }
  // A firm type from 16 up to the number of types.
  bool unthemed_type(i32 type) const { return type >= kThemedTypes && type < count(); }

 private:
  void clear_details();

  HeapArray<FirmInfo> records_{8, "FirmRes"};
  u16 codes_loaded_ = 0;
  u16 details_loaded_ = 0;
};

extern FirmRes firm_res;
