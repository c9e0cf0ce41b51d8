// Rectangle lists: the set operations keep cells without overlap, equality
// compares cell sequences, optimize joins, and the saved form round-trips
// and refuses blocks that do not hold their count.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/file.h"
#include "game/rect_list.h"
#include "platform/bytes.h"
#include "support/test_support.h"

namespace {

std::vector<Rect> rects_of(const RectList& l) {
  std::vector<Rect> out;
  for (i32 i = 1; i <= l.count(); ++i) out.push_back(l[i]);
  return out;
}

bool no_overlaps(const RectList& l) {
  for (i32 i = 1; i <= l.count(); ++i)
    for (i32 j = i + 1; j <= l.count(); ++j)
      if (Rect::overlaps(l[i], l[j])) return false;
  return true;
}

TEST(RectList, SubtractingTheMiddleCellLeavesColumnsAndTwoCells) {
  RectList l(Rect{0, 0, 2, 2});
  l.subtract(Rect{1, 1, 1, 1});
  std::vector<Rect> got = rects_of(l);
  ASSERT_EQ(got.size(), 4u);
  for (Rect want : {Rect{0, 0, 0, 2}, Rect{2, 0, 2, 2}, Rect{1, 0, 1, 0}, Rect{1, 2, 1, 2}})
    EXPECT_NE(std::find(got.begin(), got.end(), want), got.end()) << want.x1 << "," << want.y1;
  EXPECT_EQ(l.area(), 8);
  EXPECT_TRUE(no_overlaps(l));
}

TEST(RectList, SubtractingHalvesAndCovers) {
  RectList l(Rect{0, 0, 9, 4});
  l.subtract(Rect{0, 0, 4, 4});
  ASSERT_EQ(l.count(), 1);
  EXPECT_EQ(l[1], (Rect{5, 0, 9, 4}));
  l.subtract(Rect{-10, -10, 20, 20});
  EXPECT_EQ(l.count(), 0);
  EXPECT_EQ(l.capacity(), 0);  // the last rectangle clears the block
  // A strip at the 16-bit limit is empty rather than wrapped.
  RectList edge(Rect{-32768, 0, 0, 0});
  edge.subtract(Rect{-32768, 0, -1, 0});
  ASSERT_EQ(edge.count(), 1);
  EXPECT_EQ(edge[1], (Rect{0, 0, 0, 0}));
}

TEST(RectList, AddKeepsCellsOnceAndCovers) {
  RectList l;
  l.add(Rect{0, 0, 3, 3});
  l.add(Rect{2, 2, 5, 5});  // overlaps four cells
  EXPECT_EQ(l.area(), 16 + 16 - 4);
  EXPECT_TRUE(no_overlaps(l));
  i64 before = l.area();
  l.add(Rect{1, 1, 2, 2});
  EXPECT_EQ(l.area(), before);
  EXPECT_TRUE(RectList::covers(Rect{1, 1, 2, 2}, l));
  EXPECT_FALSE(RectList::covers(Rect{5, 5, 6, 6}, l));
  EXPECT_TRUE(l.all_inside(Rect{0, 0, 5, 5}));
  EXPECT_FALSE(l.all_inside(Rect{0, 0, 4, 5}));
  EXPECT_TRUE(RectList().all_inside(Rect{}));

  RectList a(Rect{0, 0, 1, 1}), b(Rect{1, 0, 2, 0});
  EXPECT_EQ((a + b).area(), 5);
  EXPECT_EQ((a - b).area(), 3);
  EXPECT_EQ(a.area(), 4);  // the operators work on copies
  a.add(a);
  EXPECT_EQ(a.area(), 4);
  a.subtract(a);
  EXPECT_EQ(a.count(), 0);
}

// covers sums overlaps instead of adding to a copy: the same answers as the
// copy, for lists made by add and for raw appends that overlap, with cells,
// blocks, empty rectangles and rectangles strictly inside a member.
TEST(RectList, CoversAnswersAsAddingToACopyDoes) {
  auto by_copy = [](const Rect& r, const RectList& list) {
    RectList copy(list);
    const i64 before = copy.area();
    copy.add(r);
    return copy.area() == before;
  };
  u32 seed = 12345;
  auto next = [&](i32 n) {
    seed = seed * 1103515245u + 12345u;
    return i32((seed >> 16) % u32(n));
  };
  auto some_rect = [&](i32 span, i32 most) {
    const i32 x = next(span), y = next(span);
    return Rect{i16(x), i16(y), i16(x + next(most)), i16(y + next(most))};
  };
  i32 covered = 0, not_covered = 0;
  for (i32 trial = 0; trial < 400; ++trial) {
    RectList list;
    const bool raw = trial % 2 == 1;
    for (i32 k = 0, n = 1 + next(12); k < n; ++k) {
      const Rect q = some_rect(24, 10);
      raw ? list.append(q) : list.add(q);
    }
    for (i32 k = 0; k < 30; ++k) {
      Rect r = some_rect(30, k % 3 == 0 ? 1 : 6);
      if (k == 29) r = Rect{5, 5, 4, 4};  // empty
      const bool want = by_copy(r, list);
      (want ? covered : not_covered) += 1;
      ASSERT_EQ(RectList::covers(r, list), want) << "trial " << trial << " rect " << r.x1 << "," << r.y1 << "," << r.x2
                                                 << "," << r.y2 << (raw ? " (appended)" : "");
    }
  }
  // Both answers came up often.
  EXPECT_GT(covered, 1000);
  EXPECT_GT(not_covered, 1000);
}

TEST(RectList, AreaSumsBeyond32Bits) {
  RectList l(Rect{-32768, -32768, 32767, 32767});
  EXPECT_EQ(l.area(), i64(65536) * 65536);
  EXPECT_TRUE(RectList::covers(Rect{0, 0, 5, 5}, l));
}

TEST(RectList, EqualityComparesCellSequences) {
  RectList whole(Rect{0, 0, 1, 1});
  RectList same(Rect{0, 0, 1, 1});
  EXPECT_TRUE(whole == same);
  RectList split;  // the same cells as two columns, in another order
  split.append(1, 0, 1, 1);
  split.append(0, 0, 0, 1);
  RectList rows;
  rows.append(0, 0, 1, 0);
  rows.append(0, 1, 1, 1);
  EXPECT_EQ(split.area(), whole.area());
  EXPECT_TRUE(split == whole);  // expanded column by column, as the whole one
  EXPECT_TRUE(rows != whole);   // the same cells row by row
  EXPECT_TRUE(rows != split);
  EXPECT_TRUE(RectList(Rect{0, 0, 0, 0}) != RectList(Rect{1, 1, 1, 1}));
  EXPECT_TRUE(RectList() == RectList());
}

TEST(RectList, OptimizeJoinsABlockOfCells) {
  RectList l;
  l.append(1, 1, 1, 1);
  l.append(0, 0, 0, 0);
  l.append(1, 0, 1, 0);
  l.append(0, 1, 0, 1);
  l.optimize();
  ASSERT_EQ(l.count(), 1);
  EXPECT_EQ(l[1], (Rect{0, 0, 1, 1}));

  // An L of three cells stays two rectangles with its cells.
  RectList ell;
  ell.append(0, 0, 0, 0);
  ell.append(1, 0, 1, 0);
  ell.append(0, 1, 0, 1);
  ell.optimize();
  EXPECT_EQ(ell.count(), 2);
  EXPECT_EQ(ell.area(), 3);
  EXPECT_TRUE(no_overlaps(ell));
}

TEST(RectList, GrowsAndShrinksInSteps) {
  RectList l;
  l.append(0, 0, -1, 0);  // empty: not appended
  EXPECT_EQ(l.count(), 0);
  for (i16 i = 0; i < 700; ++i) l.append(i, 0, i, 0);
  EXPECT_EQ(l.capacity(), 768);
  l.remove_at(0);
  l.remove_at(701);
  EXPECT_EQ(l.count(), 700);
  l.remove_at(1);
  EXPECT_EQ(l[1], (Rect{699, 0, 699, 0}));  // the last moves into place
  while (l.count() > 257) l.remove_at(1);
  EXPECT_EQ(l.capacity(), 768);  // 511 spare
  l.remove_at(1);
  EXPECT_EQ(l.capacity(), 256);  // 512 spare: shrunk to the count
  RectList copy(l);
  EXPECT_EQ(copy.capacity(), 256);
  EXPECT_TRUE(copy == l);
  copy = RectList();
  EXPECT_EQ(copy.count(), 0);
}

class RectListFile : public ::testing::Test {
 protected:
  std::string path = kvtest::fresh_dir("rect_list") + "/areas.bin";

  void write_bytes(const ByteWriter& w) {
    kvtest::write_file(path, std::vector<unsigned char>(w.data(), w.data() + w.size()));
  }
};

TEST_F(RectListFile, WriteThenReadRoundTrips) {
  RectList l;
  l.append(-5, 2, 7, 9);
  l.append(100, -300, 32767, -200);
  {
    File f;
    ASSERT_TRUE(f.create(path.c_str(), 0));
    EXPECT_TRUE(l.write(f));
    EXPECT_TRUE(RectList().write(f));
  }
  EXPECT_EQ(kvtest::read_file(path).size(), 4u + 16 + 4);
  File f;
  ASSERT_TRUE(f.open(path.c_str(), 0));
  RectList back, empty(Rect{1, 1, 1, 1});
  ASSERT_TRUE(back.read(f));
  EXPECT_EQ(rects_of(back), rects_of(l));
  EXPECT_EQ(back.capacity(), 2 + 256);
  ASSERT_TRUE(empty.read(f));
  EXPECT_EQ(empty.count(), 0);
}

TEST_F(RectListFile, BadCountsAreRefusedAndLeaveTheListEmpty) {
  struct Case {
    i32 count;
    int rects_written;
  } cases[] = {{1000, 2}, {-1, 0}, {3, 2}, {0x20000001, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    ByteWriter w;
    w.put(c.count);
    for (int i = 0; i < c.rects_written; ++i) w.put(i16(i)), w.put(i16(0)), w.put(i16(i)), w.put(i16(0));
    write_bytes(w);
    File f;
    ASSERT_TRUE(f.open(path.c_str(), 0));
    RectList l(Rect{0, 0, 4, 4});
    EXPECT_FALSE(l.read(f));
    EXPECT_EQ(l.count(), 0);
    EXPECT_EQ(l.area(), 0);
  }
}

}  // namespace
