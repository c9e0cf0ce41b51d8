// HeapArray: growth by its step on the debug heap, insertion and removal,
// records that hold arrays of their own; ObjectArray: stable record numbers
// and the reuse of emptied slots.
#include "core/heap_array.h"

#include <gtest/gtest.h>

#include "core/mem.h"
#include "core/object_array.h"

TEST(HeapArray, GrowsByItsStepOnOneHeapBlockAndGivesItBack) {
  const u32 blocks = mem.block_count();
  {
    HeapArray<i32> a(4);
    EXPECT_EQ(a.capacity(), 0);
    EXPECT_EQ(mem.block_count(), blocks);  // nothing until the first record
    for (i32 i = 0; i < 5; ++i) a.push_back(i * 10);
    EXPECT_EQ(a.size(), 5);
    EXPECT_EQ(a.capacity(), 8);  // 4, then 4 more
    EXPECT_EQ(mem.block_count(), blocks + 1);
    a.reserve(30);  // a larger need than one step is met at once
    EXPECT_EQ(a.capacity(), 30);
    a.reserve(31);
    EXPECT_EQ(a.capacity(), 34);
    EXPECT_EQ(mem.get_mem_size(a.data()), 34 * sizeof(i32));
    for (i32 i = 0; i < 5; ++i) EXPECT_EQ(a[i], i * 10);

    a.insert(0, -1);
    a.insert(6, 99);
    a.insert(3, a[1]);  // a record of the array itself
    EXPECT_EQ(std::vector<i32>(a.begin(), a.end()), (std::vector<i32>{-1, 0, 10, 0, 20, 30, 40, 99}));
    a.erase(0);
    a.erase(a.size() - 1);
    EXPECT_EQ(std::vector<i32>(a.begin(), a.end()), (std::vector<i32>{0, 10, 0, 20, 30, 40}));
    a.resize(8);
    EXPECT_EQ(a[7], 0);  // new records start zeroed
    a.clear();
    EXPECT_EQ(a.size(), 0);
    EXPECT_EQ(mem.block_count(), blocks + 1);  // the block stays for reuse
  }
  EXPECT_EQ(mem.block_count(), blocks);
}

TEST(HeapArray, RecordsHoldingArraysMoveWhole) {
  const u32 blocks = mem.block_count();
  {
    HeapArray<HeapArray<i32>> outer(1);
    for (i32 i = 0; i < 5; ++i) {
      HeapArray<i32>& inner = outer.emplace_back();
      for (i32 k = 0; k <= i; ++k) inner.push_back(i * 100 + k);
    }
    EXPECT_EQ(mem.block_count(), blocks + 6);  // the outer block and five inner ones
    for (i32 i = 0; i < 5; ++i) {
      ASSERT_EQ(outer[i].size(), i + 1);
      EXPECT_EQ(outer[i][i], i * 100 + i);
    }
    outer.erase(1);
    EXPECT_EQ(outer[1][0], 200);
    EXPECT_EQ(mem.block_count(), blocks + 5);
  }
  EXPECT_EQ(mem.block_count(), blocks);
}

namespace {
struct Cook {
  int id;
};
}  // namespace

TEST(ObjectArray, RecordNumbersStayAndEmptiedSlotsAreReused) {
  Cook a{1}, b{2}, c{3}, d{4}, e{5};
  ObjectArray<Cook> cooks(4);
  EXPECT_EQ(cooks.add(&a), 1);
  EXPECT_EQ(cooks.add(&b), 2);
  EXPECT_EQ(cooks.add(&c), 3);
  cooks.remove(2);
  cooks.remove(2);   // already empty: not queued twice
  cooks.remove(0);   // outside: nothing
  cooks.remove(99);  // outside: nothing
  EXPECT_TRUE(cooks.is_deleted(2));
  EXPECT_EQ(cooks[3], &c);  // the others keep their numbers
  EXPECT_EQ(cooks.size(), 3);
  EXPECT_EQ(cooks.live_count(), 2);

  std::vector<int> seen;
  cooks.for_each([&](i32 recno, Cook& cook) { seen.push_back(recno * 10 + cook.id); });
  EXPECT_EQ(seen, (std::vector<int>{11, 33}));

  EXPECT_EQ(cooks.add(&d), 2);  // the emptied slot, once
  EXPECT_EQ(cooks.add(&e), 4);
  EXPECT_EQ(cooks.get(2), &d);
  EXPECT_EQ(cooks.get(5), nullptr);
  EXPECT_EQ(cooks.get(-1), nullptr);

  // With a clock, an emptied slot waits out the reuse delay.
  i32 now = 100;
  ObjectArray<Cook> timed(4, 50);
  timed.slots().set_clock_i32(&now);
  timed.add(&a);
  timed.add(&b);
  timed.remove(1);
  now = 120;
  EXPECT_EQ(timed.add(&c), 3);
  now = 150;
  EXPECT_EQ(timed.add(&d), 1);
}
