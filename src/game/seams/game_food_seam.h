#pragma once
// What the game object asks of the food, recipes and supplies:
// its in-game arrays and the food menus' month step.
#include "api/game_step_seam.h"
#include "game/seams/upgrade_selectors.h"

class GameFoodSeam : public GameStepSeam {
 public:
  virtual void food_menu_next_month() = 0;

  // ---- new games and world set-up ----
  // RecipeArray::add: the record number of a new recipe instance.
  virtual i32 add_recipe(i32 recipe, i32 first_flag, i32 second_flag) = 0;
  // Recipe::add_ingredient on a recipe instance: the amount is the
  // catalogue's portion, often below 1, so it stays a float.
  virtual void add_recipe_ingredient(i32 instance, i32 ingredient, i32 quality, float amount, i32 in_use,
                                     i32 supplier) = 0;
  // RecipeResearch::process.
  virtual void process_recipe_research() = 0;
  // The firm upgrade items (1-based): price factor and selector fields.
  virtual i32 upgrade_item_count() = 0;
  virtual UpgradeItemUse upgrade_item(i32 item) = 0;
  // SupplierLinkArray::add.
  virtual void add_supplier_link(i32 item, i32 building) = 0;
  // Whether the building already carries a link to the item (a double that
  // keeps no links answers no).
  virtual bool building_has_upgrade(i32 /*item*/, i32 /*building*/) { return false; }
};

GameFoodSeam& game_food_seam();
void install_game_food_seam(GameFoodSeam& seam);
