// The order table and names, the closing actions a new order waits for,
// issuing, queueing and ending orders, and the action step's rules.
#include "game/tables/game_play_const.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/unit/unit_fixture.h"
#include "world/unit/unit_order.h"

namespace {

using unittest::calls;
using unittest::RecordingUnit;
using unittest::UnitTest;

// Adds nothing to its base: it gives the tests that need units or a storey their own suite name.
// The table tests below use plain TEST, as they only look up constant data.
class UnitOrderTest : public unittest::UnitWalkTest {};

TEST(UnitOrderTable, FlagsNamesAndBoundsFollowTheOrderNumbers) {
  struct Row {
    i32 order;
    u8 walk, in_place, uses;
  };
  for (const Row& r : {Row{0, 0, 0, 0},
                       {2, 0, 1, 0},
                       {3, 1, 0, 0},
                       {6, 1, 0, 1},
                       {9, 0, 1, 1},
                       {13, 1, 0, 1},
                       {24, 0, 1, 0},
                       {45, 1, 0, 1},
                       {50, 0, 0, 1},
                       {53, 0, 1, 0},
                       {57, 1, 0, 1},
                       {60, 1, 0, 0},
                       {69, 1, 0, 0},
                       {74, 0, 1, 0},
                       {92, 1, 0, 0},
                       {96, 0, 1, 0},
                       {114, 1, 0, 1},
                       {121, 0, 1, 0},
                       {123, 0, 0, 0}}) {
    // A missing row must stop the test here, because the next lines read through the pointer.
    const UnitOrder* o = unit_order(r.order);
    ASSERT_NE(o, nullptr) << r.order;
    EXPECT_EQ(o->walk_first, r.walk) << r.order;
    EXPECT_EQ(o->in_place, r.in_place) << r.order;
    EXPECT_EQ(o->uses_item, r.uses) << r.order;
  }
  // Order 123 is still a row while 124 and -1 give null, so a caller can test any number by the
  // pointer alone.
  EXPECT_EQ(unit_order(-1), nullptr);
  EXPECT_EQ(unit_order(124), nullptr);

  struct Name {
    const char* name;
    i32 order;
  };
  for (const Name& n : {Name{"order_move", 3},
                        {"ORDER_STOP", 0},
                        {"ORDER_USE_SINK", 47},
                        {"ORDER_POUR_WATER", 44},
                        {"ORDER_TAKE_ORDER", 50},
                        {"ORDER_STAND_TALK", 61},
                        {"ORDER_SC14_SNEAK", 72},
                        {"ORDER_SC14_KISS_ROSSA", 80},
                        {"ORDER_ENDING_05_OVEN_OUT", 85},
                        {"ORDER_ENDING_10_QUILLET_TALK", 90},
                        {"ORDER_ENDING_GUEST5_STAND_TALK", 98},
                        {"ORDER_COOK_FREEZE_PUDDING", 110},
                        {"order_custom", 122},
                        {"ORDER_TEMP", 123},
                        {"ORDER_FLY", -1},
                        {"", -1}}) {
    // A name the table does not know gives -1, not 0, since 0 is ORDER_STOP and would pass for a
    // real order.
    EXPECT_EQ(order_by_name(n.name), n.order) << n.name;
  }
  EXPECT_EQ(order_by_name(nullptr), -1);
  // Every named order maps back to its own number.
  for (i32 o = 0; o < kUnitOrderCount; ++o)
    if (*unit_order_name(o)) {
      // This fails if two orders share a name, because the lookup can return only one of their
      // numbers.
      EXPECT_EQ(order_by_name(unit_order_name(o)), o);
    }
}

TEST(UnitOrderTable, EveryOrderHasItsOwnHandlers) {
  for (i32 order = 0; order < kUnitOrderCount; ++order) {
    const UnitOrder* o = unit_order(order);
    ASSERT_NE(o, nullptr);
    // begin_none and process_none are the placeholder handlers. Comparing addresses finds a row
    // still pointing at one of them without running any order.
    EXPECT_NE(o->begin, &unit_orders::begin_none) << order;
    EXPECT_NE(o->process, &unit_orders::process_none) << order;
  }
}

TEST(UnitOrderTable, ActionRulesCoverEveryNumber) {
  struct Row {
    i32 action;
    ActionRule rule;
  };
  // Samples of the rules, including both walk actions (11 and 347) and both idle ones (0 and 506).
  // The -1 row checks that a negative action gets a rule as well.
  for (const Row& r :
       {Row{0, ActionRule::idle}, {11, ActionRule::walk},      {18, ActionRule::wait},    {20, ActionRule::turn},
        {22, ActionRule::clip},   {30, ActionRule::sit_timed}, {32, ActionRule::never},   {34, ActionRule::stand_check},
        {42, ActionRule::stairs}, {69, ActionRule::stairs},    {76, ActionRule::eating},  {128, ActionRule::timed_clip},
        {145, ActionRule::clip},  {184, ActionRule::server},   {224, ActionRule::millis}, {336, ActionRule::move_only},
        {347, ActionRule::walk},  {503, ActionRule::never},    {506, ActionRule::idle},   {508, ActionRule::never},
        {509, ActionRule::never}, {-1, ActionRule::never}}) {
    EXPECT_EQ(action_rule(r.action), r.rule) << r.action;
  }
}

// Each row of the closing table: the result, then (not check-only) the
// action and the order's argument afterwards.
TEST_F(UnitOrderTest, NewOrderWaitsForTheClosingActionOfTheCurrentOne) {
  // The result is 2 when the new order may start now, 1 when it must wait for a closing action and
  // 0 when the current action refuses it. go_to returns the same three values.
  struct Row {
    i32 action;
    i32 result;
    i32 after;  // -1: unchanged
    bool argument_cut;
  };
  // Walking (11) gives 2 and drops to idle 0 at once. Eating (76) gives 1, moves on to 78 and cuts
  // the argument from 30 to 0. Action 73 also gives 1 but stays as it is, with only the argument
  // cut. Climbing (45) gives 0 and keeps both. The closing number need not be higher: 465 goes to
  // 464.
  for (const Row& r :
       {Row{0, 2, -1, false}, {9, 2, -1, false},    {503, 2, -1, false},  {11, 2, 0, false},    {18, 2, 0, false},
        {20, 2, 0, false},    {330, 2, 0, false},   {73, 1, -1, true},    {114, 1, -1, true},   {76, 1, 78, true},
        {80, 1, 83, true},    {85, 1, 88, false},   {91, 1, 93, false},   {127, 1, 129, false}, {131, 1, 133, false},
        {135, 1, 137, false}, {139, 1, 140, false}, {333, 1, 334, true},  {416, 1, 417, false}, {426, 1, 428, false},
        {452, 1, 458, false}, {461, 1, 462, false}, {465, 1, 464, false}, {467, 1, 469, true},  {497, 1, 499, true},
        {22, 0, -1, false},   {35, 0, -1, false},   {45, 0, -1, false},   {187, 0, -1, false},  {469, 0, -1, false}}) {
    // A new unit for each row, so that an action or argument changed by one row cannot affect the
    // next.
    RecordingUnit& u = add_unit();
    u.set_action(r.action);
    // Any value but 0 would do: it makes a cut argument differ from an untouched one.
    u.f.cur_order.argument = 30;
    // The check-only call has to come first, while the action is still the row's own. The real
    // call after it must then give the same answer.
    EXPECT_EQ(u.prepare_for_order(ORDER_MOVE, true), r.result) << r.action;
    EXPECT_EQ(u.f.action.action, r.action) << r.action;  // check-only changes nothing
    EXPECT_EQ(u.prepare_for_order(ORDER_MOVE, false), r.result) << r.action;
    EXPECT_EQ(u.f.action.action, r.after < 0 ? r.action : r.after) << r.action;
    EXPECT_EQ(u.f.cur_order.argument, r.argument_cut ? 0 : 30) << r.action;
  }
}

TEST_F(UnitOrderTest, SeatedUnitTakesInPlaceOrdersAndStandsUpForOthers) {
  RecordingUnit& u = add_unit();
  u.f.flags |= Unit::kSeated;
  u.f.seat_side = 1;
  u.f.cur_order = UnitDestination{ORDER_SIT_WAIT};
  u.set_action(Unit::kActionSitIdle);
  // -1 is no order, so even a unit sitting idle refuses it.
  EXPECT_EQ(u.prepare_for_order(-1, true), 0);
  EXPECT_EQ(u.go_to(UnitDestination::set(18, 0, 0, 0, 5)), 2);  // talking, in place
  EXPECT_EQ(u.f.cur_order.order, 18);

  // The talk order replaced the current one, so the seated idle state is set up again before
  // trying an order that needs the unit on its feet.
  u.f.cur_order = UnitDestination{ORDER_SIT_WAIT};
  u.set_action(Unit::kActionSitIdle);
  const UnitDestination move = UnitDestination::set(ORDER_MOVE, 0, 4, 4, 0);
  EXPECT_EQ(u.go_to(move), 1);
  // Result 1 means the move is stored whole in next_order while the sitting order stays current.
  // Starting it now would walk the unit off while it is still getting up.
  EXPECT_EQ(u.f.next_order, move);
  EXPECT_EQ(u.f.cur_order.order, ORDER_SIT_WAIT);
  EXPECT_FALSE(u.f.flags & Unit::kSeated);  // the front stand-up has begun
  EXPECT_EQ(u.f.seat_side, 0);

  // Standing, with no seat side to leave from, the order starts at once.
  RecordingUnit& v = add_unit();
  v.set_action(Unit::kActionSitIdle);
  EXPECT_EQ(v.prepare_for_order(ORDER_MOVE, true), 2);
}

TEST_F(UnitOrderTest, OrderWhileEatingCutsTheBiteShortAndStartsAfterIt) {
  RecordingUnit& u = add_unit();
  u.f.cur_order = UnitDestination::set(14, 0, 0, 0, 25);
  u.set_action(76);
  const UnitDestination next = UnitDestination::set(ORDER_STOP, 0, 0, 0, 0);
  // The eating row of the closing table seen through go_to: 76 becomes 78, and the 25 left in the
  // argument becomes 0, so no further bites hold up the queued move.
  EXPECT_EQ(u.go_to(UnitDestination::set(ORDER_MOVE, 0, 2, 2, 0)), 1);
  EXPECT_EQ(u.f.action.action, 78);
  EXPECT_EQ(u.f.cur_order.argument, 0);
  EXPECT_NE(u.f.next_order, next);
  // Climbing stairs refuses outright.
  u.set_action(45);
  EXPECT_EQ(u.go_to(next), 0);
}

TEST_F(UnitOrderTest, EndingAnOrderDropsOrKeepsTheQueuedOne) {
  RecordingUnit& u = add_unit();
  u.f.task.task = 13;
  const UnitDestination queued = UnitDestination::set(ORDER_MOVE, 0, 3, 3, 0);
  u.f.cur_order = UnitDestination::set(40, 0, 1, 1, 0);
  u.f.next_order = queued;
  u.f.flags |= Unit::kMakeWay;
  calls().clear();
  // The argument is the order's outcome: 1 for done, which keeps next_order, and 0 for failed,
  // which resets it to ORDER_STOP. The recorded call shows that outcome followed by the task
  // number, here 13.
  u.end_order(1);
  EXPECT_EQ(u.f.cur_order.order, ORDER_STOP);
  EXPECT_EQ(u.f.next_order, queued);
  EXPECT_TRUE(calls().empty());  // another order follows: the task hears nothing
  EXPECT_FALSE(u.f.flags & Unit::kMakeWay);

  // The first end_order left ORDER_STOP as the current order, so a running order is put back
  // before it is made to fail.
  u.f.cur_order.order = 40;
  u.end_order(0);
  EXPECT_EQ(u.f.next_order.order, ORDER_STOP);
  EXPECT_EQ(calls(), (std::vector<std::string>{"done 0 13"}));

  calls().clear();
  // Nothing is queued any more, so a following order cannot be the reason for the silence. The
  // flag serves for one ending only: end_order sets it back to 0.
  u.f.skip_order_done = 1;
  u.end_order(1);
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(u.f.skip_order_done, 0);
  // Seated in action 32 the idle order is 1.
  u.set_action(Unit::kActionSitIdle);
  // The action decides here: kSeated is not set by this test, yet the order ends in ORDER_SIT_WAIT
  // instead of ORDER_STOP.
  u.f.cur_order.order = 18;
  u.end_order(1);
  EXPECT_EQ(u.f.cur_order.order, ORDER_SIT_WAIT);
}

TEST_F(UnitOrderTest, StopShowsTheIdleClipAndUnbuiltFamiliesFail) {
  RecordingUnit& u = add_unit();
  // Waiting is an action of its own, 18, but it shows clip 0, the idle one. The time goes to
  // wait_ms, and no clip is left pending that could replace the idle one.
  u.wait_action(700);
  EXPECT_EQ(u.f.action.action, 18);
  EXPECT_EQ(u.f.anim_action, 0);
  EXPECT_EQ(u.f.wait_ms, 700u);
  EXPECT_EQ(u.f.pending_anim_action, -1);
  // An order whose handler leaves an idle unit running (an intro pose that
  // never started) ends as failed in its first frame.
  u.f.task.task = 13;
  u.set_action(Unit::kActionIdle);
  u.f.cur_order = UnitDestination::set(63, 0, 0, 0, 0);
  calls().clear();
  u.process_order();
  EXPECT_EQ(u.f.cur_order.order, ORDER_STOP);
  EXPECT_EQ(calls(), (std::vector<std::string>{"done 0 13"}));
  // Standing idle never completes ORDER_STOP.
  calls().clear();
  // Two frames, because an idle unit spends frame after frame in ORDER_STOP and must not report an
  // ending to its task in any of them.
  u.process_order();
  u.process_order();
  EXPECT_TRUE(calls().empty());
}

TEST_F(UnitOrderTest, MoveToTheUnitsOwnCellBeginsAtOnceElseWalksThere) {
  Floor& f = add_floor(16, 12);
  RecordingUnit& u = unit_on(f, 3, 3);
  u.f.task.task = 13;
  calls().clear();
  EXPECT_EQ(u.go_to(UnitDestination::set(ORDER_MOVE, 0, 3, 3, 0)), 2);
  EXPECT_EQ(u.f.action.action, Unit::kActionIdle);  // begun and finished
  // The move needs no walking, but its order is still closed by the action step, which gives the
  // task its one report of success.
  u.process_order();
  EXPECT_EQ(calls(), (std::vector<std::string>{"done 1 13"}));

  calls().clear();
  sys.speed = 1;
  // A walking step depends on the frame time, so the clock needs a real value before the unit can
  // cover any ground.
  sys.elapsed_ms = 16;
  EXPECT_EQ(u.go_to(UnitDestination::set(ORDER_MOVE, 0, 10, 7, 0)), 2);
  EXPECT_EQ(u.f.action.action, 11);
  EXPECT_EQ(u.f.walk_target_count, 1);
  EXPECT_GT(u.f.path_length, 0);
  i32 frames = 0;
  // The frame limit keeps a unit that gets stuck from hanging the test; the position checks below
  // then fail instead.
  while (u.f.cur_order.order == ORDER_MOVE && frames < 500) {
    u.process_order();
    ++frames;
  }
  EXPECT_EQ(u.cell_x(), 10);
  EXPECT_EQ(u.cell_y(), 7);
  // Cells are 16 units wide, so cell 10 starts at 160. The exact comparison shows that the walk
  // ends on the cell's position and not just somewhere inside it.
  EXPECT_EQ(u.f.pos_x, 160.0f);
  EXPECT_EQ(calls(), (std::vector<std::string>{"done 1 13"}));
  // The cells the unit holds move with it: the area at its goal is now taken and the one at its
  // start is free again.
  EXPECT_FALSE(f.check_area(10, 7, 11, 8, false));
  EXPECT_TRUE(f.check_area(3, 3, 4, 4, false));

  // Outside the storey: no path, the order fails.
  calls().clear();
  // Column 40 lies beyond the 16 columns of this storey. go_to still returns 2, which says only
  // that the order was accepted; the failure reaches the task through process_order, and just once
  // over the two frames.
  EXPECT_EQ(u.go_to(UnitDestination::set(ORDER_MOVE, 0, 40, 2, 0)), 2);
  u.process_order();
  u.process_order();
  EXPECT_EQ(calls(), (std::vector<std::string>{"done 0 13"}));
}

}  // namespace
