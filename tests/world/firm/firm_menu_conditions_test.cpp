// The menu conditions guests' opinions test: the kind's drinks and dishes,
// the cuisine's dishes and the mean price.
#include <gtest/gtest.h>

#include "game/tables/game_play_const.h"
#include "world/food/food_menu_fixture.h"

namespace {

class FirmMenuConditionsTest : public foodtest::MenuTest {
 protected:
  void TearDown() override {
    nseafood = saved_seafood, npasta = saved_pasta, nsteak = saved_steak;
    MenuTest::TearDown();
  }
  i16 saved_seafood = nseafood, saved_pasta = npasta, saved_steak = nsteak;
};

TEST_F(FirmMenuConditionsTest, FirmFittingsKindBeveragesAndDishCounts) {
  Firm& f = menu_firm(1);
  FoodMenu& menu = menu_of(f);
  while (menu.dish_count()) menu.remove_dish(1, true);
  while (menu.beverage_count()) menu.remove_beverage(1, true);
  EXPECT_FLOAT_EQ(f.average_dish_price(), 0);  // no dishes
  struct Case {
    u8 kind;
    bool without_beer, with_beer;
  };
  for (const Case& c : {Case{0, false, true}, Case{3, true, true}, Case{5, false, false}}) {
    f.firm_kind = c.kind;
    while (menu.beverage_count()) menu.remove_beverage(1, true);
    EXPECT_EQ(f.has_kind_beverages(), c.without_beer) << int(c.kind);
    menu.add_beverage(beer, 3);
    EXPECT_EQ(f.has_kind_beverages(), c.with_beer) << int(c.kind);
  }
  // Kind 2 wants every beverage of the table.
  f.firm_kind = 2;
  EXPECT_EQ(f.has_kind_beverages(), beverage_res.count() == 1);

  ASSERT_GT(menu.add_dish(recipe(steak), 10, 1, 0, 0), 0);
  ASSERT_GT(menu.add_dish(recipe(soup), 4, 1, 0, 0), 0);
  EXPECT_FLOAT_EQ(f.average_dish_price(), (menu.get_dish(1)->price() + menu.get_dish(2)->price()) / 2);
  // Kinds 3 and 4 count every dish on the menu.
  f.firm_kind = 3;
  nseafood = 2;
  EXPECT_TRUE(f.menu_meets_kind());
  nseafood = 3;
  EXPECT_FALSE(f.menu_meets_kind());
  f.firm_kind = 9;
  EXPECT_FALSE(f.menu_meets_kind());
  // Steak dishes are of recipe type 4 in the demo catalogue.
  f.firm_kind = 0;
  const RecipeInfo& info = recipe_res[steak];
  nsteak = 1;
  EXPECT_EQ(f.menu_meets_kind(), info.find_type(4) > 0);
}

TEST_F(FirmMenuConditionsTest, FirmFittingsCuisineDishes) {
  Firm& f = menu_firm(1);
  FoodMenu& menu = menu_of(f);
  while (menu.dish_count()) menu.remove_dish(1, true);
  EXPECT_TRUE(f.menu_matches_cuisine());
  ASSERT_GT(menu.add_dish(recipe(steak), 10, 1, 0, 0), 0);
  ASSERT_EQ(recipe_res[steak].find_class(f.cuisine_class) > 0, true);
  EXPECT_EQ(f.count_foreign_dishes(), 0);
  // Whether a type of the cuisine falls short of its least count.
  bool short_of_one = false;
  for (i32 t = 1; t <= RecipeRes::type_count(); ++t)
    if (RecipeRes::type_in_class(f.cuisine_class, t) && recipe_res.get_type(t).min_dishes > 0)
      short_of_one |= t != recipe_res[steak].type_for_class(f.cuisine_class) || recipe_res.get_type(t).min_dishes > 1;
  EXPECT_EQ(f.menu_types_balanced(), !short_of_one);
}

}  // namespace
