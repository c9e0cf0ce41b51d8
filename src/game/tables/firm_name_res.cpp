/*
 * Loads the firm names and finds one by code; firm codes become firm types during loading, so the
 * codes of `firm_res` must be there first.
 */
#include "game/tables/firm_name_res.h"

#include "game/tables/firm_res.h"

FirmNameRes firm_name_res;

void FirmNameRes::init() {
  deinit();
  load_rows(kTable, 64, [](FirmName& r, const TableRow& row, i16 id) {
    r.id = id;
    r.firm_type = firm_res.search(row.key(0, 8));
    row.text(r.code, 8, 8);
    row.display_text(r.name, 16, 48);
  });
}

void FirmNameRes::deinit() { clear_records(); }

i16 FirmNameRes::search(const char* code) const { return i16(first_exact(&FirmName::code, code)); }
