#pragma once
// TileGameIn (global `tile_game_panel`): the full-screen panel the tile
// game is played on. It lays the board out in screen pixels, draws the
// board, the goal and optional boxes, the tool shelf, the timer, the score,
// the hint arrows, the combo banner and the reshuffle notice, and turns the
// mouse into selections, swaps and tool uses for `tile_game`. It embeds the
// tutorial overlay and draws the result panel over itself.
//
// tile_game_in.cpp       set-up, the game's callbacks, input, the frame step
// tile_game_in_draw.cpp  drawing
#include "play/minigame/tile_game_view.h"
#include "play/minigame/tile_tutor.h"
#include "ui/button_2d.h"
#include "ui/panel_2d.h"

class BmpRes;
class Texture;
struct TileCell;

class TileGameIn final : public Panel2D, public TileGameView {
 public:
  static constexpr i32 kCell = 44;
  static constexpr i32 kBoardSide = 440;
  static constexpr i32 kBoardTop = 100;
  static constexpr i32 kNoTool = 6;
  static constexpr i32 kTools = 5;
  static constexpr u32 kIdleHintMs = 5000;
  static constexpr u32 kHintShowMs = 1500;
  static constexpr u32 kHintGapMs = 1000;
  static constexpr u32 kComboFadeMs = 1500;
  static constexpr u32 kComboEndMs = 2500;

  bool Init() override;
  bool Release() override;
  bool HandleInput(u8 already_handled) override;
  bool Draw(u8 layer) override;

  // ---- called from outside ----
  void update();
  // A game slot's level: the panel reset, the level loaded and made easier,
  // the panel shown.
  void open_game(const char* level, i32 slot, i32 easier_steps, u8 from_file);
  void close_game();
  // The level's result score to the slot, then closed.
  void end_game();
  void restart(i32 easier);
  void reset_state();
  i32 armed_tool() const { return tool; }

  // ---- what the game asks of its screen ----
  void layout_board(TileGame& game) override;
  void goal_slot_centre(i32 k, i32& x, i32& y) override;
  void optional_slot_centre(i32 k, i32& x, i32& y) override;
  void tool_button_rect(i32 tool, i32 rect[4]) override;
  void show_combo(i32 x1, i32 y1, i32 x2, i32 y2, i32 count) override;
  void set_notice(u8 on) override { notice = on; }
  void set_notice_wait(u8 on) override { notice_wait = on; }
  void set_idle_base(u32 now) override { last_action_ms = now; }
  void open_game(i32 game_slot) override;
  void set_results(const TileResults& results) override;
  void open_results(i32 mode) override;

  // ---- inside the panel ----
  TileCell* cell_at(i32 x, i32 y) const;
  void select(i32 row, i32 col);
  bool is_selected(i32 row, i32 col) const { return row == sel_row && col == sel_col; }
  bool is_next_to_selected(i32 row, i32 col) const;
  bool in_tool_area(i32 row, i32 col) const;
  bool is_hover_selectable(i32 row, i32 col) const;
  void pick_tool(i32 i);
  static void play_click();
  static bool is_selectable(const TileCell& c);
  static bool is_swappable(const TileCell& c);

  void draw_tile(i32 x1, i32 y1, i32 x2, i32 y2, i32 type, i32 layers, u8 optional, u8 active, u8 hover,
                 i32 hover_frames, float angle, float scale);
  void draw_map_frame(i32 row, i32 col, i32 margin, i32 overlap);
  void draw_title_bar(i32 x1, i32 y1, i32 x2, i32 y2, const char* text);
  static bool draw_tool_button(Button2D* button, u8 layer);
  // The three digits of a points value: their count and the digits, most
  // significant first.
  static i32 popup_digits(i32 value, i32 digits[3]);
  // The picture name of a hover frame's tilt ("l1" .. "r3", "0").
  static const char* hover_suffix(i32 frame);

  // ---- fields ----
  Texture* tex_tilegame = nullptr;
  Texture* tex_ingrprev = nullptr;
  BmpRes* tile_set = nullptr;
  BmpRes* ingr_set = nullptr;
  i32 sel_row = -1, sel_col = -1;
  Button2D tool_buttons[kTools];
  char theme[5] = {};
  u32 last_action_ms = 0;
  i32 base_x = 140, base_y = 565;
  i32 slot = 0;
  TileTutor tutor;
  i32 board_x1 = 0, board_y1 = 0, board_x2 = 0, board_y2 = 0;
  u32 hint_start_ms = 0, hint_end_ms = 0;
  u8 hint_shown = 0;
  i32 pulse = 0;
  u8 pulse_falling = 0;
  float spin_angle = 0;
  float spin_scale = 1.0f;
  u8 spin_shrinking = 1;
  u8 notice_wait = 0;
  u8 notice = 0;
  u8 spin_running = 0;
  u8 combo_shown = 0;
  i32 combo_rect[4] = {};
  i32 combo_count = 0;
  float combo_scale = 0.5f;
  i32 combo_alpha = 0;
  u32 combo_fade_ms = 0;
  u32 combo_end_ms = 0;
  i32 popup_step = 5;
  i32 animate_hover = 1;
  i32 show_popups = 1;
  i32 show_combo_banner = 1;
  u8 has_selection = 0;
  i32 tool = kNoTool;

 private:
  bool tutorial_input();
  bool result_or_notice_input(bool& taken);
  // Steps 4.10 and its tutorial form: a drag or a click on the board.
  bool board_move(bool tutorial, bool& moved);
  void note_swap(bool tutorial);
  void update_frozen_note();
  void update_animations();
  void draw_board();
  void draw_cells();
  void draw_popup(TileCell& c, i32 x, i32 y);
  void draw_boxes();
  void draw_timer();
  void draw_hint();
  void draw_combo();
  void draw_score();
  void put_digit(i32 digit, i32 x, i32 y, i32 x2, i32 y2, u8 alpha);
};

extern TileGameIn tile_game_panel;
// The set "TILEGAME": every picture of the tile game's panels.
extern BmpRes tile_game_res;
