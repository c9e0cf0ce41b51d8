#pragma once
// The tile game's board cell, the record of one run of equal tiles and a
// (row, column) pair. Row 0 is the bottom row; tiles fall toward it.
#include "platform/types.h"

class TileGame;

struct TileCell {
  TileCell() { reset(); }
  // Every field but the hover animation's back to its empty state.
  void reset();
  void setup(TileGame& game, i32 row, i32 col, char map_char);
  void apply_map_char(char c);

  void set_active(u8 on) { active = on; }
  void set_visible(u8 on) { visible = on; }
  void set_pass_through(u8 on) { pass_through = on; }
  void set_optional(u8 on) { optional = on; }
  bool set_layers(i32 n);
  bool set_type(i32 t);
  void set_home_rect(i32 x1, i32 y1, i32 x2, i32 y2);
  void set_rects(i32 x1, i32 y1, i32 x2, i32 y2, bool to_pos, bool to_target);
  void reset_position();

  bool is_frozen() const { return layers >= 2; }
  bool is_optional() const { return optional != 0; }
  bool is_empty() const { return active && !optional && layers < 1 && type == 0; }
  bool is_matchable() const;
  bool has_tile_above() const;
  bool can_fall() const;

  void clear();
  bool start_fall(i32 to_row, i32 to_col);
  bool finish_fall();
  bool is_at_target() const;
  void move_step(i32 speed);
  void show_points(i32 n);
  void stop_hover() { hover = 0, hover_frames = 0; }
  void start_hover() { hover = 1, hover_frames = 0; }

  // The game the cell belongs to (for its neighbours and the type range).
  TileGame* game = nullptr;
  i32 col = -1;
  i32 row = -1;
  i32 type = 0;
  i32 layers = 0;
  u8 active = 0;
  u8 visible = 0;
  u8 spawn = 0;
  u8 bottom = 0;
  u8 optional = 0;
  u8 pass_through = 0;
  i32 home[4] = {-1, -1, -1, -1};
  i32 pos[4] = {-1, -1, -1, -1};
  i32 target[4] = {-1, -1, -1, -1};
  u8 swapping = 0;
  u8 falling = 0;
  i32 points = 0;
  i32 points_timer = 0;
  u8 points_shown = 0;
  u8 hover = 0;
  i32 hover_frames = 0;

 private:
  TileCell* below() const;
};

struct TileRun {
  static constexpr i32 kMax = 15;
  TileRun();
  void clear() { count = 0, type = 0; }
  void set_type(const TileGame& game, i32 t);
  bool contains(i32 row, i32 col) const;
  i32 add(const TileGame& game, i32 row, i32 col);

  i32 rows[kMax];
  i32 cols[kMax];
  i32 count = 0;
  i32 type = 0;
};

struct TilePos {
  TilePos() = default;
  TilePos(i32 r, i32 c) : row(r), col(c) {}
  i32 row = -1;
  i32 col = -1;
};
