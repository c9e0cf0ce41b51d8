/*
 * Loads the firm types in two steps. init_code reads only codes and names, which lets other tables
 * resolve firm codes early; init_info reads the same table again for the details, once the items,
 * textures, cities and recipe classes it refers to are loaded. It then attaches a block of
 * activity numbers to each firm that has a row for them. Firms are numbered from 0 here, so a
 * failed search gives -1.
 */
#include "game/tables/firm_res.h"

#include <algorithm>

#include "core/mem.h"
#include "game/tables/city_res.h"
#include "game/tables/item_res.h"
#include "game/tables/recipe_res.h"
#include "game/game.h"
#include "game/tables/table_records.h"
#include "game/tables/texture_table.h"
#include "platform/ascii_text.h"

FirmRes firm_res;

namespace {

constexpr const char* kSource = "FirmRes";
constexpr int kColumns = 406;
constexpr int kActivityColumns = 60;
constexpr int kTextureWidth = 32;

// Where each FIRMUACT number lies after the firm code.
constexpr struct {
  int column;
  int width;
} kActivityFields[FirmActivity::kValues - 1] = {{8, 5},  {13, 5}, {18, 5}, {23, 5}, {28, 5}, {33, 2}, {35, 2},
                                                {37, 5}, {42, 2}, {44, 2}, {46, 5}, {51, 2}, {53, 2}, {55, 5}};

}  // namespace

i32 FirmInfo::find_value(i32 recipe_class) const {
  // Searches from the end, so a class listed twice gives its later place, counted from 1.
  for (i32 i = recipe_classes.size(); i >= 1; --i)
    if (recipe_classes[i - 1] == recipe_class) return i;
  return 0;
}

void FirmRes::init_code() {
  deinit();
  read_records(records_, kTable, kColumns, [](FirmInfo& r, const TableRow& row, i16 id) {
    // Row ids start at 1 but firm types at 0; the index equals the place that search returns.
    r.index = i16(id - 1);
    row.text(r.code, 0, 8);
    row.display_text(r.name, 72, 32);
  });
  codes_loaded_ = 1;
}

void FirmRes::init_info() {
  // Without this a second call would append the recipe classes again.
  clear_details();
  {
    TableReader table(kTable, kColumns);
    // The details belong to the records init_code read: extra rows (the
    // table changed in between) are left out.
    const i32 n_rows = table.count() < count() ? table.count() : count();
    for (i32 n = 1; n <= n_rows; ++n) {
      const TableRow row = table.row(n);
      FirmInfo& r = records_[n - 1];
      r.items[0] = item_res.search_item(row.key(112, 20));
      r.items[1] = item_res.search_item(row.key(132, 20));
      for (int t = 0; t < FirmInfo::kTextures; ++t) {
        const TableKey name = row.key(152 + t * kTextureWidth, kTextureWidth);
        // Wall, floor, wall, floor, wall, floor, floor.
        const TextureTable& table_of = (t % 2 == 0 && t < 6) ? wall_texture_res : floor_texture_res;
        // An empty name means no texture and is stored as 0 without a search.
        r.textures[t] = name.empty() ? 0 : table_of.search(name);
      }
      r.cost_factor = float(row.real(376, 6));
      const TableKey city = row.key(382, 24);
      r.city_id = city.empty() ? 0 : city_res.search(city);
      // Only the classes the game offers; the others are loaded, never offered.
      const i32 classes = std::min(recipe_res.class_table_count(), RecipeRes::class_count());
      for (int c = 0; c < FirmInfo::kClassCodes; ++c) {
        const i16 id = recipe_res.search_class(row.key(104 + 2 * c, 2));
        // Unknown and unoffered classes are dropped, so the list can be shorter than the codes in
        // the row, and a place in it need not match a code's column.
        if (id >= 1 && id <= classes) r.recipe_classes.push_back(id);
      }
    }
  }
  TableReader table(kActivityTable, kActivityColumns);
  for (i32 n = 1; n <= table.count(); ++n) {
    const TableRow row = table.row(n);
    const i16 type = search(row.key(0, 8));
    // Rows with an unknown firm code are skipped before any memory is taken for them.
    if (type < 0) continue;
    auto* activity = static_cast<FirmActivity*>(mem.add_clear(sizeof(FirmActivity), kSource, __LINE__));
    activity->values[0] = type;
    // Value 0 is the firm type, so value v uses field v - 1. Numbers are read as reals and cut
    // toward zero: 2.75 becomes 2.
    for (int v = 1; v < FirmActivity::kValues; ++v)
      activity->values[v] = i16(i32(row.real(kActivityFields[v - 1].column, kActivityFields[v - 1].width)));
    FirmInfo& r = records_[type];
    // A later row for the same firm replaces the earlier one.
    if (r.activity) mem.del(r.activity, kSource, __LINE__);
    r.activity = activity;
  }
  details_loaded_ = 1;
}

void FirmRes::clear_details() {
  // The activity blocks come from `mem` and belong to the records, so they are given back here by
  // hand.
  for (FirmInfo& r : records_) {
    r.recipe_classes.release();
    if (r.activity) mem.del(r.activity, kSource, __LINE__);
    r.activity = nullptr;
  }
  details_loaded_ = 0;
}

void FirmRes::deinit() {
  // Must come before the records are released, since it reaches the activity blocks through them.
  clear_details();
  records_.release();
  codes_loaded_ = 0;
}

// Returns the place counted from 0, so 0 is a valid firm and callers must test for a negative
// result.
i16 FirmRes::search(const char* code) const {
  if (!code) return -1;
  for (i32 i = 0; i < records_.size(); ++i)
    if (equal_nocase(records_[i].code, code)) return i16(i);
  return -1;
}

// HIGH is 0 and LOW is 2; a missing or any other word counts as the middle level, 1.
i32 FirmRes::parse_level(const char* word) {
  if (!word) return 1;
  if (equal_nocase(word, "HIGH")) return 0;
  if (equal_nocase(word, "LOW")) return 2;
  return 1;
}

// Only campaign 1 has the smaller number of types; every other value of game.campaign gives them
// all.
i32 FirmRes::playable_type_count() const { return game.campaign == 1 ? kFirstCampaignTypes : kAllTypes; }
