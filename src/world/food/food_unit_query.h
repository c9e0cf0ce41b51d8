#pragma once
// What recipes, menus and food orders ask of the chef and customer classes,
// which are not built yet: until they install their answers no unit is a
// chef or a customer. A unit's own stock is read from the unit directly.
#include "platform/types.h"

class FoodUnitQuery {
 public:
  virtual ~FoodUnitQuery() = default;
  // The restaurant (occupier record) of a living chef unit; 0 when the unit
  // is gone or no chef.
  virtual u16 chef_firm(u16) { return 0; }
  // The chef's skill for a catalogue recipe in the given mode.
  virtual i32 chef_recipe_skill(u16, u16, i32) { return 0; }
  // A customer unit's meal state byte; -1 when the unit is gone or no
  // customer.
  virtual i32 customer_meal_state(u16) { return -1; }
};

FoodUnitQuery& food_unit_query();
// Units install theirs; null puts back the one that answers none.
void install_food_unit_query(FoodUnitQuery* query);
