#pragma once
// What the game object asks of the food, recipes and supplies:
// its tables and in-game arrays, the food menus' month step, and the
// recipe and ingredient lookups the game's own tables resolve codes with.
#include "api/game_step_seam.h"
#include "game/recipe_step.h"
#include "game/seams/upgrade_selectors.h"

class GameFoodSeam : public GameStepSeam {
 public:
  virtual void food_menu_next_month() = 0;

  // The recipe tables (RecipeRes): 1-based ids, 0 when none.
  virtual i16 search_recipe_class(const char* code) = 0;
  virtual i32 recipe_class_count() = 0;
  virtual i16 search_recipe_type(const char* code) = 0;
  // The ingredient table (IngredRes): id by code, 0 when none; the name
  // ("" for an unknown id) and the first and second price of an id.
  virtual i16 search_ingredient(const char* code) = 0;
  virtual const char* ingredient_name(i32 ingredient) = 0;
  virtual float ingredient_first_price(i32 ingredient) = 0;
  virtual float ingredient_second_price(i32 ingredient) = 0;
  // Fills the step of a cooking-method word; an unknown word clears it and
  // a non-empty one is reported ("Invalid Cooking Method").
  virtual void cook_method_code(const char* word, RecipeStep& step) = 0;
  // Sets the eating method of a word; an unknown word gives the fallback
  // of the mode (strict: recipes) and a non-empty one is reported.
  virtual void tableware_code(const char* word, EatingMethod& method, bool strict) = 0;

  // ---- new games and world set-up ----
  // The recipe table: its record count, whether a record lists recipe type
  // 1, and its model name.
  virtual i32 recipe_count() = 0;
  virtual bool recipe_lists_type_1(i32 recipe) = 0;
  virtual const char* recipe_model_name(i32 recipe) = 0;
  // RecipeRes::search: the id of a code, 0 when none.
  virtual i16 search_recipe(const char* code) = 0;
  // RecipeArray::add: the record number of a new recipe instance.
  virtual i32 add_recipe(i32 recipe, i32 first_flag, i32 second_flag) = 0;
  // RecipeInfo::find_ingredient (0 when the record does not list it) and
  // the value of the record's entry at that position.
  virtual i32 recipe_find_ingredient(i32 recipe, i32 ingredient) = 0;
  virtual i32 recipe_ingredient_value(i32 recipe, i32 position) = 0;
  // Recipe::add_ingredient on a recipe instance.
  virtual void add_recipe_ingredient(i32 instance, i32 ingredient, i32 amount, i32 quality, i32 first_flag,
                                     i32 second_flag) = 0;
  // RecipeResearch::process.
  virtual void process_recipe_research() = 0;
  // The firm upgrade items (1-based): price factor and selector fields.
  virtual i32 upgrade_item_count() = 0;
  virtual UpgradeItemUse upgrade_item(i32 item) = 0;
  // SupplierLinkArray::add.
  virtual void add_supplier_link(i32 item, i32 building) = 0;
};

// Until the subsystem exists: no codes are known and nothing is reported.
class NullGameFoodSeam : public NullGameSteps<GameFoodSeam> {
 public:
  void food_menu_next_month() override {}
  i16 search_recipe_class(const char*) override { return 0; }
  i32 recipe_class_count() override { return 0; }
  i16 search_recipe_type(const char*) override { return 0; }
  i16 search_ingredient(const char*) override { return 0; }
  const char* ingredient_name(i32) override { return ""; }
  float ingredient_first_price(i32) override { return 0; }
  float ingredient_second_price(i32) override { return 0; }
  void cook_method_code(const char*, RecipeStep&) override {}
  void tableware_code(const char*, EatingMethod&, bool) override {}

  // ---- new games and world set-up ----
  i32 recipe_count() override { return 0; }
  bool recipe_lists_type_1(i32) override { return false; }
  const char* recipe_model_name(i32) override { return ""; }
  i16 search_recipe(const char*) override { return 0; }
  i32 add_recipe(i32, i32, i32) override { return 0; }
  i32 recipe_find_ingredient(i32, i32) override { return 0; }
  i32 recipe_ingredient_value(i32, i32) override { return 0; }
  void add_recipe_ingredient(i32, i32, i32, i32, i32, i32) override {}
  void process_recipe_research() override {}
  i32 upgrade_item_count() override { return 0; }
  UpgradeItemUse upgrade_item(i32) override { return {}; }
  void add_supplier_link(i32, i32) override {}
};

GameFoodSeam& game_food_seam();
void install_game_food_seam(GameFoodSeam& seam);
