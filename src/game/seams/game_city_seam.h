#pragma once
// What the game object asks of the city: the cities, their map items and the city editor menus.
#include "game/seams/game_step_seam.h"

class GameCitySeam : public GameStepSeam {
 public:
  // ---- news messages ----
  // The slots of city_array (1-based), whether one is deleted, and the
  // restaurants of a city as occupier record numbers, 1-based in the
  // city's order.
  virtual i32 city_count() = 0;
  virtual bool city_deleted(i32 city) = 0;
  virtual i32 city_firm_count(i32 city) = 0;
  virtual i32 city_firm(i32 city, i32 i) = 0;
};

// Until the subsystem exists: no cities.
class NullGameCitySeam : public NullGameSteps<GameCitySeam> {
 public:
  // ---- news messages ----
  i32 city_count() override { return 0; }
  bool city_deleted(i32) override { return true; }
  i32 city_firm_count(i32) override { return 0; }
  i32 city_firm(i32, i32) override { return 0; }
};

GameCitySeam& game_city_seam();
void install_game_city_seam(GameCitySeam& seam);
