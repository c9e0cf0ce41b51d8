/*
 * Fills the table of mysterious items from fixed-width text columns, turning letter and key
 * columns into small numeric codes as it reads.
 */
#include "game/tables/mysterious_item_res.h"

MysteriousItemRes mysterious_item_res;

void MysteriousItemRes::init() {
  // Clearing first lets a second init replace the records.
  deinit();
  load_rows(kTable, 449, [](MysteriousItemInfo& r, const TableRow& row, i16 id) {
    r = {};
    row.text(r.code, 0, 16);
    row.display_text(r.name, 16, 128);
    row.display_text(r.description, 144, 200);
    row.display_text(r.text3, 344, 64);
    r.value = float(row.real(408, 6));
    const char scope = row.letter(414);
    r.scope = scope == 'N' || scope == 'n' ? 1 : 0;
    const TableKey kind = row.key(415, 2);
    // A key other than "CH" or "NC", a blank one included, gives 0.
    r.staff_kind = std::strcmp(kind, "CH") == 0 ? 1 : std::strcmp(kind, "NC") == 0 ? 2 : 0;
    r.rating_change = float(row.number(417, 3));
    r.morale_change = float(row.number(420, 3));
    // The training columns come in the class order 2, 3, 1, 4, 5, 6.
    constexpr int kClassOfColumn[MysteriousItemInfo::kClasses] = {2, 3, 1, 4, 5, 6};
    // At k = 2 the column at 429 fills training[0], class 1.
    for (int k = 0; k < MysteriousItemInfo::kClasses; ++k)
      r.training[kClassOfColumn[k] - 1] = float(row.number(423 + 3 * k, 3));
    row.text(r.code2, 441, 8);
    r.id = u32(id);
  });
}

void MysteriousItemRes::deinit() { clear_records(); }
