#include <gtest/gtest.h>

#include "core/mem.h"
#include "core/plasma.h"

TEST(Plasma, QueriesOnSamplesAndCorners) {
  Plasma p;
  p.init(4, 3, 0);
  for (int y = 0; y <= 3; ++y)
    for (int x = 0; x <= 4; ++x) p.plot(x, y, x * 10 + y * 100);
  EXPECT_FLOAT_EQ(p.get_height_slope(2, 1, nullptr, nullptr), 120);
  float sx, sy;
  EXPECT_FLOAT_EQ(p.get_height_slope(4, 3, &sx, &sy), 340);  // the far corner
  EXPECT_FLOAT_EQ(sx, 10);
  EXPECT_FLOAT_EQ(sy, 100);
  // A plane is reproduced exactly between samples, with its slopes.
  EXPECT_NEAR(p.get_height_slope(1.5f, 2.25f, &sx, &sy), 15 + 225, 1e-3);
  EXPECT_NEAR(sx, 10, 1e-3);
  EXPECT_NEAR(sy, 100, 1e-3);
}

TEST(Plasma, TriangleSplitsDiffer) {
  Plasma p;
  p.init(1, 1, 0);
  p.plot(0, 0, 0);
  p.plot(1, 0, 10);
  p.plot(0, 1, 20);
  p.plot(1, 1, 100);
  EXPECT_FLOAT_EQ(p.get_height(0.5f, 0.5f, 0), 15);  // (h01 + h10) / 2
  EXPECT_FLOAT_EQ(p.get_height(0.5f, 0.5f, 1), 50);  // (h00 + h11) / 2
  EXPECT_FLOAT_EQ(p.get_height(0.5f, 0.5f, 2), 0);
}

TEST(Plasma, SlopesAtEdgesAndFlatFields) {
  Plasma p;
  p.init(4, 4, 7);
  for (int x = 0; x <= 4; ++x) {
    EXPECT_FLOAT_EQ(p.slope_x(x, 2), 0);
    EXPECT_FLOAT_EQ(p.slope_y(2, x), 0);
    EXPECT_FLOAT_EQ(p.cross_slope(x, x), 0);
  }
  Plasma q;
  q.init(4, 1, 0);
  for (int x = 0; x <= 4; ++x) q.plot(x, 0, x * x);  // one-sided formulas are exact for quadratics
  EXPECT_FLOAT_EQ(q.slope_x(0, 0), 0);
  EXPECT_FLOAT_EQ(q.slope_x(4, 0), 8);
  EXPECT_FLOAT_EQ(q.slope_x(2, 0), 4);
}

// One cell across or down: the slopes stay inside the two samples of the
// span (the three-sample formulas would read beyond the row or the grid).
TEST(Plasma, SlopesOfAOneCellSpan) {
  Plasma p;
  p.init(1, 1, 0);
  p.plot(1, 0, 6);
  p.plot(0, 1, 10);
  p.plot(1, 1, 16);
  for (int c = 0; c <= 1; ++c) {
    EXPECT_FLOAT_EQ(p.slope_x(c, 0), 6);
    EXPECT_FLOAT_EQ(p.slope_x(c, 1), 6);
    EXPECT_FLOAT_EQ(p.slope_y(0, c), 10);
    EXPECT_FLOAT_EQ(p.cross_slope(c, c), 0);
  }
  float sx = 0, sy = 0;
  EXPECT_FLOAT_EQ(p.get_height_slope(0.5f, 0.5f, &sx, &sy), 8);
  EXPECT_FLOAT_EQ(sx, 6);
  EXPECT_FLOAT_EQ(sy, 10);
}

TEST(Plasma, PlotWritesOneSampleAndMemoryIsReleased) {
  u32 blocks = mem.block_count();
  {
    Plasma p;
    p.init(3, 3, 0);
    p.plot(1, 2, 9);
    int nonzero = 0;
    for (int y = 0; y <= 3; ++y)
      for (int x = 0; x <= 3; ++x) nonzero += p.get(x, y) != 0;
    EXPECT_EQ(nonzero, 1);
    Plasma copy(p);
    EXPECT_EQ(copy.get(1, 2), 9);
  }
  EXPECT_EQ(mem.block_count(), blocks);
}

TEST(Plasma, GenerationStaysInRange) {
  Plasma p;
  p.init(16, 16, 0);
  p.generate(0, 4, 1);
  for (int y = 0; y <= 16; ++y)
    for (int x = 0; x <= 16; ++x) {
      EXPECT_GE(p.get(x, y), 1);
      EXPECT_LE(p.get(x, y), 255);
    }
}
