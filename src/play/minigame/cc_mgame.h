#pragma once
// The cooking stage's skill mini-games (`cc_mini_game1_panel` ..
// `cc_mini_game5_panel`): 288-pixel panels in the middle of the screen, each
// with a time bar whose seconds digit fades, a help box with a "do not show
// again" checkbox kept in CONFIG.DAT, and a won or lost box. A won game adds
// its points to the cooking stage's `mini_game_bonus`. CCMGame holds what
// the five share; each game adds its buttons, input, judging and drawing.
// Positions are screen pixels (no 640 x 480 scaling).
#include <string>

#include "api/minigame_api.h"
#include "platform/types.h"
#include "ui/button_2d.h"
#include "ui/panel_2d.h"

class BmpRes;
class CookCont;
class CookContDef;
class Texture;

// The state byte of a mini-game panel.
enum MiniGameState : i8 {
  kMiniGamePlaying = 0,
  kMiniGameWon = 1,
  kMiniGameLost = -1,
  kMiniGameTimedOut = -2,
  kMiniGameHelp = 2,
};

// What the shared procedures read of each game.
struct MiniGameTraits {
  i32 number;           // 1 .. 5
  const char* section;  // gameplay section of the time limit
  const char* texture;  // the texture held while shown
  BmpRes* set;          // its bitmap set
  i16 height;           // 370 or 390
  i16 result_box;       // heights of the won or lost box and of the help box
  i16 help_box;
  i16 bar_row;   // from the panel's top
  i32 won_line;  // MINIGAME entries
  i32 lost_text;
  u8 buttons_first;  // help and exit are tested before the game's own input
};

class CCMGame : public Panel2D {
 public:
  static constexpr i16 kWidth = 288;
  static constexpr i16 kFullBar = 173;
  static constexpr u32 kTextureHoldMs = 10000;
  static constexpr i32 kTopLevel = 9;

  explicit CCMGame(const MiniGameTraits& traits) : traits(traits) {}

  bool Init() final;
  bool Release() final;
  bool HandleInput(u8 already_handled) final;
  bool Draw(u8 layer) final;

  // Starts a game.
  void open();
  // Hides the panel and counts a play, shown or not.
  void close();
  // The per-frame update, shown or not.
  void process();
  // The won, lost or help box above every panel.
  void draw_message_box(u8 layer);

  // The contest of the place on show and its definition; null when none.
  static CookCont* get_cook_cont();
  static CookContDef* get_cook_cont_def();
  static bool paint_checkbox(Button2D* b, u8 layer);
  // A constant of a section without level digit.
  static i32 plain_int(const char* section, const char* key);

  // The bar's width for a time used of a limit (below 0 when spent; 0 for a
  // limit of 0), and the seconds image's number: whole seconds left plus
  // one, 0 once the limit is passed.
  static i32 bar_span(u32 limit, u32 used);
  static i32 seconds_digit(u32 limit, u32 used);
  // The help-at-start flag of the configuration.
  bool help_flag() const;
  void set_help_flag(bool on);
  // The level of the constants: the play count, at most 9.
  i32 level() const;
  // Time played now (while playing: now - start - paused).
  u32 played(u32 now) const;
  i16 origin_x() const;
  i16 origin_y() const;
  // An image of the panel's set in white, stretched to (x2, y2) when given.
  void put(i32 x, i32 y, const char* name, u8 alpha = 255, i32 x2 = -1, i32 y2 = -1, i16 alpha_mode = 0) const;

  const MiniGameTraits traits;
  Texture* texture = nullptr;
  BmpRes* bmp_res = nullptr;
  Button2D help_button, exit_button, ok_button, checkbox;
  u32 close_time = 0;
  u32 time_limit = 0;
  u32 start_time = 0;
  u32 used_time = 0;
  u32 help_opened = 0;
  u32 paused_time = 0;
  i16 play_count = 0;
  i16 points = 0;
  i16 bar_width = 0;
  i8 state = kMiniGamePlaying;

 protected:
  // The game's own buttons, laid out for the panel's corner.
  virtual void init_game(i16 /*x0*/, i16 /*y0*/) {}
  virtual void release_game() {}
  // The game's starting values and level constants (the time limit is
  // already read).
  virtual void start_game(u32 /*now*/) {}
  // The game's own input while playing; true when handled.
  virtual bool game_input() { return false; }
  // Whether the help and exit buttons answer this frame.
  virtual bool shared_buttons_answer() const { return true; }
  // The game's step while shown (motion, judging, the time limit).
  virtual void step(u32 /*now*/) {}
  // The game's pieces between the background and the help and exit buttons.
  virtual void draw_game(u8 /*layer*/) {}
  virtual std::string help_text() = 0;
  // The help box went with OK.
  virtual void on_help_closed(u32 /*now*/) {}

  // Section constants: at the current level ("TIMER" + n) or plain.
  i32 level_int(const char* section, const char* base) const;
  double level_real(const char* section, const char* base) const;
  // (stage + count) / count in a campaign of at least one scenario, else 1.
  static double campaign_factor();

  // The time bar; `hold_empty` keeps a spent bar at width 0 with an opaque
  // digit, `digit` overrides the seconds image (-1 computes it).
  void draw_time_bar(u8 layer, bool hold_empty = false, i32 digit = -1);
  static void play(const char* sound);
  // The common tails of a result.
  void lose();
  // p > 0 books (halved in the final contest); p <= 0 loses with 0 points.
  // `won_first`: the win was already sounded.
  void book(i32 p, bool won_first = false);
  // Games 3 and 4: the six tiles done; the points from the time left.
  void book_from_time_left(u32 t);
  // Ends a game whose time ran out.
  void time_out(u32 now, i8 result = kMiniGameLost);

 private:
  void draw_background(u8 layer);
  bool box_input();
  void close_help(u32 now);
  void open_help(u32 now);
  void take_texture();
};

class CCMGame1 final : public CCMGame {
 public:
  static constexpr double kHalfWidth = 94, kHalfHeight = 47;
  static constexpr double kOuterBand = 60, kMiddleBand = 30.5;
  static constexpr double kTurnStep = 0.015;
  CCMGame1();

  void move_point(u32 elapsed_ms);
  double point_distance() const;
  static bool paint_main_button(Button2D* b, u8 layer);

  Button2D game_button;
  double point_x = 0, point_y = 0;
  double a = 0, b = 0;
  double outer_speed = 0, middle_speed = 0, inner_speed = 0;

 protected:
  void init_game(i16 x0, i16 y0) override;
  void release_game() override;
  void start_game(u32 now) override;
  bool game_input() override;
  void step(u32 now) override;
  void draw_game(u8 layer) override;
  std::string help_text() override;
};

class CCMGame2 final : public CCMGame {
 public:
  CCMGame2();

  // One motion step at `now`.
  void move_slider(u32 now);
  void draw_slider(u8 layer);
  static bool paint_main_button(Button2D* b, u8 layer);
  float track_start() const { return float(origin_x() + 32); }
  float track_end() const { return float(origin_x() + 247); }

  Button2D game_button;
  u32 last_step_time = 0;
  float slider = 0;
  u8 direction = 0;  // 0 right, 1 left
  float acceleration = 0;
  float speed = 0;
  i8 timer_running = 0;

 protected:
  void init_game(i16 x0, i16 y0) override;
  void release_game() override;
  void start_game(u32 now) override;
  bool game_input() override;
  void step(u32 now) override;
  void draw_game(u8 layer) override;
  std::string help_text() override;
  void on_help_closed(u32 now) override;
};

// Games 3 and 4: six toggle tiles pressed in an order.
class CCMGameTiles : public CCMGame {
 public:
  using CCMGame::CCMGame;
  Button2D tiles[6];

 protected:
  void release_game() override;
  // A tile clicked: stays pushed when right, else all six are released.
  bool press_tiles();
  virtual bool is_next(const Button2D& tile) const = 0;
  virtual void advance() = 0;
  virtual void restart() = 0;
  virtual bool done() const = 0;
  void step(u32 now) override;
  void release_all();
  void create_tile(i32 k, i16 x, i16 y, i16 size, Button2D::DrawCallback paint);
};

class CCMGame3 final : public CCMGameTiles {
 public:
  CCMGame3();
  static bool paint_tile(Button2D* b, u8 layer);

  i8 variant = 1;  // 1 numbers, 2 letters
  i8 next_value = 1;

 protected:
  void init_game(i16 x0, i16 y0) override;
  void start_game(u32 now) override;
  bool game_input() override;
  bool shared_buttons_answer() const override;
  void draw_game(u8 layer) override;
  std::string help_text() override;
  bool is_next(const Button2D& tile) const override { return i32(tile.tag) == next_value; }
  void advance() override { ++next_value; }
  void restart() override { next_value = 1; }
  bool done() const override { return next_value > 6; }
};

class CCMGame4 final : public CCMGameTiles {
 public:
  static constexpr i32 kPictures = 14;
  CCMGame4();
  static bool paint_tile(Button2D* b, u8 layer);

  i16 order[6] = {};
  i8 order_step = 0;

 protected:
  void init_game(i16 x0, i16 y0) override;
  void start_game(u32 now) override;
  bool game_input() override;
  void draw_game(u8 layer) override;
  std::string help_text() override;
  bool is_next(const Button2D& tile) const override { return order_step < 6 && i32(tile.tag) == order[order_step]; }
  void advance() override { ++order_step; }
  void restart() override { order_step = 0; }
  bool done() const override { return order_step >= 6; }
};

class CCMGame5 final : public CCMGame {
 public:
  CCMGame5();

 protected:
  void draw_game(u8 layer) override;
  std::string help_text() override;
};

extern CCMGame1 cc_mini_game1_panel;
extern CCMGame2 cc_mini_game2_panel;
extern CCMGame3 cc_mini_game3_panel;
extern CCMGame4 cc_mini_game4_panel;
extern CCMGame5 cc_mini_game5_panel;
// The sets "CCMGAME1" .. "CCMGAME5".
extern BmpRes cook_cont_minigame1_res, cook_cont_minigame2_res, cook_cont_minigame3_res, cook_cont_minigame4_res,
    cook_cont_minigame5_res;

// Panel n (1 .. 5); null outside.
CCMGame* cc_mini_game_panel(i32 n);
// The panel of a contest panel slot, of its load or release step; the set of
// a bitmap-set step; null for the other steps.
CCMGame* mini_game_of_panel(ContestPanel panel);
CCMGame* mini_game_of_step(ResStep step);
BmpRes* mini_game_bitmap_set(BmpStep step);
// Whether any of the five shows.
bool any_mini_game_visible();
// The play counts start again: all five when a contest is entered, games 1
// to 4 when a cooking starts.
void reset_mini_game_play_counts(i32 last_game);
