#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "core/dyn_array.h"
#include "core/err.h"
#include "path/nav_mesh_set.h"
#include "path/spatial_index.h"
#include "support/test_support.h"

namespace {

constexpr SpatialKey key(u32 a, u32 b = 0) { return SpatialKey{a, b}; }

// Keys of a rectangle query, in report order.
std::vector<u32> query(SpatialIndex& index, i32 x1, i32 y1, i32 x2, i32 y2) {
  DynArray out(sizeof(SpatialKey), 8);
  i32 n = index.query_rect(out, x1, y1, x2, y2);
  std::vector<u32> keys;
  for (i32 i = 1; i <= n; ++i) keys.push_back(static_cast<SpatialKey*>(out.element_ptr(i))->a);
  return keys;
}

std::vector<u32> nearest(SpatialIndex& index, i32 x, i32 y, i32 k, i32 limit) {
  std::vector<SpatialKey> out(std::max(k, 1));
  i32 n = index.find_nearest(out.data(), x, y, k, limit);
  std::vector<u32> keys;
  for (i32 i = 0; i < n; ++i) keys.push_back(out[size_t(i)].a);
  return keys;
}

TEST(SpatialIndex, GridSizeAndCellRanges) {
  SpatialIndex index;
  index.init(95, 40, 10);
  EXPECT_EQ(index.columns(), 10);
  EXPECT_EQ(index.rows(), 4);
  i32 cx1, cy1, cx2, cy2;
  EXPECT_FALSE(index.cell_range(5, 5, 4, 5, cx1, cy1, cx2, cy2));
  // Wholly left of the area: column 0; beyond the right edge: the last column.
  ASSERT_TRUE(index.cell_range(-50, 15, -20, 15, cx1, cy1, cx2, cy2));
  EXPECT_EQ(cx1, 0);
  EXPECT_EQ(cx2, 0);
  EXPECT_EQ(cy1, 1);
  ASSERT_TRUE(index.cell_range(200, -3, 300, 400, cx1, cy1, cx2, cy2));
  EXPECT_EQ(cx1, 9);
  EXPECT_EQ(cx2, 9);
  EXPECT_EQ(cy1, 0);
  EXPECT_EQ(cy2, 3);
  u32 n = index.add(key(1), -50, 0, -20, 5);
  EXPECT_EQ(index[n].cx2, 0);
  EXPECT_EQ(query(index, 0, 0, 0, 5), std::vector<u32>{});  // in column 0, yet not overlapping
  EXPECT_EQ(query(index, -30, 0, -30, 0), std::vector<u32>{1});

  EXPECT_EQ(index.cell_at(0, 0).head, n);
  EXPECT_EQ(index.cell_at(1, 0).head, 0u);
  EXPECT_TRUE(index[n].has_key(key(1)));
  EXPECT_TRUE(index[n].lacks_key(key(1, 1)));
  EXPECT_EQ(SpatialIndex::accept_all(3, 4), 1);

  // Degenerate sizes still give a grid.
  index.init(0, 0, 0);
  EXPECT_EQ(index.cell_size(), 1);
  EXPECT_EQ(index.columns(), 1);
  EXPECT_EQ(index.rows(), 1);
  EXPECT_EQ(index.add(key(2), 5, 5, 6, 6), 1u);
  EXPECT_EQ(query(index, 0, 0, 9, 9), std::vector<u32>{2});
}

TEST(SpatialIndex, MalformedRectanglesAndAnEmptyIndex) {
  SpatialIndex index;
  EXPECT_EQ(index.add(key(1), 0, 0, 1, 1), 0u);  // no grid yet
  index.init(100, 100, 10);
  EXPECT_EQ(index.add(key(1), 5, 0, 4, 1), 0u);
  EXPECT_EQ(index.add(key(1), 0, 5, 1, 4), 0u);
  index.add(key(1), 0, 0, 1, 1);
  EXPECT_EQ(query(index, 9, 9, 0, 0), std::vector<u32>{});
  // A malformed new rectangle leaves the entry alone.
  index.update_entry(1, 50, 50, 40, 60);
  EXPECT_EQ(query(index, 0, 0, 1, 1), std::vector<u32>{1});
}

TEST(SpatialIndex, AnEntryOverSixCellsIsReportedOnce) {
  SpatialIndex index;
  index.init(100, 100, 10);
  u32 n = index.add(key(7, 9), 15, 15, 35, 28);  // columns 1..3, rows 1..2
  EXPECT_EQ(index[n].cx1, 1);
  EXPECT_EQ(index[n].cx2, 3);
  EXPECT_EQ(index[n].cy2, 2);
  index.add(key(8), 0, 0, 99, 99);  // every cell
  EXPECT_EQ(query(index, 0, 0, 99, 99), (std::vector<u32>{8, 7}));
  EXPECT_EQ(query(index, 30, 25, 60, 60), (std::vector<u32>{7, 8}));

  // The output takes as many leading bytes of the record as its elements hold.
  DynArray whole(sizeof(SpatialEntry), 4);
  ASSERT_EQ(index.query_rect(whole, 20, 20, 20, 20), 2);
  auto* first = static_cast<SpatialEntry*>(whole.element_ptr(1));
  EXPECT_EQ(first->key, key(7, 9));
  EXPECT_EQ(first->x2, 35);
}

TEST(SpatialIndex, RemovedNumbersAreReusedAndRemovedEntriesAreFatal) {
  SpatialIndex index;
  index.init(100, 100, 10);
  u32 a = index.add(key(1), 0, 0, 5, 5);
  u32 b = index.add(key(2), 0, 0, 5, 5);
  index.remove(key(1), 0, 0, 5, 5);
  EXPECT_TRUE(index.is_deleted(a));
  EXPECT_FALSE(index.is_deleted(b));
  EXPECT_TRUE(index.is_deleted(0));
  EXPECT_TRUE(index.is_deleted(99));
  EXPECT_FATAL(index[a], "SpatialIndex::operator[]");
  EXPECT_FATAL(index[7], "SpatialIndex::operator[]");
  EXPECT_EQ(index.add(key(3), 50, 50, 60, 60), a);
  EXPECT_EQ(query(index, 0, 0, 99, 99), (std::vector<u32>{2, 3}));
}

TEST(SpatialIndex, RemoveLooksInTheFirstCellOnly) {
  SpatialIndex index;
  index.init(100, 100, 10);
  index.add(key(1), 25, 25, 28, 28);
  index.add(key(1), 65, 65, 68, 68);
  // Cell (0, 0) holds no entry of the key: nothing goes.
  index.remove(key(1), 5, 5, 28, 28);
  EXPECT_EQ(query(index, 0, 0, 99, 99).size(), 2u);
  index.remove(key(1), 22, 22, 99, 99);
  EXPECT_EQ(query(index, 0, 0, 99, 99), std::vector<u32>{1});
  EXPECT_EQ(query(index, 60, 60, 70, 70), std::vector<u32>{1});
  // A malformed rectangle removes every entry of the key.
  index.add(key(1), 5, 5, 6, 6);
  index.add(key(2), 5, 5, 6, 6);
  index.remove(key(1), 1, 1, 0, 0);
  EXPECT_EQ(query(index, 0, 0, 99, 99), std::vector<u32>{2});
}

TEST(SpatialIndex, MovesKeepEveryCellListIntact) {
  SpatialIndex index;
  index.init(100, 100, 10);
  for (u32 k = 1; k <= 4; ++k) index.add(key(k), 10, 10, 25, 15);  // cells (1..2, 1)
  // Within the same cells: only the rectangle changes.
  index.move(key(2), 10, 10, 25, 15, 12, 11, 29, 19);
  EXPECT_EQ(query(index, 10, 10, 29, 19), (std::vector<u32>{1, 2, 3, 4}));
  EXPECT_EQ(query(index, 26, 16, 29, 19), std::vector<u32>{2});
  // To other cells, found through the old rectangle's first cell.
  index.move(key(3), 10, 10, 25, 15, 70, 70, 95, 95);
  EXPECT_EQ(query(index, 10, 10, 29, 19), (std::vector<u32>{1, 2, 4}));
  EXPECT_EQ(query(index, 80, 80, 80, 80), std::vector<u32>{3});
  // A wrong old rectangle falls back to the key's highest entry.
  index.add(key(4), 0, 0, 1, 1);
  index.move(key(4), 50, 50, 50, 50, 40, 40, 41, 41);
  EXPECT_EQ(query(index, 40, 40, 41, 41), std::vector<u32>{4});
  EXPECT_EQ(query(index, 0, 0, 1, 1), std::vector<u32>{});
  EXPECT_EQ(query(index, 10, 10, 29, 19), (std::vector<u32>{1, 2, 4}));
}

// Random adds, moves and removes against a plain list of rectangles.
TEST(SpatialIndex, QueriesMatchAPlainScan) {
  std::mt19937 rng(5);
  auto coord = [&] { return i32(rng() % 140) - 20; };
  SpatialIndex index;
  index.init(100, 80, 7);
  std::map<u32, std::array<i32, 4>> live;  // entry number -> rectangle
  for (int step = 0; step < 1500; ++step) {
    i32 x1 = coord(), y1 = coord(), x2 = x1 + i32(rng() % 40), y2 = y1 + i32(rng() % 40);
    u32 op = rng() % 4;
    if (op == 0 && !live.empty()) {
      auto it = std::next(live.begin(), long(rng() % live.size()));
      index.remove_entry(it->first);
      live.erase(it);
    } else if (op == 1 && !live.empty()) {
      auto it = std::next(live.begin(), long(rng() % live.size()));
      index.update_entry(it->first, x1, y1, x2, y2);
      it->second = {x1, y1, x2, y2};
    } else {
      u32 n = index.add(key(0), x1, y1, x2, y2);
      live[n] = {x1, y1, x2, y2};
    }
    i32 qx = coord(), qy = coord(), qw = i32(rng() % 60), qh = i32(rng() % 60);
    DynArray out(sizeof(SpatialEntry), 16);
    i32 count = index.query_rect(out, qx, qy, qx + qw, qy + qh);
    std::vector<u32> got, want;
    for (i32 i = 1; i <= count; ++i) got.push_back(static_cast<SpatialEntry*>(out.element_ptr(i))->slot);
    for (auto& [n, r] : live)
      if (rect_overlap(r[0], r[1], r[2], r[3], qx, qy, qx + qw, qy + qh)) want.push_back(n);
    std::sort(got.begin(), got.end());
    ASSERT_EQ(got, want) << "step " << step;
  }
}

TEST(SpatialIndex, NearestKeepsTheKBestInTheOrderFound) {
  SpatialIndex index;
  index.init(100, 100, 10);
  index.add(key(1), 55, 50, 56, 51);  // gap 5
  index.add(key(2), 53, 50, 54, 50);  // gap 3
  index.add(key(3), 50, 53, 50, 53);  // gap 3
  EXPECT_EQ(nearest(index, 50, 50, 2, 0), (std::vector<u32>{2, 3}));
  EXPECT_EQ(nearest(index, 50, 50, 5, 0), (std::vector<u32>{2, 3, 1}));
  EXPECT_EQ(nearest(index, 50, 50, 0, 0), std::vector<u32>{});
  EXPECT_EQ(nearest(index, 50, 50, -1, 0), std::vector<u32>{});
  EXPECT_EQ(nearest(index, 50, 50, 5, 4), (std::vector<u32>{2, 3}));
  // Inside a rectangle the gap is 0.
  index.add(key(4), 40, 40, 60, 60);
  EXPECT_EQ(nearest(index, 50, 50, 1, 0), std::vector<u32>{4});
}

TEST(SpatialIndex, NearestLooksTwoCellsAroundAtMost) {
  SpatialIndex index;
  index.init(100, 100, 10);
  index.add(key(1), 75, 50, 75, 50);  // two cells right: gap 25
  index.add(key(2), 85, 50, 85, 50);  // three cells right: never seen from (50, 50)
  index.add(key(3), 50, 30, 50, 30);  // two cells down: gap 20
  index.add(key(4), 10, 35, 90, 36);  // across the grid two rows down: gap 14
  EXPECT_EQ(nearest(index, 50, 50, 9, 0), (std::vector<u32>{4, 3, 1}));
  // A limit below a ring's reach ends the search before it.
  EXPECT_EQ(nearest(index, 50, 50, 9, 9), std::vector<u32>{});
  EXPECT_EQ(nearest(index, 50, 50, 9, 15), std::vector<u32>{4});
  // A point off the area searches around its border cell.
  EXPECT_EQ(nearest(index, 150, 50, 9, 0), (std::vector<u32>{4, 2, 1}));
}

TEST(NavMeshSet, PlacementsAreKeptOncePerPairAndUpToTheCapacity) {
  NavMeshSet set;
  auto* a = reinterpret_cast<NavMesh*>(0x1000);
  auto* b = reinterpret_cast<NavMesh*>(0x2000);
  BoundBox box;
  box.min = Vector3{-10, -20, 0};
  box.max = Vector3{90, 80, 5};
  EXPECT_TRUE(set.add(a, b, 7, -3, box));
  EXPECT_TRUE(set.add(a, b, 100, 100, box));
  ASSERT_EQ(set.count, 1);
  EXPECT_EQ(set.entries[0].origin_x, 7);
  EXPECT_EQ(set.entries[0].origin_fy, -3.0f);
  EXPECT_EQ(set.entries[0].origin_fz, 0.0f);
  EXPECT_EQ(set.entries[0].box.max.y, 80);
  EXPECT_EQ(find_placement_entry(set.entries, set.count, b), &set.entries[0]);
  EXPECT_EQ(find_placement_entry(set.entries, set.count, nullptr), nullptr);
  set.remove(b, a);  // the other order is another pair
  EXPECT_EQ(set.count, 1);
  set.remove(a, b);
  EXPECT_EQ(set.count, 0);
  EXPECT_EQ(find_placement_entry(set.entries, set.count, a), nullptr);

  for (i32 i = 0; i < NavMeshSet::kCapacity; ++i)
    EXPECT_TRUE(set.add(a, reinterpret_cast<NavMesh*>(uintptr_t(0x10000 + i * 16)), i, 0, box));
  EXPECT_FALSE(set.add(b, b, 0, 0, box));
  EXPECT_EQ(set.count, NavMeshSet::kCapacity);
  // Removal moves the later entries down.
  set.remove(a, reinterpret_cast<NavMesh*>(uintptr_t(0x10000)));
  EXPECT_EQ(set.entries[0].origin_x, 1);
  EXPECT_EQ(set.count, NavMeshSet::kCapacity - 1);
  set.deinit();  // leaves the table alone
  EXPECT_EQ(set.count, NavMeshSet::kCapacity - 1);
  set.clear();
  EXPECT_EQ(set.count, 0);
}

TEST(NavMeshSet, TheGlobalTableStartsEmpty) { EXPECT_EQ(nav_mesh_set.count, 0); }

}  // namespace
