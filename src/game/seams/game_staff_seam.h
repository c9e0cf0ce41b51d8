#pragma once
// What the game object asks of subsystem 15: the people models, staff, opinions, performance groups and the performance
// stage.
#include "game/seams/game_step_seam.h"

class GameStaffSeam : public GameStepSeam {
 public:
  // The staff attribute constants, read right after GAMEPLAY.RES.
  virtual void load_attributes() = 0;
};

// Until the subsystem exists.
class NullGameStaffSeam : public NullGameSteps<GameStaffSeam> {
 public:
  void load_attributes() override {}
};

GameStaffSeam& game_staff_seam();
void install_game_staff_seam(GameStaffSeam& seam);
