// Performers: going on stage (also from another storey), facing the
// audience, repeating the sequence, the task's state rules and the saved
// block.
#include <gtest/gtest.h>

#include "audio/sound_res.h"
#include "game/game_clock.h"
#include "game/tables/cust_anim_res.h"
#include "game/tables/perform_group_res.h"
#include "lib/cust_anim_writer.h"
#include "world/firm/dining_fixture.h"
#include "world/firm/item_stage.h"
#include "world/staff/perform_group.h"
#include "world/staff/staff_tasks.h"
#include "world/staff/unit_performer.h"
#include "world/staff/unit_player.h"
#include "world/unit/unit_array.h"

namespace {

// Stages a show in a restaurant. group_on_stage opens the restaurant, builds a stage and hires a
// group for it, the group's process() creates the performers, and step() then moves a performer's
// task on one call at a time. The unit, group and animation tables are shared, so each test starts
// with fresh ones.
class UnitPerformerTest : public firmtest::DiningTest {
 protected:
  void SetUp() override {
    DiningTest::SetUp();
    register_performer_class();
    // One sequence with nothing in it is enough. It is loaded ahead of the group table, whose unit
    // records carry the anim_sequence that the repeating test needs above 0.
    const std::string script = kvtools::make_cust_anim_script({{"PerformLoop", {}}});
    cust_anim_res.parse(script.c_str(), u32(script.size()), 1);
    perform_group_res.init();
    // Minute 1,200 lies between the two opening limits, 600 and 1,320.
    firm_const.eopen = 600, firm_const.lclose = 1320;
    game_clock.minute = 1200;
  }
  void TearDown() override {
    // Groups and units go first because they refer to the group table by number. The class is
    // unregistered once no performer is left.
    perform_group_array.deinit();
    unit_array.clear();
    register_unit_class(kUnitPerformer, nullptr);
    perform_group_res.deinit();
    cust_anim_res.deinit();
    DiningTest::TearDown();
  }
  std::string extra_constants() override { return "{PERFGP}\n[PSTART]19\n[PDURAT]3\n"; }

  // The group of `code` hired for the storey's restaurant, on a stage
  // turned `dir` eighths.
  PerformGroup& group_on_stage(Floor& floor, const char* code, i8 dir) {
    // The restaurant must be open and the stage set before process() is called. The stage number
    // is kept in the member for later checks. EXPECT_GT is used because ASSERT_GT cannot stand in
    // a function that returns a value.
    floor.get_firm()->open_state = kFirmOpen;
    stage = floor.create_item(id_of("STAGE1"), dir, 4, 4, false, true);
    EXPECT_GT(stage, 0);
    PerformGroup& g =
        *perform_group_array[perform_group_array.add(perform_group_res.search(code), u16(floor.get_firm()->record_no))];
    g.set_stage(stage);
    return g;
  }
  static UnitPerformer& performer(u16 unit) { return *unit_array[unit]->as_performer(); }
  // Runs the task's process slot as the unit step would.
  static void step(UnitPerformer& u) {
    // A task is chosen only when there is none, so a task set up by a test is carried on and not
    // replaced.
    if (!u.f.task.task) u.choose_task();
    u.task_process();
  }

  i32 stage = 0;
};

TEST_F(UnitPerformerTest, UnitPerformerGoesOnStageFacingTheTurnedDirection) {
  Floor& floor = firm_floor();
  PerformGroup& g = group_on_stage(floor, "JUGGLE1", 2);
  g.process();
  ASSERT_EQ(g.unit_count(), 1);
  UnitPerformer& u = performer(g.get_unit(1));
  EXPECT_EQ(u.get_group(), &g);
  EXPECT_EQ(u.p.unit_entry, perform_group_res[g.group_id].get_unit(1)->id);
  EXPECT_EQ(u.f.facing, 0);  // "W" (6) on a stage turned 2 wraps to 0
  step(u);
  EXPECT_EQ(u.f.task.task, UnitPerformer::kTaskPerform);
  EXPECT_EQ(u.f.task.state, UnitPerformer::kStateGoOnStage);
  // 99 is not 0 even when wrapped to eighths (99 − 96 = 3), so the 0 below must come from the
  // step.
  u.set_facing(99);
  step(u);
  EXPECT_EQ(u.f.task.argument, 2);  // walking
  EXPECT_EQ(u.f.facing, 0);
  // The stage is claimed in the first job slot, and stage_items reads its props from there.
  EXPECT_EQ(u.f.job_items[0], u32(stage));
  // The custom-animation steps find the stage's props through it.
  std::vector<u32> props;
  u.stage_items(props);
  EXPECT_EQ(i32(props.size()), item_array[stage]->as_stage()->prop_count());
}

TEST_F(UnitPerformerTest, UnitPerformerCastsNoGroundShadow) {
  Floor& floor = firm_floor();
  PerformGroup& g = group_on_stage(floor, "JUGGLE1", 0);
  g.process();
  ASSERT_EQ(g.unit_count(), 1);
  UnitPerformer& u = performer(g.get_unit(1));
  EXPECT_FALSE(u.has_shadow());
  // Set up again by a later frame's pre-step: still none.
  u.f.setup_state = Unit::kSetUpLater;
  u.pre_process();
  EXPECT_FALSE(u.has_shadow());
  // Other units get theirs at set-up.
  register_player_class();
  const u16 other = floor.create_unit(kUnitPlayer1, 10, 10, nullptr, 0, 0, 0);
  ASSERT_GT(other, 0);
  EXPECT_TRUE(unit_array[other]->has_shadow());
  // TearDown unregisters only the performer's class, so the player's two types are removed here.
  for (i32 type : {kUnitPlayer1, kUnitPlayer2}) register_unit_class(type, nullptr);
}

TEST_F(UnitPerformerTest, UnitPerformerTakesTheStairsToAStageOnAnotherStorey) {
  Floor& ground = firm_floor();
  PerformGroup& g = group_on_stage(ground, "JUGGLE1", 0);
  auto* upper = new Floor;
  upper->init_for_firm(ground.get_firm()->record_no, 2, nullptr, Floor::ImageKind::flc);
  floor_array.add(upper);
  // The performer stands on the storey above its stage.
  const u16 unit = upper->create_unit(kUnitPerformer, 2, 2, nullptr, 0, 0, g.recno);
  ASSERT_GT(unit, 0);
  UnitPerformer& u = performer(unit);
  u.p.unit_entry = perform_group_res[g.group_id].get_unit(1)->id;
  // The first step chooses the performance. The second finds the stage on another storey, puts the
  // performance on the task stack and starts the trip there, so that the performance can go on
  // after arrival.
  step(u);
  step(u);
  EXPECT_EQ(u.f.task.task, UnitPerformer::kTaskGoFloor);
  EXPECT_EQ(u.f.task.state, UnitPerformer::kStateGoFloor);
  EXPECT_EQ(u.f.task.argument, staff_task::floor_number(ground.floor_recno));
  ASSERT_EQ(u.f.stack_count, 1);
  EXPECT_EQ(u.f.task_stack[0].task, UnitPerformer::kTaskPerform);
  EXPECT_EQ(u.f.task_stack[0].argument, 1);  // changing storey
}

TEST_F(UnitPerformerTest, UnitPerformerStateRulesAndTheRepeatingSequence) {
  Floor& floor = firm_floor();
  PerformGroup& g = group_on_stage(floor, "JUGGLE1", 0);
  g.process();
  UnitPerformer& u = performer(g.get_unit(1));
  // Gives the unit its task, since the cases below replace only its state and argument.
  step(u);
  struct Case {
    i32 state;
    i16 phase, success;
    // Each row gives state, phase, success and the state that follows. State 105 moves on to 106
    // only after a successful walk (phase 2). A storey change (phase 1) leaves it at 105 because
    // the walk is still to come, and a failure leads to 107. State 106 stays whatever the result,
    // and 107 always ends in 108.
    i32 next;
  } cases[] = {
      {104, 0, 1, 105}, {105, 2, 1, 106}, {105, 1, 1, 105}, {105, 2, 0, 107},
      {106, 2, 1, 106}, {106, 2, 0, 106}, {107, 2, 1, 108}, {107, 2, 0, 108},
  };
  for (const Case& c : cases) {
    u.f.task.state = c.state, u.f.task.argument = c.phase;
    u.order_done(c.success);
    EXPECT_EQ(u.f.task.state, c.next) << c.state << " " << c.phase << " " << c.success;
    EXPECT_EQ(u.f.task.task, UnitPerformer::kTaskPerform);
  }
  // Performing: at rest the sequence starts again, frame after frame.
  const i16 sequence = perform_group_res[g.group_id].get_unit(1)->anim_sequence;
  ASSERT_GT(sequence, 0);
  u.f.task.state = UnitPerformer::kStatePerform;
  for (int round = 0; round < 3; ++round) {
    u.end_order(1);
    // Cleared so that finding the sequence again proves that this step started it, not an earlier
    // one.
    u.f.anim_group = 0;
    step(u);
    EXPECT_EQ(u.f.anim_group, sequence) << round;
    EXPECT_EQ(u.f.task.state, UnitPerformer::kStatePerform);
  }
  // Leaving: the stage is let go and the task ends.
  u.f.task.state = UnitPerformer::kStateLeave;
  u.end_order(1);
  step(u);
  EXPECT_EQ(u.f.job_items[0], 0u);
  // The step may already have moved on to something else, so only the pair of performing and
  // leaving is ruled out.
  EXPECT_FALSE(u.f.task.task == UnitPerformer::kTaskPerform && u.f.task.state == UnitPerformer::kStateLeave);
}

TEST_F(UnitPerformerTest, UnitPerformerBlockRoundTripsAndRefusesAnUnknownEntry) {
  Floor& floor = firm_floor();
  PerformGroup& g = group_on_stage(floor, "JUGGLE1", 0);
  g.process();
  UnitPerformer& u = performer(g.get_unit(1));
  ByteWriter w;
  u.write_parts(w);
  std::vector<u8> bytes = w.bytes();
  UnitPerformer back;
  ByteReader r(bytes.data(), bytes.size());
  ASSERT_TRUE(back.read_parts(r));
  EXPECT_EQ(back.p.group_recno, u.p.group_recno);
  EXPECT_EQ(back.p.unit_entry, u.p.unit_entry);
  const i16 beyond = i16(perform_group_res.unit_record_count() + 1);
  // The entry number is the last two bytes of the block. One past the last record is the smallest
  // number that has to be refused.
  std::memcpy(bytes.data() + bytes.size() - 2, &beyond, 2);
  UnitPerformer refused;
  ByteReader bad(bytes.data(), bytes.size());
  EXPECT_FALSE(refused.read_parts(bad));
  // A refused block must not leave the bad number in the unit, where it would later be used to
  // look up a record.
  EXPECT_EQ(refused.p.unit_entry, 0);
}

}  // namespace
