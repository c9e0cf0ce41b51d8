// A walker in The Copper Pot of the built demo data, as the new game opens
// Harbourton: a unit of a test class on the restaurant's own storeys, its
// clips from the demo's PERSON set, stepped frame by frame at 16 ms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "app/sys.h"
#include "core/misc.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "game/seams/game_city_seam.h"
#include "game/seams/game_traffic_seam.h"
#include "game/tables/anim_order_names.h"
#include "game/tables/animation_res.h"
#include "mesh/actor_def.h"
#include "mesh/anim_def.h"
#include "mesh/bone_tree.h"
#include "mesh/model_set.h"
#include "game/tables/game_play_const.h"
#include "game/tables/game_play_res.h"
#include "game/tables/item_res.h"
#include "game/tables/model_res.h"
#include "support/demo_city.h"
#include "support/copper_pot_suite.h"
#include "support/demo_game_suite.h"
#include "support/test_support.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/city_game_link.h"
#include "world/firm/firm.h"
#include "world/firm/firm_file.h"
#include "world/firm/floor.h"
#include "world/firm/item_door.h"
#include "world/firm/item_kinds.h"
#include "world/firm/item_place.h"
#include "world/traffic/traffic_links.h"
#include "world/traffic/visitor.h"
#include "world/traffic/walker.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_fixture.h"
#include "world/unit/unit_move.h"
#include "world/unit/unit_order.h"

namespace {

using unittest::RecordingUnit;

// A unit type the game gives no class of its own.
constexpr i32 kWalkerType = 10;

class UnitDemoWalkTest : public kvtest::CopperPotSuite {
 protected:
  UnitDemoWalkTest() : CopperPotSuite("unit_demo_walk", 8707) {}
  void SetUp() override {
    CopperPotSuite::SetUp();
    if (!entered() || HasFatalFailure()) return;
    register_unit_class(kWalkerType, [] { return static_cast<Unit*>(new RecordingUnit); });
    // The walking speed the data gives; the other constants stay as they are.
    saved_walk_ = walkrmul;
    walkrmul = float(gameplay_real(game_play_res.value("UNIT", "WALKRMUL")));
    unittest::calls().clear();
  }
  void TearDown() override {
    if (!entered()) return;
    unit_array.clear();
    register_unit_class(kWalkerType, nullptr);
    walkrmul = saved_walk_;
    unittest::calls().clear();
    CopperPotSuite::TearDown();
  }

  // A walker made by the storey, its clips those of the PERSON set.
  Unit& walker(Floor& f, i32 x, i32 y) { return person(f, kWalkerType, x, y); }
  // One frame of the game at 16 ms.
  static void frame(Unit& u) {
    sys.game_ms += 16;
    u.process();
  }

  // One action as it played: its clip in the unit's set and the frames it
  // lasted.
  struct Played {
    i32 action = 0;
    std::string clip;
    float duration = 0;
    i32 frames = 0;
    u32 start = 0;
  };
  // Frames until `until` holds (at most `limit`), each new action logged.
  template <class Until>
  i32 run(Unit& u, Until until, i32 limit = 20000) {
    i32 frames = 0;
    while (!until() && frames++ < limit) {
      frame(u);
      if (!played.empty() && played.back().action == u.f.action.action && played.back().start == u.f.action_start) {
        ++played.back().frames;
        continue;
      }
      Played p;
      p.action = u.f.action.action, p.start = u.f.action_start;
      if (const AnimClip* c = u.anim_set ? u.anim_set->get_animation(u32(u.f.clip_index), u16(u.f.clip_flag)) : nullptr)
        p.clip = c->name, p.duration = c->get_duration();
      played.push_back(p);
    }
    return frames;
  }
  // The clips of the logged actions from `first` on, by action; every one
  // was found in the set, and one that ends with its clip lasted its frames.
  std::vector<std::string> clips_since(size_t first) const {
    std::vector<std::string> names;
    for (size_t i = first; i < played.size(); ++i) {
      const Played& p = played[i];
      EXPECT_FALSE(p.clip.empty()) << "action " << p.action;
      EXPECT_GT(p.duration, 0.0f) << "action " << p.action;
      if (action_rule(p.action) == ActionRule::clip && i + 1 < played.size()) {
        EXPECT_EQ(p.frames + 1, i32(std::ceil(p.duration / 16))) << "action " << p.action << " " << p.clip;
      }
      names.push_back(std::to_string(p.action) + " " + p.clip);
    }
    return names;
  }
  // The actions logged from `first` on, each once in a row.
  std::vector<i32> actions_since(size_t first) const {
    std::vector<i32> out;
    for (size_t i = first; i < played.size(); ++i)
      if (out.empty() || out.back() != played[i].action) out.push_back(played[i].action);
    return out;
  }
  // The item at a cell of a storey, by its record's name.
  static ItemPlace item_at(const Floor& f, i32 x, i32 y, const char* name) {
    ItemPlace p;
    EXPECT_TRUE(f.find_item_place_at(x, y, 0, p) && p.item) << name;
    if (p.item) {
      EXPECT_STREQ(item_res[p.item_id].name, name);
    }
    return p;
  }

  std::vector<Played> played;

 private:
  float saved_walk_ = 0;
};

// Up from the ground storey and down again from the upper one: the
// staircase has its 8 x 9 footprint at the stair cells, each order's use
// position lies on the landing by the first stair point, every stair point
// is reached at its place, the heights run through the landing, and the
// unit stands on the other storey at the use cell, facing away from the
// stairs.
TEST_F(UnitDemoWalkTest, UnitStairsTheDemoStaircaseIsClimbedPointByPoint) {
  EXPECT_EQ(walkrmul, 48.0f);
  struct Way {
    i32 order, from, to, table;
    float landing, end;
  };
  for (const Way& w : {Way{ORDER_USE_STAIR_UP, 1, 2, 0, 64, 160}, Way{ORDER_USE_STAIR_DOWN, 2, 1, 1, -96, -160}}) {
    SCOPED_TRACE(w.order);
    Floor& from = *pot->get_floor(w.from);
    ItemStairs* stairs = pot->get_floor_stairs(w.from);
    ASSERT_NE(stairs, nullptr);
    EXPECT_EQ(std::vector<i32>({stairs->x1, stairs->y1, stairs->x2, stairs->y2, stairs->direction}),
              std::vector<i32>({15, 7, 22, 15, 0}));
    ItemPlace place;
    stairs->get_place(place);
    i32 ux = 0, uy = 0, udir = 0;
    ASSERT_TRUE(place.get_use_position(ItemPlace::kPlain, ux, uy, udir, w.order, 0, 0));
    const auto& table = stair_table(w.table);
    const StairPoint first = stair_world_point(table[0], stairs->x1, stairs->y1, 0);
    // The use block stands on the landing, in line with the first point.
    EXPECT_EQ(float(ux * 16 + 16), first.x);
    EXPECT_GE(uy, stairs->y1 - 3);
    EXPECT_LT(uy + 1, stairs->y1);
    EXPECT_EQ(udir, 0);
    EXPECT_TRUE(from.check_area(ux, uy, ux + 1, uy + 1, false));

    unittest::calls().clear();
    Unit& u = walker(from, ux, uy);
    u.f.task.task = RecordingUnit::kFirstTask;
    ASSERT_EQ(u.go_to(UnitDestination::set(w.order, u32(stairs->item_recno), stairs->x1, stairs->y1, 0)), 2);
    std::vector<i32> reached;
    float last_z = 0;
    bool steady = true;
    i32 frames = 0;
    while (u.f.cur_order.order == w.order && frames++ < 5000) {
      const i32 a = u.f.action.action;
      frame(u);
      if (u.f.cur_order.order != w.order) break;
      steady = steady && (w.end > 0 ? u.f.pos_z >= last_z : u.f.pos_z <= last_z);
      last_z = u.f.pos_z;
      const i32 k = a - (w.table == 0 ? 42 : 49);
      if (u.f.action.action == a || k < 0 || k > 5) continue;
      // The action that has just ended put the unit on its stair point.
      const StairPoint p = stair_world_point(table[size_t(k)], stairs->x1, stairs->y1, 0);
      EXPECT_FLOAT_EQ(u.f.pos_x + 16, p.x) << k;
      EXPECT_FLOAT_EQ(u.f.pos_y + 16, p.y) << k;
      EXPECT_FLOAT_EQ(u.f.pos_z, p.z) << k;
      EXPECT_EQ(u.f.facing, p.dir * 32) << k;
      EXPECT_EQ(p.z, k == 0 ? 0.0f : k == 5 ? w.end : w.landing) << k;
      reached.push_back(k);
    }
    EXPECT_TRUE(steady);
    EXPECT_EQ(reached, (std::vector<i32>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(u.f.cur_order.order, ORDER_STOP);
    EXPECT_EQ(std::count(unittest::calls().begin(), unittest::calls().end(), "done 1 13"), 1);
    EXPECT_EQ(u.f.floor, pot->get_floor(w.to)->floor_recno);
    EXPECT_EQ(u.f.pos_z, 0.0f);
    EXPECT_EQ(u.cell_x(), ux);
    EXPECT_EQ(u.cell_y(), uy);
    EXPECT_EQ(u.f.facing, udir * 32);
    remove_units();
  }
}

// From the door's waiting area to the stairs along the path finder's corner
// points: the frames are the path's length over the frame's step plus the
// frames spent turning at its corners (a frame's rounding at each corner).
TEST_F(UnitDemoWalkTest, UnitMoveDemoWalkFromTheDoorToTheStairsTakesThePathsFrames) {
  Floor& ground = *pot->get_floor(1);
  i32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  ASSERT_TRUE(pot->get_door_waiting_area(x1, y1, x2, y2));
  Unit& u = walker(ground, x1, y1);
  const u8 facing = u.f.facing;
  ItemStairs* stairs = pot->get_floor_stairs(1);
  ASSERT_NE(stairs, nullptr);
  ASSERT_EQ(u.go_to(UnitDestination::set(ORDER_USE_STAIR_UP, u32(stairs->item_recno), stairs->x1, stairs->y1, 0)), 2);
  ASSERT_EQ(u.f.action.action, 11);
  ASSERT_GT(u.f.path_length, 0u);
  // The corner points, from the start to the goal.
  std::vector<std::pair<float, float>> corners{{float(x1 * 16), float(y1 * 16)}};
  for (i32 i = i32(u.f.path_index); i >= 0; --i)
    corners.push_back({float(u.path[size_t(i)] & 0xFFFF) * 16, float(u.path[size_t(i)] >> 16) * 16});
  float length = 0, turns = 0;
  i32 heading = facing;
  for (size_t i = 1; i < corners.size(); ++i) {
    const float dx = corners[i].first - corners[i - 1].first, dy = corners[i].second - corners[i - 1].second;
    if (dx == 0 && dy == 0) continue;
    length += std::sqrt(dx * dx + dy * dy);
    const i32 h = i32(std::lround(std::atan2(dx, -dy) * 128 / 3.14159265)) & 255;
    const i32 turn = std::abs(i32(i8(u8(h - heading))));
    turns += float(std::max(0, (turn + 31) / 32 - 1));
    heading = h;
  }
  const float step = walkrmul * 16 / 1000;
  const i32 frames = run(u, [&] { return u.f.action.action != 11; });
  const float expected = length / step + turns;
  EXPECT_NEAR(float(frames), expected, float(corners.size())) << "length " << length << " turns " << turns;
  EXPECT_GT(corners.size(), 2u);  // the way turns at least once
  i32 ux = 0, uy = 0, udir = 0;
  ItemPlace place;
  stairs->get_place(place);
  ASSERT_TRUE(place.get_use_position(ItemPlace::kPlain, ux, uy, udir, ORDER_USE_STAIR_UP, 0, 0));
  EXPECT_EQ(u.cell_x(), ux);
  EXPECT_EQ(u.cell_y(), uy);
  EXPECT_EQ(u.f.cur_order.order, ORDER_USE_STAIR_UP);
  EXPECT_TRUE(u.f.action.action == 42 || u.f.action.action == 20) << u.f.action.action;
  const std::vector<std::string> clips = clips_since(0);
  EXPECT_EQ(clips.front(), "11 walk1");
}

// Upstairs, into the gents through the wall door and out again: the door
// first, its clip by the unit's facing with the door's own animation, one
// passer while crossing; the toilet and the basin with their clips and the
// toilet's animations; then down the stairs to the ground storey.
TEST_F(UnitDemoWalkTest, UnitOrdersDoorDemoGentsThroughTheWallDoorAndDownAgain) {
  Floor& upper = *pot->get_floor(2);
  ItemStairs* down = pot->get_floor_stairs(2);
  ASSERT_NE(down, nullptr);
  ItemPlace place;
  down->get_place(place);
  i32 ux = 0, uy = 0, udir = 0;
  ASSERT_TRUE(place.get_use_position(ItemPlace::kPlain, ux, uy, udir, ORDER_USE_STAIR_UP, 0, 0));
  // Where the climb leaves the unit.
  Unit& u = walker(upper, ux, uy);
  const ItemPlace door = item_at(upper, 10, 6, "WALLDOOR1");
  const ItemPlace toilet = item_at(upper, 3, 4, "TOILET1");
  const ItemPlace basin = item_at(upper, 7, 4, "BASIN1");
  ItemWallDoor* pass = door.item->as_wall_door();
  ASSERT_NE(pass, nullptr);
  const u16 gents = upper.get_room_at(5, 8);
  ASSERT_NE(gents, 0);

  ASSERT_EQ(u.go_to(UnitDestination::set(ORDER_USE_TOILET, u32(toilet.item->item_recno), toilet.x1, toilet.y1, 0)), 2);
  EXPECT_EQ(u.f.cur_order.order, ORDER_PASS_DOOR);
  EXPECT_EQ(u.f.next_order.order, ORDER_USE_TOILET);
  i32 most = 0;
  i16 door_anim = 0;
  run(u, [&] {
    most = std::max<i32>(most, pass->pass_count());
    if (u.f.action.action == 187 || u.f.action.action == 188) door_anim = u.get_item_anim(1).code;
    return u.f.cur_order.order != ORDER_PASS_DOOR;
  });
  EXPECT_EQ(most, 1);
  EXPECT_EQ(pass->pass_count(), 0);
  // The door's own clips under the codes the unit starts on it.
  const AnimDef* door_set = animation_res(animation_res.search("WALLDOOR1"));
  ASSERT_NE(door_set, nullptr);
  for (const i16 code : {i16(6), i16(7)}) {
    u16 number = 0, sub = 0;
    door_set->find_animation(number, sub, anim_order_names::kItem[code], 1, nullptr);
    const AnimClip* clip = number ? door_set->get_animation(number, sub) : nullptr;
    ASSERT_NE(clip, nullptr) << code;
    EXPECT_STREQ(clip->name, code == 6 ? "Push" : "Pull");
    EXPECT_GT(clip->get_duration(), 0.0f);
  }
  // Into the room facing against the door: pushed open.
  const std::vector<std::string> in = clips_since(0);
  EXPECT_NE(std::find(in.begin(), in.end(), "187 EnterOpenDoor"), in.end());
  EXPECT_EQ(door_anim, 6);
  EXPECT_EQ(u.f.room, gents);

  // The toilet: the seated chain with the toilet's enter and exit clips.
  const size_t toilet_from = played.size();
  std::vector<i16> toilet_anims;
  bool queued = false;
  run(u, [&] {
    const UnitItemAnim a = u.get_item_anim(1);
    if (a.item && (toilet_anims.empty() || toilet_anims.back() != a.code)) toilet_anims.push_back(a.code);
    queued = queued || u.f.cur_order.order == ORDER_USE_TOILET;
    return queued && u.f.cur_order.order != ORDER_USE_TOILET;
  });
  EXPECT_EQ(u.f.room, gents);
  EXPECT_EQ(toilet_anims, (std::vector<i16>{9, 10}));
  const std::vector<std::string> seated = clips_since(toilet_from);
  for (const char* c : {"189 SeatUseToilet1", "190 SeatUseToilet2", "191 SeatUseToilet3", "192 SeatUseToilet4"})
    EXPECT_NE(std::find(seated.begin(), seated.end(), c), seated.end()) << c;

  // The basin, carrying its water for the middle clip.
  ASSERT_EQ(u.go_to(UnitDestination::set(ORDER_USE_SINK, u32(basin.item->item_recno), basin.x1, basin.y1, 0)), 2);
  const size_t basin_from = played.size();
  bool carried = false;
  run(u, [&] {
    for (const auto& list : u.props)
      for (const UnitProp& prop : list) carried = carried || (u.f.action.action == 198 && prop.item != 0);
    return u.f.cur_order.order != ORDER_USE_SINK;
  });
  EXPECT_TRUE(carried);
  const std::vector<std::string> washing = clips_since(basin_from);
  for (const char* c : {"197 UseSink1", "198 UseSink2", "199 UseSink3"})
    EXPECT_NE(std::find(washing.begin(), washing.end(), c), washing.end()) << c;

  // Down again: out through the door the way it faces, then the stairs.
  ASSERT_EQ(u.go_to(UnitDestination::set(ORDER_USE_STAIR_DOWN, u32(down->item_recno), down->x1, down->y1, 0)), 2);
  EXPECT_EQ(u.f.cur_order.order, ORDER_PASS_DOOR);
  const size_t out_from = played.size();
  door_anim = 0;
  bool going_down = false;
  run(u, [&] {
    if (u.f.action.action == 187 || u.f.action.action == 188) door_anim = u.get_item_anim(1).code;
    going_down = going_down || u.f.cur_order.order == ORDER_USE_STAIR_DOWN;
    return going_down && u.f.cur_order.order != ORDER_USE_STAIR_DOWN;
  });
  EXPECT_EQ(pass->pass_count(), 0);
  EXPECT_EQ(door_anim, 7);
  const std::vector<i32> out = actions_since(out_from);
  EXPECT_NE(std::find(out.begin(), out.end(), 188), out.end());
  EXPECT_NE(std::find(out.begin(), out.end(), 55), out.end());
  clips_since(out_from);
  EXPECT_EQ(u.f.floor, pot->get_floor(1)->floor_recno);
}

// A second unit standing in the corridor by the stairs is asked to make
// way; the walker waits a seeded 500-2,500 ms, finds its way round and
// arrives.
TEST_F(UnitDemoWalkTest, UnitMoveDemoMakeWayWaitThenWalkRound) {
  Floor& upper = *pot->get_floor(2);
  Unit& u = walker(upper, 12, 14);
  u.f.task.task = RecordingUnit::kFirstTask;
  ASSERT_EQ(u.go_to(UnitDestination::set(ORDER_MOVE, 0, 12, 2, 0)), 2);
  frame(u);
  ASSERT_EQ(u.f.action.action, 11);
  // Stands on the way the path finder gave, after the search.
  Unit& other = walker(upper, 11, 8);
  EXPECT_FALSE(other.f.flags & Unit::kMakeWay);
  u32 wait = 0;
  i32 waited = 0;
  run(u, [&] {
    if (u.f.action.action == 18) wait = u.f.wait_ms, ++waited;
    return u.f.cur_order.order != ORDER_MOVE;
  });
  EXPECT_TRUE(other.f.flags & Unit::kMakeWay);
  EXPECT_GE(wait, 500u);
  EXPECT_LE(wait, 2500u);
  EXPECT_NEAR(float(waited), float(wait) / 16, 2.0f);
  EXPECT_EQ(u.cell_x(), 12);
  EXPECT_EQ(u.cell_y(), 2);
  EXPECT_EQ(std::count(unittest::calls().begin(), unittest::calls().end(), "done 1 13"), 1);
  EXPECT_EQ(std::count(unittest::calls().begin(), unittest::calls().end(), "done 0 13"), 0);
}

// A dining chair sat on from behind, as the demo's tables stand: the chair
// slides during "sit2", the unit ends on the seat by its cell and
// direction, and stands up again behind it, turned round.
TEST_F(UnitDemoWalkTest, UnitOrdersBodyDemoChairFromBehindAndUpAgain) {
  Floor& ground = *pot->get_floor(1);
  const ItemPlace chair = item_at(ground, 4, 11, "CHAIR1");
  ASSERT_EQ(chair.direction, 0);
  i32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  ASSERT_TRUE(pot->get_door_waiting_area(x1, y1, x2, y2));
  Unit& u = walker(ground, x1, y1);
  ASSERT_EQ(u.sit_on(chair, 0), 2);
  EXPECT_EQ(u.f.cur_order.order, ORDER_SIT_BACK);
  i16 sliding = 0;
  run(u, [&] {
    if (u.f.action.action == 24) sliding = u.get_item_anim(1).code;
    return u.f.cur_order.order != ORDER_SIT_BACK;
  });
  EXPECT_EQ(sliding, 24);
  EXPECT_TRUE(u.f.flags & Unit::kSeated);
  EXPECT_EQ(u.f.seat_side, 2);
  EXPECT_EQ(u.f.pos_x, float(chair.x1 * 16 + 8));
  EXPECT_EQ(u.f.pos_y, float(chair.y1 * 16));
  const std::vector<std::string> sat = clips_since(0);
  for (const char* c : {"23 sit1", "24 sit2", "25 sit3", "26 sit4", "27 sit5"})
    EXPECT_NE(std::find(sat.begin(), sat.end(), c), sat.end()) << c;

  const u8 seated_facing = u.f.facing;
  ASSERT_EQ(u.stand_up(), 2);
  const size_t from = played.size();
  run(u, [&] { return u.f.cur_order.order != ORDER_STAND_UP_BACK; });
  EXPECT_FALSE(u.f.flags & Unit::kSeated);
  EXPECT_EQ(u.f.facing, u8(seated_facing + 128));
  i32 bx = 0, by = 0, bdir = 0;
  ASSERT_TRUE(chair.get_use_position(ItemPlace::kPlain, bx, by, bdir, ORDER_STAND_UP_BACK, 0, 0));
  EXPECT_EQ(u.f.pos_x, float(bx * 16));
  EXPECT_EQ(u.f.pos_y, float(by * 16));
  const std::vector<std::string> up = clips_since(from);
  for (const char* c : {"35 leave1", "36 leave2", "37 leave3", "38 leave4", "39 leave5"})
    EXPECT_NE(std::find(up.begin(), up.end(), c), up.end()) << c;
}

// Nobody watching: each stair action ends in one frame and the walk to the
// stairs catches up along its path.
TEST_F(UnitDemoWalkTest, UnitStairsDemoUnwatchedEndInAFrameEachAndTheWalkCatchesUp) {
  Floor& ground = *pot->get_floor(1);
  ItemStairs* stairs = pot->get_floor_stairs(1);
  ASSERT_NE(stairs, nullptr);
  i32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  ASSERT_TRUE(pot->get_door_waiting_area(x1, y1, x2, y2));
  i32 frames[2] = {};
  for (const i8 mode : {i8(1), i8(2)}) {
    pot->sim_mode = mode;
    Unit& u = walker(ground, x1, y1);
    // Ten units in the kitchens, one of them processed each call.
    for (i32 k = 0; k < 9; ++k) walker(ground, 2 + 2 * (k % 3) + 10 * (k / 6), 17 + 2 * (k / 3 % 2));
    ASSERT_EQ(pot->unit_count(), 10);
    pot->units_per_tick = 1;
    ASSERT_EQ(u.go_to(UnitDestination::set(ORDER_USE_STAIR_UP, u32(stairs->item_recno), stairs->x1, stairs->y1, 0)), 2);
    const size_t from = played.size();
    frames[mode - 1] = run(u, [&] { return u.f.action.action != 11; });
    const i32 climb = run(u, [&] { return u.f.cur_order.order != ORDER_USE_STAIR_UP; });
    EXPECT_EQ(u.f.floor, pot->get_floor(2)->floor_recno) << int(mode);
    if (mode == 2) {
      // Cut to the exit at once.
      EXPECT_LE(climb, 2);
      const std::vector<i32> seen = actions_since(from);
      EXPECT_EQ(std::count(seen.begin(), seen.end(), 43), 0);
    }
    remove_units();
  }
  EXPECT_LT(frames[1] * 2, frames[0]) << frames[0] << " watched, " << frames[1] << " unwatched";
}

}  // namespace

namespace {

// The head and hand slots name bones of the body model's own tree, whose
// order the PERSON set does not share: a head worn on the set's index would
// hang from another bone of the body.
TEST_F(UnitDemoWalkTest, UnitActorDemoSlotsAreTheBodyModelsBones) {
  Unit& u = walker(*pot->get_floor(1), 6, 6);
  u.f.look.model = u16(model_res.search_body("BODY_VEST_M", model_res.search_class("STAFF_M")));
  ASSERT_GT(u.f.look.model, 0);
  const ActorDef* body = u.body_model();
  ASSERT_NE(body, nullptr);
  ASSERT_NE(body->model, nullptr);
  ASSERT_NE(body->model->bones, nullptr) << int(body->model->loaded) << " " << body->model->name;
  const BoneTree& own = *body->model->bones;
  ASSERT_NE(u.anim_set->bone_tree, nullptr);
  const BoneTree& set = *u.anim_set->bone_tree;
  const struct {
    i32 slot;
    const char* bone;
  } slots[] = {{1, "bip01 head"}, {2, "bip01 L Hand"}, {3, "bip01 R Hand"}};
  for (const auto& s : slots) {
    EXPECT_EQ(u.get_bone_of_slot(s.slot), own.find_bone_by_name(s.bone)) << s.bone;
    EXPECT_NE(set.find_bone_by_name(s.bone), own.find_bone_by_name(s.bone)) << s.bone;
  }
}

// A second kitchen door, bought beside the dishwasher: a unit leaves by
// the door on its way, and by the other one while someone stands at the
// dishwasher, in the new door's way.
TEST_F(UnitDemoWalkTest, UnitOrdersDoorDemoASecondKitchenDoorOnTheWayAndNotTheHeldOne) {
  Floor& ground = *pot->get_floor(1);
  const ItemPlace old_door = item_at(ground, 10, 18, "WALLDOOR1");
  const i32 new_door = ground.create_item(item_res.search_item("WALLDOOR1"), 2, 10, 16, false, true);
  ASSERT_GT(new_door, 0);
  const i32 old_no = old_door.item->item_recno;
  struct Way {
    i32 x, y, goal_x, goal_y;
    bool held;
    i32 door;
  };
  for (const Way& w :
       {Way{5, 20, 11, 20, false, old_no}, Way{2, 16, 12, 13, false, new_door}, Way{2, 16, 12, 13, true, old_no}}) {
    SCOPED_TRACE(std::to_string(w.x) + "," + std::to_string(w.y) + (w.held ? " held" : ""));
    // The porter's place at the dishwasher is the new door's inner place.
    if (w.held) person(ground, kWalkerType, 8, 16);
    Unit& u = walker(ground, w.x, w.y);
    u.update_room();
    EXPECT_EQ(i32(u.find_door_on_way(w.goal_x, w.goal_y)), w.door);
    if (w.held) {
      // Out through the free door to the goal.
      u.f.task.task = RecordingUnit::kFirstTask;
      ASSERT_EQ(u.go_to(UnitDestination::set(ORDER_MOVE, 0, i16(w.goal_x), i16(w.goal_y), 0)), 2);
      EXPECT_EQ(i32(u.f.cur_order.target), old_no);
      run(
          u, [&] { return u.cell_x() == w.goal_x && u.cell_y() == w.goal_y; }, 3000);
      EXPECT_EQ(u.cell_x(), w.goal_x);
      EXPECT_EQ(u.cell_y(), w.goal_y);
    }
    unit_array.clear();
  }
  ground.remove_item_by_recno(new_door, false, true);
}

// Two units leaving the upstairs restroom at once, each standing on part of
// the door's inner place: each waits for the other until it gives its walk
// up, and then passes the door from where it stands, so both get out (on
// the demo day the captain stood shut in there with the guests all day).
TEST_F(UnitDemoWalkTest, UnitOrdersDoorDemoTwoUnitsOnTheDoorsPlaceBothGetOut) {
  Floor& upper = *pot->get_floor(2);
  const ItemPlace door = item_at(upper, 10, 6, "WALLDOOR1");
  const u16 restroom = upper.get_room_at(7, 5);
  ASSERT_NE(restroom, 0);
  struct Way {
    i32 x, y, goal_x, goal_y;
  };
  const Way ways[] = {{7, 5, 13, 4}, {7, 7, 13, 9}};
  std::vector<Unit*> units;
  for (const Way& w : ways) {
    Unit& u = walker(upper, w.x, w.y);
    u.update_room();
    EXPECT_EQ(u.f.room, restroom);
    u.f.task.task = RecordingUnit::kFirstTask;
    units.push_back(&u);
  }
  for (size_t i = 0; i < units.size(); ++i) {
    const Way& w = ways[i];
    ASSERT_EQ(units[i]->go_to(UnitDestination::set(ORDER_MOVE, 0, i16(w.goal_x), i16(w.goal_y), 0)), 2);
    EXPECT_EQ(i32(units[i]->f.cur_order.target), door.item->item_recno);
  }
  const auto out = [&](const Unit& u) { return u.f.room != restroom; };
  for (i32 frames = 0; frames < 6000 && !(out(*units[0]) && out(*units[1])); ++frames) {
    sys.game_ms += 16;
    for (Unit* u : units) u->process();
  }
  for (Unit* u : units) EXPECT_TRUE(out(*u)) << "unit at " << u->cell_x() << "," << u->cell_y();
  unit_array.clear();
}

// Two units each on one half of the stairs' use block, both bound for the
// other storey: each waits for the other until it gives its walk up, and
// then takes the stairs from where it stands, so both get there (on the
// demo day two guests leaving the upper storey stood so from before noon to
// the close, the guests behind them and the captain queued on the landing,
// and nobody downstairs had an order taken).
TEST_F(UnitDemoWalkTest, UnitStairsDemoTwoUnitsOnTheStairsPlaceBothGetThere) {
  for (const auto& [order, from, to] : {std::tuple{ORDER_USE_STAIR_DOWN, 2, 1}, std::tuple{ORDER_USE_STAIR_UP, 1, 2}}) {
    SCOPED_TRACE(order);
    Floor& start = *pot->get_floor(from);
    const u16 target = pot->get_floor(to)->floor_recno;
    ItemStairs* stairs = pot->get_floor_stairs(from);
    ASSERT_NE(stairs, nullptr);
    ItemPlace place;
    stairs->get_place(place);
    i32 ux = 0, uy = 0, udir = 0;
    ASSERT_TRUE(place.get_use_position(ItemPlace::kPlain, ux, uy, udir, order, 0, 0));
    std::vector<Unit*> units;
    for (const i32 x : {ux - 1, ux + 1}) {
      ASSERT_TRUE(start.check_area(x, uy, x + 1, uy + 1, false)) << x;
      Unit& u = walker(start, x, uy);
      u.f.task.task = RecordingUnit::kFirstTask;
      units.push_back(&u);
    }
    for (Unit* u : units)
      ASSERT_EQ(u->go_to(UnitDestination::set(order, u32(stairs->item_recno), stairs->x1, stairs->y1, 0)), 2);
    // One that has got there walks off the stairs' foot for the other.
    std::vector<Unit*> there;
    for (i32 frames = 0; frames < 6000 && there.size() < units.size(); ++frames) {
      sys.game_ms += 16;
      for (Unit* u : units) {
        if (std::find(there.begin(), there.end(), u) != there.end()) continue;
        u->process();
        if (u->f.floor == target && u->f.cur_order.order == ORDER_STOP) {
          there.push_back(u);
          ASSERT_EQ(u->go_to(UnitDestination::set(ORDER_MOVE, 0, i16(ux), i16(uy + (to == 1 ? -4 : 4)), 0)), 2);
          run(
              *u, [&] { return u->f.cur_order.order == ORDER_STOP; }, 2000);
        }
      }
    }
    for (Unit* u : units)
      EXPECT_EQ(u->f.floor, target) << "unit at " << u->cell_x() << "," << u->cell_y() << " on storey " << u->f.floor;
    remove_units();
  }
}

// A unit going into the kitchen while those inside take every free block
// opens the door, waits for room on the far side, then lets the door go and
// its order fails, so its task goes on (on the demo day a waiter stood in
// the kitchen's door from the morning to the close); with a block free
// again the same walk gets in.
TEST_F(UnitDemoWalkTest, UnitOrdersDoorDemoAFullRoomIsGivenUpAndEnteredOnceFree) {
  Floor& ground = *pot->get_floor(1);
  const ItemPlace door = item_at(ground, 10, 18, "WALLDOOR1");
  ItemWallDoor* pass = door.item->as_wall_door();
  ASSERT_NE(pass, nullptr);
  const u16 kitchen = ground.get_room_at(3, 18);
  ASSERT_NE(kitchen, 0);
  std::vector<Unit*> inside;
  for (bool more = true; more && inside.size() < 20;) {
    more = false;
    for (i32 x = 0; x < ground.width() - 1 && !more; ++x)
      for (i32 y = 0; y < ground.height() - 1 && !more; ++y)
        if (ground.get_room_at(x, y) == kitchen && ground.get_room_at(x + 1, y + 1) == kitchen &&
            ground.check_area(x, y, x + 1, y + 1, false))
          inside.push_back(&walker(ground, x, y)), more = true;
  }
  ASSERT_GE(inside.size(), 2u);
  Unit& u = walker(ground, 13, 12);
  u.update_room();
  ASSERT_EQ(u.f.room, 0);
  u.f.task.task = RecordingUnit::kFirstTask;
  const auto go_in = [&] {
    unittest::calls().clear();
    ASSERT_EQ(u.go_to(UnitDestination::set(ORDER_MOVE, 0, 2, 18, 0)), 2);
    ASSERT_EQ(u.f.cur_order.order, ORDER_PASS_DOOR);
  };
  go_in();
  bool opened = false;
  u32 opened_at = 0;
  const i32 frames = run(
      u,
      [&] {
        if (!opened && pass->pass_count() > 0) opened = true, opened_at = sys.game_ms;
        return u.f.cur_order.order != ORDER_PASS_DOOR;
      },
      6000);
  EXPECT_LT(frames, 6000) << "still at the door";
  EXPECT_TRUE(opened);
  EXPECT_GT(sys.game_ms - opened_at, 10000u);  // it waited first
  EXPECT_EQ(u.f.room, 0);
  EXPECT_EQ(pass->pass_count(), 0);
  EXPECT_NE(std::find(unittest::calls().begin(), unittest::calls().end(), "done 0 13"), unittest::calls().end());
  EXPECT_NE(u.f.cur_order.order, ORDER_MOVE);  // the walk in went with the door

  // One of those inside leaves: the next try gets in.
  ground.del_unit(ground.find_unit(u16(inside.back()->f.record_no)));
  go_in();
  run(
      u, [&] { return u.f.room == kitchen && u.f.cur_order.order != ORDER_PASS_DOOR; }, 6000);
  EXPECT_EQ(u.f.room, kitchen);
  EXPECT_EQ(pass->pass_count(), 0);
  unit_array.clear();
}

}  // namespace
