/*
 * Checks that heap-backed buffers and the bitmap types keep their sizes, contents and addresses
 * right. Blocks are counted by the shared heap mem, so a test notes mem.block_count() first and
 * compares it again once its objects are gone; a leaked block shows up as a difference. A bitmap
 * is one block with a 4-byte header ahead of its pixels, so the expected sizes and pixel offsets
 * include that 4.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/bitmap.h"
#include "core/blob.h"
#include "core/err.h"
#include "core/mem.h"
#include "support/test_support.h"

TEST(Blob, OwnsItsBlockThroughTheHeap) {
  u32 before = mem.block_count();
  { Blob empty; }  // nothing to free
  EXPECT_EQ(mem.block_count(), before);
  {
    Blob a(5);
    EXPECT_EQ(mem.block_count(), before + 1);
    EXPECT_EQ(mem.get_mem_size(a.data), 5u);
    std::memcpy(a.data, "abcde", 5);

    Blob b(a);
    EXPECT_NE(b.data, a.data);
    EXPECT_EQ(std::memcmp(b.data, "abcde", 5), 0);
    b.resize(8);  // contents kept as far as they fit
    EXPECT_EQ(b.size, 8u);
    EXPECT_EQ(std::memcmp(b.data, "abcde", 5), 0);
    b.resize(2);
    EXPECT_EQ(std::memcmp(b.data, "ab", 2), 0);

    Blob c;
    c.assign(a);
    EXPECT_EQ(c.size, 5u);
    EXPECT_EQ(std::memcmp(c.data, "abcde", 5), 0);
    c = c;  // assigning itself keeps the bytes
    EXPECT_EQ(std::memcmp(c.data, "abcde", 5), 0);
    c.assign(Blob());  // an empty one frees the block
    EXPECT_EQ(c.data, nullptr);
    EXPECT_EQ(c.size, 0u);
    // Two blocks are left, those of a and b; c gave its own back when it took the empty blob.
    EXPECT_EQ(mem.block_count(), before + 2);
  }
  EXPECT_EQ(mem.block_count(), before);
}

TEST(Bitmap, BlockSizesAndPixelAddresses) {
  EXPECT_EQ(Bitmap::size_for(5, 3), 19u);
  EXPECT_EQ(BitmapW::size_for(5, 3), 34u);
  EXPECT_EQ(BitmapT::size_for(5, 3), 49u);
  EXPECT_EQ(BitmapD::size_for(5, 3), 64u);
  EXPECT_EQ(BitmapM::size_for(3, 3), 6u);  // (9 + 7) / 8 + 4
  EXPECT_EQ(BitmapM::size_for(8, 1), 5u);
  // Sizes past 32 bits are kept, not wrapped.
  EXPECT_EQ(BitmapD::size_for(65535, 65535), 65535ull * 65535 * 4 + 4);

  u32 before = mem.block_count();
  BitmapT* t = BitmapT::create(300, 2);
  EXPECT_EQ(mem.get_mem_size(t), 1804u);
  const u8* head = t->block();
  // 300 is 0x012C, so head[0] holds 0x2C and head[1] holds 0x01.
  EXPECT_EQ(head[0] | head[1] << 8, 300);  // little-endian header
  EXPECT_EQ(head[2] | head[3] << 8, 2);
  EXPECT_EQ(t->width(), 300);
  EXPECT_EQ(t->height(), 2);
  EXPECT_EQ(t->size(), 1804u);
  EXPECT_EQ(t->row_bytes(), 900);
  EXPECT_EQ(t->pixel(7, 1) - head, 4 + (300 + 7) * 3);
  // The offset is 4 + (300 + 299) * 3 + 2 = 1803 in a block of 1804 bytes.
  t->pixel(299, 1)[2] = 0x5A;  // the last byte of the block
  MEM_DEL(t);

  Bitmap* b = Bitmap::create(4, 2);
  EXPECT_EQ(b->pixel(3, 1) - b->block(), 4 + 7);
  BitmapW* w = BitmapW::create(4, 2);
  EXPECT_EQ(w->pixel(1, 1) - w->block(), 4 + 5 * 2);
  EXPECT_EQ(w->row_bytes(), 8);
  BitmapD* d = BitmapD::create(4, 2);
  EXPECT_EQ(d->pixel(1, 1) - d->block(), 4 + 5 * 4);
  BitmapM* m = BitmapM::create(3, 3);
  EXPECT_EQ(m->size(), 6u);
  // The new size must fit the existing block: 2 by 1 needs (2 + 7) / 8 + 4 = 5 of the 6 bytes.
  m->init(2, 1);
  EXPECT_EQ(m->width(), 2);
  MEM_DEL(b);
  MEM_DEL(w);
  MEM_DEL(d);
  MEM_DEL(m);
  EXPECT_EQ(mem.block_count(), before);
}

TEST(Bitmap, SizesOutsideTheHeaderOrTheHeapAreRefused) {
  EXPECT_FATAL(Bitmap::create(65536, 1), "w <= 0xFFFF");
  EXPECT_FATAL(BitmapW::create(-1, 1), "w >= 0");
  // Both sides fit the header here, so the refusal comes from the heap, asked for 17,179,344,904
  // bytes.
  EXPECT_FATAL(BitmapD::create(65535, 65535), "Insufficient Memory");
}
