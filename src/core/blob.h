#pragma once
// An owned block of memory with its size, taken from the debug heap; used for
// temporary buffers by loaders and compilers.
#include "platform/types.h"

class Blob {
 public:
  Blob() = default;
  explicit Blob(u32 size);
  Blob(const Blob& other);
  Blob& operator=(const Blob& other);
  ~Blob();

  // New size; the contents are kept as far as they fit. Size 0 frees the block.
  void resize(u32 n);
  void assign(const Blob& other);

  u8* data = nullptr;
  u32 size = 0;
};
