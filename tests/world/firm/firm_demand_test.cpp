// Customer demand: losing it back to the city's pools, drawing it from
// them, winning it from the other restaurants, the step's interval, the
// pools by kind, and giving it all back on removal.
#include <gtest/gtest.h>

#include "game/game_clock.h"
#include "world/city/city.h"
#include "world/firm/firm_fixture.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/group.h"

using namespace firmtest;

namespace {

class FirmDemandTest : public FirmTest {
 protected:
  void SetUp() override {
    FirmTest::SetUp();
    group_array.add_group(1, "Harbour Foods", "HF", ColorRGBA(0, 128, 255, 255));
    rival_group = u16(group_array.add_group(3, "Rival Co", "RC", ColorRGBA(255, 0, 0, 255)));
    town = &new_city(24, 24, &city);
    for (i32 k = 0; k < City::kMarkets; ++k) town->set_demand(k, 0);
    saved_clock = game_clock.minute;
    // Every factor but the rating at its neutral value.
    FirmConst& c = firm_const;
    c.cacon = c.pricecon = c.foodcon = c.evncon = c.servcon = c.exclucon = 0;
    c.landveff = c.rankeff = 0;
    c.maxdade = 1000, c.mindade = 10;
    c.bpulled = c.bppool = c.bpcom = 1;
    c.prodemin = 30;
  }
  void TearDown() override {
    game_clock.minute = saved_clock;
    occupier_array.deinit();
    group_array.deinit();
    FirmTest::TearDown();
  }
  std::string extra_constants() override { return "{GROUP}\n[DEFTC]1000\n[CLMULT]0.5\n"; }

  // A restaurant of the kind in a 2 x 2 building of two storeys: a
  // capacity of 1000 x 2 x 1 x 2. Set the ratings after the last one is
  // made: each new one rates the company's others again.
  Firm& firm(u8 kind, i32 rating, u16 group = 1) {
    const Vector3 pos{float((1 + 3 * placed++) * kTileSize + 128), float(2 * kTileSize + 128), 0};
    const i32 r =
        occupier_array.add_firm(city, pos, 0, citytest::kLargeSteak, 2, 2, group, 1, 0, kind, "Grill", 0, 0, 0);
    Firm& f = *occupier_array[r]->as_firm();
    // Two storeys without floor plans.
    while (f.get_floor_count() < 2) {
      auto* floor = new Floor;
      floor->init_for_firm(f.record_no, i16(f.get_floor_count() + 1), nullptr, Floor::ImageKind::flc);
      floor_array.add(floor);
      f.storey_list.add(&floor->floor_recno);
    }
    f.overall_rating = i8(rating);
    return f;
  }
  i32 pool(i32 k) const { return town->get_demand(k); }
  i64 total_demand() const {
    i64 sum = 0;
    for (i32 k = 0; k < City::kMarkets; ++k) sum += pool(k);
    for (u16 r : town->firms)
      if (const Firm* f = occupier_array[r]->as_firm()) sum += f->demand_total();
    return sum;
  }

  City* town = nullptr;
  u16 city = 0, rival_group = 0;
  i32 placed = 0;
  float saved_clock = 0;
};

TEST_F(FirmDemandTest, FirmDemandFigureCapacityAndSegments) {
  Firm& f = firm(0, 50);
  EXPECT_EQ(f.demand_capacity(), 4000);
  EXPECT_EQ(f.min_demand(), 40);
  f.demand_general = 100, f.demand_kind = 20, f.demand_bonus = 2.5f;
  EXPECT_EQ(f.get_demand(), 162);
  f.visitors_today = 119;
  EXPECT_TRUE(f.demand_exceeds_visitors());
  f.visitors_today = 120;
  EXPECT_FALSE(f.demand_exceeds_visitors());
  for (const auto& [kind, segment] : {std::pair{0, 3}, {1, 1}, {2, 5}, {3, 4}, {4, 2}, {7, 1}})
    EXPECT_EQ(Firm::demand_segment(kind), segment) << kind;
}

TEST_F(FirmDemandTest, FirmDemandLosingByRating) {
  struct Case {
    i32 rating;
    i32 general_after, pool_after;
  };
  // p = (100 - rating) / rating; the counter is a tenth of the pool, so
  // r = 0.1: rating 50 loses 100 x 1 x 0.01, rating 20 loses 100 x 16 x 0.01.
  for (const Case& c : {Case{0, 100, 1000}, Case{100, 100, 1000}, Case{50, 99, 1001}, Case{20, 84, 1016}}) {
    town->set_demand(0, 1000);
    Firm& f = firm(1, c.rating);
    f.demand_general = 100;
    f.lose_demand();
    EXPECT_EQ(f.demand_general, c.general_after) << c.rating;
    EXPECT_EQ(pool(0), c.pool_after) << c.rating;
    f.release_demand();
  }
  // An empty pool takes r = 5; the loss never exceeds the counter.
  town->set_demand(0, 0);
  Firm& f = firm(1, 10);
  f.demand_general = 7;
  f.lose_demand();
  EXPECT_EQ(f.demand_general, 0);
  EXPECT_EQ(pool(0), 7);
}

TEST_F(FirmDemandTest, FirmDemandDrawingFromThePools) {
  Firm& f = firm(1, 0);
  town->set_demand(0, 1000);
  town->set_demand(1, 1000);
  f.draw_city_demand();  // rating 0 draws nothing
  EXPECT_EQ(f.demand_total(), 0);
  // City total 0: r = 5, and the pools cap what is drawn.
  town->population = 0;
  f.overall_rating = 100;
  f.draw_city_demand();
  EXPECT_EQ(f.demand_general, 1000);
  EXPECT_EQ(f.demand_kind, 1000);
  EXPECT_EQ(pool(0), 0);
  EXPECT_EQ(pool(1), 0);
  // An empty pool and a rating of 1 finish the step and move nothing.
  f.overall_rating = 1;
  f.draw_city_demand();
  EXPECT_EQ(f.demand_total(), 2000);
  // A share of the city's total: r = pool / total, q = 0.5.
  f.release_demand();
  town->population = 100000;
  const i32 total = town->get_base_demand();
  ASSERT_GT(total, 4000);
  town->set_demand(0, 1000);
  firm_const.bppool = 100;
  f.overall_rating = 50;
  f.draw_city_demand();
  const double r = 1000.0 / total;
  EXPECT_EQ(f.demand_general, i32(1000 * 0.25 * r * r * 100));
  EXPECT_EQ(total_demand(), 2000);
}

TEST_F(FirmDemandTest, FirmDemandAtCapacityOnlyLoses) {
  Firm& f = firm(1, 50);
  town->set_demand(0, 1000);
  f.demand_general = 4000;
  Firm& other = firm(1, 10);
  other.demand_general = 500;
  f.overall_rating = 50, other.overall_rating = 10;
  f.draw_city_demand();
  f.win_rival_demand();
  EXPECT_EQ(f.demand_general, 4000);
  EXPECT_EQ(other.demand_general, 500);
  EXPECT_EQ(pool(0), 1000);
  f.lose_demand();
  EXPECT_LT(f.demand_general, 4000);
}

TEST_F(FirmDemandTest, FirmDemandWinningFromOtherRestaurants) {
  town->set_demand(0, 1000);
  town->set_demand(1, 1000);
  Firm& own = firm(1, 80);
  Firm& same = firm(1, 40);
  Firm& other_kind = firm(4, 40);
  Firm& rival = firm(1, 10, rival_group);
  ASSERT_NE(rival.get_ai_group(), nullptr);
  // A new restaurant of the company rates its others again.
  own.overall_rating = 80, same.overall_rating = other_kind.overall_rating = 40;
  for (Firm* f : {&same, &other_kind}) f->demand_general = f->demand_kind = 500;
  rival.demand_general = 500;
  const i64 before = total_demand();
  // S = (80 - 40) / 40 = 1; r = 500 / 1000: each takes 500 x 0.25.
  own.win_rival_demand();
  EXPECT_EQ(same.demand_general, 375);
  EXPECT_EQ(same.demand_kind, 375);
  EXPECT_EQ(other_kind.demand_general, 375);
  EXPECT_EQ(other_kind.demand_kind, 500);  // another kind keeps its pool
  EXPECT_EQ(rival.demand_general, 500);
  EXPECT_EQ(own.demand_general, 250);
  EXPECT_EQ(own.demand_kind, 125);
  EXPECT_EQ(total_demand(), before);
  // A win never takes more than the other holds.
  firm_const.bpcom = 1000;
  own.win_rival_demand();
  EXPECT_EQ(same.demand_total(), 0);
  EXPECT_EQ(other_kind.demand_general, 0);
  EXPECT_EQ(total_demand(), before);
}

TEST_F(FirmDemandTest, FirmDemandStepIntervalAndRemoval) {
  Firm& f = firm(0, 100);
  town->set_demand(0, 100);
  town->set_demand(3, 100);
  town->population = 0;
  f.demand_time = 0;
  game_clock.minute = 20;
  f.process_demand();  // fewer than PRODEMIN minutes of the day
  EXPECT_EQ(f.demand_total(), 0);
  game_clock.minute = 30;
  f.process();  // the restaurant's step ends with the demand step
  EXPECT_EQ(f.demand_general, 100);
  EXPECT_EQ(f.demand_kind, 100);
  EXPECT_FLOAT_EQ(f.demand_time, 30);
  town->set_demand(0, 100);
  f.process_demand();  // not again in the same minutes
  EXPECT_EQ(pool(0), 100);
  // Removal gives back exactly the two counters.
  f.demand_general = 40, f.demand_kind = 60;
  occupier_array.del(f.record_no);
  EXPECT_EQ(pool(0), 140);
  EXPECT_EQ(pool(3), 60);
}

}  // namespace
