/*
 * Tests a store that hands out record numbers from 1 and grows by whole blocks, and a list that
 * reaches such numbered records by position. Freed numbers are reused before new ones are made.
 * Removing from the list shifts the positions behind it, while the records stay at their addresses
 * under their numbers.
 */
#include "path/block_array_b.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/mem.h"

namespace {

struct Record {
  u32 a, b;
};

TEST(BlockArrayB, NumbersRecordsAndAllocatesWholeBlocks) {
  BlockArrayB store(sizeof(Record), 2048);
  EXPECT_EQ(store.block_count(), 0u);
  Record first{7, 8};
  EXPECT_EQ(store.alloc(&first), 1u);
  EXPECT_EQ(store.block_count(), 1u);
  EXPECT_EQ(store.get_as<Record>(1)->b, 8u);
  auto* kept = store.get_as<Record>(1);
  for (u32 n = 2; n <= 2048; ++n) EXPECT_EQ(store.alloc(), n);
  EXPECT_EQ(store.block_count(), 1u);
  EXPECT_EQ(store.alloc(), 2049u);
  EXPECT_EQ(store.block_count(), 2u);
  // Records never move while the store grows.
  EXPECT_EQ(store.get_as<Record>(1), kept);
  EXPECT_EQ(store.get_as<Record>(2049)->a, 0u);
  EXPECT_EQ(store.get_count(), 2049u);
}

TEST(BlockArrayB, ReusesTheNewestFreedNumberFirst) {
  BlockArrayB store(sizeof(Record), 4);
  for (int i = 0; i < 10; ++i) store.alloc();
  Record marked{1, 2};
  store.set(5, &marked);
  store.free(5);
  store.free(9);
  // Freeing leaves the bytes; reuse fills the record again.
  EXPECT_EQ(store.get_as<Record>(5)->a, 1u);
  EXPECT_EQ(store.alloc(), 9u);
  EXPECT_EQ(store.alloc(), 5u);
  EXPECT_EQ(store.get_as<Record>(5)->a, 0u);
  EXPECT_EQ(store.alloc(), 11u);
  EXPECT_EQ(store.get_count(), 11u);
}

TEST(BlockArrayB, ClearRestartsNumberingInTheSameBlocks) {
  BlockArrayB store(sizeof(Record), 4);
  for (int i = 0; i < 9; ++i) store.alloc();
  store.free(3);
  void* first = store.get(1);
  u32 blocks = store.block_count(), heap_blocks = mem.block_count();
  store.clear();
  EXPECT_EQ(store.get_count(), 0u);
  EXPECT_EQ(store.alloc(), 1u);
  // Nine records at 4 to a block took 3 blocks, and these 12 fill them exactly, so no block is
  // added. The 1 just returned also shows that clear forgot the freed number 3, which would
  // otherwise have come first.
  for (int i = 0; i < 11; ++i) store.alloc();
  EXPECT_EQ(store.get(1), first);
  EXPECT_EQ(store.block_count(), blocks);
  EXPECT_EQ(mem.block_count(), heap_blocks);
  store.release();
  EXPECT_EQ(store.block_count(), 0u);
  EXPECT_EQ(store.alloc(), 1u);
}

TEST(BlockArrayBList, RemovingClosesPositionsAndTheNumberIsReused) {
  BlockArrayBList list(sizeof(Record), 8);
  for (u32 i = 1; i <= 3; ++i) {
    Record r{i, i * 10};
    EXPECT_EQ(list.add(&r), i);
  }
  u32 freed = list.number_at(2);
  void* third = list.get(3);
  list.remove(2);
  EXPECT_EQ(list.count(), 2u);
  EXPECT_EQ(list.get(2), third);
  EXPECT_EQ(list.get_as<Record>(2)->a, 3u);
  Record r{4, 40};
  // The new record goes to the end, position 3, although it takes over the number that position 2
  // had before the removal.
  EXPECT_EQ(list.add(&r), 3u);
  EXPECT_EQ(list.number_at(3), freed);
  EXPECT_EQ(list.get_as<Record>(3)->b, 40u);
  list.set(1, &r);
  EXPECT_EQ(list.get_as<Record>(1)->a, 4u);
}

TEST(BlockArrayBList, AddZeroedAppendsZeroRecords) {
  BlockArrayBList list(sizeof(Record), 4);
  Record ones{1, 1};
  for (int i = 0; i < 12; ++i) list.add(&ones);
  // Two freed records with old bytes are reused first: they come back zeroed.
  list.remove(12);
  list.remove(11);
  // Ten records are left, so the first new position is 11. Two of the four reuse freed records and
  // two are new.
  EXPECT_EQ(list.add_zeroed(4), 11u);
  EXPECT_EQ(list.count(), 14u);
  for (u32 p = 11; p <= 14; ++p) {
    EXPECT_EQ(list.get_as<Record>(p)->a, 0u) << p;
    EXPECT_EQ(list.get_as<Record>(p)->b, 0u) << p;
  }
  // Positions start at 1, so 0 can stand for nothing added.
  EXPECT_EQ(list.add_zeroed(0), 0u);
  list.clear();
  EXPECT_EQ(list.count(), 0u);
  EXPECT_EQ(list.add(), 1u);
  EXPECT_EQ(list.number_at(1), 1u);
}

}  // namespace
