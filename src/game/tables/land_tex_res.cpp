/*
 * Loads the ground textures and finds a record by name alone or by name and four texture numbers.
 */
#include "game/tables/land_tex_res.h"

#include <cstdlib>

#include "core/err.h"

LandTexRes land_tex_res;

void LandTexRes::init() {
  deinit();
  load_rows(kTable, 60, [](LandTexInfo& r, const TableRow& row, i16 id) {
    r.id = u8(id);
    row.text(r.name, 0, 32);
    r.number1 = u16(row.number(32, 4));
    r.number2 = u16(row.number(36, 4));
    for (int i = 0; i < 4; ++i) r.tex[i] = u16(row.number(40 + 4 * i, 4));
    r.number7 = u16(row.number(56, 2));
    r.number8 = u16(row.number(58, 2));
  });
  // Ids were already cut to a byte while loading, so a larger table must stop here before any id
  // is used.
  if (count() > kMaxRows) err.fatal("Table %s: %d rows, at most %d fit a city file", kTable, count(), kMaxRows);
}

void LandTexRes::deinit() { clear_records(); }

i32 LandTexRes::find_by_name(const char* name) const { return first_nocase(&LandTexInfo::name, name); }

i32 LandTexRes::find_best(const char* name, u16 t1, u16 t2, u16 t3, u16 t4, bool exact_only) const {
  const u16 want[4] = {t1, t2, t3, t4};
  const auto distance = [&](const LandTexInfo& r) {
    i32 d = 0;
    for (int i = 0; i < 4; ++i) d += std::abs(i32(r.tex[i]) - i32(want[i]));
    return d;
  };
  i32 best = 0, best_distance = 0;
  for (i32 id = 1; id <= count(); ++id) {
    const LandTexInfo& r = (*this)[id];
    if (!equal_nocase(r.name, name)) continue;
    const i32 d = distance(r);
    // An exact match ends the search. Otherwise only a strictly smaller distance replaces the
    // best, so ties keep the earlier record: wanting 1 2 3 4, a record with 1 2 5 3 is 3 away.
    if (d == 0) return id;
    if (!best || d < best_distance) best = id, best_distance = d;
  }
  return exact_only ? 0 : best;
}
