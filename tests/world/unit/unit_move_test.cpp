// Movement on a storey: the cells a step enters, the cells a unit holds and
// tests, walk targets, blocked walks with make-way, waits and detours, the
// speed, and the stair waypoints.
#include <cmath>
#include <limits>
#include <vector>

#include "core/misc.h"
#include "game/tables/game_play_const.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/unit/unit_fixture.h"
#include "world/unit/unit_move.h"
#include "world/unit/unit_order.h"

namespace {

using unittest::calls;
using unittest::RecordingUnit;
using unittest::UnitTest;
using Cell = StoreyGrid::CellCode;

class UnitMoveTest : public unittest::UnitWalkTest {
 protected:
  void SetUp() override {
    UnitWalkTest::SetUp();
    sys.speed = 1;
    sys.elapsed_ms = 16;
  }
};

TEST(UnitMoveRules, StepEntersTheCellAheadOnBothAxesAndSigns) {
  struct Row {
    float coord;
    i32 waypoint, ground, cell;
  };
  for (const Row& r : {Row{49.5f, 96, 48, 4},  // heading + past the held corner: the next cell
                       {52.0f, 96, 64, 4},     // heading + behind the held corner: stays
                       {47.0f, 0, 48, 2},      // heading -: the cell of the new corner
                       {50.0f, 0, 48, 3},      // heading - not yet below the corner: stays
                       {64.0f, 64, 48, 4},     // on the waypoint's line
                       {-0.5f, -16, 0, 0}}) {
    EXPECT_EQ(unit_entered_cell(r.coord, r.waypoint, r.ground), r.cell) << r.coord << " " << r.ground;
  }
}

// The heading, answered without the arc tangent next to the axes and
// diagonals, gives what the rounded arc tangent gives, for every way a walk
// can point.
TEST(UnitMoveRules, HeadingMatchesTheRoundedArcTangent) {
  const auto plain = [](float dx, float dy) {
    const float turn = std::atan2(dx, -dy) / (2.0f * 3.14159265f);
    return u8(i32(std::lround(turn * 256.0f)) & 255);
  };
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> values{0.0f, -0.0f, inf, -inf, nan, 1e-30f, -1e-30f, 3e30f, -3e30f};
  for (i32 i = -320; i <= 320; ++i) values.push_back(float(i) * 0.25f);
  // Positions a walk leaves behind: whole world points less float steps.
  u32 seed = 87;
  for (i32 i = 0; i < 400; ++i) {
    seed = seed * 1664525u + 1013904223u;
    values.push_back(float(i32(seed >> 8) % 2048 - 1024) / 16.0f - float(seed % 97) * 0.768f);
  }
  // Beside the axes and diagonals: a walk's float steps drift off them.
  for (float v : {16.0f, 0.768f, 3e5f}) {
    for (float e : {1e-7f, 1e-5f, 9.7e-4f, 9.8e-4f, 1e-3f, 2e-3f, 0.01f}) {
      values.push_back(v * e);
      values.push_back(-v * e);
      values.push_back(v * (1 + e));
      values.push_back(-v * (1 - e));
    }
    values.push_back(v);
    values.push_back(-v);
  }
  i32 lined = 0;
  for (float dx : values)
    for (float dy : values) {
      ASSERT_EQ(unit_heading(dx, dy), plain(dx, dy)) << dx << " " << dy;
      const float ax = std::fabs(dx), ay = std::fabs(dy);
      lined += ay * 1024 <= ax || ax * 1024 <= ay || std::fabs(ax - ay) * 1024 <= std::min(ax, ay);
    }
  EXPECT_GT(lined, 10000);
}

TEST(UnitMoveRules, StairPointsTurnWithTheStairsAboutTheFootprintCentre) {
  const StairPoint p0 = stair_table(0)[0];  // (80, -8, 0), direction 4
  struct Row {
    i32 dir;
    float x, y;
    i32 face;
  };
  // Hand-worked: (80, -8) less (64, 72) is (16, -80), turned and moved back.
  for (const Row& r : {Row{0, 80, -8, 4}, {2, 144, 88, 6}, {4, 48, 152, 0}, {6, -16, 56, 2}}) {
    const StairPoint w = stair_world_point(p0, 10, 20, r.dir);
    EXPECT_NEAR(w.x, r.x + 160, 1e-3f) << r.dir;
    EXPECT_NEAR(w.y, r.y + 320, 1e-3f) << r.dir;
    EXPECT_EQ(w.dir, r.face) << r.dir;
  }
  EXPECT_EQ(stair_table(0)[5].z, 160.0f);
  EXPECT_EQ(stair_table(1)[1].z, -96.0f);
  EXPECT_EQ(stair_table(1)[5].z, -160.0f);
  EXPECT_EQ(stair_table(2)[0].z, 160.0f);
  EXPECT_EQ(stair_table(2)[5].z, 0.0f);
  EXPECT_EQ(stair_table(0)[3].x, 48.0f);
  EXPECT_EQ(stair_table(1)[3].dir, 2);
}

TEST_F(UnitMoveTest, HeldCellsRememberDoorFramesAndStagesAndTestOnlyWhatAMoveAdds) {
  Floor& f = add_floor(12, 10);
  f.set_cells(5, 2, 5, 2, Cell::DOOR_FRAME);
  f.set_cells(6, 2, 6, 2, Cell::STAGE);
  Unit::fill_cells(f, 5, 2, 6, 3, 2);
  EXPECT_EQ(f.cell_code(5, 2), Cell::UNIT_ON_FRAME);
  EXPECT_EQ(f.cell_code(6, 2), Cell::UNIT_ON_STAGE);
  EXPECT_EQ(f.cell_code(5, 3), Cell::BLOCKED_UNIT);
  Unit::fill_cells(f, 5, 2, 6, 3, 1);
  EXPECT_EQ(f.cell_code(5, 2), Cell::DOOR_FRAME);
  EXPECT_EQ(f.cell_code(6, 2), Cell::STAGE);
  EXPECT_EQ(f.cell_code(5, 3), Cell::OPEN);
  EXPECT_TRUE(Unit::cells_free(f, 4, 2, 5, 3));     // open floor and a frame
  EXPECT_FALSE(Unit::cells_free(f, 6, 2, 7, 3));    // a stage is not walked on
  EXPECT_FALSE(Unit::cells_free(f, 3, 3, 2, 3));    // inverted
  EXPECT_FALSE(Unit::cells_free(f, 10, 8, 12, 9));  // off the storey

  RecordingUnit& u = unit_on(f, 2, 5);
  f.set_cells(4, 4, 4, 4, Cell::BLOCKED_ITEM);  // beyond the right column of the block
  EXPECT_TRUE(u.can_step_to(2, 5, -128));
  EXPECT_TRUE(u.can_step_to(1, 5, -128));   // adds column 1
  EXPECT_TRUE(u.can_step_to(3, 5, -128));   // adds column 4, rows 5-6
  EXPECT_FALSE(u.can_step_to(3, 4, -128));  // adds (4, 4)
  EXPECT_FALSE(u.can_step_to(2, 5, 7));     // another level
  u.claim_ground(3 * 16, 5 * 16);
  EXPECT_EQ(f.cell_code(2, 5), Cell::OPEN);
  EXPECT_EQ(f.cell_code(4, 6), Cell::BLOCKED_UNIT);
  u.release_claimed_cells();
  EXPECT_EQ(u.f.ground_x, -1);
  EXPECT_EQ(f.cell_code(3, 5), Cell::OPEN);
}

TEST_F(UnitMoveTest, WalkTargetsStackToThreeAndAFourthWalkIsRefused) {
  RecordingUnit& u = add_unit();
  EXPECT_EQ(u.last_walk_target_x(), -1);
  for (i32 i = 1; i <= 3; ++i) u.set_action(UnitAction{11, 0, i16(i), i16(10 + i)}, 1);
  EXPECT_EQ(u.f.walk_target_count, 3);
  u.set_action(UnitAction{0, 0, 0, 0}, 0);
  u.set_action(UnitAction{11, 0, 9, 9}, 1);
  EXPECT_EQ(u.f.action.action, 0);  // the old action stays
  EXPECT_EQ(u.f.walk_target_count, 0);
  for (i32 i = 1; i <= 3; ++i) EXPECT_TRUE(u.push_walk_target(i, 20 + i));
  EXPECT_FALSE(u.push_walk_target(4, 24));
  u.remove_walk_target(2);
  i32 x = 0, y = 0;
  ASSERT_TRUE(u.walk_target(2, x, y));
  EXPECT_EQ(x, 3);
  EXPECT_EQ(u.last_walk_target_y(), 23);
  EXPECT_FALSE(u.walk_target(3, x, y));
  EXPECT_FALSE(u.walk_target(0, x, y));
}

TEST_F(UnitMoveTest, BlockedWalkAsksUpToFourToMakeWayWaitsAndGivesUpOnTheSixth) {
  Floor& f = add_floor(30, 12);
  // A wall across the storey with one gap two cells wide, a unit in it.
  f.set_cells(15, 1, 15, 10, Cell::WALL_NOT_SHARE);
  f.set_cells(15, 5, 15, 6, Cell::OPEN);
  RecordingUnit& walker = unit_on(f, 3, 5);
  walker.f.task.task = 13;
  misc.set_seed(7);  // the finder's ties are drawn at random
  // The path is planned through the gap before it is taken.
  ASSERT_EQ(walker.go_to(UnitDestination::set(ORDER_MOVE, 0, 25, 5, 0)), 2);
  RecordingUnit& blocker = unit_on(f, 14, 5);
  std::vector<RecordingUnit*> crowd;
  for (i32 y : {1, 3, 8}) crowd.push_back(&unit_on(f, 13, y));
  i32 frames = 0;
  while (walker.f.action.action == 11 && frames++ < 400) walker.process_order();
  ASSERT_EQ(walker.f.action.action, 18);
  EXPECT_GE(walker.f.wait_ms, 500u);
  EXPECT_LE(walker.f.wait_ms, 2500u);
  EXPECT_EQ(walker.f.blocked, 1);
  EXPECT_TRUE(blocker.f.flags & Unit::kMakeWay);
  EXPECT_FALSE(crowd[2]->f.flags & Unit::kMakeWay);  // not on the cells asked for

  // The gap stays shut, so no search reaches the goal: each wait ends in a
  // detour, and the walker is stopped again until its sixth failure.
  calls().clear();
  for (i32 i = 0; i < 20000 && walker.f.action.action != 0; ++i) {
    sys.game_ms += 16;
    walker.process_order();
  }
  EXPECT_EQ(walker.f.action.action, 0);
  EXPECT_EQ(walker.f.blocked, 0);
  EXPECT_EQ(walker.f.walk_target_count, 0);
  EXPECT_EQ(calls(), (std::vector<std::string>{"done 0 13"}));
}

// A walk whose first search gives no step, because the one way on is held
// by another unit, waits as a blocked walk does; a goal off the storey is
// given up at once.
TEST_F(UnitMoveTest, AWalkWithNoStepToTakeWaitsUnlessTheGoalIsOffTheStorey) {
  Floor& f = add_floor(30, 12);
  f.set_cells(15, 0, 15, 11, Cell::WALL_NOT_SHARE);
  f.set_cells(15, 5, 15, 6, Cell::OPEN);
  // The walker stands in the gap, the nearest it can come; another unit
  // holds the way out.
  RecordingUnit& walker = unit_on(f, 14, 5);
  RecordingUnit& holder = unit_on(f, 16, 5);
  walker.set_action(UnitAction{11, 0, 25, 5}, 1);
  EXPECT_EQ(walker.walk_path_step(2.0f), 2);
  EXPECT_EQ(walker.f.action.action, 18);
  EXPECT_EQ(walker.f.blocked, 1);
  EXPECT_EQ(walker.f.walk_target_count, 1);
  // The one boxing it in is asked to step aside.
  EXPECT_TRUE(holder.f.flags & Unit::kMakeWay);
  walker.clear_walk_targets();
  walker.set_action(UnitAction{11, 0, 40, 5}, 1);
  EXPECT_EQ(walker.walk_path_step(2.0f), 2);
  EXPECT_EQ(walker.f.action.action, 0);
  EXPECT_EQ(walker.f.walk_target_count, 0);
}

// Two units that each stand in the other's way waited for good: a path
// that ends short of the goal, one unit standing in the corridor, now asks
// the units round its end to make way (an idle member of staff steps
// aside), and only those.
TEST_F(UnitMoveTest, AWalkStoppedShortOfItsGoalAsksThoseRoundItToMakeWay) {
  Floor& f = add_floor(30, 12);
  // A corridor two cells wide along rows 5 and 6, a unit standing in it.
  f.set_cells(0, 0, 29, 4, Cell::WALL_NOT_SHARE);
  f.set_cells(0, 7, 29, 11, Cell::WALL_NOT_SHARE);
  RecordingUnit& in_corridor = unit_on(f, 12, 5);
  RecordingUnit& behind = unit_on(f, 2, 5);
  RecordingUnit& walker = unit_on(f, 5, 5);
  misc.set_seed(3);
  ASSERT_EQ(walker.go_to(UnitDestination::set(ORDER_MOVE, 0, 25, 5, 0)), 2);
  for (i32 frames = 0; walker.f.action.action == 11 && frames < 400; ++frames) walker.process_order();
  ASSERT_EQ(walker.f.action.action, 18);
  EXPECT_EQ(walker.f.blocked, 1);
  EXPECT_EQ(walker.cell_x(), 10);
  EXPECT_TRUE(in_corridor.f.flags & Unit::kMakeWay);
  EXPECT_FALSE(behind.f.flags & Unit::kMakeWay);
}

TEST_F(UnitMoveTest, MakeWayGoesToAtMostFourUnitsOnTheBlockLastListedFirst) {
  Floor& f = add_floor(20, 20);
  RecordingUnit& asker = unit_on(f, 1, 1);
  std::vector<RecordingUnit*> near;
  // Six units whose blocks overlap the block at (8, 8), one that does not.
  for (auto [x, y] : {std::pair{7, 7}, {9, 9}, {8, 9}, {9, 7}, {7, 9}, {9, 8}}) {
    RecordingUnit& v = add_unit();
    v.init(kUnitServer, f.floor_recno, x, y, UnitLook{});  // blocks may overlap: put there by hand
    f.add_unit(u16(v.f.record_no), false);
    near.push_back(&v);
  }
  RecordingUnit& far = unit_on(f, 12, 8);
  asker.ask_to_make_way(8, 8);
  for (size_t i = 0; i < near.size(); ++i)
    EXPECT_EQ((near[i]->f.flags & Unit::kMakeWay) != 0, i >= 2) << i;  // the last four listed
  EXPECT_FALSE(far.f.flags & Unit::kMakeWay);
  EXPECT_FALSE(asker.f.flags & Unit::kMakeWay);
}

TEST_F(UnitMoveTest, DetourTriesDependOnTheFrameRate) {
  Floor& f = add_floor(4, 4);
  RecordingUnit& u = unit_on(f, 1, 1);  // no other free block anywhere
  struct Row {
    float fps;
    i32 tries;
  };
  for (const Row& r : {Row{45, 20}, {25, 10}, {15, 4}}) {
    const float saved = sys.fps;
    sys.fps = r.fps;
    misc.set_seed(99);
    i32 x = 0, y = 0;
    EXPECT_FALSE(u.find_detour(x, y));
    const i32 after = misc.random(1000);
    misc.set_seed(99);
    for (i32 i = 0; i < 2 * r.tries; ++i) misc.random(8);
    EXPECT_EQ(misc.random(1000), after) << r.fps;
    sys.fps = saved;
  }
  // Facing direction 2 (toward -x) on an open storey: a cell to the left.
  Floor& g = add_floor(40, 40);
  RecordingUnit& v = unit_on(g, 20, 20);
  v.f.facing = 64;
  const float saved = sys.fps;
  sys.fps = 60;
  i32 x = 0, y = 0;
  const bool found = v.find_detour(x, y);
  sys.fps = saved;  // later tests walk at the frame rate they started with
  ASSERT_TRUE(found);
  EXPECT_LE(x, 17);
  EXPECT_GE(x, 10);
  EXPECT_EQ(y, 20);
}

TEST_F(UnitMoveTest, SpeedFollowsFrameTimeAndGameSpeedAndStaffSkill) {
  RecordingUnit& u = add_unit();
  sys.elapsed_ms = 20;
  sys.speed = 2;
  EXPECT_FLOAT_EQ(u.walk_speed(), 20 * 48.0f / 1000 * 2);
  sys.elapsed_ms = 1000;
  EXPECT_FLOAT_EQ(u.step_distance(), 15.0f);
  sys.speed = 0;
  EXPECT_EQ(u.step_distance(), 0.0f);

  // Paused, a wait ends at once with a new path to the final goal.
  Floor& f = add_floor(20, 12);
  RecordingUnit& w = unit_on(f, 2, 2);
  ASSERT_EQ(w.go_to(UnitDestination::set(ORDER_MOVE, 0, 12, 8, 0)), 2);
  w.clear_path();
  w.wait_action(2500);
  EXPECT_EQ(w.wait_step(), 2);
  EXPECT_EQ(w.f.action.action, 11);
  EXPECT_GT(w.f.path_length, 0);
  EXPECT_EQ(w.f.walk_target_count, 1);
  EXPECT_EQ(w.last_walk_target_x(), 12);
}

}  // namespace
