/*
 * Fills the contest competitors from their table and finds one by code; model names become model
 * numbers during loading, so `model_res` must be filled before.
 */
#include "game/tables/cook_cont_comp_name_res.h"

#include "game/tables/model_res.h"

CookContCompNameRes cook_cont_comp_name_res;

void CookContCompNameRes::init() {
  deinit();
  load_rows(kTable, 128, [](CookContCompName& r, const TableRow& row, i16 id) {
    r.id = id;
    row.text(r.code, 0, 8);
    row.display_text(r.name, 8, 100);
    r.model = model_res.search_unique(row.key(108, 20), 0);
  });
}

void CookContCompNameRes::deinit() { clear_records(); }

i16 CookContCompNameRes::search(const char* code) const { return i16(first_exact(&CookContCompName::code, code)); }
