#pragma once
// What the tile game asks of its screen: the tile-game panel lays the board
// out, tells where its goal and optional boxes and tool buttons are, shows
// the combo banner and the reshuffle notice, and the result panel takes the
// figures of a finished game. Until the panel is installed the game plays on
// a board without screen places (every rectangle -1) and shows nothing.
#include "platform/types.h"

class TileGame;

// The figures the result panel shows.
struct TileResults {
  i32 tiles_cleared = 0;
  i32 goal_tiles_cleared = 0;
  i32 optionals_collected = 0;
  u32 elapsed_ms = 0;
  i32 time_bonus = 0;
  i32 total = 0;
  i32 celebrity_gain = 0;
  i32 new_rating = 0;
};

class TileGameView {
 public:
  virtual ~TileGameView() = default;
  // ---- the tile-game panel ----
  // Places the board and every cell's home rectangle (after validation).
  virtual void layout_board(TileGame& game) = 0;
  virtual void goal_slot_centre(i32 k, i32& x, i32& y) = 0;
  virtual void optional_slot_centre(i32 k, i32& x, i32& y) = 0;
  // The screen rectangle of a tool's button (x1, y1, x2, y2).
  virtual void tool_button_rect(i32 tool, i32 rect[4]) = 0;
  virtual void show_combo(i32 x1, i32 y1, i32 x2, i32 y2, i32 count) = 0;
  virtual void set_notice(u8 on) = 0;
  virtual void set_notice_wait(u8 on) = 0;
  // The start of the idle-hint wait.
  virtual void set_idle_base(u32 now) = 0;
  // A level of a game slot was loaded: the panel resets and shows.
  virtual void open_game(i32 slot) = 0;
  // ---- the result panel ----
  virtual void set_results(const TileResults& results) = 0;
  // 1 won, 2 lost on time.
  virtual void open_results(i32 mode) = 0;
};

// The sounds and screen effects of the game.
class TileGameFx {
 public:
  virtual ~TileGameFx() = default;
  // A sound code at the listener.
  virtual void sound(const char* code) = 0;
  // An effect on the performance stage: a particle script (or null) at
  // (x, y) for `duration` ms, or flying to (to_x, to_y) when given; the
  // picture from the ingredient preview set at width x height.
  virtual void effect(i32 x, i32 y, const char* script, u32 delay, u32 duration, i32 to_x, i32 to_y,
                      const char* picture, i32 width, i32 height) = 0;
};
