/*
 * Loads the names with their country, resolved through the country table, and turns the one-letter
 * columns into small codes.
 */
#include "game/tables/unit_name_res.h"

#include "game/tables/country_res.h"

UnitNameRes unit_name_res;

void UnitNameRes::init() {
  deinit();
  load_rows(kTable, 41, [](UnitName& r, const TableRow& row, i16 id) {
    r.id = id;
    r.country_id = country_res.search(row.key(31, 7));
    row.text(r.key, 0, 15);
    row.display_text(r.display, 15, 15);
    r.first_name = row.flag(30) ? u8(row.letter(30)) : 0;
    const char gender = row.letter(38);
    // Only capitals count here: 'm' gives 0, unlike the reserved column below, which takes either
    // case.
    r.gender = gender == 'M' ? 1 : gender == 'F' ? 2 : 0;
    r.class_letter = u8(row.letter(39));
    const char reserved = row.letter(40);
    r.reserved = reserved == 'Y' || reserved == 'y' || reserved == 'R' || reserved == 'r' ? 1 : 0;
  });
}

void UnitNameRes::deinit() { clear_records(); }

i16 UnitNameRes::search(const char* key) const { return i16(first_exact(&UnitName::key, key)); }
