/*
 * Marks an empty set of names as loaded, so a lookup by name finds nothing.
 */
#include "game/tables/building_name_res.h"

BuildingNameRes building_name_res;

void BuildingNameRes::init() {
  deinit();
  loaded_ = 1;
}

void BuildingNameRes::deinit() { clear_records(); }

i16 BuildingNameRes::search(const char* name) const { return i16(first_exact(&BuildingName::name, name)); }
