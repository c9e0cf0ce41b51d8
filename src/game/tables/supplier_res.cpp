/*
 * Builds the supplier list from two tables: suppliers are read, sorted by code and numbered, then
 * each ingredient row is attached to its supplier. The order matters, since attaching finds
 * suppliers by binary search and stores their final ids.
 */
#include "game/tables/supplier_res.h"

#include <cstdio>

#include "game/tables/ingred_res.h"

SupplierRes supplier_res;

i32 SupplierInfo::find_ingredient(i32 ingredient) const {
  // Lists are filled in reverse table order, so searching from the end finds the row that stands
  // first in the table.
  for (i32 i = ingredients.size(); i >= 1; --i)
    if (ingredients[i - 1].ingredient == ingredient) return i;
  return 0;
}

void SupplierRes::init() {
  deinit();
  load_rows(kTable, 129, [](SupplierInfo& r, const TableRow& row, i16) {
    row.text(r.code, 0, 8);
    row.display_text(r.name, 88, 40);
    r.t_flag = row.letter(128) == 'T' ? 1 : 0;
  });
  sort_by_code(records_, &SupplierInfo::code);
  // Ids are given after sorting because an id is the record's place in the array.
  for (i32 id = 1; id <= count(); ++id) (*this)[id].id = i16(id);
  load_ingredients();
}

void SupplierRes::load_ingredients() {
  each_row_from_last(kIngredientTable, 104, [&](const TableRow& row) {
    const i16 supplier = search(row.key(0, 8));
    // Rows naming an unknown supplier are dropped.
    if (supplier < 1) return;
    SupplierIngredient& e = (*this)[supplier].ingredients.emplace_back();
    e.supplier_id = supplier;
    e.ingredient = ingred_res.search(row.key(8, 8));
    const IngredInfo* info = ingred_res.has_id(e.ingredient) ? &ingred_res[e.ingredient] : nullptr;
    // The column is a factor on the ingredient's purchase price: 1.5 with a price of 200 gives
    // 300. An unknown ingredient costs 0.
    e.price = info ? float(row.real(16, 9)) * info->purchase_price : 0;
    e.quality = i16(row.number(25, 7));
    row.display_text(e.name, 80, 24);
    // A blank name column takes the ingredient's own name, if the ingredient is known.
    const char* own = e.name[0] || !info ? nullptr : info->name;
    if (own) std::snprintf(e.name, sizeof e.name, "%s", own);
  });
  for (SupplierInfo& s : records_)
    for (i32 i = 0; i < s.ingredients.size(); ++i) s.ingredients[i].position = i16(i + 1);
}

void SupplierRes::deinit() { clear_records(); }

i16 SupplierRes::search(const char* code) const { return i16(binary_find(records_, &SupplierInfo::code, code)); }

const char* SupplierRes::find_super_ingredient(i32 ingredient, float quality) const {
  if (quality != 100.0f) return nullptr;
  const i16 super = search(kSuperSupplier);
  if (super < 1) return nullptr;
  const SupplierInfo& s = (*this)[super];
  for (i32 i = s.ingredients.size() - 1; i >= 0; --i) {
    const SupplierIngredient& e = s.ingredients[i];
    if (e.ingredient == ingredient && float(e.quality) == quality) return e.name;
  }
  return nullptr;
}
