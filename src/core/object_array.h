#pragma once
// The array of one kind of game object, over DynArrayB: it holds the
// objects' addresses under 1-based record numbers that stay the same for
// an object's life. Removing an object leaves its slot empty (null) and
// queues it; a later add takes the queued slot (after the reuse delay, when
// the array has a clock), so record numbers stay small. The array does not
// own the objects. The DynArrayB underneath (slots()) saves and loads the
// slots with the rest of a saved game.
#include <vector>

#include "platform/bytes.h"
#include "core/dyn_array_b.h"

template <typename T>
class ObjectArray {
 public:
  explicit ObjectArray(i32 growth_step, i32 reuse_delay = 0) : slots_(sizeof(T*), growth_step, reuse_delay) {}

  // The record number the object is filed under.
  i32 add(T* object) {
    slots_.add(&object);
    return slots_.get_position();
  }
  // Empties the slot. An empty slot or a number outside 1..size() does
  // nothing: a slot queued twice would be handed to two objects.
  void remove(i32 recno) {
    if (get(recno)) slots_.remove(recno);
  }
  // The object of a record number; null for an empty slot or a number
  // outside 1..size().
  T* get(i32 recno) const {
    return recno >= 1 && recno <= size() ? static_cast<T*>(slots_.address_at(recno)) : nullptr;
  }
  T* operator[](i32 recno) const { return get(recno); }
  bool is_deleted(i32 recno) const { return get(recno) == nullptr; }

  // Slots, empty ones included; the highest record number.
  i32 size() const { return slots_.size(); }
  // Objects filed, empty slots left out.
  i32 live_count() const { return slots_.size() - slots_.empty_count(); }

  // Calls fn(recno, object) for every object, lowest record number first.
  template <typename Fn>
  void for_each(Fn&& fn) const {
    for (i32 recno = 1; recno <= size(); ++recno)
      if (T* object = get(recno)) fn(recno, *object);
  }

  // The saved form of most arrays: the slot count (i16), then per slot a
  // deleted byte and, for a live object, what write_one(object) writes.
  template <typename Fn>
  void write_slots(ByteWriter& w, Fn&& write_one) const {
    w.put_i16(i16(size()));
    for (i32 recno = 1; recno <= size(); ++recno) {
      const T* object = get(recno);
      w.put_u8(object ? 0 : 1);
      if (object) write_one(*object);
    }
  }

  // Reads what write_slots and write_free_queue wrote into an empty array:
  // read_one(recno) answers the object read for a live slot, or null to
  // refuse the section. False at a short or damaged section; the objects
  // filed so far stay for the caller to release.
  template <typename Fn>
  bool read_slots(ByteReader& r, Fn&& read_one) {
    const i16 count = r.take_i16();
    if (!r.ok() || count < 0) return false;
    for (i32 recno = 1; recno <= count; ++recno) {
      const u8 deleted = r.take_u8();
      if (!r.ok()) return false;
      if (deleted) {
        slots_.add_zeroed(1);
        continue;
      }
      T* object = read_one(recno);
      if (!object) return false;
      add(object);
    }
    return read_free_queue(r, count);
  }

  // The queue of free slots, written after the slots: a count, then per
  // entry its slot and deletion time.
  void write_free_queue(ByteWriter& w) const {
    w.put_u32(u32(slots_.empty_count()));
    for (i32 i = 0; i < slots_.empty_count(); ++i) {
      w.put_u32(slots_.empty_slot(i)->slot);
      w.put_u32(slots_.empty_slot(i)->deleted_at);
    }
  }
  // The queue of free slots after the slots of a saved array: a count,
  // then per entry its slot and deletion time (the array keeps no clock).
  // Each must be an empty slot within 1..count, named once; they are
  // queued again in their stored order.
  bool read_free_queue(ByteReader& r, i32 count) {
    const u32 queued = r.take_u32();
    if (!r.ok() || queued > u32(count) || !r.has(size_t(queued) * DynArrayB::kEmptySlotSize)) return false;
    std::vector<u32> queue;
    for (u32 q = 0; q < queued; ++q) {
      const u32 slot = r.take_u32();
      r.take_u32();
      if (slot < 1 || slot > u32(count) || get(i32(slot))) return false;
      for (u32 seen : queue)
        if (seen == slot) return false;
      queue.push_back(slot);
    }
    for (u32 slot : queue) slots_.remove(i32(slot));
    return true;
  }

  DynArrayB& slots() { return slots_; }
  const DynArrayB& slots() const { return slots_; }

 private:
  DynArrayB slots_;
};
