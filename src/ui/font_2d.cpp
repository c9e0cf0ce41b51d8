/*
 * Turns a texture holding a grid of characters into a font, then measures and draws text with it.
 * Font2D::init locks the texture, scan_glyph_grid shrinks each cell to its ink, and text_width and
 * put take their advances from the resulting glyph records. The right-aligned and centred calls
 * position the text and hand it to put. wrapped_height depends on a line count that text_width
 * leaves in a global shared by all fonts. The end of the file ties the interface's font objects to
 * a table and loads or releases them together.
 */
#include "ui/font_2d.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/engine_fonts.h"
#include "core/code_page.h"
#include "core/err.h"
#include "core/mem.h"
#include "core/misc.h"
#include "gfx/format_tables.h"
#include "gfx/sys3d.h"
#include "gfx/texture.h"
#include "gfx/texture_manager.h"
#include "platform/bytes.h"
#include "ui/seams/ui_help_seam.h"
#include "scene/view_2d.h"

// One count for every Font2D. text_width overwrites it, also when put calls it to test for
// truncation, so wrapped_height belongs straight after the measuring call.
i16 measured_line_count = 0;
bool keep_drawn_lines = false;
std::vector<DrawnLine> drawn_lines;
const void* drawing_owner = nullptr;
std::vector<DrawnBox> drawn_boxes;

void keep_drawn_box(i32 x1, i32 y1, i32 x2, i32 y2, size_t lines_before) {
  if (!keep_drawn_lines) return;
  // lines_before is capped at the lines held now, so a count taken before the list was shortened
  // cannot point past its end.
  drawn_boxes.push_back(
      {i16(x1), i16(y1), i16(x2), i16(y2), std::min(lines_before, drawn_lines.size()), drawing_owner});
}

namespace {

constexpr u32 kFont2dSpace = 32, kTab = 9, kLineFeed = 10;
constexpr u32 kCodeOne = 49, kCodeDot = 46;

// R(d x s); most text is drawn at scale 1.
inline i32 scaled(i32 d, float s) { return s == 1.0f ? d : Misc::round_to_int(double(d) * double(s)); }

// The alpha test of one pixel format; null: every pixel is ink.
using InkTest = bool (*)(const u8* pixel);
// Alpha sits in the highest bits of a little-endian pixel: byte 3 of four here, byte 1 of two in
// ink_a8r3g3b2, the top bit or top four bits in the other 16-bit formats.
bool ink_a8r8g8b8(const u8* p) { return p[3] != 0; }
bool ink_a1r5g5b5(const u8* p) { return (le::u16_at(p) & 0x8000) != 0; }
bool ink_a4r4g4b4(const u8* p) { return (le::u16_at(p) & 0xF000) != 0; }
bool ink_a8(const u8* p) { return p[0] != 0; }
bool ink_a8r3g3b2(const u8* p) { return p[1] != 0; }

InkTest ink_test(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8R8G8B8:
      return ink_a8r8g8b8;
    case D3DFMT_A1R5G5B5:
      return ink_a1r5g5b5;
    case D3DFMT_A4R4G4B4:
      return ink_a4r4g4b4;
    case D3DFMT_A8:
      return ink_a8;
    case D3DFMT_A8R3G3B2:
      return ink_a8r3g3b2;
    default:
      // Without a test the whole cell counts as ink, unless the caller asked for any_byte.
      return nullptr;
  }
}

// The cell-relative ink box of the cell at (cx, cy): the first and last rows
// holding ink, then the first and last columns holding ink between them. An
// empty cell shrinks to its bottom-right pixel.
struct CellScan {
  const u8* bits;
  i32 pitch;
  u32 bytes_per_pixel;
  InkTest ink;
  // Overrides the alpha test: a pixel is ink when one of its bytes is non-zero.
  bool any_byte;

  bool is_ink(i32 x, i32 y) const {
    const u8* p = bits + size_t(y) * size_t(pitch) + size_t(x) * bytes_per_pixel;
    if (any_byte) {
      for (u32 k = 0; k < bytes_per_pixel; ++k)
        if (p[k]) return true;
      return false;
    }
    return !ink || ink(p);
  }
  bool row_has_ink(i32 y, i32 left, i32 right) const {
    for (i32 x = left; x <= right; ++x)
      if (is_ink(x, y)) return true;
    return false;
  }
  bool column_has_ink(i32 x, i32 top, i32 bottom) const {
    for (i32 y = top; y <= bottom; ++y)
      if (is_ink(x, y)) return true;
    return false;
  }
  // Each side moves inward until it meets ink. In a blank 16 x 16 cell top runs past 15 and is set
  // back to 15, and the other sides end there too, so a box is never less than one pixel wide or
  // high.
  void box(i32 cx, i32 cy, i32 w, i32 h, i32& left, i32& top, i32& right, i32& bottom) const {
    left = 0, top = 0, right = w - 1, bottom = h - 1;
    i32 y = top;
    while (y <= bottom && !row_has_ink(cy + y, cx + left, cx + right)) ++y;
    top = y <= bottom ? y : bottom;
    y = bottom;
    while (y >= top && !row_has_ink(cy + y, cx + left, cx + right)) --y;
    bottom = y >= top ? y : top;
    i32 x = left;
    while (x <= right && !column_has_ink(cx + x, cy + top, cy + bottom)) ++x;
    left = x <= right ? x : right;
    x = right;
    while (x >= left && !column_has_ink(cx + x, cy + top, cy + bottom)) --x;
    right = x >= left ? x : left;
  }
};

// Walks the cells of the grid in code order over a texture `width` wide:
// a row ends after cells_per_row cells or where the next cell would pass
// the texture's edge. Calls visit(index, cx, cy) per cell.
template <class Visit>
void walk_cells(const GlyphGrid& g, u32 width, Visit visit) {
  // With cells 10 wide, gap 1 and a texture 64 wide, cx takes 1, 12, 23, 34 and 45; a cell at 56
  // would end past 64, so the row holds five cells even if cells_per_row is 16.
  i32 cx = g.gap, cy = g.gap, column = 0;
  for (i32 i = 0; i < g.count(); ++i) {
    if (!visit(i, cx, cy)) return;
    cx += g.gap + g.cell_width;
    if (cx + g.cell_width > i32(width) || column + 1 >= g.cells_per_row) {
      cx = g.gap;
      cy += g.gap + g.cell_height;
      column = 0;
    } else {
      ++column;
    }
  }
}

}  // namespace

i32 GlyphGrid::natural_width() const { return i32(cells_per_row) * (cell_width + gap); }

i32 GlyphGrid::natural_height() const {
  // Rounds up: 100 glyphs at 16 a row need (100 + 15) / 16 = 7 rows. The test avoids a division by
  // 0.
  const i32 rows = cells_per_row > 0 ? (count() + cells_per_row - 1) / cells_per_row : 0;
  return rows * (cell_height + gap);
}

// On false neither glyphs nor metrics has been written, as the checks all come first. glyphs needs
// room for grid.count() records.
bool scan_glyph_grid(const u8* bits, i32 pitch, D3DFORMAT format, u32 width, u32 height, const GlyphGrid& grid,
                     FontGlyph* glyphs, GlyphGridMetrics& metrics, bool any_byte) {
  if (grid.count() <= 0 || grid.cell_width <= 0 || grid.cell_height <= 0 || grid.gap < 0) return false;
  const InkTest ink = ink_test(format);
  const u32 bpp = d3d_format_bytes_per_pixel(format);
  any_byte = any_byte && bpp > 0;
  // With no ink test and any_byte off no pixel is read, so bits may be null.
  if ((ink || any_byte) && (!bits || pitch < 0 || i64(width) * bpp > i64(pitch))) return false;
  bool inside = true;
  // A dry walk that stops at the first cell leaving the texture, so the second walk reads no pixel
  // outside it.
  walk_cells(grid, width, [&](i32, i32 cx, i32 cy) {
    inside = i64(cx) + grid.cell_width <= i64(width) && i64(cy) + grid.cell_height <= i64(height);
    return inside;
  });
  if (!inside) return false;

  const CellScan scan{bits, pitch, bpp, ink, any_byte};
  metrics = GlyphGridMetrics{};
  // Both start at the opposite end of the cell, so the first glyph replaces them. A blank cell
  // counts too: its one pixel lies on the last row and takes lowest_bottom to cell_height - 1.
  i32 highest_top = grid.cell_height - 1, lowest_bottom = 0;
  walk_cells(grid, width, [&](i32 i, i32 cx, i32 cy) {
    i32 left, top, right, bottom;
    scan.box(cx, cy, grid.cell_width, grid.cell_height, left, top, right, bottom);
    FontGlyph& g = glyphs[i];
    g.top_offset = i16(top);
    g.tex_x1 = i16(cx + left), g.tex_y1 = i16(cy + top);
    g.tex_x2 = i16(cx + right), g.tex_y2 = i16(cy + bottom);
    // The corners are inclusive, hence the + 1: ink in columns 2 to 8 is 7 wide.
    g.width = i16(right - left + 1);
    g.height = i16(bottom - top + 1);
    g.code = u32(grid.first_code) + u32(i);
    metrics.max_width = std::max(metrics.max_width, g.width);
    metrics.max_height = std::max(metrics.max_height, g.height);
    highest_top = std::min(highest_top, top);
    lowest_bottom = std::max(lowest_bottom, bottom);
    return true;
  });
  metrics.highest_top = i16(highest_top);
  metrics.lowest_bottom = i16(lowest_bottom);
  return true;
}

// ---- loading ----------------------------------------------------------------

bool Font2D::init(const char* texture_name, i16 cell_width, i16 cell_height, i16 cells_per_row, u16 first, u16 last,
                  i16 gap, i16 letter_spacing, i16 trim, i16) {
  if (loaded) release();
  texture = texture_manager.get_texture(texture_name, TextureManager::kKind2D, 0, 0);
  texture_manager.wait_all_reads();
  std::snprintf(name, sizeof name, "%s", texture_name);
  if (!texture || !texture->is_loaded()) err.fatal("Warning! Cannot initialize font \"%s\"!", texture_name);

  const GlyphGrid grid{cell_width, cell_height, cells_per_row, first, last, gap};
  first_code = first;
  last_code = last;
  glyph_count = i16(std::max(grid.count(), 0));
  // At least one record is allocated, so an empty code range does not ask for zero bytes;
  // scan_glyph_grid then refuses the grid.
  glyphs = static_cast<FontGlyph*>(MEM_ADD_CLEAR(u32(sizeof(FontGlyph)) * u32(std::max<i32>(glyph_count, 1))));

  IDirect3DTexture9* d3d = nullptr;
  D3DSURFACE_DESC desc{};
  D3DLOCKED_RECT locked{};
  HRESULT hr = texture->base_texture->QueryInterface(IID_IDirect3DTexture9, reinterpret_cast<void**>(&d3d));
  if (SUCCEEDED(hr)) hr = d3d->GetLevelDesc(0, &desc);
  if (SUCCEEDED(hr)) hr = d3d->LockRect(0, &locked, nullptr, D3DLOCK_READONLY);
  if (FAILED(hr)) {
    if (d3d) d3d->Release();
    err.assert_failed(Sys3D::error_text(hr), __FILE__, __LINE__);
  }

  GlyphGridMetrics m;
  const bool scanned = scan_glyph_grid(static_cast<const u8*>(locked.pBits), locked.Pitch, desc.Format, desc.Width,
                                       desc.Height, grid, glyphs, m);
  // The lock and the extra interface reference are given back before a failed scan is reported.
  d3d->UnlockRect(0);
  d3d->Release();
  if (!scanned)
    err.fatal("Warning! Cannot initialize font \"%s\"! Its texture is %ux%u; the glyph grid needs %dx%d.", texture_name,
              unsigned(desc.Width), unsigned(desc.Height), grid.natural_width(), grid.natural_height());

  max_width = m.max_width;
  max_height = m.max_height;
  ink_height = i16(m.lowest_bottom - m.highest_top + 1);
  // Offsets become relative to the highest ink in the font, so y in put is the row where the
  // highest glyph starts. With highest_top 3 and lowest_bottom 16, a top of 7 becomes 4 and
  // ink_height is 14.
  for (i32 i = 0; i < glyph_count; ++i) glyphs[i].top_offset = i16(glyphs[i].top_offset - m.highest_top);
  line_height = max_height;
  // A replaced texture may lack "1" or "."; the space then takes half the
  // widest glyph, and the dots the space width (dot_width).
  const FontGlyph* one = glyph(kCodeOne);
  // Taken before the trim below, so the space keeps the untrimmed width of "1".
  space_width = one ? one->width : i16(max_width / 2);
  spacing = letter_spacing;
  width_trim = trim;
  // The trim changes width alone; tex_x1 to tex_x2 still cover the full ink, and max_width stays
  // untrimmed. A width that drops to 0 or less makes glyph() report the character as missing.
  if (width_trim != 0)
    for (i32 i = 0; i < glyph_count; ++i) glyphs[i].width = i16(glyphs[i].width - width_trim);
  loaded = 1;
  return true;
}

// The pointers are cleared as they are given back, so a second call frees nothing twice.
int Font2D::release() {
  if (glyphs) MEM_DEL(glyphs);
  glyphs = nullptr;
  glyph_count = 0;
  if (texture) texture_manager.release_texture(texture);
  texture = nullptr;
  loaded = 0;
  return 1;
}

// ---- measures ---------------------------------------------------------------

const FontGlyph* Font2D::glyph(u32 code) const {
  // The range test must come first, since code - first_code indexes the array directly.
  if (code < first_code || code > last_code || !glyphs) return nullptr;
  const FontGlyph& g = glyphs[code - first_code];
  return g.width > 0 ? &g : nullptr;
}

i16 Font2D::char_width(float scale) const { return i16(scaled(space_width, scale)); }
i16 Font2D::height(float scale) const { return i16(scaled(line_height, scale)); }

i16 Font2D::dot_width(float h_scale) const {
  const FontGlyph* dot = glyph(kCodeDot);
  return i16(scaled(dot ? dot->width : space_width, h_scale) + scaled(spacing, h_scale));
}

// Returns the widest line. x is the current line including the spacing after its last character;
// word is the part since the last space or tab, which moves down on a wrap. With wrap_width 20,
// spacing 1, spaces 5 and letters 6 wide, c takes "ab cd" to x 27. The next pass finds 26 over 20,
// sets x to 7 (c and its spacing) and lines to 2, and the result is 20.
i16 Font2D::text_width(const char* text, i16 max_chars, i16 wrap_width, i16 upper_case, float scale) const {
  if (!loaded || !text) return 0;
  const i32 sp = scaled(spacing, scale), sw = scaled(space_width, scale);
  const i32 limit = max_chars < 0 ? i32(CharPtr(text).length()) : max_chars;
  i32 x = 0, word = 0, widest = 0, lines = 1, i = 1;
  u32 previous = 0;
  for (CharPtr p(text); p.get() != 0 && i <= limit; p.next()) {
    u32 ch = p.get();
    if (upper_case == 1) ch = CharPtr::to_upper(ch);
    if (wrap_width != 0 && x - sp > wrap_width) {
      widest = wrap_width;
      x = word;
      ++lines;
    }
    if (ch == kLineFeed) {
      widest = std::max(widest, x);
      x = 0;
      word = 0;
      ++lines;
    } else {
      if (ch == kFont2dSpace) {
        x += sw;
        word = 0;
      } else if (ch == kTab) {
        x += 8 * sw;
        word = 0;
      } else {
        const FontGlyph* g = glyph(ch);
        const i32 w = g ? scaled(g->width, scale) : sw;
        x += w;
        word += w;
      }
      if (wrap_width != 0 && word > wrap_width) {
        x -= word - wrap_width;
        word = wrap_width;
      } else if (word > 0) {
        word += sp;
      }
    }
    ++i;
    x += sp;
    previous = ch;
  }
  // The loop tests for a wrap before adding a character, so the last one is tested here.
  if (wrap_width != 0 && x - sp > wrap_width) {
    widest = wrap_width;
    x = word;
    ++lines;
  }
  x -= sp;
  // A final line feed opens no line of its own: "a" and a line feed count as 1.
  if (previous == kLineFeed) --lines;
  measured_line_count = i16(lines);
  return i16(std::max(widest, x));
}

i16 Font2D::wrapped_height(i16 line_spacing, float scale) const {
  const i32 lines = measured_line_count;
  // Spacing goes between lines only: 3 lines of 12 with line_spacing 2 give 36 + 4 = 40.
  return i16(scaled(line_height, scale) * lines + (lines - 1) * scaled(line_spacing, scale));
}

// ---- one line ---------------------------------------------------------------

i16 Font2D::put(i16 x0, i16 y, const char* text, ColorRGBA colour, i16 right, i16 upper_case, i16 colour_mode,
                i16 alpha_mode, i16 filter, float h_scale, float v_scale) {
  if (!loaded || !text) return x0;
  const i32 sp = scaled(spacing, h_scale), sw = scaled(space_width, h_scale);
  const i32 screen_w = view_2d.width;
  const i32 n = i32(CharPtr(text).length());
  bool truncate = false;
  i32 limit = right, cut = 0;
  // A right edge on the screen shortens long text with dots; any other value, such as -1, just
  // stops the text at the screen's edge.
  if (right >= 0 && right <= screen_w - 1) {
    if (text_width(text, -1, 0, upper_case, h_scale) > right - x0 + 1) {
      truncate = true;
      // Keeps room for three dots: with right 199 and dot_width 4, cut is 187, so a glyph 8 wide
      // still fits at x 180 but not at 181.
      cut = std::max(0, right - 3 * dot_width(h_scale));
    }
  } else {
    limit = screen_w - 1;
  }

  const i32 start = x0;
  i32 x = x0, count = 0;
  bool overflowed = false;
  for (CharPtr p(text); p.get() != 0 && count < n && x <= limit; p.next(), ++count) {
    u32 ch = p.get();
    if (upper_case == 1) ch = CharPtr::to_upper(ch);
    const FontGlyph* g = glyph(ch);
    if (truncate) {
      if (x > cut) {
        overflowed = true;
        break;
      }
      if ((g || ch == kFont2dSpace) && x + (g ? scaled(g->width, h_scale) : sw) - 1 > cut) {
        overflowed = true;
        break;
      }
    }
    if (ch == kFont2dSpace) {
      if (x + sw - 1 > limit) break;
      x += sw;
    } else if (g) {
      const i32 gw = scaled(g->width, h_scale), gh = scaled(g->height, v_scale);
      const i32 gy = y + scaled(g->top_offset, v_scale);
      if (x + gw - 1 > limit) break;
      // A narrow glyph can round to 0 at a small scale; it is not drawn, but the spacing below
      // still applies.
      if (gw > 0) {
        view_2d.put_quad(i16(x), i16(gy), i16(x + gw - 1), i16(gy + gh - 1), colour, texture, colour_mode, alpha_mode,
                         filter, g->tex_x1, g->tex_y1, g->tex_x2, g->tex_y2, 0, 3, 0);
        x += gw;
      }
    } else {
      // A character without a glyph advances by the same width text_width gives it. This is a
      // single line, so a line feed does not move down here.
      x += ch == kTab ? 8 * sw : sw;
    }
    x += sp;
  }
  // Includes the spacing after the last character. For shortened text this is the end before the
  // dots, while the kept line's x2 is moved to the end of the dots.
  const i16 result = i16(x - 1);
  const bool keeping = keep_drawn_lines;
  if (keeping && x > start)
    drawn_lines.push_back(
        {this, i16(start), i16(y), result, i16(y + scaled(line_height, v_scale) - 1), right, colour, overflowed, text});
  if (overflowed) {
    keep_drawn_lines = false;  // the dots belong to the line just kept
    // Passing -1 as right turns truncation off, so the nested call cannot add dots again.
    const i16 end_dots =
        put(i16(x), y, "...", colour, -1, upper_case, colour_mode, alpha_mode, filter, h_scale, v_scale);
    keep_drawn_lines = keeping;
    if (keeping && !drawn_lines.empty()) drawn_lines.back().x2 = end_dots;
    // The full text of a shortened line goes to the help seam with the line's rectangle, widened
    // when the dots pass right.
    ui_help_seam().set_help_text(i16(start), y, std::max(right, end_dots), i16(y + scaled(line_height, v_scale)), text,
                                 "", -1, -1);
  }
  return result;
}

i16 Font2D::put_right(i16 x_right, i16 y, const char* text, ColorRGBA colour, i16 upper_case, i16 colour_mode,
                      i16 alpha_mode, i16 filter, float h_scale, float v_scale) {
  const i32 w = text_width(text, -1, 0, upper_case, h_scale);
  // With x_right 100 and a width of 30, x is 71 and the text fills 71 to 100. The test in put is a
  // strict >, so this exact fit gets no dots.
  const i16 x = i16(x_right - w + 1);
  put(x, y, text, colour, x_right, upper_case, colour_mode, alpha_mode, filter, h_scale, v_scale);
  // This is the left edge, where put returns the right end.
  return x;
}

i16 Font2D::put_centre(i16 x1, i16 y1, i16 x2, i16 y2, const char* text, ColorRGBA colour, i16 upper_case,
                       i16 colour_mode, i16 alpha_mode, i16 filter, float h_scale, float v_scale) {
  const i32 w = text_width(text, -1, 0, upper_case, h_scale);
  i32 x = x1 + ((x2 - x1 + 1) - w) / 2;
  const i32 y = y1 + ((y2 - y1 + 1) - scaled(line_height, v_scale)) / 2;
  // Text wider than the box starts at its left edge and is left to put to shorten at x2.
  if (x < x1) x = x1;
  if (x < 0) x = 0;
  return put(i16(x), i16(y), text, colour, x2, upper_case, colour_mode, alpha_mode, filter, h_scale, v_scale);
}

i16 Font2D::put_vcentre(i16 x, i16 y1, i16 y2, const char* text, ColorRGBA colour, i16 right, i16 upper_case,
                        i16 colour_mode, i16 alpha_mode, i16 filter, float h_scale, float v_scale) {
  // Centres by ink_height, the span of the whole font's ink, where put_centre uses line_height,
  // the tallest single glyph. For rows 10 to 29 and an ink_height of 12, y is 28 / 2 = 14, which
  // leaves 4 rows on each side.
  const i32 y = (y1 + y2 - scaled(ink_height, v_scale) + 1) / 2;
  return put(x, i16(y), text, colour, right, upper_case, colour_mode, alpha_mode, filter, h_scale, v_scale);
}

i16 Font2D::put_glyph(i16 x, i16 y, u16 code, ColorRGBA colour, i16 colour_mode, i16 alpha_mode, i16 filter,
                      i16 rotation, i16 x2, i16 y2) {
  // Draws at y as given, without adding top_offset. An unloaded font or a missing glyph draws
  // nothing, and the result is 0 either way.
  if (const FontGlyph* g = loaded ? glyph(code) : nullptr)
    view_2d.put_texture(x, y, texture, colour, colour_mode, alpha_mode, filter, g->tex_x1, g->tex_y1, g->tex_x2,
                        g->tex_y2, rotation, x2, y2, 0);
  return 0;
}

// ---- the interface's fonts ----------------------------------------------------

Font2D font_futura_12_bold_outline, font_futura_14_bold, font_cc_large, font_verdana_10, font_verdana_10_bold,
    font_verdana_10_outline, font_verdana_10_bold_outline, font_verdana_10_outline_shadow,
    font_verdana_10_bold_outline_shadow, font_verdana_12, font_verdana_12_bold, font_verdana_12_bold_outline,
    font_verdana_12_bold_outline_shadow, font_futura_xblk_12_digits, font_futura_xblk_20_digits, font_zapf_chancery_20,
    font_square721_14, font_poster_bodoni_20, font_impact_20, font_glass_gauge_14, font_blacklight_20,
    font_baker_signet_14;

namespace {
// A row from the engine start's entry for the same index.
constexpr FontTableRow font_row(Font2D* font, int i) {
  const FontSpec& s = engine_fonts[i];
  return {font,
          s.name,
          i16(s.size1),
          i16(s.size2),
          i16(s.third),
          u16(s.first_char),
          u16(s.last_char),
          i16(s.switches[0]),
          i16(s.switches[1]),
          i16(s.switches[2])};
}
// Stops the build when the two font counts drift apart, since font_row indexes engine_fonts with
// this table's numbers.
static_assert(kFontCount == kEngineFontCount);
}  // namespace

// A row's position is the index font_global takes, and its number picks the engine_fonts entry;
// keep the two equal when adding or moving rows, or a font loads under another's index.
const FontTableRow font_table[kFontCount] = {
    font_row(&font_futura_12_bold_outline, 0),
    font_row(&font_futura_14_bold, 1),
    font_row(&font_cc_large, 2),
    font_row(&font_verdana_10, 3),
    font_row(&font_verdana_10_bold, 4),
    font_row(&font_verdana_10_outline, 5),
    font_row(&font_verdana_10_bold_outline, 6),
    font_row(&font_verdana_10_outline_shadow, 7),
    font_row(&font_verdana_10_bold_outline_shadow, 8),
    font_row(&font_verdana_12, 9),
    font_row(&font_verdana_12_bold, 10),
    font_row(&font_verdana_12_bold_outline, 11),
    font_row(&font_verdana_12_bold_outline_shadow, 12),
    font_row(&font_futura_xblk_12_digits, 13),
    font_row(&font_futura_xblk_20_digits, 14),
    font_row(&font_zapf_chancery_20, 15),
    font_row(&font_square721_14, 16),
    font_row(&font_poster_bodoni_20, 17),
    font_row(&font_impact_20, 18),
    font_row(&font_glass_gauge_14, 19),
    font_row(&font_blacklight_20, 20),
    font_row(&font_baker_signet_14, 21),
};

Font2D* font_global(int index) { return index >= 0 && index < kFontCount ? font_table[index].font : nullptr; }

bool init_font(int index, const char* texture_name, i16 cell_width, i16 cell_height, i16 cells_per_row, u16 first_code,
               u16 last_code, i16 gap, i16 spacing, i16 width_trim, i16 ignored) {
  Font2D* f = font_global(index);
  // An index outside the table gives false before anything is loaded.
  return f && f->init(texture_name, cell_width, cell_height, cells_per_row, first_code, last_code, gap, spacing,
                      width_trim, ignored);
}

void init_all_fonts() {
  // This can run again, because init releases a loaded font first.
  for (const FontTableRow& r : font_table)
    r.font->init(r.texture, r.cell_width, r.cell_height, r.cells_per_row, r.first_code, r.last_code, r.gap, r.spacing,
                 r.width_trim);
}

void release_all_fonts() {
  // The Font2D objects stay; with loaded at 0, text_width, put and put_glyph return without
  // measuring or drawing.
  for (const FontTableRow& r : font_table) r.font->release();
}
