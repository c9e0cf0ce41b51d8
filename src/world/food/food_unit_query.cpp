/*
 * Hands out the installed answerer for chef questions, or a built-in one answering 0.
 */
#include "world/food/food_unit_query.h"

namespace {
FoodUnitQuery no_units;
FoodUnitQuery* installed_units = &no_units;
}  // namespace

FoodUnitQuery& food_unit_query() { return *installed_units; }

void install_food_unit_query(FoodUnitQuery* query) { installed_units = query ? query : &no_units; }
