// The restaurant's ratings: the overall rating from its weighted parts,
// prices and complaints, the stars, the running means of food and visit
// scores, the service of the front staff, prices and exclusive dishes.
#include <gtest/gtest.h>

#include "app/seams/panel_seam.h"
#include "game/end_cond.h"
#include "game/game.h"
#include "support/recording_seams.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/firm/firm_game_link.h"
#include "world/firm/firm_ratings.h"
#include "world/firm/group.h"
#include "world/firm/rated_units.h"
#include "world/food/food_menu_fixture.h"

namespace {

using firmtest::RatedUnits;

class FirmRatingsTest : public foodtest::MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    firm_late::reset();
    install_firm_unit_query(&staff);
    group_array.add_group(1, "Harbour Foods", "HF", ColorRGBA(0, 128, 255, 255));
  }
  void TearDown() override {
    install_firm_unit_query(nullptr);
    game.campaign = game.stage = 0;
    occupier_array.deinit();
    group_array.deinit();
    MenuTest::TearDown();
  }
  std::string extra_constants() override {
    return "{GAMEPLAY}\n[MCOUNTER]" + std::to_string(mcounter) + "\n{FOODRATI}\n[NOSKILL]40\n[FIRMFRMU]" + frmu +
           "\n{UCUSTOM}\n[OFFESCID]3\n{FIRMRATI}\n[5STAR]" + std::to_string(five_star) +
           "\n{GROUP}\n[DEFTC]1000\n[CLMULT]0.5\n";
  }
  // Weights of one each and no deduction: the plain mean of three parts.
  static void equal_weights() {
    firm_const.food = firm_const.service = firm_const.envir = 1;
    firm_const.francons = 0;
    firm_const.comprat = 1;
  }

  RatedUnits staff;
  i32 mcounter = 100;
  i32 five_star = -1;
  std::string frmu = "1.0";
};

TEST_F(FirmRatingsTest, FirmRatingsOverallFromPartsPriceAndComplaints) {
  Firm& f = menu_firm(1);
  equal_weights();
  f.food_rating = 60, f.service_rating = 90, f.environment_rating = 30;
  struct Case {
    i16 price_level;
    float complaints;
    i8 overall;
  };
  // Mean 60: a price level up to 100 keeps it, 150 halves it, 200 leaves
  // only the complaints, which clamp to 0.
  for (const Case& c :
       {Case{0, 0, 60}, Case{100, 0, 60}, Case{150, 0, 30}, Case{150, 10, 20}, Case{200, 0, 0}, Case{250, 5, 0}}) {
    f.price_level = c.price_level;
    f.complaints = c.complaints;
    EXPECT_EQ(f.calc_rating(), c.overall) << c.price_level << " " << c.complaints;
    EXPECT_EQ(f.rating_history[kThisMonth], u8(c.overall));
  }
  // Weights summing to less than 1 are divided by 1.
  f.price_level = 100, f.complaints = 0;
  firm_const.food = 0.5f, firm_const.service = firm_const.envir = 0;
  EXPECT_EQ(f.calc_rating(), 30);
  // The player company keeps the mean of its restaurants.
  Group* g = f.player_group();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->rating_history[kThisMonth], 30 / g->firm_count());
}

TEST_F(FirmRatingsTest, FirmRatingsTitleScreensRateEveryRestaurantPerfect) {
  Firm& f = menu_firm(1);
  f.overall_rating = 40;
  struct MainMenuShown : SilentPanelSeam {
    bool visible(int step) override { return step == panel_step::main_menu; }
  } screens;
  SeamSwap<PanelSeam> swap{panel_seam, install_panel_seam, screens};
  EXPECT_EQ(f.calc_rating(), 100);
  EXPECT_EQ(f.overall_rating, 40);
}

TEST_F(FirmRatingsTest, FirmRatingsStarsInHalfSteps) {
  Firm& f = menu_firm(1);
  for (const auto& [rating, stars] : {std::pair{0, 0.0f}, {49, 2.0f}, {50, 2.5f}, {95, 4.5f}, {100, 5.0f}}) {
    f.rating_history[kThisMonth] = u8(rating);
    EXPECT_FLOAT_EQ(f.get_star_rating(0), stars) << rating;
  }
  f.rating_history[kThisMonth - 1] = 20;
  EXPECT_FLOAT_EQ(f.get_star_rating(1), 1.0f);
}

// The game's goals read the stars and ratings of the restaurants.
TEST_F(FirmRatingsTest, FirmRatingsMeasuredByTheGoals) {
  Firm& a = menu_firm(1);
  Firm& b = menu_firm(3);
  a.rating_history[kThisMonth] = 80, b.rating_history[kThisMonth] = 60;
  b.rating_history[kThisMonth - 1] = 30;
  a.food_rating = 70, a.service_rating = 40, a.environment_rating = 55;
  FirmGameLink link;
  SeamSwap<GameFirmSeam> swap{game_firm_seam, install_game_firm_seam, link};
  const FirmRatings r = link.firm_ratings(a.record_no);
  EXPECT_FLOAT_EQ(r.food, 70);
  EXPECT_FLOAT_EQ(r.service, 40);
  EXPECT_EQ(r.environment, 55);
  EXPECT_FLOAT_EQ(link.firm_star_rating(b.record_no, 1), 1.5f);
  const u8 goal = end_cond_res.find("Star Status");
  ASSERT_GT(goal, 0);
  EndCond stars(goal);
  // The company's goal measures its restaurant with the fewest stars.
  EXPECT_FLOAT_EQ(stars.get_progress(kLatestDay), 3.0f);
}

TEST_F(FirmRatingsTest, FirmRatingsFixedStarCount) {
  five_star = 3;
  citytest::set_constants(extra_constants() + firmtest::firm_constants());
  Firm& f = menu_firm(1);
  f.rating_history[kThisMonth] = 100;
  EXPECT_FLOAT_EQ(f.get_star_rating(0), 3.0f);
}

TEST_F(FirmRatingsTest, FirmRatingsFoodRatingIsACappedRunningMean) {
  frmu = "0.5";
  mcounter = 500;  // beyond what a byte counter holds
  citytest::set_constants(extra_constants() + firmtest::firm_constants());
  FirmArray::load_constants();
  Firm& f = menu_firm(1);
  f.food_rating = 0, f.food_rating_samples = 0;
  // A score kept out of the count sets the rating and leaves the count.
  EXPECT_FLOAT_EQ(f.add_food_rating(80, true), 40);
  EXPECT_EQ(f.food_rating_samples, 0);
  EXPECT_FLOAT_EQ(f.add_food_rating(60, false), 30);
  EXPECT_EQ(f.food_rating_samples, 1);
  EXPECT_FLOAT_EQ(f.add_food_rating(100, false), 40);
  EXPECT_FLOAT_EQ(f.food_rating_history[kThisMonth], 40);
  for (i32 i = 0; i < 300; ++i) f.add_food_rating(100, false);
  EXPECT_EQ(f.food_rating_samples, 127);
  EXPECT_GT(f.food_rating, 40);
}

TEST_F(FirmRatingsTest, FirmRatingsVisitScoresAndFullySatisfiedVisits) {
  Firm& f = menu_firm(1);
  f.satisfaction = 50, f.satisfaction_samples = 1;
  EXPECT_FLOAT_EQ(f.add_visit_score(0), 50);  // a score of 0 is no visit
  EXPECT_EQ(f.satisfaction_samples, 1);
  EXPECT_FLOAT_EQ(f.add_visit_score(120), 75);  // counts as 100
  EXPECT_EQ(f.level_visits, 1);
  EXPECT_EQ(f.perfect_visits, 0);  // no campaign stage runs
  EXPECT_GT(f.satisfaction_appeal_target, 0);
  struct Case {
    i16 campaign, stage;
    i16 level_visits, perfect_visits;
  };
  for (const Case& c : {Case{1, 2, 0, 0}, Case{1, 3, 1, 1}, Case{2, 1, 1, 1}}) {
    game.campaign = c.campaign, game.stage = c.stage;
    f.level_visits = f.perfect_visits = 0;
    f.add_visit_score(100);
    EXPECT_EQ(f.level_visits, c.level_visits) << c.campaign << " " << c.stage;
    EXPECT_EQ(f.perfect_visits, c.perfect_visits) << c.campaign << " " << c.stage;
  }
  // At the last level nothing is gathered.
  game.campaign = game.stage = 0;
  f.level_visits = 0;
  f.satisfaction_level = 10;
  f.add_visit_score(100);
  EXPECT_EQ(f.level_visits, 0);
}

TEST_F(FirmRatingsTest, FirmRatingsServiceOfTheFrontStaff) {
  Firm& f = menu_firm(1);
  firm_const.tsweight = 2, firm_const.tcweight = 1, firm_const.trweight = 1;
  EXPECT_FLOAT_EQ(f.calc_service_rating(), 0);  // nobody at the front
  staff.make_units({{1, firmtest::kWaiterUnit},
                    {2, firmtest::kWaiterUnit},
                    {3, firmtest::kReceptionistUnit},
                    {4, firmtest::kChefUnit}});
  staff.set_skills({{1, 80}, {2, 40}, {3, 100}, {4, 100}});
  for (u16 u : {1, 2, 3, 4}) f.add_unit(u);
  // Waiters: mean 60 x 2/4; receptionist 100 x 1/4; no captain adds 0.
  EXPECT_FLOAT_EQ(f.calc_service_rating(), 55);
  EXPECT_FLOAT_EQ(f.service_rating_history[kThisMonth], 55);
}

TEST_F(FirmRatingsTest, FirmRatingsPriceLevelAndExclusivity) {
  Firm& f = menu_firm(1);
  FoodMenu& menu = menu_of(f);
  while (menu.dish_count()) menu.remove_dish(1, true);
  EXPECT_EQ(f.calc_price_level(), 0);  // no dishes
  const float standard = recipe_res[steak].price;
  ASSERT_GT(standard, 0);
  firm_const.pricerat = 100;
  menu.add_dish(u16(recipe_array.add(steak, true, 1)), standard * 1.5f, 1, 0, 0);
  EXPECT_NEAR(f.calc_price_level(), i16(menu.get_dish(1)->price() / standard * 100), 1);
  EXPECT_EQ(f.price_level_history[kThisMonth], u8(f.price_level));
  // A standard price of 0 adds nothing but the dish is counted.
  recipe_res[steak].price = 0;
  EXPECT_EQ(f.calc_price_level(), 0);
  recipe_res[steak].price = standard;

  firm_const.reexclus = 30, firm_const.grexclus = 50;
  menu.add_dish(u16(recipe_array.add(soup, true, 2)), 5, 1, 0, 0);
  EXPECT_EQ(f.calc_exclusivity(), 80);
  menu.add_dish(u16(recipe_array.add(fish, true, 2)), 5, 1, 0, 0);
  EXPECT_EQ(f.calc_exclusivity(), 100);
}

// The menu keeps the restaurant's ratings current as dishes come and go.
TEST_F(FirmRatingsTest, FirmRatingsFollowTheMenu) {
  frmu = "0.5";
  citytest::set_constants(extra_constants() + firmtest::firm_constants());
  Firm& f = menu_firm(1);
  FoodMenu& menu = menu_of(f);
  while (menu.dish_count()) menu.remove_dish(1, true);
  f.food_rating = 0, f.food_rating_samples = 0;
  firm_const.pricerat = 100, firm_const.reexclus = 40;
  // Without ingredients: these constants weigh them by the tables' raw
  // importance, which would lift the rating past its bound.
  const u16 r = u16(recipe_array.add(steak, false, 1));
  const float recipe_rating = float(recipe_array[r]->food_rating(0, 0, 1));
  ASSERT_GT(recipe_rating, 0);
  menu.add_dish(r, recipe_res[steak].price * 2, 1, 0, 0);
  EXPECT_FLOAT_EQ(f.food_rating, recipe_rating * 0.5f);
  EXPECT_EQ(f.food_rating_samples, 0);
  EXPECT_EQ(f.exclusivity_rating, 40);
  EXPECT_GT(f.price_level, 150);
  menu.remove_dish(1, true);
  EXPECT_EQ(f.price_level, 0);
}

TEST_F(FirmRatingsTest, FirmRatingsComplaintsAndServedDishes) {
  Firm& f = menu_firm(1);
  f.complaints = 0;
  EXPECT_EQ(f.add_complaint(3), 6);  // SERIRAT 2
  EXPECT_EQ(f.add_complaint(100), 100);
  EXPECT_EQ(f.complaint_history[kThisMonth], 100);

  FoodMenu& menu = menu_of(f);
  while (menu.dish_count()) menu.remove_dish(1, true);
  menu.add_dish(recipe(steak), 12, 1, 0, 0);
  f.food_rating = 0, f.food_rating_samples = 0;
  City& c = *city_array[f.city_no];
  const i16 stat = c.find_recipe_stat(steak);
  ASSERT_GT(stat, 0);
  f.record_served_dish(1, 70, -1, false, true);
  EXPECT_FLOAT_EQ(f.food_rating, 70);
  EXPECT_EQ(menu.get_dish(1)->sales, 1);
  EXPECT_EQ(menu.get_dish(1)->rating[kThisMenuMonth], 70);
  EXPECT_FLOAT_EQ(menu.get_dish(1)->average_price[kThisMenuMonth], menu.get_dish(1)->price());
  EXPECT_EQ(c.get_recipe_stat(stat)->best_rating, 70);
  // Kept out of the count: sold, but the dish's means stay.
  f.record_served_dish(1, 10, 1, true, false);
  EXPECT_EQ(menu.get_dish(1)->sales, 2);
  EXPECT_EQ(menu.get_dish(1)->rating[kThisMenuMonth], 70);
}

}  // namespace
