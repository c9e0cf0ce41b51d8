#pragma once
// The records of a data table as its global keeps them: one heap block of
// records addressed by 1-based id, a loaded flag, and the linear searches
// the lookups are made of. Loaders fill the records through `records_`.
#include <algorithm>
#include <cstring>

#include "core/heap_array.h"
#include "game/tables/table_reader.h"
#include "platform/ascii_text.h"
#include "platform/types.h"

// The 1-based id of the first (last) record that `match` accepts, 0 when none.
template <class Record, class Match>
i32 first_match(const HeapArray<Record>& records, Match match) {
  for (i32 i = 0; i < records.size(); ++i)
    if (match(records[i])) return i + 1;
  return 0;
}
template <class Record, class Match>
i32 last_match(const HeapArray<Record>& records, Match match) {
  for (i32 i = records.size() - 1; i >= 0; --i)
    if (match(records[i])) return i + 1;
  return 0;
}

// The searches by one text field: exactly, or without regard to case.
template <class Record, size_t N>
i32 first_exact(const HeapArray<Record>& records, char (Record::*field)[N], const char* text) {
  if (!text) return 0;
  return first_match(records, [&](const Record& r) { return std::strcmp(r.*field, text) == 0; });
}
template <class Record, size_t N>
i32 first_nocase(const HeapArray<Record>& records, char (Record::*field)[N], const char* text) {
  if (!text) return 0;
  return first_match(records, [&](const Record& r) { return equal_nocase(r.*field, text); });
}
template <class Record, size_t N>
i32 last_nocase(const HeapArray<Record>& records, char (Record::*field)[N], const char* text) {
  if (!text) return 0;
  return last_match(records, [&](const Record& r) { return equal_nocase(r.*field, text); });
}

// Tables kept in the byte order of their codes: sorting (equal codes keep
// their table order) and the binary search, whose result is the 1-based id
// or -1.
template <class Record, size_t N>
void sort_by_code(HeapArray<Record>& records, char (Record::*code)[N]) {
  std::stable_sort(records.begin(), records.end(),
                   [&](const Record& a, const Record& b) { return std::strcmp(a.*code, b.*code) < 0; });
}
template <class Record, size_t N>
i32 binary_find(const HeapArray<Record>& records, char (Record::*code)[N], const char* text) {
  if (!text) return -1;
  i32 lo = 0, hi = records.size() - 1;
  while (lo <= hi) {
    const i32 mid = lo + (hi - lo) / 2;
    const int c = std::strcmp(text, records[mid].*code);
    if (c == 0) return mid + 1;
    if (c < 0)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  return -1;
}

// Whether a list of 16-bit values holds one, searched from its end.
inline bool list_holds(const HeapArray<i16>& list, i16 value) {
  for (i32 i = list.size() - 1; i >= 0; --i)
    if (list[i] == value) return true;
  return false;
}

// The firm-type test of the theme lists: true for an empty list (every
// type), firm type -1 (any) or a listed type.
inline bool theme_allows(const HeapArray<i16>& list, i32 firm_type) {
  return list.empty() || firm_type == -1 || list_holds(list, i16(firm_type));
}

// One record per row of `table` (see TableReader for `columns`): fill
// (record, row, id) for each in table order.
template <class Record, class Fill>
void read_records(HeapArray<Record>& records, const char* table, int columns, Fill fill) {
  TableReader reader(table, columns);
  records.resize(reader.count());
  for (i32 n = 1; n <= reader.count(); ++n) fill(records[n - 1], reader.row(n), i16(n));
}

template <class Record>
class TableRecords {
 public:
  explicit TableRecords(const char* source) : records_(16, source) {}
  TableRecords(const TableRecords&) = delete;
  TableRecords& operator=(const TableRecords&) = delete;

  i32 count() const { return records_.size(); }
  bool loaded() const { return loaded_ != 0; }
  // For ids that come from elsewhere (saved games, other tables' fields).
  bool has_id(i32 id) const { return id >= 1 && id <= count(); }
  // No range check: callers pass ids they got from the table.
  Record& operator[](i32 id) { return records_[id - 1]; }
  const Record& operator[](i32 id) const { return records_[id - 1]; }

 protected:
  ~TableRecords() = default;

  template <class Match>
  i32 first_id(Match match) const {
    return first_match(records_, match);
  }
  template <class Match>
  i32 last_id(Match match) const {
    return last_match(records_, match);
  }
  template <size_t N>
  i32 first_exact(char (Record::*field)[N], const char* text) const {
    return ::first_exact(records_, field, text);
  }
  template <size_t N>
  i32 first_nocase(char (Record::*field)[N], const char* text) const {
    return ::first_nocase(records_, field, text);
  }
  template <size_t N>
  i32 last_nocase(char (Record::*field)[N], const char* text) const {
    return ::last_nocase(records_, field, text);
  }

  // One record per row of `table` (see TableReader for `columns`): fill
  // (record, row, id) for each in table order; then loaded.
  template <class Fill>
  void load_rows(const char* table, int columns, Fill fill) {
    read_records(records_, table, columns, fill);
    loaded_ = 1;
  }

  // Frees the records and whatever they own; count 0, not loaded.
  void clear_records() {
    records_.release();
    loaded_ = 0;
  }

  HeapArray<Record> records_;
  u8 loaded_ = 0;
};
