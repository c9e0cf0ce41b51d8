/*
 * Loads the building rows, linking each to its firm type and texture effect by text, and finds
 * buildings by footprint or by name. Both lookups start from the last record, so among equal rows
 * the later one wins.
 */
#include "game/tables/building_res.h"

#include "game/tables/firm_res.h"
#include "gfx/tex_effect_res.h"

BuildingRes building_res;

namespace {

// The class indexes cost tables and the footprint sizes grids: anything
// but a digit counts as 0.
u8 digit_of(char c) { return c >= '0' && c <= '9' ? u8(c - '0') : 0; }

}  // namespace

void BuildingRes::init() {
  deinit();
  load_rows(kTable, 49, [](BuildingInfo& r, const TableRow& row, i16 id) {
    row.text(r.name, 8, 32);
    r.class_digit = digit_of(row.letter(40));
    r.number1 = i16(row.number(41, 3));
    r.number2 = i16(row.number(44, 3));
    r.width = digit_of(row.letter(47));
    r.height = digit_of(row.letter(48));
    r.id = id;
    r.firm_type = firm_res.search(row.key(0, 8));
    // The effect is found through the record's own name, which therefore has to be read before
    // this.
    r.tex_effect = tex_effect_res.find_effect(r.name);
  });
}

void BuildingRes::deinit() { clear_records(); }

i16 BuildingRes::search(i32 firm_type, i32 width, i32 height) const {
  return i16(last_id(
      [&](const BuildingInfo& r) { return r.firm_type == firm_type && r.width == width && r.height == height; }));
}

i16 BuildingRes::search_by_name(const char* name) const { return i16(last_nocase(&BuildingInfo::name, name)); }
