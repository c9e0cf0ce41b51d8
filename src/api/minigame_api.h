#pragma once
// What the game object asks of the cooking contests and
// mini-games: their panels, bitmap sets and level table, and opening the
// tile game on a level.
#include "api/game_step_seam.h"

class MinigameApi : public GameStepSeam {
 public:
  // TileGameIn::start.
  virtual void start_tile_game(const char* level_file, i32 slot, i32 attempts, u8 flag) = 0;

  // ---- world set-up ----
  // CookCont::set_file_name of the place of a place building.
  virtual void set_contest_file_name(i32 building, const char* name) = 0;
};

// Until the subsystem exists.
class NullMinigameApi : public NullGameSteps<MinigameApi> {
 public:
  void start_tile_game(const char*, i32, i32, u8) override {}

  // ---- world set-up ----
  void set_contest_file_name(i32, const char*) override {}
};

MinigameApi& minigame_api();
void install_minigame_api(MinigameApi& seam);
