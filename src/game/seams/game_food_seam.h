#pragma once
// What the game object asks of the food, recipes and supplies:
// its tables and in-game arrays, the food menus' month step, and the
// recipe and ingredient lookups the game's own tables resolve codes with.
#include "game/recipe_step.h"
#include "game/seams/game_step_seam.h"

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
};

GameFoodSeam& game_food_seam();
void install_game_food_seam(GameFoodSeam& seam);
