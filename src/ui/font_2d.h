#pragma once
// Font2D: a proportional bitmap font. One texture holds the glyphs of a
// range of character codes in a grid of equal cells; at load the font reads
// the texture's pixels and finds the inked rectangle of every glyph, so text
// is packed tightly whatever the cell size. Text is measured from those
// rectangles and drawn glyph by glyph as textured quads of `view_2d`.
//
// Characters are walked through the code page (CharPtr). Three codes mean
// the same everywhere: 32 advances by the space width, 9 by eight of them,
// and 10 ends a line where lines exist. A code without a glyph advances by
// the space width and draws nothing.
//
// Every distance d is scaled per call as R(d x scale), R rounding halves away
// from zero; horizontal distances take the horizontal scale, vertical ones
// the vertical scale. Screen coordinates are those of `view_2d`.
//
// The 22 fonts of the interface are globals, loaded at start-up from the
// table `font_table` and released at shutdown. Main thread only.
#include "gfx/color_rgba.h"
#include "platform/gfx/d3d9_types.h"
#include "platform/types.h"

#include <cstdint>
#include <string>
#include <vector>

class Texture;

struct FontGlyph {
  i16 top_offset;                      // ink top below the font's highest ink top
  i16 tex_x1, tex_y1, tex_x2, tex_y2;  // inked texels, inclusive
  i16 width;                           // tex_x2 - tex_x1 + 1 - width_trim
  i16 height;                          // tex_y2 - tex_y1 + 1
  u32 code;
};

// The ink metrics of a glyph grid, as the scan of a texture finds them.
struct GlyphGridMetrics {
  i16 max_width = 0, max_height = 0;
  i16 highest_top = 0, lowest_bottom = 0;
};

// The geometry of a glyph grid: cells of cell_width x cell_height with a
// gap before every cell and every row, cells_per_row cells a row, codes
// first_code to last_code in order.
struct GlyphGrid {
  i16 cell_width, cell_height, cells_per_row;
  u16 first_code, last_code;
  i16 gap;
  i32 count() const { return i32(last_code) - i32(first_code) + 1; }
  // The texture size the cells need when every row holds cells_per_row.
  i32 natural_width() const;
  i32 natural_height() const;
};

// Finds the ink box of every cell of the grid in a locked level of
// width x height pixels of `format` (pitch bytes a row) and fills `glyphs`
// (grid.count() records, top_offset still relative to the cell). A pixel is
// ink when its alpha is not zero; formats without a readable alpha count
// every pixel as ink. With `any_byte`, a pixel of a known size is ink when
// any of its bytes is not zero instead (the fonts never load that way).
// False, with nothing read, when a cell would lie outside the level.
bool scan_glyph_grid(const u8* bits, i32 pitch, D3DFORMAT format, u32 width, u32 height, const GlyphGrid& grid,
                     FontGlyph* glyphs, GlyphGridMetrics& metrics, bool any_byte = false);

class Font2D {
 public:
  static constexpr int kNameSize = 37;  // 36 characters and a zero
  // The colour of "_word_" with markup on.
  static constexpr ColorRGBA kHighlight{255, 204, 0, 255};
  // Bytes of one line of put_paragraph_vcentre.
  static constexpr int kLineBuffer = 512;

  Font2D() = default;
  // Release is explicit: the globals outlive the texture manager.
  ~Font2D() = default;
  Font2D(const Font2D&) = delete;
  Font2D& operator=(const Font2D&) = delete;

  // Loads the glyph texture and measures every glyph. A texture that cannot
  // be had, or that is smaller than the grid needs, is a fatal report.
  bool init(const char* texture_name, i16 cell_width, i16 cell_height, i16 cells_per_row, u16 first_code, u16 last_code,
            i16 gap, i16 spacing, i16 width_trim, i16 ignored = 0);
  int release();

  // The glyph of a code, or null outside the range or for a glyph of no width.
  const FontGlyph* glyph(u32 code) const;
  i16 char_width(float scale) const;
  i16 height(float scale) const;

  // Width in pixels; max_chars < 0 measures the whole text, wrap_width 0
  // never wraps, upper_case 1 measures capitals. Sets measured_line_count.
  i16 text_width(const char* text, i16 max_chars = -1, i16 wrap_width = 0, i16 upper_case = 0,
                 float scale = 1.0f) const;
  // The height of the lines counted by the last text_width.
  i16 wrapped_height(i16 line_spacing, float scale = 1.0f) const;

  // One line at (x, y) up to the column `right` (-1 or any column off the
  // screen: the screen's edge, never cut). A line that does not fit ends in
  // "..." and offers its whole text as hover help. The last column used.
  i16 put(i16 x, i16 y, const char* text, ColorRGBA colour, i16 right = -1, i16 upper_case = 0, i16 colour_mode = 1,
          i16 alpha_mode = 2, i16 filter = 0, float h_scale = 1.0f, float v_scale = 1.0f);
  // Ending at x_right; the start column.
  i16 put_right(i16 x_right, i16 y, const char* text, ColorRGBA colour, i16 upper_case = 0, i16 colour_mode = 1,
                i16 alpha_mode = 2, i16 filter = 0, float h_scale = 1.0f, float v_scale = 1.0f);
  // Centred both ways in the rectangle, by the line height.
  i16 put_centre(i16 x1, i16 y1, i16 x2, i16 y2, const char* text, ColorRGBA colour, i16 upper_case = 0,
                 i16 colour_mode = 1, i16 alpha_mode = 2, i16 filter = 0, float h_scale = 1.0f, float v_scale = 1.0f);
  // Left-aligned at x, centred between y1 and y2 by the ink height.
  i16 put_vcentre(i16 x, i16 y1, i16 y2, const char* text, ColorRGBA colour, i16 right = -1, i16 upper_case = 0,
                  i16 colour_mode = 1, i16 alpha_mode = 2, i16 filter = 0, float h_scale = 1.0f, float v_scale = 1.0f);
  // One glyph through View2D::put_texture; (x2, y2) of -1 keeps its size.
  i16 put_glyph(i16 x, i16 y, u16 code, ColorRGBA colour, i16 colour_mode = 1, i16 alpha_mode = 2, i16 filter = 0,
                i16 rotation = 0, i16 x2 = -1, i16 y2 = -1);

  // ---- paragraphs (font_2d_paragraph.cpp) ----
  // Wraps the text into the rectangle from line `first_line` (1-based) on,
  // drawing when `draw` is set; markup 1 highlights "_word_"; max_glyphs -1
  // draws every glyph, else only the first max_glyphs visible ones. 1 when a
  // layout was made; sets paragraph_line_count and paragraph_rest.
  i16 put_paragraph(i16 x1, i16 y1, i16 x2, i16 y2, const char* text, ColorRGBA colour, i16 line_spacing = 2,
                    i16 first_line = 1, i16 draw = 1, i16 colour_mode = 1, i16 alpha_mode = 2, i16 filter = 0,
                    float sx = 1.0f, float sy = 1.0f, i8 markup = 0, i16 max_glyphs = -1);
  // The lines of the first rectangle-full, and of the whole text laid out
  // page after page.
  void measure_paragraph(i16 x1, i16 y1, i16 x2, i16 y2, const char* text, i16 line_spacing, u16* total_lines,
                         u16* first_page_lines, float sx = 1.0f, float sy = 1.0f);
  // Lines drawn whole, aligned 1 left, 2 centred, 3 right (other values lay
  // out only), the block centred vertically by the ink height.
  void put_paragraph_vcentre(i16 x1, i16 y1, i16 x2, i16 y2, const char* text, ColorRGBA colour, i16 line_spacing = 2,
                             i16 upper_case = 0, i16 colour_mode = 1, i16 alpha_mode = 2, i16 filter = 0,
                             float sx = 1.0f, float sy = 1.0f, i8 alignment = 2);

  u8 loaded = 0;
  char name[kNameSize] = {};
  Texture* texture = nullptr;
  u16 first_code = 0;
  u16 last_code = 0;
  i16 max_width = 0;
  i16 max_height = 0;
  i16 ink_height = 0;
  i16 line_height = 0;
  i16 space_width = 0;
  i16 spacing = 0;
  i16 width_trim = 0;
  FontGlyph* glyphs = nullptr;
  i16 glyph_count = 0;

 private:
  // The pixels of the width of the dots of a cut-off line, spacing included.
  i16 dot_width(float h_scale) const;
  // Keeps a paragraph's glyph in drawn_lines.
  void keep_paragraph_glyph(u32 code, i32 x1, i32 y, i32 x2, ColorRGBA colour) const;
  // One pass of put_paragraph_vcentre; y at its end.
  i32 vcentre_pass(bool drawing, i32 y, i16 x1, i16 x2, i16 y2, const char* text, ColorRGBA colour, i16 line_spacing,
                   i16 upper_case, i16 colour_mode, i16 alpha_mode, i16 filter, float sx, float sy, i8 alignment);
};

// What is drawing now (a panel, a box of its own; null: none named), so
// that a kept line or box knows whose it is.
extern const void* drawing_owner;
// Names the drawer while it lives, then gives the one before it back.
class DrawingOwner {
 public:
  explicit DrawingOwner(const void* owner) : before_(drawing_owner) { drawing_owner = owner; }
  ~DrawingOwner() { drawing_owner = before_; }
  DrawingOwner(const DrawingOwner&) = delete;
  DrawingOwner& operator=(const DrawingOwner&) = delete;

 private:
  const void* before_;
};

// One line Font2D::put drew: its ink columns and rows, the column it was
// bounded by (-1: the screen's edge, -2: a paragraph's line), whether it
// was cut with dots and who drew it.
struct DrawnLine {
  const Font2D* font;
  i16 x1, y1, x2, y2, right;
  ColorRGBA colour;
  bool cut;
  std::string text;
  const void* owner = drawing_owner;
};
// While set, every line Font2D::put draws is kept in drawn_lines, so that a
// layout can be checked for texts that overlap, leave the screen or stand
// on their background without contrast.
extern bool keep_drawn_lines;
extern std::vector<DrawnLine> drawn_lines;
// A box drawn over what came before it (a panel's ground, kept while
// keep_drawn_lines is set): the lines another drawer kept before it and
// that it covers are under it, not beside the box's own texts.
struct DrawnBox {
  i16 x1, y1, x2, y2;
  size_t lines_before;  // drawn_lines' size when the box was drawn
  const void* owner;
};
extern std::vector<DrawnBox> drawn_boxes;
// Keeps the box for the current drawing_owner (when lines are kept), over
// the lines kept before `lines_before` (SIZE_MAX: those kept so far).
void keep_drawn_box(i32 x1, i32 y1, i32 x2, i32 y2, size_t lines_before = SIZE_MAX);
// A paragraph whose box ended before its text did (kept while
// keep_drawn_lines is set): the box and the first words left undrawn.
struct DroppedText {
  const Font2D* font;
  i16 x1, y1, x2, y2;
  std::string rest;
};
extern std::vector<DroppedText> dropped_texts;

// The lines counted by the last Font2D::text_width.
extern i16 measured_line_count;
// Results of the last Font2D::put_paragraph.
extern i16 paragraph_line_count;
extern const char* paragraph_rest;

// One font of the interface: its global and the values it is loaded with.
struct FontTableRow {
  Font2D* font;
  const char* texture;
  i16 cell_width, cell_height, cells_per_row;
  u16 first_code, last_code;
  i16 gap, spacing, width_trim;
};
inline constexpr int kFontCount = 22;

extern Font2D font_futura_12_bold_outline, font_futura_14_bold, font_cc_large, font_verdana_10, font_verdana_10_bold,
    font_verdana_10_outline, font_verdana_10_bold_outline, font_verdana_10_outline_shadow,
    font_verdana_10_bold_outline_shadow, font_verdana_12, font_verdana_12_bold, font_verdana_12_bold_outline,
    font_verdana_12_bold_outline_shadow, font_futura_xblk_12_digits, font_futura_xblk_20_digits, font_zapf_chancery_20,
    font_square721_14, font_poster_bodoni_20, font_impact_20, font_glass_gauge_14, font_blacklight_20,
    font_baker_signet_14;

// In loading order.
extern const FontTableRow font_table[kFontCount];

// The index-th global of the table (null outside 0 .. 21).
Font2D* font_global(int index);
// Loads the index-th global with the given values (the shell's start-up
// passes the table's own); false outside 0 .. 21.
bool init_font(int index, const char* texture_name, i16 cell_width, i16 cell_height, i16 cells_per_row, u16 first_code,
               u16 last_code, i16 gap, i16 spacing, i16 width_trim, i16 ignored);
// Loads all 22 from the table, in order.
void init_all_fonts();
void release_all_fonts();
