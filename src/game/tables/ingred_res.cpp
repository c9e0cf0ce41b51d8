#include "game/tables/ingred_res.h"

#include <cctype>

IngredRes ingred_res;

void IngredRes::init() {
  deinit();
  read_records(units_, kUnitTable, 119, [](IngredUnitInfo& u, const TableRow& row, i16 id) {
    u.id = id;
    row.text(u.code, 0, 12);
    row.display_text(u.name, 60, 24);
    row.text(u.symbol, 84, 5);
    row.display_text(u.text2, 109, 10);
  });
  // Unit symbols are stored in capitals; the table may hold any case.
  const auto unit_of = [this](const TableRow& row, int column) {
    TableKey symbol = row.key(column, 10);
    for (char* c = symbol.text; *c; ++c) *c = char(std::toupper(static_cast<unsigned char>(*c)));
    return search_unit_by_symbol(symbol);
  };
  load_rows(kTable, 151, [&](IngredInfo& r, const TableRow& row, i16) {
    row.text(r.code, 0, 8);
    r.purchase_price = float(row.real(8, 9));
    r.purchase_unit = unit_of(row, 17);
    r.display_price = float(row.real(27, 9));
    r.display_unit = unit_of(row, 36);
    r.portion_price = float(row.real(46, 9));
    r.portion_unit = unit_of(row, 55);
    row.display_text(r.name, 113, 24);
    r.t_flag = row.letter(137) == 'T' ? 1 : 0;
    r.flag_a = row.flag(138);
    row.text(r.text, 139, 10);
    r.flag_b = row.flag(149);
    r.counts_for_importance = row.flag(150);
  });
  sort_by_code(records_, &IngredInfo::code);
  for (i32 id = 1; id <= count(); ++id) (*this)[id].id = i16(id);
}

void IngredRes::deinit() {
  clear_records();
  units_.release();
}

i16 IngredRes::search(const char* code) const {
  const i32 id = binary_find(records_, &IngredInfo::code, code);
  return id < 0 ? 0 : i16(id);
}

i16 IngredRes::search_unit_by_code(const char* code) const {
  return i16(::first_nocase(units_, &IngredUnitInfo::code, code));
}

i16 IngredRes::search_unit_by_symbol(const char* symbol) const {
  return i16(::first_nocase(units_, &IngredUnitInfo::symbol, symbol));
}
