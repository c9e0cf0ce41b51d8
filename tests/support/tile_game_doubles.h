#pragma once
// A tile-game view that lays the board out on a 44-pixel grid and answers
// nothing else, and effects that play nothing: what a benchmark or a fuzz
// target needs to run the game without its panel.
#include "play/minigame/tile_game.h"
#include "play/minigame/tile_game_view.h"

namespace kvtest {

class LaidOutTileView final : public TileGameView {
 public:
  // The board's left edge and the slots' and tool buttons' left edges.
  LaidOutTileView(i32 board_x, i32 slots_x, i32 tools_x) : board_x_(board_x), slots_x_(slots_x), tools_x_(tools_x) {}
  void layout_board(TileGame& g) override {
    for (i32 r = 0; r < g.row_count(); ++r)
      for (i32 k = 0; k < g.col_count(); ++k)
        if (TileCell* c = g.cell(r, k)) {
          c->set_home_rect(board_x_ + 44 * k, 100 + 44 * (9 - r), board_x_ + 43 + 44 * k, 143 + 44 * (9 - r));
          c->reset_position();
        }
  }
  void goal_slot_centre(i32 k, i32& x, i32& y) override { x = slots_x_ + 60 * k, y = 50; }
  void optional_slot_centre(i32 k, i32& x, i32& y) override { x = slots_x_ + 60 * k, y = 650; }
  void tool_button_rect(i32 t, i32 rect[4]) override {
    rect[0] = tools_x_ + 50 * t, rect[1] = 700, rect[2] = tools_x_ + 40 + 50 * t, rect[3] = 740;
  }
  void show_combo(i32, i32, i32, i32, i32) override {}
  void set_notice(u8) override {}
  void set_notice_wait(u8) override {}
  void set_idle_base(u32) override {}
  void open_game(i32) override {}
  void set_results(const TileResults&) override {}
  void open_results(i32) override {}

 private:
  i32 board_x_, slots_x_, tools_x_;
};

class SilentTileFx final : public TileGameFx {
 public:
  void sound(const char*) override {}
  void effect(i32, i32, const char*, u32, u32, i32, i32, const char*, i32, i32) override {}
};

}  // namespace kvtest
