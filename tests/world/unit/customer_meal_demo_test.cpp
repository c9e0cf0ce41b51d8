// The meal task's ordering, service and eating steps at a table of The
// Copper Pot of the built demo data: serving positions, serving oneself
// when an order is fast, the afternoon-tea cancellation and the eating
// reactions by rating; then a whole visit, frame by frame.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>
#include <vector>

#include "app/sys.h"
#include "core/misc.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "game/tables/animation_res.h"
#include "game/tables/beverage_res.h"
#include "game/tables/city_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/game_play_const.h"
#include "game/tables/game_play_res.h"
#include "game/tables/model_res.h"
#include "support/copper_pot_suite.h"
#include "support/demo_city.h"
#include "support/demo_game_suite.h"
#include "support/test_support.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/city_game_link.h"
#include "world/firm/firm.h"
#include "world/firm/firm_file.h"
#include "world/firm/floor.h"
#include "world/firm/group.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_seat.h"
#include "world/firm/pop_rank.h"
#include "world/food/food_menu.h"
#include "world/food/recipe_array.h"
#include "world/food/food_order.h"
#include "world/traffic/visitor.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_customer.h"
#include "world/unit/unit_order.h"

namespace {

class CustomerMealDemoTest : public kvtest::CopperPotSuite {
 protected:
  CustomerMealDemoTest() : CopperPotSuite("customer_meal_demo", 4242) { watched = false; }
  void after_tables() override {
    saved_clock_ = clock_settings;
    saved_eat_ = {atemuch, ldlfc};
    saved_rc_ = atmrc;
    register_customer_class();
    // The demo's constants, whatever an earlier test left in them.
    GamePlayConst::load();
  }
  void SetUp() override {
    CopperPotSuite::SetUp();
    if (!entered() || HasFatalFailure()) return;
    game_clock.minute = 12.5f * 60;
    ASSERT_TRUE(pot->is_admitting());
    make_menu();
    if (HasFatalFailure()) return;
    Floor& ground = *pot->get_floor(1);
    for (i32 i = ground.item_count(); i >= 1 && !place; --i)
      if (Item* it = ground.get_item2(i); it && it->as_dining_chair() && it->as_dining_chair()->set_head)
        place = it->as_dining_chair();
    ASSERT_NE(place, nullptr);
  }
  void TearDown() override {
    if (!entered()) return;
    unit_array.clear();
    pop_rank.deinit();
    food_order_array.deinit();
    clock_settings = saved_clock_;
    atemuch = saved_eat_[0], ldlfc = saved_eat_[1];
    atmrc = saved_rc_;
    GamePlayConst::reset();
    CopperPotSuite::TearDown();
    register_unit_class(kUnitCustomer, nullptr);
  }

  // A well-off customer seated at the place, in meal state `state`.
  UnitCustomer& seated(i32 state) {
    const u32 v = visitor_array.add(u16(city));
    Visitor& vis = *visitor_array[i32(v)];
    vis.f.gender = Visitor::kMale;
    vis.f.budget_level = 1000;
    vis.f.quality_expectation = 0;
    const u16 r = pot->get_floor(1)->create_unit(kUnitCustomer, place->x1, place->y1, nullptr, 0, v, 0);
    UnitCustomer& c = *UnitCustomer::of(r);
    // An adult's model: children's classes never react to food.
    c.f.look.model_class = u16(model_res.search_class("CUST_M_ADULT"));
    vis.f.unit = r;
    c.f.seat_item = u32(place->item_recno);
    place->seated_unit = i16(r);
    c.f.flags |= Unit::kSeated;
    c.f.task = UnitTask{};
    c.f.task.task = UnitCustomer::kTaskHaveMeal;
    c.f.task.state = state;
    for (float& a : c.head.stage_allowance) a = 10000;
    return c;
  }
  // A seated guest who has ordered (with a dish among its courses when
  // asked): guests who find nothing to their taste are passed over.
  UnitCustomer& ordering_guest(bool with_dish) {
    for (i32 tries = 0; tries < 40; ++tries) {
      UnitCustomer& c = seated(9);
      step(c);
      bool dish = false;
      for (i32 i = 1; i <= c.course_count(); ++i) dish = dish || c.course(i).is_active();
      if (c.f.task.state == 10 && (dish || !with_dish)) return c;
    }
    ADD_FAILURE() << "nobody ordered";
    return seated(9);
  }
  static void step(UnitCustomer& c) {
    c.f.cur_order = UnitDestination{};
    c.f.next_order = UnitDestination{};
    c.set_action(0);
    c.task_process();
  }

  ItemDChair* place = nullptr;

 private:
  ClockSettings saved_clock_;
  std::array<i16, 2> saved_eat_{};
  i8 saved_rc_ = 0;
};

TEST_F(CustomerMealDemoTest, CustomerMealTaskOrdersWithServingPositionsThatDropPerCourse) {
  UnitCustomer& c = ordering_guest(false);
  ASSERT_EQ(c.f.task.state, 10);
  ASSERT_GT(c.course_count(), 0);
  EXPECT_EQ(c.head.meal_status, UnitCustomer::kWaiting);
  // The first drink is served at once, everything else by its position.
  std::vector<i32> expected;
  bool drink_seen = false;
  for (i32 i = 1; i <= c.course_count(); ++i) {
    const bool drink = !c.course(i).is_active();
    expected.push_back(drink && !drink_seen ? 1 : i);
    drink_seen = drink_seen || drink;
    const FoodOrder* o = c.get_food_order(i);
    ASSERT_NE(o, nullptr) << i;
    EXPECT_EQ(o->sequence, expected.back()) << i;
  }
  const i32 k = c.find_course(Course::kOrdered);
  ASSERT_GT(k, 0);
  EXPECT_EQ(c.tail.current_food_order, c.course(k).food_order);
  // Back for the next course: every position one lower, none below 0.
  c.course(k).state = Course::kEaten;
  c.f.task.state = 9;
  step(c);
  for (i32 i = 1; i <= c.course_count(); ++i)
    EXPECT_EQ(c.get_food_order(i)->sequence, std::max(expected[size_t(i - 1)] - 1, 0)) << i;
  const i32 before[2] = {c.get_food_order(1)->sequence, 0};
  c.f.task.state = 9;
  step(c);
  if (before[0] == 0) {
    EXPECT_EQ(c.get_food_order(1)->sequence, 0);
  }
}

TEST_F(CustomerMealDemoTest, CustomerMealTaskServesItselfAFastOrderAndCountsTheCourse) {
  UnitCustomer& c = ordering_guest(false);
  ASSERT_EQ(c.f.task.state, 10);
  FoodOrder& o = *c.current_food_order();
  const i16 counter = pot->meal_counter;
  // Ready but not fast: the waiter's job.
  o.state = 2;
  step(c);
  EXPECT_EQ(c.f.task.state, 10);
  EXPECT_EQ(o.state, 2u);
  o.unit_flag = 1;
  step(c);
  EXPECT_EQ(o.state, 4u);
  EXPECT_EQ(c.f.task.state, 11);
  EXPECT_EQ(c.head.meal_status, UnitCustomer::kEating);
  EXPECT_EQ(pot->meal_counter, counter + 1);
  EXPECT_EQ(c.head.stamps[UnitCustomer::kCourseServed], game_clock.minute);
}

TEST_F(CustomerMealDemoTest, CustomerMealTaskAcceptedOfferIsOrderedForFastService) {
  UnitCustomer& c = ordering_guest(true);
  ASSERT_EQ(c.f.task.state, 10);
  // A dish course already served, so the offer comes on top of a meal.
  i32 served = 0;
  for (i32 i = 1; i <= c.course_count() && !served; ++i)
    if (c.course(i).is_active()) served = i;
  ASSERT_GT(served, 0);
  c.course(served).state = Course::kEaten;
  c.get_food_order(served)->state = 4;
  // The offered dish: one of the menu whose recipe the customer has not.
  const FoodMenu& menu = *food_menu_array[pot->food_menu_recno];
  i32 offered_index = 0;
  for (i32 d = 1; d <= menu.dish_count() && !offered_index; ++d) {
    bool taken = false;
    for (i32 i = 1; i <= c.course_count(); ++i) taken = taken || c.course(i).item == menu.get_dish(d)->recipe;
    if (!taken) offered_index = d;
  }
  ASSERT_GT(offered_index, 0);
  const i32 n = c.add_course(offered_index, true, false);
  ASSERT_EQ(n, c.course_count());
  c.tail.offered_recipe = c.course(n).item;
  const i32 k = c.find_course(Course::kToOrder);
  c.f.task.state = 9;
  step(c);
  const FoodOrder* o = c.get_food_order(n);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->unit_flag, 1);
  EXPECT_EQ(o->sequence, c.course_count() - k + 1);
}

TEST_F(CustomerMealDemoTest, CustomerMealTaskAfternoonTeaOrderIsCancelledAfterTheWindow) {
  clock_settings.periods[size_t(MealPeriod::afternoon_tea)].begin = 15 * 60;
  clock_settings.periods[size_t(MealPeriod::afternoon_tea)].end = 16 * 60;
  game_clock.minute = 15 * 60 + 50;
  UnitCustomer& c = ordering_guest(false);
  c.head.arrival_time = 15 * 60;
  ASSERT_EQ(c.f.task.state, 10);
  FoodOrder& o = *c.current_food_order();
  game_clock.minute = 16 * 60 + 19;
  step(c);
  EXPECT_EQ(c.f.task.state, 10);
  game_clock.minute = 16 * 60 + 20;
  step(c);
  EXPECT_EQ(o.state, 6u);
  EXPECT_EQ(c.f.task.state, 14);
}

TEST_F(CustomerMealDemoTest, CustomerMealTaskEatingReactionsByRating) {
  // Every draw takes reaction B.
  atemuch = 0;
  ldlfc = 10000;
  struct Case {
    i8 rating;
    u16 flag;
    bool halved;
  };
  for (const Case& k : {Case{95, 0x3000, false}, Case{85, 0x2000, false}, Case{50, 0, false}, Case{15, 0x4000, true}}) {
    UnitCustomer& c = ordering_guest(true);
    ASSERT_EQ(c.f.task.state, 10);
    // A dish course, as served.
    i32 dish = 0;
    for (i32 i = 1; i <= c.course_count() && !dish; ++i)
      if (c.course(i).is_active()) dish = i;
    ASSERT_GT(dish, 0);
    c.tail.current_food_order = c.course(dish).food_order;
    c.course(dish).rating = k.rating;
    c.f.task.state = 11;
    step(c);
    ASSERT_GT(c.f.cur_order.order, 0);
    // The eating order keeps the reaction apart from the minutes.
    const u16 arg = u16(c.f.cur_order.argument);
    EXPECT_EQ(u16(c.f.action.a1) & 0xF000, k.flag) << int(k.rating);
    c.course(dish).rating = 50;
    c.f.task.state = 11;
    step(c);
    const u16 plain = u16(c.f.cur_order.argument) & 0x0FFF;
    EXPECT_EQ(arg & 0x0FFF, k.halved ? plain >> 1 : plain) << int(k.rating);
    unit_array.clear();
  }
  // A model class 1 customer never reacts.
  UnitCustomer& c = ordering_guest(true);
  c.f.look.model_class = 1;
  const FoodOrder* o = c.current_food_order();
  ASSERT_NE(o, nullptr);
  EXPECT_FALSE(c.can_react_to_dish(*o));
  EXPECT_FALSE(c.has_eaten_much(*o));
}

TEST_F(CustomerMealDemoTest, CustomerMealTaskAteMuchOnlyAfterEnoughEarlierCourses) {
  // Every ordered course has a food order: only the last dish course can
  // count, and only with at least "!atmRc" - 1 courses before it.
  atmrc = 2;
  i32 ate_much = 0;
  for (i32 tries = 0; tries < 5; ++tries) {
    UnitCustomer& c = ordering_guest(false);
    ASSERT_EQ(c.f.task.state, 10);
    ASSERT_EQ(c.opinion_count(), 0);
    // A last dish ordered after all the others.
    const i32 n = c.add_course(1, true, false);
    ASSERT_GT(n, 1);
    ASSERT_GT(c.place_order(n, u8(n)), 0);
    for (i32 i = 1; i <= n; ++i) {
      const FoodOrder& o = *c.get_food_order(i);
      const bool expected = c.course(i).is_active() && i == n;
      EXPECT_EQ(c.has_eaten_much(o), expected) << i << " of " << n;
      ate_much += expected;
      EXPECT_EQ(c.can_react_to_dish(o), c.course(i).is_active());
    }
    // Any opinion formed rules it out.
    c.add_opinion(1);
    EXPECT_FALSE(c.has_eaten_much(*c.get_food_order(n)));
    unit_array.clear();
  }
  // With too few courses before it, the last dish does not count either.
  atmrc = 30;
  UnitCustomer& c = ordering_guest(false);
  const i32 n = c.add_course(1, true, false);
  ASSERT_GT(c.place_order(n, u8(n)), 0);
  EXPECT_FALSE(c.has_eaten_much(*c.get_food_order(n)));
  EXPECT_GT(ate_much, 0);
}

}  // namespace

namespace {

TEST_F(CustomerMealDemoTest, CustomerMealTaskGoesOnAfterASavedGameIsLoaded) {
  UnitCustomer& c = ordering_guest(false);
  ASSERT_EQ(c.f.task.state, 10);
  const u16 recno = u16(c.f.record_no);
  const u16 order = c.tail.current_food_order;
  ByteWriter w;
  unit_array.write(w);
  const std::vector<u8> bytes = w.take();
  unit_array.clear();
  ByteReader r(bytes.data(), bytes.size());
  ASSERT_TRUE(unit_array.read(r));
  UnitCustomer* back = UnitCustomer::of(recno);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->f.task.task, UnitCustomer::kTaskHaveMeal);
  EXPECT_EQ(back->f.task.state, 10);
  EXPECT_TRUE(back->party.empty());
  // Served while the game was away: the course is eaten next.
  food_order_array[order]->state = 4;
  step(*back);
  EXPECT_EQ(back->f.task.state, 11);
}

}  // namespace
