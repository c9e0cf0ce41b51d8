/*
 * Loads each country's code and display name and turns a code into the record id that other tables
 * store.
 */
#include "game/tables/country_res.h"

CountryRes country_res;

void CountryRes::init() {
  deinit();
  load_rows(kTable, 68, [](CountryInfo& r, const TableRow& row, i16 id) {
    r.id = id;
    row.text(r.code, 0, 8);
    row.display_text(r.name, 48, 20);
  });
}

void CountryRes::deinit() { clear_records(); }

i16 CountryRes::search(const char* code) const { return i16(first_nocase(&CountryInfo::code, code)); }
