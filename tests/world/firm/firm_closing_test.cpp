// The restaurant's day, month and year closings: the books over several
// days with the company and franchise, the settlement of a multi-day step
// and its substitutions, rivals, the day's lists, the month-end staff review.

#include <vector>

#include "api/panels_api.h"
#include "core/misc.h"
#include "game/game.h"
#include "game/message.h"
#include "game/tables/ingred_res.h"
#include "game/tables/staff_attrib.h"
#include "support/silent_seams.h"
#include "support/test_support.h"
#include <vector>

#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/firm/firm_array.h"
#include "world/firm/firm_const.h"
#include "world/firm/firm_game_link.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/franchise.h"
#include "world/firm/group.h"
#include "world/food/food_menu_fixture.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"

namespace {

constexpr u16 kCook = 7, kWaiter = 8;

class AdvertButtons : public SilentPanelsApi {
 public:
  bool advert_pushed(i32 button) override { return pushed[button - 1]; }
  bool pushed[4] = {};
};

class FirmClosingTest : public foodtest::MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    group_array.add_group(1, "Harbour Foods", "HF", ColorRGBA(0, 128, 255, 255));
    group_array.add_group(3, "Rival Co", "RC", ColorRGBA(255, 0, 0, 255));
    register_chef_class();
    UnitChef::reset_constants();
    misc.set_seed(77);
  }
  void TearDown() override {
    unit_array.clear();
    register_unit_class(kUnitChef, nullptr);
    occupier_array.deinit();
    MenuTest::TearDown();
    group_array.deinit();
    game.stage = 0;
  }

  // A storey of the restaurant where `cook` works as a chef.
  void hire_cook(Firm& f, u16 cook) {
    const u16 storey = floor_array.add_new();
    floor_array[storey]->owner_recno = u16(f.record_no);
    f.storey_list.add(&storey);
    // Chef units up to the cook's record number; the cook works upstairs.
    while (unit_array.size() < cook) unit_array.add(kUnitChef);
    unit_array[cook]->f.floor = storey;
  }
  // An order paid as bill payment books it: revenue and cost into the
  // restaurant, its company and its franchise, the menu's sale, a copy
  // kept for the day closing.
  static void pay(Firm& f, FoodMenu& menu, i32 dish, i32 beverage, u16 cook) {
    FoodOrder order;
    order.chef = cook;
    float cost = 0;
    if (dish) {
      order.dish = menu.get_dish(dish);
      order.recipe = order.dish->recipe;
      order.price = order.dish->price();
      cost = recipe_array[order.recipe]->ingredient_cost();
      menu.record_dish_sale(dish, -1, order.price, true, false);
    } else {
      order.beverage = menu.get_beverage(beverage);
      order.beverage_id = order.beverage->id;
      order.price = order.beverage->price();
      cost = beverage_res[order.beverage_id].cost;
      menu.record_beverage_sale(beverage, order.price, true);
    }
    const i16 cost_category = dish ? FIN_FOOD_COST : FIN_DRINK_COST;
    f.add_income(FIN_REVENUE, order.price, false);
    f.add_expense(cost_category, cost, false);
    if (Group* g = f.player_group())
      g->add_revenue(FIN_REVENUE, order.price, false), g->add_expense(cost_category, cost, false);
    if (Franchise* c = f.franchise())
      c->add_income(FIN_REVENUE, order.price, false), c->add_expense(cost_category, cost, false);
    f.add_done_order(order);
  }
  Firm& rival_firm(i32 x) {
    const Vector3 pos{float(x * kTileSize + 128), float(1 * kTileSize + 128), 0};
    const i32 r = occupier_array.add_firm(city, pos, 0, citytest::kSmallSteak, 2, 2, 2, 1, 0, 0, "Rival", 0, 0, 0);
    return *occupier_array[r]->as_firm();
  }

  // A company recipe of the catalogue id holding one costed ingredient.
  static u16 costed_recipe(u16 catalogue_id) {
    const u16 r = recipe(catalogue_id);
    recipe_array[r]->add_ingredient(u16(ingred_res.search("BEEF")), 60, 1.5f, 1, 0);
    return r;
  }
  std::string extra_constants() override {
    return "{MAINTAIN}\n[MAINCON2]0.01\n{CHEFSKIL}\n[CATSFCC]0\n[CATSASC]1\n[FOODCONS]2\n[COURDIVI]4\n[FOODDIVI]1\n"
           "[CATEDIVI]1\n" +
           MenuTest::extra_constants();
  }
  static u16 wine() { return u16(beverage_res.search("WWINE")); }
};

TEST_F(FirmClosingTest, FirmClosingSeveralDaysWithKnownNumbers) {
  Firm& f = menu_firm(1);
  Firm& partner = menu_firm(4);
  Franchise& chain = *franchise_array[franchise_array.add(u16(f.record_no), 1)];
  partner.set_franchise(chain.recno);
  ASSERT_EQ(f.franchise(), &chain);
  Group& company = *f.player_group();
  hire_cook(f, kCook);
  FoodMenu& menu = menu_of(f);
  while (menu.dish_count()) menu.remove_dish(1, true);
  while (menu.beverage_count()) menu.remove_beverage(1, true);
  const i32 steak_dish = menu.add_dish(costed_recipe(steak), 10, 1, 0, 0);
  const i32 beer_drink = menu.add_beverage(beer, 2.5f);
  const float steak_price = menu.get_dish(steak_dish)->price(), beer_price = menu.get_beverage(beer_drink)->price();
  const float steak_cost = recipe_array[menu.get_dish(steak_dish)->recipe]->ingredient_cost();
  const float beer_cost = beverage_res[beer].cost;
  ASSERT_GT(steak_cost, 0);
  f.set_advertising_budget(30);
  chain.training_budget = 40;  // a member trains by its franchise's budget
  const float maintenance = f.daily_maintenance();
  ASSERT_GT(maintenance, 0);
  const float cash0 = company.get_cash();
  f.rating_history[kThisMonth] = 64;
  // A chef and one waiter, 50 of wages each.
  StaffRoster staff(2);
  staff[0].unit = kCook, staff[0].type = kUnitChef, staff[0].chef = true, staff[0].pending_wage = 50;
  staff[1].unit = kWaiter, staff[1].type = kUnitServer, staff[1].pending_wage = 50, staff[1].skill = 20;

  // Day 1: three paid orders, then a one-day closing settles nothing more.
  pay(f, menu, steak_dish, 0, kCook);
  pay(f, menu, steak_dish, 0, kCook);
  pay(f, menu, 0, beer_drink, kCook);
  f.close_day(1, staff);
  const float day_sales = 2 * steak_price + beer_price;
  float revenue = day_sales, food = 2 * steak_cost, drink = beer_cost;
  EXPECT_FLOAT_EQ(f.month_totals[FIN_REVENUE], revenue);
  EXPECT_FLOAT_EQ(f.month_totals[FIN_FOOD_COST], food);
  EXPECT_FLOAT_EQ(f.month_totals[FIN_DRINK_COST], drink);
  EXPECT_FLOAT_EQ(f.month_totals[FIN_WAGES], 100);
  EXPECT_FLOAT_EQ(f.month_totals[FIN_TRAINING], 40);
  EXPECT_FLOAT_EQ(f.month_totals[FIN_ADVERTISING], 30);
  EXPECT_FLOAT_EQ(f.month_totals[FIN_MAINTENANCE], maintenance);
  EXPECT_EQ(staff[0].pending_wage, 0);
  // SkilIncC 5 x 40 / MaxTrSpn 5000 for the one non-chef.
  EXPECT_FLOAT_EQ(staff[1].skill, 20 + 5.0f * 40 / 5000);
  EXPECT_EQ(menu.get_dish(steak_dish)->sales, 2);
  EXPECT_EQ(f.get_done_order_count(), 0);

  // Day 2 is a three-day step: the orders twice more, the recurring
  // fee of 5 twice more, wages, training, advertising and upkeep once.
  staff[0].pending_wage = staff[1].pending_wage = 50;
  f.add_expense(FIN_FEES_INTEREST, 5, true);
  company.add_expense(FIN_FEES_INTEREST, 5, false);
  chain.add_expense(FIN_FEES_INTEREST, 5, false);
  pay(f, menu, steak_dish, 0, kCook);
  pay(f, menu, steak_dish, 0, kCook);
  pay(f, menu, 0, beer_drink, kCook);
  menu.section(FoodMenu::kLunch)->customers[kThisMenuMonth] = 2;
  f.close_day(3, staff);
  revenue += 3 * day_sales, food += 3 * 2 * steak_cost, drink += 3 * beer_cost;
  const float fees = 5 + 2 * 5;
  const float cost_of_staff = 200 + 80 + 60 + 2 * maintenance;
  EXPECT_EQ(menu.get_dish(steak_dish)->sales, 2 + 2 + 4);
  // The cook practised each dish the three-day step settled (FOODCONS 2).
  const UnitChef& chef = *unit_array[kCook]->as_chef();
  EXPECT_FLOAT_EQ(chef.get_skill_entry(chef.find_skill_entry(steak))->skill, 4 * 2.0f);
  EXPECT_EQ(menu.section(FoodMenu::kLunch)->customers[kThisMenuMonth], 6);
  EXPECT_FLOAT_EQ(f.month_totals[FIN_REVENUE], revenue);
  EXPECT_FLOAT_EQ(f.month_totals[FIN_FOOD_COST], food);
  EXPECT_FLOAT_EQ(f.month_totals[FIN_DRINK_COST], drink);
  EXPECT_FLOAT_EQ(f.month_totals[FIN_WAGES], 200);
  EXPECT_FLOAT_EQ(f.month_totals[FIN_TRAINING], 80);
  EXPECT_FLOAT_EQ(f.month_totals[FIN_ADVERTISING], 60);
  EXPECT_FLOAT_EQ(f.month_totals[FIN_MAINTENANCE], 2 * maintenance);
  EXPECT_FLOAT_EQ(f.month_totals[FIN_FEES_INTEREST], fees);
  EXPECT_FLOAT_EQ(f.revenue_history[kThisMonth], revenue);
  const float expenses = food + drink + cost_of_staff + fees;
  EXPECT_FLOAT_EQ(f.expense_history[kThisMonth], expenses);
  EXPECT_FLOAT_EQ(f.margin_history[kThisMonth], (revenue - expenses + fees) / revenue);
  // The company and the franchise got every booking but the repeated
  // fee, which each repeats from its own day's amounts.
  for (const float* totals : {company.month_totals, chain.month_totals}) {
    EXPECT_FLOAT_EQ(totals[FIN_REVENUE], revenue);
    EXPECT_FLOAT_EQ(totals[FIN_FOOD_COST], food);
    EXPECT_FLOAT_EQ(totals[FIN_DRINK_COST], drink);
    EXPECT_FLOAT_EQ(totals[FIN_WAGES], 200);
    EXPECT_FLOAT_EQ(totals[FIN_TRAINING], 80);
    EXPECT_FLOAT_EQ(totals[FIN_ADVERTISING], 60);
    EXPECT_FLOAT_EQ(totals[FIN_MAINTENANCE], 2 * maintenance);
    EXPECT_FLOAT_EQ(totals[FIN_FEES_INTEREST], 5);
  }
  EXPECT_FLOAT_EQ(company.get_cash(), cash0 + revenue - (expenses - 2 * 5));
  // The closing recomputes the rating and records it for the month.
  const u8 rating = f.rating_history[kThisMonth];
  EXPECT_EQ(rating, u8(f.overall_rating));

  // The month ends: the totals become last month's, the new month starts
  // at 0 and the rating carries.
  float closed[kFinanceCategories];
  std::copy(std::begin(f.month_totals), std::end(f.month_totals), closed);
  f.close_month(staff);
  for (i32 k = 0; k < kFinanceCategories; ++k) {
    EXPECT_FLOAT_EQ(f.last_month_totals[k], closed[k]) << k;
    EXPECT_EQ(f.month_totals[k], 0) << k;
    EXPECT_EQ(f.category_history[k][kThisMonth], 0) << k;
    EXPECT_FLOAT_EQ(f.category_history[k][kThisMonth - 1], closed[k]) << k;
  }
  EXPECT_EQ(f.revenue_history[kThisMonth], 0);
  EXPECT_FLOAT_EQ(f.revenue_history[kThisMonth - 1], revenue);
  EXPECT_EQ(f.rating_history[kThisMonth], rating);
  EXPECT_EQ(f.rating_history[kThisMonth - 1], rating);
}

// A multi-day step works the ratings out once its settling ends; the
// figures are those of rating after every settled dish (the settling of
// another restaurant held around the closing gives that path).
TEST_F(FirmClosingTest, FirmClosingSettlesRatingsAsAfterEveryDish) {
  struct Figures {
    i8 rating, partner_rating;
    float food;
    u8 chain_rating;
    float chain_food;
  };
  // The partner's rating counts the franchise's consistency.
  const FirmConst kept = firm_const;
  firm_const.food = firm_const.service = firm_const.envir = firm_const.francons = 1;
  const auto run = [&](i32 x, u16 cook, bool per_dish) {
    Firm& f = menu_firm(x);
    Firm& partner = menu_firm(x + 3);
    Franchise& chain = *franchise_array[franchise_array.add(u16(f.record_no), 1)];
    partner.set_franchise(chain.recno);
    partner.food_rating = 35, partner.service_rating = 80, partner.environment_rating = 20;
    f.food_rating = 60, f.service_rating = 45;
    hire_cook(f, cook);
    FoodMenu& menu = menu_of(f);
    const i32 steak_dish = menu.add_dish(costed_recipe(steak), 10, 1, 0, 0);
    for (int i = 0; i < 6; ++i) pay(f, menu, steak_dish, 0, cook);
    StaffRoster staff(1);
    staff[0].unit = cook, staff[0].type = kUnitChef, staff[0].chef = true;
    if (per_dish) {
      const Firm::SettlingRatings elsewhere(menu_firm(x + 6));
      f.close_day(3, staff);
    } else {
      f.close_day(3, staff);
    }
    return Figures{f.overall_rating, partner.overall_rating, f.food_rating, chain.rating_history[kThisMonth],
                   chain.food_rating_history[kThisMonth]};
  };
  const Figures once = run(1, kCook, false), every = run(10, 9, true);
  firm_const = kept;
  EXPECT_NE(once.food, 60.0f);  // the settled dishes moved the food rating
  EXPECT_EQ(once.rating, every.rating);
  EXPECT_EQ(once.partner_rating, every.partner_rating);
  EXPECT_FLOAT_EQ(once.food, every.food);
  EXPECT_EQ(once.chain_rating, every.chain_rating);
  EXPECT_FLOAT_EQ(once.chain_food, every.chain_food);
}

// A three-day step books, rates and trains as settling each served dish in
// turn does with nothing kept between dishes: two recipes of one dish at
// different costs and qualities, one cooked from the cook's own stock,
// which runs out during the step.
TEST_F(FirmClosingTest, FirmClosingSettlesAsThePlainDishByDishBooking) {
  struct Figures {
    float revenue, food, food_rating, skill, stock;
    i8 rating;
    std::vector<i32> dish_ratings;
  };
  const u16 beef = u16(ingred_res.search("BEEF"));
  // Beef alone weighs in the quality, so that ratings stay below their cap.
  struct OnlyBeefCounts {
    RecipeInfo& info;
    std::vector<i32> kept;
    ~OnlyBeefCounts() {
      for (size_t i = 0; i < kept.size(); ++i) info.ingredients[i].importance = kept[i];
    }
  } only_beef{recipe_res[steak], {}};
  for (RecipeIngredEntry& e : recipe_res[steak].ingredients) {
    only_beef.kept.push_back(e.importance);
    e.importance = e.ingredient == beef ? 1 : 0;
  }
  const float needed = ingred_res[beef].portion_to_purchase(
      recipe_res[steak].get_ingredient(recipe_res[steak].find_ingredient(beef)).amount);
  // Both restaurants made before either settles: the same recipes exist.
  const auto open = [&](i32 x, u16 cook) {
    Firm& f = menu_firm(x);
    hire_cook(f, cook);
    FoodMenu& menu = menu_of(f);
    while (menu.dish_count()) menu.remove_dish(1, true);
    const i32 own_stock = menu.add_dish(costed_recipe(steak), 10, 1, 0, cook);
    const u16 poorer = costed_recipe(steak);
    recipe_array[poorer]->add_ingredient(beef, 30, 2.0f, 1, 0);
    const i32 plain = menu.add_dish(poorer, 12, 1, 0, 0);
    // Stock of beef of quality 90 for three dishes, held by the cook.
    const i32 stock = inventory_array.add(inventory_kind::ingredient, beef, 3 * needed, 90, 1, cook);
    unit_array[cook]->inventory = {u16(stock)};
    menu.get_dish(own_stock)->add_stock(stock);
    for (i32 dish : {own_stock, plain, own_stock, plain, own_stock}) pay(f, menu, dish, 0, cook);
    return std::pair{&f, stock};
  };
  const auto figures = [&](const Firm& f, u16 cook, i32 stock) {
    const UnitChef& chef = *unit_array[cook]->as_chef();
    Figures out{f.month_totals[FIN_REVENUE],
                f.month_totals[FIN_FOOD_COST],
                f.food_rating,
                chef.get_skill_entry(chef.find_skill_entry(steak))->skill,
                inventory_array[stock]->amount,
                f.overall_rating,
                {}};
    const FoodMenu& menu = menu_of(f);
    for (i32 i = 1; i <= menu.dish_count(); ++i)
      out.dish_ratings.push_back(i32(menu.get_dish(i)->rating[kThisMenuMonth]));
    return out;
  };
  const auto [closed, closed_stock] = open(1, kCook);
  const auto [plain, plain_stock] = open(10, 9);
  StaffRoster staff;
  closed->close_day(3, staff);
  FoodMenu& menu = menu_of(*plain);
  UnitChef& cook = *unit_array[9]->as_chef();
  for (i32 d = 2; d <= 3; ++d) {
    for (i32 n = 1; n <= plain->get_done_order_count(); ++n) {
      const FoodOrder& order = *food_order_array[plain->get_done_order(n)];
      const Recipe& recipe = *recipe_array[order.recipe];
      plain->record_served_dish(menu.find_dish(order.recipe), i16(recipe.food_rating(9, 0, 1)), order.price, false,
                                false);
      cook.on_recipe_cooked(order.recipe, false);
      plain->add_income(FIN_REVENUE, order.price, false);
      plain->add_expense(FIN_FOOD_COST, recipe.ingredient_cost(), false);
    }
    menu.rank_dishes();
  }
  plain->calc_rating();
  const Figures want = figures(*plain, 9, plain_stock), got = figures(*closed, kCook, closed_stock);
  EXPECT_LT(got.stock, 3 * needed);  // the step cooked from the stock
  EXPECT_LT(got.stock, needed);      // and used it up
  EXPECT_NE(got.dish_ratings[0], got.dish_ratings[1]);
  EXPECT_LT(got.food_rating, 100.0f);
  EXPECT_EQ(got.revenue, want.revenue);
  EXPECT_EQ(got.food, want.food);
  EXPECT_EQ(got.food_rating, want.food_rating);
  EXPECT_EQ(got.skill, want.skill);
  EXPECT_EQ(got.stock, want.stock);
  EXPECT_EQ(got.rating, want.rating);
  EXPECT_EQ(got.dish_ratings, want.dish_ratings);
}

// The same, bit for bit, against the steps each served order takes when
// settled on its own (the cook looked up, the order checked, rated,
// recorded, practised and booked): two cooks in one room who teach each
// other, one cooking from its own stock until it runs out and the other
// learning a recipe whose kind it knew only from another specialty; a dish
// and a drink taken off the menu after payment (substituted each day, the
// drink at random); a recipe changed after payment; an order whose cook
// works elsewhere; prices that do not add up exactly in floats.
TEST_F(FirmClosingTest, FirmClosingSettlesTwoCooksStockAndSubstitutesAsOrderByOrder) {
  struct Figures {
    std::vector<float> books, ratings, dishes, drinks, cooks, stats;
    i32 next_draw = 0;
    float stock_left = 0, needed = 0;
    bool learnt = false;
    i32 drinks_sold = 0;
  };
  constexpr u16 kOther = 9, kElsewhere = 8;
  const u16 beef = u16(ingred_res.search("BEEF"));
  // A catalogue recipe of steak's kind, whose specialty the second cook holds.
  const RecipeInfo& steak_info = recipe_res[steak];
  u16 kind_mate = 0;
  for (i32 id = 1; id <= recipe_res.count() && !kind_mate; ++id)
    for (i16 cls : steak_info.classes)
      if (id != steak && recipe_res[id].main_class() == cls &&
          recipe_res[id].default_type() == steak_info.type_for_class(cls))
        kind_mate = u16(id);
  ASSERT_NE(kind_mate, 0);
  // Three drinks of one type besides beer: one leaves the menu, two (or
  // three with beer) stay to pick from.
  std::vector<u16> same_type;
  for (i32 type = 0; same_type.size() < 3 && type < 64; ++type) {
    same_type.clear();
    for (i32 id = 1; id <= beverage_res.count(); ++id)
      if (id != beer && beverage_res[id].recipe_type == type && same_type.size() < 3) same_type.push_back(u16(id));
  }
  ASSERT_EQ(same_type.size(), 3u);

  const auto run = [&](bool plain) {
    Firm& f = menu_firm(1);
    Franchise& chain = *franchise_array[franchise_array.add(u16(f.record_no), 1)];
    Group& company = *f.player_group();
    city_array[f.city_no]->add_recipe_stat(steak);
    city_array[f.city_no]->add_recipe_stat(soup);
    // Both cooks on one storey of the restaurant; the third chef elsewhere.
    const u16 storey = floor_array.add_new();
    floor_array[storey]->owner_recno = u16(f.record_no);
    f.storey_list.add(&storey);
    while (unit_array.size() < kOther) unit_array.add(kUnitChef);
    for (u16 cook : {kCook, kOther}) {
      unit_array[cook]->f.floor = storey;
      floor_array[storey]->add_unit(cook, true);
    }
    unit_array[kOther]->as_chef()->add_skill(kind_mate, 50);
    FoodMenu& menu = menu_of(f);
    while (menu.dish_count()) menu.remove_dish(1, true);
    while (menu.beverage_count()) menu.remove_beverage(1, true);
    const i32 own = menu.add_dish(costed_recipe(steak), 10.3f, 1, 0, kCook);
    const u16 poorer = costed_recipe(steak);
    recipe_array[poorer]->add_ingredient(beef, 30, 2.0f, 1, 0);
    const i32 second = menu.add_dish(poorer, 12.7f, 1, 0, 0);
    const i32 soup_dish = menu.add_dish(costed_recipe(soup), 6.9f, 1, 0, 0);
    const i32 gone = menu.add_dish(costed_recipe(steak), 9.1f, 1, 0, 0);
    const i32 beer_drink = menu.add_beverage(beer, 2.3f);
    for (u16 id : same_type) menu.add_beverage(id, 3.1f);
    const i32 gone_drink = menu.find_beverage(same_type[0]);
    const float needed = ingred_res[beef].portion_to_purchase(
        recipe_res[steak].get_ingredient(recipe_res[steak].find_ingredient(beef)).amount);
    const i32 stock = inventory_array.add(inventory_kind::ingredient, beef, 3 * needed, 90, 1, kCook);
    unit_array[kCook]->inventory = {u16(stock)};
    menu.get_dish(own)->add_stock(stock);
    const struct {
      i32 dish, drink;
      u16 cook;
    } paid[] = {{own, 0, kCook},         {second, 0, kOther}, {own, 0, kOther},      {0, beer_drink, kCook},
                {gone, 0, kOther},       {own, 0, kCook},     {soup_dish, 0, kCook}, {0, gone_drink, kOther},
                {second, 0, kOther},     {own, 0, kCook},     {gone, 0, kOther},     {own, 0, kElsewhere},
                {0, gone_drink, kOther}, {second, 0, kCook},  {own, 0, kCook},       {soup_dish, 0, kOther}};
    for (const auto& p : paid) pay(f, menu, p.dish, p.drink, p.cook);
    // After payment: a dish and a drink leave the menu, a recipe changes.
    menu.remove_dish(gone, true);
    menu.remove_beverage(menu.find_beverage(same_type[0]), true);
    recipe_array[poorer]->add_ingredient(u16(ingred_res.search("SALT")), 70, 0.5f, 1, 0);
    StaffRoster staff;
    if (!plain) {
      f.close_day(3, staff);
    } else {
      {
        const Firm::SettlingRatings rated(f);
        for (i32 d = 2; d <= 3; ++d) {
          for (i32 n = 1; n <= f.get_done_order_count(); ++n) {
            const FoodOrder& order = *food_order_array[f.get_done_order(n)];
            Unit* unit = unit_array[order.chef];
            UnitChef* cook = unit ? unit->as_chef() : nullptr;
            const Floor* works = cook ? floor_array[cook->f.floor] : nullptr;
            if (!works || works->get_firm() != &f) continue;
            const bool as_recorded = cook->can_take_food_order(order.record, true);
            float price = order.price, cost = 0;
            i16 category = FIN_FOOD_COST;
            if (order.has_dish()) {
              i32 i = as_recorded ? menu.find_dish(order.recipe) : 0;
              if (i && (menu.get_dish(i) != order.dish || recipe_array.is_deleted(order.recipe))) i = 0;
              if (!i) {
                const i32 type = recipe_type_for_firm(recipe_res[recipe_array[order.recipe]->catalogue_id], &f);
                u16 best_rank = 0;
                for (i32 k = menu.dish_count(); k >= 1; --k) {
                  const Recipe& r = *recipe_array[menu.get_dish(k)->recipe];
                  if (recipe_type_for_firm(recipe_res[r.catalogue_id], &f) == type && !r.has_flagged_ingredient() &&
                      menu.get_dish(k)->rank > best_rank)
                    i = k, best_rank = menu.get_dish(k)->rank;
                }
                if (!i) continue;
                price = menu.get_dish(i)->price();
              }
              const u16 record = menu.get_dish(i)->recipe;
              const Recipe& recipe = *recipe_array[record];
              f.record_served_dish(i, i16(recipe.food_rating(u16(cook->f.record_no), 0, 1)), price, false, false);
              cook->on_recipe_cooked(record, false);
              cost = recipe.ingredient_cost();
            } else {
              i32 i = as_recorded ? menu.find_beverage(order.beverage_id) : 0;
              if (i && menu.get_beverage(i) != order.beverage) i = 0;
              if (!i) {
                std::vector<i32> same;
                for (i32 k = 1; k <= menu.beverage_count(); ++k)
                  if (beverage_res[menu.get_beverage(k)->id].recipe_type == beverage_res[order.beverage_id].recipe_type)
                    same.push_back(k);
                if (same.empty()) continue;
                i = same[size_t(misc.random_range(1, i32(same.size())) - 1)];
                price = menu.get_beverage(i)->price();
              }
              f.record_served_beverage(i, price, false);
              cost = beverage_res[menu.get_beverage(i)->id].cost;
              category = FIN_DRINK_COST;
            }
            f.add_income(FIN_REVENUE, price, false);
            company.add_revenue(FIN_REVENUE, price, false);
            chain.add_income(FIN_REVENUE, price, false);
            f.add_expense(category, cost, false);
            company.add_expense(category, cost, false);
            chain.add_expense(category, cost, false);
          }
          menu.rank_dishes();
        }
      }
      f.close_day(1, staff);
    }
    Figures out;
    const auto books = [&](const float* month, const float* year, const auto& history) {
      for (i32 k = 0; k < kFinanceCategories; ++k)
        out.books.insert(out.books.end(), {month[k], year[k], history[k][kThisMonth]});
    };
    books(f.month_totals, f.year_totals, f.category_history);
    books(company.month_totals, company.year_totals, company.category_history);
    books(chain.month_totals, chain.year_totals, chain.category_history);
    out.books.insert(out.books.end(), {f.revenue_history[kThisMonth], f.expense_history[kThisMonth]});
    out.ratings = {f.food_rating, float(f.food_rating_samples), float(f.overall_rating),
                   float(f.rating_history[kThisMonth]), float(chain.rating_history[kThisMonth])};
    for (i32 i = 1; i <= menu.dish_count(); ++i) {
      const FoodMenuDish& d = *menu.get_dish(i);
      out.dishes.insert(out.dishes.end(),
                        {float(d.sales), float(d.sold[kThisMenuMonth]), float(d.rating[kThisMenuMonth]),
                         d.average_price[kThisMenuMonth], float(d.rank)});
    }
    for (i32 i = 1; i <= menu.beverage_count(); ++i) {
      const FoodMenuBeverage& b = *menu.get_beverage(i);
      out.drinks.insert(out.drinks.end(), {float(b.sold[kThisMenuMonth]), b.average_price[kThisMenuMonth]});
    }
    for (u16 cook : {kCook, kOther}) {
      const UnitChef& chef = *unit_array[cook]->as_chef();
      for (i32 k = 1; k <= chef.skill_entry_count(); ++k)
        out.cooks.insert(out.cooks.end(), {float(chef.get_skill_entry(k)->recipe_id), chef.get_skill_entry(k)->skill});
      out.cooks.insert(out.cooks.end(), std::begin(chef.c.type_skills), std::end(chef.c.type_skills));
    }
    out.cooks.push_back(inventory_array[stock]->amount);
    out.stock_left = inventory_array[stock]->amount, out.needed = needed;
    out.learnt = unit_array[kOther]->as_chef()->find_skill_entry(steak) != 0;
    for (i32 i = 1; i <= menu.beverage_count(); ++i) out.drinks_sold += menu.get_beverage(i)->sold[kThisMenuMonth];
    City& c = *city_array[f.city_no];
    for (i32 i = 1; i <= c.recipe_stat_count(); ++i) {
      const RecipeStat& r = *c.get_recipe_stat(i);
      out.stats.insert(out.stats.end(), {float(r.recipe_id), float(r.best_rating), float(r.mean_rating),
                                         float(r.rating_count), r.best_value, r.mean_value, float(r.value_count)});
    }
    out.next_draw = misc.random(1 << 15);
    return out;
  };
  const Figures closed = run(false);
  TearDown();
  SetUp();
  const Figures plain = run(true);
  // The case reached what it claims: the stock ran out during the step, the
  // second cook learnt steak.
  EXPECT_LT(closed.stock_left, closed.needed);
  EXPECT_TRUE(closed.learnt);
  // Beer paid once and settled once more each day; the dropped drink's two
  // orders substituted on both days.
  EXPECT_EQ(closed.drinks_sold, 1 + 2 + 4);
  EXPECT_EQ(closed.books, plain.books);
  EXPECT_EQ(closed.ratings, plain.ratings);
  EXPECT_EQ(closed.dishes, plain.dishes);
  EXPECT_EQ(closed.drinks, plain.drinks);
  EXPECT_EQ(closed.cooks, plain.cooks);
  EXPECT_EQ(closed.stats, plain.stats);
  EXPECT_EQ(closed.next_draw, plain.next_draw);
}

TEST_F(FirmClosingTest, FirmClosingStaffLeavingMidDayArePaidOnceToTheThreeBooks) {
  Firm& f = menu_firm(1);
  Firm& partner = menu_firm(4);
  Franchise& chain = *franchise_array[franchise_array.add(u16(f.record_no), 1)];
  partner.set_franchise(chain.recno);
  Group& company = *f.player_group();
  const u16 storey = floor_array.add_new();
  floor_array[storey]->owner_recno = u16(f.record_no);
  f.storey_list.add(&storey);
  Floor& fl = *floor_array[storey];
  // Salary, pending wage, master chef.
  struct Member {
    i32 salary;
    float pending;
    u8 master;
  } members[] = {{2400, 12.5f, 0}, {0, 5, 0}, {3000, 20, 1}};
  u16 units[3] = {};
  for (i32 i = 0; i < 3; ++i) {
    units[i] = u16(unit_array.add(kUnitChef));
    UnitChef& c = *unit_array[units[i]]->as_chef();
    c.f.floor = storey;
    c.staff.salary = members[i].salary, c.staff.accrued_wages = members[i].pending;
    c.c.main_character = members[i].master;
    fl.add_unit(units[i], true);
  }
  // Only the salaried staff's wages are pending, and the estimate holds them.
  EXPECT_FLOAT_EQ(f.pending_wages(), 32.5f);
  const float estimate = f.estimated_month_expenses();
  unit_array[units[0]]->as_staff()->staff.accrued_wages = 0;
  EXPECT_FLOAT_EQ(estimate - f.estimated_month_expenses(), 12.5f);
  unit_array[units[0]]->as_staff()->staff.accrued_wages = 12.5f;

  const float before[3] = {f.month_totals[FIN_WAGES], chain.month_totals[FIN_WAGES], company.month_totals[FIN_WAGES]};
  for (i32 i = 2; i >= 0; --i) fl.del_unit(fl.find_unit(units[i]));
  // The leaver's 12.5 and the unsalaried 5, once each; the master chef's none.
  EXPECT_FLOAT_EQ(f.month_totals[FIN_WAGES] - before[0], 17.5f);
  EXPECT_FLOAT_EQ(chain.month_totals[FIN_WAGES] - before[1], 17.5f);
  EXPECT_FLOAT_EQ(company.month_totals[FIN_WAGES] - before[2], 17.5f);
  EXPECT_EQ(f.unit_count(), 0);
  EXPECT_FLOAT_EQ(f.pending_wages(), 0);
}

TEST_F(FirmClosingTest, FirmClosingRivalsAndTheDaysLists) {
  Firm& rival = rival_firm(1);
  ASSERT_NE(rival.get_ai_group(), nullptr);
  rival.add_expense(FIN_FEES_INTEREST, 5, true);
  rival.customer_history[kThisMonth] = 40;
  rival.average_spend_history[kThisMonth] = 12.5f;
  rival.margin_history[kThisMonth] = 0.25f;
  rival.add_done_order(FoodOrder{});
  StaffRoster none;
  rival.close_day(3, none);
  EXPECT_EQ(rival.month_totals[FIN_FEES_INTEREST], 5);  // nothing repeated
  EXPECT_EQ(rival.recurring_today[FIN_FEES_INTEREST], 5);
  EXPECT_EQ(rival.get_done_order_count(), 1);
  rival.close_month(none);
  EXPECT_EQ(rival.customer_history[kThisMonth], 40);
  EXPECT_EQ(rival.average_spend_history[kThisMonth], 12.5f);
  EXPECT_EQ(rival.margin_history[kThisMonth], 0.25f);
  EXPECT_EQ(rival.category_history[FIN_FEES_INTEREST][kThisMonth], 5);
  EXPECT_EQ(rival.last_month_totals[FIN_FEES_INTEREST], 5);

  // A player restaurant's day empties the served orders, opinions and
  // messages and its day counters; the month puts the planned hours in.
  Firm& f = menu_firm(4);
  f.add_done_order(FoodOrder{});
  f.add_opinion(3);
  f.add_message(4, "A note");
  f.visitors_today = 9;
  f.complaints = 2;
  f.add_asset(ASSET_CASH, 7, true);
  f.planned_open_time = 600, f.planned_close_time = 1200, f.planned_last_admission = 1140;
  f.close_day(1, none);
  EXPECT_EQ(f.get_done_order_count(), 0);
  EXPECT_EQ(f.get_opinion_count(), 0);
  EXPECT_EQ(f.get_message_count(), 0);
  EXPECT_EQ(f.visitors_today, 0u);
  EXPECT_EQ(f.complaints, 0);
  EXPECT_EQ(f.recurring_assets_today[ASSET_CASH], 0);
  f.customer_history[kThisMonth] = 40;
  f.close_month(none);
  EXPECT_EQ(f.customer_history[kThisMonth], 0);
  EXPECT_EQ(f.customer_history[kThisMonth - 1], 40);
  EXPECT_EQ(f.open_time, 600);
  EXPECT_EQ(f.close_time, 1200);
  EXPECT_EQ(f.actual_close_time, 1200);
  EXPECT_EQ(f.last_admission_time, 1140);

  // Two year closings leave last year's totals at 0.
  f.add_expense(FIN_WAGES, 12, false);
  f.close_year();
  EXPECT_EQ(f.last_year_totals[FIN_WAGES], 12);
  EXPECT_EQ(f.year_totals[FIN_WAGES], 0);
  f.close_year();
  EXPECT_EQ(f.last_year_totals[FIN_WAGES], 0);
}

TEST_F(FirmClosingTest, FirmClosingSubstitutesWhatLeftTheMenu) {
  Firm& f = menu_firm(1);
  hire_cook(f, kCook);
  FoodMenu& menu = menu_of(f);
  while (menu.dish_count()) menu.remove_dish(1, true);
  while (menu.beverage_count()) menu.remove_beverage(1, true);
  // Three steaks and a soup: the steak ordered leaves the menu, of the
  // others the soup is least served but of another type.
  const i32 gone = menu.add_dish(recipe(steak), 10, 1, 0, 0);
  FoodOrder order;
  order.chef = kCook;
  order.dish = menu.get_dish(gone);
  order.recipe = order.dish->recipe;
  order.price = 10;
  f.add_done_order(order);
  menu.remove_dish(gone, true);
  const i32 often = menu.add_dish(recipe(steak), 12, 1, 0, 0);
  const i32 rarely = menu.add_dish(costed_recipe(steak), 14, 1, 0, 0);
  const i32 soup_dish = menu.add_dish(recipe(soup), 4, 1, 0, 0);
  menu.get_dish(often)->sales = 9, menu.get_dish(rarely)->sales = 5, menu.get_dish(soup_dish)->sales = 1;
  menu.rank_dishes();
  const float rare_price = menu.get_dish(rarely)->price();
  f.settle_done_orders(2);
  EXPECT_FLOAT_EQ(f.month_totals[FIN_REVENUE], rare_price);
  EXPECT_FLOAT_EQ(f.month_totals[FIN_FOOD_COST], recipe_array[menu.get_dish(rarely)->recipe]->ingredient_cost());
  EXPECT_EQ(menu.get_dish(rarely)->sales, 6);

  // With no steak left, nothing is booked.
  menu.remove_dish(rarely, true);
  menu.remove_dish(often, true);
  f.settle_done_orders(2);
  EXPECT_FLOAT_EQ(f.month_totals[FIN_REVENUE], rare_price);

  // A drink that left: a random drink of its type at that drink's price
  // and cost, none when the menu has none of the type.
  f.del_done_order(1);
  menu.add_beverage(wine(), 3);
  FoodOrder drink;
  drink.chef = kCook;
  drink.beverage = menu.get_beverage(menu.find_beverage(wine()));
  drink.beverage_id = wine();
  f.add_done_order(drink);
  menu.remove_beverage(menu.find_beverage(wine()), true);
  menu.add_beverage(tea, 3);
  f.settle_done_orders(2);
  EXPECT_FLOAT_EQ(f.month_totals[FIN_REVENUE], rare_price);
  menu.add_beverage(beer, 2.5f);
  const float before = f.month_totals[FIN_REVENUE];
  f.settle_done_orders(2);
  EXPECT_FLOAT_EQ(f.month_totals[FIN_REVENUE] - before, menu.get_beverage(menu.find_beverage(beer))->price());
  EXPECT_FLOAT_EQ(f.month_totals[FIN_DRINK_COST], beverage_res[beer].cost);

  // A cook that is gone, or a chef of another restaurant, settles nothing.
  unit_array.del(kCook);
  f.settle_done_orders(2);
  EXPECT_FLOAT_EQ(f.month_totals[FIN_REVENUE] - before, menu.get_beverage(menu.find_beverage(beer))->price());
}

TEST_F(FirmClosingTest, FirmClosingMediaBonusDrawsForPushedButtons) {
  Firm& f = menu_firm(1);
  AdvertButtons buttons;
  SeamSwap<PanelsApi> swap{panels_api, install_panels_api, buttons};
  StaffRoster none;
  // No button pushed draws nothing; each pushed one draws once.
  misc.set_seed(5);
  f.close_day(1, none);
  EXPECT_EQ(misc.get_seed(), 5u);
  buttons.pushed[0] = buttons.pushed[3] = true;
  f.close_day(1, none);
  misc.set_seed(5);
  misc.random_range(0, 1), misc.random_range(0, 1);
  const u32 after_two = misc.get_seed();
  misc.set_seed(5);
  f.close_day(1, none);
  EXPECT_EQ(misc.get_seed(), after_two);
}

TEST_F(FirmClosingTest, FirmClosingMonthStaffReview) {
  Firm& f = menu_firm(1);
  FirmGameLink link;
  SeamSwap<GameFirmSeam> swap{game_firm_seam, install_game_firm_seam, link};
  staff_attrib.resmoral = 30;
  // Last member first: the second waiter resigns (16, one left), then the
  // first, the last of its type (17); the captain at 45 is warned (15);
  // the porter at 60 and the master chef at 0 are left alone.
  auto member = [](u16 unit, i16 type, float morale, const char* name) {
    StaffEntry e;
    e.unit = unit, e.type = type, e.chef = type == kUnitChef, e.morale = morale, e.name = name;
    return e;
  };
  StaffRoster staff{member(1, kUnitChef, 0, "Master"),  member(2, kUnitPorter, 60, "Pat"),
                    member(3, kUnitCaptain, 45, "Cal"), member(4, kUnitServer, 0, "Wes"),
                    member(5, kUnitServer, 0, "Wyn"),   member(6, kUnitChef, 80, "Tam")};
  staff[0].special = staff[0].master = true;
  staff[0].skills = {{1, 95}, {2, 95}, {3, 50}};
  staff[0].trainees = {6, 9};
  staff[5].skills = {{1, 20}, {2, 94.5f}, {4, 10}};
  f.close_month(staff);
  EXPECT_FALSE(staff[1].leaving);
  EXPECT_FALSE(staff[2].leaving);
  EXPECT_TRUE(staff[3].leaving);
  EXPECT_TRUE(staff[4].leaving);
  ASSERT_EQ(f.get_message_count(), 3);
  EXPECT_EQ(f.messages.get(1)->type, kResignedMessage);
  EXPECT_EQ(f.messages.get(2)->type, kLastLeftMessage);
  EXPECT_EQ(f.messages.get(3)->type, kMoraleLowMessage);
  // The trainee: 75 apart gains 5, 0.5 apart nothing, a skill the master
  // lacks nothing; the missing trainee 9 is passed over.
  EXPECT_FLOAT_EQ(staff[5].skills[0].level, 25);
  EXPECT_FLOAT_EQ(staff[5].skills[1].level, 94.5f);
  EXPECT_FLOAT_EQ(staff[5].skills[2].level, 10);
  staff_attrib.resmoral = 0;
}

TEST_F(FirmClosingTest, FirmClosingMoraleAndTeachingRules) {
  // Morale 10 against 30 resigns on a draw of 10..29: 20 in 30.
  StaffRoster one(1);
  one[0].type = kUnitServer, one[0].morale = 10;
  i32 resigned = 0;
  const i32 rolls = 3000;
  for (i32 i = 0; i < rolls; ++i) {
    StaffTypeCounts counts{};
    counts[kUnitServer] = 2;
    resigned += !review_morale(one, 30, counts).empty();
    EXPECT_EQ(one[0].leaving, counts[kUnitServer] == 1);
  }
  EXPECT_NEAR(double(resigned) / rolls, 20.0 / 30, 0.03);

  struct Case {
    float master, trainee;
    i32 gain;
  };
  for (const Case& c : {Case{95, 20, 5}, Case{95, 94.5f, 0}, Case{100, 0, 5}, Case{80, 34, 4}, Case{80, 35, 3},
                        Case{40, 15, 2}, Case{40, 30, 1}, Case{30, 40, 0}})
    EXPECT_EQ(teaching_gain(c.master, c.trainee), c.gain) << c.master << " " << c.trainee;
}

// With the cooks' skill counting the company's recipes of a dish's kind,
// the whole closing (one count for every restaurant) gives each restaurant
// the figures it gets closed on its own (a count of its own each).
class FirmClosingKindCountTest : public FirmClosingTest {
 protected:
  std::string extra_constants() override {
    std::string constants = FirmClosingTest::extra_constants();
    return constants.replace(constants.find("[CATSFCC]0"), 10, "[CATSFCC]3");
  }
};

TEST_F(FirmClosingKindCountTest, TheWholeClosingRatesAsEachRestaurantClosedAlone) {
  struct Figures {
    float food, revenue, skill;
    i8 rating;
    i32 dish_rating;
    float type_skill;
  };
  // Two pairs of restaurants, each with its cook and a steak dish, made
  // before any closing so that every closing meets the same recipes.
  const auto open_pair = [&](i32 x, u16 first_cook) {
    std::vector<Firm*> firms;
    for (i32 n = 0; n < 2; ++n) {
      Firm& f = menu_firm(x + 3 * n);
      hire_cook(f, u16(first_cook + n));
      FoodMenu& menu = menu_of(f);
      const i32 dish = menu.add_dish(costed_recipe(steak), 10, 1, 0, 0);
      for (int i = 0; i < 4 + n; ++i) pay(f, menu, dish, 0, u16(first_cook + n));
      firms.push_back(&f);
    }
    return firms;
  };
  const auto figures = [&](const std::vector<Firm*>& firms, u16 first_cook) {
    std::vector<Figures> out;
    for (size_t n = 0; n < firms.size(); ++n) {
      const UnitChef* cook = unit_array[u16(first_cook + n)]->as_chef();
      const ChefSpecialty* s = cook->get_skill_entry(cook->find_skill_entry(steak));
      out.push_back({firms[n]->food_rating, firms[n]->month_totals[FIN_REVENUE], s ? s->skill : -1,
                     firms[n]->overall_rating, i32(menu_of(*firms[n]).get_dish(1)->rating[kThisMenuMonth]),
                     cook->remembered_type_skill(recipe_res[steak].main_class(), recipe_res[steak].default_type())});
    }
    return out;
  };
  // The cooks' skill counted in full in the ratings (the table's morale
  // scale is not loaded here).
  const i8 scale1 = staff_attrib.tmstafs1, scale2 = staff_attrib.tmstafs2;
  staff_attrib.tmstafs1 = 100, staff_attrib.tmstafs2 = 100;
  const std::vector<Firm*> alone_firms = open_pair(1, kCook), whole_firms = open_pair(10, 20);
  for (auto it = alone_firms.rbegin(); it != alone_firms.rend(); ++it) (*it)->close_day(3);
  const std::vector<Figures> alone = figures(alone_firms, kCook);
  firm_array.next_day(3);  // also closes the first pair again, whose day is empty
  const std::vector<Figures> whole = figures(whole_firms, 20);
  staff_attrib.tmstafs1 = scale1, staff_attrib.tmstafs2 = scale2;
  for (size_t n = 0; n < 2; ++n) {
    SCOPED_TRACE(n);
    EXPECT_NE(alone[n].food, 0.0f);
    EXPECT_GE(alone[n].skill, 0.0f);  // the cook practised the settled dish
    EXPECT_FLOAT_EQ(whole[n].food, alone[n].food);
    EXPECT_FLOAT_EQ(whole[n].revenue, alone[n].revenue);
    EXPECT_FLOAT_EQ(whole[n].skill, alone[n].skill);
    EXPECT_EQ(whole[n].rating, alone[n].rating);
    EXPECT_EQ(whole[n].dish_rating, alone[n].dish_rating);
    EXPECT_GT(alone[n].type_skill, 0.0f);  // counted the company's steaks
    EXPECT_FLOAT_EQ(whole[n].type_skill, alone[n].type_skill);
  }
}

// The game's day, month and year hooks close every restaurant.
TEST_F(FirmClosingTest, FirmClosingThroughTheGameHooks) {
  Firm& f = menu_firm(1);
  FirmGameLink link;
  f.add_expense(FIN_FEES_INTEREST, 5, true);
  link.firm_next_day(3);
  EXPECT_FLOAT_EQ(f.month_totals[FIN_FEES_INTEREST], 15);
  link.firm_next_month();
  EXPECT_FLOAT_EQ(f.last_month_totals[FIN_FEES_INTEREST], 15);
  link.firm_next_year();
  EXPECT_FLOAT_EQ(f.last_year_totals[FIN_FEES_INTEREST], 15);
}

}  // namespace
