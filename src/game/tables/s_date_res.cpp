/*
 * Loads dated rows once; a second init keeps the records, so deinit must come first to read the
 * table again.
 */
#include "game/tables/s_date_res.h"

SDateRes s_date_res;

void SDateRes::init() {
  if (loaded()) return;
  load_rows(kTable, 41, [](SDate& r, const TableRow& row, i16 id) {
    row.text(r.name, 0, 32);
    r.year = row.number(32, 4);
    r.month = row.number(36, 2);
    r.day = row.number(38, 2);
    r.kind = row.number(40, 1);
    r.id = id;
  });
}

void SDateRes::deinit() { clear_records(); }
