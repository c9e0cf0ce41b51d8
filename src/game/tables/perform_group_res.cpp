/*
 * Loads the performance groups with their kinds, performers and props from four tables, replacing
 * codes with numbers looked up in other catalogues, which must therefore be loaded first. Types
 * come before groups, whose rows name a type by code, and groups come before units and items,
 * which attach themselves to a group by its code. Each group then lists pointers into the shared
 * unit and item arrays, which own the records.
 */
#include "game/tables/perform_group_res.h"

#include <cstring>

#include "audio/sound_res.h"
#include "game/tables/city_res.h"
#include "game/tables/cust_anim_res.h"
#include "game/tables/item_res.h"
#include "game/tables/model_res.h"
#include "game/tables/table_records.h"

PerformGroupRes perform_group_res;

void PerformGroupRes::init() {
  deinit();
  load_types();
  load_groups();
  load_units();
  load_items();
  loaded_ = 1;
}

void PerformGroupRes::deinit() {
  // loaded_ is set at the end of init, so the first init and a destructor after deinit pass
  // straight through.
  if (!loaded_) return;
  types_.release();
  // The lists point into units_ and items_, so they go before those arrays do.
  for (i32 i = groups_.size() - 1; i >= 0; --i) {
    groups_[i].units.release();
    groups_[i].items.release();
  }
  groups_.release();
  units_.release();
  items_.release();
  loaded_ = 0;
}

void PerformGroupRes::load_types() {
  read_records(types_, "PERFGTYP", 104, [](PerformGroupType& r, const TableRow& row, i16 id) {
    r.id = id;
    row.text(r.code, 0, 8);
    row.display_text(r.name, 72, 32);
  });
}

void PerformGroupRes::load_groups() {
  read_records(groups_, "PERFG", 125, [this](PerformGroupInfo& r, const TableRow& row, i16 id) {
    r.id = id;
    // Column 0 holds the type's code and column 8 the group's own. A type that is not found gives
    // 0, for which get_type answers null.
    r.type_id = search_type(row.key(0, 8));
    row.text(r.code, 8, 8);
    row.display_text(r.name, 16, 32);
    r.fee = float(row.real(48, 8));
    r.environment = float(row.real(56, 3));
    r.stage_type = item_res.search_item_type(row.key(59, 32));
    r.city_id = city_res.search(row.key(91, 24));
    const SoundInfo* sound = sound_res.find(row.key(115, 10));
    r.sound_id = sound ? sound->number : 0;
  });
}

namespace {

// Every group whose code equals the row's gets the record appended, so a
// code shared by two groups feeds both.
template <class Record, class List>
void perform_group_link(HeapArray<PerformGroupInfo>& groups, const char* code, const Record* record, List list) {
  for (PerformGroupInfo& g : groups)
    if (std::strcmp(g.code, code) == 0) (g.*list).push_back(record);
}

}  // namespace

void PerformGroupRes::load_units() {
  read_records(units_, "PERFGUNI", 95, [this](PerformGroupUnit& r, const TableRow& row, i16 id) {
    // The list keeps the address, so linking before the fields are filled works. A unit whose code
    // fits no group stays in units_ but in no group's list.
    perform_group_link(groups_, row.key(0, 8), &r, &PerformGroupInfo::units);
    r.id = id;
    r.unique_model = model_res.search_unique(row.key(8, 20), 0);
    r.head_model = model_res.search_head(row.key(28, 20), 0);
    r.body_model = model_res.search_body(row.key(48, 20), 0);
    r.x_offset = i16(row.number(68, 2));
    r.y_offset = i16(row.number(70, 2));
    r.height_offset = i16(row.number(72, 2));
    r.direction = row.facing(74);
    r.anim_sequence = i16(cust_anim_res.search(row.key(75, 20)));
  });
}

void PerformGroupRes::load_items() {
  read_records(items_, "PERFGITM", 37, [this](PerformGroupItem& r, const TableRow& row, i16 id) {
    perform_group_link(groups_, row.key(0, 8), &r, &PerformGroupInfo::items);
    r.id = id;
    r.item = item_res.search_item(row.key(8, 20));
    r.x_offset = i16(row.number(28, 2));
    r.y_offset = i16(row.number(30, 2));
    r.height_offset = i16(row.number(32, 2));
    r.direction = row.facing(34);
    r.shown_outside = row.flag(35);
    r.shown_during = row.flag(36);
  });
}

i16 PerformGroupRes::search(const char* code) const { return i16(first_exact(groups_, &PerformGroupInfo::code, code)); }

i16 PerformGroupRes::search_type(const char* code) const {
  return i16(first_exact(types_, &PerformGroupType::code, code));
}
