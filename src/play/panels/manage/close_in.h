#pragma once
// CloseIn (global `close_firm_panel`): the small framed window of the bottom
// bar's open, reopen and close buttons for the viewed restaurant. Mode 0 is
// the closing menu (close for now, sell, rebuild, leave); mode 1 the opening
// notice and mode 2 the reopening notice, which close by themselves.
#include "gfx/color_rgba.h"
#include "platform/types.h"
#include "ui/panel_2d.h"
#include "ui/pop_up_win.h"

class BmpRes;
class Firm;
class Texture;

class CloseIn : public Panel2D {
 public:
  static constexpr u32 kTextureHoldMs = 10000;
  static constexpr u32 kBlinkMs = 400;
  static constexpr u32 kOverlayMs = 1000;
  static constexpr u32 kNoticeMs = 2500;
  static constexpr u32 kReopenNoticeMs = 3500;
  static constexpr i8 kCueShutDown = 13;
  static constexpr i16 kLineTop[4] = {18, 43, 68, 93};
  enum Line : int { close_line, sell_line, rebuild_line, leave_line };

  // The picture of a firm type in the set; "" outside 0..15, then "_O" in
  // modes 0 and 2.
  static void picture_name(char* out, size_t size, i32 firm_type, u8 mode);
  // The ordinal selector of a position in the company: its last digit,
  // 4 for 10 to 19.
  static i32 ordinal_selector(i32 position);
  // The viewed restaurant's 1-based place in the player's company; the
  // count + 1 when not listed.
  static i32 company_position(const Firm& f);

  bool Init() override;
  bool Release() override;
  bool HandleInput(u8 already_handled) override;
  bool Draw(u8 layer) override;

  void open(u8 new_mode);
  void close();
  void take_texture();
  void update();
  // The menu line's hit box (x1, y1, x2, y2) from the last drawing.
  void line_box(int line, i16* r) const;

  Texture* texture = nullptr;
  BmpRes* bitmaps = nullptr;
  // Line 1, line 3, line 2, line 4, as the record keeps them.
  ColorRGBA line_colours[4] = {};
  PopUpWin confirm;
  u8 mode = 0;
  i16 arrow_x = 0;
  i16 arrow_y = 18;
  u8 show_close = 0, show_open = 0, show_reopen = 0;
  u8 locked = 0;
  u32 blink_at = 0, opened_at = 0, closed_at = 0;

 private:
  ColorRGBA& line_colour(int line);
  const char* line_text(int line) const;
  bool detect();
  void draw_frame(i16 w, const Firm* f, bool outlined);
  void draw_menu(u8 layer, Firm* f);
  void draw_opened(u8 layer, Firm* f);
  void draw_reopened(u8 layer, Firm* f);
  void put_line(int top, const char* text, ColorRGBA colour);
  void complete_sale(Firm& f);
  void start_rebuild(Firm& f);
};

extern CloseIn close_firm_panel;
// The set "CLOSEIN": the frame, the menu arrow, the overlays and the firm
// pictures.
extern BmpRes close_panel_res;
