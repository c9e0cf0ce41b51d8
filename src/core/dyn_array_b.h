#pragma once
// A DynArray whose record numbers stay stable: removing an element leaves
// its slot in place, zero-filled, and queues it for reuse by a later add.
// Without a clock the newest queued slot is reused first.
#include <functional>

#include "core/dyn_array.h"

class DynArrayB : public DynArray {
 public:
  // One queued slot; also the 8-byte record of the empty-slot image.
  struct EmptySlot {
    u32 slot;
    u32 deleted_at;
  };
  static constexpr u32 kEmptySlotSize = 8;

  // Clock modes.
  static constexpr u8 kClockNone = 0;
  static constexpr u8 kClockI32 = 1;
  static constexpr u8 kClockU32 = 2;
  static constexpr u8 kClockFnI32 = 5;
  static constexpr u8 kClockFnU32 = 6;

  // Gives the address an object is read into; it places the new object in
  // the array itself.
  using PlaceObject = std::function<void*()>;

  DynArrayB(i32 element_size, i32 growth_step, i32 reuse_delay = 0, i32 initial_capacity = 0);
  ~DynArrayB();

  void* add(const void* element);
  void remove(i32 pos);
  // Removes with the given deletion time (a saved queue read back).
  void remove_stamped(i32 pos, u32 deleted_at);
  void clear(int shrink);

  void set_clock_i32(const i32* counter);
  void set_clock_u32(const u32* counter);
  void set_clock_fn_i32(i32 (*fn)());
  void set_clock_fn_u32(u32 (*fn)());
  void set_lock(u8 on) { lock_ = on; }

  // Number of queued slots and the i-th of them, oldest first (from 0).
  i32 empty_count() const { return end_ - read_; }
  const EmptySlot* empty_slot(i32 i) const;

  int save(File& file) const;
  int load(File& file);
  int save_empty_slots(File& file) const;
  // Refuses (0) an image naming slots outside 1..size.
  int load_empty_slots(File& file);

  // Position among the non-empty slots.
  i32 live_index(i32 slot) const;
  // For arrays of object addresses: the objects themselves, object_size
  // bytes each, with a presence flag per slot.
  int save_objects(File& file, u32 object_size) const;
  int load_objects(File& file, u32 object_size, const PlaceObject& place);

 private:
  u32 read_clock() const;
  bool signed_clock() const { return clock_mode_ == kClockI32 || clock_mode_ == kClockFnI32; }
  void release_list();

  EmptySlot* list_ = nullptr;
  i32 list_capacity_ = 0;
  i32 read_ = 0;
  i32 end_ = 0;
  i32 reuse_delay_ = 0;
  u8 lock_ = 0;
  u8 clock_mode_ = kClockNone;
  const i32* clock_i32_ = nullptr;
  const u32* clock_u32_ = nullptr;
  i32 (*clock_fn_i32_)() = nullptr;
  u32 (*clock_fn_u32_)() = nullptr;
};
