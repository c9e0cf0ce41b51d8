// The multi-line text box: the single-line field's editing over a
// rectangle of lines. Lines end at a newline; a line that grows wider than
// the box breaks after its last blank or tab, else after the last character
// that fits.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/mem.h"
#include "ui/font_2d.h"
#include "ui/txt_box_2d.h"
#include "scene/view_2d.h"

namespace {

constexpr const char* kTxtBox2dMultiSource = "gx2d\\txtbox2d";

// Calls `line(start)` for every line of t laid out in `width` pixels; the
// number of lines.
template <class OnLine>
i32 lay_out(const Font2D* font, const char* t, i32 width, OnLine line) {
  // An empty text still has one line, so a caret in it has a line to stand on.
  i32 count = 1;
  i32 start = 0;
  line(0);
  const i32 n = i32(std::strlen(t));
  i32 last_blank = -1;
  // With 10-pixel characters and width 50, "ab cdefg" overflows at the 'e'. The break goes after
  // the blank, the next line starts at 3, and the scan resumes there; "cdefg" is exactly 50 wide
  // and stays whole.
  for (i32 i = 0; i < n; ++i) {
    const char c = t[i];
    i32 next = -1;
    // A blank whose prefix fits is a place to break, itself included.
    if (c == ' ' || c == '\t') last_blank = i;
    // A blank that itself overflows has already been recorded, so it stays at the end of its line
    // and the next line starts after it. A newline also belongs to the line it ends, so a trailing
    // one opens an empty last line.
    if (c == '\n') {
      next = i + 1;
    } else if (font && font->text_width(t + start, i16(i - start + 1)) > width) {
      // After the last blank; else after what fits, at least one character.
      next = last_blank >= start ? last_blank + 1 : (i > start ? i : i + 1);
    }
    if (next < 0) continue;
    // Stepping back by one cancels the loop's increment, so the new line's first character is
    // measured again from its new start. The old blank lies before that start and must be
    // forgotten.
    start = next;
    i = next - 1;
    last_blank = -1;
    ++count;
    line(start);
  }
  return count;
}

}  // namespace

// ---- life -------------------------------------------------------------------

void TxtBox2DMulti::create(i16 rx1, i16 ry1, i16 rx2, i16 ry2, const char* t, i16 max_len, Font2D* f, ColorRGBA c,
                           u16 cm, u16 am, u16 filt, u8 align, u8 scaled_flag) {
  destroy();
  kill_focus();
  x1 = rx1, y1 = ry1, x2 = rx2, y2 = ry2;
  begin(f, c, cm, am, filt, align, scaled_flag, max_len);
  // Needs the rectangle and the font from begin, and must precede set_text, which cuts to this
  // count. A height of 100 with a line height of 18 gives 100 / 20 = 5 lines.
  max_lines = i16((y2 - y1 + 1) / line_step());
  break_lines();
  if (t) set_text(t);
}

void TxtBox2DMulti::destroy() {
  release_focus();
  free_text();
  if (lines_) mem.del(lines_, kTxtBox2dMultiSource, __LINE__);
  lines_ = nullptr;
  // The capacity must return to 0 with the pointer, or the next break_lines would skip the
  // allocation and write through null.
  line_count_ = line_capacity_ = 0;
}

// ---- text and lines ---------------------------------------------------------

i16 TxtBox2DMulti::line_step() const { return i16((font ? font->line_height : 0) + kLineGap); }

i16 TxtBox2DMulti::lines_of(const char* t) const {
  return i16(lay_out(font, t, x2 - x1 + 1, [](i32) {}));
}

// Counts first, then fills the array, which only grows. Both passes must use the same font and
// width, or the second could write past the end. Since max_length is an i16, the offsets fit in
// u16.
i16 TxtBox2DMulti::break_lines() {
  if (!text) return 0;
  const i32 count = lines_of(text);
  if (count > line_capacity_) {
    lines_ = static_cast<u16*>(mem.resize(lines_, u32(count) * sizeof(u16), kTxtBox2dMultiSource, __LINE__));
    line_capacity_ = count;
  }
  i32 i = 0;
  lay_out(font, text, x2 - x1 + 1, [&](i32 start) { lines_[i++] = u16(start); });
  line_count_ = count;
  return i16(count);
}

// A line past the last yields the text length, so callers can use the result as an end offset.
i16 TxtBox2DMulti::line_start(i16 i) const { return i >= 0 && i < line_count_ ? i16(lines_[i]) : length(); }

i16 TxtBox2DMulti::line_end(i16 i) const {
  if (i + 1 >= line_count_) return length();
  const i16 next = line_start(i16(i + 1));
  return next > 0 && text[next - 1] == '\n' ? i16(next - 1) : next;
}

i16 TxtBox2DMulti::line_of(i16 pos) const {
  i16 line = 0;
  while (line + 1 < line_count_ && line_start(i16(line + 1)) <= pos) ++line;
  return line;
}

void TxtBox2DMulti::set_text(const char* t) {
  if (!text) return;
  copy_text(t);
  if (break_lines() > max_lines) {
    // The cut falls on the first character of the first line too many. A newline just before it
    // must go too, since it would open an empty line beyond the limit.
    i16 cut = max_lines > 0 ? line_start(max_lines) : i16(0);
    if (cut > 0 && text[cut - 1] == '\n') --cut;
    text[cut] = 0;
    // The stored starts still describe the longer text, so they are laid out again.
    break_lines();
  }
}

void TxtBox2DMulti::clear() {
  clear_text();
  break_lines();
}

void TxtBox2DMulti::replace_selection(char c) {
  std::string next;
  // The candidate is measured before it is stored, so a refused character leaves the text, the
  // selection and the line starts as they were.
  if (!replaced(c, &next) || lines_of(next.c_str()) > max_lines) return;
  take(next);
  break_lines();
}

// ---- geometry ---------------------------------------------------------------

TxtBox2DMulti::Rect TxtBox2DMulti::screen_rect() const {
  Rect r{x1, y1, x2, y2, 1.0f, 1.0f};
  if (scaled) View2D::scale_rect(x1, y1, x2, y2, &r.fx, &r.fy, &r.x1, &r.y1, &r.x2, &r.y2);
  return r;
}

i16 TxtBox2DMulti::span_width(i16 from, i16 to) const {
  return font && to > from ? font->text_width(text + from, i16(to - from)) : i16(0);
}

// Each line is aligned by its own width, measured without its newline, so centred lines of unequal
// length start at different columns.
i16 TxtBox2DMulti::x_in_line(i16 line, i16 pos) const {
  const Rect r = screen_rect();
  const i16 start = line_start(line);
  const i16 w = span_width(start, line_end(line));
  i16 left = r.x1;
  if (alignment == kAlignCentre) left = i16(r.x1 + (r.x2 - r.x1 - w) / 2);
  if (alignment == kAlignRight) left = i16(r.x2 - w);
  return i16(left + span_width(start, pos));
}

void TxtBox2DMulti::char_xy(i16 pos, i16* x, i16* y) const {
  const i16 line = line_of(pos);
  *x = x_in_line(line, pos);
  *y = i16(screen_rect().y1 + line * line_step());
}

void TxtBox2DMulti::caret_from_xy(i16 x, i16 y) {
  const Rect r = screen_rect();
  i32 line = line_step() > 0 ? (y - r.y1) / line_step() : 0;
  if (line >= line_count_) line = line_count_ - 1;
  if (line < 0) line = 0;
  const i16 start = line_start(i16(line));
  caret = line_end(i16(line));
  while (caret > start && x < x_in_line(i16(line), caret)) --caret;
}

// ---- input ------------------------------------------------------------------

i32 TxtBox2DMulti::keyboard_step(u8 allow_escape_clear) {
  u32 key;
  u16 shift;
  if (!focused || !next_key(&key, &shift)) return 0;
  if (key >= 32 && key <= 255) {
    replace_selection(char(key));
    return i32(key);
  }
  // Enter keeps the focus here and asks for a newline, unlike in the single-line field, where it
  // ends the editing.
  if (key == txt_key::kEnter) {
    if (line_count_ < max_lines - 1) replace_selection('\n');
    return i32(key);
  }
  if (key == txt_key::kUp || key == txt_key::kDown) {
    // To the same column of the line above or below, or its end.
    const i16 line = line_of(caret), column = i16(caret - line_start(line));
    const i16 to = i16(key == txt_key::kUp ? line - 1 : line + 1);
    // The column counts characters, not pixels. Column 3 moved to a line spanning 0..2 lands at 2.
    // On the first or last line the caret may have nowhere to go, yet without Shift the selection
    // still collapses.
    if (to >= 0 && to < line_count_) caret = std::min(i16(line_start(to) + column), line_end(to));
    if (shift == 0) anchor = caret;
    return i32(key);
  }
  bool changed;
  const i32 r = edit_key(key, shift, allow_escape_clear, &changed);
  // Drawing and caret movement read the stored starts, which could point past the end of a
  // shortened text.
  if (changed) break_lines();
  return r < 0 ? 0 : r;
}

// ---- drawing ----------------------------------------------------------------

void TxtBox2DMulti::paint(u8 show_text, u8 show_caret, u8 layer) {
  if (!text || !visible) return;
  if ((layer & 1) && layer != 7) return;
  const Rect r = screen_rect();
  clamp_caret();
  const i16 lh = font ? font->line_height : i16(0);

  if (show_text && (layer & 4) && font) {
    for (i16 i = 0; i < line_count_; ++i) {
      // A line is a slice of the buffer without its own terminator, so it is copied out to be
      // drawn as a string.
      const std::string line(text + line_start(i), size_t(line_end(i) - line_start(i)));
      font->put(x_in_line(i, line_start(i)), i16(r.y1 + i * line_step()), line.c_str(), colour, r.x2, 0,
                i16(colour_mode), i16(alpha_mode), i16(filter), r.fx, r.fy);
    }
  }
  if (!(layer & 2) || !focused) return;

  if (caret_shown() && show_caret) {
    i16 cx, cy;
    char_xy(caret, &cx, &cy);
    if (r.x1 <= cx && cx <= r.x2) view_2d.put_line(cx, cy, cx, i16(cy + lh - 1), caret_colour, caret_colour);
  }
  // The selection is underlined line by line.
  const i16 s = sel_start(), e = sel_end();
  for (i16 i = 0; s < e && i < line_count_; ++i) {
    const i16 from = std::max(s, line_start(i)), to = std::min(e, line_end(i));
    if (from >= to) continue;
    const i16 y = i16(r.y1 + i * line_step() + lh - 1);
    view_2d.put_line(x_in_line(i, from), y, x_in_line(i, to), y, caret_colour, caret_colour);
  }
}
