/*
 * Opens a data table, checks its shape once, and hands out rows whose fixed-width columns are
 * converted on demand. The column check at opening is what lets the row accessors index the record
 * without range checks of their own.
 */
#include "game/tables/table_reader.h"

#include <cstring>
#include <memory>

#include "core/data_base.h"
#include "core/dos_text.h"
#include "core/err.h"
#include "core/game_set.h"
#include "core/misc.h"
#include "game/tables/room_res.h"

void TableRow::text(char* dest, size_t size, int column, int width) const {
  misc.copy_field(dest, size, field_ + column, width);
}

void TableRow::display_text(char* dest, size_t size, int column, int width) const {
  text(dest, size, column, width);
  convert_dos_text(dest, int(size));
}

TableKey TableRow::key(int column, int width) const {
  TableKey k;
  text(k.text, sizeof k.text, column, width);
  return k;
}

i32 TableRow::number(int column, int width) const { return misc.field_to_int(field_ + column, width); }

double TableRow::real(int column, int width) const { return misc.field_to_real(field_ + column, width); }

// Any character other than the two letters, a blank included, reads as 0.
u8 TableRow::flag(int column) const { return field_[column] == 'Y' || field_[column] == 'y' ? 1 : 0; }

i16 TableRow::placement(int column) const { return placement_code(key(column, kPlacementWidth)); }

u8 TableRow::facing(int column) const { return facing_of(field_[column]); }

// The three reserved words are matched in exact case before the room lookup, so a room kind with
// such a code could not be reached.
i16 TableRow::placement_code(const char* text) {
  if (std::strcmp(text, "ANY") == 0) return kAnyPlace;
  if (std::strcmp(text, "FLOOR") == 0) return kFloorPlace;
  if (std::strcmp(text, "GROUND") == 0) return kGroundPlace;
  return room_res.search(text);
}

u8 TableRow::facing_of(char letter) {
  switch (letter) {
    case 'N':
      return 0;
    case 'E':
      return 2;
    case 'S':
      return 4;
    case 'W':
      return 6;
    default:
      return 0;
  }
}

TableReader::TableReader(const char* table, int columns) : db_(game_set.open_db(table)) { check(table, columns); }

TableReader::TableReader(File file, int columns) {
  // Held apart until opened: a damaged file's report may return.
  auto db = std::make_unique<DataBase>();
  db->open(file.path, 1, 0);
  // Both pointers now name the same object; a non-null own_ marks it for deletion, while the
  // package's view is only closed.
  db_ = own_ = db.release();
  check(file.path, columns);
}

void TableReader::check(const char* table, int columns) {
  const i32 length = db_->rec_data_size();
  count_ = db_->rec_count();
  // The table view is shared: closed before the report, which may return
  // to a caller that opens the next table.
  if (length < columns) {
    // A loader asking for 110 columns needs records of at least 110 characters; with 100, the
    // report names column 109.
    drop();
    err.fatal("Error Loading %s: column %d lies beyond its records of %d characters", table, columns - 1, length);
  }
  if (count_ > kMaxRecords) {
    drop();
    err.fatal("Error Loading %s: %d records, at most %d", table, count_, kMaxRecords);
  }
}

TableReader::~TableReader() { drop(); }

// Clearing both pointers makes a second call harmless, as when the destructor follows a failed
// check.
void TableReader::drop() {
  if (db_) db_->close();
  delete own_;
  db_ = own_ = nullptr;
}

// The row keeps a pointer into the record's bytes and copies nothing.
TableRow TableReader::row(i32 n) const { return TableRow(db_->read(n)); }
