/*
 * Fills the place names from a table of 231-character rows, replacing any held; columns 32 to 159
 * are not asked for, and search compares names exactly.
 */
#include "game/tables/place_name_res.h"

PlaceNameRes place_name_res;

void PlaceNameRes::init() {
  deinit();
  load_rows(kTable, 231, [](PlaceName& r, const TableRow& row, i16 id) {
    r.id = id;
    row.display_text(r.name, 0, 32);
    row.display_text(r.description, 160, 64);
    r.number1 = i16(row.number(224, 3));
    r.number2 = i16(row.number(227, 3));
    r.number3 = u8(row.number(230, 1));
  });
}

void PlaceNameRes::deinit() { clear_records(); }

i16 PlaceNameRes::search(const char* name) const { return i16(first_exact(&PlaceName::name, name)); }
