#pragma once
// Tables PERFGTYP, PERFG, PERFGUNI and PERFGITM (global `perform_group_res`):
// the kinds of performance group, the groups a restaurant can hire, each
// group's performers and the props it puts on its stage.
#include "core/heap_array.h"
#include "platform/types.h"

struct PerformGroupType {
  i16 id;
  char code[9];
  char name[33];
};

struct PerformGroupUnit {
  i16 id;
  i16 unique_model;  // when set, replaces head and body
  i16 head_model;
  i16 body_model;
  i16 x_offset, y_offset, height_offset;
  u8 direction;  // eighths of a turn
  i16 anim_sequence;
};

struct PerformGroupItem {
  i16 id;
  i16 item;
  i16 x_offset, y_offset, height_offset;
  u8 direction;
  u8 shown_outside;  // outside the show, 0 or 1
  u8 shown_during;   // during the show, 0 or 1
};

struct PerformGroupInfo {
  i16 type_id;
  i16 id;
  char code[9];
  char name[33];
  float fee;          // a performing group accrues 30 × fee an hour
  float environment;  // scaled by PERFINC, added to the environment each hour
  i16 stage_type;
  i16 city_id;
  i16 sound_id;
  HeapArray<const PerformGroupUnit*> units{1};
  HeapArray<const PerformGroupItem*> items{1};

  i32 unit_count() const { return units.size(); }
  i32 item_count() const { return items.size(); }
  // 1-based; null out of range.
  const PerformGroupUnit* get_unit(i32 i) const { return i >= 1 && i <= units.size() ? units[i - 1] : nullptr; }
  const PerformGroupItem* get_item(i32 i) const { return i >= 1 && i <= items.size() ? items[i - 1] : nullptr; }
};

class PerformGroupRes {
 public:
  PerformGroupRes() = default;
  ~PerformGroupRes() { deinit(); }
  PerformGroupRes(const PerformGroupRes&) = delete;
  PerformGroupRes& operator=(const PerformGroupRes&) = delete;

  // Reloads when called again; a missing table is fatal.
  void init();
  void deinit();
  bool loaded() const { return loaded_ != 0; }

  i32 count() const { return groups_.size(); }
  i32 type_count() const { return types_.size(); }
  i32 unit_record_count() const { return units_.size(); }
  i32 item_record_count() const { return items_.size(); }
  bool has_id(i32 id) const { return id >= 1 && id <= count(); }

  // 1-based, no range check: ids come from the tables.
  PerformGroupInfo& operator[](i32 id) { return groups_[id - 1]; }
  const PerformGroupInfo& operator[](i32 id) const { return groups_[id - 1]; }
  // 1-based; null out of range (saved units and groups name them too).
  const PerformGroupType* get_type(i32 id) const { return id >= 1 && id <= types_.size() ? &types_[id - 1] : nullptr; }
  const PerformGroupUnit* get_unit_record(i32 id) const {
    return id >= 1 && id <= units_.size() ? &units_[id - 1] : nullptr;
  }
  const PerformGroupItem* get_item_record(i32 id) const {
    return id >= 1 && id <= items_.size() ? &items_[id - 1] : nullptr;
  }

  // The first record whose code equals the text exactly; 0 when none.
  i16 search(const char* code) const;
  i16 search_type(const char* code) const;

 private:
  void load_types();
  void load_groups();
  void load_units();
  void load_items();

  HeapArray<PerformGroupType> types_{16, "PerformGroupRes"};
  HeapArray<PerformGroupInfo> groups_{16, "PerformGroupRes"};
  HeapArray<PerformGroupUnit> units_{16, "PerformGroupRes"};
  HeapArray<PerformGroupItem> items_{16, "PerformGroupRes"};
  u8 loaded_ = 0;
};

extern PerformGroupRes perform_group_res;
