// The toilet and sink orders fed their finished actions, and a door order
// whose door has gone.
#include "world/unit/unit_fixture.h"
#include "world/unit/unit_order.h"

namespace {

using unittest::UnitTest;

TEST_F(UnitTest, UnitOrdersDoorToiletChainsByArgumentAndEndsTurned) {
  // The argument picks the chain: 1 plays 193 to 196, while 0 and 2 both play 189 to 192. Each row
  // gets a new unit, so no flags or facing carry over.
  struct Row {
    i16 argument;
    i32 first;
  };
  for (const Row& r : {Row{1, 193}, {0, 189}, {2, 189}}) {
    Unit& u = add_unit();
    u.f.cur_order = UnitDestination::set(ORDER_USE_TOILET, 0, 1, 1, r.argument);
    u.f.facing = 0;
    u.f.arrival_facing = 128;
    UnitOrder::call_begin(u, ORDER_USE_TOILET, nullptr);
    EXPECT_EQ(u.f.action.action, 20);  // faces the toilet first
    EXPECT_EQ(u.f.action.a1, 128);
    // No clip really plays here, so the turn's result is written by hand before the order is told
    // that its action has finished.
    u.f.facing = 128;
    EXPECT_EQ(UnitOrder::call_process(u, ORDER_USE_TOILET), 0);
    EXPECT_EQ(u.f.action.action, r.first) << r.argument;
    // The flag stays off through the clips, so finding it set after the last one shows that the
    // order's final step put it back.
    u.set_standing_free();
    for (i32 k = 1; k <= 3; ++k) {
      EXPECT_EQ(UnitOrder::call_process(u, ORDER_USE_TOILET), 0);
      EXPECT_EQ(u.f.action.action, r.first + k);
      EXPECT_FALSE(u.f.flags & Unit::kStanding);
    }
    EXPECT_EQ(UnitOrder::call_process(u, ORDER_USE_TOILET), 1);
    EXPECT_EQ(u.f.action.action, 0);
    // Half of the 256-step circle on from 128 wraps to 0.
    EXPECT_EQ(u.f.facing, 0);  // turned round
    EXPECT_TRUE(u.f.flags & Unit::kStanding);
    // An action outside the chain leaves the order running instead of ending it.
    u.set_action(150);
    EXPECT_EQ(UnitOrder::call_process(u, ORDER_USE_TOILET), 0);
  }
}

TEST_F(UnitTest, UnitOrdersDoorSinkGoesOnWithoutItsPropAndDoorGoneFails) {
  Unit& u = add_unit();
  u.f.cur_order = UnitDestination::set(ORDER_USE_SINK, 0, 1, 1, 0);
  // Starts from action 11 without call_begin, so processing alone must enter the chain at 197.
  u.set_action(11);
  EXPECT_EQ(UnitOrder::call_process(u, ORDER_USE_SINK), 0);
  EXPECT_EQ(u.f.action.action, 197);
  EXPECT_EQ(UnitOrder::call_process(u, ORDER_USE_SINK), 0);  // no "sink_emitter" item: nothing carried
  EXPECT_EQ(u.f.action.action, 198);
  EXPECT_EQ(u.carried_item_count_1(), 0);
  EXPECT_EQ(UnitOrder::call_process(u, ORDER_USE_SINK), 0);
  EXPECT_EQ(u.f.action.action, 199);
  EXPECT_EQ(UnitOrder::call_process(u, ORDER_USE_SINK), 1);

  // No door at the order's cell: action 0, animations cleared, result 2.
  u.f.cur_order = UnitDestination::set(ORDER_PASS_DOOR, 5, 1, 1, 0);
  u.set_action(187);
  // Result 2 is distinct from 0, still running, and 1, finished.
  EXPECT_EQ(UnitOrder::call_process(u, ORDER_PASS_DOOR), 2);
  EXPECT_EQ(u.f.action.action, 0);
  EXPECT_EQ(u.item_anim_count(), 0);
}

}  // namespace
