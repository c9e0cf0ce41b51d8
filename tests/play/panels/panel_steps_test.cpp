// The shell's per-frame panel steps reach the peers that own them.
#include <gtest/gtest.h>

#include "app/seams/panel_seam.h"
#include "play/minigame/tile_game.h"
#include "play/panels/panels_link.h"

TEST(PanelSteps, TheTileGameStepsOnceAFrameThroughTheShell) {
  ShellPanelsLink link;
  tile_game.state = 1;  // waiting for its level
  tile_game.level_valid = 1;
  link.update(panel_step::main_menu);
  EXPECT_EQ(tile_game.state, 1);
  link.update(panel_step::tile_game);
  EXPECT_EQ(tile_game.state, 2);
  tile_game.state = 0;
  tile_game.level_valid = 0;
}
