/*
 * Builds small routes by hand and checks the order they are read in, how smoothing moves or
 * removes waypoints, and how the packed bytes are written and read back. A route is filled from
 * the destination backwards: reset sets both ends, and each later add_portal lands right after the
 * start, so the newest portal is visited first. Refused reads are detected by finding the target's
 * own old destination still in place.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <cmath>
#include <utility>
#include <vector>

#include "path/nav_path.h"

namespace {

const i32 kA[3] = {100, 50, 0};
const i32 kB[3] = {100, -50, 0};

// Start, one portal at x = 100 (its first end on the left going +x), and a
// destination beyond it.
NavPath one_portal(i32 dest_y) {
  NavPath path;
  path.reset(0, 0, 0, 200, dest_y, 0);
  path.add_portal(kA, kB);
  return path;
}

// Compares raw bytes, so every field counts and -0 differs from 0. The message prints only x and
// y, so a mismatch elsewhere can show two equal-looking points.
void expect_same(const NavWaypoint& a, const NavWaypoint& b) {
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << a.x << "," << a.y << " vs " << b.x << "," << b.y;
}

TEST(NavPath, AccessOrderRunsFromStartToDestination) {
  NavPath path = one_portal(40);
  const i32 c[3] = {150, 10, 0};
  path.add_portal(c, c);  // visited first
  ASSERT_EQ(path.count(), 3);
  EXPECT_EQ(path.get(0)->x, 0);
  EXPECT_EQ(path.get(1)->x, 150);
  EXPECT_EQ(path.get(2)->x, 100);
  EXPECT_EQ(path.get(3)->x, 200);
  EXPECT_EQ(path.first(), path.get(3));
  EXPECT_EQ(path.get(4), nullptr);
  EXPECT_EQ(path.get(-1), nullptr);
  path.push_destination(NavWaypoint::plain(300, 0, 0));
  EXPECT_EQ(path.get(4)->x, 300);
  EXPECT_EQ(path.get(3)->x, 200);

  NavPath copy = path;
  path.offset(5, -3, 0);
  EXPECT_EQ(path.get(0)->x, 5);
  EXPECT_EQ(path.get(0)->y, -3);
  EXPECT_EQ(path.get(4)->x, 305);
  EXPECT_EQ(copy.get(0)->x, 0);  // the copy is its own
  path.scale(2, 10);
  EXPECT_EQ(path.get(4)->x, 610);
  path.clear();
  EXPECT_TRUE(path.is_empty());
}

// The straight line from (0, 0) to (200, 40) crosses x = 100 at y = 20. Radius 10 narrows the
// portal to -40..40, which still holds 20; radius 60 leaves no room, so the waypoint stays at the
// midpoint, y = 0.
TEST(NavPath, SmoothingSlidesAWaypointAlongAWidePortalOnly) {
  struct Case {
    float radius;
    float y;
  } cases[] = {{0, 20}, {10, 20}, {60, 0}};  // 2 x 60 does not fit in 100
  for (const Case& c : cases) {
    NavPath path = one_portal(40);
    path.smooth(c.radius, 0, 0);
    ASSERT_EQ(path.count(), 2);
    EXPECT_FLOAT_EQ(path.get(1)->x, 100) << c.radius;
    EXPECT_FLOAT_EQ(path.get(1)->y, c.y) << c.radius;
  }
  // With no portal between the ends there is nothing to slide, and both ends must stay bit for bit
  // as they were.
  NavPath only;
  only.reset(0.5f, 0.0f, 0.0f, 70.25f, 3.0f, 0.0f);
  NavPath before = only;
  only.smooth(10, 1, 1);
  ASSERT_EQ(only.count(), 1);
  expect_same(*only.get(1), *before.get(1));
  expect_same(*only.get(0), *before.get(0));
}

TEST(NavPath, SmoothingDropsAWaypointOnTopOfItsNeighbour) {
  NavPath path;
  path.reset(0, 0, 0, 200, 0, 0);
  const i32 a[3] = {100, 0, 0};
  path.add_portal(a, a);
  path.add_portal(a, a);
  path.smooth(0, 0, 0);
  EXPECT_EQ(path.count(), 2);
}

TEST(NavPath, PackThenUnpackGivesTheWaypointsBackAndStartAndDestinationTruncated) {
  NavPath path;
  path.reset(1.5f, 2.5f, 3.75f, 10.7f, 20.2f, 0.5f);
  path.add_portal(kA, kB);
  const i32 c[3] = {7, 8, 9}, d[3] = {-7, 80, 90};
  path.add_portal(c, d);
  path.get(1)->x = 3.25f;  // a smoothed position survives
  // Given null, pack just returns the size: a 4-byte header and four 36-byte records, for the
  // start and three waypoints.
  u32 size = path.pack(nullptr);
  ASSERT_EQ(size, 4u + 36u * 4u);
  std::vector<u8> bytes(size);
  ASSERT_EQ(path.pack(bytes.data()), size);

  NavPath back;
  ASSERT_EQ(back.unpack(bytes.data(), size), size);
  ASSERT_EQ(back.count(), 3);
  expect_same(*back.get(0), NavWaypoint::plain(1, 2, 3));
  expect_same(*back.get(3), NavWaypoint::plain(10, 20, 0));
  for (i32 n = 1; n <= 2; ++n) expect_same(*back.get(n), *path.get(n));

  NavPath empty;
  std::vector<u8> none(empty.pack(nullptr));
  empty.pack(none.data());
  // An empty path still packs its start, hence 4 + 36 = 40 bytes, and reading it must drop the
  // three waypoints held before.
  EXPECT_EQ(back.unpack(none.data(), u32(none.size())), 40u);
  EXPECT_TRUE(back.is_empty());
}

// The good buffer holds three records, 4 + 3 * 36 = 112 bytes. Count 3 would need 148 and stride
// 40 would need 124, so neither may be believed.
TEST(NavPath, ADamagedBufferIsRefusedAndThePathKept) {
  NavPath path = one_portal(40);
  std::vector<u8> good(path.pack(nullptr));
  path.pack(good.data());
  struct Case {
    const char* what;
    u16 count, stride;
    u32 size;
  } cases[] = {
      {"count beyond the buffer", 3, 36, u32(good.size())},
      {"stride below a record", 2, 35, u32(good.size())},
      {"stride beyond the buffer", 2, 40, u32(good.size())},
      {"cut short", 2, 36, u32(good.size()) - 1},
      {"no header", 2, 36, 3},
  };
  for (const Case& c : cases) {
    std::vector<u8> bad = good;
    le::put(bad.data(), c.count);
    le::put(bad.data() + 2, c.stride);
    NavPath target = one_portal(-10);
    EXPECT_EQ(target.unpack(bad.data(), c.size), 0u) << c.what;
    ASSERT_EQ(target.count(), 2) << c.what;
    EXPECT_EQ(target.get(2)->y, -10) << c.what;
  }
  // Portal ends at the far corners of the i32 range still have a midpoint.
  {
    NavPath far_apart = one_portal(-10);
    // The sum of the two ends does not fit an i32, so the midpoint has to be taken in a wider
    // type.
    const i32 a[3] = {2147483647, -2147483647 - 1, 0}, b[3] = {2147483647, -2147483647 - 1, 0};
    far_apart.add_portal(a, b);
    EXPECT_FLOAT_EQ(far_apart.get(1)->x, 2147483647.0f);
    EXPECT_FLOAT_EQ(far_apart.get(1)->y, -2147483648.0f);
  }
  // A start or destination that no whole number holds.
  for (const auto& [offset, value] : {std::pair<u32, float>{4, 3e9f}, {4 + 36 + 8, -1e20f}, {4 + 4, NAN}}) {
    std::vector<u8> bad = good;
    le::put(bad.data() + offset, value);
    NavPath target = one_portal(-10);
    EXPECT_EQ(target.unpack(bad.data(), u32(bad.size())), 0u) << offset;
    EXPECT_EQ(target.get(2)->y, -10) << offset;
  }
}

}  // namespace
