#pragma once
// CCWinLosIn (global `cook_cont_win_lose_panel`): the contest's result
// panel. Opened after the finale, it has the contest award the prizes, then
// steps a winner through its pages (congratulation, place, victory, award,
// skill, recipe, ingredients, money, chef popularity), skipping those the
// prize does not carry, or shows the losing form; leaving it finishes the
// contest.
#include <string>

#include "platform/types.h"
#include "ui/panel_2d.h"

class BmpRes;
class CookCont;
class CookContDef;
class Texture;
struct CookContPrize;

class CCWinLosIn final : public Panel2D {
 public:
  static constexpr i16 kFinished = 9, kLosing = 10;
  static constexpr u32 kAutoAdvanceMs = 2000, kFadeMs = 1000, kFadeOutMs = 300, kTextureHoldMs = 10000;
  static constexpr u32 kBarDelayMs = 1500, kBarMs = 2000;
  static constexpr i32 kMaxChefs = 3;
  static constexpr i8 kCueReceivingMoney = 18;

  bool Init() override;
  bool Release() override;
  bool HandleInput(u8 already_handled) override;
  bool Draw(u8 layer) override;

  void open();
  // A contest loaded while this panel showed: its pages again on the saved
  // results, the prizes (already in the saved world) not awarded twice.
  void reopen();
  void close();
  void update();
  bool player_won() const;
  const CookContPrize* player_prize() const;
  void next_page();
  CookCont* get_cook_cont() const;
  CookContDef* get_def() const;

  // Whether a chef's ranking position (0: none) got better.
  static bool rank_improved(i32 before, i32 after) { return after > 0 && after < before; }

  // ---- layout ----
  // The first card's top for `cards` cards stacked 142 pixels apart.
  static i32 card_top(i32 yc, i32 cards);
  // "st", "nd", "rd" or "th" after a rank.
  static const char* ordinal_suffix(i32 rank);
  // The advance of a digit picture ("0" .. "9", "$", ","); 0 for another.
  static i32 digit_advance(char c);
  // The amount's text as drawn on the money page: "$" and thousands commas.
  static std::string cash_text(float cash);
  // Draws the pictures of the text from x (other characters skipped); the
  // x after the last.
  i32 put_digits(i32 x, i32 y, const std::string& text, i32 anim);
  // The text of the recipe or the ingredients card (pages 5 and 6); ""
  // on other pages.
  std::string card_text() const;
  // The chef's skill now in the prize's field; 0 without a field.
  static i32 chef_skill(const CookContPrize& prize, i32 chef_index, const CookCont& c);

  Texture* texture_winlos = nullptr;
  Texture* texture_recipe = nullptr;
  Texture* texture_ingred = nullptr;
  Texture* texture_chef = nullptr;
  BmpRes* bitmaps = nullptr;
  BmpRes* recipe_bitmaps = nullptr;
  BmpRes* ingred_bitmaps = nullptr;
  BmpRes* chef_bitmaps = nullptr;
  u32 close_time = 0;
  u32 page_time = 0;
  i16 page = 0;
  i16 prev_page = 0;
  u8 rank_up[kMaxChefs] = {};

 private:
  void show_result(bool award);
  void release_textures();
  void draw_losing();
  void draw_page(i32 which, bool fading_out);
  void draw_chef_row(i32 anim);
  void draw_card_texts();
  // Draws a picture as the page's animation says (see the source).
  void put(i32 anim, i32 x, i32 y, const char* key, const BmpRes* set, i32 x2 = -1, i32 y2 = -1, u32 fade_ms = 1000);
};

extern CCWinLosIn cook_cont_win_lose_panel;
// The set "CCWLCHEF": a picture for every unique chef model.
extern BmpRes cook_cont_winlose_chef_res;
