#pragma once
// The performance groups restaurants hire: each plays on a stage inside its
// daily window, standing its performers there, lighting the stage, playing
// its music and accruing its fee every hour; the global array keeps them
// under record numbers that are saved as section 41.
#include <vector>

#include "core/dyn_array.h"
#include "core/object_array.h"
#include "platform/bytes.h"
#include "platform/types.h"

class Firm;
class ItemStage;
struct StagePropEntry;
struct StageGroup;

// The group's saved block (41 bytes, this order, no padding).
struct PerformGroupFields {
  static constexpr u32 kSize = 41;
  static constexpr u8 kInWindow = 1, kPerformersPresent = 2;

  u16 recno = 0;
  i16 group_id = 0;  // PERFG record
  u16 firm_occupier = 0;
  i16 stage_item = 0;  // 0 none
  float fee = 0;
  float environment = 0;
  u8 flags = 0;
  float start_minute = 0, end_minute = 0;  // the daily window, minutes of day
  u32 last_charge_day = 0;                 // 0 never
  float last_charge_minute = 0;
  float accrued_cost = 0;  // booked and cleared by the restaurant
  u32 sound_channel = 0;   // 0 none

  // The fields in their saved order, for the writer and the reader alike.
  template <class Self, class V>
  static void each(Self& s, V&& v) {
    v(s.recno), v(s.group_id), v(s.firm_occupier), v(s.stage_item), v(s.fee), v(s.environment), v(s.flags);
    v(s.start_minute), v(s.end_minute), v(s.last_charge_day), v(s.last_charge_minute), v(s.accrued_cost);
    v(s.sound_channel);
  }
};

class PerformGroup : public PerformGroupFields {
 public:
  static constexpr i32 kUnitStep = 5;
  static constexpr i32 kMaxPerformers = 32767;
  // The unit type of a performer.
  static constexpr i32 kPerformerType = 14;

  PerformGroup();
  // The performers go and the music stops.
  ~PerformGroup();
  PerformGroup(const PerformGroup&) = delete;
  PerformGroup& operator=(const PerformGroup&) = delete;

  void init(i16 group_id, u16 firm_occupier);
  // Minutes of day; -1 keeps that end. Bound by the restaurant's hours and
  // at least an hour long, even past closing.
  void set_schedule(float start, float end);
  bool is_performing_time() const;
  Firm* get_firm() const;

  // Only a stage standing on a storey of the group's own restaurant.
  void set_stage(i32 item_recno);
  void clear_stage();
  ItemStage* get_stage() const;
  // What the stage reads of the group: record, stage type, window, props.
  StageGroup stage_group() const;

  // The restaurant's step while open.
  void process();
  // The stage light: on with bit 0 of the flags, off without.
  void update_light() const { set_light((flags & kInWindow) != 0); }
  void set_light(bool on) const;

  i32 unit_count() const { return performers.size(); }
  // 1-based; 0 out of range.
  u16 get_unit(i32 i) const;
  // Performers of every entry of the group's record, from the last entry.
  void create_units();
  // One performer of record entry `entry` at its spot; 0 when none could
  // be made.
  u16 add_unit(i32 entry);
  void remove_unit(i32 i);
  void remove_units();
  void remove_all_units();

  // The translation of the stage model's world matrix; false without it.
  bool get_stage_position(float& x, float& y, float& z) const;

  bool wants_sound() const;
  bool is_sound_playing();
  void start_sound();
  void stop_sound();

  // The block, then the performers list.
  void write(ByteWriter& w) const;
  // Refuses what section 41 refuses (see PerformGroupArray::read).
  bool read(ByteReader& r);

  DynArray performers{2, kUnitStep};

 private:
  void refresh_flags();
  void charge();
  void reset_props() const;

  std::vector<StagePropEntry> props_;
};

class PerformGroupArray {
 public:
  static constexpr i32 kGrowthStep = 20;

  PerformGroupArray() = default;
  ~PerformGroupArray() { deinit(); }
  PerformGroupArray(const PerformGroupArray&) = delete;
  PerformGroupArray& operator=(const PerformGroupArray&) = delete;

  void init() {}
  // Every group deleted, from the last slot, then the array emptied.
  void deinit();

  // A new group of the PERFG record for a restaurant's occupier; 0 when
  // the occupier is no restaurant.
  i32 add(i16 group_id, u16 firm_occupier);
  // Its performers removed and its music stopped, then freed.
  void del(i32 recno);
  PerformGroup* operator[](i32 recno) const { return groups_.get(recno); }
  bool is_deleted(i32 recno) const { return groups_.is_deleted(recno); }
  i32 size() const { return groups_.size(); }

  // Section 41: the slot frame with its empty-slot trailer.
  void write(ByteWriter& w) const;
  // All or nothing: a group outside PERFG, a record number other than its
  // slot, flags beyond bits 0 and 1, a performers list the data cannot
  // hold or above 32,767, a time, fee or cost that is not finite refuse
  // the section and the array stays as it was.
  bool read(ByteReader& r);

 private:
  ObjectArray<PerformGroup> groups_{kGrowthStep};
};

extern PerformGroupArray perform_group_array;
