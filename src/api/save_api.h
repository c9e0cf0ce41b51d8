#pragma once
// What the game object asks of the saved games: their list.
#include "api/game_step_seam.h"

class SaveApi : public GameStepSeam {};

// Until the subsystem exists.
class NullSaveApi : public NullGameSteps<SaveApi> {};

SaveApi& save_api();
void install_save_api(SaveApi& seam);
