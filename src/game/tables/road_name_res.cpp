/*
 * Fills the records from 72-column rows, an 8-column code before the name; a reload empties the
 * old ones first.
 */
#include "game/tables/road_name_res.h"

RoadNameRes road_name_res;

void RoadNameRes::init() {
  deinit();
  load_rows(kTable, 72, [](RoadName& r, const TableRow& row, i16 id) {
    r.id = id;
    row.text(r.code, 0, 8);
    row.display_text(r.name, 8, 64);
  });
}

void RoadNameRes::deinit() { clear_records(); }

i16 RoadNameRes::search(const char* code) const { return i16(first_exact(&RoadName::code, code)); }
