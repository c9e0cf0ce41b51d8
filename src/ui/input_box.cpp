/*
 * A modal-style box with a prompt, one text field, an OK button and an optional cancel button.
 * create builds the parts and leaves the box closed; set_prompt and open do nothing until it has
 * run. While open, paint draws the box by layers and detect turns input into a result code,
 * closing the box itself when a button fires. close starts a countdown on which update later gives
 * the texture back, and open fetches it again if needed.
 */
#include "ui/input_box.h"

#include <algorithm>
#include <cstring>

#include "app/mouse.h"
#include "app/sys.h"
#include "core/mem.h"
#include "gfx/texture_manager.h"
#include "scene/bmp_res.h"
#include "ui/font_2d.h"
#include "ui/pop_up_win.h"
#include "ui/seams/ui_help_seam.h"

namespace {

constexpr const char* kInputBoxSource = "gx2d\\InputBox";
constexpr const char* kInputBoxTexture = "POPUPWIN";
constexpr ColorRGBA kInputBoxBlack{0, 0, 0, 255};
constexpr i16 kFieldInset = 20, kFieldTop = 70;

}  // namespace

void InputBox::create(i16 x, i16 y, i16 width, i16 height, i16 max_prompt, Font2D* f, u8 cancel) {
  // A second create would otherwise leak the prompt and the texture reference.
  destroy();
  state &= u8(~1u);
  x1 = x, y1 = y;
  w = std::max(width, PopUpWin::kMinWidth);
  h = std::max(height, PopUpWin::kMinHeight);
  // Edges are inclusive: x1 = 10 with w = 300 gives x2 = 309. The buttons and the field are placed
  // from these edges, so they must be set first.
  x2 = i16(x1 + w - 1);
  y2 = i16(y1 + h - 1);
  bitmap_set = &popup_win_res;
  texture = texture_manager.get_texture(kInputBoxTexture, TextureManager::kKind2D, 0, 0);
  close_time = 0;
  prompt_max = std::max<i16>(max_prompt, 0);
  font = f;

  has_cancel = cancel;
  ok_button.create(0, 0, bitmap_set, "OKU", "okD", "OKH", nullptr, 1, 0, 0, 1, 1, 0, 0, 0);
  ok_button.set_tooltip("PopUpOk");
  cancel_button.create(0, 0, bitmap_set, "cancelU", "cancelD", "cancelH", nullptr, 1, 0, 0, 1, 1, 0, 0, 0);
  cancel_button.set_tooltip("PopUpCan");
  if (!has_cancel) cancel_button.hide();
  place_buttons();

  // The extra byte holds the closing zero: set_prompt writes it at prompt[n], with n up to
  // prompt_max.
  prompt = static_cast<char*>(mem.add_clear(u32(prompt_max) + 1, kInputBoxSource, __LINE__));
  field.create(i16(x1 + kFieldInset), i16(y1 + kFieldTop), i16(x2 - kFieldInset), nullptr, kFieldLength, font,
               kInputBoxBlack, 1, 2, 0, TxtBox2D::kAlignCentre, 0);
}

void InputBox::destroy() {
  ok_button.destroy();
  cancel_button.destroy();
  field.destroy();
  if (texture) texture_manager.release_texture(texture);
  texture = nullptr;
  if (prompt) mem.del(prompt, kInputBoxSource, __LINE__);
  prompt = nullptr;
  font = nullptr;
  state &= u8(~1u);
}

void InputBox::open() {
  if (!prompt) return;
  // update may have let the texture go while the box was closed.
  if (!texture) texture = texture_manager.get_texture(kInputBoxTexture, TextureManager::kKind2D, 0, 0);
  state |= 1;
  field.show();
  field.enable();
  field.set_focus();
}

void InputBox::close() {
  state &= u8(~1u);
  field.hide();
  field.deactivate();
  close_time = sys.last_ms;
}

// Cuts the text to prompt_max bytes, then drops bytes from the end until it measures narrower than
// the box; null gives an empty prompt.
void InputBox::set_prompt(const char* t) {
  if (!prompt) return;
  size_t n = t ? strnlen(t, size_t(prompt_max)) : 0;
  std::memcpy(prompt, t ? t : "", n);
  prompt[n] = 0;
  while (n > 0 && font && font->text_width(prompt) >= x2 - x1 + 1) prompt[--n] = 0;
}

void InputBox::paint(u8 layer) {
  if (!is_open()) return;
  // layer is a bit mask: 1 draws the frame, 4 the prompt, and the buttons and field receive it
  // whole.
  if (layer & 1) paint_popup_frame(bitmap_set, x1, y1, x2, y2);
  ui_help_seam().set_help_code(x1, y1, x2, y2, "", -1, -1);
  ok_button.paint(layer);
  cancel_button.paint(layer);
  if ((layer & 4) && font)
    font->put_centre(i16(x1 + kFieldInset), i16(y1 + 20), i16(x2 - kFieldInset), field.y1, prompt, kInputBoxBlack, 0, 1,
                     2, 0, 1.0f, 1.0f);
  field.paint(1, 1, layer);
}

// Returns 0 when closed, -2 for OK, otherwise -1 or the field's own result. -1 has two meanings:
// cancel fired and the box is closed, or Enter or Escape has just gone down and it is still open.
i32 InputBox::detect() {
  if (!is_open()) return 0;
  const bool key_event = mouse.key_pressed() != 0;
  if (ok_button.detect(txt_key::kEnter)) {
    close();
    return -2;
  }
  // The buttons fire when their key goes up again; till then the box stays.
  if (key_event && mouse.key_char == txt_key::kEnter) return -1;
  if (cancel_button.detect(txt_key::kEscape)) {
    close();
    return -1;
  }
  if (key_event && mouse.key_char == txt_key::kEscape) return -1;
  return field.detect(1);
}

// ---- placement --------------------------------------------------------------

void InputBox::place_buttons() {
  ok_button.set_rect(i16(x2 - PopUpWin::kOkWithCancel), i16(y2 - PopUpWin::kButtonUp), -1, -1);
  cancel_button.set_rect(i16(x2 - PopUpWin::kButtonRight), i16(y2 - PopUpWin::kButtonUp), -1, -1);
}

// The field is shifted by hand, while the buttons are recomputed from x2 and y2, so place_buttons
// comes last.
void InputBox::move_by(i16 dx, i16 dy) {
  x1 = i16(x1 + dx), x2 = i16(x2 + dx);
  y1 = i16(y1 + dy), y2 = i16(y2 + dy);
  field.x1 = i16(field.x1 + dx), field.x2 = i16(field.x2 + dx);
  field.y1 = i16(field.y1 + dy);
  place_buttons();
}

void InputBox::set_x1(i16 x) { move_by(i16(x - x1), 0); }
void InputBox::set_y1(i16 y) { move_by(0, i16(y - y1)); }

void InputBox::set_w(i16 width) {
  w = std::max(width, PopUpWin::kMinWidth);
  x2 = i16(x1 + w - 1);
  field.x2 = i16(x2 - kFieldInset);
  place_buttons();
}

// The field hangs from the top edge, so only the buttons follow a new height.
void InputBox::set_h(i16 height) {
  h = std::max(height, PopUpWin::kMinHeight);
  y2 = i16(y1 + h - 1);
  place_buttons();
}

void InputBox::update() {
  // open leaves close_time as it was, so the is_open test keeps a reopened box from losing its
  // texture.
  if (is_open() || close_time == 0 || sys.last_ms - close_time <= kTextureKeepMs) return;
  if (texture) texture_manager.release_texture(texture);
  texture = nullptr;
  close_time = 0;
}

void InputBox::set_font(Font2D* f) {
  if (!f) return;
  font = f;
  field.font = f;
}
