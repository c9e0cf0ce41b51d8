// Standing, moving, sitting down, standing up and the stair orders: their
// handlers fed finished actions, and whole orders at a demo chair.
#include <algorithm>

#include "game/game_clock.h"
#include "game/tables/model_res.h"
#include "game/tables/game_play_const.h"
#include "world/firm/dining_fixture.h"
#include "world/firm/item_door.h"
#include "world/firm/item_place.h"
#include "world/unit/unit_fixture.h"
#include "world/unit/unit_move.h"
#include "world/unit/unit_order.h"

namespace {

using unittest::calls;
using unittest::RecordingUnit;

class UnitOrdersBodyTest : public firmtest::DiningTest {
 protected:
  void SetUp() override {
    DiningTest::SetUp();
    register_unit_class(kUnitServer, [] { return static_cast<Unit*>(new RecordingUnit); });
    saved_walk_ = walkrmul;
    walkrmul = 48;
    sys.speed = 1;
    sys.elapsed_ms = 16;
    calls().clear();
  }
  void TearDown() override {
    walkrmul = saved_walk_;
    unit_array.clear();
    register_unit_class(kUnitServer, nullptr);
    DiningTest::TearDown();
  }
  static RecordingUnit& unit_on(Floor& f, i32 x, i32 y) {
    RecordingUnit& u = *static_cast<RecordingUnit*>(unit_array[unit_array.add(kUnitServer)]);
    u.init(kUnitServer, f.floor_recno, x, y, UnitLook{});
    f.add_unit(u16(u.f.record_no), false);
    return u;
  }
  // Frames until the current order is no longer `order` (at most `limit`).
  static i32 run(Unit& u, i32 order, i32 limit = 3000) {
    i32 frames = 0;
    while (u.f.cur_order.order == order && frames < limit) {
      sys.game_ms += 16;
      u.process_order();
      ++frames;
    }
    return frames;
  }

 private:
  float saved_walk_ = 0;
};

TEST_F(UnitOrdersBodyTest, SittingAtTheFrontWaitsTheArgumentsMinutesOnlyWithATask) {
  Floor& f = firm_floor();
  const i32 chair = f.create_item(id_of("CHAIR1"), 0, 8, 3, false, true);
  RecordingUnit& u = unit_on(f, 2, 6);
  u.f.task.task = 13;
  const float saved_minute = game_clock.minute;
  game_clock.minute = 600;
  ASSERT_EQ(u.go_to(UnitDestination::set(ORDER_SIT_FRONT, u32(chair), 8, 3, 20)), 2);
  EXPECT_EQ(u.f.action.action, 11);
  run(u, ORDER_SIT_FRONT, 200);
  ASSERT_EQ(u.f.cur_order.order, ORDER_SIT_FRONT);
  run(u, ORDER_SIT_FRONT, 2000);
  EXPECT_EQ(u.f.action.action, 30);  // sitting out the minutes
  EXPECT_TRUE(u.f.flags & Unit::kSeated);
  EXPECT_EQ(u.f.seat_side, 1);
  game_clock.minute = 620;
  u.process_order();
  EXPECT_EQ(u.f.action.action, 30);  // not more than 20 minutes yet
  game_clock.minute = 620.5f;
  u.process_order();
  EXPECT_EQ(u.f.action.action, Unit::kActionSitIdle);
  EXPECT_EQ(u.f.cur_order.order, ORDER_SIT_WAIT);
  EXPECT_EQ(calls(), (std::vector<std::string>{"done 1 13"}));

  // Without a task the order completes as soon as "sit1" has played.
  u.f.task.task = 0;
  u.f.cur_order = UnitDestination::set(ORDER_SIT_FRONT, u32(chair), 8, 3, 20);
  u.set_action(22);
  u.process_order();
  EXPECT_EQ(u.f.action.action, Unit::kActionSitIdle);
  EXPECT_EQ(u.f.cur_order.order, ORDER_SIT_WAIT);
  game_clock.minute = saved_minute;
}

TEST_F(UnitOrdersBodyTest, SitBackAndStandUpBackSlideTheChairAndPlaceTheUnit) {
  Floor& f = firm_floor();
  const i32 chair = f.create_item(id_of("CHAIR1"), 4, 10, 7, false, true);
  RecordingUnit& u = unit_on(f, 3, 3);
  ASSERT_EQ(f.width(), 12);
  u.f.seat_item = u32(chair);
  u.f.cur_order = UnitDestination::set(ORDER_SIT_BACK, u32(chair), 10, 7, 0);
  struct Step {
    i32 finished, next, anims;
  };
  u.f.arrival_facing = u.f.facing;
  for (const Step& s : {Step{20, 23, 0}, {23, 24, 1}, {24, 25, 1}, {25, 26, 1}, {26, 27, 0}}) {
    u.set_action(s.finished);
    EXPECT_EQ(UnitOrder::call_process(u, ORDER_SIT_BACK), 0) << s.finished;
    EXPECT_EQ(u.f.action.action, s.next) << s.finished;
    EXPECT_EQ(u.item_anim_count(), s.anims) << s.finished;
  }
  EXPECT_EQ(u.get_item_anim(1).item, 0u);
  // The chair during "sit2" (a clip of 0 ms: slid all the way at once).
  float cx = 0, cy = 0, turn = 0;
  u.set_action(24);
  ASSERT_TRUE(u.chair_placement(*item_array[chair], cx, cy, turn));
  EXPECT_NEAR(cx, 168 + 7.243f, 1e-3f);
  EXPECT_NEAR(cy, 128 - 11.78f, 1e-3f);
  EXPECT_NEAR(turn, 9.5f, 1e-4f);
  u.set_action(27);
  EXPECT_FALSE(u.chair_placement(*item_array[chair], cx, cy, turn));
  EXPECT_EQ(UnitOrder::call_process(u, ORDER_SIT_BACK), 1);
  EXPECT_EQ(u.f.pos_x, 168.0f);
  EXPECT_EQ(u.f.pos_y, 128.0f);
  EXPECT_FALSE(u.f.flags & Unit::kHoldsCells);
  EXPECT_EQ(u.f.seat_side, 2);

  // Up again: 34 waits for the standing spot, then leave1-5 and a turn.
  u.f.cur_order = UnitDestination::set(ORDER_STAND_UP_BACK, u32(chair), 10, 7, 0);
  ItemPlace place;
  f.find_item_place_at(10, 7, 0, place);
  UnitOrder::call_begin(u, ORDER_STAND_UP_BACK, &place);
  EXPECT_EQ(u.f.action.action, 34);
  for (const Step& s : {Step{34, 35, 0}, {35, 36, 1}, {36, 37, 1}, {37, 38, 2}, {38, 39, 0}}) {
    u.set_action(s.finished);
    EXPECT_EQ(UnitOrder::call_process(u, ORDER_STAND_UP_BACK), 0) << s.finished;
    EXPECT_EQ(u.f.action.action, s.next) << s.finished;
    EXPECT_EQ(u.item_anim_count(), s.anims) << s.finished;
  }
  EXPECT_EQ(u.f.seat_side, 0);
  EXPECT_FALSE(u.f.flags & Unit::kSeated);
  u.f.facing = 64;  // direction 2 turns round to 6
  u.clear_standing_free();
  u.set_action(39);
  EXPECT_EQ(UnitOrder::call_process(u, ORDER_STAND_UP_BACK), 1);
  EXPECT_EQ(u.f.facing, 192);
  EXPECT_TRUE(u.f.flags & Unit::kStanding);
  u.f.facing = 96;  // a diagonal stays
  u.set_action(39);
  UnitOrder::call_process(u, ORDER_STAND_UP_BACK);
  EXPECT_EQ(u.f.facing, 96);
}

TEST_F(UnitOrdersBodyTest, UnitOrderInAnotherRoomPassesItsDoorFirst) {
  Floor& f = firm_floor();
  // A kitchen along the top with its way out (a class-6 item) at (5, 2),
  // made from its record and listed in the room by hand.
  Item tpl;
  tpl.init(id_of("COUNTER1"), 0, 5, 2);
  tpl.floor_recno = f.floor_recno;
  const i32 door = item_array.create_item(tpl);
  ASSERT_GT(door, 0);
  const u16 kitchen = room_array.add(1, 0, 0, 11, 4, nullptr);
  room_array[kitchen]->floor_recno = f.floor_recno;
  f.room_list.add(&kitchen);
  f.set_cell_rooms(1, 1, 10, 3, 1);
  f.set_cells(0, 4, 11, 4, StoreyGrid::WALL_CAN_SHARE);
  f.set_cells(5, 4, 7, 4, StoreyGrid::OPEN);
  ASSERT_EQ(item_array[door]->item_class, ItemPlace::kWallOpening);
  room_array[kitchen]->items.add(&door);
  RecordingUnit& u = unit_on(f, 5, 7);
  u.update_room();
  EXPECT_EQ(u.find_door_on_way(2, 2), u32(door));
  EXPECT_EQ(u.find_door_on_way(8, 7), 0u);  // the unit's own area
  u16 beyond = 9;
  u32 found = 0;
  EXPECT_EQ(u.find_room_exit(3, 2, beyond, found), 1);
  EXPECT_EQ(beyond, 0);
  EXPECT_EQ(u.find_room_exit(8, 7, beyond, found), 0);  // outside rooms: no door

  const UnitDestination move = UnitDestination::set(ORDER_MOVE, 0, 2, 2, 0);
  EXPECT_EQ(u.go_to(move), 2);
  EXPECT_EQ(u.f.cur_order.order, ORDER_PASS_DOOR);
  EXPECT_EQ(u.f.cur_order.target, u32(door));
  EXPECT_EQ(u.f.cur_order.x, 5);
  EXPECT_EQ(u.f.cur_order.y, 2);
  EXPECT_EQ(u.f.next_order, move);
}

// A wall door stands in its room's wall, inside no room: it is the way in
// for a unit outside and the way out for one inside.
TEST_F(UnitOrdersBodyTest, UnitOrderAWallDoorLeadsInAndOut) {
  Floor& f = firm_floor();
  const u16 rest = room_array.add(2, 0, 0, 6, 6, nullptr);
  room_array[rest]->floor_recno = f.floor_recno;
  f.room_list.add(&rest);
  f.set_cell_rooms(1, 1, 5, 5, 2);
  Item tpl;
  tpl.init(id_of("WALLDOOR1"), 2, 6, 3);
  tpl.floor_recno = f.floor_recno;
  const i32 door = item_array.create_item(tpl);
  ASSERT_GT(door, 0);
  room_array[rest]->items.add(&door);
  ASSERT_EQ(f.get_room_at(6, 3), 0);
  RecordingUnit& outside = unit_on(f, 8, 2);
  outside.update_room();
  EXPECT_EQ(outside.find_door_on_way(2, 3), u32(door));
  RecordingUnit& inside = unit_on(f, 2, 2);
  inside.update_room();
  ASSERT_EQ(inside.f.room, rest);
  EXPECT_EQ(inside.find_door_on_way(8, 2), u32(door));
  u16 beyond = 9;
  u32 found = 0;
  EXPECT_EQ(inside.find_room_exit(2, 2, beyond, found), 1);
  EXPECT_EQ(beyond, 0);
  EXPECT_EQ(found, u32(door));

  // From a room without a door of its own (an open kitchen beside the wall
  // door) the way in is still the wall door.
  const u16 open = room_array.add(4, 8, 0, 12, 6, nullptr);
  room_array[open]->floor_recno = f.floor_recno;
  f.room_list.add(&open);
  f.set_cell_rooms(9, 1, 11, 5, 4);
  RecordingUnit& open_kitchen = unit_on(f, 9, 3);
  open_kitchen.update_room();
  ASSERT_EQ(open_kitchen.f.room, open);
  EXPECT_EQ(open_kitchen.find_room_exit(9, 3, beyond, found), 2);
  EXPECT_EQ(open_kitchen.find_door_on_way(2, 3), u32(door));
}

// Units of a restaurant nobody watches catch up along their paths, turn at
// once and leave vanished stairs on the ground.
TEST_F(UnitOrdersBodyTest, UnitMoveUnwatchedCatchesUpToTheNearerWaypoint) {
  Floor& f = firm_floor();
  Firm& firm = *f.get_firm();
  firm.sim_mode = 2;
  RecordingUnit& u = unit_on(f, 2, 2);
  RecordingUnit& other = unit_on(f, 2, 6);
  firm.unit_list.clear(0);
  for (Unit* v : {static_cast<Unit*>(&u), static_cast<Unit*>(&other)}) firm.unit_list.add(&v->f.record_no);
  firm.units_per_tick = 1;
  ASSERT_EQ(firm.unit_count(), 2);
  struct Row {
    i32 owed;  // before this step adds 2 x 1
    i32 x, y, index;
  };
  // Corner points (2, 2) -> (9, 2) -> (9, 7): segments of 112 and 80.
  for (const Row& r : {Row{100, 9, 2, 0}, {150, 9, 2, 0}, {170, 9, 7, 0}}) {
    u.set_location(f.floor_recno, 2, 2);
    u.path = {9u | (7u << 16), 9u | (2u << 16), 2u | (2u << 16)};
    u.f.path_index = 2, u.f.path_length = 192;
    u.clear_walk_targets();
    u.push_walk_target(9, 7);
    u.f.crowd_distance = r.owed;
    EXPECT_EQ(u.walk_path_step(1.0f), 0);
    EXPECT_EQ(u.cell_x(), r.x) << r.owed;
    EXPECT_EQ(u.cell_y(), r.y) << r.owed;
    EXPECT_EQ(u.f.crowd_distance, 0) << r.owed;
    EXPECT_EQ(u.f.path_index, r.index) << r.owed;
  }
  // Owed less than the first segment: no jump, the debt shrinks by the step.
  u.set_location(f.floor_recno, 2, 2);
  u.path = {9u | (7u << 16), 9u | (2u << 16)};
  u.f.path_index = 1, u.f.path_length = 192;
  u.f.crowd_distance = 10;
  u.walk_path_step(1.0f);
  EXPECT_EQ(u.f.crowd_distance, 11);
  EXPECT_LT(u.f.pos_x, 40.0f);  // one step along, no jump

  // Turning on the spot ends in one frame.
  u.set_action(20, 160);
  EXPECT_EQ(u.process_action(), 1);
  EXPECT_EQ(u.f.facing, 160);

  // Stairs that have gone: down on the storey, idle, the order failed.
  u.f.task.task = 13;
  u.f.cur_order = UnitDestination::set(ORDER_USE_STAIR_UP, 0, 5, 5, 0);
  u.set_action(44);
  u.f.pos_z = 64;
  calls().clear();
  u.process_order();
  EXPECT_EQ(u.f.pos_z, 0.0f);
  EXPECT_EQ(u.f.action.action, 0);
  EXPECT_TRUE(u.f.flags & Unit::kHoldsCells);
  EXPECT_EQ(calls(), (std::vector<std::string>{"done 0 13"}));
}

// Up a staircase: each stair point reached in turn, the heights of the
// flights, then the storey above; unwatched, one frame an action.
TEST_F(UnitOrdersBodyTest, UnitStairsClimbToTheStoreyAbove) {
  const UnitWalkConstants saved = unit_walk_constants;
  unit_walk_constants = UnitWalkConstants{40, 0.7f, 0.9f, true};
  for (const i8 mode : {i8(1), i8(2)}) {
    Floor& ground = firm_floor();
    Firm& firm = *ground.get_firm();
    firm.sim_mode = mode;
    auto* upper = new Floor;
    upper->init_for_firm(firm.record_no, 2, nullptr, Floor::ImageKind::flc);
    floor_array.add(upper);
    firm.storey_list.clear(0);
    firm.storey_list.add(&ground.floor_recno);
    firm.storey_list.add(&upper->floor_recno);
    const i32 stairs = ground.create_item(id_of("STAIRUP1"), 0, 2, 2, false, true);
    ASSERT_GT(stairs, 0);
    RecordingUnit& u = unit_on(ground, 6, 6);
    u.f.task.task = 13;
    u.f.cur_order = UnitDestination::set(ORDER_USE_STAIR_UP, u32(stairs), 2, 2, 0);
    u.set_action(42);
    calls().clear();
    std::vector<i32> seen;
    float top = 0;
    i32 frames = 0;
    while (u.f.cur_order.order == ORDER_USE_STAIR_UP && frames++ < 20000) {
      if (seen.empty() || seen.back() != u.f.action.action) seen.push_back(u.f.action.action);
      sys.game_ms += 16;
      u.process_order();
      top = std::max(top, u.f.pos_z);
      if (u.f.action.action == 44 && mode == 1) {
        EXPECT_NEAR(u.f.pos_z, 64.0f, 1e-3f);
      }
    }
    EXPECT_EQ(calls(), (std::vector<std::string>{"done 1 13"})) << int(mode);
    EXPECT_EQ(u.f.floor, upper->floor_recno) << int(mode);
    EXPECT_EQ(u.f.pos_z, 0.0f);
    if (mode == 1) {
      EXPECT_EQ(seen, (std::vector<i32>{42, 43, 44, 45, 46, 47, 48}));
      EXPECT_NEAR(top, 160.0f, 1e-3f);
    } else {
      EXPECT_EQ(seen, (std::vector<i32>{42}));  // cut to the exit at once
      EXPECT_LE(frames, 2);
    }
    unit_array.clear();
  }
  unit_walk_constants = saved;
}

TEST_F(UnitOrdersBodyTest, UnitOrderSitOnPicksTheOrderBySeatAndStandUpBySide) {
  Floor& f = firm_floor();
  const i32 chair = f.create_item(id_of("CHAIR1"), 0, 8, 3, false, true);
  const i32 table = f.create_item(id_of("TABLE1"), 0, 3, 6, false, true);
  RecordingUnit& u = unit_on(f, 2, 2);
  ItemPlace seat, other;
  f.get_item_place(chair, seat);
  f.get_item_place(table, other);
  EXPECT_EQ(u.sit_on(other, 5), 0);  // not a seat
  EXPECT_EQ(u.f.seat_item, 0u);
  // From the front while the block before the chair is free, else from
  // behind.
  EXPECT_EQ(u.sit_on(seat, 5), 2);
  EXPECT_EQ(u.f.seat_item, u32(chair));
  EXPECT_EQ(u.f.cur_order, UnitDestination::set(ORDER_SIT_FRONT, u32(chair), 8, 3, 5));
  u.set_action(0);
  f.set_cells(8, 2, 8, 2, StoreyGrid::CellCode::BLOCKED_ITEM);
  EXPECT_EQ(u.sit_on(seat, 5), 2);
  EXPECT_EQ(u.f.cur_order, UnitDestination::set(ORDER_SIT_BACK, u32(chair), 8, 3, 5));
  u.f.seat_side = 0;
  u.set_action(0);
  EXPECT_EQ(u.stand_up(), 0);  // standing: nothing to stand up from
  struct Row {
    u8 side;
    i32 order;
  };
  for (const Row& r : {Row{1, ORDER_STAND_UP_FRONT}, {2, ORDER_STAND_UP_BACK}, {3, ORDER_STAND_UP_BOOTH}}) {
    u.f.seat_side = r.side;
    u.set_action(0);
    EXPECT_EQ(u.stand_up(), 2);
    EXPECT_EQ(u.f.cur_order.order, r.order);
    EXPECT_EQ(u.f.cur_order.target, u32(chair));
  }
}

TEST_F(UnitOrdersBodyTest, UnitMoveStoryCharacterWalksAtItsOwnPace) {
  const UnitWalkConstants saved = unit_walk_constants;
  unit_walk_constants = UnitWalkConstants{40, 0.7f, 0.9f, true};
  Floor& f = firm_floor();
  RecordingUnit& u = unit_on(f, 2, 2);
  sys.elapsed_ms = 100;
  EXPECT_FLOAT_EQ(u.walk_speed(), 4.8f);  // 48 a second
  u.f.look.unique_model = u16(model_res.search_unique("UNIQ_ROSSA", 0));
  ASSERT_NE(u.f.look.unique_model, 0);
  EXPECT_FLOAT_EQ(u.walk_speed(), 4.0f);
  u.f.look.unique_model = u16(model_res.search_unique("UNIQ_QUILLET", 0));
  EXPECT_FLOAT_EQ(u.walk_speed(), 4.8f);
  unit_walk_constants = saved;
}

// A pass door of the test's own (type 59) in the kitchen's wall: the unit
// opens it by its facing, crosses to a free block beyond and the queued
// order follows.
TEST_F(UnitOrdersBodyTest, UnitOrdersDoorPassThroughAWallDoor) {
  // Added once to the loaded item table (found again when the table stays).
  i16 door_id = item_res.search_item("TEST_PASSDOOR");
  if (!door_id) {
    door_id = i16(item_res.add_item_record(ItemPlace::kWallOpening, 59, "TEST_PASSDOOR", 2, 1, ""));
    ItemInfo& info = item_res[door_id];
    info.use_dx[0] = 0, info.use_dy[0] = -2, info.use_dir[0] = 4;  // inside the kitchen
    info.use_dx[1] = 0, info.use_dy[1] = 1, info.use_dir[1] = 0;   // below the wall
  }
  Floor& f = firm_floor();
  const u16 kitchen = room_array.add(1, 0, 0, 11, 4, nullptr);
  room_array[kitchen]->floor_recno = f.floor_recno;
  f.room_list.add(&kitchen);
  f.set_cell_rooms(1, 1, 10, 3, 1);
  f.set_cells(0, 4, 11, 4, StoreyGrid::WALL_CAN_SHARE);
  f.set_cells(5, 4, 6, 4, StoreyGrid::DOOR_FRAME);
  Item tpl;
  tpl.init(door_id, 0, 5, 4);
  tpl.floor_recno = f.floor_recno;
  const i32 door = item_array.create_item(tpl);
  ASSERT_NE(item_array[door]->as_wall_door(), nullptr);
  f.free_item_list.add(&door);
  f.all_item_list.add(&door);
  room_array[kitchen]->items.add(&door);
  ItemWallDoor& wall_door = *item_array[door]->as_wall_door();

  struct Row {
    u8 facing;
    i32 clip;
    i16 anim;
  };
  for (const Row& r : {Row{0, 188, 7}, {128, 187, 6}}) {
    RecordingUnit& u = unit_on(f, 5, 6);
    u.update_room();
    u.f.task.task = 13;
    const UnitDestination queued = UnitDestination::set(ORDER_MOVE, 0, 3, 2, 0);
    u.f.cur_order = UnitDestination::set(ORDER_PASS_DOOR, u32(door), 5, 4, 0);
    u.f.next_order = queued;
    u.f.facing = u.f.arrival_facing = r.facing;
    ItemPlace place;
    f.get_item_place(door, place);
    UnitOrder::call_begin(u, ORDER_PASS_DOOR, &place);
    EXPECT_EQ(u.f.action.action, r.clip) << int(r.facing);
    EXPECT_EQ(u.get_item_anim(1).code, r.anim);
    EXPECT_EQ(wall_door.pass_count(), 1);
    u.process_order();  // the clip of 0 ms has played: across
    EXPECT_EQ(wall_door.pass_count(), 0);
    EXPECT_EQ(u.item_anim_count(), 0);
    EXPECT_EQ(f.get_room_at(u.cell_x(), u.cell_y()), kitchen) << int(r.facing);
    EXPECT_TRUE(u.f.flags & Unit::kStanding);
    EXPECT_EQ(u.f.cur_order.order, ORDER_STOP);
    EXPECT_EQ(u.f.next_order, queued);
    u.pre_process();  // the queued order starts in the next frame
    EXPECT_EQ(u.f.cur_order, queued);
    unit_array.clear();
  }
}

TEST_F(UnitOrdersBodyTest, UnitActorUniqueModelsSubstituteTheirOwnClips) {
  Floor& f = firm_floor();
  RecordingUnit& u = unit_on(f, 2, 2);
  const i16 unique = model_res.search_unique("UNIQ_CHEF_A", 0);
  ASSERT_NE(unique, 0);
  const ModelUniqueInfo& m = *model_res.get_unique(unique);
  ASSERT_GE(m.idle_code, 0);  // the demo's chef has its own idle and walk
  ASSERT_GE(m.walk_code, 0);
  u.f.look.unique_model = u16(unique);
  struct Row {
    i32 action, code;
  };
  const i32 seated = m.heavy ? 31 : 30;
  for (const Row& r : {Row{0, m.idle_code >= 0 ? m.idle_code : 0},
                       {18, m.idle_code >= 0 ? m.idle_code : 0},
                       {11, m.walk_code >= 0 ? m.walk_code : 11},
                       {20, m.walk_code >= 0 ? m.walk_code : 20},
                       {30, seated},
                       {330, m.heavy ? 331 : 330},
                       {22, 22}}) {
    u.set_action(r.action);
    const i16 before = u.f.anim_action;
    u.substitute_unique_anim();
    EXPECT_EQ(u.f.anim_action, r.code) << r.action;
    if (r.code != before) {
      EXPECT_EQ(u.f.prev_action, before) << r.action;
    }
  }
  u.f.look.unique_model = 0;  // no unique model: nothing changes
  u.set_action(11);
  u.substitute_unique_anim();
  EXPECT_EQ(u.f.anim_action, 11);
}

TEST(UnitOrdersBody, HandlersFedFinishedActions) {
  Unit u;
  u.f.arrival_facing = 64;
  // Sitting at an item that is no chair: seated, no clip, never done.
  u.f.cur_order = UnitDestination::set(ORDER_SIT_FRONT, 0, 1, 1, 0);
  u.set_action(20);
  EXPECT_EQ(UnitOrder::call_process(u, ORDER_SIT_FRONT), 0);
  EXPECT_EQ(u.f.action.action, 20);
  EXPECT_EQ(u.f.seat_side, 1);
  // An action the sit-down does not list goes to the stand-up handler.
  u.set_action(33);
  EXPECT_EQ(UnitOrder::call_process(u, ORDER_SIT_FRONT), 1);
  EXPECT_EQ(u.f.seat_side, 0);
  u.set_action(45);
  EXPECT_EQ(UnitOrder::call_process(u, ORDER_STAND_UP_BOOTH), 0);

  // ORDER_MOVE: argument 0 finishes; otherwise turn first.
  u.f.facing = 0;
  u.f.cur_order = UnitDestination::set(ORDER_MOVE, 0, 1, 1, 0);
  u.set_action(11);
  EXPECT_EQ(UnitOrder::call_process(u, ORDER_MOVE), 1);
  u.f.cur_order.argument = 1;
  EXPECT_EQ(UnitOrder::call_process(u, ORDER_MOVE), 0);
  EXPECT_EQ(u.f.action.action, 20);
  EXPECT_EQ(u.f.action.a1, 64);
  u.f.facing = 64;
  EXPECT_EQ(UnitOrder::call_process(u, ORDER_MOVE), 1);

  // Stairs: S0..S6, height 160 first for the down-special order only.
  struct Chain {
    i32 order, s0;
  };
  for (const Chain& c : {Chain{ORDER_USE_STAIR_UP, 42},
                         {ORDER_USE_STAIR_UP_SPECIAL, 56},
                         {ORDER_USE_STAIR_DOWN, 49},
                         {ORDER_USE_STAIR_DOWN_SPECIAL, 63}}) {
    u.f.pos_z = 0;
    u.f.facing = 0;
    u.f.cur_order = UnitDestination::set(c.order, 0, 1, 1, 0);
    u.set_action(11);
    EXPECT_EQ(UnitOrder::call_process(u, c.order), 0);
    EXPECT_EQ(u.f.action.action, 20) << c.order;  // turns first
    EXPECT_EQ(u.f.pos_z, 0.0f);
    EXPECT_EQ(UnitOrder::call_process(u, c.order), 0);
    EXPECT_EQ(u.f.action.action, c.s0);
    EXPECT_EQ(u.f.pos_z, c.order == ORDER_USE_STAIR_DOWN_SPECIAL ? 160.0f : 0.0f) << c.order;
    for (i32 k = 0; k < 6; ++k) EXPECT_EQ(UnitOrder::call_process(u, c.order), 0);
    EXPECT_EQ(u.f.action.action, c.s0 + 6);
    EXPECT_EQ(UnitOrder::call_process(u, c.order), 1);
    EXPECT_EQ(u.f.action.action, 0);
    u.set_action(300);
    EXPECT_EQ(UnitOrder::call_process(u, c.order), 0);
  }
}

}  // namespace
