#include <gtest/gtest.h>

#include <cstring>

#include "core/err.h"
#include "core/mem.h"
#include "support/test_support.h"

namespace {

// The checksum shifted bit by bit, as it was before it used a table.
u8 crc8_bit_by_bit(const u8* p, u32 length) {
  if (length == 0) return 0;
  u32 rem = p[0];
  auto shift_in = [&](u8 byte) {
    rem = (rem << 8) | byte;
    for (int bit = 15; bit >= 8; --bit)
      if (rem & (1u << bit)) rem ^= 0x14Bu << (bit - 8);
  };
  for (u32 i = 1; i < length; ++i) shift_in(p[i]);
  shift_in(0);
  return u8(rem);
}

}  // namespace

TEST(Mem, Crc8CheckValue) {
  EXPECT_EQ(mem_crc8("123456789", 9), 0x91);
  EXPECT_EQ(mem_crc8("", 0), 0);
  // Every pair of bytes, and longer runs of a header's length and more.
  for (u32 i = 0; i < 65536; ++i) {
    const u8 pair[2] = {u8(i >> 8), u8(i)};
    ASSERT_EQ(mem_crc8(pair, 1), crc8_bit_by_bit(pair, 1)) << i;
    ASSERT_EQ(mem_crc8(pair, 2), crc8_bit_by_bit(pair, 2)) << i;
  }
  u8 run[200];
  u32 x = 12345;
  for (u32 length : {3u, 38u, 39u, 200u})
    for (int round = 0; round < 50; ++round) {
      for (u8& b : run) b = u8((x = x * 1103515245u + 12345u) >> 16);
      ASSERT_EQ(mem_crc8(run, length), crc8_bit_by_bit(run, length)) << length;
    }
}

TEST(Mem, AddFillsAndDelReleases) {
  u32 before = mem.block_count();
  auto* a = static_cast<u8*>(MEM_ADD(8));
  auto* b = static_cast<u8*>(MEM_ADD_CLEAR(8));
  auto* z = MEM_ADD(0);  // size 0: the tail guard follows the header directly
  EXPECT_EQ(mem.block_count(), before + 3);
  EXPECT_EQ(a[0], 0xEE);
  EXPECT_EQ(b[7], 0x00);
  EXPECT_EQ(mem.get_mem_size(b), 8u);
  MEM_DEL(b);  // from the middle of the list
  MEM_DEL(z);
  MEM_DEL(a);
  EXPECT_EQ(mem.block_count(), before);
}

TEST(Mem, ResizeKeepsContentsAndPlace) {
  auto* a = static_cast<u8*>(MEM_ADD(4));
  std::memcpy(a, "abcd", 4);
  EXPECT_EQ(MEM_RESIZE(a, 4), a);  // same size: same address
  auto* b = static_cast<u8*>(MEM_RESIZE(a, 2));
  EXPECT_EQ(std::memcmp(b, "ab", 2), 0);
  auto* c = static_cast<u8*>(MEM_RESIZE(b, 100));
  EXPECT_EQ(std::memcmp(c, "ab", 2), 0);
  EXPECT_EQ(mem.get_mem_size(c), 100u);
  EXPECT_EQ(MEM_RESIZE(c, 0), nullptr);  // size 0 releases
  EXPECT_EQ(MEM_RESIZE(nullptr, 0), nullptr);
  void* d = MEM_RESIZE(nullptr, 3);
  MEM_DEL(d);
}

TEST(Mem, ResizeOfTheOnlyBlockReplacesFirstAndLast) {
  // Blocks made by other tests' globals may exist; an empty list is not
  // needed: resizing the newest block replaces the last field, and a block
  // resized again afterwards must still be found by its neighbours.
  void* a = MEM_ADD(1);
  void* b = MEM_ADD(1);
  a = MEM_RESIZE(a, 64);
  b = MEM_RESIZE(b, 64);
  MEM_DEL(a);
  MEM_DEL(b);
}

TEST(Mem, DamageIsReportedWithTheCallersPlace) {
  if (!Mem::kGuarded) GTEST_SKIP() << "plain heap blocks carry no guards";
  auto* a = static_cast<u8*>(MEM_ADD(8));
  a[8] = 0;  // one byte past the end
  EXPECT_FATAL(mem.del(a, "over.cpp", 12), "Mem::del - Memory Overwritten, File name:over.cpp, line no.:12");
  EXPECT_FATAL(mem.resize(a, 4, "over.cpp", 13), "Mem::resize - Memory Overwritten");
  a[8] = 0x21;  // repair the guard so the block can go

  a[-20] ^= 1;  // inside the header
  EXPECT_FATAL(mem.del(a, "under.cpp", 7), "Mem::del - Memory Underwritten, File name:under.cpp, line no.:7");
  a[-20] ^= 1;
  MEM_DEL(a);

  EXPECT_FATAL(mem.del(nullptr, "null.cpp", 3), "Mem::del - Free value not found, File name:null.cpp, line no.:3");
}

TEST(Mem, CopiedHeaderFailsTheAddressCheck) {
  if (!Mem::kGuarded) GTEST_SKIP() << "plain heap blocks carry no header";
  auto* a = static_cast<u8*>(MEM_ADD(16));
  const u8* original = a - Mem::kHeaderSize;
  auto* room = static_cast<u8*>(MEM_ADD(16 + Mem::kOverhead + 16));
  // Place the copy where the low address byte differs from the original's.
  u8* copy = room;
  while (u8(reinterpret_cast<uintptr_t>(copy)) == u8(reinterpret_cast<uintptr_t>(original))) ++copy;
  std::memcpy(copy, original, Mem::kHeaderSize + 16 + 4);
  EXPECT_FATAL(mem.del(copy + Mem::kHeaderSize, "copy.cpp", 1), "Memory Underwritten");
  MEM_DEL(room);
  MEM_DEL(a);
}

TEST(Mem, SizeNearTheLimitIsOutOfMemoryNotAShortBlock) {
  EXPECT_FATAL(MEM_ADD(0xFFFFFFF0u), "Insufficient Memory, execution interrupt.");
}
