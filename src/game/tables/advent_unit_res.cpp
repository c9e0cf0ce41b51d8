/*
 * Resolves both names of a row to ids while loading, so a lookup by the key pair reaches them
 * without another text search. init empties the table first, which makes a second call a reload.
 */
#include "game/tables/advent_unit_res.h"

#include <cstring>

#include "game/tables/unit_name_res.h"

AdventUnitRes advent_unit_res;

void AdventUnitRes::init() {
  deinit();
  load_rows(kTable, 94, [](AdventUnit& r, const TableRow& row, i16) {
    row.text(r.key1, 0, 32);
    row.text(r.key2, 32, 32);
    r.first_name = unit_name_res.search(row.key(64, 15));
    r.family_name = unit_name_res.search(row.key(79, 15));
  });
}

void AdventUnitRes::deinit() { clear_records(); }

i16 AdventUnitRes::search(const char* key1, const char* key2) const {
  if (!key1 || !key2) return 0;
  return i16(
      first_id([&](const AdventUnit& r) { return std::strcmp(r.key1, key1) == 0 && std::strcmp(r.key2, key2) == 0; }));
}
