#pragma once
// Table TABLWARE (global `tableware_res`): what is laid on a table for the
// dishes of each recipe class (plates, cutlery, glasses), grouped by class.
#include "core/heap_array.h"
#include "platform/types.h"

struct TablewareEntry {
  i16 item_type;
  i16 item;
  i16 recipe_class;
  i16 x, y;
  u8 facing;  // eighths of a turn
  u8 flag1;
  u8 flag2;
  i16 item_type2;
  i16 item2;
};

struct TablewareGroup {
  i16 recipe_class;
  HeapArray<i32> entries{10, "TablewareRes"};  // places in the table's entry list
};

class TablewareRes {
 public:
  static constexpr const char* kTable = "TABLWARE";

  TablewareRes() = default;
  ~TablewareRes() { deinit(); }
  TablewareRes(const TablewareRes&) = delete;
  TablewareRes& operator=(const TablewareRes&) = delete;

  // Reloads when called again; needs the recipe classes and the item tables.
  void init();
  void deinit();
  bool loaded() const { return loaded_ != 0; }
  i32 group_count() const { return groups_.size(); }
  i32 entry_count() const { return entries_.size(); }

  // The group of a recipe class (searched from the last); null when none.
  const TablewareGroup* find_entry(i32 recipe_class) const;
  // In that class's group, the entry of the item type (from the last);
  // null when none.
  const TablewareEntry* find(i32 item_type, i32 recipe_class) const;
  // Entry i (1-based) of a group; no range check.
  const TablewareEntry& get_entry(const TablewareGroup& group, i32 i) const { return entries_[group.entries[i - 1]]; }

 private:
  // The place of a class's group in `groups_`, searched from the last; -1.
  i32 group_place(i32 recipe_class) const;

  HeapArray<TablewareGroup> groups_{5, "TablewareRes"};
  HeapArray<TablewareEntry> entries_{10, "TablewareRes"};
  u8 loaded_ = 0;
};

extern TablewareRes tableware_res;
