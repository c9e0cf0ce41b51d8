// Franchises: founding, joining and dissolving from the restaurant side,
// shared budgets, the consistency rating, figures over the members, the
// month closing and the bookings mirrored from a member.
#include <algorithm>

#include "world/firm/firm_fixture.h"
#include "world/firm/franchise.h"
#include "world/firm/group.h"

using namespace firmtest;

namespace {

// Company 1 is the player's and company 2 a rival. Two cities let a test spread a franchise, since
// the market share is worked out per city.
class FranchiseTest : public FirmTest {
 protected:
  void SetUp() override {
    FirmTest::SetUp();
    group_array.add_group(1, "Harbour Foods", "HF", ColorRGBA(0, 128, 255, 255));
    group_array.add_group(3, "Rival Co", "RC", ColorRGBA(255, 0, 0, 255));
    new_city(16, 16, &city_a);
    new_city(16, 16, &city_b);
  }
  void TearDown() override {
    occupier_array.deinit();
    franchise_array.deinit();
    group_array.deinit();
    FirmTest::TearDown();
  }
  std::string extra_constants() override { return "{GROUP}\n[DEFTC]1000\n[CLMULT]0.5\n"; }

  // Goes straight to the array because add_firm of the fixture makes restaurants of the player's
  // company, while this one must belong to company 2.
  Firm& rival_firm(u16 city, i32 x, i32 y) {
    const Vector3 pos{float(x * kTileSize + 128), float(y * kTileSize + 128), 0};
    const i32 r = occupier_array.add_firm(city, pos, 0, citytest::kSmallSteak, 2, 2, 2, 1, 0, 0, "Rival", 0, 0, 0);
    return *occupier_array[r]->as_firm();
  }
  // A franchise of the restaurants, founded from the first.
  Franchise& chain(std::initializer_list<Firm*> members) {
    Firm* first = *members.begin();
    const i32 recno = franchise_array.add(first->record_no, 1);
    for (Firm* f : members)
      if (f != first) f->set_franchise(u16(recno));
    return *franchise_array[recno];
  }
  Group& player() { return *group_array[1]; }

  u16 city_a = 0, city_b = 0;
};

TEST_F(FranchiseTest, FranchiseConsistencyRating) {
  struct Case {
    const char* what;
    std::vector<float> food, service;
    std::vector<i8> environment;
    i32 rating;
  };
  // The rating is the whole-number mean of three parts: food, service and environment. With 80 and
  // 60 the food part drops to 70, so (70 + 100 + 100) / 3 = 90. The last case gives 230 / 3 = 76.
  const Case cases[] = {
      {"one member", {50}, {50}, {50}, 100},
      {"food 80 and 60", {80, 60}, {70, 70}, {50, 50}, 90},
      {"environment 90, 60, 30 scores 30", {70, 70, 70}, {70, 70, 70}, {90, 60, 30}, (100 + 100 + 30) / 3},
  };
  for (const Case& c : cases) {
    std::vector<Firm*> firms;
    for (size_t i = 0; i < c.food.size(); ++i) {
      Firm& f = add_firm(city_a, 2 + 3 * i32(i), 2, "Member");
      f.food_rating = c.food[i];
      f.service_rating = c.service[i];
      f.environment_rating = c.environment[i];
      firms.push_back(&f);
    }
    const i32 recno = franchise_array.add(firms[0]->record_no, 1);
    for (size_t i = 1; i < firms.size(); ++i) firms[i]->set_franchise(u16(recno));
    EXPECT_EQ(franchise_array[recno]->consistency_rating(), c.rating) << c.what;
    // Frees the cells, because the next case builds on the same ones.
    for (Firm* f : firms) occupier_array.del(f->record_no);
  }
}

TEST_F(FranchiseTest, FranchiseJoinsSharesBudgetsAndDissolves) {
  Firm& a = add_firm(city_a, 2, 2, "Blue Door");
  Firm& b = add_firm(city_a, 6, 6, "Blue Door");
  Franchise& f = chain({&a, &b});
  // Copied because f refers to a deleted record once the franchise dissolves.
  const u16 recno = f.recno;
  EXPECT_EQ(std::string(f.name), "Blue Door");
  EXPECT_EQ(f.firm_count(), 2);
  EXPECT_EQ(f.member_history[kThisMonth], 2);
  EXPECT_EQ(f.get_group(), 1);
  EXPECT_FALSE(f.is_rival());
  EXPECT_EQ(player().franchise_count_history[kThisMonth], 1);

  f.set_training_budget(50);
  // The setters also write the value into each member's own field, which the direct access to
  // training_budget checks.
  f.set_advertising_budget(20);
  for (Firm* m : {&a, &b}) {
    EXPECT_EQ(m->training_budget, 50);
    EXPECT_EQ(m->get_advertising_budget(), 20);
  }
  // Written without the setter: the members' own fields keep 50 and the franchise alone has 70.
  f.training_budget = 70;
  EXPECT_EQ(a.get_training_budget(), 70);  // a member reads the franchise's

  // A franchise of two losing one member loses the other and is deleted.
  b.leave_franchise();
  EXPECT_EQ(a.get_franchise(), 0);
  EXPECT_EQ(b.get_franchise(), 0);
  EXPECT_TRUE(franchise_array.is_deleted(recno));
  EXPECT_EQ(player().franchise_count_history[kThisMonth], 0);
  // Out of the franchise, a falls back to its own field, still 50 from the setter and untouched by
  // the later 70.
  EXPECT_EQ(a.get_training_budget(), 50);
  a.set_franchise(recno);
  EXPECT_EQ(a.get_franchise(), 0);  // a deleted franchise is not joined
}

TEST_F(FranchiseTest, FranchiseOfARivalPairCountsOnTheRival) {
  Firm& a = rival_firm(city_a, 2, 2);
  Firm& b = rival_firm(city_a, 6, 6);
  // A rival's restaurant starts open, the player's closed.
  EXPECT_NE(a.get_ai_group(), nullptr);
  EXPECT_TRUE(a.is_open());
  EXPECT_FALSE(add_firm(city_b, 2, 2).is_open());
  Franchise& f = chain({&a, &b});
  EXPECT_EQ(f.group_recno, 2);
  EXPECT_TRUE(f.is_rival());
  EXPECT_EQ(player().franchise_count_history[kThisMonth], 0);
}

TEST_F(FranchiseTest, FranchiseFiguresOverMembers) {
  Firm& a = add_firm(city_a, 2, 2, "A");
  Firm& b = add_firm(city_a, 6, 6, "B");
  Firm& c = add_firm(city_b, 2, 2, "C");
  Franchise& f = chain({&a, &b, &c});
  a.market_share_history[kThisMonth] = 0.2f;
  b.market_share_history[kThisMonth] = 0.4f;
  c.market_share_history[kThisMonth] = 0.3f;
  // Shares are added within a city and averaged over the cities: city_a has 0.2 + 0.4 = 0.6,
  // city_b 0.3, and (0.6 + 0.3) / 2 = 0.45. A plain mean over the members would give 0.3.
  EXPECT_FLOAT_EQ(f.update_market_share(), 0.45f);
  EXPECT_EQ(f.share_history[kThisMonth], 0);
  a.seat_history[kThisMonth] = 10, b.seat_history[kThisMonth] = 20, c.seat_history[kThisMonth] = 5;
  a.customer_history[kThisMonth] = 70;
  f.sum_seats();
  f.sum_customers();
  // The ratio comes after both sums because it works on the franchise's totals: 70 customers over
  // 10 + 20 + 5 = 35 seats gives 2.
  f.update_customers_per_seat();
  EXPECT_EQ(f.seat_history[kThisMonth], 35);
  EXPECT_FLOAT_EQ(f.customers_per_seat_history[kThisMonth], 2);
  f.add_expense(FIN_FOOD_COST, 400, false);
  // Food cost is not among these expenses, so the 400 just booked leaves the estimate at 0.
  EXPECT_EQ(f.estimated_month_expenses(), 0);

  a.rating_history[kThisMonth] = 90, b.rating_history[kThisMonth] = 91, c.rating_history[kThisMonth] = 95;
  a.appeal = 40, b.appeal = 50, c.appeal = 61;
  a.seat_occupancy_history[kThisMonth] = 0.3f, c.seat_occupancy_history[kThisMonth] = 0.6f;
  // Ratings: 276 / 3 = 92. Appeal: 151 / 3 = 50.3, cut to 50. Occupancy: 0.9 / 3 = 0.3, where b
  // counts with its 0.
  f.update_rating_means();
  EXPECT_EQ(f.rating_history[kThisMonth], 92);
  EXPECT_EQ(f.appeal, 50);
  EXPECT_FLOAT_EQ(f.seat_occupancy_history[kThisMonth], 0.3f);
}

TEST_F(FranchiseTest, FranchiseClosings) {
  Firm& a = add_firm(city_a, 2, 2, "A");
  Firm& b = add_firm(city_a, 6, 6, "B");
  Franchise& f = chain({&a, &b});
  f.add_income(FIN_REVENUE, 30, true);
  f.customer_history[kThisMonth] = 9;
  // The booking is marked as recurring, and a step of 3 days replays it for the 2 days after the
  // first: 30 + 2 * 30 = 90. The recurring amount is then cleared, or the next step would book it
  // again.
  f.close_day(3);
  EXPECT_FLOAT_EQ(f.month_revenue(), 90);
  EXPECT_EQ(f.recurring_today[FIN_REVENUE], 0);
  // For the player's franchise the customers start again at 0, while the member count carries into
  // the new month.
  f.close_month();
  EXPECT_FLOAT_EQ(f.last_month_revenue(), 90);
  EXPECT_EQ(f.customer_history[kThisMonth], 0);
  EXPECT_EQ(f.member_history[kThisMonth], 2);
  f.close_year();
  EXPECT_FLOAT_EQ(f.last_year_revenue(), 90);

  // Without members a franchise counts as a rival's and carries.
  Franchise empty;
  EXPECT_TRUE(empty.is_rival());
  empty.customer_history[kThisMonth] = 4;
  empty.close_month();
  EXPECT_EQ(empty.customer_history[kThisMonth], 4);
}

TEST_F(FranchiseTest, FranchiseMemberPaymentsReachCompanyAndFranchise) {
  Firm& a = add_firm(city_a, 2, 2, "A");
  Firm& b = add_firm(city_a, 6, 6, "B");
  Franchise& f = chain({&a, &b});
  const float cash = player().cash;
  float wage = 25;
  // settle_wage takes the wage by reference and sets it to 0 once paid, so the same wage is not
  // paid twice. The 25 appears in the books of restaurant, franchise and company, but cash falls
  // by 25 once.
  a.settle_wage(wage);
  EXPECT_EQ(wage, 0);
  EXPECT_FLOAT_EQ(a.get_category_month_total(FIN_WAGES), 25);
  EXPECT_FLOAT_EQ(f.get_category_month_total(FIN_WAGES), 25);
  EXPECT_FLOAT_EQ(player().get_value_b(FIN_WAGES), 25);
  EXPECT_FLOAT_EQ(cash - player().cash, 25);
}

TEST_F(FranchiseTest, FranchiseMemberStatisticsRefreshChainAndCompany) {
  Firm& a = add_firm(city_a, 2, 2, "A");
  Firm& b = add_firm(city_a, 6, 6, "B");
  Franchise& f = chain({&a, &b});
  a.revenue_counter = 90, a.customer_history[kThisMonth] = 3, a.meal_counter = 4, a.dish_history[kThisMonth] = 2;
  b.revenue_counter = 30, b.customer_history[kThisMonth] = 1, b.meal_counter = 2, b.drink_history[kThisMonth] = 6;
  // The call is made on a alone, yet b's counters enter the chain's figures: (90 + 30) / (3 + 1) =
  // 30. The 0.75 matches the meal counters 4 + 2 = 6 over the dishes and drinks 2 + 6 = 8.
  a.update_average_spend();
  a.update_percour();
  EXPECT_FLOAT_EQ(f.average_spend_history[kThisMonth], 30);
  EXPECT_FLOAT_EQ(player().average_spend_history[kThisMonth], 30);
  EXPECT_FLOAT_EQ(f.percour_history[kThisMonth], 0.75f);
  EXPECT_FLOAT_EQ(player().percour_history[kThisMonth], 0.75f);

  // A rival's company figures come from its scripts, not from its
  // restaurants.
  Firm& r = rival_firm(city_b, 2, 2);
  r.revenue_counter = 50, r.customer_history[kThisMonth] = 5;
  r.update_average_spend();
  EXPECT_EQ(group_array[2]->average_spend_history[kThisMonth], 0);
}

TEST_F(FranchiseTest, FranchiseSectionRoundTripAndRefusals) {
  Firm& a = add_firm(city_a, 2, 2, "A");
  Firm& b = add_firm(city_a, 6, 6, "B");
  Firm& c = add_firm(city_b, 2, 2, "C");
  Franchise& f = chain({&a, &b, &c});
  f.set_training_budget(12);
  f.add_expense(FIN_WAGES, 40, false);
  ByteWriter w;
  franchise_array.write(w);
  const std::vector<u8> saved = w.take();

  // Read into an empty array: the restaurants keep their franchise number.
  franchise_array.deinit();
  ByteReader r(saved.data(), saved.size());
  ASSERT_TRUE(franchise_array.read(r));
  EXPECT_EQ(r.remaining(), 0u);
  const Franchise& loaded = *franchise_array[1];
  EXPECT_EQ(loaded.firm_count(), 3);
  EXPECT_EQ(loaded.get_firm_recno(3), c.record_no);
  EXPECT_FLOAT_EQ(loaded.training_budget, 12);
  EXPECT_FLOAT_EQ(loaded.get_category_month_total(FIN_WAGES), 40);
  EXPECT_EQ(std::string(loaded.name), "A");
  ByteWriter again;
  franchise_array.write(again);
  ASSERT_EQ(again.size(), saved.size());
  // Slot header and franchise state must match byte for byte; the member list behind them is
  // compared by length alone.
  EXPECT_TRUE(std::equal(saved.begin(), saved.begin() + 5 + FranchiseState::kSize, again.bytes().begin()));

  // Slot count 4, deleted flag 1: the record number at 5; the member
  // list's image follows the 14,660 bytes, its element size 16 bytes in.
  struct Case {
    const char* what;
    size_t at;
    u8 value;
  };
  const Case damaged[] = {
      {"a record number that is not its slot", 5, 2},
      {"a member list of other elements", 5 + FranchiseState::kSize + 16, 4},
  };
  for (const Case& d : damaged) {
    std::vector<u8> bytes = saved;
    bytes[d.at] = d.value;
    // Emptied before each read, so that a size of 0 afterwards shows that the refused section left
    // no record behind.
    franchise_array.deinit();
    ByteReader bad(bytes.data(), bytes.size());
    EXPECT_FALSE(franchise_array.read(bad)) << d.what;
    EXPECT_EQ(franchise_array.size(), 0) << d.what;
  }
  ByteReader cut(saved.data(), saved.size() - 1);
  EXPECT_FALSE(franchise_array.read(cut));
}

}  // namespace
