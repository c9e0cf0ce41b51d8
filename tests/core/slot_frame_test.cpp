// The slot frame of a saved array: the count in its width, deleted flags,
// type selectors, the record-number check and the free-slot queue.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/object_array.h"

namespace {

struct Slotted {
  i32 recno = 0;
  u16 kind = 1;
};

struct FrameArray {
  ObjectArray<Slotted> array{10};
  std::vector<std::unique_ptr<Slotted>> owned;

  i32 add(u16 kind = 1) {
    owned.push_back(std::make_unique<Slotted>());
    owned.back()->kind = kind;
    return owned.back()->recno = array.add(owned.back().get());
  }
  bool write(ByteWriter& w, const SlotFrame& f) const {
    return array.write_frame(
        w, f, [](const Slotted& s) { return s.kind; }, [&](const Slotted& s) { w.put_i32(s.recno); });
  }
  bool read(ByteReader& r, const SlotFrame& f) {
    return array.read_frame(
        r, f,
        [&](i32, u16 kind) -> Slotted* {
          owned.push_back(std::make_unique<Slotted>());
          owned.back()->kind = kind;
          owned.back()->recno = r.take_i32();
          return r.ok() ? owned.back().get() : nullptr;
        },
        [](const Slotted& s) { return s.recno; });
  }
};

constexpr SlotFrame kWide{4, true, 0, 0, 0};
constexpr SlotFrame kNarrow{2, false, 0, 0, 0};
constexpr SlotFrame kTyped{2, true, 2, 1, 5};

TEST(SlotFrame, EmptyArraysAreTheirCountAndAZeroTrailer) {
  FrameArray empty;
  ByteWriter w;
  ASSERT_TRUE(empty.write(w, kWide));
  EXPECT_EQ(w.bytes(), (std::vector<u8>{4, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  ByteWriter n;
  ASSERT_TRUE(empty.write(n, kNarrow));
  EXPECT_EQ(n.bytes(), (std::vector<u8>{0, 0, 0, 0, 0, 0}));
  FrameArray back;
  ByteReader r(w.data(), w.size());
  EXPECT_TRUE(back.read(r, kWide));
  EXPECT_EQ(back.array.size(), 0);
}

TEST(SlotFrame, TheQueueComesBackInOrderWithItsTimes) {
  for (const SlotFrame& f : {kWide, kNarrow, kTyped}) {
    FrameArray a;
    for (int i = 0; i < 6; ++i) a.add(u16(1 + i % 5));
    a.array.slots().remove_stamped(2, 700);
    a.array.slots().remove_stamped(5, 900);
    ByteWriter w;
    ASSERT_TRUE(a.write(w, f));
    FrameArray b;
    ByteReader r(w.data(), w.size());
    ASSERT_TRUE(b.read(r, f));
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_EQ(b.array.size(), 6);
    EXPECT_EQ(b.array.get(3)->kind, f.selector_width ? 3 : 0);
    ASSERT_EQ(b.array.slots().empty_count(), 2);
    EXPECT_EQ(b.array.slots().empty_slot(0)->deleted_at, 700u);
    EXPECT_EQ(b.array.slots().empty_slot(1)->slot, 5u);
    // The next objects take the queued slots as they would have before.
    std::vector<i32> before = {a.add(), a.add()}, after = {b.add(), b.add()};
    EXPECT_EQ(after, before);

    // All deleted: that many empty slots and the queue.
    FrameArray gone;
    for (int i = 0; i < 3; ++i) gone.add();
    for (i32 s : {3, 1, 2}) gone.array.remove(s);
    ByteWriter g;
    ASSERT_TRUE(gone.write(g, f));
    FrameArray back;
    ByteReader gr(g.data(), g.size());
    ASSERT_TRUE(back.read(gr, f));
    EXPECT_EQ(back.array.live_count(), 0);
    EXPECT_EQ(back.add(), gone.add());
  }
}

TEST(SlotFrame, DamagedFramesAreRefused) {
  FrameArray a;
  for (int i = 0; i < 4; ++i) a.add(2);
  a.array.remove(2);
  ByteWriter w;
  ASSERT_TRUE(a.write(w, kNarrow));
  const std::vector<u8> good = w.bytes();
  // count 4 | 0 rec1 | 1 | 0 rec3 | 0 rec4 | queue 1: slot 2, time 0
  auto with = [&](size_t at, std::vector<u8> bytes) {
    std::vector<u8> v = good;
    std::copy(bytes.begin(), bytes.end(), v.begin() + long(at));
    return v;
  };
  const size_t queue_slot = good.size() - 8;
  std::vector<std::vector<u8>> bad = {
      with(0, {0x30, 0}),                             // more slots than the data holds
      with(0, {0xFF, 0xFF}),                          // a negative count
      with(3, {2, 0, 0, 0}),                          // record 1 says 2
      with(queue_slot, {1}),                          // the queue names a live slot
      with(queue_slot, {9}),                          // beyond the count
      with(queue_slot, {0}),                          // slot 0
      std::vector<u8>(good.begin(), good.end() - 1),  // cut
  };
  std::vector<u8> twice = good;  // the same slot queued twice
  le::put(&twice[queue_slot - 4], u32(2));
  twice.insert(twice.end(), {2, 0, 0, 0, 0, 0, 0, 0});
  bad.push_back(twice);
  for (const std::vector<u8>& v : bad) {
    FrameArray b;
    ByteReader r(v.data(), v.size());
    EXPECT_FALSE(b.read(r, kNarrow));
  }
  // A selector out of range.
  FrameArray typed;
  typed.add(6);
  ByteWriter t;
  ASSERT_TRUE(typed.write(t, kTyped));
  FrameArray b;
  ByteReader r(t.data(), t.size());
  EXPECT_FALSE(b.read(r, kTyped));
  // Into an array that is not empty.
  ByteReader again(good.data(), good.size());
  EXPECT_FALSE(a.read(again, kNarrow));
}

TEST(SlotFrame, ACountItsWidthCannotHoldIsRefused) {
  FrameArray big;
  big.array.slots().add_zeroed(32768);
  ByteWriter w;
  EXPECT_FALSE(big.write(w, kNarrow));
  EXPECT_EQ(w.size(), 0u);
  EXPECT_TRUE(big.write(w, kWide));
}

}  // namespace
