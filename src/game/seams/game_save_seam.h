#pragma once
// What the game object asks of the saved games: their list.
#include "game/seams/game_step_seam.h"

class GameSaveSeam : public GameStepSeam {};

// Until the subsystem exists.
class NullGameSaveSeam : public NullGameSteps<GameSaveSeam> {};

GameSaveSeam& game_save_seam();
void install_game_save_seam(GameSaveSeam& seam);
