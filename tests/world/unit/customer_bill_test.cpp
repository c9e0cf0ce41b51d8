// Paying the bill with its bookings, the set-menu share and statistics and
// the popularity gains; the visit score; the floating bill's timing.
#include "game/tables/beverage_res.h"
#include "world/firm/group.h"
#include "world/firm/pop_rank.h"
#include "world/unit/customer_fixture.h"

namespace customertest {
namespace {

class CustomerBillTest : public CustomerTest {
 protected:
  std::string order_constants() override { return "{PROGAME}\n[PROSPEED]4\n"; }
  void SetUp() override {
    CustomerTest::SetUp();
    group = group_array.add_group(1, "Harbour Foods", "HF", ColorRGBA(0, 128, 255, 255));
    firm->group_recno = u16(group);
    main_dish = add_dish_of_type(4, 30);
    soup_dish = add_dish_of_type(3, 20);
    beer_index = menu_of(*firm).add_beverage(beer, beverage_res[beer].price);
    Visitor& v = add_visitor(&visitor_no);
    v.f.desired_recipe = 0;
    c = &add_customer(visitor_no);
    v.f.desired_recipe = 0;
  }
  void TearDown() override {
    pop_rank.deinit();
    group_array.deinit();
    CustomerTest::TearDown();
  }
  // A course ordered and, when `served`, brought and eaten.
  void course(i32 index, bool dish, bool served) {
    const i32 i = c->add_course(index, dish, false);
    const i32 record = c->place_order(i, u8(i));
    if (!served) return;
    food_order_array[record]->state = 4;
    c->course(i).state = Course::kEaten;
  }

  i32 group = 0;
  i32 main_dish = 0, soup_dish = 0, beer_index = 0;
  u32 visitor_no = 0;
  UnitCustomer* c = nullptr;
};

TEST_F(CustomerBillTest, NothingServedPaysNothing) {
  course(main_dish, true, false);
  c->tail.bill = 55;
  c->pay_bill();
  EXPECT_EQ(c->tail.bill, 0);
  EXPECT_EQ(firm->revenue_history[kThisMonth], 0);
  EXPECT_EQ(firm->revenue_counter, 0);
}

TEST_F(CustomerBillTest, ServedCoursesAreBookedEverywhere) {
  course(main_dish, true, true);
  course(beer_index, false, true);
  course(soup_dish, true, false);
  const FoodMenu& menu = menu_of(*firm);
  const float price = menu.get_dish(main_dish)->price() + menu.get_beverage(beer_index)->price();
  const float food_cost = recipe_array[menu.get_dish(main_dish)->recipe]->ingredient_cost();
  c->pay_bill();
  EXPECT_FLOAT_EQ(c->tail.bill, price);
  EXPECT_FLOAT_EQ(firm->revenue_history[kThisMonth], price);
  ASSERT_NE(firm->player_group(), nullptr);
  EXPECT_FLOAT_EQ(group_array[group]->month_totals[FIN_REVENUE], price);
  EXPECT_FLOAT_EQ(group_array[group]->month_totals[FIN_FOOD_COST], food_cost);
  EXPECT_FLOAT_EQ(firm->month_totals[FIN_FOOD_COST], food_cost);
  EXPECT_FLOAT_EQ(firm->month_totals[FIN_DRINK_COST], beverage_res[beer].cost);
  EXPECT_FLOAT_EQ(firm->revenue_counter, price);
  EXPECT_EQ(food_order_array[c->course(1).food_order]->state, 5u);
  EXPECT_EQ(food_order_array[c->course(3).food_order]->state, 0u);
  // The month's sales of the menu count what was paid for.
  const FoodMenuDish& sold = *menu.get_dish(main_dish);
  EXPECT_EQ(sold.sold[kThisMenuMonth], 1);
  EXPECT_FLOAT_EQ(sold.average_price[kThisMenuMonth], sold.price());
  EXPECT_EQ(menu.get_dish(soup_dish)->sold[kThisMenuMonth], 0);
  EXPECT_EQ(menu.get_beverage(beer_index)->sold[kThisMenuMonth], 1);
  // The restaurant's food-order step lists each paid order as served once:
  // twice, the day's closing would settle it twice over a span of days.
  EXPECT_EQ(firm->get_done_order_count(), 0);
  firm->process_food_orders();
  EXPECT_EQ(firm->get_done_order_count(), 2);
}

TEST_F(CustomerBillTest, RankedRecipesGainPopularity) {
  course(main_dish, true, true);
  course(soup_dish, true, true);
  const u16 ranked = c->course(1).item, unranked = c->course(2).item;
  pop_rank.add(ranked);
  const float before = recipe_array[ranked]->rating, other = recipe_array[unranked]->rating;
  c->pay_bill();
  EXPECT_GT(recipe_array[ranked]->rating, before);
  EXPECT_EQ(recipe_array[unranked]->rating, other);
}

TEST_F(CustomerBillTest, SetMenuChargedForWhatWasEaten) {
  // Listed at 30 + 20 + beer; the soup never came.
  course(main_dish, true, true);
  course(soup_dish, true, false);
  const float listed = 50;
  c->tail.meal_flags1 = 1;
  c->tail.bill = 40;  // the set's price
  FoodMenuSection& lunch = *menu_of(*firm).section(FoodMenu::kLunch);
  lunch.amount[kThisMenuMonth] = 10;
  lunch.customers[kThisMenuMonth] = 1;
  c->pay_bill();
  EXPECT_FLOAT_EQ(c->tail.bill, 40 * 30 / listed);
  EXPECT_FLOAT_EQ(firm->revenue_history[kThisMonth], 40 * 30 / listed);
  EXPECT_EQ(lunch.customers[kThisMenuMonth], 2);
  EXPECT_FLOAT_EQ(lunch.amount[kThisMenuMonth], (10 + 40) / 2.0f);
}

TEST_F(CustomerBillTest, VisitScoreWeighsRatingsPriceAndOffer) {
  firm->service_rating = 100;
  firm->environment_rating = 100;
  course(main_dish, true, true);
  c->course(1).rating = 100;
  struct Case {
    i16 price_level;
    u16 offered;
    float score;
  };
  const Case cases[] = {
      {100, 0, 99},   // a perfect visit without an offer
      {50, 0, 99},    // a cheap restaurant scores no more
      {150, 0, 50},   // dear: the weighted ratings halve
      {100, 1, 100},  // with an offer it may reach 100
  };
  for (const Case& k : cases) {
    firm->price_level = k.price_level;
    c->tail.offered_recipe = k.offered ? c->course(1).item : 0;
    EXPECT_FLOAT_EQ(c->calc_visit_score(), k.score) << k.price_level;
  }
}

TEST_F(CustomerBillTest, OrderedFavouriteScoresItsPotentialRating) {
  firm->service_rating = 0;
  firm->environment_rating = 0;
  firm->price_level = 100;
  course(main_dish, true, false);
  const Recipe& r = *recipe_array[c->course(1).item];
  c->set_favourite_recipe(i16(r.catalogue_id));
  farecior = 0.01f;
  fareciea = 0;
  c->course(1).state = Course::kOrdered;
  // Not rated yet: the recipe's own food rating stands for it.
  const float expected = (float(r.food_rating(0, 0, 1)) + 20) * 0.01f / 5;
  ASSERT_LT(expected, 99);
  EXPECT_FLOAT_EQ(c->calc_visit_score(), expected);
  c->course(1).state = Course::kEaten;  // eaten without a rating: FARECIEA
  EXPECT_FLOAT_EQ(c->calc_visit_score(), 0);
}

TEST_F(CustomerBillTest, FloatingBillTiming) {
  // PROSPEED 4: a step of 1 minute, the text from 3, faded in by 7, fading
  // from 24 to 28.
  struct Case {
    float e;
    u8 signs[3];
    u8 text;
  };
  const Case cases[] = {
      {0.5f, {80, 0, 0}, 0},     {1.5f, {80, 0, 0}, 0},    {2.5f, {80, 160, 0}, 0}, {3.5f, {80, 160, 255}, 31},
      {4.5f, {0, 160, 255}, 95}, {5.5f, {0, 0, 255}, 159}, {26, {0, 0, 127}, 127},
  };
  for (const Case& k : cases) {
    const UnitCustomer::BillSigns s = UnitCustomer::bill_signs(k.e, 60);
    for (i32 i = 0; i < 3; ++i) EXPECT_EQ(s.sign_alpha[i], k.signs[i]) << k.e << " sign " << i + 1;
    EXPECT_EQ(s.text_alpha, k.text) << k.e;
  }
  EXPECT_TRUE(UnitCustomer::bill_signs(5, 51).text_good);
  EXPECT_FALSE(UnitCustomer::bill_signs(5, 50).text_good);
  // The first frame after standing up only marks the display.
  course(main_dish, true, true);
  c->pay_bill();
  set_time(20);
  c->head.stamps[UnitCustomer::kStoodUp] = 20 * 60 - 2.5f;
  EXPECT_EQ(c->draw_bill().sign_alpha[0], 0);
  EXPECT_TRUE(c->tail.meal_flags1 & UnitCustomer::kBillShown);
  EXPECT_EQ(c->draw_bill().sign_alpha[1], 160);
}

}  // namespace
}  // namespace customertest
