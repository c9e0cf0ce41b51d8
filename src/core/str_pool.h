#pragma once
// Many short texts stored densely in a chain of 4,000-byte blocks; addresses
// stay valid until the pool is reset or freed.
#include "platform/types.h"

class StrPool {
 public:
  static constexpr u32 kBlockText = 4000;

  StrPool() = default;
  ~StrPool() { free_all(); }
  StrPool(const StrPool&) = delete;
  StrPool& operator=(const StrPool&) = delete;

  // Stores the text (length -1: its own length) with its NUL; a null text
  // reserves length + 1 bytes. Null when length + 1 exceeds a block.
  char* add(const char* text, int length = -1);
  void reset();
  void free_all();
  void clear() { free_all(); }
  u32 used_bytes() const;
  const char* owns(const char* p) const;

 private:
  struct Block {
    Block* next;
    u32 used;
    char text[kBlockText];
  };
  static bool put(Block* b, const char* text, u32 length, char** out);

  Block* first_ = nullptr;
  Block* current_ = nullptr;
  Block* last_ = nullptr;
};
