// The Copper Pot of the built demo data, as the new game opens Harbourton:
// a party's customers made by its ground storey choose their courses from
// its menu in each meal period, within their budget, order them and pay for
// what was served and eaten, booked into the restaurant and its company
// and raising the ranked recipes.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "app/sys.h"
#include "core/misc.h"
#include "game/tables/game_play_const.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "game/seams/game_city_seam.h"
#include "game/seams/game_traffic_seam.h"
#include "game/tables/beverage_res.h"
#include "game/tables/city_res.h"
#include "game/tables/recipe_res.h"
#include "support/copper_pot_suite.h"
#include "support/demo_city.h"
#include "support/demo_game_suite.h"
#include "support/test_support.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/city_game_link.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/group.h"
#include "world/firm/pop_rank.h"
#include "world/food/food_menu.h"
#include "world/food/food_order.h"
#include "world/food/recipe_array.h"
#include "world/traffic/traffic_links.h"
#include "world/traffic/visitor.h"
#include "world/traffic/walker.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_customer.h"

namespace {

class CustomerDemoVisitTest : public kvtest::CopperPotSuite {
 protected:
  CustomerDemoVisitTest() : CopperPotSuite("customer_demo_visit", 8817) { watched = false, furnished = false; }
  void after_tables() override {
    saved_clock_ = clock_settings;
    register_customer_class();
    // The meal choice reads the demo's customer constants, as in a game,
    // with no dish refused as poor value: the periods and the bills are
    // what is checked here.
    GamePlayConst::load();
    minq_p = minq_pb = 0;
  }
  void TearDown() override {
    if (!entered()) return;
    unit_array.clear();
    pop_rank.deinit();
    food_order_array.deinit();
    clock_settings = saved_clock_;
    GamePlayConst::reset();
    CopperPotSuite::TearDown();
    register_unit_class(kUnitCustomer, nullptr);
  }

 private:
  ClockSettings saved_clock_;
};

TEST_F(CustomerDemoVisitTest, PartyChoosesOrdersAndPaysInEachMealPeriod) {
  Group* company = pot->player_group();
  ASSERT_NE(company, nullptr);
  Floor* ground = pot->get_floor(1);
  ASSERT_NE(ground, nullptr);

  make_menu();
  if (HasFatalFailure()) return;
  const FoodMenu& menu = *food_menu_array[pot->food_menu_recno];

  // Each period by its middle; what it may bring.
  struct Period {
    i32 index;
    std::set<i32> types;
  };
  const Period periods[] = {{0, {1, 17}}, {1, {2, 3, 4, 5, 16}}, {2, {2, 5, 17}}, {3, {2, 3, 4, 5, 16, 17}}};
  const u32 leader = visitor_array.create_party(u16(city), 1, pot->record_no);
  ASSERT_NE(leader, 0u);
  const VisitorParty& party = *visitor_array[i32(leader)]->party;
  ASSERT_GE(party.member_count, 2u);
  // The choices start from a seed of their own, whatever numbers the
  // party's looks took from the demo's people tables.
  misc.set_seed(8817);
  i32 courses = 0;
  float takings = 0;
  const float company_before = company->month_revenue();
  for (const Period& p : periods) {
    const ClockSettings::Period& span = clock_settings.periods[p.index];
    game_clock.minute = (span.begin + span.end) / 2;
    for (u32 m = 0; m < party.member_count; ++m) {
      Visitor& v = *visitor_array[i32(party.members[m].visitor)];
      v.f.quality_expectation = 0;
      // The second member can afford about two of the dishes.
      if (m == 1) v.f.budget_level = 2;
      i32 x = 0, y = 0;
      ASSERT_TRUE(ground->find_random_spot(x, y, 0));
      const u16 unit = ground->create_unit(kUnitCustomer, x, y, nullptr, 0, v.f.record_no, 0);
      UnitCustomer* c = UnitCustomer::of(unit);
      ASSERT_NE(c, nullptr);
      ASSERT_EQ(c->visitor_recno(), v.f.record_no);
      ASSERT_EQ(c->get_firm(), pot);
      const i32 result = c->choose_meal(true);
      ASSERT_GT(c->course_count(), 0) << "period " << p.index << " result " << result;
      float bill = 0;
      for (i32 i = 1; i <= c->course_count(); ++i) {
        const Course& k = c->course(i);
        EXPECT_TRUE(p.types.count(k.type)) << "period " << p.index << " type " << int(k.type);
        if (k.is_active())
          EXPECT_GT(menu.find_dish(k.item), 0);
        else
          EXPECT_GT(menu.find_beverage(k.item), 0);
        bill += k.price;
      }
      EXPECT_LE(bill, c->get_budget() + 0.01f) << "period " << p.index;

      // Each course ordered; the dishes served and eaten are paid for, the
      // ranked ones gaining.
      std::vector<float> ratings;
      for (i32 i = 1; i <= c->course_count(); ++i) {
        const i32 order = c->place_order(i, u8(i));
        ASSERT_GT(order, 0);
        ASSERT_NE(food_order_array[order], nullptr);
        EXPECT_EQ(pot->get_food_order(pot->get_food_order_count()), order);
        c->course(i).state = Course::kEaten;
        food_order_array[order]->state = 4;
        const Course& k = c->course(i);
        ratings.push_back(k.is_active() ? recipe_array[food_order_array[order]->recipe]->rating : 0);
      }
      const float counter = pot->revenue_counter;
      c->pay_bill();
      EXPECT_NEAR(pot->revenue_counter - counter, bill, 0.01f);
      takings += bill;
      for (i32 i = 1; i <= c->course_count(); ++i) {
        const FoodOrder& o = *food_order_array[c->course(i).food_order];
        EXPECT_EQ(o.state, 5u);
        if (c->course(i).is_active()) {
          EXPECT_GT(recipe_array[o.recipe]->rating, ratings[size_t(i - 1)]);
        }
      }
      courses += c->course_count();
      ground->del_unit(ground->find_unit(unit));
    }
  }
  EXPECT_GT(courses, 8);
  EXPECT_NEAR(pot->revenue_history[kThisMonth], takings, 0.01);
  EXPECT_NEAR(company->month_revenue() - company_before, takings, 0.01);
}

}  // namespace
