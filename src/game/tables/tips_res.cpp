/*
 * Loads the tip types before the tips, because each tip's code is turned into a type id by
 * search_type; an unknown code leaves 0. A reload needs deinit first.
 */
#include "game/tables/tips_res.h"

TipsRes tips_res;

void TipsRes::init() {
  if (loaded()) return;
  read_records(types_, kTypeTable, 200, [](TipType& t, const TableRow& row, i16 id) {
    t.id = id;
    row.text(t.code, 0, 8);
    row.display_text(t.name, 136, 64);
  });
  load_rows(kTable, 610, [this](Tip& r, const TableRow& row, i16 id) {
    r.id = id;
    r.type_id = search_type(row.key(0, 8));
    r.number = i16(row.number(8, 2));
    row.display_text(r.text, 410, 200);
  });
}

void TipsRes::deinit() {
  clear_records();
  types_.release();
}

i16 TipsRes::search_type(const char* code) const { return i16(::first_exact(types_, &TipType::code, code)); }
