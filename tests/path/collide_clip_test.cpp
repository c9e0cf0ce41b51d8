#include "path/collide_clip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The rectangle [0, 10] x [0, 10] (and the cube [0, 10]^3).
constexpr float kLo = 0, kHi = 10;

TEST(CollideClipTest, OutcodesMarkEachSideAndCountEdgesAsInside) {
  struct Case {
    float x, y;
    int code;
  };
  const Case cases[] = {{5, 5, 0},  {0, 10, 0}, {-1, 5, 8},  {11, 5, 4},
                        {5, -1, 2}, {5, 11, 1}, {-1, 11, 9}, {11, -1, 6}};
  for (const Case& c : cases) EXPECT_EQ(clip_outcode_2d(c.x, c.y, kLo, kHi, kLo, kHi), c.code) << c.x << "," << c.y;
  EXPECT_EQ(clip_outcode_3d(-1, 11, 5, kLo, kHi, kLo, kHi, kLo, kHi), 16 | 8);
  EXPECT_EQ(clip_outcode_3d(11, -1, -1, kLo, kHi, kLo, kHi, kLo, kHi), 32 | 4 | 2);
  EXPECT_EQ(clip_outcode_3d(5, 5, 11, kLo, kHi, kLo, kHi, kLo, kHi), 1);
  EXPECT_EQ(clip_outcode_3d(10, 0, 10, kLo, kHi, kLo, kHi, kLo, kHi), 0);
}

TEST(CollideClipTest, SegmentsAreCutToTheRectangle) {
  struct Case {
    float in[4];
    bool accepted;
    float out[4];
  };
  const Case cases[] = {
      {{1, 2, 8, 9}, true, {1, 2, 8, 9}},      // inside: unchanged
      {{-2, 4, 6, 12}, true, {0, 6, 4, 10}},   // cut at the left and the top
      {{2, 10, 8, 10}, true, {2, 10, 8, 10}},  // along the top edge
      {{11, 0, 12, 5}, false, {}},             // wholly right
      {{-5, 20, 20, -5}, true, {5, 10, 10, 5}},
      {{-5, 26, 26, -5}, false, {}},  // ends beyond opposite corners, passing outside (10, 10)
  };
  for (const Case& c : cases) {
    float x0 = c.in[0], y0 = c.in[1], x1 = c.in[2], y1 = c.in[3];
    const bool accepted = clip_segment_2d(x0, y0, x1, y1, kLo, kHi, kLo, kHi);
    EXPECT_EQ(accepted, c.accepted) << c.in[0] << "," << c.in[1] << " " << c.in[2] << "," << c.in[3];
    if (!accepted || !c.accepted) continue;
    EXPECT_NEAR(x0, c.out[0], 1e-5);
    EXPECT_NEAR(y0, c.out[1], 1e-5);
    EXPECT_NEAR(x1, c.out[2], 1e-5);
    EXPECT_NEAR(y1, c.out[3], 1e-5);
  }
}

TEST(CollideClipTest, SegmentsAgainstTheCube) {
  struct Case {
    float p[6];
    bool inside;
  };
  const Case cases[] = {
      {{-5, 5, 5, 15, 5, 5}, true},       // through two faces
      {{2, 2, 2, 3, 3, 3}, true},         // wholly inside
      {{-5, 5, 12, 15, 5, 12}, false},    // above the top
      {{-5, 0, 10, 5, 0, 10}, true},      // along an edge
      {{-1, -1, 5, 12, 12, 5}, true},     // through a vertical edge's line inside
      {{-2, 5, 23, 23, 5, -2}, false},    // x + z = 21 passes outside the edge x = z = 10
      {{11, 11, 11, 20, 20, 20}, false},  // wholly beyond
  };
  for (const Case& c : cases) {
    const float* p = c.p;
    EXPECT_EQ(clip_segment_3d(p[0], p[1], p[2], p[3], p[4], p[5], kLo, kHi, kLo, kHi, kLo, kHi), c.inside)
        << p[0] << "," << p[1] << "," << p[2] << " to " << p[3] << "," << p[4] << "," << p[5];
  }
}

TEST(CollideClipTest, PolygonsAgainstTheRectangle) {
  struct Case {
    const char* what;
    std::vector<ClipPoint> points;
    bool inside;
  };
  const Case cases[] = {
      {"inside", {{1, 1}, {9, 1}, {5, 9}}, true},
      {"square around", {{-5, -5}, {15, -5}, {15, 15}, {-5, 15}}, true},
      {"corners beyond three sides", {{-10, -5}, {20, -5}, {5, 25}}, true},
      // Cuts three corners and keeps the fourth: seven points once clipped.
      {"seven points", {{11.f / 3, -13.f / 3}, {43.f / 3, 19.f / 3}, {-7, 17}}, true},
      {"beyond the corner", {{8, 13}, {13, 8}, {14, 14}}, false},
      {"left", {{-5, 1}, {-1, 1}, {-1, 9}}, false},
      {"strip across", {{-5, 4}, {15, 4}, {15, 6}, {-5, 6}}, true},
      {"none", {}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(clip_polygon_2d(c.points.data(), int(c.points.size()), kLo, kHi, kLo, kHi), c.inside) << c.what;
}

TEST(CollideClipTest, ManySidedPolygonsAreClippedToo) {
  // Past the small-polygon storage: a 40-sided ring around the rectangle's
  // corner (10, 10), and the same ring moved clear of it.
  std::vector<ClipPoint> ring;
  for (int i = 0; i < 40; ++i) {
    const double a = i * 2 * M_PI / 40;
    ring.push_back(ClipPoint{float(12 + 3 * std::cos(a)), float(12 + 3 * std::sin(a))});
  }
  EXPECT_TRUE(clip_polygon_2d(ring.data(), 40, kLo, kHi, kLo, kHi));
  for (ClipPoint& p : ring) p.x += 2, p.y += 2;
  EXPECT_FALSE(clip_polygon_2d(ring.data(), 40, kLo, kHi, kLo, kHi));
}

}  // namespace
