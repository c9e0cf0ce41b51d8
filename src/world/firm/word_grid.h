#pragma once
// A storey's cell grid: width x height cells of two bytes, row after row,
// the cell code first, then the room byte.
#include <vector>

#include "core/err.h"
#include "platform/types.h"

class WordGrid {
 public:
  // Zero-filled: every cell AIR outside rooms.
  void alloc(i32 width, i32 height) {
    width_ = width, height_ = height;
    bytes_.assign(size_t(width) * size_t(height) * 2, 0);
  }
  void free() {
    std::vector<u8>().swap(bytes_);
    width_ = height_ = 0;
  }
  bool empty() const { return bytes_.empty(); }
  // Address of cell (x, y); callers check the range.
  u8* at(i32 x, i32 y) {
#ifndef NDEBUG
    KV_ASSERT(x >= 0 && x < width_ && y >= 0 && y < height_);
#endif
    return bytes_.data() + (size_t(y) * size_t(width_) + size_t(x)) * 2;
  }
  const u8* at(i32 x, i32 y) const { return const_cast<WordGrid*>(this)->at(x, y); }
  u8* data() { return bytes_.data(); }
  const u8* data() const { return bytes_.data(); }
  size_t byte_size() const { return bytes_.size(); }

 private:
  std::vector<u8> bytes_;
  i32 width_ = 0, height_ = 0;
};
