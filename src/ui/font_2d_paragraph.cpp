// Paragraph layout: text wrapped into a rectangle. put_paragraph scans ahead
// word by word and draws glyph by glyph behind the scan (scrolling by line,
// revealing glyph by glyph, highlight markup, paging); put_paragraph_vcentre
// measures the block once, then draws it line by line through put, centred
// vertically. The two break lines by slightly different rules, and callers
// size their boxes by each, so each keeps its own.
#include <algorithm>
#include <cstring>

#include "core/code_page.h"
#include "core/misc.h"
#include "ui/font_2d.h"
#include "scene/view_2d.h"

i16 paragraph_line_count = 0;
const char* paragraph_rest = nullptr;
std::vector<DroppedText> dropped_texts;

namespace {

constexpr u32 kFont2dParagraphSpace = 32, kFont2dParagraphTab = 9, kFont2dParagraphLineFeed = 10, kEndOfText = 26;

inline i32 font_2d_paragraph_scaled(i32 d, float s) {
  return s == 1.0f ? d : Misc::round_to_int(double(d) * double(s));
}

inline bool ends_text(u32 ch) { return ch == 0 || ch == kEndOfText; }

// Text left when a box is full: kept for the layout check unless it is only
// blanks and line breaks.
void keep_dropped(const Font2D* font, i32 x1, i32 y1, i32 x2, i32 y2, const char* rest) {
  if (!keep_drawn_lines || !rest) return;
  const char* p = rest;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
  if (ends_text(u8(*p))) return;
  std::string words(p, strnlen(p, 40));
  dropped_texts.push_back({font, i16(x1), i16(y1), i16(x2), i16(y2), std::move(words)});
}

}  // namespace

// A glyph of a paragraph joins the kept line of its row, or starts one.
void Font2D::keep_paragraph_glyph(u32 code, i32 x1, i32 y, i32 x2, ColorRGBA colour) const {
  const i16 bottom = i16(y + line_height - 1);
  if (drawn_lines.empty() || drawn_lines.back().font != this || drawn_lines.back().y1 != y ||
      drawn_lines.back().x2 >= x1 || drawn_lines.back().right != -2)
    drawn_lines.push_back({this, i16(x1), i16(y), i16(x2), bottom, -2, colour, false, {}});
  DrawnLine& l = drawn_lines.back();
  if (x1 > l.x2 + 2 && !l.text.empty()) l.text += ' ';
  l.x2 = i16(x2);
  l.text += code < 128 ? char(code) : '?';
}

i16 Font2D::put_paragraph(i16 x1, i16 y1, i16 x2, i16 y2, const char* text, ColorRGBA colour, i16 line_spacing,
                          i16 first_line, i16 draw, i16 colour_mode, i16 alpha_mode, i16 filter, float sx, float sy,
                          i8 markup, i16 max_glyphs) {
  const i32 lh = font_2d_paragraph_scaled(line_height, sy);
  if (!loaded || !text) return 0;
  if (y1 + lh - 1 > y2) {
    if (draw != 0 && first_line <= 1) keep_dropped(this, x1, y1, x2, y2, text);
    return 0;
  }
  const i32 sp = font_2d_paragraph_scaled(spacing, sx), sw = font_2d_paragraph_scaled(space_width, sx);
  const i32 step = font_2d_paragraph_scaled(line_height + line_spacing, sy);

  CharPtr scan(text), pen(text);
  i32 x = x1, word_x = x1, y = y1;
  i32 line = 0;
  paragraph_line_count = 0;
  if (draw != 0 && !(0 <= x1 && x1 <= x2 && x2 < view_2d.width && 0 <= y1 && y1 <= y2 && y2 < view_2d.height)) {
    keep_dropped(this, x1, y1, x2, y2, text);
    return 0;
  }

  i32 glyphs_seen = 1, markup_count = 0;
  ColorRGBA current = colour;
  bool flush = false;
  const i32 visible_from = first_line - 1;

  for (;;) {
    if (flush) {
      // Draw the pending word (and the separator it carries) behind the scan.
      x = word_x;
      for (u32 c; pen < scan.address() && !ends_text(c = pen.get()); pen.next(), x += sp) {
        if (markup == 1 && c == '_') {
          ++markup_count;
          current = kHighlight;
          continue;
        }
        if (markup_count == 2) {
          current = colour;
          markup_count = 0;
        }
        if (c == kFont2dParagraphSpace || c == kFont2dParagraphTab) {
          x += c == kFont2dParagraphSpace ? sw : 8 * sw;
          if (x - 1 > x2) break;
        } else if (const FontGlyph* g = glyph(c)) {
          const i32 gw = font_2d_paragraph_scaled(g->width, sx);
          if (x2 >= 0 && x + gw - 1 > x2) break;
          if (gw > 0) {
            if (draw != 0 && line >= visible_from) {
              if (max_glyphs == -1 || glyphs_seen <= max_glyphs) {
                const i32 gh = font_2d_paragraph_scaled(g->height, sy),
                          gy = y + font_2d_paragraph_scaled(g->top_offset, sy);
                view_2d.put_quad(i16(x), i16(gy), i16(x + gw - 1), i16(gy + gh - 1), current, texture, colour_mode,
                                 alpha_mode, filter, g->tex_x1, g->tex_y1, g->tex_x2, g->tex_y2, 0, 3, 0);
                if (keep_drawn_lines) keep_paragraph_glyph(c, x, y, x + gw - 1, current);
              }
              ++glyphs_seen;
            }
            x += gw;
          }
        }
      }
      // Line end.
      if (scan.get() == kFont2dParagraphLineFeed) {
        if (line >= visible_from) {
          y += step;
          if (y + lh - 1 > y2) break;
        }
        x = x1;
        scan.next();
        ++line;
      }
      if (ends_text(scan.get())) break;
      pen = scan;
      word_x = x;
      flush = false;
    }

    const u32 ch = scan.get();
    if (ch == kFont2dParagraphSpace || ch == kFont2dParagraphTab || ch == kFont2dParagraphLineFeed || ends_text(ch)) {
      flush = true;
    } else {
      const FontGlyph* g = glyph(ch);
      x += (g ? font_2d_paragraph_scaled(g->width, sx) : sw) + sp;
      if (x - 1 - sp > x2) {
        if (word_x <= x1) {
          // The word fills the whole line: what fits stays, the rest goes on
          // in the next line; not even one character fitting ends the layout.
          if (pen == scan.address()) break;
          flush = true;
          continue;
        }
        if (line >= visible_from) {
          y += step;
          if (y + lh - 1 > y2) break;
        }
        x -= word_x - x1;
        word_x = x1;
        ++line;
      }
    }
    if (const u32 c = scan.get(); !ends_text(c) && c != kFont2dParagraphLineFeed) scan.next();
  }

  // A whole text drawn from its first line that did not end is cut short;
  // a scrolled or revealing draw shows a part on purpose.
  if (draw != 0 && first_line <= 1 && max_glyphs == -1) keep_dropped(this, x1, y1, x2, y2, pen.address());
  // Paging always moves on: a layout that took nothing still passes one
  // character (but never the end of the text).
  paragraph_rest = pen == text ? CharPtr(text).next().address() : pen.address();
  paragraph_line_count = i16(line + 1);
  return 1;
}

void Font2D::measure_paragraph(i16 x1, i16 y1, i16 x2, i16 y2, const char* text, i16 line_spacing, u16* total_lines,
                               u16* first_page_lines, float sx, float sy) {
  u16 total = 0, first = 0;
  for (CharPtr t(text); text && !ends_text(t.get()); t = paragraph_rest) {
    // A rectangle lower than one line lays nothing out: stop at once.
    if (!put_paragraph(x1, y1, x2, y2, t.address(), ColorRGBA(255, 255, 255, 255), line_spacing, 1, 0, 1, 2, 0, sx, sy,
                       0, -1))
      break;
    if (first == 0) first = u16(paragraph_line_count);
    total = u16(total + paragraph_line_count);
  }
  if (total_lines) *total_lines = total;
  if (first_page_lines) *first_page_lines = first;
}

i32 Font2D::vcentre_pass(bool drawing, i32 y, i16 x1, i16 x2, i16 y2, const char* text, ColorRGBA colour,
                         i16 line_spacing, i16 upper_case, i16 colour_mode, i16 alpha_mode, i16 filter, float sx,
                         float sy, i8 alignment) {
  const i32 sp = font_2d_paragraph_scaled(spacing, sx), sw = font_2d_paragraph_scaled(space_width, sx);
  const i32 step = font_2d_paragraph_scaled(line_height + line_spacing, sy),
            lh = font_2d_paragraph_scaled(line_height, sy);
  const i32 top = y;
  const char* line_start = text;
  const char* word_end = nullptr;
  const char* break_at = nullptr;
  i32 x = x1, word_end_x = 0, break_x = 0;
  bool after_space = false;

  auto put_aligned = [&](const char* line, i32 end_x) {
    switch (alignment) {
      case 1:
        put(x1, i16(y), line, colour, x2, upper_case, colour_mode, alpha_mode, filter, sx, sy);
        break;
      case 2:
        put(i16(x1 + (x2 - end_x) / 2), i16(y), line, colour, x2, upper_case, colour_mode, alpha_mode, filter, sx, sy);
        break;
      case 3:
        put_right(x2, i16(y), line, colour, upper_case, colour_mode, alpha_mode, filter, sx, sy);
        break;
      default:
        break;
    }
  };
  // The line up to its last whole word, cut to the buffer.
  auto output = [&] {
    if (!drawing || !line_start) return;
    char buffer[kLineBuffer];
    const char* end = word_end ? word_end : line_start;
    const size_t n = std::min<size_t>(size_t(std::max<std::ptrdiff_t>(end - line_start, 0)), kLineBuffer - 1);
    std::memcpy(buffer, line_start, n);
    buffer[n] = 0;
    put_aligned(buffer, word_end ? word_end_x : x);
  };
  // False when the next line no longer fits.
  auto new_line = [&] {
    line_start = word_end = break_at = nullptr;
    y += step;
    x = x1;
    after_space = false;
    return y + lh <= y2;
  };
  // The box is full: what is left is dropped.
  auto full = [&](const char* rest) {
    if (drawing) keep_dropped(this, x1, top, x2, y2, rest);
    return y;
  };
  auto mark_word_end = [&](const char* here) {
    if (!after_space && line_start) {
      word_end = here;
      word_end_x = x;
    }
  };

  for (CharPtr p(text);; p.next()) {
    const char* here = p.address();
    u32 ch = p.get();
    if (upper_case == 1) ch = CharPtr::to_upper(ch);
    if (ch == 0) {
      if (!line_start)
        y -= step;  // the text ended with a line break: no empty last line
      else if (drawing)
        put_aligned(line_start, x);
      return y;
    }
    if (ch == kFont2dParagraphLineFeed) {
      mark_word_end(here);
      output();
      if (!new_line()) return full(here + 1);
    } else if (ch == kFont2dParagraphSpace) {
      mark_word_end(here);
      if (x + sw > x2) {
        break_at = here;
        break_x = x;
        output();
        if (!new_line()) return full(here + 1);
      } else if (line_start) {
        x += sw + sp;
        break_at = here;
        break_x = x;
        after_space = true;
      }
    } else {
      const FontGlyph* g = glyph(ch);
      const i32 w = g ? font_2d_paragraph_scaled(g->width, sx) : ch == kFont2dParagraphTab ? 8 * sw : sw;
      if (!line_start) line_start = here;
      if (x + w > x2) {
        if (!word_end) {
          word_end = here;
          word_end_x = x;
        }
        if (!break_at) {
          break_at = here;
          break_x = x;
        } else {
          break_at = CharPtr(break_at).next().address();
        }
        output();
        const char* next_start = break_at;
        const i32 carried = x - break_x;
        if (!new_line()) return full(next_start);
        x = x1 + carried;
        line_start = next_start;
      }
      x += w + sp;
      after_space = false;
    }
  }
}

void Font2D::put_paragraph_vcentre(i16 x1, i16 y1, i16 x2, i16 y2, const char* text, ColorRGBA colour, i16 line_spacing,
                                   i16 upper_case, i16 colour_mode, i16 alpha_mode, i16 filter, float sx, float sy,
                                   i8 alignment) {
  if (!loaded || !text) return;
  const i32 y_end = vcentre_pass(false, y1, x1, x2, y2, text, colour, line_spacing, upper_case, colour_mode, alpha_mode,
                                 filter, sx, sy, alignment);
  i32 y = y1 + ((y2 + 1 - y_end) - font_2d_paragraph_scaled(ink_height, sy)) / 2;
  if (y < y1) y = y1;
  vcentre_pass(true, y, x1, x2, y2, text, colour, line_spacing, upper_case, colour_mode, alpha_mode, filter, sx, sy,
               alignment);
}
