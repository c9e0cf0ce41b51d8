#pragma once
// Every unit of the running game (global `unit_array`): units are made by
// type through the makers the unit classes register, filed under 1-based
// record numbers, and deleted through the array. A freed record number is
// taken again by the next unit made, the most recently freed first.
#include "core/dyn_array.h"
#include "core/object_array.h"
#include "platform/bytes.h"
#include "world/unit/unit_types.h"

using UnitMaker = Unit* (*)();

// The class made for a unit type; null unregisters it.
void register_unit_class(i32 unit_type, UnitMaker maker);

class UnitArray {
 public:
  static constexpr i32 kGrowth = 300;
  static constexpr i32 kReuseDelay = 10;
  static constexpr i32 kMaxUnits = 32767;
  static constexpr i32 kScratchGrowth = 50;
  // A substep of the restaurants' unit processing.
  static constexpr float kMaxSubstep = 15.0f;

  UnitArray();
  ~UnitArray();
  UnitArray(const UnitArray&) = delete;
  UnitArray& operator=(const UnitArray&) = delete;

  void init() {}
  // Every unit deleted, last record first; the array restarts at 1.
  void clear();
  // A new unit of the type; 0 when the type has no class or the array is full.
  i32 add(i32 unit_type);
  // Releases and destroys the unit; nothing for an empty slot.
  void del(i32 recno);
  Unit* operator[](i32 recno) const { return units_.get(recno); }
  bool is_deleted(i32 recno) const { return units_.is_deleted(recno); }
  i32 size() const { return units_.size(); }
  i32 live_count() const { return units_.live_count(); }

  // The movement step in force while units are processed (the
  // restaurants' global).
  float current_substep() const;
  void set_current_substep(float step);

  // The section of a saved game: the slots, each live unit's type and its
  // parts, the queue of free slots. The reader refuses a type without a
  // class, a unit whose record number is not its slot and damaged parts,
  // and then leaves the array empty; it reads into an empty array only.
  // The writer refuses more slots than the count holds.
  bool write(ByteWriter& w) const;
  bool read(ByteReader& r);

  // Lists the unit classes' task routines fill and read back in one call.
  DynArray scratch_1{4, kScratchGrowth};
  DynArray scratch_2{4, kScratchGrowth};
  DynArray scratch_3{2, kScratchGrowth};
  DynArray scratch_4{2, kScratchGrowth};
  u32 spare = 0;

 private:
  void clear_scratch();
  bool read_slots(ByteReader& r);

  ObjectArray<Unit> units_;
};

extern UnitArray unit_array;

// The frame's unit step: the elapsed milliseconds times WALKMULT (WALKRMUL
// outside a running restaurant game) over 1000 times the game speed.
float unit_time_step();
