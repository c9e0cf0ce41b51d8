/*
 * Implements a modal message window and a small handler list. create takes a texture reference and
 * a text buffer that destroy gives back, and open works only between the two. While the window is
 * open, paint draws by layer bit and detect turns clicks and keys into a result code, closing the
 * window when a button fires; both do nothing while blocked() holds. The buttons keep their own
 * screen positions, so each placement method has to move them along with the window.
 */
#include "ui/pop_up_win.h"

#include <algorithm>
#include <cstring>

#include "app/mouse.h"
#include "app/seams/script_seam.h"
#include "core/mem.h"
#include "core/screen_mode.h"
#include "gfx/texture_manager.h"
#include "scene/bmp_res.h"
#include "ui/font_2d.h"
#include "ui/seams/ui_help_seam.h"
#include "ui/seams/ui_options_seam.h"
#include "ui/txt_box_2d.h"
#include "scene/view_2d.h"

BmpRes popup_win_res;
PopUpWin rt_popup_window[kRtPopupCount];

namespace {

constexpr const char* kPopUpWinSource = "gx2d\\PopUpWin";
constexpr const char* kPopUpWinTexture = "POPUPWIN";
constexpr ColorRGBA kPopUpWinWhite{255, 255, 255, 255};
constexpr ColorRGBA kPopUpWinBlack{0, 0, 0, 255};
constexpr i16 kRtWidth = 311, kRtHeight = 150, kRtTextMax = 200;

}  // namespace

i16 popup_screen_width() { return i16(screen_layout.width); }
i16 popup_screen_height() { return i16(screen_layout.height); }

void paint_popup_frame(const BmpRes* set, i16 x1, i16 y1, i16 x2, i16 y2) {
  // With y2 = 149 the top part ends at 99, the upper strip row starts at 100 and the lower row at
  // 125. Across, the middle pieces end at x2 - 24 and the right ones start at x2 - 23, leaving no
  // gap.
  const i16 top = i16(y2 - 50), strip = i16(top + 1), base = i16(y2 - 24);
  view_2d.put_frame(x1, y1, x2, top, "top", set, kPopUpWinWhite);
  struct Piece {
    const char* name;
    i16 x, y, right, bottom;
  };
  const Piece pieces[] = {
      {"panel_10", x1, strip, -1, base},
      {"panel_11", i16(x1 + 16), strip, i16(x2 - 24), base},
      {"panel_12", i16(x2 - 23), strip, -1, base},
      {"panel_13", x1, base, -1, -1},
      {"panel_14", i16(x1 + 16), base, i16(x2 - 24), -1},
      {"panel_15", i16(x2 - 23), base, -1, -1},
  };
  for (const Piece& p : pieces)
    view_2d.put_bitmap(p.x, p.y, p.name, set, kPopUpWinWhite, 0, 0, 0, -1, -1, -1, -1, 0, p.right, p.bottom);
}

// ---- life -------------------------------------------------------------------

void PopUpWin::create(i16 x, i16 y, i16 width, i16 height, u8 cancel, Font2D* f, u8 ok, i16 max_text) {
  // A second create would otherwise leak the buffer and the texture reference.
  destroy();
  clear_open_flag();
  x1 = x, y1 = y;
  w = std::max(width, kMinWidth);
  h = std::max(height, kMinHeight);
  x2 = i16(x1 + w - 1);
  y2 = i16(y1 + h - 1);
  font = f;
  bitmap_set = &popup_win_res;
  texture = texture_manager.get_texture(kPopUpWinTexture, TextureManager::kKind2D, 0, 0);

  // Without Cancel, OK takes the place at x2 - 45; with it, OK moves left to x2 - 75 to leave that
  // place free.
  ok_button.create(i16(x2 - (cancel ? kOkWithCancel : kButtonRight)), i16(y2 - kButtonUp), bitmap_set, "OKU", "okD",
                   "OKH", nullptr, 1, 0, 0, 1, 1, 0, 0, 0);
  ok_button.set_tooltip("okD");
  cancel_button.create(i16(x2 - kButtonRight), i16(y2 - kButtonUp), bitmap_set, "cancelU", "cancelD", "cancelH",
                       nullptr, 1, 0, 0, 1, 1, 0, 0, 0);
  cancel_button.set_tooltip("cancelD");
  has_ok = ok;
  // Both buttons are created whatever the flags say and an unwanted one is only hidden, so the
  // placement methods can treat the pair alike.
  if (!has_ok) ok_button.hide();
  has_cancel = cancel;
  if (!has_cancel) cancel_button.hide();
  ignore_tutorial_block = 0;
  text_max = std::max<i16>(max_text, 0);
  // The extra byte is for the terminator. The buffer is cleared, so a window opened before
  // set_text shows an empty message.
  text = static_cast<char*>(mem.add_clear(u32(text_max) + 1, kPopUpWinSource, __LINE__));
}

// The pointers are nulled once released, so the destructor, or create on a window already
// destroyed, does not release the texture or text twice.
void PopUpWin::destroy() {
  ok_button.destroy();
  cancel_button.destroy();
  if (texture) texture_manager.release_texture(texture);
  texture = nullptr;
  if (text) mem.del(text, kPopUpWinSource, __LINE__);
  text = nullptr;
  font = nullptr;
  // A window without its buttons and text is not open.
  clear_open_flag();
}

void PopUpWin::open() {
  // The text buffer doubles as the sign that create has run.
  if (!text) return;
  state |= 1;
  ok_button.pop();
  cancel_button.pop();
}

void PopUpWin::set_text(const char* t) {
  if (!text) return;
  // A longer message is cut: with text_max 200, a text of 250 characters keeps 200 and the
  // terminator goes into text[200], the last byte. Null gives an empty message.
  const size_t n = t ? strnlen(t, size_t(text_max)) : 0;
  std::memcpy(text, t ? t : "", n);
  text[n] = 0;
}

// ---- drawing and input ------------------------------------------------------

bool PopUpWin::blocked() const {
  // Asked by both paint and detect, so a window that is held back from the screen takes no input
  // either.
  return !ignore_tutorial_block && script_seam().tutorial_running() && ui_options_seam().option_menu_visible();
}

void PopUpWin::paint(u8 layer) {
  if (!is_open() || blocked()) return;
  // A box of its own over the panel that opened it.
  const DrawingOwner owner(this);
  if (layer & 1) {
    keep_drawn_box(x1, y1, x2, y2);
    paint_popup_frame(bitmap_set, x1, y1, x2, y2);
  }
  // Nothing under the window shows its hover help.
  ui_help_seam().set_help_code(x1, y1, x2, y2, "", -1, -1);
  ui_help_seam().set_help_text(x1, y1, x2, y2, "", "", -1, -1);
  ok_button.paint(layer);
  cancel_button.paint(layer);
  if ((layer & 4) && font)
    font->put_paragraph_vcentre(i16(x1 + 20), i16(y1 + 20), i16(x2 - 20), i16(y2 - 60), text, kPopUpWinBlack, 2, 0, 1,
                                2, 0, 1.0f, 1.0f, 2);
}

i32 PopUpWin::detect() {
  if (!is_open() || blocked()) return 0;
  const bool key_event = mouse.key_pressed() != 0;
  // The button is asked before the raw key. Pressing Enter gives 3 with the window still open; on
  // the later frame when the button fires, the result is 1 and the window is closed.
  if (ok_button.detect(txt_key::kEnter)) {
    clear_open_flag();
    return 1;
  }
  // OK is in push mode: it fires when Enter goes up again.
  if (key_event && mouse.key_char == txt_key::kEnter) return 3;
  if (cancel_button.detect(txt_key::kEscape)) {
    clear_open_flag();
    return -1;
  }
  if (key_event && mouse.key_char == txt_key::kEscape) return 4;
  // Tested last because the buttons lie inside this rectangle; earlier, it would turn their clicks
  // into 2.
  if (mouse.click_count_in_area(x1, y1, x2, y2, 0) || mouse.release_in_area(x1, y1, x2, y2, 0)) return 2;
  return 0;
}

// ---- placement --------------------------------------------------------------

void PopUpWin::place_buttons(i16 ok_x, i16 cancel_x) {
  ok_button.set_rect(ok_x, i16(y2 - kButtonUp), -1, -1);
  cancel_button.set_rect(cancel_x, i16(y2 - kButtonUp), -1, -1);
}

void PopUpWin::set_x(i16 x) {
  // Taken before x1 is overwritten: moving from 100 to 130 gives 30. The buttons receive this
  // shift, with a final argument of 1, where place_buttons passes absolute positions.
  const i16 dx = i16(x - x1);
  x1 = x;
  x2 = i16(x1 + w - 1);
  ok_button.set_rect(dx, 0, -1, -1, 1);
  cancel_button.set_rect(dx, 0, -1, -1, 1);
}

void PopUpWin::set_y(i16 y) {
  const i16 dy = i16(y - y1);
  y1 = y;
  y2 = i16(y1 + h - 1);
  ok_button.set_rect(0, dy, -1, -1, 1);
  cancel_button.set_rect(0, dy, -1, -1, 1);
}

void PopUpWin::centre_horizontally(i16 width) {
  w = std::max(width, kMinWidth);
  // On a screen 800 wide, a width of 311 gives x1 = 244 and x2 = 554, so the buttons go to 479 and
  // 509. x2 must be current before place_buttons is called.
  x1 = i16((popup_screen_width() - w) / 2);
  x2 = i16(x1 + w - 1);
  place_buttons(i16(x2 - kOkWithCancel), i16(x2 - kButtonRight));
}

void PopUpWin::centre_vertically(i16 height) {
  h = std::max(height, kMinHeight);
  y1 = i16((popup_screen_height() - h) / 2);
  y2 = i16(y1 + h - 1);
  place_buttons(i16(x2 - kOkWithCancel), i16(x2 - kButtonRight));
}

void PopUpWin::fit_to_text() {
  if (!font || !text) return;
  // Wraps the text to the width paint leaves between its 20-pixel side margins. It must come
  // before wrapped_height, which is given no text of its own. The 80 is paint's 20 above and 60
  // below: a text 54 high gives 134, while one 40 high gives 120, which is raised to 127.
  font->text_width(text, -1, i16(w - 40));
  centre_vertically(i16(font->wrapped_height(2) + 80));
}

// ---- the game's two windows -------------------------------------------------

void create_rt_popup_windows() {
  for (PopUpWin& p : rt_popup_window)
    p.create(i16((popup_screen_width() - kRtWidth) / 2), i16((popup_screen_height() - kRtHeight) / 2), kRtWidth,
             kRtHeight, 0, &font_verdana_12_bold, 1, kRtTextMax);
}

void destroy_rt_popup_windows() {
  for (PopUpWin& p : rt_popup_window) p.destroy();
}

// ---- handler list -----------------------------------------------------------

void HandlerList::add(Handler* h) { items_.push_back(h); }

// index_of counts from 1 and the array from 0. For the third element i is 3, so inserting at 2
// lands before it and inserting at 3 lands after it; 0 means absent and skips the insert.
void HandlerList::insert_before(Handler* h, Handler* at) {
  if (const i32 i = index_of(at)) items_.insert(i - 1, h);
}

void HandlerList::insert_after(Handler* h, Handler* at) {
  if (const i32 i = index_of(at)) items_.insert(i, h);
}

// Takes out the first match only; a handler added twice stays in the list once.
void HandlerList::remove(Handler* h) {
  if (const i32 i = index_of(h)) items_.erase(i - 1);
}

i32 HandlerList::index_of(const Handler* h) const {
  for (i32 i = 0; i < items_.size(); ++i)
    if (items_[i] == h) return i + 1;
  return 0;
}

Handler* HandlerList::get(i32 i) const { return i >= 1 && i <= items_.size() ? items_[i - 1] : nullptr; }

void HandlerList::paint_all() {
  for (i32 i = items_.size(); i >= 1; --i) items_[i - 1]->paint();
}

// There is no early exit: handlers reached after one that took the input are still called, and
// have to look at already_handled themselves.
i32 HandlerList::dispatch(i32 already_handled) {
  for (i32 i = items_.size(); i >= 1; --i) already_handled |= items_[i - 1]->detect(already_handled);
  return already_handled;
}
