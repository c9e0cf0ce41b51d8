/*
 * Implements a growable array whose elements are raw bytes, copied, compared and zero-filled
 * without constructors or destructors. Only resize_body changes the capacity, and it may move the
 * body, so an address returned earlier can be stale after a call that grows or shrinks the array.
 * Adding an element moves the current position to it, and a negative position argument then refers
 * to that place. A stored image has its header checked by take_header before the elements are read
 * into the new body, and the size is set last.
 */
#include "core/dyn_array.h"

#include <cstdlib>
#include <cstring>

#include "core/err.h"
#include "core/file.h"
#include "core/mem.h"
#include "platform/bytes.h"

namespace {

constexpr const char* kDynArraySource = "engine-source\\ilib\\dynarr";

const void* read_pointer(const u8* p) {
  const void* v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Compares a text bounded by the element with a terminated one.
int compare_bounded(const char* a, size_t a_max, const char* b, size_t b_max) {
  // Neither text has to be terminated within its bound. When the common part is equal the shorter
  // text sorts first: "ab" against "abc" gives -1.
  size_t na = strnlen(a, a_max), nb = strnlen(b, b_max);
  int c = std::memcmp(a, b, na < nb ? na : nb);
  if (c) return c;
  return na < nb ? -1 : na > nb ? 1 : 0;
}

// The element's text equals the value or continues after it with a blank.
bool text_matches(const char* element_text, size_t max, const char* value) {
  // The value "iron" matches "iron" and "iron ore" but not "ironworks". An empty value matches an
  // empty text or one that starts with a blank.
  size_t n = std::strlen(value);
  size_t len = strnlen(element_text, max);
  if (len < n || std::memcmp(element_text, value, n) != 0) return false;
  return len == n || element_text[n] == ' ';
}

}  // namespace

// The step must be at least 1 because add grows by exactly one step and then writes the new
// element.
DynArray::DynArray(i32 element_size, i32 growth_step, i32 initial_capacity)
    : step_(growth_step < 1 ? 1 : growth_step), element_size_(element_size < 0 ? 0 : u32(element_size)) {
  if (initial_capacity > 0) resize_body(initial_capacity);
}

DynArray::~DynArray() {
  if (body_) mem.del(body_, kDynArraySource, __LINE__);
  body_ = nullptr;
}

void* DynArray::element_ptr(i32 i) const {
  i = resolve(i);
  if (i < 1 || i > size_) return nullptr;
  return at(i);
}

// Reads the address stored in the element, where element_ptr gives the address of the element
// itself. Null can therefore mean either an invalid position or a stored null.
void* DynArray::get_ptr(i32 i) const {
  u8* p = static_cast<u8*>(element_ptr(i));
  if (!p) return nullptr;
  // Elements narrower than an address hold a zero-extended value.
  void* v = nullptr;
  std::memcpy(&v, p, element_size_ < sizeof v ? element_size_ : sizeof v);
  return v;
}

void* DynArray::current_ptr() const { return position_ ? get_ptr(position_) : nullptr; }

void DynArray::read_current(void* dest) const {
  const void* src = get_current();
  if (dest && src) std::memcpy(dest, src, element_size_);
}

void DynArray::resize_body(i32 n) {
  if (n < 0) n = 0;
  // Multiplied in 64 bits so that the limit check sees the true size: 70,000 elements of 70,000
  // bytes are 4,900,000,000 bytes, which 32 bits would wrap to 605,032,704.
  u64 bytes = u64(n) * element_size_;
  if (bytes > 0x7FFFFFFFull) err.out_of_memory();
  body_ = static_cast<u8*>(mem.resize(body_, u32(bytes), kDynArraySource, __LINE__));
  capacity_ = n;
  // Elements beyond the new body are gone.
  if (size_ > n) size_ = n;
  if (position_ > size_) position_ = size_;
}

void DynArray::grow_to_hold(i32 needed, i32 new_capacity) {
  if (needed > capacity_) resize_body(new_capacity);
}

void DynArray::set_element(i32 i, const void* element) {
  if (element)
    std::memmove(at(i), element, element_size_);
  else
    std::memset(at(i), 0, element_size_);
}

void* DynArray::add(const void* element) {
  // An element taken from this body must survive the body moving.
  const u8* e = static_cast<const u8*>(element);
  size_t used = size_t(size_) * element_size_;
  bool inside = e && body_ && e >= body_ && e < body_ + used;
  // With 8-byte elements, a pointer to element 3 is kept as offset 16 and rebuilt on whatever body
  // the growth leaves.
  size_t from = inside ? size_t(e - body_) : 0;
  grow_to_hold(size_ + 1, capacity_ + step_);
  if (inside) element = body_ + from;
  ++size_;
  position_ = size_;
  set_element(size_, element);
  return at(size_);
}

void* DynArray::add_zeroed(i32 n) {
  if (n < 1) return nullptr;
  i32 first = size_ + 1;
  // A bulk add leaves one spare growth step: 10 elements plus 5 with a step of 8 resize a body
  // that is too small to 23.
  if (size_ + n > capacity_) resize_body(size_ + n + step_);
  size_ += n;
  position_ = first;
  std::memset(at(first), 0, size_t(n) * element_size_);
  return at(first);
}

// Equality is bytewise over the whole element, so padding bytes must be set consistently for a
// duplicate to be found.
void* DynArray::add_unique(const void* element) {
  for (i32 i = 1; i <= size_; ++i) {
    if (std::memcmp(at(i), element, element_size_) == 0) {
      position_ = i;
      return at(i);
    }
  }
  return add(element);
}

void* DynArray::insert(const void* element) {
  if (position_ < 1 || position_ > size_) return add(element);
  return insert_at(position_, element);
}

void* DynArray::insert_at(i32 pos, const void* element) {
  pos = resolve(pos);
  // A position past the end appends and 0 inserts at the front; a negative one has already become
  // the current position.
  if (size_ == 0 || pos > size_) return add(element);
  if (pos < 1) pos = 1;
  // The element may live in this body: keep a copy before moving.
  u8 stack_copy[256];
  u8* copy = nullptr;
  if (element) {
    copy = element_size_ <= sizeof stack_copy ? stack_copy : static_cast<u8*>(std::malloc(element_size_));
    if (!copy) err.out_of_memory();
    std::memcpy(copy, element, element_size_);
  }
  grow_to_hold(size_ + 1, capacity_ + step_);
  // The ranges overlap, hence memmove. With 5 elements and pos 2, the 4 elements in slots 2 to 5
  // move to slots 3 to 6.
  std::memmove(at(pos + 1), at(pos), size_t(size_ - pos + 1) * element_size_);
  ++size_;
  position_ = pos;
  set_element(pos, copy);
  if (copy && copy != stack_copy) std::free(copy);
  return at(pos);
}

void DynArray::update(const void* element, i32 pos) {
  pos = resolve(pos);
  if (pos < 1 || pos > size_) return;
  set_element(pos, element);
}

void DynArray::remove(i32 pos) {
  pos = resolve(pos);
  if (pos < 1 || pos > size_) return;
  if (pos < size_) std::memmove(at(pos), at(pos + 1), size_t(size_ - pos) * element_size_);
  --size_;
  // The position keeps its number, so after the current element is removed it names the following
  // one, or the new last one at the end.
  if (position_ > size_) position_ = size_;
  // Shrinks by one step only when more than two steps are free, so alternating adds and removes do
  // not resize each time. With step 10 and capacity 40, dropping to 19 elements gives capacity 30.
  if (i64(size_) < i64(capacity_) - 2 * i64(step_)) resize_body(capacity_ - step_);
}

void DynArray::clear(int shrink) {
  size_ = 0;
  position_ = 0;
  if (shrink) resize_body(step_);
}

void DynArray::sort(Compare compare) {
  // qsort does not promise to keep the order of equal elements, and the current position keeps its
  // number, not its element.
  if (size_ > 1) std::qsort(body_, size_t(size_), element_size_, compare);
}

// The order and width of these fields must match take_header, and together they must fill
// kImageSize bytes, because the file save writes exactly that many.
void DynArray::write_header(ByteWriter& w) const {
  w.put_i32(capacity_);
  w.put_i32(step_);
  w.put_i32(position_);
  w.put_i32(size_);
  w.put_u32(element_size_);
  w.put_i32(sort_offset_);
  w.put_i32(sort_type_);
  w.put_u32(0);  // the body address means nothing in a file
}

int DynArray::save(File& file) const {
  ByteWriter w;
  write_header(w);
  if (!file.write(w.data(), kImageSize)) return 0;
  if (size_ >= 1 && !file.write(body_, u32(size_) * element_size_)) return 0;
  return 1;
}

void DynArray::save(ByteWriter& w) const {
  write_header(w);
  if (size_ >= 1) w.put_bytes(body_, size_t(size_) * element_size_);
}

bool DynArray::key_fits(i32 offset, i32 type, u32 element_size) const {
  // A negative offset means there is no key, so the type does not matter then.
  if (offset < 0) return true;
  u32 width = type == kKeyI32 ? 4 : type == kKeyI16 ? 2 : type == kKeyI8 ? 1 : type == kKeyTextPtr ? sizeof(void*) : 1;
  if (type < kKeyI32 || type > kKeyText) return false;
  return u64(offset) + width <= element_size;
}

bool DynArray::take_header(const u8* image, i64 left, i32& size) {
  ByteReader r(image, kImageSize);
  i32 capacity = r.take_i32();
  i32 step = r.take_i32();
  r.skip(4);  // the position restarts at the first element
  size = r.take_i32();
  u32 element_size = r.take_u32();
  i32 sort_offset = r.take_i32();
  i32 sort_type = r.take_i32();
  // A damaged image is refused before anything changes: the elements must be
  // in the data, and the body and the growth step within the limits.
  u64 data = u64(size < 0 ? 0 : size) * element_size;
  if (capacity < 0 || step < 1 || size < 0 || size > capacity || element_size == 0 || step > kMaxImageStep ||
      u64(capacity) * element_size > kMaxImageBody || u64(step) * element_size > kMaxImageBody || i64(data) > left ||
      sort_offset < -1 || !key_fits(sort_offset, sort_type, element_size))
    return false;

  step_ = step;
  element_size_ = element_size;
  sort_offset_ = sort_offset;
  sort_type_ = sort_type;
  // No elements are counted until the caller has read them. element_size_ has to be set before the
  // resize, which multiplies by it.
  size_ = 0;
  position_ = 0;
  resize_body(capacity);
  return true;
}

int DynArray::load(File& file) {
  u8 image[kImageSize];
  if (!file.read(image, kImageSize)) return 0;
  i32 size = 0;
  if (!take_header(image, i64(file.size()) - i64(file.tell()), size)) return 0;
  if (size > 0 && !file.read(body_, u32(size) * element_size_)) return 0;
  // Set only after the read succeeds, so a failed read leaves an empty array that already has the
  // new shape.
  size_ = size;
  position_ = size_ > 0 ? 1 : 0;
  return 1;
}

int DynArray::load(ByteReader& r) {
  const u8* image = r.take_span(kImageSize);
  i32 size = 0;
  if (!image || !take_header(image, i64(r.remaining()), size)) return 0;
  if (size > 0) r.take_bytes(body_, size_t(size) * element_size_);
  size_ = size;
  position_ = size_ > 0 ? 1 : 0;
  return 1;
}

int DynArray::find_bytes(const void* element) {
  for (position_ = 1; position_ <= size_; ++position_)
    if (std::memcmp(at(position_), element, element_size_) == 0) return position_;
  // Left past the last element, as callers of this search expect.
  return 0;
}

int DynArray::find_field(const void* value, i32 offset, char type, int restore) {
  if (!value || offset < 0) return 0;
  // An unknown type letter gets width 0 and is refused. A text needs just one byte here, since its
  // comparison stops at the element's end.
  u32 width = type == 'C' ? 1 : type == 'P' ? sizeof(void*) : type == 'c' ? 1 : type == 'd' ? 8 : type == 'i' ? 4 : 0;
  if (width == 0 || u64(offset) + width > element_size_) return 0;
  size_t room = element_size_ - u32(offset);
  for (i32 i = 1; i <= size_; ++i) {
    const u8* f = at(i) + offset;
    bool hit = false;
    switch (type) {
      case 'C':
        hit = text_matches(reinterpret_cast<const char*>(f), room, static_cast<const char*>(value));
        break;
      case 'P': {
        const char* text = static_cast<const char*>(read_pointer(f));
        // The stored text has no known bound, so it must be terminated.
        hit = text && text_matches(text, size_t(-1), static_cast<const char*>(value));
        break;
      }
      case 'c':
        hit = *f == *static_cast<const u8*>(value);
        break;
      case 'd': {
        double a, b;
        std::memcpy(&a, f, 8);
        std::memcpy(&b, value, 8);
        // Compared as numbers, not bytes: 0.0 matches -0.0, and a NaN matches nothing.
        hit = a == b;
        break;
      }
      case 'i':
        hit = std::memcmp(f, value, 4) == 0;
        break;
    }
    if (hit) {
      if (!restore) position_ = i;
      return i;
    }
  }
  return 0;
}

int DynArray::compare_key(const u8* a, const u8* b) const {
  const u8* ka = a + sort_offset_;
  const u8* kb = b + sort_offset_;
  switch (sort_type_) {
    case kKeyI32: {
      i32 x, y;
      std::memcpy(&x, ka, 4);
      std::memcpy(&y, kb, 4);
      // Compared rather than subtracted, because a difference such as 2,000,000,000 minus
      // -2,000,000,000 overflows 32 bits.
      return x < y ? -1 : x > y ? 1 : 0;
    }
    case kKeyI16: {
      i16 x, y;
      std::memcpy(&x, ka, 2);
      std::memcpy(&y, kb, 2);
      return x < y ? -1 : x > y ? 1 : 0;
    }
    case kKeyI8: {
      i8 x = i8(*ka), y = i8(*kb);
      return x < y ? -1 : x > y ? 1 : 0;
    }
    case kKeyTextPtr: {
      const char* x = static_cast<const char*>(read_pointer(ka));
      const char* y = static_cast<const char*>(read_pointer(kb));
      // A null address sorts as an empty text.
      return std::strcmp(x ? x : "", y ? y : "");
    }
    case kKeyText: {
      size_t room = element_size_ - u32(sort_offset_);
      return compare_bounded(reinterpret_cast<const char*>(ka), room, reinterpret_cast<const char*>(kb), room);
    }
  }
  return 0;
}

void* DynArray::add_sorted(const void* element) {
  if (!element || !key_fits(sort_offset_, sort_type_, element_size_) || sort_offset_ < 0) return add(element);
  const u8* e = static_cast<const u8*>(element);
  // Scans back from the end past larger keys, so equal keys stay in order of arrival. Adding 20 to
  // 10, 20, 20, 30 stops at p = 3 and inserts at 4. The array must already be in key order.
  i32 p = size_;
  while (p >= 1 && compare_key(at(p), e) > 0) --p;
  return p == size_ ? add(element) : insert_at(p + 1, element);
}

int DynArray::add_sorted_cb(const void* element, Compare compare) {
  // Binary search, so the array must already be sorted by the same comparison. An equal element is
  // not added and gives 0. Adding 25 to 10, 20, 30 tries 2, then 3, and ends with lo = 3, the
  // position used and returned.
  i32 lo = 1, hi = size_;
  while (lo <= hi) {
    i32 mid = (lo + hi) / 2;
    int c = compare(element, at(mid));
    if (c == 0) return 0;
    if (c < 0)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  if (lo > size_)
    add(element);
  else
    insert_at(lo, element);
  return lo;
}

// The array must own these blocks, and no two elements may share one, since each stored address is
// released separately. Null addresses and offsets that do not fit in the element are skipped.
void DynArray::clear_free(const i32* offsets) {
  if (offsets) {
    i32 count = offsets[0];
    for (i32 i = 1; i <= size_; ++i) {
      for (i32 k = 1; k <= count; ++k) {
        i32 off = offsets[k];
        if (off < 0 || u64(off) + sizeof(void*) > element_size_) continue;
        void* block = const_cast<void*>(read_pointer(at(i) + off));
        if (block) mem.del(block, kDynArraySource, __LINE__);
      }
    }
  }
  clear(1);
}
