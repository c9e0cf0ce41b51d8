#pragma once
// InputBox: the pop-up window where the player types a name: a framed box
// with a prompt, a text field and OK (and optionally Cancel). Enter and
// Escape keep it open until the button fires on the key's release; the
// caller acts when detect returns -2 and reads the field's text, which stays
// after the box closes.
//
// The frame is the pop-up window's, from `popup_win_res`; the box holds the
// texture "POPUPWIN" from create to destroy (update lets it go once the box
// has been closed for ten seconds; open takes it again).
#include "ui/button_2d.h"
#include "ui/txt_box_2d.h"

class BmpRes;
class Font2D;
class Texture;

class InputBox {
 public:
  static constexpr i16 kFieldLength = 100;
  static constexpr u32 kTextureKeepMs = 10000;

  InputBox() = default;
  ~InputBox() { destroy(); }
  InputBox(const InputBox&) = delete;
  InputBox& operator=(const InputBox&) = delete;

  // At least 269 x 127; closed. A created box is destroyed first.
  void create(i16 x, i16 y, i16 w, i16 h, i16 prompt_max, Font2D* font, u8 has_cancel);
  void destroy();
  // Shows, enables and focuses the field.
  void open();
  // Hides and deactivates the field; notes the frame clock.
  void close();
  bool is_open() const { return (state & 1) != 0; }
  void paint(u8 layer);
  // -2 OK fired (closed: the field holds the answer), -1 Cancel fired
  // (closed) or Enter or Escape pressed (still open), else the field's.
  i32 detect();

  // At most prompt_max characters, cut from the end while as wide as the box.
  void set_prompt(const char* t);
  void set_field_text(const char* t) { field.set_text(t); }

  // Move the box with its buttons and field, keeping the size.
  void set_x1(i16 x);
  void set_y1(i16 y);
  // A new size (at least the minimum) from the same corner; buttons and
  // field follow the right and bottom edges.
  void set_w(i16 width);
  void set_h(i16 height);
  // Lets the texture go once the box has been closed for over ten seconds.
  void update();
  void set_font(Font2D* f);

  i16 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  i16 w = 0, h = 0;
  i16 prompt_max = 0;
  u8 state = 0;  // bit 0: open
  u8 has_cancel = 0;
  BmpRes* bitmap_set = nullptr;
  Texture* texture = nullptr;
  Button2D ok_button;
  Button2D cancel_button;
  TxtBox2D field;
  Font2D* font = nullptr;
  char* prompt = nullptr;  // prompt_max + 1 bytes, owned
  u32 close_time = 0;

 private:
  void place_buttons();
  void move_by(i16 dx, i16 dy);
};
