#pragma once
// What the game object asks of subsystem 14: the unit kinds and the unit array.
#include "game/seams/game_step_seam.h"

class GameUnitSeam : public GameStepSeam {};

// Until the subsystem exists.
class NullGameUnitSeam : public NullGameSteps<GameUnitSeam> {};

GameUnitSeam& game_unit_seam();
void install_game_unit_seam(GameUnitSeam& seam);
