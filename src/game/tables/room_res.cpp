/*
 * Reads room kinds from fixed columns, leaving columns 8 to 57 unread, and finds them by exact
 * code; a reload empties the old records first.
 */
#include "game/tables/room_res.h"

RoomRes room_res;

void RoomRes::init() {
  deinit();
  load_rows(kTable, 100, [](RoomInfo& r, const TableRow& row, i16 id) {
    r.id = id;
    row.text(r.code, 0, 8);
    row.display_text(r.name, 58, 25);
    r.price = row.number(83, 5);
    r.number1 = row.number(88, 5);
    r.number2 = row.number(93, 5);
    r.number3 = i16(row.number(98, 2));
  });
}

void RoomRes::deinit() { clear_records(); }

i16 RoomRes::search(const char* code) const { return i16(first_exact(&RoomInfo::code, code)); }
