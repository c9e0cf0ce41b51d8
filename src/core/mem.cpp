/*
 * Keeps a debug heap in which every block sits in a doubly linked chain between a checksummed
 * header and a guard word. Allocation builds the header, fills the body and links the block last;
 * resize and del verify the block and its neighbours before trusting the links. Any change to a
 * header must be followed by seal, or the next check reports the block as damaged. With
 * KV_PLAIN_HEAP defined, the same methods use plain allocations with a small size header and no
 * chain. The chain and counters are changed here without a lock.
 */
#include "core/mem.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "core/err.h"

// Constant initialisation makes the heap usable by constructors of other static objects, whatever
// their order.
constinit Mem mem;

namespace {

// Field offsets inside a header.
constexpr size_t kMagic1 = 0, kNext = 4, kPrev = 12, kSize = 20, kPath = 24, kLine = 32, kOwner = 34,
                 kCrc = Mem::kChecksumOffset, kAddr = 39, kMagic2 = 40;

// Copies bytes because fields are packed without regard to alignment: the 8-byte next pointer sits
// at offset 4.
template <class T>
T get(const u8* h, size_t off) {
  T v;
  std::memcpy(&v, h + off, sizeof v);
  return v;
}

template <class T>
void put(u8* h, size_t off, T v) {
  std::memcpy(h + off, &v, sizeof v);
}

// The remainder after shifting each byte value through the register, so
// that the checksum takes one look-up a byte: every heap block's header is
// summed on each allocation, resize and release.
constexpr std::array<u8, 256> make_crc_table() {
  // Divides each byte, moved up by 8 bits, by the 9-bit polynomial 0x14B. For 1 the value 0x100
  // becomes 0x100 ^ 0x14B = 0x4B.
  std::array<u8, 256> table{};
  for (u32 i = 0; i < 256; ++i) {
    u32 rem = i << 8;
    for (int bit = 15; bit >= 8; --bit)
      if (rem & (1u << bit)) rem ^= 0x14Bu << (bit - 8);
    table[i] = u8(rem);
  }
  return table;
}
constexpr std::array<u8, 256> kCrcTable = make_crc_table();

#ifndef KV_PLAIN_HEAP
u8* next_of(const u8* h) { return get<u8*>(h, kNext); }
u8* prev_of(const u8* h) { return get<u8*>(h, kPrev); }
u32 size_of(const u8* h) { return get<u32>(h, kSize); }
u8* header_of(void* body) { return static_cast<u8*>(body) - Mem::kHeaderSize; }
u8* body_of(u8* h) { return h + Mem::kHeaderSize; }

// The checksum covers the bytes before it; the next byte ties the header to its own address. With
// checksum 0x5A and low address byte 0x10 it is ~0x4A = 0xB5, so a header copied to a place with
// another low byte fails.
void seal(u8* h) {
  h[kCrc] = mem_crc8(h, kCrc);
  h[kAddr] = u8(~(h[kCrc] ^ u8(reinterpret_cast<uintptr_t>(h))));
}

bool header_ok(const u8* h) {
  if (get<u32>(h, kMagic1) != Mem::kHeadMagic || get<u32>(h, kMagic2) != Mem::kHeadMagic) return false;
  if (h[kAddr] != u8(h[kCrc] ^ u8(reinterpret_cast<uintptr_t>(h)) ^ 0xFF)) return false;
  // Summing the data together with its own checksum leaves a remainder of 0 when nothing has
  // changed.
  return mem_crc8(h, kCrc + 1) == 0;
}

// The stored size locates the guard word, so header_ok must have passed first.
bool tail_ok(const u8* h) { return get<u32>(h, Mem::kHeaderSize + size_of(h)) == Mem::kTailMagic; }

// Leaves the header unsealed, since the links are still to be set. The path is kept as a pointer,
// so its text must outlive the block, and the line number is cut to 16 bits.
void build_header(u8* h, u32 size, const char* path, int line, u32 owner) {
  put<u32>(h, kMagic1, Mem::kHeadMagic);
  put<u8*>(h, kNext, nullptr);
  put<u8*>(h, kPrev, nullptr);
  put<u32>(h, kSize, size);
  put<const char*>(h, kPath, path);
  put<u16>(h, kLine, u16(line));
  put<u32>(h, kOwner, owner);
  put<u32>(h, kMagic2, Mem::kHeadMagic);
  std::memset(h + kMagic2 + 4, 0, Mem::kHeaderSize - kMagic2 - 4);
  put<u32>(h, Mem::kHeaderSize + size, Mem::kTailMagic);
}

// The size is read before the fill destroys it, and the fill covers header, body and guard word.
void wipe_and_free(u8* h) {
  std::memset(h, 0xFF, Mem::kOverhead + size_of(h));
  std::free(h);
}

u8* obtain(u32 size) {
  // A size whose block would pass the 32-bit range is refused, never wrapped.
  if (size_t(size) > size_t(0xFFFFFFFFu) - Mem::kOverhead) return nullptr;
  return static_cast<u8*>(std::malloc(size_t(size) + Mem::kOverhead));
}
#endif

}  // namespace

// The first byte loads the register directly, each look-up folds in the next byte, and the last
// look-up shifts the final one out. A single byte 1 gives 0x4B.
u8 mem_crc8(const void* data, u32 length) {
  if (length == 0) return 0;
  const u8* p = static_cast<const u8*>(data);
  u8 rem = p[0];
  for (u32 i = 1; i < length; ++i) rem = u8(kCrcTable[rem] ^ p[i]);
  return kCrcTable[rem];
}

#ifndef KV_PLAIN_HEAP

void Mem::link_last(u8* h) {
  put<u8*>(h, kPrev, last_);
  put<u8*>(h, kNext, nullptr);
  if (last_) {
    // A last block with a successor, or a first block without a last, means the chain is broken.
    if (next_of(last_) != nullptr) err.out_of_memory();
    put<u8*>(last_, kNext, h);
    // The old last block has a new next pointer, so its checksum must be renewed as well.
    seal(last_);
  } else {
    if (first_ != nullptr) err.out_of_memory();
    first_ = h;
  }
  last_ = h;
  ++count_;
  seal(h);
}

// Returns the header here, not the body. A size of 0 still gives a real block with header and
// guard word.
u8* Mem::allocate(u32 size, const char* path, int line, u8 fill) {
  u8* h = obtain(size);
  if (!h) {
    err.out_of_memory();
  }
  build_header(h, size, path, line, 0);
  std::memset(body_of(h), fill, size);
  link_last(h);
  ++allocations_;
  return h;
}

// The fill value makes reads of uninitialised memory stand out; callers that need zeros use
// add_clear.
void* Mem::add(u32 size, const char* path, int line) { return body_of(allocate(size, path, line, 0xEE)); }

void* Mem::add_clear(u32 size, const char* path, int line) { return body_of(allocate(size, path, line, 0x00)); }

// A different size means a new block that takes the old one's place in the chain, so the order and
// count_ stay the same and old body pointers become invalid. The owner is carried over. Bytes past
// the old size are not filled.
void* Mem::resize(void* body, u32 new_size, const char* path, int line) {
  if (new_size == 0) {
    if (body) del(body, path, line);
    return nullptr;
  }
  if (!body) return add(new_size, path, line);

  u8* old = header_of(body);
  if (!header_ok(old)) err.fatal("Mem::resize - Memory Underwritten, File name:%s, line no.:%d\n", path, line);
  if (!tail_ok(old)) err.fatal("Mem::resize - Memory Overwritten, File name:%s, line no.:%d\n", path, line);
  u32 old_size = size_of(old);
  // The block stays where it is and keeps the path and line of its earlier allocation.
  if (new_size == old_size) return body;

  u8* h = obtain(new_size);
  if (!h) err.out_of_memory();
  ++allocations_;
  build_header(h, new_size, path, line, get<u32>(old, kOwner));
  std::memcpy(body_of(h), body_of(old), old_size < new_size ? old_size : new_size);

  u8* prev = prev_of(old);
  u8* next = next_of(old);
  // The new block takes both links first, then each neighbour, or first_ and last_ at the ends, is
  // turned from the old block to it.
  put<u8*>(h, kPrev, prev);
  put<u8*>(h, kNext, next);
  if (prev) {
    if (!header_ok(prev) || next_of(prev) != old) {
      std::free(h);
      err.fatal("Mem::resize - previous memory pointer not found.\nFile name : %s, line no. : %d \n", path, line);
    }
    put<u8*>(prev, kNext, h);
    seal(prev);
  } else {
    if (first_ != old) {
      std::free(h);
      err.fatal("Mem::resize - first memory pointer not found.\nFile name : %s, line no. : %d \n", path, line);
    }
    first_ = h;
  }
  if (next) {
    if (!header_ok(next) || prev_of(next) != old) {
      std::free(h);
      err.fatal("Mem::resize - next memory pointer not found.\nFile name : %s, line no. : %d \n", path, line);
    }
    put<u8*>(next, kPrev, h);
    seal(next);
  } else {
    if (last_ != old) {
      std::free(h);
      err.fatal("Mem::resize - last memory pointer not found.\nFile name : %s, line no. : %d \n", path, line);
    }
    last_ = h;
  }
  seal(h);
  wipe_and_free(old);
  return body_of(h);
}

// All checks come before the first change, so damage is reported while the chain is still as it
// was found.
void Mem::del(void* body, const char* path, int line) {
  if (!body) err.fatal("Mem::del - Free value not found, File name:%s, line no.:%d\n", path, line);
  u8* h = header_of(body);
  if (!header_ok(h)) err.fatal("Mem::del - Memory Underwritten, File name:%s, line no.:%d\n", path, line);
  if (!tail_ok(h)) err.fatal("Mem::del - Memory Overwritten, File name:%s, line no.:%d\n", path, line);
  u8* prev = prev_of(h);
  u8* next = next_of(h);
  if (prev && (!header_ok(prev) || next_of(prev) != h))
    err.fatal("Mem::del - Free value not found, File name:%s, line no.:%d\n", path, line);
  if (next && (!header_ok(next) || prev_of(next) != h))
    err.fatal("Mem::del - Free value not found, File name:%s, line no.:%d\n", path, line);
  if (prev) {
    put<u8*>(prev, kNext, next);
    // The neighbour's link is part of its checksummed bytes.
    seal(prev);
  } else {
    first_ = next;
  }
  if (next) {
    put<u8*>(next, kPrev, prev);
    seal(next);
  } else {
    last_ = prev;
  }
  --count_;
  wipe_and_free(h);
}

// Gives the size asked for, without the header and guard word.
u32 Mem::get_mem_size(void* body) {
  if (!body) err.fatal("Error: Mem::get_mem_size().");
  u8* h = header_of(body);
  if (!header_ok(h) || !tail_ok(h)) err.fatal("Error: Mem::get_mem_size().");
  return size_of(h);
}

void Mem::set_host_obj(void* body, u32 owner, const char* path, int line) {
  if (!body) return;
  u8* h = header_of(body);
  if (!header_ok(h)) err.fatal("Mem::set_host_obj - Memory Underwritten, File name:%s, line no.:%d\n", path, line);
  if (!tail_ok(h)) err.fatal("Mem::set_host_obj - Memory Overwritten, File name:%s, line no.:%d\n", path, line);
  // The owner lies within the checksummed bytes, so the header is sealed again.
  put<u32>(h, kOwner, owner);
  seal(h);
}

// Saves the first old_size bytes aside and puts them back if the block has moved. The body must
// hold at least that many bytes.
void* Mem::resize_keep(void* body, u32 old_size, u32 new_size, const char* path, int line) {
  if (new_size == 0 || !body || new_size <= old_size) return resize(body, new_size, path, line);
  // Asks for at least one byte because malloc(0) may return null, which would look like a failure.
  void* tmp = std::malloc(old_size ? old_size : 1);
  if (!tmp) err.out_of_memory();
  std::memcpy(tmp, body, old_size);
  void* moved = resize(body, new_size, path, line);
  if (moved != body) std::memcpy(moved, tmp, old_size);
  std::free(tmp);
  return moved;
}

#else  // KV_PLAIN_HEAP

// Sanitizer builds: every block is a plain allocation that ends where its body
// ends, so that an overrun of even one byte is reported where it happens
// instead of landing in a guard word that is checked only at release. The
// size sits in a small header before the body.
namespace {
// The size is at offset 0 and the mark at 4; 16 bytes keep the body at malloc's usual 64-bit
// alignment.
constexpr size_t kPlainHeader = 16;
constexpr u32 kPlainMagic = 0x504C4E48;

u8* plain_header(void* body, const char* path, int line) {
  u8* h = static_cast<u8*>(body) - kPlainHeader;
  if (get<u32>(h, 4) != kPlainMagic) err.fatal("Mem - not a heap block, File name:%s, line no.:%d\n", path, line);
  return h;
}
}  // namespace

// Returns the body, unlike the guarded version, so add and add_clear pass it on unchanged.
u8* Mem::allocate(u32 size, const char*, int, u8 fill) {
  // The same sizes as the guarded heap's are refused.
  if (size_t(size) > size_t(0xFFFFFFFFu) - Mem::kOverhead) err.out_of_memory();
  u8* h = static_cast<u8*>(std::malloc(kPlainHeader + size));
  if (!h) err.out_of_memory();
  put<u32>(h, 0, size);
  put<u32>(h, 4, kPlainMagic);
  std::memset(h + kPlainHeader, fill, size);
  ++count_;
  return h + kPlainHeader;
}

void Mem::link_last(u8*) {}

void* Mem::add(u32 size, const char* path, int line) { return allocate(size, path, line, 0xEE); }

void* Mem::add_clear(u32 size, const char* path, int line) { return allocate(size, path, line, 0x00); }

void* Mem::resize(void* body, u32 new_size, const char* path, int line) {
  if (new_size == 0) {
    if (body) del(body, path, line);
    return nullptr;
  }
  if (!body) return add(new_size, path, line);
  u32 old_size = get<u32>(plain_header(body, path, line), 0);
  if (new_size == old_size) return body;
  // The new block exists before the old one goes, so count_ ends unchanged. Growth here is filled
  // with 0xEE.
  u8* moved = allocate(new_size, path, line, 0xEE);
  std::memcpy(moved, body, old_size < new_size ? old_size : new_size);
  del(body, path, line);
  return moved;
}

void Mem::del(void* body, const char* path, int line) {
  if (!body) err.fatal("Mem::del - Free value not found, File name:%s, line no.:%d\n", path, line);
  u8* h = plain_header(body, path, line);
  // Removes the mark so the header no longer describes a live block.
  put<u32>(h, 4, 0);
  std::free(h);
  --count_;
}

u32 Mem::get_mem_size(void* body) {
  if (!body) err.fatal("Error: Mem::get_mem_size().");
  return get<u32>(plain_header(body, "", 0), 0);
}

// The owner is not stored; the call only checks that the pointer is a heap block.
void Mem::set_host_obj(void* body, u32, const char* path, int line) {
  if (body) plain_header(body, path, line);
}

// resize already copies the old contents, so the old size is not needed.
void* Mem::resize_keep(void* body, u32, u32 new_size, const char* path, int line) {
  return resize(body, new_size, path, line);
}

#endif  // KV_PLAIN_HEAP
