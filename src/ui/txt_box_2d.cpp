/*
 * Edits text in an owned buffer by key and mouse, and lays out and draws the single-line field. A
 * frame's input enters through detect, which clamps the caret, tries keyboard_step and turns to
 * mouse_step only when that returns 0. A typed character is first built into a separate string,
 * tested, and only then stored. Create must come before input or drawing, since a null text makes
 * both do nothing. The blink start is one global, so the fields blink in step.
 */
#include "ui/txt_box_2d.h"

#include <cstring>
#include <string>

#include "app/mouse.h"
#include "core/mem.h"
#include "core/misc.h"
#include "ui/font_2d.h"
#include "scene/view_2d.h"

TxtBox2D* txtbox_focus = nullptr;
TxtBox2DMulti* txtbox_multi_focus = nullptr;
u32 txtbox_blink_start = 0;

namespace {

constexpr const char* kTxtBox2dSource = "gx2d\\txtbox2d";

}  // namespace

// ---- what both boxes share --------------------------------------------------

void TxtBoxEdit::begin(Font2D* f, ColorRGBA c, u16 cm, u16 am, u16 filt, u8 align, u8 scaled_flag, i16 max_len) {
  font = f;
  colour = caret_colour = c;
  colour_mode = cm, alpha_mode = am, filter = filt;
  alignment = align;
  scaled = scaled_flag;
  selecting = 0;
  caret = anchor = repeat_count = 0;
  // A negative length becomes 0, so the buffer still has its one byte for the terminator.
  max_length = max_len < 0 ? i16(0) : max_len;
  text = static_cast<char*>(mem.add_clear(u32(max_length) + 1, kTxtBox2dSource, __LINE__));
}

void TxtBoxEdit::free_text() {
  if (text) mem.del(text, kTxtBox2dSource, __LINE__);
  text = nullptr;
}

// The buffer must exist, and t must not point into it because memcpy forbids overlap. A null t
// gives an empty text.
void TxtBoxEdit::copy_text(const char* t) {
  const size_t n = t ? strnlen(t, size_t(max_length)) : 0;
  std::memcpy(text, t ? t : "", n);
  text[n] = 0;
}

i16 TxtBoxEdit::length() const { return text ? i16(std::strlen(text)) : i16(0); }

void TxtBoxEdit::clamp_caret() {
  const i16 len = length();
  caret = caret < 0 ? i16(0) : caret > len ? len : caret;
  anchor = anchor < 0 ? i16(0) : anchor > len ? len : anchor;
}

void TxtBoxEdit::caret_to_end() {
  caret = length();
  anchor = 0;
}

void TxtBoxEdit::clear_text() {
  if (text) text[0] = 0;
  caret = anchor = 0;
}

// The extra byte carries the terminator along: in "abcdef" with lo 2 and hi 4, three bytes ("ef"
// and the 0) move to offset 2 and leave "abef".
void TxtBoxEdit::erase(i16 lo, i16 hi) {
  std::memmove(text + lo, text + hi, size_t(length() - hi) + 1);
  caret = anchor = lo;
}

// A fresh press sets repeat_count to 1, so repeats begin once the input counter passes 1. If that
// counter has jumped to 4, the next three calls return one repeat each. On false, key and shift
// are left unset and must not be read.
bool TxtBoxEdit::next_key(u32* key, u16* shift) {
  if (mouse.key_pressed()) {
    *key = mouse.key_char;
    repeat_count = 1;
    *shift = mouse.event_modifiers & 3;
    return true;
  }
  // One repeat a frame, however far the input object's counter ran ahead.
  if (mouse.key_repeat_count() > u32(repeat_count)) {
    *key = mouse.repeat_char;
    ++repeat_count;
    *shift = mouse.modifiers & 3;
    return true;
  }
  return false;
}

// Leaves the buffer alone, so the caller can still refuse the result for its width or line count.
// With max_length 10 and 10 characters, a selection of 3 gives 10 - 3 + 1 = 8 and passes; no
// selection gives 11 and fails.
bool TxtBoxEdit::replaced(char c, std::string* out) const {
  const i16 lo = sel_start(), hi = sel_end();
  if (length() - (hi - lo) + 1 > max_length) return false;
  out->assign(text, size_t(lo));
  *out += c;
  out->append(text + hi);
  return true;
}

// The selection must be the one replaced saw, as the new character sits at its start: selection
// 2..5 puts the caret at 3. The copy has no length check of its own and relies on the one in
// replaced.
void TxtBoxEdit::take(const std::string& t) {
  const i16 at = i16(sel_start() + 1);
  std::memcpy(text, t.c_str(), t.size() + 1);
  caret = anchor = at;
}

i32 TxtBoxEdit::edit_key(u32 key, u16 shift, u8 allow_escape_clear, bool* changed) {
  const i16 len = length(), lo = sel_start(), hi = sel_end();
  *changed = false;
  switch (key) {
    case txt_key::kDelete:
    case txt_key::kBackspace:
      // A selection is erased as a whole and neither key then takes a further character. At the
      // end of the text, Delete still counts as handled but leaves changed false.
      if (lo < hi)
        erase(lo, hi);
      else if (key == txt_key::kDelete && caret < len)
        erase(caret, i16(caret + 1));
      else if (key == txt_key::kBackspace && caret > 0)
        erase(i16(caret - 1), caret);
      else
        return i32(key);
      *changed = true;
      return i32(key);
    case txt_key::kLeft:
    case txt_key::kRight:
    case txt_key::kEnd:
    case txt_key::kHome:
      // Without Shift a selection collapses to the moved caret, not to its own edge: caret 5 and
      // anchor 2 become 4 and 4 after Left.
      if (key == txt_key::kLeft && caret > 0) --caret;
      if (key == txt_key::kRight && caret < len) ++caret;
      if (key == txt_key::kEnd) caret = len;
      if (key == txt_key::kHome) caret = 0;
      // With Shift the selection extends.
      if (shift == 0) anchor = caret;
      return i32(key);
    case txt_key::kEscape:
      if (!allow_escape_clear) return 0;
      clear_text();
      *changed = true;
      return i32(key);
    default:
      return -1;
  }
}

i32 TxtBoxEdit::mouse_step(i16 rx1, i16 ry1, i16 rx2, i16 ry2, PlaceCaret place, void (*focus)(TxtBoxEdit*)) {
  // Tested before the click area, so a drag goes on outside the box. Only the caret moves while
  // the anchor stays, which makes the selection; the frame of the release still places the caret
  // once more.
  if (focused && selecting) {
    if (!mouse.button_held(0)) selecting = 0;
    place(this, i16(mouse.x), i16(mouse.y));
    return 1;
  }
  const int clicks = mouse.click_count_in_area(rx1, ry1, rx2, ry2, 0);
  if (clicks == 0) return 0;
  // The press that takes the focus only sets the caret. Selecting stays 0, so a drag selection
  // needs another press.
  if (!focused) {
    focus(this);
    place(this, i16(mouse.press_x(0)), i16(mouse.press_y(0)));
    anchor = caret;
    selecting = 0;
    return 1;
  }
  if (clicks >= 2) {
    caret_to_end();
    return 1;
  }
  // The anchor goes where the button went down, not where the cursor is by now, so a quick drag
  // loses no characters.
  place(this, i16(mouse.press_x(0)), i16(mouse.press_y(0)));
  anchor = caret;
  selecting = 1;
  return 1;
}

// Sets the period back by its hidden part: at time 1000 the start becomes 800, so the caret shows
// until 1200. Unsigned wrap near time 0 cancels out in caret_shown.
void TxtBoxEdit::show_caret_now() { txtbox_blink_start = Misc::get_time() - kCaretHiddenMs; }

bool TxtBoxEdit::caret_shown() {
  const u32 now = Misc::get_time();
  const u32 elapsed = now - txtbox_blink_start;
  if (elapsed >= kBlinkPeriodMs || elapsed < 1) txtbox_blink_start = now;
  return elapsed >= kCaretHiddenMs;
}

// ---- the single-line field ----------------------------------------------------

void TxtBox2D::create(i16 rx1, i16 ry1, i16 rx2, const char* t, i16 max_len, Font2D* f, ColorRGBA c, u16 cm, u16 am,
                      u16 filt, u8 align, u8 scaled_flag) {
  // A second create would otherwise leak the first buffer.
  destroy();
  kill_focus();
  x1 = rx1, y1 = ry1, x2 = rx2;
  begin(f, c, cm, am, filt, align, scaled_flag, max_len);
  if (t) set_text(t);
}

void TxtBox2D::create_aligned(i16 rx1, i16 ry1, i16 rx2, i16 ry2, const char* t, i16 max_len, Font2D* f, ColorRGBA c,
                              u16 cm, u16 am, u16 filt, u8 flags, u8 scaled_flag) {
  const i16 lh = f ? f->line_height : i16(0);
  i16 y = 0;
  switch (flags & 0xF0) {
    case 16:
      y = ry1;
      break;
    case 32:
      // For y 100..139, a line height of 20 and flags 0x22, the line starts at 100 + (40 - 20) / 2
      // = 110, and the low nibble 2 centres it across.
      y = i16(ry1 + (ry2 - ry1 + 1 - lh) / 2);
      break;
    case 48:
      y = i16(ry2 - lh + 1);
      break;
    default:
      break;
  }
  create(rx1, y, rx2, t, max_len, f, c, cm, am, filt, u8(flags & 0x0F), scaled_flag);
}

// The focus is released while the box is still whole. A second call does nothing more, because
// free_text leaves text null.
void TxtBox2D::destroy() {
  release_focus();
  free_text();
}

i16 TxtBox2D::width_of(i16 chars) const { return font && text ? font->text_width(text, chars) : i16(0); }

// The comparison is strict: a field of 100 pixels takes a text of 99 but not of 100. Without a
// font every text fits.
bool TxtBox2D::fits(const char* t) const { return !font || font->text_width(t) < x2 - x1 + 1; }

void TxtBox2D::set_text(const char* t) {
  if (!text) return;
  copy_text(t);
  // The caret and anchor may now lie past the end; detect and paint clamp them before use.
  for (size_t len = std::strlen(text); len > 0 && !fits(text);) text[--len] = 0;
}

i16 TxtBox2D::bottom() const { return i16(y1 + (font ? font->line_height : 0) - 1); }

TxtBox2D::Rect TxtBox2D::screen_rect() const {
  Rect r{x1, y1, x2, bottom(), 1.0f, 1.0f};
  if (scaled) View2D::scale_rect(x1, y1, x2, bottom(), &r.fx, &r.fy, &r.x1, &r.y1, &r.x2, &r.y2);
  return r;
}

// Aligned text starts where its full width (count -1) puts it, then the first i characters are
// added. For columns 100..199 and a text 40 wide, it starts at 129 when centred and at 159 when
// right-aligned.
i16 TxtBox2D::char_x(i16 i) const {
  const Rect r = screen_rect();
  switch (alignment) {
    case kAlignLeft:
      return i16(r.x1 + width_of(i));
    case kAlignCentre:
      return i16(r.x1 + (r.x2 - r.x1 - width_of(-1)) / 2 + width_of(i));
    case kAlignRight:
      return i16(r.x2 - width_of(-1) + width_of(i));
    default:
      return -1;
  }
}

// Walks back from the end to the first character boundary not right of x. With 10-pixel characters
// from column 100, a click at 117 puts the caret at 1; a click left of the text gives 0.
void TxtBox2D::caret_from_x(i16 x) {
  caret = length();
  while (caret >= 1 && x < char_x(caret)) --caret;
}

i32 TxtBox2D::keyboard_step(u8 allow_escape_clear) {
  u32 key;
  u16 shift;
  if (!focused || !next_key(&key, &shift)) return 0;
  if (key >= 32 && key <= 255) {
    std::string next;
    // A refused character is still returned as handled, so detect skips the mouse for that frame.
    if (replaced(char(key), &next) && fits(next.c_str())) take(next);
    return i32(key);
  }
  if (key == txt_key::kEnter) {
    kill_focus();
    return i32(key);
  }
  bool changed;
  const i32 r = edit_key(key, shift, allow_escape_clear, &changed);
  return r < 0 ? 0 : r;
}

// Bit 4 of layer draws the text, bit 2 the caret and selection. An odd layer draws nothing unless
// it is 7, which draws both.
void TxtBox2D::paint(u8 show_text, u8 show_caret, u8 layer) {
  if (!text || !visible) return;
  // Text and caret only: the field has no picture of its own.
  if ((layer & 1) && layer != 7) return;
  const Rect r = screen_rect();
  clamp_caret();

  if (show_text && (layer & 4) && font) {
    switch (alignment) {
      case kAlignLeft:
        font->put(r.x1, r.y1, text, colour, r.x2, 0, i16(colour_mode), i16(alpha_mode), i16(filter), r.fx, r.fy);
        break;
      case kAlignCentre:
        font->put_centre(r.x1, r.y1, r.x2, r.y2, text, colour, 0, i16(colour_mode), i16(alpha_mode), i16(filter), r.fx,
                         r.fy);
        break;
      case kAlignRight:
        font->put_right(r.x2, r.y1, text, colour, 0, i16(colour_mode), i16(alpha_mode), i16(filter), r.fx, r.fy);
        break;
      default:
        break;
    }
  }
  if (!(layer & 2) || !focused) return;
  // The blink is asked first so that the shared period advances even when show_caret is 0.
  if (caret_shown() && show_caret) {
    const i16 cx = char_x(caret);
    if (r.x1 <= cx && cx <= r.x2) view_2d.put_line(cx, r.y1, cx, r.y2, caret_colour, caret_colour);
  }
  // The selection is shown underlined.
  if (sel_start() < sel_end())
    view_2d.put_line(char_x(sel_start()), r.y2, char_x(sel_end()), r.y2, caret_colour, caret_colour);
}
