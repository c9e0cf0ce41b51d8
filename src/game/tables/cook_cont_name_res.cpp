/*
 * Loads the contest names, turning a kind letter into a number, and finds a record by code or by
 * name.
 */
#include "game/tables/cook_cont_name_res.h"

#include "core/misc.h"

CookContNameRes cook_cont_name_res;

void CookContNameRes::init() {
  deinit();
  load_rows(kTable, 309, [](CookContName& r, const TableRow& row, i16 id) {
    r.id = id;
    row.text(r.code, 0, 8);
    row.display_text(r.name, 208, 100);
    // The cast keeps a character above 127 from becoming negative; a blank or unknown letter ends
    // in kind 0.
    switch (Misc::to_upper(static_cast<unsigned char>(row.letter(308)))) {
      case 'M':
        r.kind = 1;
        break;
      case 'P':
        r.kind = 2;
        break;
      case 'T':
        r.kind = 3;
        break;
      default:
        r.kind = 0;
    }
  });
}

void CookContNameRes::deinit() { clear_records(); }

i16 CookContNameRes::search(const char* code) const { return i16(first_exact(&CookContName::code, code)); }

i16 CookContNameRes::search_name(const char* name) const { return i16(first_exact(&CookContName::name, name)); }
