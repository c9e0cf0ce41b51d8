#pragma once
// The kinds of mysterious item (table MYSITEM, global
// `mysterious_item_res`): goods used on the staff of a restaurant to raise
// their rating and morale and train chefs in the recipe classes.
#include <algorithm>

#include "game/tables/table_records.h"

struct MysteriousItemInfo {
  static constexpr int kClasses = 6;

  // Whether the item is for a staff unit that is or is not a chef; a kind
  // outside the table's values suits nobody.
  bool suits(bool chef) const { return staff_kind == 0 || (staff_kind == 1 && chef) || (staff_kind == 2 && !chef); }
  // Only the kinds for chefs or any staff train.
  bool trains() const { return staff_kind != 2; }
  // A rating or morale after a change, within 0..100.
  static i32 changed(i32 value, float change) { return std::clamp(i32(float(value) + change), 0, 100); }

  char code[17];
  char name[129];         // converted
  char description[201];  // converted
  char text3[65];         // converted
  float value;
  u32 scope;       // 0 the unit it is used on, 1 every staff unit of the restaurant
  u32 staff_kind;  // 0 any staff, 1 chefs only, 2 staff other than chefs
  float rating_change;
  float morale_change;
  float training[kClasses];  // by recipe class 1 to 6
  char code2[9];
  u32 id;
};

class MysteriousItemRes : public TableRecords<MysteriousItemInfo> {
 public:
  static constexpr const char* kTable = "MYSITEM";

  MysteriousItemRes() : TableRecords("MysteriousItemRes") {}
  ~MysteriousItemRes() { deinit(); }

  void init();
  void deinit();
  // Null when not loaded or outside the table.
  const MysteriousItemInfo* get(i32 id) const { return loaded() && has_id(id) ? &(*this)[id] : nullptr; }
  // Without regard to case; 0 when not loaded or none.
  i32 search(const char* code) const { return loaded() ? first_nocase(&MysteriousItemInfo::code, code) : 0; }
};

extern MysteriousItemRes mysterious_item_res;
