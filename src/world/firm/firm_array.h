#pragma once
// The game's list of restaurants (global `firm_array`): their occupier
// record numbers in the order they were made. It steps at most 50 of them
// a frame in rotation, plus the one whose interior is on screen, and hands
// the clock's day, month and year roll-overs to every one.
#include <vector>

#include "core/dyn_array.h"
#include "platform/bytes.h"
#include "world/firm/firm_types.h"

// Loads a saved list image of 16-bit record numbers into `list` as it was
// saved; false (the list kept) for a damaged image or other elements.
bool load_record_list(ByteReader& r, DynArray& list);

// The frame profiler's sections of the restaurant step (positions in the
// game's section list): the whole step, then the restaurant's own steps,
// each opened by the work that fills it.
namespace firm_section {
inline constexpr i32 kProcessFirm = 118;
inline constexpr i32 kFloors = 119;
inline constexpr i32 kUnits = 120;
inline constexpr i32 kDemands = 139;
inline constexpr i32 kLighting = 140;
inline constexpr i32 kOperationHours = 141;
}  // namespace firm_section

class FirmArray {
 public:
  static constexpr i32 kGrowth = 5;
  static constexpr i32 kBatch = 50;

  FirmArray() = default;
  ~FirmArray() { deinit(); }
  FirmArray(const FirmArray&) = delete;
  FirmArray& operator=(const FirmArray&) = delete;

  void init() { cursor = 1; }
  void deinit() { list_.clear(1); }
  // Reads the restaurant constants after GAMEPLAY.RES; the land cost's and
  // the menus' kept constants are read afresh when next asked for.
  static void load_constants();

  i32 size() const { return list_.size(); }
  // Entry i (1-based): null for an empty occupier or one that is no
  // restaurant (a damaged saved game).
  Firm* operator[](i32 i) const;
  u16 record_at(i32 i) const;
  void add(u16 occupier);
  // Removes the entry of that occupier; nothing when it is not listed.
  void remove(u16 occupier);

  void process();
  // The restaurants one processing call steps, in order, and the cursor
  // moved on: the batch from the cursor, then the one shown inside when
  // the batch missed it. Entries that are no restaurant take their place
  // in the batch and are left out. The list is kept until the next call.
  const std::vector<Firm*>& next_batch();

  void next_day(i32 days);
  void next_month();
  void next_year();

  // Saved-game section 19: the list image, then the cursor (u16), so that
  // a loaded game steps the restaurants in the order the saved one would.
  void write(ByteWriter& w) const;
  // Refused (false, list and cursor kept) for a damaged list or a missing
  // cursor; a cursor of 0 reads as 1.
  bool read(ByteReader& r);

  u16 cursor = 1;

 private:
  DynArray list_{2, kGrowth};
  // next_batch's list, its storage kept from call to call.
  std::vector<Firm*> batch_;
};

extern FirmArray firm_array;

// Restaurants stepped one after another. While a batch is open, the shared
// means of the members' franchises and player companies (satisfaction, seat
// occupancy, margin per hour and customer) are worked out once, when the
// outermost batch closes, rather than over every member at each member's
// step. The figures come out the same: nothing reads those means during the
// steps, and a member's inputs to them stay as they are after its own step
// shares them.
class FirmStepBatch {
 public:
  FirmStepBatch();
  ~FirmStepBatch();
  FirmStepBatch(const FirmStepBatch&) = delete;
  FirmStepBatch& operator=(const FirmStepBatch&) = delete;

  // The restaurant's owners' rating means were just written over, some of
  // them the series a pending share would write: that share is dropped, as
  // the rating means have the last word.
  static void owner_means_rewritten(const Firm& f);
};
