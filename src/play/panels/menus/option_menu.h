#pragma once
// OptionMenu (global `option_menu`): the pause menu Esc opens in the city
// and place views. It pauses the game clock and offers, in the lower right
// corner, options, save (or skip while a tutorial runs), load, restart
// (campaign games only), back to the title, quit and continue; restart,
// title, quit and skip ask first in pop-ups.
#include "gfx/color_rgba.h"
#include "platform/types.h"
#include "ui/button_2d.h"
#include "ui/panel_2d.h"
#include "ui/pop_up_win.h"

class BmpRes;
class Texture;

class OptionMenu : public Panel2D {
 public:
  static constexpr i16 kWidth = 345;
  static constexpr i16 kCampaignHeight = 276, kFreeHeight = 244;
  static constexpr i16 kFreeTopGap = 32;
  static constexpr i16 kPlaceOffset = 40;
  static constexpr u32 kTextureHoldMs = 10000;

  enum Row : int { options, save, load, restart, title, quit, resume, kRows };
  enum Popup : int { title_confirm, quit_confirm, restart_confirm, choice, skip_confirm, kPopups };

  // The frame and the present rows for a panel at (x, y).
  struct Layout {
    i16 frame_y, height;
    i16 row_y[kRows];  // -1 for an absent row
  };
  static Layout layout(i16 panel_y, bool campaign, i16 vertical_offset);
  // The row's rectangle (x1, y1, x2, y2) for the row at ry.
  static void row_rect(i16 panel_x, i16 ry, i16* r);

  bool Init() override;
  bool Release() override;
  bool HandleInput(u8 already_handled) override;
  bool Draw(u8 layer) override;

  void load_bitmaps();
  void show();
  void hide();
  void update();
  void paint_popups(u8 layer);
  void return_to_title();
  void enable_save() { save_allowed = 1; }
  void disable_save() { save_allowed = 0; }
  void move_down() { vertical_offset = kPlaceOffset; }
  void move_up() { vertical_offset = 0; }

  // What the save row is now: 0 disabled, 1 save, 2 skip.
  int save_row_state() const;
  bool row_enabled(int row) const;
  bool any_popup_open() const;

  Texture* texture = nullptr;
  BmpRes* bitmap_set = nullptr;
  Button2D retry_button, easier_button;
  ColorRGBA row_colour[kRows] = {};
  PopUpWin popups[kPopups];
  u8 paused_by_menu = 0;
  u8 cursor_shown_by_menu = 0;
  u8 save_allowed = 0;
  u8 restart_allowed = 1;
  i16 vertical_offset = 0;
  u32 closed_at = 0;

 private:
  bool handle_popups();
  bool act(int row);
  void end_tutorial();
  // The load and save panel on a page, the city view's panels closed first.
  void open_save_panel(i32 page);
  void quit_game();
};

extern OptionMenu option_menu;
extern BmpRes option_menu_res;
