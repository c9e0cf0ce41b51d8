/*
 * Keeps a byte queue in one block: bytes go in at the end, and consuming from the front moves the
 * rest down, so the data starts at the block's first byte. Growth may move the block, so a pointer
 * from data, append or cursor holds only until the next call that adds bytes.
 */
#include "core/v_queue.h"

#include <cstring>
#include <utility>

#include "core/mem.h"

namespace {
constexpr const char* kVQueueSource = "ilib\\vqueue";
}

VQueue::VQueue(u32 capacity) {
  if (capacity) {
    buffer_ = static_cast<u8*>(mem.add(capacity, kVQueueSource, __LINE__));
    capacity_ = capacity;
  }
}

VQueue::VQueue(const VQueue& other) { *this = other; }

VQueue& VQueue::operator=(const VQueue& other) {
  if (this == &other) return *this;
  reserve(other.length_);
  if (other.length_) std::memcpy(buffer_, other.buffer_, other.length_);
  length_ = other.length_;
  cursor_ = other.cursor_ ? buffer_ + (other.cursor_ - other.buffer_) : nullptr;
  return *this;
}

VQueue::~VQueue() {
  if (buffer_) mem.del(buffer_, kVQueueSource, __LINE__);
}

void VQueue::reserve(u32 needed) {
  if (needed <= capacity_) return;
  // A need of 5000 gives (5000 / 4096 + 1) * 4096 = 8192; a need of exactly 4096 also gives 8192.
  u32 cap = (needed / 4096 + 1) * 4096;  // strictly greater than the need
  // Taken before the resize, since the old address means nothing afterwards; -1 stands for no
  // cursor.
  ptrdiff_t cursor_off = cursor_ ? cursor_ - buffer_ : -1;
  buffer_ = static_cast<u8*>(mem.resize(buffer_, cap, kVQueueSource, __LINE__));
  capacity_ = cap;
  if (cursor_off >= 0) cursor_ = buffer_ + cursor_off;
}

void VQueue::clear() {
  length_ = 0;
  cursor_ = buffer_;
}

u8* VQueue::append(u32 n) {
  reserve(length_ + n);
  u8* at = buffer_ + length_;
  length_ += n;
  return at;
}

void VQueue::append_queue(const VQueue& other) {
  u32 n = other.length_;
  if (n == 0) return;
  if (&other == this) {
    u8* at = append(n);
    // Reads buffer_ after append, which may have moved it; n was saved before append raised
    // length_.
    std::memcpy(at, buffer_, n);
    return;
  }
  std::memcpy(append(n), other.buffer_, n);
}

u32 VQueue::consume(u32 n) {
  if (length_ == 0) return 0;
  if (n > length_) n = length_;
  std::memmove(buffer_, buffer_ + n, length_ - n);
  length_ -= n;
  // With 20 bytes and the cursor at offset 10, consuming 4 leaves it at 6 and consuming 12 puts it
  // at the front.
  if (cursor_) cursor_ = (cursor_ - buffer_ >= ptrdiff_t(n)) ? cursor_ - n : buffer_;
  return n;
}

void VQueue::swap(VQueue& other) {
  std::swap(buffer_, other.buffer_);
  std::swap(capacity_, other.capacity_);
  std::swap(length_, other.length_);
  std::swap(cursor_, other.cursor_);
}
