#pragma once
// What the game object asks of the city: the cities, their map items and the city editor menus.
#include "game/seams/game_step_seam.h"

class GameCitySeam : public GameStepSeam {};

// Until the subsystem exists.
class NullGameCitySeam : public NullGameSteps<GameCitySeam> {};

GameCitySeam& game_city_seam();
void install_game_city_seam(GameCitySeam& seam);
