#pragma once
// CCScoreIn (global `cook_cont_score_broad`): the score board shown after
// every judged round. It slides in, then reveals the round's scores row by
// row with a sound each; its button starts the next round or, after the
// last, the finale.
#include "platform/types.h"
#include "ui/button_2d.h"
#include "ui/panel_2d.h"

class BmpRes;
class CookCont;
class CookContDef;
struct CookContResult;
class Texture;

// Where the moving parts stand e ms after opening on a W x H screen.
struct CCScoreLayout {
  i16 x0 = 0, y0 = 0;  // the arrived board's top-left corner
  i16 title_x = 0;     // the title's x (its y stays y0 - 32)
  i16 board_y = 0;     // the board's top
  i16 next_x = 0;      // the label's and the button's x anchor
};

class CCScoreIn final : public Panel2D {
 public:
  static constexpr i32 kWidth = 640, kHeight = 224;
  static constexpr u32 kSlideMs = 1000, kRowMs = 1500, kTextureHoldMs = 10000;
  static constexpr i32 kMaxRows = 5, kMaxRounds = 5;
  static constexpr i32 kRowStep = 36;

  bool Init() override;
  bool Release() override;
  bool HandleInput(u8 already_handled) override;
  bool Draw(u8 layer) override;

  void open();
  void close();
  void update();
  bool intro_done() const;
  CookCont* get_cook_cont() const;
  CookContDef* get_def() const;

  static CCScoreLayout layout(i32 W, i32 H, u32 elapsed);
  // The rank colour of index i, kept within the five colours.
  static ColorRGBA rank_colour(i32 i, u8 alpha = 255);
  // The rank index of entry `row`: entries with a strictly greater total
  // (round 0) or a strictly greater score in the round (1-based).
  static i32 rank_of(const CookCont& c, i32 row, i32 round);
  // The name of an entry's row: the cooking chef's or the company's for the
  // player, the team's competitor name for a rival; "" when none.
  static const char* row_name(const CookCont& c, const CookContDef& def, const CookContResult& e);
  // The sound a row starting to fade in plays; null for no row.
  static const char* row_sound(const CookCont& c, i32 row, i32 draw);

  Texture* texture = nullptr;
  BmpRes* bitmaps = nullptr;
  Button2D next_button;
  u32 close_time = 0;
  u32 open_time = 0;
  u32 reveal_start = 0;
  u8 reveal_started = 0;

 private:
  void draw_frame(const CCScoreLayout& l, const CookContDef& def);
  void draw_rows(u8 layer, const CCScoreLayout& l, CookCont& c, const CookContDef& def);
  void draw_reveal(const CCScoreLayout& l, CookCont& c, const CookContDef& def);
};

// Kept for the program's run: the reveal's row whose sound last played.
extern i16 last_revealed_row;

extern CCScoreIn cook_cont_score_broad;
// The set "CCSCORE".
extern BmpRes cook_cont_score_res;
