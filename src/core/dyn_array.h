#pragma once
// A growable array of fixed-size elements with 1-based positions and a
// current position. The body is one debug-heap block that grows and shrinks
// by a fixed step. The save image (eight 32-bit fields, then the elements)
// is part of the saved-game format.
//
// Arrays of addresses hold native pointers: give them elements of
// sizeof(void*) bytes.
#include <cstring>

#include "platform/types.h"

class ByteReader;
class ByteWriter;
class File;

class DynArray {
 public:
  // Sort key types.
  static constexpr i32 kKeyI32 = 1;
  static constexpr i32 kKeyI16 = 2;
  static constexpr i32 kKeyI8 = 3;
  static constexpr i32 kKeyTextPtr = 4;
  static constexpr i32 kKeyText = 5;
  static constexpr u32 kImageSize = 32;
  // Limits of a loaded save image, far above anything the game saves: the
  // body's bytes, and the growth step in elements and in bytes.
  static constexpr u64 kMaxImageBody = u64(64) << 20;
  static constexpr i32 kMaxImageStep = 1 << 20;

  using Compare = int (*)(const void* a, const void* b);

  DynArray(i32 element_size, i32 growth_step, i32 initial_capacity = 0);
  ~DynArray();
  DynArray(const DynArray&) = delete;
  DynArray& operator=(const DynArray&) = delete;

  i32 size() const { return size_; }
  i32 capacity() const { return capacity_; }
  // Room for `needed` elements in one move of the body: the capacity that
  // adds one at a time would reach (the same growth steps), without the
  // copy at each step.
  void reserve_steps(i32 needed) {
    const i32 step = step_ > 0 ? step_ : 1;
    if (needed > capacity_) grow_to_hold(needed, capacity_ + (needed - capacity_ + step - 1) / step * step);
  }
  i32 growth_step() const { return step_; }
  u32 element_size() const { return element_size_; }
  i32 get_position() const { return position_; }

  // Positions below 0 mean the current position throughout.
  void* element_ptr(i32 i) const;
  void* get_ptr(i32 i) const;
  void* get_ptr16(i16 i) const { return get_ptr(i); }
  // get_ptr for an array of addresses at a position known to be in
  // 1..size(): inline, for the per-frame lookups of the object arrays.
  void* address_at(i32 i) const {
    void* v;
    std::memcpy(&v, at(i), sizeof v);
    return v;
  }
  int is_null(i16 i) const { return get_ptr(i) ? 0 : 1; }
  void* get_current() const { return element_ptr(position_); }
  void* current_ptr() const;
  void read_current(void* dest) const;

  void rewind() { position_ = size_ > 0 ? 1 : 0; }
  void go_last() { position_ = size_; }
  void go(i32 i) {
    if (i >= 1 && i <= size_) position_ = i;
  }

  void resize_body(i32 n);
  void* add(const void* element);
  void* add_zeroed(i32 n);
  void* add_unique(const void* element);
  void* insert(const void* element);
  void* insert_at(i32 pos, const void* element);
  void update(const void* element, i32 pos);
  void remove(i32 pos);
  void clear(int shrink);
  void sort(Compare compare);

  // 1 on success, 0 when a write or read failed or the stored image is
  // damaged (a damaged image leaves the array as it was).
  int save(File& file) const;
  int load(File& file);
  // The same image within a byte stream (saved-game sections).
  void save(ByteWriter& w) const;
  int load(ByteReader& r);

  int find_bytes(const void* element);
  // Searches from position 1 for an element whose field at `offset` matches
  // `value` by the type letter: 'C' text in the element, 'P' address of a
  // text, 'c' one character, 'd' a double, 'i' a 32-bit value (value points
  // at the character, double or 32-bit value; for texts it is the text).
  // Texts match when equal or when the element's text continues with a
  // blank. On a match the position moves there unless `restore` is set.
  int find_field(const void* value, i32 offset, char type, int restore);
  int match_field(const void* value, i32 offset, char type, int restore) {
    return find_field(value, offset, type, restore);
  }
  void set_sort_key(i32 offset, i32 type) {
    sort_offset_ = offset;
    sort_type_ = type;
  }
  i32 sort_key_offset() const { return sort_offset_; }
  i32 sort_key_type() const { return sort_type_; }
  void* add_sorted(const void* element);
  int add_sorted_cb(const void* element, Compare compare);
  // `offsets`: a count followed by that many byte offsets of heap addresses
  // held in every element; releases them and empties the array.
  void clear_free(const i32* offsets);

 protected:
  u8* at(i32 i) const { return body_ + size_t(i - 1) * element_size_; }
  i32 resolve(i32 i) const { return i < 0 ? position_ : i; }
  void set_element(i32 i, const void* element);
  void grow_to_hold(i32 needed, i32 new_capacity);
  int compare_key(const u8* a, const u8* b) const;
  bool key_fits(i32 offset, i32 type, u32 element_size) const;
  void write_header(ByteWriter& w) const;
  // Checks a stored image's header against the `left` bytes after it and
  // takes its shape with an empty body of its capacity; false changes
  // nothing.
  bool take_header(const u8* image, i64 left, i32& size);

  i32 capacity_ = 0;
  i32 step_ = 1;
  i32 position_ = 0;
  i32 size_ = 0;
  u32 element_size_ = 0;
  i32 sort_offset_ = -1;
  i32 sort_type_ = 0;
  u8* body_ = nullptr;
};
