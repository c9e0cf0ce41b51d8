// Tasks: setting, ending, finishing, the stack and interruptions, and the
// task names.
#include <cstring>

#include "world/unit/unit_fixture.h"

namespace {

using unittest::calls;
using unittest::RecordingUnit;
using unittest::UnitTest;
using Log = std::vector<std::string>;

// Tasks go straight into the field so that each push saves a chosen one: the stack holds 13 below
// 14, and another 13 is current when set_task runs.
TEST_F(UnitTest, SettingATaskEndsTheCurrentAndTheStackedOnes) {
  RecordingUnit& u = add_unit();
  u.f.task.task = 13;
  u.push_task(4);
  u.f.task.task = 14;
  u.push_task(5);
  EXPECT_EQ(u.f.push_argument, 5);
  u.f.task.task = 13;
  u.f.item_anims[3] = 9;
  u.f.head_target[1] = 0.5f;
  calls().clear();
  EXPECT_EQ(u.set_task(14, 7), 1);
  // The current 13 ends first, then the stack from the top down, 14 before 13, and the new task
  // begins only after the old ones have ended.
  EXPECT_EQ(calls(), (Log{"end 13", "end 14", "end 13", "begin 14"}));
  EXPECT_EQ(u.f.stack_count, 0);
  EXPECT_EQ(u.f.item_anims[3], 0);
  EXPECT_EQ(u.f.head_target[1], 0.0f);
  EXPECT_EQ(u.f.task.argument, 7);
  EXPECT_EQ(u.f.cur_order.order, Unit::kOrderStop);  // the idle order
}

TEST_F(UnitTest, FinishingResumesThePushedTaskWithTheResult) {
  RecordingUnit& u = add_unit();
  u.set_task(13, 0);
  u.push_task(0);
  u.set_task(14, 0);
  calls().clear();
  u.finish_task(1);
  // The result 1 reaches the resumed task 13 through its done call; 14 gets no end entry, unlike a
  // task that set_task replaces.
  EXPECT_EQ(calls(), (Log{"done 1 13"}));
  EXPECT_EQ(u.f.last_task.task, 14u);
  EXPECT_EQ(u.f.task.task, 13u);
  calls().clear();
  u.finish_task(0);  // nothing stacked: no task, chosen again next frame
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(u.f.task.task, 0u);
  u.process();
  EXPECT_EQ(calls(), (Log{"class", "choose", "post"}));
}

TEST_F(UnitTest, AFullStackTakesNoPushAndNoInterruption) {
  RecordingUnit& u = add_unit();
  for (u32 t : {13u, 14u, 13u}) {
    u.f.task.task = t;
    u.push_task(0);
  }
  ASSERT_TRUE(u.task_stack_full());
  u.f.task.task = 14;
  // A refused push or interruption must leave no trace. The images are compared instead of the
  // structs, so padding bytes cannot disturb the result and a changed saved field shows up.
  const UnitFields before = u.f;
  u.push_task(1);
  const UnitDestination scene = UnitDestination::set(60, 0, 3, 4, 0);
  EXPECT_EQ(u.interrupt_with_order(&scene), 0);
  const UnitTask other{13, 0, 0, 0, {}};
  EXPECT_EQ(u.interrupt_with_task(&other), 0);
  EXPECT_EQ(u.can_interrupt(), 0);
  u8 a[UnitFields::kSize], b[UnitFields::kSize];
  before.to_image(a);
  u.f.to_image(b);
  EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
}

TEST_F(UnitTest, AnInterruptionPutsTaskAndOrderAsideUntilItEnds) {
  RecordingUnit& u = add_unit();
  u.set_task(13, 2);
  const UnitDestination working = UnitDestination::set(40, 8, 5, 6, 1);
  u.go_to(working);
  EXPECT_EQ(u.can_interrupt(), 2);
  const UnitDestination scene = UnitDestination::set(60, 0, 3, 4, 0);
  EXPECT_EQ(u.interrupt_with_order(&scene), 2);
  EXPECT_TRUE(u.f.flags & Unit::kInterrupted);
  EXPECT_EQ(u.f.cur_order, scene);
  EXPECT_EQ(u.f.task.task, 0u);
  EXPECT_EQ(u.can_interrupt(), 0);  // already interrupted
  // While interrupted, finishing a task does not resume the stacked one.
  u.set_task(14, 0);
  u.finish_task(1);
  EXPECT_EQ(u.f.task.task, 0u);
  calls().clear();
  u.end_interruption();
  EXPECT_FALSE(u.f.flags & Unit::kInterrupted);
  // Ending restores both halves, task 13 with its argument 2 and the working order. The stack is
  // empty again, so the second interruption below is accepted and leaves a count of 1.
  EXPECT_EQ(u.f.task.task, 13u);
  EXPECT_EQ(u.f.task.argument, 2);
  EXPECT_EQ(u.f.cur_order, working);
  // With a task: it is pushed and the new one set.
  const UnitTask talk{14, 3, 0, 0, {}};
  EXPECT_EQ(u.interrupt_with_task(&talk), 2);
  EXPECT_EQ(u.f.task.task, 14u);
  EXPECT_EQ(u.f.stack_count, 1);
  EXPECT_EQ(u.f.cur_order.order, Unit::kOrderStop);
}

TEST_F(UnitTest, EndingWithoutATaskKeepsOrderAndAction) {
  RecordingUnit& u = add_unit();
  u.go_to(UnitDestination::set(40, 1, 2, 3, 0));
  u.set_action(77);
  u.f.head_target[0] = 0.3f;
  // With no task the call still zeroes the head target, but order 40 and action 77 survive; with a
  // task, as below, the order falls back to the idle one.
  EXPECT_EQ(u.end_task(1), 2);
  EXPECT_EQ(u.f.cur_order.order, 40);
  EXPECT_EQ(u.f.action.action, 77);
  EXPECT_EQ(u.f.head_target[0], 0.0f);
  // A seated unit's idle order is the seated wait.
  u.f.flags |= Unit::kSeated;
  u.set_task(13, 0);
  EXPECT_EQ(u.end_task(1), 2);
  EXPECT_EQ(u.f.cur_order.order, Unit::kOrderSitWait);
}

TEST(UnitTaskNames, ByNameInAnyCase) {
  EXPECT_EQ(unit_task_by_name("unit_chef_task_cook"), 9);
  EXPECT_EQ(unit_task_by_name("UNIT_TASK_UNSET"), 0);
  EXPECT_EQ(unit_task_by_name("Unit_Perform_Task_Go_Floor"), 26);
  // A mere prefix of real names is no match, and -1 keeps a failed lookup apart from 0, the valid
  // number of the unset task.
  EXPECT_EQ(unit_task_by_name("UNIT_CHEF_TASK"), -1);
  EXPECT_EQ(unit_task_by_name(""), -1);
  // The round trip also demands unique names: of two equal ones, the lookup could return only one
  // number.
  for (i32 t = 0; t < kUnitTaskNameCount; ++t) EXPECT_EQ(unit_task_by_name(unit_task_name(t)), t);
  EXPECT_STREQ(unit_task_name(27), "");
}

}  // namespace
