#pragma once
// TileGameEndIn (global `tile_game_win_lose_panel`): the small panel over
// the tile-game board when a level ends. After a win it counts the level's
// figures up and offers next; after a loss on time it offers retry and an
// easier retry. The tile-game panel draws it, feeds it and steps it.
#include "ui/button_2d.h"
#include "ui/panel_2d.h"

class BmpRes;
class Texture;

class TileGameEndIn final : public Panel2D {
 public:
  static constexpr i32 kWidth = 381;
  static constexpr i32 kWonHeight = 331, kLostHeight = 204;
  static constexpr i32 kCountFrames = 200;

  bool Init() override;
  bool Release() override;
  bool HandleInput(u8 already_handled) override;
  bool Draw(u8 layer) override;

  void set_results(i32 tiles_hit, i32 goal_tiles_hit, i32 optionals_got, i32 elapsed, i32 bonus, i32 total_score,
                   i32 celebrity_gain, i32 rating);
  void clear_results();
  void clear_shown();
  // Modes 1 (won, only once results are set) and 2 (lost on time).
  bool open(i32 mode_value);
  void close() { hide(); }
  static bool is_valid_mode(i32 m) { return m == 1 || m == 2; }
  void set_mode(i32 mode_value);
  void update();
  void count_up();
  // One figure's step toward its target: by target / 200 while more than
  // that is left, else by one.
  static i32 count_step(i32 shown, i32 target);

  // The playing-time line: 7 for seconds of two digits, else 8 (which
  // writes the leading zero); the celebrity line: 11 with a gain, else 18.
  static i32 time_entry(i32 elapsed) { return (elapsed % 60000) / 1000 >= 10 ? 7 : 8; }
  i32 celebrity_entry() const { return gain >= 1 ? 11 : 18; }

  void draw_frame();
  void draw_title();
  static void draw_outlined_text(i32 x, i32 y, const char* text, i32 clip);

  Texture* tex_tilegame = nullptr;
  BmpRes* bmp_set = nullptr;
  i32 mode = 0;
  i32 has_results = 0;
  i32 tiles = 0, goal_tiles = 0, optionals = 0;
  i32 elapsed_ms = 0;
  i32 time_bonus = 0, total = 0;
  i32 gain = 0, new_rating = 0;
  i32 shown_tiles = 0, shown_goal_tiles = 0, shown_optionals = 0, shown_bonus = 0, shown_total = 0;
  i32 line = 1;
  Button2D retry_button, easier_button, next_button;

 private:
  void draw_texts();
};

extern TileGameEndIn tile_game_win_lose_panel;
