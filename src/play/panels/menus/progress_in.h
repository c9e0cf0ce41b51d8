#pragma once
// ProgressIn (global `progress_bar`): the full-screen loading picture of
// every long operation. The main loop does not run meanwhile, so each step
// draws the picture into the 2D layer and presents it itself, but only when
// the bar grew by 2 pixels, reached its end or the dimming changed.
//
// Kinds: 1 program start, 2 to 4 loading a saved game (no campaign,
// campaign 1, campaign 2), 5 leaving the program, 6 leaving a game for the
// title, 7 to 9 starting a sandbox, campaign-1 or campaign-2 game.
#include "platform/types.h"

class BmpRes;
class Texture;

class ProgressIn {
 public:
  static constexpr u8 kKinds = 9;
  static constexpr i16 kBarWidth = 200;

  struct Kind {
    const char* background;  // texture, 1024 x 768
    const char* title;       // image of the set "PROGRESS"
    u16 total;               // steps that fill the bar
    bool bar;                // kinds 5 and 6 show none and centre the title
  };
  // Kind 1 .. 9; null for any other.
  static const Kind* kind_of(u8 kind);

  // Where the picture's parts go on a W x H screen.
  struct Layout {
    i16 title_x, title_y;  // top left of the title image
    i16 bar_x, bar_y;      // "BarBk"
    i16 fill_x, fill_y;    // "BarFt", stretched right to fill_right
    i16 fill_right;
  };
  static Layout layout(i16 screen_w, i16 screen_h, bool centred, i16 title_w, i16 title_h, i16 bar_width);
  // trunc(200 x steps / total), at most 200.
  static i16 bar_width(u16 steps, u16 total);

  // The set, no textures, then begin(1).
  void init();
  void deinit();
  void begin(u8 new_kind);
  // One step; ignored (not counted) while no kind is active.
  void step(const char* label);
  // Steps to the total, two "final" steps, then inactive.
  void finish();
  void dim() { ++dimming; }

  u8 kind = 0;
  u8 dimming = 0;
  u16 steps = 0;
  i16 last_bar_width = -1;
  i16 last_dimming = -1;
  BmpRes* bitmap_set = nullptr;
  Texture* progress_texture = nullptr;
  Texture* background_texture = nullptr;

 private:
  void release_textures();
  void draw(const Kind& k, i16 width);
};

extern ProgressIn progress_bar;
// The set "PROGRESS": the bar and the title images.
extern BmpRes progress_res;
