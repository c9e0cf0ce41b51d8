#pragma once
// How every data-table loader reads its table: the table is opened from the
// active data-table package, its records are checked to reach the last
// column the loader reads, and each record's fixed-width text columns are
// turned into the loader's fields. Columns count from 0 after the deletion
// flag.
//
// Texts lose their trailing blanks (leading ones stay); display texts are
// then converted from the tables' DOS code page. Numbers are the decimal
// value of the column, 0 when it holds none. Flags are one character, 'Y'
// or 'y' for set. Placement codes name where a thing may stand: "ANY" -1,
// "FLOOR" -2, "GROUND" -3, any other text a room kind of `room_res`.
// Facing letters give eighths of a turn: 'N' 0, 'E' 2, 'S' 4, 'W' 6.
//
// The package has one table view, so one table is read at a time.
#include <cstddef>

#include "platform/types.h"

class DataBase;

// A trimmed column held for a lookup.
struct TableKey {
  static constexpr int kSize = 257;
  char text[kSize];
  operator const char*() const { return text; }
  bool empty() const { return text[0] == 0; }
};

class TableRow {
 public:
  static constexpr i16 kAnyPlace = -1;
  static constexpr i16 kFloorPlace = -2;
  static constexpr i16 kGroundPlace = -3;
  static constexpr int kPlacementWidth = 8;

  explicit TableRow(const u8* record) : field_(reinterpret_cast<const char*>(record)) {}

  void text(char* dest, size_t size, int column, int width) const;
  template <size_t N>
  void text(char (&dest)[N], int column, int width) const {
    text(dest, N, column, width);
  }
  void display_text(char* dest, size_t size, int column, int width) const;
  template <size_t N>
  void display_text(char (&dest)[N], int column, int width) const {
    display_text(dest, N, column, width);
  }
  TableKey key(int column, int width) const;
  i32 number(int column, int width) const;
  double real(int column, int width) const;
  u8 flag(int column) const;
  char letter(int column) const { return field_[column]; }
  // Columns column .. column + 7.
  i16 placement(int column) const;
  // Any other letter leaves 0.
  u8 facing(int column) const;

  static i16 placement_code(const char* text);
  static u8 facing_of(char letter);

 private:
  const char* field_;
};

class TableReader {
 public:
  // Records are numbered with 16-bit ids.
  static constexpr i32 kMaxRecords = 0x7FFF;

  // Opens `table`; a missing table is fatal ("Error Loading %s"), and so
  // is one whose records end before `columns` (the last column read + 1)
  // or one with more records than ids can number.
  TableReader(const char* table, int columns);
  // A table of its own .DBF file outside the package, with the same checks.
  struct File {
    const char* path;
  };
  TableReader(File file, int columns);
  ~TableReader();
  TableReader(const TableReader&) = delete;
  TableReader& operator=(const TableReader&) = delete;

  i32 count() const { return count_; }
  // Record n, 1 to count.
  TableRow row(i32 n) const;

 private:
  void check(const char* table, int columns);
  // Closes the table (a fatal report may return to a caller that opens the
  // next one) and frees the file's own.
  void drop();

  DataBase* db_ = nullptr;
  DataBase* own_ = nullptr;  // the file's table, when not the package's
  i32 count_ = 0;
};

// Calls fn(row) for each record of `table` (see TableReader for
// `columns`), from the last to the first: the tables that append to lists
// read this way, so the lists end up in reverse table order.
template <class Fn>
void each_row_from_last(const char* table, int columns, Fn fn) {
  TableReader reader(table, columns);
  for (i32 n = reader.count(); n >= 1; --n) fn(reader.row(n));
}
