#pragma once
// MinigameLink: what the game object asks of the cooking contests and the
// mini-games. The tile game is here; the contests and their panels answer
// as if no place held a contest until they are built.
#include "api/minigame_api.h"

class MinigameLink final : public MinigameApi {
 public:
  void load(ResStep) override {}
  void release(ResStep step) override;
  void init_ingame(IngameStep) override {}
  void deinit_ingame(IngameStep) override {}
  BmpRes* bitmap_set(BmpStep) override { return nullptr; }

  void start_tile_game(const char* level_file, i32 slot, i32 attempts, u8 flag) override;
  void set_contest_file_name(i32, const char*) override {}
};
