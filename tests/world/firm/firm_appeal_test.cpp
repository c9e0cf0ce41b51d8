// Appeal: its three moving parts and their step, advertising, the set-menu
// bonus, the satisfaction levels, the franchise's shared appeal and the
// popularity score of top-ranked dishes.
#include <gtest/gtest.h>

#include "game/game_clock.h"
#include "world/firm/firm_ratings.h"
#include "world/firm/group.h"
#include "world/firm/pop_rank.h"
#include "world/firm/rated_units.h"
#include "world/food/food_menu_fixture.h"

namespace {

using firmtest::RatedUnits;

class FirmAppealTest : public foodtest::MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    firm_late::reset();
    // The query is this fixture's own member, so TearDown has to uninstall it before the fixture
    // goes.
    install_firm_unit_query(&staff);
    group_array.add_group(1, "Harbour Foods", "HF", ColorRGBA(0, 128, 255, 255));
    // The clock is global and the step test moves it; TearDown puts this minute back for later
    // tests.
    saved_clock = game_clock.minute;
  }
  void TearDown() override {
    game_clock.minute = saved_clock;
    pop_rank.deinit();
    install_firm_unit_query(nullptr);
    occupier_array.deinit();
    franchise_array.deinit();
    group_array.deinit();
    MenuTest::TearDown();
  }
  // The last three values return in the level test: 5 visits to leave level 1, then bonuses of 3
  // to appeal and 7 to demand.
  std::string extra_constants() override {
    return MenuTest::extra_constants() +
           "{GROUP}\n[DEFTC]1000\n[CLMULT]0.5\n"
           "{CSINFO}\n[CS_TC1]5\n[CS_CA1]3\n[CS_CDD1]7\n";
  }
  // Only the satisfaction part weighs, fully.
  static void satisfaction_only() {
    // With the other two weights and the set-menu bonus at 0, the appeal equals the satisfaction
    // part plus the firm's own appeal bonus.
    firm_const.caavw = firm_const.cachrew = 0;
    firm_const.casatw = 1;
    firm_const.casetbon = 0;
  }

  RatedUnits staff;
  float saved_clock = 0;
};

TEST_F(FirmAppealTest, FirmAppealSatisfactionTarget) {
  Firm& f = menu_firm(1);
  firm_const.casatcv = 40;
  // Satisfaction above the threshold of 40 is stretched over the 60 points left: 70 gives (70 -
  // 40) / 60, or 50. Below it the target stays at 0 and does not go negative.
  for (const auto& [satisfaction, target] : {std::pair{30.0f, 0.0f}, {40.0f, 0.0f}, {70.0f, 50.0f}, {100.0f, 100.0f}}) {
    f.satisfaction = satisfaction;
    EXPECT_FLOAT_EQ(f.calc_satisfaction_appeal_target(), target) << satisfaction;
  }
}

TEST_F(FirmAppealTest, FirmAppealStepMovesThePartsOncePerInterval) {
  Firm& f = menu_firm(1);
  satisfaction_only();
  firm_const.caupint = 10, firm_const.caaddec = 0.5f;
  f.appeal_change_rate = 1;  // a step of 10
  f.appeal_time = 0;
  f.chef_appeal = 30;  // no chefs: the target is 0
  f.satisfaction_appeal = 20, f.satisfaction_appeal_target = 26;
  f.advertising_appeal = 7;
  game_clock.minute = 100;
  f.process_appeal();
  EXPECT_FLOAT_EQ(f.chef_appeal, 20);
  EXPECT_FLOAT_EQ(f.satisfaction_appeal, 26);  // closer than a step: lands on it
  // Advertising has no target and only decays: 0.5 a minute over the 10-minute interval takes 7
  // down to 2.
  EXPECT_FLOAT_EQ(f.advertising_appeal, 2);
  // Only satisfaction weighs here, so the chefs' 20 and the advertising's 2 leave no trace in the
  // appeal.
  EXPECT_EQ(f.appeal, 26);
  EXPECT_EQ(f.appeal_history[kThisMonth], 26);
  EXPECT_FLOAT_EQ(f.appeal_time, 100);
  // Not again until CAUPINT minutes have passed; advertising stops at 0.
  game_clock.minute = 110;
  // Exactly 10 minutes after the last step is still too early; the interval must be exceeded, as
  // it is at 111.
  f.process_appeal();
  EXPECT_FLOAT_EQ(f.chef_appeal, 20);
  game_clock.minute = 111;
  f.process_appeal();
  // Eleven minutes have passed but the step is still 10, so it follows the interval and not the
  // time elapsed.
  EXPECT_FLOAT_EQ(f.chef_appeal, 10);
  EXPECT_FLOAT_EQ(f.advertising_appeal, 0);
}

TEST_F(FirmAppealTest, FirmAppealChefTargetFromTheThreeMostFamous) {
  Firm& f = menu_firm(1);
  firm_const.tcac2r = 0.5f, firm_const.tcac3r = 0.25f, firm_const.tcaconc = 2;
  EXPECT_FLOAT_EQ(f.calc_chef_appeal_target(), 0);
  staff.make_units({{1, firmtest::kChefUnit},
                    {2, firmtest::kChefUnit},
                    {3, firmtest::kWaiterUnit},
                    {4, firmtest::kChefUnit},
                    {5, firmtest::kChefUnit}});
  // Unit 3 is the waiter and gets no fame. The fames are out of order, so the target has to sort
  // them itself.
  for (auto [unit, fame] : {std::pair{1, 50}, {2, 90}, {4, 30}, {5, 10}})
    unit_array[unit]->as_chef()->staff.reputation = u8(fame);
  for (u16 u : {1, 2, 3, 4, 5}) f.add_unit(u);
  // The sum is 90 + 25 + 7.5, halved to 61.25. The fourth chef's fame of 10 does not count.
  EXPECT_FLOAT_EQ(f.calc_chef_appeal_target(), (90 + 50 * 0.5f + 30 * 0.25f) / 2);
  // Fewer chefs leave the rest of the output alone.
  u8 fame[3] = {7, 7, 7};
  Firm::top_chef_fame({40, 60}, fame);
  EXPECT_EQ(fame[0], 60);
  EXPECT_EQ(fame[1], 40);
  EXPECT_EQ(fame[2], 7);
}

TEST_F(FirmAppealTest, FirmAppealAdvertisingAndTheSetMenuBonus) {
  Firm& f = menu_firm(1);
  firm_const.caavw = 1, firm_const.cachrew = firm_const.casatw = 0, firm_const.casetbon = 0;
  firm_const.maxadspn = 500, firm_const.caavcon = 12;
  f.advertising_appeal = 0;
  EXPECT_FLOAT_EQ(f.add_advertising(500, 0), 12);
  // Half the spend alone would gain 6; the second argument of 100 doubles that to 12, on top of
  // the 12 already there.
  EXPECT_FLOAT_EQ(f.add_advertising(250, 100), 24);  // twice the gain for half the spend
  EXPECT_EQ(f.appeal, 24);
  // The result is held within 0 to 100, whatever the size or sign of the spend.
  EXPECT_FLOAT_EQ(f.add_advertising(100000, 0), 100);
  EXPECT_FLOAT_EQ(f.add_advertising(-100000, 0), 0);
  // Both set menus filled add CASETBON; the levels' bonus adds on top.
  FoodMenu& menu = menu_of(f);
  firm_const.casetbon = 5;
  f.appeal_bonus = 2.5f;
  const u16 r = recipe(steak);
  menu.add_dish(r, 10, 1, 0, 0);
  ASSERT_EQ(menu.add_to_section(FoodMenu::kLunch, r, true), 1);
  // Advertising is back at 0, so only bonuses remain. Lunch alone does not earn the 5, and 2.5 is
  // cut to 2.
  EXPECT_EQ(f.calc_appeal(), 2);
  ASSERT_EQ(menu.add_to_section(FoodMenu::kDinner, r, true), 1);
  // Now 5 + 2.5 makes 7.5, and 7 shows that the fraction is dropped and not rounded.
  EXPECT_EQ(f.calc_appeal(), 7);
}

TEST_F(FirmAppealTest, FirmAppealSatisfactionLevels) {
  Firm& f = menu_firm(1);
  satisfaction_only();
  EXPECT_EQ(f.satisfaction_level, 1);
  EXPECT_EQ(f.next_level_target(), 5);
  f.level_visits = 4;
  EXPECT_FALSE(f.can_raise_satisfaction_level());
  f.level_visits = 6;
  ASSERT_TRUE(f.can_raise_satisfaction_level());
  f.raise_satisfaction_level();
  EXPECT_EQ(f.satisfaction_level, 2);
  // Rising uses up the level's 5 visits and carries the sixth over to the next level.
  EXPECT_EQ(f.level_visits, 1);
  EXPECT_FLOAT_EQ(f.appeal_bonus, 3);
  EXPECT_FLOAT_EQ(f.demand_bonus, 7);
  // Raising the level also recomputes the appeal, here 0 from satisfaction plus the new bonus of
  // 3.
  EXPECT_EQ(f.appeal, 3);
  // Level 10 is the last: the target shown is level 9's and nothing rises.
  f.satisfaction_level = 10;
  f.level_visits = 30000;
  EXPECT_TRUE(f.at_max_satisfaction_level());
  EXPECT_EQ(f.next_level_target(), Firm::satisfaction_level_target(9));
  EXPECT_FALSE(f.can_raise_satisfaction_level());
  f.raise_satisfaction_level();
  EXPECT_EQ(f.satisfaction_level, 10);
  EXPECT_FLOAT_EQ(f.appeal_bonus, 3);
}

TEST_F(FirmAppealTest, FirmAppealFranchiseMembersShowTheirMean) {
  Firm& a = menu_firm(1);
  Firm& b = menu_firm(3);
  satisfaction_only();
  a.satisfaction_appeal = 40, b.satisfaction_appeal = 80;
  a.calc_appeal();
  b.calc_appeal();
  EXPECT_EQ(a.get_appeal(), 40);
  const i32 chain = franchise_array.add(a.record_no, 1);
  b.set_franchise(u16(chain));
  // The shared figure is refreshed by a member's calculation, so one is needed after the second
  // restaurant joins. The member keeps its own 40 while the getter returns (40 + 80) / 2.
  a.calc_appeal();
  EXPECT_EQ(a.appeal, 40);
  EXPECT_EQ(a.get_appeal(), 60);
  EXPECT_EQ(b.get_appeal(), 60);
  // The company's history takes the shared 60, not the 40 of the restaurant that was just
  // calculated.
  EXPECT_EQ(a.player_group()->appeal_history[kThisMonth], 60);
}

TEST_F(FirmAppealTest, FirmAppealPopularityOfTopTenDishes) {
  Firm& f = menu_firm(1);
  FoodMenu& menu = menu_of(f);
  while (menu.dish_count()) menu.remove_dish(1, true);
  EXPECT_EQ(f.calc_popularity_score(), 0);
  // Eleven ranked recipes, ours rated lowest.
  const u16 ours = recipe(steak);
  recipe_array[ours]->rating = 1;
  pop_rank.add(ours);
  for (i32 i = 0; i < 9; ++i) {
    const u16 r = recipe(soup);
    // Ratings of 50 to 58 all beat ours at 1, which puts it in tenth and last place.
    recipe_array[r]->rating = float(50 + i);
    pop_rank.add(r);
  }
  menu.add_dish(ours, 10, 1, 0, 0);
  EXPECT_EQ(pop_rank.find(ours), 10);
  EXPECT_EQ(f.calc_popularity_score(), 1);  // place 10: one point x 10TRECIP 1
  const u16 best = recipe(fish);
  recipe_array[best]->rating = 99;
  pop_rank.add(best);
  EXPECT_EQ(f.calc_popularity_score(), 0);  // pushed to place 11
  menu.add_dish(best, 10, 1, 0, 0);
  // First place earns ten points, and our other dish in eleventh adds none.
  EXPECT_EQ(f.calc_popularity_score(), 10);
}

}  // namespace
