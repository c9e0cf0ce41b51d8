/*
 * Fills the records from 96-column rows, 32 for the name and 64 for the description; a reload
 * empties the old records first.
 */
#include "game/tables/restaurant_name_res.h"

RestaurantNameRes restaurant_name_res;

void RestaurantNameRes::init() {
  deinit();
  load_rows(kTable, 96, [](RestaurantName& r, const TableRow& row, i16 id) {
    r.id = id;
    row.display_text(r.name, 0, 32);
    row.display_text(r.description, 32, 64);
  });
}

void RestaurantNameRes::deinit() { clear_records(); }

i16 RestaurantNameRes::search(const char* name) const { return i16(first_exact(&RestaurantName::name, name)); }
