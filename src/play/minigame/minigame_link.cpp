#include "play/minigame/minigame_link.h"

#include "play/minigame/tile_game.h"

void MinigameLink::release(ResStep step) {
  if (step == ResStep::tile_game_levels) tile_game.deinit();
}

void MinigameLink::start_tile_game(const char* level_file, i32 slot, i32 attempts, u8 flag) {
  tile_game.start(level_file, slot, attempts, flag);
}
