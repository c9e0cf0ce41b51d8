// Ordering: courses turned into food orders, the next course and dropped
// ones, and every answer of a dish offer.
#include "game/tables/beverage_res.h"
#include "world/firm/firm_types.h"
#include "world/unit/customer_fixture.h"

namespace customertest {
namespace {

class CustomerOrderTest : public CustomerTest {
 protected:
  void SetUp() override {
    CustomerTest::SetUp();
    main_dish = add_dish_of_type(4, 12);
    soup_dish = add_dish_of_type(3, 6);
    beer_index = menu_of(*firm).add_beverage(beer, beverage_res[beer].price);
    Visitor& v = add_visitor(&visitor_no);
    v.f.desired_recipe = u16(recipe_res.search("TART1"));
    c = &add_customer(visitor_no);
    c->f.seat_item = 77;
    firm->open_state = kFirmOpen;
  }
  u16 dish_recipe(i32 index) { return menu_of(*firm).get_dish(index)->recipe; }

  i32 main_dish = 0, soup_dish = 0, beer_index = 0;
  u32 visitor_no = 0;
  UnitCustomer* c = nullptr;
};

TEST_F(CustomerOrderTest, PlacedOrdersAreListedByTheRestaurant) {
  ASSERT_EQ(c->add_course(main_dish, true, false), 1);
  ASSERT_EQ(c->add_course(beer_index, false, false), 2);
  c->tail.meal_flags1 = 2;  // the dinner set
  set_time(19.5f);
  for (i32 i = 1; i <= 2; ++i) {
    const i32 record = c->place_order(i, u8(i));
    ASSERT_GT(record, 0);
    EXPECT_EQ(c->course(i).food_order, record);
    EXPECT_EQ(firm->get_food_order(firm->get_food_order_count()), record);
    const FoodOrder& o = *food_order_array[record];
    EXPECT_EQ(o.customer, u16(c->f.record_no));
    EXPECT_EQ(o.dining_place, 77u);
    EXPECT_EQ(o.sequence, i);
    EXPECT_EQ(o.set_menu, 2);
    EXPECT_EQ(o.price, c->course(i).price);
    EXPECT_EQ(o.ordered_at, 19.5f * 60);
    EXPECT_EQ(c->course(i).state, Course::kToOrder);  // the caller moves it
  }
  EXPECT_EQ(food_order_array[c->course(1).food_order]->dish, menu_of(*firm).get_dish(main_dish));
  EXPECT_EQ(food_order_array[c->course(2).food_order]->beverage, menu_of(*firm).get_beverage(beer_index));
  // Seat 77 is no dining chair: the orders do not validate as the customer's.
  EXPECT_EQ(c->get_food_order(1), nullptr);
}

TEST_F(CustomerOrderTest, NextCourseDropsWhatLeftTheMenu) {
  c->add_course(beer_index, false, false);
  c->add_course(main_dish, true, false);
  c->add_course(soup_dish, true, false);
  c->course(3).state = Course::kOrdered;
  menu_of(*firm).remove_beverage(beer_index, true);
  EXPECT_EQ(c->course_available(1), 0);
  EXPECT_EQ(c->course_available(2), menu_of(*firm).find_dish(dish_recipe(main_dish)));
  EXPECT_EQ(c->next_course(Course::kToOrder), 2);
  EXPECT_EQ(c->course(1).state, Course::kDropped);
  EXPECT_EQ(c->next_course(Course::kOrdered), 3);
  EXPECT_EQ(c->find_course(Course::kDropped), 1);
  firm->open_state = kFirmOpen + 1;  // no longer running: nothing more is ordered
  EXPECT_EQ(c->next_course(Course::kToOrder), 0);
  EXPECT_EQ(c->course(2).state, Course::kDropped);
}

TEST_F(CustomerOrderTest, OfferAnswers) {
  const u16 tart = recipe(u16(recipe_res.search("TART1")));
  const u16 main = dish_recipe(main_dish);
  c->head.meal_status = UnitCustomer::kEating;
  EXPECT_EQ(c->can_be_offered_dish(false), 1);
  EXPECT_EQ(c->can_be_offered_dish(true), tart);
  EXPECT_EQ(c->offer_dish(9999, 5, 0), 1);
  EXPECT_EQ(c->offer_dish(main, -1, 0), 1);

  // The same type as a course held, another recipe: refused, and kept.
  c->add_course(main_dish, true, false);
  const u16 fish = recipe(u16(recipe_res.search("FISH1")));
  const u16 other_main = recipe_type_for_firm(recipe_res[recipe_array[fish]->catalogue_id], firm) == 4 ? fish : 0;
  if (other_main) {
    EXPECT_EQ(c->offer_dish(other_main, 5, 0), 4);
    EXPECT_EQ(c->offer_attitude(), UnitCustomer::kRefuses);
  }
  // Not good enough for its price.
  minq_p = 1e9f;
  EXPECT_EQ(c->offer_dish(tart, 5, 0), 5);
  EXPECT_EQ(c->offer_attitude(), other_main ? UnitCustomer::kRefuses : 0);
  // At price 0 the value is 100: accepted while eating, as an extra course.
  minq_p = 99;
  const i16 dishes = firm->dish_history[kThisMonth];
  EXPECT_EQ(c->offer_dish(tart, 0, 0), 0);
  EXPECT_EQ(c->tail.offered_recipe, tart);
  EXPECT_EQ(c->course_count(), 2);
  EXPECT_EQ(c->course(2).item, tart);
  EXPECT_EQ(c->course(2).price, 0);
  EXPECT_EQ(firm->dish_history[kThisMonth], dishes + 1);
  // A second offer, or one after the meal, is no offer.
  EXPECT_EQ(c->offer_dish(tart, 0, 0), 1);
}

TEST_F(CustomerOrderTest, OfferToAFullOrSatisfiedCustomer) {
  const u16 tart = recipe(u16(recipe_res.search("TART1")));
  c->head.meal_status = UnitCustomer::kWaiting;
  // The favourite already ordered.
  const i32 tart_dish = menu_of(*firm).add_dish(tart, 4, 1, 0, 0);
  c->add_course(tart_dish, true, false);
  EXPECT_EQ(c->offer_dish(tart, 4, 0), 3);
  while (c->course_count() < UnitCustomer::kMaxCourses) c->add_course(beer_index, false, false);
  EXPECT_EQ(c->offer_dish(tart, 0, 0), 2);
  c->clear_courses();
  // No course of its type: accepted whatever the attitude, which stays undecided.
  c->head.meal_status = UnitCustomer::kStarting;
  EXPECT_EQ(c->offer_dish(tart, 4, 0), 0);
  EXPECT_EQ(c->offer_attitude(), 0);
  EXPECT_EQ(c->course_count(), 0);  // not eating yet: the choice adds it
  c->tail.offered_recipe = 0;
  c->head.meal_status = UnitCustomer::kEaten;
  EXPECT_EQ(c->can_be_offered_dish(false), 0);
  c->head.meal_status = UnitCustomer::kWaiting;
  c->set_favourite_recipe(0);
  EXPECT_EQ(c->can_be_offered_dish(false), 0);
}

}  // namespace
}  // namespace customertest
