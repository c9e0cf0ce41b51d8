/*
 * Keeps record numbers stable by zeroing a removed slot and queuing its number in list_, between
 * read_ and end_. A later add takes a slot from that queue, or appends through the base class when
 * none qualifies. With a clock, a delay and the lock off, the oldest slot is considered first,
 * otherwise the newest. These methods are not virtual, so calls made through a DynArray, including
 * those inside the base's add_unique and insert, bypass the queue.
 */
#include "core/dyn_array_b.h"

#include <cstring>
#include <vector>

#include "core/file.h"
#include "core/err.h"
#include "core/mem.h"
#include "platform/bytes.h"

namespace {
constexpr const char* kDynArrayBSource = "engine-source\\ilib\\dynarrb";

i64 bytes_left(const File& f) { return i64(f.size()) - i64(f.tell()); }
}  // namespace

DynArrayB::DynArrayB(i32 element_size, i32 growth_step, i32 reuse_delay, i32 initial_capacity)
    : DynArray(element_size, growth_step, initial_capacity), reuse_delay_(reuse_delay) {}

DynArrayB::~DynArrayB() { release_list(); }

void DynArrayB::release_list() {
  if (list_) mem.del(list_, kDynArrayBSource, __LINE__);
  list_ = nullptr;
  list_capacity_ = 0;
  read_ = end_ = 0;
}

u32 DynArrayB::read_clock() const {
  switch (clock_mode_) {
    case kClockI32:
      return u32(*clock_i32_);
    case kClockU32:
      return *clock_u32_;
    case kClockFnI32:
      return u32(clock_fn_i32_());
    case kClockFnU32:
      return clock_fn_u32_();
  }
  return 0;
}

// The address is kept and read again at later removals and adds, so the counter must outlive its
// use here. Null turns the clock off. The signed modes also make the age comparison signed.
void DynArrayB::set_clock_i32(const i32* counter) {
  clock_i32_ = counter;
  clock_mode_ = counter ? kClockI32 : kClockNone;
}
void DynArrayB::set_clock_u32(const u32* counter) {
  clock_u32_ = counter;
  clock_mode_ = counter ? kClockU32 : kClockNone;
}
void DynArrayB::set_clock_fn_i32(i32 (*fn)()) {
  clock_fn_i32_ = fn;
  clock_mode_ = fn ? kClockFnI32 : kClockNone;
}
void DynArrayB::set_clock_fn_u32(u32 (*fn)()) {
  clock_fn_u32_ = fn;
  clock_mode_ = fn ? kClockFnU32 : kClockNone;
}

const DynArrayB::EmptySlot* DynArrayB::empty_slot(i32 i) const {
  if (i < 0 || i >= end_ - read_) return nullptr;
  return &list_[read_ + i];
}

void* DynArrayB::add(const void* element) {
  i32 slot = 0;
  if (end_ > read_) {
    if (reuse_delay_ != 0 && lock_ == 0 && clock_mode_ != kClockNone) {
      // Only the oldest queued slot is examined.
      u32 diff = read_clock() - list_[read_].deleted_at;
      // Unsigned subtraction gives the right age across a counter wrap: deleted at 0xFFFFFFF0 and
      // read at 0x10 is 32. With a delay of 100, a slot deleted at 500 is reused from 600 on;
      // before that the element is appended.
      bool ready = signed_clock() ? i32(diff) >= reuse_delay_ : diff >= u32(reuse_delay_);
      if (ready) slot = i32(list_[read_++].slot);
    } else {
      slot = i32(list_[--end_].slot);
    }
  }
  // A slot cut off by a smaller body is not reused.
  if (slot > size_) slot = 0;
  // A slot dropped by the check above has already left the queue, so it is not considered again.
  if (slot == 0) return DynArray::add(element);
  position_ = slot;
  set_element(slot, element);
  return at(slot);
}

void DynArrayB::remove(i32 pos) { remove_stamped(pos, clock_mode_ != kClockNone ? read_clock() : 0); }

void DynArrayB::remove_stamped(i32 pos, u32 deleted_at) {
  pos = resolve(pos);
  if (pos < 1 || pos > size_) return;
  ++end_;
  if (end_ > list_capacity_) {
    // Reuses the consumed front of the list once it is at least a step long. With step 4, capacity
    // 8, read_ 5 and end_ just raised to 9, 3 entries move to the front and the new one goes to
    // index 3.
    if (read_ >= step_) {
      std::memmove(list_, list_ + read_, size_t(end_ - 1 - read_) * sizeof(EmptySlot));
      end_ -= read_;
      read_ = 0;
    } else {
      // Sized in 64 bits: a list the heap cannot hold is an out-of-memory
      // report, never a wrapped small block.
      u64 capacity = u64(list_capacity_) + u64(step_);
      if (capacity * kEmptySlotSize > 0x7FFFFFFFu) err.out_of_memory();
      list_ = static_cast<EmptySlot*>(mem.resize(list_, u32(capacity * kEmptySlotSize), kDynArrayBSource, __LINE__));
      list_capacity_ = i32(capacity);
    }
  }
  list_[end_ - 1] = EmptySlot{u32(pos), deleted_at};
  // A zeroed slot makes get_ptr return null, which is how arrays of addresses recognise an empty
  // one. The size stays the same.
  std::memset(at(pos), 0, element_size_);
}

void DynArrayB::clear(int shrink) {
  DynArray::clear(shrink);
  read_ = end_ = 0;
}

int DynArrayB::save_empty_slots(File& file) const {
  i32 n = end_ - read_;
  if (!file.write_i32(n)) return 0;
  if (n <= 0) return 1;
  ByteWriter w;
  for (i32 i = 0; i < n; ++i) {
    w.put_u32(list_[read_ + i].slot);
    w.put_u32(list_[read_ + i].deleted_at);
  }
  return file.write(w.data(), u32(w.size()));
}

int DynArrayB::load_empty_slots(File& file) {
  if (bytes_left(file) < 4) return 0;
  u32 n = u32(file.read_i32());
  if (u64(n) * kEmptySlotSize > u64(bytes_left(file))) return 0;
  std::vector<u8> image(size_t(n) * kEmptySlotSize);
  if (n > 0 && !file.read(image.data(), u32(image.size()))) return 0;
  // Every slot number is checked before the queue changes, so a refused image leaves it alone. The
  // elements must be loaded first, because size_ is the bound.
  for (u32 i = 0; i < n; ++i) {
    u32 slot = le::u32_at(&image[size_t(i) * 8]);
    if (slot < 1 || slot > u32(size_)) return 0;
  }
  if (n == 0) {
    release_list();
    return 1;
  }
  list_ = static_cast<EmptySlot*>(mem.resize(list_, n * u32(sizeof(EmptySlot)), kDynArrayBSource, __LINE__));
  for (u32 i = 0; i < n; ++i)
    list_[i] = EmptySlot{le::u32_at(&image[size_t(i) * 8]), le::u32_at(&image[size_t(i) * 8 + 4])};
  read_ = 0;
  end_ = i32(n);
  list_capacity_ = i32(n);
  return 1;
}

int DynArrayB::save(File& file) const { return DynArray::save(file) && save_empty_slots(file) ? 1 : 0; }

int DynArrayB::load(File& file) {
  if (!DynArray::load(file) || !load_empty_slots(file)) return 0;
  position_ = size_ > 0 ? 1 : 0;
  return 1;
}

i32 DynArrayB::live_index(i32 slot) const {
  i32 below = 0;
  // With slots 2 and 5 queued, slot 7 is the fifth live one: 7 - 2 = 5.
  for (i32 i = read_; i < end_; ++i)
    if (i32(list_[i].slot) < slot) ++below;
  return slot - below;
}

int DynArrayB::save_objects(File& file, u32 object_size) const {
  if (!file.write_i32(size_)) return 0;
  for (i32 i = 1; i <= size_; ++i) {
    const void* object = get_ptr(i);
    if (!file.write_i16(object ? 1 : 0)) return 0;
    if (object && !file.write(object, object_size)) return 0;
  }
  return save_empty_slots(file);
}

int DynArrayB::load_objects(File& file, u32 object_size, const PlaceObject& place) {
  if (bytes_left(file) < 4) return 0;
  // Taken as unsigned, so a negative count becomes huge and fails the size check.
  u32 count = u32(file.read_i32());
  // Every slot takes at least its 2-byte flag.
  if (u64(count) * 2 > u64(bytes_left(file))) return 0;
  for (u32 i = 0; i < count; ++i) {
    if (bytes_left(file) < 2) return 0;
    i16 flag = file.read_i16();
    if (flag == 1) {
      void* object = place();
      if (!object || !file.read(object, object_size)) return 0;
    } else if (flag == 0) {
      // The base add appends, keeping the record numbers in file order, where this class's own add
      // could fill a queued slot instead.
      DynArray::add(nullptr);
    } else {
      return 0;
    }
  }
  // Queues the empty slots with the present time; the saved queue, when it loads, replaces this
  // one and brings back the original order and times.
  for (i32 i = 1; i <= size_; ++i)
    if (!get_ptr(i)) remove(i);
  return load_empty_slots(file);
}
