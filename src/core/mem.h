#pragma once
// The debug heap. Every block carries the source path and line of the call
// that made it, a sealed header with guard words and a checksum, and a guard
// word after its body; live blocks form one list. Releases and resizes check
// the block and its neighbours and end the program naming the caller when
// anything is damaged.
//
// Header layout on this 64-bit build (the body follows at offset 48):
//   0 u32 magic 0x12345678   4 next header   12 previous header   20 u32 size
//   24 source path           32 u16 line      34 u32 owner word
//   38 u8 checksum of bytes 0-37              39 u8 NOT(checksum XOR low byte
//   of the header address)   40 u32 magic 0x12345678   44 padding
// and a u32 tail guard 0x87654321 right after the body.
#include "platform/types.h"

class Mem {
 public:
  static constexpr u32 kHeadMagic = 0x12345678;
  static constexpr u32 kTailMagic = 0x87654321;
  static constexpr size_t kHeaderSize = 48;
  static constexpr size_t kChecksumOffset = 38;
  static constexpr size_t kOverhead = kHeaderSize + 4;
#ifdef KV_PLAIN_HEAP
  // Sanitizer builds: plain blocks without the header and guards above.
  static constexpr bool kGuarded = false;
#else
  static constexpr bool kGuarded = true;
#endif

  constexpr Mem() = default;

  void* add(u32 size, const char* path, int line);
  void* add_clear(u32 size, const char* path, int line);
  void* resize(void* body, u32 new_size, const char* path, int line);
  void del(void* body, const char* path, int line);
  u32 get_mem_size(void* body);
  void set_host_obj(void* body, u32 owner, const char* path, int line);
  void* resize_keep(void* body, u32 old_size, u32 new_size, const char* path, int line);

  u32 block_count() const { return count_; }
  // Blocks made so far, by add, add_clear and every resize that moves a
  // block (for measuring what a piece of code allocates).
  u64 allocation_count() const { return allocations_; }

 private:
  u8* allocate(u32 size, const char* path, int line, u8 fill);
  void link_last(u8* header);

  u32 count_ = 0;
  u64 allocations_ = 0;
  u8* first_ = nullptr;
  u8* last_ = nullptr;
};

// CRC-8 over x^8 + x^6 + x^3 + x + 1, most significant bit first.
u8 mem_crc8(const void* data, u32 length);

extern Mem mem;

#define MEM_ADD(size) mem.add((size), __FILE__, __LINE__)
#define MEM_ADD_CLEAR(size) mem.add_clear((size), __FILE__, __LINE__)
#define MEM_RESIZE(body, size) mem.resize((body), (size), __FILE__, __LINE__)
#define MEM_DEL(body) mem.del((body), __FILE__, __LINE__)
