#pragma once
// The array of one kind of game object, over DynArrayB: it holds the
// objects' addresses under 1-based record numbers that stay the same for
// an object's life. Removing an object leaves its slot empty (null) and
// queues it; a later add takes the queued slot (after the reuse delay, when
// the array has a clock), so record numbers stay small. The array does not
// own the objects. The DynArrayB underneath (slots()) saves and loads the
// slots with the rest of a saved game.
#include <vector>

#include "core/dyn_array_b.h"
#include "core/prefixed_field.h"
#include "platform/bytes.h"

// The shape of a saved array section (the slot frame): the slot count's
// width, whether every item is an image (u16 length, then the bytes) and the
// width of the type selector of sections with several element classes.
struct SlotFrame {
  u8 count_width = 2;  // 2 (i16) or 4 (u32)
  bool prefixed = false;
  u8 selector_width = 0;  // 0 none, 1 or 2
  // The selectors a reader accepts.
  u16 selector_low = 0;
  u16 selector_high = 0;

  // A section's own bound below the width's (0: the width's).
  i32 slot_limit = 0;

  // The most slots the count holds.
  i32 max_count() const { return slot_limit ? slot_limit : count_width == 2 ? 32767 : 0x7FFFFFFF; }
};

template <typename T>
class ObjectArray {
 public:
  // The step after filing of a reader that needs none.
  struct FiledAsIs {
    bool operator()(const T&) const { return true; }
  };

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

  // The slot frame: the count, per slot its deleted flag and, for a live
  // object, its type selector (selector_of(object), in sections that have
  // one) and what write_one(object) writes; then the free-slot queue. False,
  // with nothing written, when the count does not fit its width.
  template <typename Fn>
  bool write_frame(ByteWriter& w, const SlotFrame& frame, Fn&& write_one) const {
    return write_frame(
        w, frame, [](const T&) { return u16(0); }, write_one);
  }
  template <typename Sel, typename Fn>
  bool write_frame(ByteWriter& w, const SlotFrame& frame, Sel&& selector_of, Fn&& write_one) const {
    if (size() > frame.max_count()) return false;
    if (frame.count_width == 2)
      put_prefixed_field(w, i16(size()), frame.prefixed);
    else
      put_prefixed_field(w, u32(size()), frame.prefixed);
    for (i32 recno = 1; recno <= size(); ++recno) {
      const T* object = get(recno);
      put_prefixed_field(w, u8(object ? 0 : 1), frame.prefixed);
      if (!object) continue;
      const u16 selector = selector_of(*object);
      if (frame.selector_width == 1) put_prefixed_field(w, u8(selector), frame.prefixed);
      if (frame.selector_width == 2) put_prefixed_field(w, selector, frame.prefixed);
      write_one(*object);
    }
    write_free_queue(w, frame.prefixed);
    return true;
  }

  // Reads a slot frame into an empty array: read_one(recno, selector) reads
  // and answers the object of a live slot (null refuses the section), whose
  // record number recno_of(object) must be its slot. False at a short or
  // damaged section (a count beyond the data, a selector out of range, a
  // record number that differs, a bad queue); the objects filed so far stay
  // for the caller to release. filed(object), when given, runs once the
  // object is filed under its number, for a reader that looks the object up
  // while it reads the rest of it; false refuses the section.
  template <typename Fn, typename Rec, typename Filed = FiledAsIs>
  bool read_frame(ByteReader& r, const SlotFrame& frame, Fn&& read_one, Rec&& recno_of, Filed&& filed = Filed{}) {
    // Slot i is the i-th added only into an empty array.
    if (size() != 0) return false;
    i32 count = 0;
    if (frame.count_width == 2) {
      i16 n = 0;
      if (!take_prefixed_field(r, n, frame.prefixed)) return false;
      count = n;
    } else {
      u32 n = 0;
      if (!take_prefixed_field(r, n, frame.prefixed)) return false;
      count = n > u32(frame.max_count()) ? -1 : i32(n);
    }
    // Every slot takes at least its deleted flag.
    if (!r.check_count(count, frame.prefixed ? 3 : 1, frame.max_count())) return false;
    slots_.reserve_steps(count);
    for (i32 recno = 1; recno <= count; ++recno) {
      u8 deleted = 0;
      if (!take_prefixed_field(r, deleted, frame.prefixed)) return false;
      if (deleted) {
        slots_.add_zeroed(1);
        continue;
      }
      u16 selector = 0;
      if (frame.selector_width == 1) {
        u8 narrow = 0;
        if (!take_prefixed_field(r, narrow, frame.prefixed)) return false;
        selector = narrow;
      } else if (frame.selector_width == 2 && !take_prefixed_field(r, selector, frame.prefixed)) {
        return false;
      }
      if (frame.selector_width && (selector < frame.selector_low || selector > frame.selector_high)) return false;
      T* object = read_one(recno, selector);
      if (!object) return false;
      add(object);
      if (recno_of(*object) != recno || !filed(*object)) return false;
    }
    return read_free_queue(r, count, frame.prefixed);
  }

  // read_frame for an array that owns its objects: on a refusal each object
  // filed is handed to release(object) and the array is emptied, so nothing
  // of the section stays half-read.
  template <typename Fn, typename Rec, typename Rel, typename Filed = FiledAsIs>
  bool read_frame_or_release(ByteReader& r, const SlotFrame& frame, Fn&& read_one, Rec&& recno_of, Rel&& release,
                             Filed&& filed = Filed{}) {
    if (size() != 0) return false;
    if (read_frame(r, frame, read_one, recno_of, filed)) return true;
    for (i32 recno = 1; recno <= size(); ++recno)
      if (T* object = get(recno)) release(object);
    slots_.clear(1);
    return false;
  }

  // The queue of free slots, written after the slots: a raw count, then per
  // entry its slot and deletion time (in a prefixed frame one image of all
  // entries, when there are any).
  void write_free_queue(ByteWriter& w, bool prefixed = false) const {
    const u32 queued = u32(slots_.empty_count());
    w.put_u32(queued);
    if (prefixed && queued) {
      const u32 bytes = queued * DynArrayB::kEmptySlotSize;
      w.put_u16(bytes >= 65536 ? 0 : u16(bytes));
    }
    for (u32 i = 0; i < queued; ++i) {
      w.put_u32(slots_.empty_slot(i32(i))->slot);
      w.put_u32(slots_.empty_slot(i32(i))->deleted_at);
    }
  }
  // The queue of free slots after the slots of a saved array (the array
  // keeps no clock). Each must be an empty slot within 1..count, named once;
  // they are queued again in their stored order.
  bool read_free_queue(ByteReader& r, i32 count, bool prefixed = false) {
    const u32 queued = r.take_u32();
    if (!r.ok() || queued > u32(count)) return false;
    const size_t bytes = size_t(queued) * DynArrayB::kEmptySlotSize;
    if (prefixed && queued && r.take_u16() != (bytes >= 65536 ? 0 : bytes)) return false;
    if (!r.has(bytes)) return false;
    std::vector<DynArrayB::EmptySlot> queue;
    for (u32 q = 0; q < queued; ++q) {
      const u32 slot = r.take_u32();
      const u32 deleted_at = r.take_u32();
      if (slot < 1 || slot > u32(count) || get(i32(slot))) return false;
      for (const DynArrayB::EmptySlot& seen : queue)
        if (seen.slot == slot) return false;
      queue.push_back({slot, deleted_at});
    }
    for (const DynArrayB::EmptySlot& e : queue) slots_.remove_stamped(i32(e.slot), e.deleted_at);
    return true;
  }

  DynArrayB& slots() { return slots_; }
  const DynArrayB& slots() const { return slots_; }

 private:
  DynArrayB slots_;
};
