#pragma once
// PopUpWin: the modal message window: a framed box with a wrapped message,
// an OK button and optionally a Cancel button, answering Enter and Escape.
// Panels embed their own; the game keeps two global ones, `rt_popup_window`,
// of which the shell gives the first the first go at every frame's input.
// The owner opens the window, paints it from its Draw and calls detect from
// its HandleInput.
//
// The frame comes from the bitmap set `popup_win_res` ("POPUPWIN"); the
// window holds the texture "POPUPWIN" from create to destroy.
//
// HandlerList: a list of objects that each paint and take input, driven
// from the last to the first (the game does not use it).
#include "core/heap_array.h"
#include "ui/button_2d.h"

class BmpRes;
class Font2D;
class Texture;

extern BmpRes popup_win_res;

class PopUpWin {
 public:
  static constexpr i16 kMinWidth = 269, kMinHeight = 127;
  // OK and Cancel sit this far left of the right edge, both this far above
  // the bottom.
  static constexpr i16 kOkWithCancel = 75, kButtonRight = 45, kButtonUp = 45;

  PopUpWin() = default;
  ~PopUpWin() { destroy(); }
  PopUpWin(const PopUpWin&) = delete;
  PopUpWin& operator=(const PopUpWin&) = delete;

  // At least 269 x 127; closed. A created window is destroyed first.
  void create(i16 x, i16 y, i16 w, i16 h, u8 has_cancel, Font2D* font, u8 has_ok, i16 text_max);
  void destroy();
  void open();
  void clear_open_flag() { state &= u8(~1u); }
  bool is_open() const { return (state & 1) != 0; }
  // Lets the window draw and react while a tutorial runs with the options
  // menu shown.
  void allow_over_pause_menu() { ignore_tutorial_block = 1; }
  void set_text(const char* t);

  void paint(u8 layer);
  // 1 OK fired (closed), 3 Enter pressed (OK fires on its release), -1
  // Cancel fired (closed), 4 Escape pressed, 2 a click inside (swallowed),
  // 0 nothing.
  i32 detect();

  // The window moved with its buttons, keeping its size.
  void set_x(i16 x);
  void set_y(i16 y);
  // A new width (height) centred on the screen; both buttons go to
  // x2 - 75 and x2 - 45, y2 - 45.
  void centre_horizontally(i16 w);
  void centre_vertically(i16 h);
  // The height of the message wrapped in w - 40, plus 80, centred.
  void fit_to_text();
  void set_font(Font2D* f) {
    if (f) font = f;
  }

  i16 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  i16 w = 0, h = 0;
  i16 text_max = 0;
  u8 state = 0;  // bit 0: open
  u8 has_cancel = 0;
  u8 has_ok = 0;
  u8 ignore_tutorial_block = 0;
  BmpRes* bitmap_set = nullptr;
  Texture* texture = nullptr;
  Button2D ok_button;
  Button2D cancel_button;
  Font2D* font = nullptr;
  char* text = nullptr;  // text_max + 1 bytes, owned

 private:
  // The tutorial runs and the options menu is shown.
  bool blocked() const;
  void place_buttons(i16 ok_x, i16 cancel_x);
};

// The frame of a pop-up or input box (layer bit 1), from `set` in white:
// the nine-piece top part "top" down to y2 - 50 and the lower strip of
// "panel_10" .. "panel_15".
void paint_popup_frame(const BmpRes* set, i16 x1, i16 y1, i16 x2, i16 y2);
// The screen size the pop-ups are centred on.
i16 popup_screen_width();
i16 popup_screen_height();

// The game's two global message windows, 311 x 150 in the middle of the
// screen, OK only, room for 200 characters; the game's loader creates and
// destroys them.
inline constexpr int kRtPopupCount = 2;
extern PopUpWin rt_popup_window[kRtPopupCount];
void create_rt_popup_windows();
void destroy_rt_popup_windows();

// An object a HandlerList drives.
class Handler {
 public:
  virtual ~Handler() = default;
  virtual void paint() = 0;
  // Non-zero when the object took the input.
  virtual i32 detect(i32 already_handled) = 0;
};

class HandlerList {
 public:
  static constexpr i32 kGrowthStep = 5;

  // Before (after) `at`; nothing when `at` is not in the list.
  void insert_before(Handler* h, Handler* at);
  void insert_after(Handler* h, Handler* at);
  void add(Handler* h);
  void remove(Handler* h);
  void clear() { items_.clear(); }
  // 1-based; 0 when absent.
  i32 index_of(const Handler* h) const;
  // Null outside 1..count.
  Handler* get(i32 i) const;
  i32 count() const { return items_.size(); }
  // paint of every element, last to first.
  void paint_all();
  // detect of every element, last to first, each given what the ones
  // before took; the results OR-ed into already_handled.
  i32 dispatch(i32 already_handled);

 private:
  HeapArray<Handler*> items_{kGrowthStep, "gx2d\\PopUpWin"};
};
