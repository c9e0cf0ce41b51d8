/*
 * Tests the way point list and the path planner that fills it. The list tests cover editing,
 * copying and a file round trip. The planner tests share a fixture that holds a node graph, an
 * output list and the node pointer the planner writes, and they check returned points against the
 * node discs and corridors shrunk by the mover's radius. Corridor points depend on the random
 * sequence in misc, so tests that need a known or varied sequence set its seed before planning.
 */
#include "path/way_point_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/file.h"
#include "core/misc.h"
#include "graph_fixture.h"
#include "platform/bytes.h"
#include "support/test_support.h"

namespace {

using pathtest::add_node;
using pathtest::link;

TEST(WayPointList, AccessorsCountFromZero) {
  WayPointList list;
  // The segment count is one less than the point count but does not drop below 0: empty and
  // one-point lists both give 0, and the four points below give 3.
  EXPECT_EQ(list.get_segment_count(), 0);
  EXPECT_EQ(list.last(), nullptr);
  list.add(1, 2, 3, 0);
  EXPECT_EQ(list.get_segment_count(), 0);
  list.set_last(D3DVECTOR{9, 9, 9}, 4);
  EXPECT_EQ(list.get(0)->x, 1) << "a single point is never moved";
  list.add(4, 5, 6, 7, 8);
  // The last argument of insert is a position counted from 1, unlike the index of get: position 1
  // puts the point in front, and 99, past the end, appends it. The order becomes type 1, (1, 2,
  // 3), (4, 5, 6), type 2.
  list.insert(0, 0, 0, 1, 1);
  list.insert(9, 9, 9, 2, 99);
  ASSERT_EQ(list.size(), 4);
  EXPECT_EQ(list.get_segment_count(), 3);
  EXPECT_EQ(list.get(0)->type, 1);
  EXPECT_EQ(list.get(2)->flags, 8u);
  EXPECT_EQ(list.last()->type, 2);
  EXPECT_EQ(list.get(4), nullptr);
  EXPECT_EQ(list.get(-1), nullptr);
  list.set_last(D3DVECTOR{7, 7, 7}, 0);
  EXPECT_EQ(list.last()->z, 7);
  EXPECT_EQ(list.last()->type, 0);
  // Remove counts from 0 like get: it takes out (1, 2, 3), so (4, 5, 6) moves down to index 1
  // while the type 1 point stays in front.
  list.remove(1);
  EXPECT_EQ(list.get(1)->x, 4);
  WayPointList copy(list);
  EXPECT_EQ(copy.size(), 3);
  EXPECT_EQ(copy.get(2)->x, 7);
  WayPointList other;
  other.add(5, 5, 5, 5);
  // Assign replaces the contents: the point already in the target goes, leaving 3 points and not
  // 4.
  other.assign(list);
  EXPECT_EQ(other.size(), 3);
  EXPECT_EQ(other.get(0)->type, 1);
}

TEST(WayPointList, SavesAsAnArrayImageAndRefusesOthers) {
  std::string path = kvtest::fresh_dir("way_points") + "/points.dat";
  WayPointList list;
  for (int i = 0; i < 40; ++i) list.add(float(i), 1, 2, i % 3);
  {
    File f;
    ASSERT_TRUE(f.create(path.c_str(), 0, 0));
    ASSERT_EQ(list.save(f), 1);
  }
  WayPointList back;
  {
    File f;
    ASSERT_TRUE(f.open(path.c_str(), 0, 0));
    ASSERT_EQ(back.load(f), 1);
  }
  ASSERT_EQ(back.size(), 40);
  EXPECT_EQ(back.get(39)->x, 39);
  EXPECT_EQ(back.get(38)->type, 2);
  // An image of 16-byte records, a cut one, and an empty one asking for
  // room for 50 million points are refused.
  std::vector<u8> bytes = kvtest::read_file(path);
  std::vector<u8> other = bytes;
  // The record size is stored at byte 16 of the image.
  le::put(other.data() + 16, u32(16));
  std::vector<u8> cut(bytes.begin(), bytes.end() - 1);
  std::vector<u8> huge(bytes.begin(), bytes.begin() + 32);
  // The room asked for is stored at byte 0; clearing the fields at 8 and 12 makes the array empty,
  // so no missing point data can be the cause of the refusal.
  le::put(huge.data(), u32(50000000));
  le::put(huge.data() + 8, u32(0));
  le::put(huge.data() + 12, u32(0));
  for (const auto& image : {other, cut, huge}) {
    kvtest::write_file(path, image);
    File f;
    ASSERT_TRUE(f.open(path.c_str(), 0, 0));
    EXPECT_EQ(back.load(f), 0);
    // The list still holds the 40 points of the good load. A load that cleared or partly filled it
    // before refusing would fail here.
    EXPECT_EQ(back.size(), 40);
    EXPECT_EQ(back.get(39)->x, 39);
  }
}

// Restores the shared random sequence.
class SeedGuard {
 public:
  // The old seed is saved in the initializer, before the body sets the new one. The destructor
  // puts it back even when an ASSERT leaves the test early.
  explicit SeedGuard(u32 seed) : saved_(misc.get_seed()) { misc.set_seed(seed); }
  ~SeedGuard() { misc.set_seed(saved_); }

 private:
  u32 saved_;
};

class PlannerTest : public ::testing::Test {
 protected:
  void SetUp() override { g.init(); }
  PathNode* n(i32 number) { return g.get_node(number); }
  // Nodes of radius 10 along the points, linked forward with width 10.
  void chain(std::initializer_list<std::pair<float, float>> points, i8 type = 0) {
    // Node numbers start at 1, and the loop below links every neighbouring pair in the graph, so
    // call this on an empty graph. The links are one-way.
    for (auto [x, y] : points) add_node(g, x, y, 0, 10)->type = type;
    for (i32 i = 1; i < g.get_node_count(); ++i) link(g, n(i), n(i + 1), 10);
  }
  // Plans with a fresh list. The pointer is first set to a non-null address that is no node, so a
  // test can tell that the planner wrote it, even when it wrote null. The default of 1000 leaves
  // the short routes here unsmoothed, while 0 smooths them.
  int plan(const D3DVECTOR& from, const D3DVECTOR& to, float r, i32 smooth_from = 1000) {
    list.clear();
    last = reinterpret_cast<PathNode*>(&g);
    return g.plan_path(from, to, list, r, 50, last, smooth_from);
  }
  PathNodes g;
  WayPointList list;
  PathNode* last = nullptr;
};

// The mover's radius comes off the node's: 50 - 10 leaves a disc of 40, so a goal at 45 lands on
// 40.
TEST_F(PlannerTest, AGoalBeyondTheShrunkDiscOfTheOneNodeIsPulledIn) {
  add_node(g, 0, 0, 0, 50);
  EXPECT_EQ(plan(D3DVECTOR{0, 0, 0}, D3DVECTOR{45, 0, 0}, 10), 1);
  ASSERT_EQ(list.size(), 2);
  EXPECT_FLOAT_EQ(list.get(1)->x, 40);
  EXPECT_EQ(list.get(1)->type, 0);
  EXPECT_EQ(last, n(1));
  EXPECT_EQ(plan(D3DVECTOR{0, 0, 0}, D3DVECTOR{25, 0, 0}, 10), 1);
  ASSERT_EQ(list.size(), 2);
  EXPECT_FLOAT_EQ(list.get(1)->x, 25) << "inside the shrunk disc the goal stays";
}

TEST_F(PlannerTest, AStartInsideTheGoalsDiscGoesStraightThere) {
  add_node(g, 0, 0, 0, 10);
  add_node(g, 100, 0, 0, 110)->type = 4;
  // Node 2's disc shrinks to 110 - 5 = 105, so the start at -5 is exactly on its edge, which
  // counts as inside. Both points take node 2's type, yet the node reported is node 1, where the
  // start snapped.
  link(g, n(1), n(2), 10);
  // The start snaps to node 1 but lies 105 from node 2's centre.
  EXPECT_EQ(plan(D3DVECTOR{-5, 0, 0}, D3DVECTOR{250, 0, 0}, 5), 1);
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(list.get(0)->type, 4);
  EXPECT_EQ(list.get(1)->type, 4);
  EXPECT_FLOAT_EQ(list.get(1)->x, 205) << "pulled in to 110 - 5 from the centre";
  EXPECT_EQ(last, n(1));
}

TEST_F(PlannerTest, TypedNodesKeepTheirCentresThroughSmoothing) {
  chain({{0, 0}, {100, 0}, {200, 0}, {300, 0}}, 3);
  EXPECT_EQ(plan(D3DVECTOR{0, 0, 0}, D3DVECTOR{300, 0, 0}, 2, 0), 1);
  ASSERT_EQ(list.size(), 4);
  EXPECT_EQ(list.get(0)->type, 0);
  for (int i = 1; i < 4; ++i) {
    EXPECT_EQ(list.get(i)->type, 3) << i;
    EXPECT_EQ(list.get(i)->x, 100.0f * float(i)) << i;
  }
  EXPECT_EQ(last, n(4));
}

TEST_F(PlannerTest, CorridorPointsKeepToOneSideWithinTheCorridor) {
  chain({{0, 0}, {100, 0}, {200, 0}, {300, 0}});
  int sides[2] = {0, 0};
  // The side is picked at random, so several seeds are tried and both sides must turn up among
  // them.
  for (u32 k = 1; k <= 12; ++k) {
    SeedGuard guard(k * 2654435761u);
    ASSERT_EQ(plan(D3DVECTOR{-30, 0, 0}, D3DVECTOR{300, 0, 0}, 4), 1);
    ASSERT_EQ(list.size(), 5) << "start, into the disc, two corridor points, goal";
    // The start lies outside node 1's disc, which shrinks to 10 - 4 = 6, so the route enters it at
    // x = -6.
    EXPECT_EQ(list.get(1)->x, -6);
    const float y = list.get(2)->y;
    EXPECT_LE(std::fabs(y), 6.0f);
    EXPECT_EQ(list.get(3)->y, y) << "one side for the whole route";
    EXPECT_LT(list.get(2)->x, 100) << "entering node 2 from its near side";
    ++sides[y < 0];
  }
  EXPECT_GT(sides[0], 0);
  EXPECT_GT(sides[1], 0);
}

TEST_F(PlannerTest, SmoothingDropsStraightPointsAndKeepsCorners) {
  chain({{0, 0}, {100, 0}, {200, 0}, {300, 0}});
  SeedGuard guard(7);
  ASSERT_EQ(plan(D3DVECTOR{-30, 0, 0}, D3DVECTOR{300, 0, 0}, 4, 0), 1);
  ASSERT_EQ(list.size(), 3);
  EXPECT_EQ(list.get(1)->x, -6);
  EXPECT_EQ(list.get(2)->x, 300);

  PathNodes corner;
  corner.init();
  for (auto [x, y] : {std::pair{0.0f, 0.0f}, {100.0f, 0.0f}, {100.0f, 100.0f}}) add_node(corner, x, y, 0, 10);
  link(corner, corner.get_node(1), corner.get_node(2), 10);
  link(corner, corner.get_node(2), corner.get_node(3), 10);
  WayPointList rough, smooth;
  PathNode* end = nullptr;
  // Both plans start from the same seed and so pick the same side; the two lists can then differ
  // only through smoothing.
  misc.set_seed(7);
  ASSERT_EQ(corner.plan_path(D3DVECTOR{0, 0, 0}, D3DVECTOR{100, 100, 0}, rough, 4, 50, end, 1000), 1);
  misc.set_seed(7);  // the guard above restores the sequence
  ASSERT_EQ(corner.plan_path(D3DVECTOR{0, 0, 0}, D3DVECTOR{100, 100, 0}, smooth, 4, 50, end, 0), 1);
  // Start, a point where the route enters the corner node, the goal: the
  // corner point cannot be skipped.
  ASSERT_EQ(rough.size(), 3);
  ASSERT_EQ(smooth.size(), 3);
  const WayPoint* turn = smooth.get(1);
  EXPECT_LT(std::fabs(turn->x - 100), 7);
  EXPECT_LT(std::fabs(turn->y), 7);
}

TEST_F(PlannerTest, SweepRunsAlongCorridorsAndStopsAtTheirEdge) {
  chain({{0, 0}, {100, 0}, {200, 0}, {300, 0}});
  const D3DVECTOR along{1, 0, 0}, across{0, 1, 0};
  EXPECT_FLOAT_EQ(g.sweep(D3DVECTOR{0, 0, 0}, along, 90, 4), 90);
  // At x = 50 the discs around 0 and 100 are out of reach, so the corridor alone sets the limit.
  EXPECT_FLOAT_EQ(g.sweep(D3DVECTOR{50, 0, 0}, across, 100, 4), 6) << "the band edge at 10 - 4";
  EXPECT_FLOAT_EQ(g.sweep(D3DVECTOR{0, 0, 0}, across, 100, 4), 6) << "the disc shrunk to 6";
  // A sweep of zero length from a covered point gives 1, which keeps it apart from the 0 of a
  // start outside the graph.
  EXPECT_EQ(g.sweep(D3DVECTOR{0, 0, 0}, along, 0, 4), 1);
  EXPECT_EQ(g.sweep(D3DVECTOR{0, 500, 0}, along, 100, 4), 0) << "outside every disc and corridor";
}

TEST_F(PlannerTest, AFailedSnapGivesNothing) {
  PathNodes raw;
  PathNode* untouched = reinterpret_cast<PathNode*>(&raw);
  EXPECT_EQ(raw.plan_path(D3DVECTOR{0, 0, 0}, D3DVECTOR{1, 0, 0}, list, 0, 50, untouched, 0), 0);
  EXPECT_EQ(plan(D3DVECTOR{0, 0, 0}, D3DVECTOR{1, 0, 0}, 0), 0);
  EXPECT_EQ(last, nullptr);
  EXPECT_EQ(list.size(), 0);
}

TEST_F(PlannerTest, APartialRouteEndsAtItsBottomNode) {
  chain({{0, 0}, {100, 0}, {200, 0}, {300, 0}});
  // No link back: from the far end only the start node is known.
  EXPECT_EQ(plan(D3DVECTOR{300, 0, 0}, D3DVECTOR{0, 0, 0}, 4), 0);
  EXPECT_EQ(last, nullptr);
  EXPECT_EQ(list.size(), 0);
  link(g, n(4), n(3), 10);
  // Node 3 has no link to node 2, so the route stops at x = 200. The result is 0 as in the plan
  // above, but the list and the node are filled in: 0 alone does not mean that nothing was found.
  EXPECT_EQ(plan(D3DVECTOR{300, 0, 0}, D3DVECTOR{0, 0, 0}, 4), 0);
  EXPECT_EQ(last, n(3));
  ASSERT_GE(list.size(), 2);
  EXPECT_EQ(list.last()->x, 200);
  EXPECT_EQ(list.last()->type, 0);
}

}  // namespace
