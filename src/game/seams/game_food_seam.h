#pragma once
// What the game object asks of subsystem 13 (food, recipes and supplies):
// its tables and in-game arrays, and the food menus' month step.
#include "game/seams/game_step_seam.h"

class GameFoodSeam : public GameStepSeam {
 public:
  virtual void food_menu_next_month() = 0;
};

// Until the subsystem exists.
class NullGameFoodSeam : public NullGameSteps<GameFoodSeam> {
 public:
  void food_menu_next_month() override {}
};

GameFoodSeam& game_food_seam();
void install_game_food_seam(GameFoodSeam& seam);
