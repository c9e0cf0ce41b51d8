#pragma once
// TileTutor: the overlay of the tile-game panel that walks the player
// through a tutorial level (the first swap, the goals, the optional item,
// the tools) and explains frozen cells once per campaign: a 300 x 200 box
// with a next button and blinking arrows, moved off what it points at.
// When its last step is done the slot's real level replaces the tutorial.
#include "ui/button_2d.h"

class BmpRes;
class Panel2D;
class Texture;
struct TileCell;

class TileTutor {
 public:
  static constexpr i32 kBoxW = 300, kBoxH = 200;
  static constexpr i32 kButtonDx = 265, kButtonDy = 160;
  static constexpr i32 kMargin = 24, kGap = 30;
  static constexpr i32 kLastStep = 8;

  // The home position from the panel's rectangle.
  void init(const Panel2D& panel);
  void release();
  void set_box(i32 x, i32 y, i32 w, i32 h);
  void avoid_cell(const TileCell* cell);
  void advance(i32 n) { step += n; }
  bool has_pair() const { return pair_a && pair_b; }
  void set_pair(TileCell* a, TileCell* b);
  bool is_pair_cell(const TileCell* c) const { return c && (c == pair_a || c == pair_b); }
  void clear_pair();
  bool is_note_shown() const { return note_shown != 0; }
  // The steps that show the next button (the goals, the optional item, the
  // tools); the button answers only then.
  bool shows_button() const { return step == 3 || step == 5 || step == 7; }
  void update();
  void draw_steps(u8 layer);
  void draw_note(u8 layer);
  void finish();

  void draw_box();
  void draw_text(const char* text);
  void draw_pair_arrows();
  void draw_goal_arrows();
  void draw_optional_arrows();
  void draw_tool_arrows();
  void draw_frozen_arrows();
  // The arrows blink: drawn while the game clock's whole seconds are odd.
  static bool arrows_on();
  // The set holds the arrow pictures (else frames mark the places).
  bool has_arrows() const;

  i32 box_x = 0, box_y = 0;
  i32 box_x2 = 0, box_y2 = 0;
  i32 home_x = 0, home_y = 0;
  i32 box_w = kBoxW, box_h = kBoxH;
  i32 step = 0;
  Texture* tex_tutorin = nullptr;
  BmpRes* tutor_set = nullptr;
  Button2D next_button;
  TileCell* pair_a = nullptr;
  TileCell* pair_b = nullptr;
  u8 pair_swapped = 0;
  TileCell* target_cell = nullptr;
  u8 note_shown = 0;

 private:
  void put(const char* name, i32 x, i32 y, i32 x2 = -1, i32 y2 = -1);
  void put_label(const char* text, i32 dx);
  void arrows_around(const TileCell& c);
  void move_off_pair();
};
