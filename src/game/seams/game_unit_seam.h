#pragma once
// What the game object asks of the units: the unit kinds and the unit
// array, and the unit kind of a code for the game's own tables.
#include "api/game_step_seam.h"

class GameUnitSeam : public GameStepSeam {
 public:
  // UnitRes::search: the 1-based unit kind of a code, 0 when none.
  virtual i16 search_unit(const char* code) = 0;
  // Unit::chosen_clip_name: the clip of the current step of the unit's
  // custom animation; null when it has none.
  virtual const char* chosen_clip_name(const void* unit) = 0;
};

// Until the subsystem exists.
class NullGameUnitSeam : public NullGameSteps<GameUnitSeam> {
 public:
  i16 search_unit(const char*) override { return 0; }
  const char* chosen_clip_name(const void*) override { return nullptr; }
};

GameUnitSeam& game_unit_seam();
void install_game_unit_seam(GameUnitSeam& seam);
