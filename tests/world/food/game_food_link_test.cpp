// What the game object asks of the food side: the table steps, the array
// steps, and the upgrade items of new worlds.
#include "game/table_fixture.h"
#include "game/tables/firm_res.h"
#include "game/tables/firm_upgrade_item_res.h"
#include "game/tables/furni_res.h"
#include "game/tables/furni_supplier_res.h"
#include "game/tables/mysterious_item_res.h"
#include "world/food/food_menu.h"
#include "world/food/food_order.h"
#include "world/food/game_food_link.h"
#include "world/food/ingredient_array.h"
#include "world/food/inventory_array.h"
#include "world/food/mysterious_item_array.h"
#include "world/food/supplier_link_array.h"

namespace {

// Drives the food tables and arrays through game_food_link, by the step codes the game passes to
// it. Tables are loaded and released by ResStep, arrays are emptied by IngameStep, and the month
// step goes over the menus. The tables and arrays are globals shared between tests, so what a test
// fills has to be emptied again. TearDown releases the four tables whether or not the test loaded
// them, so releasing an unloaded table has to be harmless.
class GameFoodLinkTest : public tabletest::TablesTest {
 protected:
  void TearDown() override {
    for (const ResStep step : {ResStep::mysterious_item_res, ResStep::firm_upgrade_item_res,
                               ResStep::furni_supplier_res, ResStep::furni_res})
      game_food_link.release(step);
    TablesTest::TearDown();
  }
};

TEST_F(GameFoodLinkTest, TableStepsLoadAndReleaseTheFoodTables) {
  write_set();
  tabletest::load_data_tables();
  const ResStep steps[] = {ResStep::furni_res, ResStep::furni_supplier_res, ResStep::firm_upgrade_item_res,
                           ResStep::mysterious_item_res};
  // The set is already loaded at this point; releasing it first makes sure that what is counted
  // below was loaded by the link.
  for (const ResStep step : steps) game_food_link.release(step);
  EXPECT_FALSE(furni_res.loaded());
  EXPECT_FALSE(firm_upgrade_item_res.loaded());
  for (const ResStep step : steps) game_food_link.load(step);
  EXPECT_EQ(furni_res.count(), 17);
  EXPECT_GT(furni_supplier_res.count(), 0);
  EXPECT_GT(mysterious_item_res.count(), 0);
  // Item 1 is read below, so an empty table has to stop the test here.
  ASSERT_GT(game_food_link.upgrade_item_count(), 0);
  EXPECT_EQ(game_food_link.upgrade_item_count(), firm_upgrade_item_res.record_count());

  // An item answers its base value and its kind and style codes.
  const FirmUpgradeItem& first = firm_upgrade_item_res[1];
  const UpgradeItemUse use = game_food_link.upgrade_item(1);
  EXPECT_FLOAT_EQ(use.price_factor, first.base_value);
  EXPECT_EQ(use.selectors, (UpgradeSelectors{{first.firm_kind, first.style1, first.style2}}));
  // Items count from 1, so 0 and one past the last are the nearest misses; both answer a zero
  // factor and empty selectors.
  for (const i32 outside : {0, game_food_link.upgrade_item_count() + 1}) {
    EXPECT_EQ(game_food_link.upgrade_item(outside).price_factor, 0.0f);
    EXPECT_EQ(game_food_link.upgrade_item(outside).selectors, UpgradeSelectors{});
  }
}

TEST_F(GameFoodLinkTest, BringingTheArraysDownEmptiesThem) {
  write_set();
  // Stock entries are ordered by their codes, which come from this table.
  mysterious_item_res.init();
  supplier_link_array.create(1, 40);
  ASSERT_EQ(supplier_link_array.item_of(1), 1);
  EXPECT_EQ(supplier_link_array[1]->occupier, 40);
  ingredient_array.add(1, 60, 1.0f, 1, 0);
  inventory_array.add(1, 1, 2.0f, 60, 1.0f, 3);
  mysterious_item_array.add(1, 2);
  food_menu_array.add(0, 0);
  food_order_array.add(FoodOrder{});
  // Each of the six arrays got at least one entry above, so a size of 0 afterwards can only come
  // from its step.
  for (const IngameStep step :
       {IngameStep::ingredient_array, IngameStep::inventory_array, IngameStep::supplier_link_array,
        IngameStep::mysterious_item_array, IngameStep::food_menu_array, IngameStep::food_order_array})
    game_food_link.deinit_ingame(step);
  EXPECT_EQ(food_menu_array.size(), 0);
  EXPECT_EQ(food_order_array.size(), 0);
  EXPECT_EQ(supplier_link_array.size(), 0);
  EXPECT_EQ(ingredient_array.size(), 0);
  EXPECT_EQ(inventory_array.size(), 0);
  EXPECT_EQ(mysterious_item_array.size(), 0);
}

TEST_F(GameFoodLinkTest, TheMonthStepRollsEveryMenu) {
  FoodMenu& a = *food_menu_array[food_menu_array.add(0, 0)];
  // The first menu's reference is used again after this add, so menus must stay where they are as
  // the array grows.
  FoodMenu& b = *food_menu_array[food_menu_array.add(0, 0)];
  a.get_beverage(a.add_beverage(1, 2))->sold[kThisMenuMonth] = 4;
  b.get_beverage(b.add_beverage(1, 2))->sold[kThisMenuMonth] = 6;
  game_food_link.food_menu_next_month();
  // The current month's sales move down one place and the current month restarts at 0: the second
  // menu goes from 6 to 0, with the 6 now one place lower. Two menus show that the step does not
  // stop at the first.
  EXPECT_EQ(a.get_beverage(1)->sold[kThisMenuMonth - 1], 4);
  EXPECT_EQ(b.get_beverage(1)->sold[kThisMenuMonth - 1], 6);
  EXPECT_EQ(b.get_beverage(1)->sold[kThisMenuMonth], 0);
  // TearDown releases tables only, so the menus are emptied here.
  food_menu_array.deinit();
}

}  // namespace
