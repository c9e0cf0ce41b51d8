#pragma once
// What the game object asks of the units: the unit array.
#include "api/game_step_seam.h"

class GameUnitSeam : public GameStepSeam {
 public:
  // Unit::chosen_clip_name: the clip of the current step of the unit's
  // custom animation; null when it has none.
  virtual const char* chosen_clip_name(const void* unit) = 0;
};

GameUnitSeam& game_unit_seam();
void install_game_unit_seam(GameUnitSeam& seam);
