#pragma once
// Table BEVERAGE (global `beverage_res`): the drinks, how they are made and
// served, and what they cost. Drinks are kept in the byte order of their
// codes.
#include "game/tables/recipe_step.h"
#include "game/tables/table_records.h"

struct BeverageInfo {
  // Serving kinds.
  static constexpr i16 kNormal = 1;
  static constexpr i16 kBottle = 2;
  static constexpr i16 kCup = 3;

  // The item that shows the drink served that way: its code followed by
  // "_HA", "_GL" or "_PL" (serving 1, 2, 3; nothing for 0); 0 when none.
  i16 get_item(i32 serving) const;

  i16 id;
  i16 recipe_type;
  i16 serving;
  char code[9];
  char name[21];
  float cost;
  float price;
  u8 flag;
  i16 ingredients[3];
  RecipeSteps steps;
  EatingMethod eating_method;
};

class BeverageRes : public TableRecords<BeverageInfo> {
 public:
  static constexpr const char* kTable = "BEVERAGE";
  // When the cooking word gives no step: boil on the stove for 5.
  static constexpr RecipeStep kDefaultStep{27, 20, 5};
  // When the eating word gives no method.
  static constexpr EatingMethod kDefaultEating{17, 2};

  BeverageRes() : TableRecords("BeverageRes") {}
  ~BeverageRes() { deinit(); }

  // Needs the recipe and ingredient tables.
  void init();
  void deinit();
  // Binary search by code: the id, -1 when none.
  i16 search(const char* code) const;
  // "NORMAL" 1, "BOTTLE" 2, "CUP" 3 (any case); anything else 0.
  static i16 serving_of(const char* word);
};

extern BeverageRes beverage_res;
