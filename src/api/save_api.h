#pragma once
// What the game object asks of the saved games: the load and release of
// their list.
#include "api/game_step_seam.h"

class SaveApi : public GameStepSeam {};

SaveApi& save_api();
void install_save_api(SaveApi& seam);
