/*
 * Loads the unit kinds, whose ids other tables obtain by searching for the code.
 */
#include "game/tables/unit_res.h"

UnitRes unit_res;

void UnitRes::init() {
  deinit();
  load_rows(kTable, 77, [](UnitInfo& r, const TableRow& row, i16 id) {
    r.id = id;
    row.text(r.code, 0, 8);
    row.display_text(r.name, 48, 20);
    // Three columns of three characters, at 68, 71 and 74, end exactly at the row length of 77.
    for (int i = 0; i < 3; ++i) r.limits[i] = i16(row.number(68 + 3 * i, 3));
  });
}

void UnitRes::deinit() { clear_records(); }

i16 UnitRes::search(const char* code) const { return i16(first_nocase(&UnitInfo::code, code)); }
