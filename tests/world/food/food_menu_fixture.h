#pragma once
// What the menu, order and dish quality tests share: a city with player
// restaurants of the Steakhouse cuisine, each with its food menu, the
// demo recipes and beverages, and units answered by a recording double.
#include <algorithm>
#include <vector>

#include "game/tables/beverage_res.h"
#include "game/tables/recipe_res.h"
#include "world/firm/firm_fixture.h"
#include "world/firm/franchise.h"
#include "world/food/food_menu.h"
#include "world/food/food_order.h"
#include "world/food/ingredient_array.h"
#include "world/food/inventory_array.h"
#include "world/food/recipe_array.h"

namespace foodtest {

class MenuTest : public firmtest::FirmTest {
 protected:
  void SetUp() override {
    FirmTest::SetUp();
    new_city(16, 16, &city);
    steak = u16(recipe_res.search("STEAK1"));
    soup = u16(recipe_res.search("SOUP1"));
    fish = u16(recipe_res.search("FISH1"));
    tea = u16(beverage_res.search("TEA"));
    beer = u16(beverage_res.search("BEER"));
    ASSERT_TRUE(steak > 0 && soup > 0 && fish > 0 && tea > 0 && beer > 0);
  }
  void TearDown() override {
    food_order_array.deinit();
    food_menu_array.deinit();
    recipe_array.deinit();
    ingredient_array.deinit();
    inventory_array.deinit();
    FirmTest::TearDown();
    franchise_array.deinit();
  }
  std::string extra_constants() override { return "{GAMEPLAY}\n[MCOUNTER]2\n{FOODRATI}\n[NOSKILL]40\n[FIRMFRMU]1.0\n"; }

  // A Steakhouse restaurant on tile (x, 1), which makes its own menu.
  Firm& menu_firm(i32 x, u16* record = nullptr) { return add_firm(city, x, 1, "Grill", record); }
  static FoodMenu& menu_of(const Firm& f) { return *food_menu_array[f.food_menu_recno]; }
  // A company recipe of a catalogue id, with the catalogue's ingredients.
  static u16 recipe(u16 catalogue_id) { return u16(recipe_array.add(catalogue_id, true, 0)); }

  // Public for the case tables' functions.
 public:
  u16 city = 0;
  u16 steak = 0, soup = 0, fish = 0, tea = 0, beer = 0;
};

}  // namespace foodtest
