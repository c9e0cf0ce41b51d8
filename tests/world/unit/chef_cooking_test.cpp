// A chef finishing a customer's food order: the order ready in the chef's
// work room, the customer's stamp, the course's quality and the practice.
#include <gtest/gtest.h>

#include "customer_fixture.h"
#include "game/game_clock.h"
#include "world/food/food_order.h"
#include "world/unit/unit_chef.h"

namespace {

class ChefCookingTest : public customertest::CustomerTest {
 protected:
  void SetUp() override {
    CustomerTest::SetUp();
    register_chef_class();
    UnitChef::reset_constants();
  }
  void TearDown() override {
    unit_array.clear();
    register_unit_class(kUnitChef, nullptr);
    UnitChef::reset_constants();
    CustomerTest::TearDown();
  }
  std::string extra_constants() override {
    return CustomerTest::extra_constants() +
           "{CHEFSKIL}\n[CATSFCC]0\n[CATSASC]1\n[FOODCONS]2\n[COURDIVI]4\n[FOODDIVI]1\n[CATEDIVI]1\n";
  }
  UnitChef& chef() {
    UnitChef& c = *unit_array[unit_array.add(kUnitChef)]->as_chef();
    c.init(kUnitChef, firm->get_floor_recno(1), 2, 2, UnitLook{});
    return c;
  }
  UnitCustomer& new_customer() {
    u32 v = 0;
    add_visitor(&v);
    return add_customer(v);
  }
  // An order of the customer's course `course` for the dish.
  i32 order_for(UnitCustomer& customer, i32 course, FoodMenuDish* dish, FoodMenuBeverage* drink) {
    FoodOrder o;
    o.init(u16(customer.f.record_no), 600, 0, firm_record, 1, 10, 0, dish, drink);
    const i32 n = food_order_array.add(o);
    customer.course(course).food_order = u16(n);
    return n;
  }
};

TEST_F(ChefCookingTest, FinishedDishIsReadyAndGivesTheCourseItsQuality) {
  UnitCustomer& customer = new_customer();
  UnitChef& cook = chef();
  FoodMenu& menu = menu_of(*firm);
  FoodMenuDish* dish = menu.get_dish(add_dish_of_type(4, 12));
  ASSERT_NE(dish, nullptr);
  // Two courses of the same dish: the later one is served first.
  customer.tail.course_count = 2;
  for (i32 i : {1, 2}) customer.course(i) = Course{dish->recipe, 4, 12, 0, Course::kOrdered, -1};
  const i32 n = order_for(customer, 2, dish, nullptr);
  FoodOrder& order = *food_order_array[n];
  order.quality = 0x14D;  // the low byte is kept
  set_time(13.5f);

  cook.finish_cooking(n);
  EXPECT_EQ(order.state, 2u);
  EXPECT_FLOAT_EQ(order.cooked_at, 13.5f * 60);
  EXPECT_EQ(order.kitchen, u16(cook.choose_work_room()));
  EXPECT_FLOAT_EQ(customer.head.stamps[UnitCustomer::kChefTook], 13.5f * 60);
  EXPECT_EQ(u8(customer.course(2).rating), 0x4D);
  EXPECT_EQ(customer.course(1).rating, -1);
  const Recipe& r = *recipe_array[dish->recipe];
  EXPECT_FLOAT_EQ(cook.get_skill_entry(cook.find_skill_entry(r.catalogue_id))->skill, 2);

  // The current order is known by record and minute.
  cook.c.order = u16(n);
  cook.c.order_minute = 600;
  EXPECT_EQ(cook.get_current_order(false), &order);
  // The fixture's customer is never placed on its storey: the order does
  // not validate.
  ASSERT_NE(order.validate(), FoodOrder::kValid);
  EXPECT_EQ(cook.get_current_order(true), nullptr);
  cook.c.order_minute = 601;  // the record was used again
  EXPECT_EQ(cook.get_current_order(false), nullptr);
  cook.c.order_minute = 600;
  customer.f.flags |= Unit::kRemoved;
  food_order_array.del(n);
  EXPECT_EQ(cook.get_current_order(false), nullptr);
}

TEST_F(ChefCookingTest, FinishedDrinkTeachesNothing) {
  UnitCustomer& customer = new_customer();
  UnitChef& cook = chef();
  FoodMenu& menu = menu_of(*firm);
  const i32 b = menu.find_beverage(tea) ? menu.find_beverage(tea) : menu.add_beverage(tea, 2);
  FoodMenuBeverage* drink = menu.get_beverage(b);
  ASSERT_NE(drink, nullptr);
  customer.tail.course_count = 1;
  customer.course(1) = Course{tea, 16, 2, 0, Course::kOrdered, -1};
  const i32 n = order_for(customer, 1, nullptr, drink);
  const i32 known = cook.skill_entry_count();
  cook.finish_cooking(n);
  EXPECT_EQ(food_order_array[n]->state, 2u);
  EXPECT_EQ(cook.skill_entry_count(), known);
  EXPECT_EQ(customer.course(1).rating, -1);
}

}  // namespace
