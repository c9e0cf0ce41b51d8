#pragma once
// A stage (class 16) and the props (class 12) it puts out for the
// performance group on it: one set for the group's hours, another for the
// rest of the day.
#include <span>

#include "core/dyn_array.h"
#include "world/firm/item.h"

// A prop of a group's record.
struct StagePropEntry {
  i16 entry = 0;
  u16 item_id = 0;
  i16 dx = 0, dy = 0, height = 0;
  i8 direction = 0;  // turned with the stage
  u8 outside_hours = 0, during_hours = 0;
};

// Where a performer of the group stands, from the stage's centre.
struct PerformerSpotEntry {
  i16 dx = 0, dy = 0, height = 0;
  i8 direction = 0;
};

// What the stage reads of a hired group: its record, its type code, its
// hours (minutes of the day) and its props.
struct StageGroup {
  i32 recno = 0;
  i32 type = 0;
  float start_minute = 0, end_minute = 0;
  std::span<const StagePropEntry> props;
};

struct StageSpot {
  i32 x = 0, y = 0, height = 0;
  i8 direction = 0;
};

class ItemStage : public Item {
 public:
  static constexpr i32 kPropStep = 5;
  // A performer's block is two cells wide.
  static constexpr i32 kPerformerSide = 2;

  // Takes the group's props off first.
  ~ItemStage() override;
  ItemStage* as_stage() override { return this; }

  // A stage that does not suit the group's type stays empty, also when
  // another group was on it before.
  void set_perform_group(const StageGroup& group);
  // The group that was on the stage, 0 for none; its props go.
  i32 clear_perform_group();
  i32 get_perform_group() const { return perform_group; }

  // The props of the hours the game's minute lies in; one entry per prop
  // made, 0 where none could be.
  void place_props(const StageGroup& group, bool no_fade);
  void remove_props(bool no_fade);

  void centre_cell(i32& x, i32& y) const;
  StageSpot performer_spot(const PerformerSpotEntry& e) const;
  StageSpot prop_spot(const StagePropEntry& e) const;

  i32 prop_count() const { return props.size(); }
  u16 prop_recno(i32 i) const;

  // The item's image, the group, then the prop list.
  void write_image(ByteWriter& w) const override;
  // A prop list of another element size is refused.
  bool read_image(ByteReader& r) override;

  i32 perform_group = 0;
  DynArray props{2, kPropStep};
};

class ItemStageProp : public Item {
 public:
  ItemStageProp* as_stage_prop() override { return this; }
  // The stage that made the prop; null when it is gone.
  ItemStage* get_stage() const;

  // The item's image, the stage and the entry.
  void write_image(ByteWriter& w) const override;
  bool read_image(ByteReader& r) override;

  i32 stage = 0;
  i32 entry = 0;
};
