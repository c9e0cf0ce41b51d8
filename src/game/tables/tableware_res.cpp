/*
 * Reads the table's rows into one flat entry list and builds groups by recipe class, each group
 * holding indexes into that list. A lookup goes from the class to its group and from there to the
 * entry, scanning backward, so of duplicates the one added last is found. The recipe and item
 * tables must be loaded before init, which resolves the rows' keys through them.
 */
#include "game/tables/tableware_res.h"

#include "game/tables/item_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/table_reader.h"

TablewareRes tableware_res;

void TablewareRes::init() {
  deinit();
  each_row_from_last(kTable, 113, [&](const TableRow& row) {
    const i16 recipe_class = recipe_res.search_class(row.key(52, 2));
    i32 at = group_place(recipe_class);
    if (at < 0) {
      groups_.emplace_back().recipe_class = recipe_class;
      at = groups_.size() - 1;
    }
    TablewareEntry& e = entries_.emplace_back();
    e.item_type = item_res.search_item_type(row.key(0, 32));
    e.item = item_res.search_item(row.key(32, 20));
    e.recipe_class = recipe_class;
    e.x = i16(row.number(54, 2));
    e.y = i16(row.number(56, 2));
    e.facing = row.facing(58);
    e.flag1 = row.flag(59);
    e.flag2 = row.flag(60);
    e.item_type2 = item_res.search_item_type(row.key(61, 32));
    e.item2 = item_res.search_item(row.key(93, 20));
    // The index stored is 0-based, so the first row's entry goes in as 0; unlike a pointer it
    // doesn't depend on where the list's storage lies.
    groups_[at].entries.push_back(entries_.size() - 1);
  });
  loaded_ = 1;
}

void TablewareRes::deinit() {
  groups_.release();
  entries_.release();
  loaded_ = 0;
}

i32 TablewareRes::group_place(i32 recipe_class) const {
  for (i32 i = groups_.size() - 1; i >= 0; --i)
    if (groups_[i].recipe_class == recipe_class) return i;
  return -1;
}

const TablewareGroup* TablewareRes::find_entry(i32 recipe_class) const {
  const i32 at = group_place(recipe_class);
  return at >= 0 ? &groups_[at] : nullptr;
}

const TablewareEntry* TablewareRes::find(i32 item_type, i32 recipe_class) const {
  const TablewareGroup* group = find_entry(recipe_class);
  if (!group) return nullptr;
  // Counts in get_entry's 1-based places: three entries are tried as 3, 2, 1, and an empty group
  // falls through to null.
  for (i32 i = group->entries.size(); i >= 1; --i) {
    const TablewareEntry& e = get_entry(*group, i);
    if (e.item_type == item_type) return &e;
  }
  return nullptr;
}
