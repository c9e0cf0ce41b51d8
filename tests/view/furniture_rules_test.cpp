// The furniture tools' geometry on its own: the turn a drag gives an item
// and a set, the set's rectangle and anchor by direction, where riders land
// on a turned piece (checked cell by cell against the turned footprint),
// the carried room's turn about the pointer and the corner drag.
#include <gtest/gtest.h>

#include <algorithm>

#include "view/furniture_rules.h"

namespace {

using namespace furniture;

TEST(ItemPlaceTurns, ADragTurnsAnItemAndASetHalfATurnApartAndDiagonalsKeepTheDirection) {
  const struct {
    i32 dx, dy;
    i8 current, item, set;
  } cases[] = {
      {0, 3, 0, 4, 0}, {0, -3, 2, 0, 4}, {3, 0, 0, 2, 6},   {-3, 0, 0, 6, 2}, {3, 1, 6, 2, 6},
      {2, 2, 6, 6, 6}, {2, -2, 4, 4, 4}, {-2, -2, 2, 2, 2}, {0, 0, 2, 2, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(item_turn(c.dx, c.dy, c.current), c.item) << c.dx << "," << c.dy;
    EXPECT_EQ(set_turn(c.dx, c.dy, c.current), c.set) << c.dx << "," << c.dy;
  }
  EXPECT_EQ(turn_between(0, 6), 2);
  EXPECT_EQ(turn_between(2, 2), 0);
  EXPECT_EQ(turn_between(6, 0), 6);
}

TEST(ItemSetPlaceGeometry, TheAnchorIsTheCornerTheSetGrowsFrom) {
  // A 3 x 2 set (2 x 3 when turned) anchored at (10, 10).
  const struct {
    i32 dir;
    CellRect rect;
  } cases[] = {
      {0, {10, 10, 12, 11}},
      {2, {9, 10, 10, 12}},
      {4, {8, 9, 10, 10}},
      {6, {10, 8, 11, 10}},
  };
  for (const auto& c : cases) {
    const i32 w = c.dir == 0 || c.dir == 4 ? 3 : 2, h = c.dir == 0 || c.dir == 4 ? 2 : 3;
    CellRect r;
    ASSERT_TRUE(set_rect(c.dir, 10, 10, w, h, r)) << c.dir;
    EXPECT_EQ(r, c.rect) << c.dir;
    EXPECT_EQ(set_anchor(c.dir, r), (Cell{10, 10})) << c.dir;
  }
  CellRect r;
  EXPECT_FALSE(set_rect(3, 10, 10, 3, 2, r));
}

// A cell (a, b) of a w x h footprint after a quarter turn: the rule the
// riders follow, one cell at a time.
Cell quarter_turn(Cell c, i32 h) { return {h - 1 - c.y, c.x}; }

TEST(ItemSetPlaceGeometry, RidersLandOnTheTurnedImageOfTheirCells) {
  // Riders of several sizes on a 4 x 3 carrier, turned by each of the four
  // turns; the rider's new corner is the lowest of its turned cells.
  const struct {
    i32 ox, oy, rw, rh;
  } riders[] = {{0, 0, 1, 1}, {3, 2, 1, 1}, {1, 0, 2, 1}, {2, 1, 2, 2}, {0, 1, 1, 2}};
  const i32 w0 = 4, h0 = 3, mx = 20, my = 30;
  for (i32 rel : {0, 2, 4, 6})
    for (const auto& r : riders) {
      const i32 turns = rel / 2;
      Cell lowest{1000, 1000};
      for (i32 dy = 0; dy < r.rh; ++dy)
        for (i32 dx = 0; dx < r.rw; ++dx) {
          Cell c{r.ox + dx, r.oy + dy};
          i32 w = w0, h = h0;
          for (i32 t = 0; t < turns; ++t) {
            c = quarter_turn(c, h);
            std::swap(w, h);
          }
          lowest = {std::min(lowest.x, c.x), std::min(lowest.y, c.y)};
        }
      const bool swapped = turns % 2 == 1;
      const Cell got = rider_cell(rel, mx, my, swapped ? h0 : w0, swapped ? w0 : h0, swapped ? r.rh : r.rw,
                                  swapped ? r.rw : r.rh, r.ox, r.oy);
      EXPECT_EQ(got, (Cell{mx + lowest.x, my + lowest.y})) << "turn " << rel << " rider " << r.ox << "," << r.oy;
    }
  // Picked up at 0, put down at 4: a one-cell rider at (W - 1 - ox, H - 1 - oy).
  EXPECT_EQ(rider_cell(4, mx, my, w0, h0, 1, 1, 1, 0), (Cell{mx + w0 - 1 - 1, my + h0 - 1 - 0}));
  EXPECT_EQ(rider_cell(3, mx, my, w0, h0, 1, 1, 1, 0), (Cell{mx, my}));
}

TEST(RoomAdjustGeometry, ACarriedRoomTurnsAboutThePointerCellKeepingItsSize) {
  // A 5 x 3 room carried to the pointer cell (12, 9).
  const CellRect room{2, 3, 6, 5};
  const i32 kx = 12, ky = 9, dx = kx - room.x1, dy = ky - room.y1;
  const struct {
    i32 turn;
    CellRect rect;
  } cases[] = {
      {0, {12, 9, 16, 11}},
      {2, {10, 9, 12, 13}},
      {4, {8, 7, 12, 9}},
      {6, {12, 5, 14, 9}},
  };
  for (const auto& c : cases) {
    const D3DMATRIX m = room_turn_matrix(kx, ky, c.turn);
    EXPECT_EQ(moved_rect(room, dx, dy, m), c.rect) << c.turn;
  }
  // A piece of furniture inside moves with it: a 2 x 1 table at (3, 4).
  EXPECT_EQ(moved_rect({3, 4, 4, 4}, dx, dy, room_turn_matrix(kx, ky, 2)), (CellRect{11, 10, 11, 11}));
}

TEST(RoomAdjustGeometry, ADraggedCornerNeverCrossesTheOppositeOne) {
  const CellRect room{2, 2, 8, 6};
  const struct {
    Cell press, q;
    bool corner;
    i32 adjust[4];
  } cases[] = {
      {{2, 2}, {0, 1}, true, {8, 0, 6, 1}},
      {{2, 2}, {20, 20}, true, {8, 8, 6, 6}},
      {{2, 6}, {4, 0}, true, {8, 4, 2, 2}},
      {{8, 2}, {0, 9}, true, {2, 2, 6, 6}},
      {{8, 6}, {11, 12}, true, {2, 11, 2, 12}},
      {{5, 2}, {0, 0}, false, {}},
      {{5, 4}, {0, 0}, false, {}},
  };
  for (const auto& c : cases) {
    i32 a[4] = {};
    ASSERT_EQ(drag_corner(room, c.press, c.q, a), c.corner) << c.press.x << "," << c.press.y;
    if (c.corner) {
      EXPECT_TRUE(std::equal(a, a + 4, c.adjust)) << c.press.x << "," << c.press.y;
    }
  }
}

}  // namespace
