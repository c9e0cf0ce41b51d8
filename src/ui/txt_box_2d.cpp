#include "ui/txt_box_2d.h"

#include <cstring>
#include <string>

#include "app/mouse.h"
#include "core/mem.h"
#include "core/misc.h"
#include "ui/font_2d.h"
#include "ui/view_2d.h"

TxtBox2D* txtbox_focus = nullptr;
TxtBox2DMulti* txtbox_multi_focus = nullptr;
u32 txtbox_blink_start = 0;

namespace {

constexpr const char* kSource = "gx2d\\txtbox2d";

}  // namespace

// ---- life -------------------------------------------------------------------

void TxtBox2D::create(i16 rx1, i16 ry1, i16 rx2, const char* t, i16 max_len, Font2D* f, ColorRGBA c, u16 cm, u16 am,
                      u16 filt, u8 align, u8 scaled_flag) {
  // A second create would otherwise leak the first buffer.
  destroy();
  kill_focus();
  x1 = rx1, y1 = ry1, x2 = rx2;
  font = f;
  colour = c;
  colour_mode = cm, alpha_mode = am, filter = filt;
  alignment = align;
  scaled = scaled_flag;
  selecting = 0;
  caret = anchor = 0;
  repeat_count = 0;
  caret_colour = c;
  max_length = max_len < 0 ? i16(0) : max_len;
  text = static_cast<char*>(mem.add_clear(u32(max_length) + 1, kSource, __LINE__));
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

void TxtBox2D::destroy() {
  if (txtbox_focus == this) kill_focus();
  if (text) mem.del(text, kSource, __LINE__);
  text = nullptr;
}

// ---- text -------------------------------------------------------------------

i16 TxtBox2D::length() const { return text ? i16(std::strlen(text)) : i16(0); }

i16 TxtBox2D::width_of(i16 chars) const { return font && text ? font->text_width(text, chars) : i16(0); }

bool TxtBox2D::fits(const char* t) const { return !font || font->text_width(t) < x2 - x1 + 1; }

void TxtBox2D::set_text(const char* t) {
  if (!text) return;
  const size_t n = t ? strnlen(t, size_t(max_length)) : 0;
  std::memcpy(text, t ? t : "", n);
  text[n] = 0;
  for (size_t len = n; len > 0 && !fits(text);) text[--len] = 0;
}

void TxtBox2D::clear() {
  if (text) text[0] = 0;
  caret = anchor = 0;
}

void TxtBox2D::caret_to_end() {
  caret = length();
  anchor = 0;
}

void TxtBox2D::set_focus() {
  focused = 1;
  txtbox_focus = this;
}

void TxtBox2D::kill_focus() {
  focused = 0;
  txtbox_focus = nullptr;
}

void TxtBox2D::deactivate() {
  disable();
  kill_focus();
}

void TxtBox2D::clamp_caret() {
  const i16 len = length();
  if (caret < 0) caret = 0;
  if (caret > len) caret = len;
  if (anchor < 0) anchor = 0;
  if (anchor > len) anchor = len;
}

void TxtBox2D::erase(i16 lo, i16 hi) {
  const i16 len = length();
  std::memmove(text + lo, text + hi, size_t(len - hi) + 1);
  caret = anchor = lo;
}

// ---- geometry ---------------------------------------------------------------

i16 TxtBox2D::bottom() const { return i16(y1 + (font ? font->line_height : 0) - 1); }

TxtBox2D::Rect TxtBox2D::screen_rect() const {
  Rect r{x1, y1, x2, bottom(), 1.0f, 1.0f};
  if (scaled) View2D::scale_rect(x1, y1, x2, bottom(), &r.fx, &r.fy, &r.x1, &r.y1, &r.x2, &r.y2);
  return r;
}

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

void TxtBox2D::caret_from_x(i16 x) {
  caret = length();
  while (caret >= 1 && x < char_x(caret)) --caret;
}

// ---- input ------------------------------------------------------------------

i32 TxtBox2D::detect(u8 allow_escape_clear) {
  if (!text || !is_active()) return 0;
  clamp_caret();
  i32 r = keyboard_step(allow_escape_clear);
  if (r == 0) r = mouse_step();
  if (r != 0) txtbox_blink_start = Misc::get_time() - kCaretHiddenMs;
  return r;
}

i32 TxtBox2D::keyboard_step(u8 allow_escape_clear) {
  if (!focused) return 0;
  u32 key;
  u16 shift;
  if (mouse.key_pressed()) {
    key = mouse.key_char;
    repeat_count = 1;
    shift = mouse.event_modifiers & 3;
  } else if (mouse.key_repeat_count() > u32(repeat_count)) {
    // One repeat a frame, however far the input object's counter ran ahead.
    key = mouse.repeat_char;
    ++repeat_count;
    shift = mouse.modifiers & 3;
  } else {
    return 0;
  }

  const i16 len = length(), lo = sel_start(), hi = sel_end();
  if (key >= 32 && key <= 255) {
    if (len - (hi - lo) + 1 > max_length) return i32(key);
    std::string next(text, size_t(lo));
    next += char(key);
    next.append(text + hi);
    if (fits(next.c_str())) {
      std::memcpy(text, next.c_str(), next.size() + 1);
      caret = anchor = i16(lo + 1);
    }
    return i32(key);
  }
  switch (key) {
    case txt_key::kDelete:
      if (lo < hi)
        erase(lo, hi);
      else if (caret < len)
        erase(caret, i16(caret + 1));
      return i32(key);
    case txt_key::kBackspace:
      if (lo < hi)
        erase(lo, hi);
      else if (caret > 0)
        erase(i16(caret - 1), caret);
      return i32(key);
    case txt_key::kLeft:
    case txt_key::kRight:
    case txt_key::kEnd:
    case txt_key::kHome:
      if (key == txt_key::kLeft && caret > 0) --caret;
      if (key == txt_key::kRight && caret < len) ++caret;
      if (key == txt_key::kEnd) caret = len;
      if (key == txt_key::kHome) caret = 0;
      if (shift == 0) anchor = caret;
      return i32(key);
    case txt_key::kEscape:
      if (!allow_escape_clear) return 0;
      clear();
      return i32(key);
    case txt_key::kEnter:
      kill_focus();
      return i32(key);
    default:
      return 0;
  }
}

i32 TxtBox2D::mouse_step() {
  const Rect r = screen_rect();
  if (focused && selecting) {
    if (!mouse.button_held(0)) selecting = 0;
    caret_from_x(i16(mouse.x));
    return 1;
  }
  const int clicks = mouse.click_count_in_area(r.x1, r.y1, r.x2, r.y2, 0);
  if (clicks == 0) return 0;
  if (!focused) {
    set_focus();
    caret_from_x(i16(mouse.press_x(0)));
    anchor = caret;
    selecting = 0;
    return 1;
  }
  if (clicks >= 2) {
    caret_to_end();
    return 1;
  }
  caret_from_x(i16(mouse.press_x(0)));
  anchor = caret;
  selecting = 1;
  return 1;
}

// ---- drawing ----------------------------------------------------------------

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

  const u32 now = Misc::get_time();
  const u32 elapsed = now - txtbox_blink_start;
  if (elapsed >= kBlinkPeriodMs || elapsed < 1) txtbox_blink_start = now;
  if (elapsed >= kCaretHiddenMs && show_caret) {
    const i16 cx = char_x(caret);
    if (r.x1 <= cx && cx <= r.x2) view_2d.put_line(cx, r.y1, cx, r.y2, caret_colour, caret_colour);
  }
  if (sel_start() < sel_end())
    view_2d.put_line(char_x(sel_start()), r.y2, char_x(sel_end()), r.y2, caret_colour, caret_colour);
}
