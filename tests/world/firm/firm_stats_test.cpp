// The month statistics a restaurant computes from its own counters and
// its city's demand.
#include "world/firm/firm_fixture.h"

using namespace firmtest;

namespace {

// Each test gets a fresh city with one restaurant, writes that restaurant's raw counters directly,
// calls the update methods and reads the results back from this month's history slot.
class FirmStatsTest : public FirmTest {
 protected:
  void SetUp() override {
    FirmTest::SetUp();
    city = &new_city(16, 16, &city_no);
    firm = &add_firm(city_no, 2, 2);
  }
  u16 city_no = 0;
  City* city = nullptr;
  Firm* firm = nullptr;
};

TEST_F(FirmStatsTest, FirmStatsRatiosOfTheMonth) {
  struct Case {
    const char* what;
    float revenue_counter;
    i16 meals, customers, seats, dishes, drinks;
    float average_spend, customers_per_seat, percour;
  };
  // In "counts", 90 / 3 customers gives 30, 3 customers / 4 seats gives 0.75, and 6 meals / (3
  // dishes + 1 drink) gives 1.5. A zero divisor must give 0.
  const Case cases[] = {
      {"no customer, seat, dish or drink", 90, 6, 0, 0, 0, 0, 0, 0, 0},
      {"counts", 90, 6, 3, 4, 3, 1, 30, 0.75f, 1.5f},
      {"dishes alone", 0, 1, 10, 4, 4, 0, 0, 2.5f, 0.25f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Firm& f = *firm;
    f.revenue_counter = c.revenue_counter;
    f.meal_counter = c.meals;
    f.customer_history[kThisMonth] = c.customers;
    f.seat_history[kThisMonth] = c.seats;
    f.dish_history[kThisMonth] = c.dishes;
    f.drink_history[kThisMonth] = c.drinks;
    // The rows share one restaurant, so -1 marks the slots as stale: an expected 0 then passes
    // only if the update really wrote it.
    f.average_spend_history[kThisMonth] = f.customers_per_seat_history[kThisMonth] = -1;
    f.percour_history[kThisMonth] = -1;
    f.update_average_spend();
    f.update_customers_per_seat();
    f.update_percour();
    EXPECT_FLOAT_EQ(f.average_spend_history[kThisMonth], c.average_spend);
    EXPECT_FLOAT_EQ(f.customers_per_seat_history[kThisMonth], c.customers_per_seat);
    EXPECT_FLOAT_EQ(f.percour_history[kThisMonth], c.percour);
    EXPECT_EQ(f.average_spend_history[kThisMonth - 1], 0);
  }
}

TEST_F(FirmStatsTest, FirmStatsMarketShareOfTheCitysDemand) {
  Firm& f = *firm;
  f.demand_general = 30, f.demand_kind = 20;
  f.market_share_history[kThisMonth] = 0.7f;
  city->population = 0;
  ASSERT_EQ(city->get_base_demand(), 0);
  // With no demand the call returns 0 but leaves the stored 0.7 as it was.
  EXPECT_EQ(f.update_market_share(), 0);
  EXPECT_EQ(f.market_share_history[kThisMonth], 0.7f);

  city->population = 1000;
  const i32 total = city->get_base_demand();
  // Above 50, the share stays below 1 and the division is defined.
  ASSERT_GT(total, 50);
  // 50 is the general demand of 30 plus the kind's 20.
  const float share = 50.0f / float(total);
  EXPECT_FLOAT_EQ(f.update_market_share(), share);
  EXPECT_FLOAT_EQ(f.market_share_history[kThisMonth], share);
}

}  // namespace
