#pragma once
// A performer (unit type 14): one member of a hired performance group, who
// walks to its spot on the group's stage, faces the audience and plays its
// sequence over and over until the group takes it off. No employee: no
// STAFF record, no wage, no morale.
#include <vector>

#include "core/record_layout.h"
#include "world/unit/unit.h"

class PerformGroup;

// The performer's block saved after the unit's own part (4 bytes).
struct PerformerFields {
  static constexpr u32 kSize = 4;
  i16 group_recno = 0;  // its PerformGroup
  i16 unit_entry = 0;   // its PERFGUNI record
  KV_RECORD_MEMBERS
};

class UnitPerformer : public Unit, public StagePerformer {
 public:
  static constexpr u32 kTaskPerform = 25, kTaskGoFloor = 26;
  static constexpr i32 kStateFirst = 104, kStateGoOnStage = 105, kStatePerform = 106, kStateGiveWay = 107,
                       kStateLeave = 108, kStateGoFloor = 109;

  // The group passes its record number as the third value; no shadow.
  void init_class(u32, u32, u32 group) override;
  UnitPerformer* as_performer() override { return this; }
  i16 task_count() override { return 2; }
  void choose_task() override;
  void task_begin() override;
  void task_end() override;
  void task_process() override;
  void order_done(i16 success) override;
  void write_parts(ByteWriter& w) const override;
  // Refuses a PERFGUNI entry outside the table.
  bool read_parts(ByteReader& r) override;
  // Asked by nothing; kept where the staff ask whether a panel manages them.
  bool is_manageable() const { return true; }

  // Null when the group's slot is empty.
  PerformGroup* get_group() const;
  // The stage's props, for the custom-animation steps.
  void stage_items(std::vector<u32>& out) const override;

  PerformerFields p;
};

void register_performer_class();
