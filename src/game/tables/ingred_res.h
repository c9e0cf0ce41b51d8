#pragma once
// Tables INGREUNI and INGRED (global `ingred_res`): the measuring units and
// every ingredient, each with its price in three units: the unit it is
// bought in, the unit it is shown in and the portion unit recipes count
// (whose price weighs the ingredient within a recipe). The ingredients are
// kept in the byte order of their codes; loaded before the recipes, which
// name their ingredients by code.
#include "game/tables/table_records.h"

class ActorDef;

struct IngredUnitInfo {
  i16 id;
  char code[13];
  char symbol[6];  // "G", "KG", "ML", "L" ...
  char name[25];   // converted
  char text2[11];  // converted
};

struct IngredInfo {
  // The amount in another of the three units, through their prices.
  float portion_to_purchase(float amount) const { return amount * portion_price / purchase_price; }
  float purchase_to_portion(float amount) const { return amount * purchase_price / portion_price; }
  float portion_to_display(float amount) const { return amount * portion_price / display_price; }
  float purchase_to_display(float amount) const { return amount * purchase_price / display_price; }

  // MODEL\INTERIOR\INGRED\ under the code, else "Almond"; stamped on use.
  ActorDef* get_model();
  void touch_model();
  void release_model();
  // Frees a model last used 50 ms or more ago.
  bool release_idle_model();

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
  ActorDef* model = nullptr;
  u32 model_used = 0;
};

class IngredRes : public TableRecords<IngredInfo> {
 public:
  static constexpr const char* kUnitTable = "INGREUNI";
  static constexpr const char* kTable = "INGRED";
  static constexpr const char* kModelFolder = "MODEL\\INTERIOR\\INGRED\\";

  IngredRes() : TableRecords("IngredRes"), units_(16, "IngredRes") {}
  ~IngredRes() { deinit(); }

  // Reloads when called again.
  void init();
  // Frees the models too.
  void deinit();
  // By code, exactly (binary search over the sorted codes); 0 when none.
  i16 search(const char* code) const;
  i32 unit_count() const { return units_.size(); }
  const IngredUnitInfo& unit_info(i32 id) const { return units_[id - 1]; }
  // Linear from the first, without regard to case; 0 when none.
  i16 search_unit_by_code(const char* code) const;
  i16 search_unit_by_symbol(const char* symbol) const;

  // An amount in portion (purchase) units as it is shown: metric portion
  // units as they are; others in the display unit, 999.99 or more grams or
  // millilitres becoming kilograms or litres.
  void to_display_units(float amount, i32 ingredient, float& out_amount, i32& out_unit) const;
  void to_display_units_from_purchase(float amount, i32 ingredient, float& out_amount, i32& out_unit) const;

  // Releases idle models of up to 20 records from a rotating cursor.
  void process_models();

 private:
  void display_units(float amount, i32 ingredient, bool purchase, float& out_amount, i32& out_unit) const;

  HeapArray<IngredUnitInfo> units_;
  i32 model_cursor_ = 0;
};

extern IngredRes ingred_res;
