// The chef's tasks: which waiting order it takes, COOK and PREPARE_FOOD
// driven state by state with recorded order-done results, the choice of
// the kitchen tool with its memory, and the messages of a missing tool and
// of a dish beyond the chef.
#include "chef_fixture.h"

namespace {

using ChefTasksTest = cheftest::ChefTest;
using cheftest::kCooktop;
using cheftest::kMicrowave;
using cheftest::kPrepTable;

TEST_F(ChefTasksTest, ChefTasksChoiceOfTheWaitingOrder) {
  UnitChef& c = chef();
  UnitChef& other = chef(8, 6);
  const float own = 30;
  c.add_skill(steak, own);
  struct Row {
    const char* what;
    i32 assigned;  // 0 none, 1 this chef, 2 the other chef
    float other_skill;
    u8 other_flags;
    bool taken;
    bool other_on_extra_storey = false;
  };
  const Row rows[] = {
      {"free dish", 0, 0, 0, true},           {"assigned here", 1, 90, 0, true},
      {"assigned elsewhere", 2, 0, 0, false}, {"better idle chef", 0, own + 1, 0, false},
      {"equal idle chef", 0, own, 0, true},   {"better chef kept by a script", 0, own + 1, Unit::kScriptFlag, true},
  };
  for (const Row& r : rows) {
    const u16 assigned = r.assigned == 1 ? u16(c.f.record_no) : r.assigned == 2 ? u16(other.f.record_no) : 0;
    FoodMenuDish* dish = steak_dish(assigned);
    other.remove_skill(other.find_skill_entry(steak));
    std::fill(std::begin(other.c.type_skills), std::end(other.c.type_skills), 0.0f);
    if (r.other_skill > 0) other.add_skill(steak, r.other_skill);
    other.f.flags = r.other_flags;
    firm->alt_floor_recno = r.other_on_extra_storey ? other.f.floor : 0;
    const i32 n = order(dish, nullptr);
    EXPECT_EQ(c.choose_food_order(), r.taken ? n : 0) << r.what;
    firm->alt_floor_recno = 0;
    food_order_array[n]->state = 5;  // out of the way of the next row
  }

  // The lowest course kind wins over an earlier order; on equal kinds the
  // earlier one stays.
  FoodMenuDish* dish = steak_dish();
  other.remove_skill(other.find_skill_entry(steak));
  const i32 main = order(dish, nullptr, 2);
  const i32 starter = order(dish, nullptr, 1);
  const i32 later = order(dish, nullptr, 1);
  EXPECT_EQ(c.choose_food_order(), starter);
  food_order_array[starter]->state = 1;
  EXPECT_EQ(c.choose_food_order(), later);
  food_order_array[later]->state = 1;
  EXPECT_EQ(c.choose_food_order(), main);

  // An order that no longer validates is marked 6, unless a porter or
  // waiter has it (4, 5).
  food_order_array[main]->dining_place = 0;
  food_order_array[starter]->dining_place = 0;
  food_order_array[starter]->state = 4;
  c.choose_food_order();
  EXPECT_EQ(food_order_array[main]->state, 6u);
  EXPECT_EQ(food_order_array[starter]->state, 4u);
}

TEST_F(ChefTasksTest, ChefTasksDrinkIsReadyAtOnceWithoutPractice) {
  UnitChef& c = chef();
  const i32 known = c.skill_entry_count();
  const i32 n = order(nullptr, tea_drink());
  EXPECT_EQ(c.choose_food_order(), 0);
  const FoodOrder& o = *food_order_array[n];
  EXPECT_EQ(o.state, 2u);
  EXPECT_EQ(o.chef, u16(c.f.record_no));
  EXPECT_FLOAT_EQ(o.cooked_at, 12 * 60);
  EXPECT_EQ(c.skill_entry_count(), known);
}

TEST_F(ChefTasksTest, ChefTasksCookTakesAnOrderAndReleasesIt) {
  UnitChef& c = chef();
  c.choose_task();
  ASSERT_EQ(c.f.task.task, UnitChef::kTaskCook);
  EXPECT_EQ(c.f.task.state, UnitChef::kStateChoose);

  // Nothing to cook: the chef waits four minutes, then wanders.
  c.cook_process();
  EXPECT_EQ(c.f.task.state, UnitChef::kStateChoose);
  set_time(12 + 4.5f / 60);
  c.cook_process();
  EXPECT_EQ(c.f.task.state, UnitChef::kStateWander);
  EXPECT_EQ(c.prev_state, UnitChef::kStateChoose);
  c.cook_process();
  EXPECT_EQ(c.f.cur_order.order, ORDER_MOVE);
  EXPECT_EQ(storey->get_room_at(c.f.cur_order.x, c.f.cur_order.y), kitchen);
  c.order_done(0);
  EXPECT_EQ(c.f.task.state, UnitChef::kStateRelease);
  c.cook_process();
  EXPECT_EQ(c.f.task.task, 0u);

  // With an order: taken (state 1, quality the food rating), then cooked
  // through PREPARE_FOOD and released ready.
  c.choose_task();
  FoodMenuDish* dish = steak_dish();
  const i32 n = order(dish, nullptr);
  FoodOrder& o = *food_order_array[n];
  o.add_step(99);
  c.cook_process();
  EXPECT_EQ(c.f.task.state, UnitChef::kStatePrepare);
  EXPECT_EQ(o.state, 1u);
  EXPECT_EQ(o.chef, u16(c.f.record_no));
  EXPECT_EQ(o.step_count(), 0);
  EXPECT_EQ(o.quality, recipe_array[o.recipe]->food_rating(u16(c.f.record_no), 0, 1));
  EXPECT_EQ(c.get_current_order(true), &o);
  c.cook_process();
  EXPECT_EQ(c.f.task.task, UnitChef::kTaskPrepareFood);
  EXPECT_EQ(c.f.task.state, UnitChef::kStateStep);
  EXPECT_EQ(c.f.stack_count, 1);
  // PREPARE_FOOD's success reaches COOK's state 34.
  c.f.task.state = UnitChef::kStateLeave;
  c.order_done(1);
  EXPECT_EQ(c.f.task.task, UnitChef::kTaskCook);
  EXPECT_EQ(c.f.task.state, UnitChef::kStateRelease);
  EXPECT_EQ(o.state, 2u);
  c.cook_process();
  EXPECT_EQ(c.f.task.task, 0u);
  EXPECT_EQ(c.c.order, 0);
  EXPECT_EQ(o.state, 2u);

  // Given up before it is ready: the order waits again for any chef.
  c.choose_task();
  const i32 m = order(dish, nullptr);
  c.cook_process();
  c.cook_process();
  c.f.task.state = UnitChef::kStateLeave;
  c.order_done(0);
  EXPECT_EQ(c.f.task.state, UnitChef::kStateWander);
  c.order_done(1);
  c.cook_process();
  EXPECT_EQ(food_order_array[m]->state, 0u);
  EXPECT_EQ(food_order_array[m]->chef, 0);
  EXPECT_EQ(c.f.task.task, 0u);

  // A unit told to make way does not wait for an order.
  c.choose_task();
  food_order_array[m]->state = 2;
  c.f.flags |= Unit::kMakeWay;
  c.cook_process();
  EXPECT_EQ(c.f.task.state, UnitChef::kStateWander);
}

TEST_F(ChefTasksTest, ChefTasksLowRatingMessageAgainstItsThreshold) {
  UnitChef& c = chef();
  FoodMenuDish* dish = steak_dish();
  const i32 rating = recipe_array[dish->recipe]->food_rating(u16(c.f.record_no), 0, 1);
  MessageInfo& low = message_res[UnitChef::kMessageLowRating];
  const i32 saved = low.threshold;
  for (const auto& [threshold, posted] : {std::pair{rating, 0}, {rating + 1, 1}}) {
    low.threshold = threshold;
    clear_messages();
    c.choose_task();
    order(dish, nullptr);
    c.cook_process();
    EXPECT_EQ(messages(UnitChef::kMessageLowRating), posted) << threshold;
    c.end_task(1);
  }
  low.threshold = saved;
}

TEST_F(ChefTasksTest, ChefTasksStepsFromRecordedResults) {
  const i32 stove = tool("COOKTOP1", 4, 3);
  UnitChef& c = chef();
  // A fry, then a bake whose wait is timed: 10 x PREPARET 1 x CMBAKE 2.
  steak_steps({{26, kCooktop, 4}, {38, kCooktop, 10}});
  const i32 n = order(steak_dish(), nullptr);
  hold(c, n);
  c.prepare_food_process();
  EXPECT_EQ(c.f.job_items[0], u32(stove));
  EXPECT_EQ(c.c.tool_memory[0], u32(stove));
  EXPECT_EQ(item_array[stove]->find_user(c.f.record_no), 0);
  EXPECT_EQ(c.f.cur_order.order, 26);
  EXPECT_EQ(c.f.cur_order.target, u32(stove));
  EXPECT_EQ(c.f.cur_order.argument, 6);  // 4 x 1.5, cut
  EXPECT_EQ(food_order_array[n]->get_step(1), 26);

  // The fry's order ends; its wait and finish pass at once.
  order_ends(c, 1);
  EXPECT_EQ(c.f.task.state, UnitChef::kStateWait);
  EXPECT_FLOAT_EQ(c.f.order_stamp, 12 * 60);
  c.prepare_food_process();
  EXPECT_EQ(c.f.task.state, UnitChef::kStateFinish);
  c.prepare_food_process();
  EXPECT_EQ(c.f.task.state, UnitChef::kStateStep);
  EXPECT_EQ(c.f.task.argument, 1);

  // The bake: the same cooktop again, the wait ends after 20 minutes, the
  // finish gives the oven-out order.
  c.prepare_food_process();
  EXPECT_EQ(c.f.cur_order.order, 38);
  EXPECT_EQ(c.f.cur_order.argument, 20);
  order_ends(c, 1);
  game_clock.minute = 12 * 60 + 20;
  c.prepare_food_process();
  EXPECT_EQ(c.f.task.state, UnitChef::kStateWait);
  game_clock.minute = 12 * 60 + 20.5f;
  c.prepare_food_process();
  EXPECT_EQ(c.f.task.state, UnitChef::kStateFinish);
  c.prepare_food_process();
  EXPECT_EQ(c.f.cur_order.order, 39);
  EXPECT_EQ(c.f.cur_order.argument, 0);
  EXPECT_EQ(food_order_array[n]->step_count(), 2);
  order_ends(c, 1);
  EXPECT_EQ(c.f.task.state, UnitChef::kStateLeave);
  EXPECT_EQ(c.f.task.argument, 1);
  // A pour cut short has left its shown item on the storey.
  c.f.held_items[1] = u32(storey->create_item(item_res.search_item("FORK1"), 0, 12, 8, false, true));
  ASSERT_NE(c.f.held_items[1], 0u);
  const u32 shown = c.f.held_items[1];
  c.prepare_food_process();
  EXPECT_EQ(c.f.job_items[0], 0u);
  EXPECT_EQ(item_array[stove]->find_user(c.f.record_no), -1);
  EXPECT_EQ(c.f.held_items[1], 0u);
  EXPECT_EQ(item_array[i32(shown)], nullptr);
  EXPECT_EQ(c.f.task.task, 0u);  // nothing pushed: the task just ends

  // Failures by state: each leaves with step index 0; a failed step
  // forgets its tool.
  for (i32 state : {UnitChef::kStateStep, UnitChef::kStateWait, UnitChef::kStateFinish}) {
    hold(c, n);
    c.f.task.state = state;
    c.f.task.argument = 1;
    c.f.job_items[0] = u32(stove);
    c.c.tool_memory[0] = u32(stove);
    c.order_done(0);
    EXPECT_EQ(c.f.task.state, UnitChef::kStateLeave) << state;
    EXPECT_EQ(c.f.task.argument, 0);
    EXPECT_EQ(c.c.tool_memory[0], state == UnitChef::kStateStep ? 0u : u32(stove)) << state;
  }

  // The order stops validating: the next step fails.
  hold(c, n);
  food_order_array[n]->dining_place = 0;
  c.prepare_food_process();
  EXPECT_EQ(c.f.task.state, UnitChef::kStateLeave);
  EXPECT_EQ(c.f.task.argument, 0);
}

TEST_F(ChefTasksTest, ChefTasksToolMemoryKeptReplacedAndBusyTools) {
  const i32 a = tool("COOKTOP1", 4, 3);
  const i32 b = tool("COOKTOP1", 10, 3);
  UnitChef& c = chef();
  UnitChef& colleague = chef(8, 6);
  steak_steps({{26, kCooktop, 4}});
  const i32 n = order(steak_dish(), nullptr);

  // The remembered cooktop is free: taken again, whatever the draw.
  for (i32 round = 0; round < 4; ++round) {
    hold(c, n);
    c.c.tool_memory[0] = u32(b);
    c.prepare_food_process();
    EXPECT_EQ(c.f.job_items[0], u32(b));
    c.prepare_food_end();
  }
  // Busy: the other one, and the memory of the busy one is cleared.
  colleague.c.tool_memory[0] = u32(b);
  colleague.use_item(b, true, -1);
  c.c.tool_memory[0] = u32(b);
  c.c.tool_memory[2] = u32(b);  // also cleared: the slot that holds it first
  hold(c, n);
  c.prepare_food_process();
  EXPECT_EQ(c.f.job_items[0], u32(a));
  EXPECT_EQ(c.c.tool_memory[0], u32(a));
  EXPECT_EQ(c.c.tool_memory[2], u32(b));
  c.prepare_food_end();

  // Both busy: the order cannot be cooked, without a message.
  colleague.use_item(a, true, -1);
  hold(c, n);
  c.prepare_food_process();
  EXPECT_EQ(food_order_array[n]->state, 6u);
  EXPECT_EQ(messages(UnitChef::kMessageNoTool), 0);
  EXPECT_EQ(c.f.task.state, UnitChef::kStateLeave);

  // No microwave at all: message 10, once per attempt.
  steak_steps({{34, kMicrowave, 4}});
  for (i32 attempt = 1; attempt <= 2; ++attempt) {
    clear_messages();
    hold(c, n);
    food_order_array[n]->state = 1;
    c.prepare_food_process();
    EXPECT_EQ(food_order_array[n]->state, 6u);
    EXPECT_EQ(messages(UnitChef::kMessageNoTool), 1);
  }
  EXPECT_EQ(unit_array.scratch_1.size() + unit_array.scratch_2.size(), 0);
}

TEST_F(ChefTasksTest, ChefTasksPropStepsAndTeaWithoutTime) {
  const i32 shelf = tool("SHELF1", 6, 3);
  UnitChef& c = chef();
  // A sandwich places its board before the work item; the order's end
  // takes it away.
  steak_steps({{104, kPrepTable, 5}, {101, kPrepTable, 5}});
  const i32 n = order(steak_dish(), nullptr);
  hold(c, n);
  c.prepare_food_process();
  const u32 prop = c.f.job_items[1];
  ASSERT_NE(prop, 0u);
  EXPECT_EQ(item_array[i32(prop)]->item_type, 179);
  // Two cells beyond the chef's place at the shelf, facing the same way.
  ItemPlace at;
  ASSERT_TRUE(storey->get_item_place(shelf, at));
  i32 x = 0, y = 0, dir = 0;
  ASSERT_TRUE(at.get_use_position(ItemPlace::kPlain, x, y, dir, 104, c.f.room, 0));
  const i32 dx[8] = {0, 0, 2, 0, 0, 0, -2, 0}, dy[8] = {-2, 0, 0, 0, 2, 0, 0, 0};
  const Item& board = *item_array[i32(prop)];
  EXPECT_EQ(board.direction, dir);
  EXPECT_EQ(std::pair(i32(board.x1), i32(board.y1)), std::pair(x + dx[dir], y + dy[dir]));
  order_ends(c, 1);
  EXPECT_EQ(c.f.job_items[1], 0u);
  EXPECT_EQ(item_array[i32(prop)], nullptr);
  c.prepare_food_process();
  c.prepare_food_process();
  // The tea step: no time, whatever its base.
  c.prepare_food_process();
  EXPECT_EQ(c.f.cur_order.order, 101);
  EXPECT_EQ(c.f.cur_order.argument, 0);
  EXPECT_EQ(c.f.job_items[1], 0u);
}

TEST_F(ChefTasksTest, ChefTasksDispatchWaitsForRestAndResumesThePushedTask) {
  UnitChef& c = chef();
  // Noted, not begun.
  c.note_idle_task();
  EXPECT_EQ(c.f.task.task, UnitChef::kTaskCook);
  EXPECT_EQ(c.f.task.state, 0);
  c.f.task = UnitTask{};
  c.choose_task();
  ASSERT_EQ(c.f.task.state, UnitChef::kStateChoose);

  // Walking: the task is not stepped.
  set_time(13);
  c.f.cur_order.order = ORDER_MOVE;
  c.set_action(11);
  c.task_process();
  EXPECT_EQ(c.f.task.state, UnitChef::kStateChoose);
  c.f.cur_order.order = ORDER_STOP;
  c.set_action(0);
  c.task_process();
  EXPECT_EQ(c.f.task.state, UnitChef::kStateWander);

  // No task of its own and one put aside: that one comes back.
  c.push_task(0);
  ASSERT_EQ(c.f.task.task, 0u);
  c.task_process();
  EXPECT_EQ(c.f.task.task, UnitChef::kTaskCook);
  EXPECT_EQ(c.f.task.state, UnitChef::kStateWander);

  // State 36, entered only from outside, removes the unit; its order-done
  // ends the task.
  c.f.task.state = UnitChef::kStateQuit;
  c.cook_process();
  EXPECT_TRUE(c.is_removed());
  c.order_done(0);
  EXPECT_EQ(c.f.task.task, 0u);
}

}  // namespace
