/*
 * Turns the game object's requests into calls on the food tables and the global food arrays.
 * Loading and teardown arrive as single steps, and each switch picks the one table or array behind
 * its step and lets foreign steps pass. The remaining calls check catalogue ids and look up
 * records before handing on, because the code behind them indexes tables without asking. Nothing
 * is stored here; the state lives in the globals.
 */
#include "world/food/game_food_link.h"

#include "game/tables/firm_upgrade_item_res.h"
#include "game/tables/furni_res.h"
#include "game/tables/furni_supplier_res.h"
#include "game/tables/ingred_res.h"
#include "game/tables/mysterious_item_res.h"
#include "game/tables/recipe_res.h"
#include "world/food/food_menu.h"
#include "world/food/food_order.h"
#include "world/food/ingredient_array.h"
#include "world/food/inventory_array.h"
#include "world/food/mysterious_item_array.h"
#include "world/food/recipe_array.h"
#include "world/food/recipe_research.h"
#include "world/food/supplier_link_array.h"
#include "world/city/building.h"
#include "world/city/occupier.h"
#include "world/city/occupier_array.h"

GameFoodLink game_food_link;

// Loads one table per call. The same four steps appear in release, so a table added here needs its
// case there too.
void GameFoodLink::load(ResStep step) {
  switch (step) {
    case ResStep::furni_res:
      furni_res.init();
      break;
    case ResStep::furni_supplier_res:
      furni_supplier_res.init();
      break;
    case ResStep::firm_upgrade_item_res:
      firm_upgrade_item_res.init();
      break;
    case ResStep::mysterious_item_res:
      mysterious_item_res.init();
      break;
    default:
      break;
  }
}

void GameFoodLink::release(ResStep step) {
  switch (step) {
    case ResStep::furni_res:
      furni_res.deinit();
      break;
    case ResStep::furni_supplier_res:
      furni_supplier_res.deinit();
      break;
    case ResStep::firm_upgrade_item_res:
      firm_upgrade_item_res.deinit();
      break;
    case ResStep::mysterious_item_res:
      mysterious_item_res.deinit();
      break;
    default:
      break;
  }
}

// The arrays start empty, research with its projects; bringing them down
// empties them.
void GameFoodLink::init_ingame(IngameStep step) {
  if (step == IngameStep::recipe_research) recipe_research.init();
}

void GameFoodLink::deinit_ingame(IngameStep step) {
  switch (step) {
    // Deleting a recipe also deletes its ingredient instances from ingredient_array, so this case
    // changes that array as well.
    case IngameStep::recipe_array:
      recipe_array.deinit();
      break;
    case IngameStep::recipe_research:
      recipe_research.deinit();
      break;
    case IngameStep::food_menu_array:
      food_menu_array.deinit();
      break;
    case IngameStep::food_order_array:
      food_order_array.deinit();
      break;
    case IngameStep::ingredient_array:
      ingredient_array.deinit();
      break;
    case IngameStep::inventory_array:
      inventory_array.deinit();
      break;
    case IngameStep::supplier_link_array:
      supplier_link_array.deinit();
      break;
    case IngameStep::mysterious_item_array:
      mysterious_item_array.deinit();
      break;
    default:
      break;
  }
}

i32 GameFoodLink::upgrade_item_count() { return firm_upgrade_item_res.record_count(); }

// The base value as the price factor; the restaurant kind and the two
// style codes as the selectors a restaurant must share.
UpgradeItemUse GameFoodLink::upgrade_item(i32 item) {
  // An id outside the table yields a value-initialised result instead of indexing the table with
  // it.
  if (!firm_upgrade_item_res.has_id(item)) return {};
  const FirmUpgradeItem& r = firm_upgrade_item_res[item];
  return {r.base_value, {{r.firm_kind, r.style1, r.style2}}};
}

void GameFoodLink::add_supplier_link(i32 item, i32 building) { supplier_link_array.add(item, building); }

bool GameFoodLink::building_has_upgrade(i32 item, i32 building) {
  Occupier* o = occupier_array[building];
  // The number may name no occupier or one that is not a building; b is then null, the loop does
  // not start and the answer is false.
  const Building* b = o ? o->as_building() : nullptr;
  // Links count from 1, and the first one to the item settles the answer.
  for (i32 i = 1; b && i <= b->link_count(); ++i)
    if (supplier_link_array.item_of(b->get_supplier_link(i)) == item) return true;
  return false;
}

i32 GameFoodLink::add_recipe(i32 recipe, i32 with_ingredients, i32 tag) {
  // Recipe::init reads the catalogue entry without a check of its own, so the id has to be refused
  // here.
  if (!recipe_res.has_id(recipe)) return 0;
  return recipe_array.add(u16(recipe), with_ingredients != 0, u32(tag));
}

void GameFoodLink::add_recipe_ingredient(i32 recipe, i32 ingredient, i32 quality, float amount, i32 in_use,
                                         i32 supplier) {
  Recipe* r = recipe_array[recipe];
  // Both are checked before the narrowing casts below. An ingredient the recipe already lists is
  // overwritten by add_ingredient, so a repeated call changes that instance and adds no second
  // one.
  if (!r || !ingred_res.has_id(ingredient)) return;
  r->add_ingredient(u16(ingredient), quality, amount, u8(in_use), u16(supplier));
}

void GameFoodLink::process_recipe_research() { recipe_research.process(); }

void GameFoodLink::food_menu_next_month() { food_menu_array.next_month(); }
