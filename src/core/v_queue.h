#pragma once
// A growable byte buffer: data is appended at the end and consumed from the
// front. It grows in 4,096-byte steps.
#include "platform/types.h"

class VQueue {
 public:
  explicit VQueue(u32 capacity = 0);
  VQueue(const VQueue& other);
  VQueue& operator=(const VQueue& other);
  ~VQueue();

  void clear();
  // Room for n more bytes at the end; the caller fills them.
  u8* append(u32 n);
  void append_queue(const VQueue& other);
  // Removes min(n, size) bytes from the front; returns how many.
  u32 consume(u32 n);
  u32 size() const { return length_; }
  u32 capacity() const { return capacity_; }
  const u8* data() const { return buffer_; }
  u8* data() { return buffer_; }
  u8* cursor() const { return cursor_; }
  void swap(VQueue& other);

 private:
  void reserve(u32 needed);

  u8* buffer_ = nullptr;
  u32 capacity_ = 0;
  u32 length_ = 0;
  u8* cursor_ = nullptr;
};
