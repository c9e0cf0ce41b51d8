/*
 * Loads the furniture suppliers, then links every usable goods row both ways: the supplier lists
 * the good, and the good's own record lists the supplier.
 */
#include "game/tables/furni_supplier_res.h"

#include "game/tables/furni_res.h"

FurniSupplierRes furni_supplier_res;

i16 FurniSupplierInfo::add_category(i16 category) {
  if (!list_holds(categories, category)) categories.push_back(category);
  return category;
}

void FurniSupplierInfo::add_good(i16 category, u16 record) {
  add_category(category);
  goods.push_back({u16(category), record});
}

void FurniSupplierRes::init() {
  deinit();
  load_rows(kTable, 104, [](FurniSupplierInfo& r, const TableRow& row, i16 id) {
    r.id = id;
    row.text(r.code, 0, 8);
    row.display_text(r.name, 72, 32);
  });
  each_row_from_last(kGoodsTable, 48, [this](const TableRow& row) {
    const i16 supplier = search(row.key(0, 8));
    const i16 category = furni_res.search(row.key(8, 8));
    // The category decides which table the good's name is searched in, so without one there is no
    // search.
    const i32 good = category ? FurniRes::find_good(category, row.key(16, 32)) : 0;
    // Tested before either side is written, so that a row is entered in both lists or in neither.
    if (!supplier || !good) return;
    FurniRes::set_supplier(category, good, supplier);
    (*this)[supplier].add_good(category, u16(good));
  });
}

void FurniSupplierRes::deinit() { clear_records(); }

i16 FurniSupplierRes::search(const char* code) const { return i16(last_nocase(&FurniSupplierInfo::code, code)); }
