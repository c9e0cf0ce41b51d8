#include "path/path_finder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "core/misc.h"
#include "path/path_finder_grid.h"

using namespace pftest;
using G = StoreyGrid;

namespace {

class PathFinderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    seed_ = misc.get_seed();
    finder.init();
    finder.set_input_poll(&count_poll);
    polls = 0;
    finder.set_mover(1, 1, PASS_OPEN, 0);
  }
  void TearDown() override {
    finder.deinit();
    misc.set_seed(seed_);
  }

  // A search without lift or freed area.
  bool find(TestGrid& grid, int sx, int sy, int gx, int gy, i32 limit = 0, i32 arrival = 0) {
    return finder.find_path(grid, i16(sx), i16(sy), i16(gx), i16(gy), i16(gx), i16(gy), i16(gx + 1), i16(gy + 1), false,
                            false, limit, arrival);
  }

  static void count_poll() { ++polls; }
  static inline int polls = 0;

  PathFinder finder;
  PointBuffer buffer;
  u32 seed_ = 0;
};

TEST_F(PathFinderTest, StartWithinArrivalIsAResultWithoutSteps) {
  TestGrid grid(6, 6);
  for (int arrival : {0, 2}) {
    const int gx = 2 + arrival;
    EXPECT_TRUE(find(grid, 2, 2, gx, 2 + arrival, 0, arrival)) << arrival;
    EXPECT_TRUE(finder.has_result());
    Fetched r = fetch(finder, buffer);
    EXPECT_FALSE(r.returned);
    EXPECT_EQ(r.count, 0u);
    EXPECT_EQ(r.length, 0u);
    EXPECT_EQ(buffer.points, nullptr);
    EXPECT_EQ(buffer.capacity, 0);
    i32 remaining = -1;
    EXPECT_EQ(finder.get_result_cost(&remaining), 0);
    EXPECT_EQ(remaining, 0);
  }
}

TEST_F(PathFinderTest, StraightCorridorGivesTwoPoints) {
  TestGrid grid({
      "##########",
      "#........#",
      "#........#",
      "##########",
  });
  finder.set_mover(2, 2, PASS_OPEN, 0);
  for (int n : {1, 6}) {
    EXPECT_TRUE(find(grid, 1, 1, 1 + n, 1));
    Fetched r = fetch(finder, buffer);
    EXPECT_EQ(r.points, (Points{{1 + n, 1}, {1, 1}}));
    EXPECT_EQ(r.count, 1u);
    EXPECT_EQ(r.length, u32(n + 1));
    i32 remaining = -1;
    EXPECT_EQ(finder.get_result_cost(&remaining), n);
    EXPECT_EQ(remaining, 0);
  }
}

// Worked by hand: the start prefers east (the goal lies in its horizontal
// eighth); among the nodes of equal cost the one straight ahead is taken
// first, so the path runs east before it turns down the diagonal.
TEST_F(PathFinderTest, PreferredDirectionWinsAmongEqualCosts) {
  TestGrid grid(8, 5);
  for (int run = 0; run < 2; ++run) {
    EXPECT_TRUE(find(grid, 1, 1, 6, 3));
    ASSERT_TRUE(finder.has_result());
    EXPECT_EQ(finder.get_result()->x, 6);
    EXPECT_EQ(finder.get_result()->y, 3);
    EXPECT_EQ(finder.get_result()->g, 5);
    // Taken so far: the start, east along row 1, then down the diagonal.
    const PathFinderNode* taken = PathFinder::find_in_list(4, 1, finder.closed_list());
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->g, 3);
    EXPECT_TRUE(taken->closed);
    EXPECT_EQ(PathFinder::find_in_list(2, 2, finder.closed_list()), nullptr);
    Fetched r = fetch(finder, buffer);
    EXPECT_EQ(r.points, (Points{{6, 3}, {4, 1}, {1, 1}}));
    EXPECT_EQ(r.count, 2u);
    EXPECT_EQ(r.length, 6u);
  }
  // A second fetch of the same search gives the same corners.
  Fetched again = fetch(finder, buffer);
  EXPECT_EQ(again.points, (Points{{6, 3}, {4, 1}, {1, 1}}));
  EXPECT_EQ(again.length, 6u);
}

TEST_F(PathFinderTest, RandomPicksTakeTheSecondOrThirdNode) {
  TestGrid grid(8, 5);
  // Two expansions: the start, then one of the bucket east, south-east,
  // north-east (newest first). The first draw gives 0 of 200 but not of
  // 300; failing that, a draw of 0 of 300 takes the third node.
  struct Case {
    u32 seed;
    int x, y;
    u32 seed_after;
  } cases[] = {
      {2681793507u, 2, 2, 150u << 16},  // one draw
      {305u, 2, 0, 2154425567u},        // two draws
      {1u, 2, 1, 2156045615u},          // two draws, the head
  };
  finder.set_mover(1, 1, PASS_OPEN, 1);
  for (const Case& c : cases) {
    misc.set_seed(c.seed);
    EXPECT_FALSE(find(grid, 1, 1, 6, 3, 2));
    ASSERT_NE(finder.closed_list(), nullptr);
    EXPECT_EQ(finder.closed_list()->x, c.x) << c.seed;
    EXPECT_EQ(finder.closed_list()->y, c.y) << c.seed;
    EXPECT_EQ(misc.get_seed(), c.seed_after) << c.seed;
  }
  finder.set_mover(1, 1, PASS_OPEN, 0);
  misc.set_seed(2681793507u);
  EXPECT_FALSE(find(grid, 1, 1, 6, 3, 2));
  EXPECT_EQ(finder.closed_list()->x, 2);
  EXPECT_EQ(finder.closed_list()->y, 1);
  EXPECT_EQ(misc.get_seed(), 2681793507u);  // no draws without randomise
}

TEST_F(PathFinderTest, SameSeedGivesSamePath) {
  TestGrid grid(40, 30);
  grid.fill(10, 0, 11, 24, G::WALL_NOT_SHARE);
  grid.fill(25, 5, 26, 29, G::WALL_NOT_SHARE);
  finder.set_mover(2, 2, PASS_OPEN, 1);
  Points first;
  for (int run = 0; run < 2; ++run) {
    misc.set_seed(12345);
    EXPECT_TRUE(find(grid, 1, 1, 37, 27));
    Fetched r = fetch(finder, buffer);
    if (run == 0)
      first = r.points;
    else
      EXPECT_EQ(r.points, first);
  }
  EXPECT_NE(misc.get_seed(), 12345u);
}

// The pocket on the right cannot be reached; (3,3) and (3,2) are equally
// near the goal, and (3,2) takes fewer steps.
TEST_F(PathFinderTest, UnreachableGoalFallsBackToTheClosestNode) {
  TestGrid grid({
      "#######",
      "#...#.#",
      "###.#.#",
      "#...#.#",
      "#######",
  });
  // Goal (5,4): (3,3) takes a step more than (3,2). Goal (5,3): (3,1) ties
  // with (3,2) in steps too, and the first found, (3,2), stays.
  for (int gy : {4, 3}) {
    EXPECT_FALSE(find(grid, 1, 1, 5, gy));
    EXPECT_FALSE(finder.has_result());
    i32 remaining = -1;
    EXPECT_EQ(finder.get_result_cost(&remaining), 2);
    EXPECT_EQ(remaining, 2);
    Fetched r = fetch(finder, buffer);
    EXPECT_TRUE(r.returned);
    EXPECT_EQ(r.points, (Points{{3, 2}, {2, 1}, {1, 1}})) << gy;
    EXPECT_EQ(r.count, 2u);
    EXPECT_EQ(r.length, 3u);
  }

  // Boxed in: the closest node is the start, so there is no step to take.
  TestGrid box({"#####", "#.#.#", "#####"});
  EXPECT_FALSE(find(box, 1, 1, 3, 1));
  i32 remaining = -1;
  EXPECT_EQ(finder.get_result_cost(&remaining), 0);
  EXPECT_EQ(remaining, 2);
  PathPoint* before = buffer.points;
  Fetched r = fetch(finder, buffer);
  EXPECT_FALSE(r.returned);
  EXPECT_EQ(r.count, 0u);
  EXPECT_EQ(r.length, 0u);
  EXPECT_EQ(buffer.points, before);
  EXPECT_EQ(buffer.capacity, 3);
}

// (2,0) is closed before the cheaper way to it through (1,1) shows up; the
// fall of its cost must reach its child (3,0), or the result reports 9
// steps for a path of 8.
TEST_F(PathFinderTest, CheaperWayToAClosedNodeReachesItsChildren) {
  TestGrid grid({
      ".....#..",
      "..###.##",
      "...##...",
      "...#...#",
      "#.##.#..",
  });
  EXPECT_TRUE(find(grid, 0, 3, 5, 3));
  i32 remaining = -1;
  EXPECT_EQ(finder.get_result_cost(&remaining), 8);
  Fetched r = fetch(finder, buffer);
  EXPECT_EQ(r.points, (Points{{5, 3}, {6, 2}, {4, 0}, {2, 0}, {1, 1}, {1, 2}, {0, 3}}));
  EXPECT_EQ(r.length, 9u);
}

// A winding corridor of some 570 steps leads into a room, so every node in
// the room has a cost of 456 or more and shares the one sorted bucket. The
// room is crossed as in the small buckets: among equal costs the newest node
// (straight on) first, so the path runs down until the goal lies on the
// diagonal.
TEST_F(PathFinderTest, SortedBucketKeepsTheNewestFirstAmongEqualCosts) {
  TestGrid grid(64, 32, G::WALL_NOT_SHARE);
  for (int y = 1; y <= 17; y += 2) {
    grid.fill(1, y, 62, y, G::OPEN);
    if (y < 17) grid.set((y / 2) % 2 == 0 ? 62 : 1, y + 1, G::OPEN);
  }
  grid.fill(62, 18, 62, 20, G::OPEN);
  grid.fill(1, 21, 62, 30, G::OPEN);
  EXPECT_TRUE(find(grid, 1, 1, 59, 29));
  EXPECT_GE(finder.get_result_cost(nullptr), 456);
  Fetched r = fetch(finder, buffer);
  ASSERT_GE(r.points.size(), 3u);
  EXPECT_EQ(r.points[0], (std::pair<int, int>(59, 29)));
  EXPECT_EQ(r.points[1], (std::pair<int, int>(62, 26)));
  EXPECT_EQ(r.points[2].first, 62);
  EXPECT_LE(r.points[2].second, 20);
}

TEST_F(PathFinderTest, NodeLimitCountsExpansionsAndPollsInput) {
  TestGrid grid(100, 100);
  finder.set_mover(2, 2, PASS_OPEN, 0);
  // An unreachable goal: every take is expanded until the limit.
  struct Case {
    i32 limit, expansions, polls;
  } cases[] = {{0, 8000, 16}, {-7, 8000, 16}, {1, 1, 0},     {399, 399, 0},
               {400, 400, 1}, {899, 899, 1},  {900, 900, 2}, {1000, 1000, 2}};
  for (const Case& c : cases) {
    polls = 0;
    EXPECT_FALSE(find(grid, 50, 50, 500, 50, c.limit)) << c.limit;
    EXPECT_EQ(finder.expansions(), c.expansions) << c.limit;
    EXPECT_EQ(polls, c.polls) << c.limit;
  }
  EXPECT_FALSE(find(grid, 50, 50, 500, 50, 1));
  EXPECT_EQ(finder.node_count(), 9);
}

TEST_F(PathFinderTest, FootprintStaysInsideTheGrid) {
  // A 2 x 2 mover next to an edge may not step across it; each goal lies
  // one cell beyond the reach of the footprint, so the start stays closest.
  TestGrid grid(6, 6);
  finder.set_mover(2, 2, PASS_OPEN, 0);
  struct Case {
    int sx, sy, gx, gy;
  } cases[] = {{4, 2, 5, 2}, {2, 4, 2, 5}, {0, 2, -1, 2}, {2, 0, 2, -1}, {4, 4, 5, 5}, {0, 0, -1, -1}};
  for (const Case& c : cases) {
    EXPECT_FALSE(find(grid, c.sx, c.sy, c.gx, c.gy)) << c.sx << "," << c.sy;
    i32 remaining = -1;
    EXPECT_EQ(finder.get_result_cost(&remaining), 0);
    EXPECT_EQ(remaining, 1);
    for (const PathFinderNode* p = finder.closed_list(); p; p = p->next) {
      EXPECT_TRUE(p->x >= 0 && p->y >= 0 && p->x + 2 <= 6 && p->y + 2 <= 6) << p->x << "," << p->y;
    }
  }
}

TEST_F(PathFinderTest, PassabilityOfCodesAndRoomKinds) {
  // A one-cell corridor whose middle cell holds each code in turn.
  for (int code = 0; code < 15; ++code) {
    TestGrid grid({"#####", "#...#", "#####"});
    grid.set(2, 1, u8(code));
    const bool walkable = code == G::OPEN || code == G::DOOR_FRAME || code == G::UNIT_ON_FRAME;
    for (i32 mode : {PASS_AVOID_ROOMS, PASS_OPEN}) {
      finder.set_mover(1, 1, mode, 0);
      EXPECT_EQ(find(grid, 1, 1, 3, 1), walkable) << "code " << code << " mode " << mode;
    }
  }
  // Room kinds: mode 0 keeps out of kinds 1 and 4.
  for (int kind = 0; kind < 6; ++kind) {
    TestGrid grid({"#####", "#...#", "#####"});
    grid.set_kind(2, 1, u8(kind));
    finder.set_mover(1, 1, PASS_AVOID_ROOMS, 0);
    EXPECT_EQ(find(grid, 1, 1, 3, 1), kind != 1 && kind != 4) << kind;
    EXPECT_EQ(finder.passable_avoid_rooms(2, 1), kind != 1 && kind != 4);
    EXPECT_TRUE(finder.passable_open(2, 1));
    finder.set_mover(1, 1, PASS_OPEN, 0);
    EXPECT_TRUE(find(grid, 1, 1, 3, 1)) << kind;
    finder.set_mover(1, 1, 7, 0);  // an unknown mode keeps the test
    EXPECT_TRUE(find(grid, 1, 1, 3, 1)) << kind;
  }
  // A room of kind 1 whose cells are all open: a customer walks around it.
  TestGrid room({".......", ".......", ".......", "......."}, {"0000000", "0011100", "0011100", "0000000"});
  finder.set_mover(1, 1, PASS_AVOID_ROOMS, 0);
  EXPECT_TRUE(find(room, 0, 2, 6, 2));
  for (auto [x, y] : cells_of(fetch(finder, buffer).points))
    EXPECT_FALSE(x >= 2 && x <= 4 && y >= 1 && y <= 2) << x << "," << y;
}

TEST_F(PathFinderTest, SmallMoverSlipsBetweenDiagonalBlocks) {
  TestGrid grid({".#", "#."});
  EXPECT_TRUE(find(grid, 0, 0, 1, 1));
  EXPECT_EQ(fetch(finder, buffer).points, (Points{{1, 1}, {0, 0}}));
}

TEST_F(PathFinderTest, OctantOfEveryDirection) {
  struct Case {
    int x1, y1, code;
  } cases[] = {{0, 0, 0},   {0, -5, 0}, {0, 5, 4},  {5, 0, 2}, {-5, 0, 6}, {5, -5, 1}, {5, 5, 3},  {-5, 5, 5},
               {-5, -5, 7}, {2, -5, 0}, {3, -5, 1}, {5, 2, 2}, {5, 3, 3},  {-2, 5, 4}, {-3, 5, 5}, {-5, -2, 6},
               {-5, -3, 7}, {1, -1, 1}, {1, 2, 4},  {2, 1, 2}, {1, 0, 2},  {0, 1, 4}};
  for (const Case& c : cases)
    EXPECT_EQ(PathFinder::octant(10, 10, 10 + c.x1, 10 + c.y1), c.code) << c.x1 << "," << c.y1;
}

TEST_F(PathFinderTest, LiftAndPutBackOfEveryCode) {
  struct Case {
    u8 code, lifted, put_back;
  } cases[] = {
      {G::AIR, G::OPEN, G::AIR},
      {G::OPEN, G::OPEN, G::BLOCKED_UNIT},
      {G::BLOCKED_UNIT, G::OPEN, G::BLOCKED_UNIT},
      {G::BLOCKED_ITEM, G::OPEN, G::BLOCKED_ITEM},
      {G::WALL_CAN_SHARE, G::OPEN, G::WALL_CAN_SHARE},
      {G::WALL_NOT_SHARE, G::OPEN, G::WALL_NOT_SHARE},
      {G::WINDOW_ARCH, G::OPEN, G::WINDOW_ARCH},
      {G::WINDOW_RECT, G::OPEN, G::WINDOW_RECT},
      {G::LOBBY_DOOR, G::OPEN, G::LOBBY_DOOR},
      {G::DOOR, G::OPEN, G::DOOR},
      {G::DOOR_FRAME, G::DOOR_FRAME, G::UNIT_ON_FRAME},
      {G::STAIR, G::OPEN, G::STAIR},
      {G::UNIT_ON_FRAME, G::DOOR_FRAME, G::UNIT_ON_FRAME},
      {G::STAGE, G::STAGE, G::UNIT_ON_STAGE},
      {G::UNIT_ON_STAGE, G::STAGE, G::UNIT_ON_STAGE},
  };
  for (const Case& c : cases) {
    TestGrid grid(4, 4);
    grid.fill(1, 1, 2, 2, c.code);
    grid.set_kind(1, 1, 3);
    finder.mark_mover_cells(grid, 1, 1, 2, 2, 1);
    EXPECT_EQ(grid.code(1, 1), c.lifted) << int(c.code);
    EXPECT_EQ(grid.code(2, 2), c.lifted) << int(c.code);
    // One single-cell write for each cell that changes.
    EXPECT_EQ(grid.calls.size(), c.lifted == c.code ? 0u : 4u) << int(c.code);
    for (const SetCall& s : grid.calls) EXPECT_TRUE(s.x1 == s.x2 && s.y1 == s.y2);
    finder.mark_mover_cells(grid, 1, 1, 2, 2, 2);
    EXPECT_EQ(grid.code(1, 1), c.put_back) << int(c.code);
    EXPECT_EQ(grid.code(2, 1), c.put_back) << int(c.code);
    EXPECT_EQ(grid.code(0, 0), G::OPEN);
    EXPECT_EQ(grid.kind(1, 1), 3);

    // The same through a search with lift_own.
    TestGrid storey(6, 6);
    storey.fill(1, 1, 2, 2, c.code);
    finder.set_mover(2, 2, PASS_OPEN, 0);
    EXPECT_TRUE(finder.find_path(storey, 1, 1, 3, 3, 3, 3, 4, 4, true, false, 0, 0));
    for (int y = 1; y <= 2; ++y)
      for (int x = 1; x <= 2; ++x) EXPECT_EQ(storey.code(x, y), c.put_back) << int(c.code);
  }
  // Put-back alone follows the table and keeps the storey's own codes.
  TestGrid grid({".fgs"});
  finder.mark_mover_cells(grid, 0, 0, 3, 0, 2);
  EXPECT_EQ(grid.code(0, 0), G::BLOCKED_UNIT);
  EXPECT_EQ(grid.code(1, 0), G::UNIT_ON_FRAME);
  EXPECT_EQ(grid.code(2, 0), G::UNIT_ON_STAGE);
  EXPECT_EQ(grid.code(3, 0), G::STAIR);
  // Cells beyond the storey are skipped.
  finder.mark_mover_cells(grid, -2, -2, 9, 9, 1);
  finder.mark_mover_cells(grid, -2, -2, 9, 9, 2);
  EXPECT_EQ(grid.code(3, 0), G::STAIR);
}

TEST_F(PathFinderTest, FreedAreaIsOpenDuringTheSearchAndRestoredAfter) {
  TestGrid grid({
      "########",
      "#......#",
      "#......#",
      "#...is.#",
      "#...ia.#",
      "########",
  });
  const std::vector<u8> before = grid.bytes();
  finder.set_mover(2, 2, PASS_OPEN, 0);
  EXPECT_FALSE(finder.find_path(grid, 1, 1, 4, 3, 4, 3, 5, 4, false, false, 0, 0));
  EXPECT_TRUE(finder.find_path(grid, 1, 1, 4, 3, 4, 3, 5, 4, false, true, 0, 0));
  EXPECT_EQ(grid.bytes(), before);

  // An area cell under the start footprint is neither freed nor restored.
  TestGrid storey(8, 8);
  storey.fill(2, 2, 3, 3, G::BLOCKED_UNIT);
  storey.fill(0, 0, 7, 7, G::BLOCKED_ITEM);
  storey.fill(2, 2, 3, 3, G::BLOCKED_UNIT);
  const std::vector<u8> held = storey.bytes();
  EXPECT_TRUE(finder.find_path(storey, 2, 2, 3, 3, 3, 3, 4, 4, false, true, 0, 0));
  for (const SetCall& s : storey.calls)
    EXPECT_FALSE(s.x1 >= 2 && s.x1 <= 3 && s.y1 >= 2 && s.y1 <= 3) << s.x1 << "," << s.y1;
  EXPECT_EQ(storey.calls.size(), 6u);  // three cells freed, three restored
  EXPECT_EQ(storey.bytes(), held);
}

TEST_F(PathFinderTest, LargeAreaComesBackExactly) {
  // 40 x 40 cells, more than the buffer's first 900, of every code; then an
  // area partly beyond the storey.
  TestGrid grid(70, 70);
  for (int y = 0; y < 70; ++y)
    for (int x = 0; x < 70; ++x) grid.set(x, y, u8((x * 7 + y * 3) % 15));
  grid.fill(0, 0, 1, 1, G::OPEN);
  const std::vector<u8> before = grid.bytes();
  finder.set_mover(2, 2, PASS_OPEN, 0);
  finder.find_path(grid, 0, 0, 30, 30, 20, 20, 59, 59, false, true, 0, 0);
  EXPECT_EQ(grid.bytes(), before);
  finder.find_path(grid, 0, 0, 30, 30, 45, 45, 90, 90, false, true, 0, 0);
  EXPECT_EQ(grid.bytes(), before);

  // The only way to the goal leads through the freed area.
  TestGrid walled(60, 60);
  walled.fill(10, 0, 10, 39, G::WALL_NOT_SHARE);
  walled.fill(0, 50, 59, 59, G::BLOCKED_ITEM);
  walled.fill(11, 10, 59, 59, G::BLOCKED_ITEM);
  const std::vector<u8> held = walled.bytes();
  EXPECT_FALSE(finder.find_path(walled, 0, 0, 45, 45, 11, 10, 50, 49, false, false, 0, 0));
  EXPECT_TRUE(finder.find_path(walled, 0, 0, 45, 45, 11, 10, 50, 49, false, true, 0, 0));
  EXPECT_EQ(walled.bytes(), held);
}

TEST_F(PathFinderTest, RefusedStartsLeaveNoResult) {
  struct Case {
    int w, h, sx, sy;
  } cases[] = {{0, 5, 1, 1}, {5, 0, 1, 1}, {-3, 5, 1, 1}, {5, 5, 4, 1}, {5, 5, 1, 4}, {5, 5, -1, 1}, {5, 5, 1, -1}};
  for (const Case& c : cases) {
    TestGrid grid(c.w, c.h);
    finder.set_mover(2, 2, PASS_OPEN, 0);
    EXPECT_FALSE(finder.find_path(grid, i16(c.sx), i16(c.sy), 3, 3, 0, 0, 9, 9, true, true, 0, 0));
    EXPECT_TRUE(grid.calls.empty());
    EXPECT_FALSE(finder.has_result());
    EXPECT_EQ(finder.node_count(), 0);
    i32 remaining = -1;
    EXPECT_EQ(finder.get_result_cost(&remaining), 0);
    EXPECT_EQ(remaining, std::max(std::abs(3 - c.sx), std::abs(3 - c.sy)));
    Fetched r = fetch(finder, buffer);
    EXPECT_FALSE(r.returned);
    EXPECT_EQ(r.count, 0u);
    EXPECT_EQ(r.length, 0u);
  }
  // A mover without cells has no footprint inside any storey.
  TestGrid grid(5, 5);
  finder.set_mover(0, 2, PASS_OPEN, 0);
  EXPECT_FALSE(find(grid, 1, 1, 3, 3));
  finder.set_mover(65535, 1, PASS_OPEN, 0);
  EXPECT_FALSE(find(grid, 1, 1, 3, 3));
  // A later search is unharmed by the refused ones.
  finder.set_mover(1, 1, PASS_OPEN, 0);
  EXPECT_TRUE(find(grid, 1, 1, 3, 3));
  EXPECT_EQ(fetch(finder, buffer).points, (Points{{3, 3}, {1, 1}}));
}

TEST_F(PathFinderTest, PointBufferGrowsAndNeverShrinks) {
  TestGrid grid({
      "#########",
      "#.......#",
      "######..#",
      "#.......#",
      "#.......#",
      "#########",
  });
  // Three corners, then one: the buffer keeps its four points.
  EXPECT_TRUE(find(grid, 1, 1, 1, 4));
  Fetched r = fetch(finder, buffer);
  EXPECT_EQ(r.count + 1, r.points.size());
  EXPECT_GE(r.count, 3u);
  EXPECT_EQ(buffer.capacity, i16(r.count + 1));
  const i16 grown = buffer.capacity;
  PathPoint* block = buffer.points;
  EXPECT_EQ(mem.get_mem_size(block), u32(grown) * sizeof(PathPoint));

  EXPECT_TRUE(find(grid, 1, 1, 4, 1));
  r = fetch(finder, buffer);
  EXPECT_EQ(r.count, 1u);
  EXPECT_EQ(buffer.capacity, grown);
  EXPECT_EQ(buffer.points, block);

  EXPECT_TRUE(find(grid, 1, 1, 1, 1));
  r = fetch(finder, buffer);
  EXPECT_FALSE(r.returned);
  EXPECT_EQ(buffer.capacity, grown);
  EXPECT_EQ(buffer.points, block);
}

TEST_F(PathFinderTest, StampBaseWrapClearsTheMap) {
  TestGrid grid(30, 20);
  grid.fill(12, 0, 13, 15, G::WALL_NOT_SHARE);
  finder.set_mover(2, 2, PASS_OPEN, 0);
  EXPECT_TRUE(find(grid, 1, 1, 25, 1));
  const Points fresh = fetch(finder, buffer).points;
  const u32 nodes = u32(finder.node_count());

  // The next search grows the base to exactly the limit: the map is cleared
  // and the stamps of the last search (1 .. nodes) must not read as nodes.
  finder.init();
  EXPECT_TRUE(find(grid, 5, 5, 25, 15));
  const u32 other = u32(finder.node_count());
  finder.set_stamp_base(PathFinder::kStampBaseLimit - other);
  EXPECT_TRUE(find(grid, 1, 1, 25, 1));
  EXPECT_EQ(finder.stamp_base(), 0u);
  EXPECT_EQ(fetch(finder, buffer).points, fresh);
  EXPECT_EQ(u32(finder.node_count()), nodes);

  // Just below the limit the base keeps growing.
  finder.set_stamp_base(PathFinder::kStampBaseLimit - nodes - 1);
  EXPECT_TRUE(find(grid, 1, 1, 25, 1));
  EXPECT_EQ(finder.stamp_base(), PathFinder::kStampBaseLimit - 1);
  EXPECT_EQ(fetch(finder, buffer).points, fresh);
}

TEST_F(PathFinderTest, WideStoreysAndLongSearchesLeaveTheStoreyAsItWas) {
  // Wider and taller than the first map.
  TestGrid wide(300, 220);
  wide.fill(150, 0, 151, 100, G::WALL_NOT_SHARE);
  wide.fill(10, 10, 11, 11, G::BLOCKED_UNIT);
  std::vector<u8> before = wide.bytes();
  finder.set_mover(2, 2, PASS_OPEN, 0);
  EXPECT_TRUE(finder.find_path(wide, 10, 10, 297, 217, 297, 217, 298, 218, true, true, 0, 0));
  Fetched r = fetch(finder, buffer);
  EXPECT_EQ(r.points.front(), (std::pair<int, int>(297, 217)));
  EXPECT_EQ(r.points.back(), (std::pair<int, int>(10, 10)));
  EXPECT_EQ(wide.bytes(), before);

  // An open first-size storey and a goal sealed in a box; 40,000 is lowered
  // to 32,766 expansions.
  TestGrid open(256, 200);
  open.fill(240, 180, 250, 190, G::WALL_CAN_SHARE);
  open.fill(241, 181, 249, 189, G::BLOCKED_ITEM);
  open.fill(20, 20, 21, 21, G::BLOCKED_UNIT);
  before = open.bytes();
  polls = 0;
  EXPECT_FALSE(finder.find_path(open, 20, 20, 245, 185, 245, 185, 246, 186, true, true, 40000, 0));
  EXPECT_GT(finder.node_count(), 15000);
  EXPECT_EQ(finder.expansions(), PathFinder::kMaxNodeLimit);
  EXPECT_EQ(polls, 65);
  EXPECT_EQ(open.bytes(), before);
  r = fetch(finder, buffer);
  EXPECT_TRUE(r.returned);
  EXPECT_EQ(r.points.back(), (std::pair<int, int>(20, 20)));

  // Small storeys still work after the map has grown.
  TestGrid small(5, 5);
  EXPECT_TRUE(find(small, 0, 0, 3, 3));
}

TEST_F(PathFinderTest, InitAndDeinitInAnyOrder) {
  PathFinder fresh;  // constructed with nothing allocated
  PointBuffer points;
  u32 count = 7, length = 7;
  EXPECT_EQ(fresh.get_path(count, length, points.points, points.capacity), nullptr);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(fresh.get_result_cost(nullptr), 0);
  fresh.deinit();
  // A search without init sizes its storage itself.
  TestGrid grid(10, 10);
  fresh.set_mover(1, 1, PASS_OPEN, 0);
  EXPECT_TRUE(fresh.find_path(grid, 0, 0, 9, 9, 9, 9, 9, 9, false, true, 0, 0));
  fresh.init();
  fresh.init();
  EXPECT_TRUE(fresh.find_path(grid, 0, 0, 9, 0, 9, 0, 9, 0, false, true, 0, 0));
  fresh.deinit();
  fresh.deinit();
  EXPECT_FALSE(fresh.has_result());
}

// Random storeys: every path is a chain of footprints that the mover may
// stand on, its cost is its number of steps, and a search without lift or
// freed area writes nothing.
TEST_F(PathFinderTest, RandomStoreysGiveWalkablePaths) {
  std::mt19937 rng(4242);
  for (int round = 0; round < 300; ++round) {
    const int w = 6 + int(rng() % 30), h = 6 + int(rng() % 20);
    TestGrid grid(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const unsigned r = rng() % 100;
        grid.set(x, y, r < 22 ? u8(rng() % 15) : r < 26 ? u8(G::DOOR_FRAME) : u8(G::OPEN));
        if (rng() % 10 == 0) grid.set_kind(x, y, u8(rng() % 5));
      }
    const int mw = 1 + int(rng() % 3), mh = 1 + int(rng() % 2);
    const i32 mode = i32(rng() % 2);
    finder.set_mover(u16(mw), u16(mh), mode, i32(rng() % 2));
    misc.set_seed(u32(round));
    const int sx = int(rng() % u32(w - mw + 1)), sy = int(rng() % u32(h - mh + 1));
    const int gx = int(rng() % u32(w)), gy = int(rng() % u32(h));
    const i32 arrival = rng() % 4 == 0 ? 1 : 0;
    const std::vector<u8> before = grid.bytes();
    const bool found = find(grid, sx, sy, gx, gy, 0, arrival);
    EXPECT_TRUE(grid.calls.empty());
    EXPECT_EQ(grid.bytes(), before);

    i32 remaining = -1;
    const i32 steps = finder.get_result_cost(&remaining);
    Fetched r = fetch(finder, buffer);
    Points cells{{sx, sy}};  // every cell of the walk, start first
    if (r.returned) {
      for (size_t i = 1; i < r.points.size(); ++i) {
        const int ax = std::abs(r.points[i].first - r.points[i - 1].first);
        const int ay = std::abs(r.points[i].second - r.points[i - 1].second);
        ASSERT_TRUE(ax == 0 || ay == 0 || ax == ay) << "bent run in round " << round;
      }
      cells = cells_of(r.points);
      EXPECT_EQ(r.length, u32(cells.size()));
      EXPECT_EQ(cells.front(), (std::pair<int, int>(sx, sy)));
      EXPECT_EQ(i32(cells.size()) - 1, steps) << round;
    } else {
      EXPECT_EQ(steps, 0);
    }
    auto [ex, ey] = cells.back();
    const int left = std::max(std::abs(ex - gx), std::abs(ey - gy));
    if (found) {
      EXPECT_LE(left, arrival);
    } else {
      EXPECT_EQ(remaining, left);
    }
    for (auto [x, y] : cells) {
      for (int cy = y; cy < y + mh; ++cy)
        for (int cx = x; cx < x + mw; ++cx) {
          ASSERT_TRUE(cx >= 0 && cy >= 0 && cx < w && cy < h);
          const bool own = cx >= sx && cx < sx + mw && cy >= sy && cy < sy + mh;
          const bool ok = mode == PASS_OPEN ? finder.passable_open(cx, cy) : finder.passable_avoid_rooms(cx, cy);
          EXPECT_TRUE(own || ok) << "round " << round << " cell " << cx << "," << cy;
        }
    }
  }
}

}  // namespace
