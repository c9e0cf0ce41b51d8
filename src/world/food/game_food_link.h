#pragma once
// What the game object asks of the food side (`GameFoodSeam`): loading and
// releasing the food tables, bringing the food arrays up and down, the
// upgrade items of new worlds and their links.
#include "game/seams/game_food_seam.h"

class GameFoodLink final : public GameFoodSeam {
 public:
  void load(ResStep step) override;
  void release(ResStep step) override;
  void init_ingame(IngameStep step) override;
  void deinit_ingame(IngameStep step) override;
  BmpRes* bitmap_set(BmpStep) override { return nullptr; }

  // Every menu's histories move one month on.
  void food_menu_next_month() override;
  // A catalogue id outside the table makes no recipe: 0.
  i32 add_recipe(i32 recipe, i32 with_ingredients, i32 tag) override;
  // A deleted recipe or an ingredient outside the table is skipped.
  void add_recipe_ingredient(i32 recipe, i32 ingredient, i32 quality, float amount, i32 in_use, i32 supplier) override;
  void process_recipe_research() override;

  i32 upgrade_item_count() override;
  UpgradeItemUse upgrade_item(i32 item) override;
  void add_supplier_link(i32 item, i32 building) override;
  bool building_has_upgrade(i32 item, i32 building) override;
};

extern GameFoodLink game_food_link;
