#pragma once
// Tables INGREUNI and INGRED (global `ingred_res`): the measuring units and
// every ingredient, each with its price in three units: the unit it is
// bought in, the unit it is shown in and the portion unit recipes count
// (whose price weighs the ingredient within a recipe). The ingredients are
// kept in the byte order of their codes; loaded before the recipes, which
// name their ingredients by code.
#include "game/tables/table_records.h"

struct IngredUnitInfo {
  i16 id;
  char code[13];
  char symbol[6];  // "G", "KG", "ML", "L" ...
  char name[25];   // converted
  char text2[11];  // converted
};

struct IngredInfo {
  i16 id;
  char code[9];
  char name[25];  // converted
  i16 purchase_unit;
  float purchase_price;
  i16 display_unit;
  float display_price;
  i16 portion_unit;
  float portion_price;
  u8 t_flag;
  u8 flag_a;
  char text[11];
  u8 flag_b;
  u8 counts_for_importance;
};

class IngredRes : public TableRecords<IngredInfo> {
 public:
  static constexpr const char* kUnitTable = "INGREUNI";
  static constexpr const char* kTable = "INGRED";

  IngredRes() : TableRecords("IngredRes"), units_(16, "IngredRes") {}
  ~IngredRes() { deinit(); }

  // Reloads when called again.
  void init();
  void deinit();
  // By code, exactly (binary search over the sorted codes); 0 when none.
  i16 search(const char* code) const;
  i32 unit_count() const { return units_.size(); }
  const IngredUnitInfo& unit_info(i32 id) const { return units_[id - 1]; }
  // Linear from the first, without regard to case; 0 when none.
  i16 search_unit_by_code(const char* code) const;
  i16 search_unit_by_symbol(const char* symbol) const;

 private:
  HeapArray<IngredUnitInfo> units_;
};

extern IngredRes ingred_res;
