// A party's visit through the customer class: customers made by the storey
// for each visitor, their courses chosen from the menu in each meal period,
// placed as food orders and paid for once served.
#include <set>

#include "game/tables/beverage_res.h"
#include "world/firm/firm_types.h"
#include "world/firm/pop_rank.h"
#include "world/unit/customer_fixture.h"

namespace customertest {
namespace {

// Runs customers through choosing, ordering and paying against a menu of five dishes and two
// beverages. The kitchen and the eating are not simulated: between place_order and pay_bill the
// tests write the eaten and served states themselves, so those writes must stay between the two
// calls. One test follows a party through four times of day and checks the firm's revenue, the
// other checks that a paid dish lifts its recipe's rating.
class CustomerVisitTest : public CustomerTest {
 protected:
  void SetUp() override {
    // The base set-up comes first because the lines below use its firm, tea and beer.
    CustomerTest::SetUp();
    for (i32 t = 1; t <= 5; ++t) add_dish_of_type(t, 10);
    menu_of(*firm).add_beverage(tea, beverage_res[tea].price);
    menu_of(*firm).add_beverage(beer, beverage_res[beer].price);
    firm->open_state = kFirmOpen;
  }
  void TearDown() override {
    pop_rank.deinit();
    CustomerTest::TearDown();
  }
};

TEST_F(CustomerVisitTest, PartyChoosesOrdersAndPaysInEachPeriod) {
  struct Period {
    float hour;
    std::set<i32> types;  // what the period may bring
  };
  // Each set is what is allowed, not what must appear: at 15 a lone type 2 passes, while a type 3
  // fails.
  const Period periods[] = {{8, {1, 17}}, {12, {2, 3, 4, 5, 16}}, {15, {2, 5, 17}}, {19, {2, 3, 4, 5, 16, 17}}};
  const u32 leader = visitor_array.create_party(city, 1, firm_record);
  ASSERT_NE(leader, 0u);
  const VisitorParty& party = *visitor_array[i32(leader)]->party;
  Floor& storey = *firm->get_floor(1);
  const FoodMenu& menu = menu_of(*firm);
  float takings = 0;
  i32 courses = 0;
  for (const Period& p : periods) {
    set_time(p.hour);
    for (u32 m = 0; m < party.member_count; ++m) {
      Visitor& v = *visitor_array[i32(party.members[m].visitor)];
      // The same visitors return in every period, so these fields are set again before each new
      // unit is made.
      v.f.budget_level = 25;
      v.f.quality_expectation = 0;
      v.f.desired_recipe = 0;
      const u16 unit = storey.create_unit(kUnitCustomer, 2, 2, nullptr, 0, v.f.record_no, 0);
      UnitCustomer* c = UnitCustomer::of(unit);
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(c->visitor_recno(), v.f.record_no);
      ASSERT_NE(c->get_visitor_class(), 0);  // a favourite drawn at set-up
      const i32 result = c->choose_meal(true);
      EXPECT_TRUE(result == 0 || result == 1 || result == -1) << p.hour << " " << result;
      float dishes = 0;
      for (i32 i = 1; i <= c->course_count(); ++i) {
        const Course& k = c->course(i);
        EXPECT_TRUE(p.types.count(k.type)) << p.hour << " type " << int(k.type);
        if (k.is_active()) {
          ASSERT_GT(menu.find_dish(k.item), 0);
          // Only active courses, the dishes, count towards the budget check; beverages are left
          // out here but do enter takings.
          dishes += k.price;
        } else {
          EXPECT_GT(menu.find_beverage(k.item), 0);
        }
      }
      // Within its budget of 25 (the last course may use up what is left).
      EXPECT_LE(dishes, 25 + 10) << p.hour;
      // Every course ordered, served, eaten and paid for.
      for (i32 i = 1; i <= c->course_count(); ++i) {
        const i32 order = c->place_order(i, u8(i));
        ASSERT_GT(order, 0);
        EXPECT_EQ(firm->get_food_order(firm->get_food_order_count()), order);
        c->course(i).state = Course::kEaten;
        // State 4 is what pay_bill finds on the order; the check after payment expects 5.
        food_order_array[order]->state = 4;
        takings += c->course(i).price;
      }
      courses += c->course_count();
      c->pay_bill();
      for (i32 i = 1; i <= c->course_count(); ++i) EXPECT_EQ(food_order_array[c->course(i).food_order]->state, 5u);
    }
  }
  // An empty choice would pass the loops above unchecked, so more than four courses over four
  // periods are required.
  EXPECT_GT(courses, 4);
  EXPECT_NEAR(firm->revenue_counter, takings, 0.01);
  EXPECT_NEAR(firm->revenue_history[kThisMonth], takings, 0.01);
}

TEST_F(CustomerVisitTest, PaidDishesRaiseTheirRankedRecipe) {
  set_time(19);
  u32 v = 0;
  add_visitor(&v).f.desired_recipe = steak;
  UnitCustomer& c = *UnitCustomer::of(firm->get_floor(1)->create_unit(kUnitCustomer, 2, 2, nullptr, 0, v, 0));
  ASSERT_EQ(c.choose_meal(true), 0);
  const i32 dish = c.find_course(Course::kToOrder);
  // The item is used below as an index into recipe_array, so the course must be a dish and not a
  // beverage.
  ASSERT_TRUE(c.course(dish).is_active());
  pop_rank.add(c.course(dish).item);
  // Read after the recipe joins the ranking, so that joining cannot account for the rise.
  const float before = recipe_array[c.course(dish).item]->rating;
  c.place_order(dish, 1);
  c.course(dish).state = Course::kEaten;
  food_order_array[c.course(dish).food_order]->state = 4;
  c.pay_bill();
  EXPECT_GT(recipe_array[c.course(dish).item]->rating, before);
}

}  // namespace
}  // namespace customertest
