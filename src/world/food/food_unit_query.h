#pragma once
// What recipes and menus ask of the chef class, which is not built yet:
// until it installs its answers no unit is a chef. A unit's own stock and
// a customer's meal state are read from the unit directly.
#include "platform/types.h"

class FoodUnitQuery {
 public:
  virtual ~FoodUnitQuery() = default;
  // The restaurant (occupier record) of a living chef unit; 0 when the unit
  // is gone or no chef.
  virtual u16 chef_firm(u16) { return 0; }
  // The chef's skill for a catalogue recipe in the given mode.
  virtual i32 chef_recipe_skill(u16, u16, i32) { return 0; }
};

FoodUnitQuery& food_unit_query();
// Units install theirs; null puts back the one that answers none.
void install_food_unit_query(FoodUnitQuery* query);
