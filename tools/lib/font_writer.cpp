/*
 * Turns lines of font source into TGA textures holding a grid of glyphs. Each line is parsed into
 * a texture name, font file, size and style; the caller's lookup supplies the grid, and the
 * rasteriser draws into it. The rasteriser first settles a size and a common baseline, then
 * composes each cell from coverage layers and writes it as grey level and alpha. The content rule
 * at the end joins this to the build, using the game's own font table as the lookup.
 */
#include "lib/font_writer.h"

#include <algorithm>
#include <filesystem>
#include <iomanip>
#include <sstream>
#include <stdexcept>

#include "lib/image_writers.h"
#include "lib/texture_source.h"
#include "platform/font_raster.h"
#include "ui/font_2d.h"

namespace kvtools {

namespace {

// Characters of codes 128 to 159; 0 where the code page has none.
constexpr u32 kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                 0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Coverage of one cell, 0 to 1, row by row.
struct Layer {
  int w = 0, h = 0;
  std::vector<float> a;
  Layer(int width, int height) : w(width), h(height), a(size_t(width) * size_t(height), 0.0f) {}
  // Reads outside the cell answer 0, so the outline and shadow steps can sample past an edge
  // without tests of their own.
  float at(int x, int y) const {
    return x < 0 || y < 0 || x >= w || y >= h ? 0.0f : a[size_t(y) * size_t(w) + size_t(x)];
  }
  // Unlike at(), this does no bounds test; the caller must keep x and y inside the cell.
  float& operator()(int x, int y) { return a[size_t(y) * size_t(w) + size_t(x)]; }
};

// The glyph grown by a disc of radius r.
Layer dilate(const Layer& g, int r) {
  Layer out(g.w, g.h);
  for (int y = 0; y < g.h; ++y)
    for (int x = 0; x < g.w; ++x) {
      float m = 0;
      for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
          if (dx * dx + dy * dy <= r * r + r) m = std::max(m, g.at(x + dx, y + dy));
      out(x, y) = m;
    }
  return out;
}

struct Rendered {
  bool present = false;
  plat::FontRaster::Glyph glyph;
};

}  // namespace

// Only 128 to 159 need the table: 128 gives 0x20AC and 129 gives 0. From 160 up the code is its
// own character, as it is in the ASCII range.
u32 cp1252_char(int code) {
  if (code < 32 || code > 255 || code == 127) return 0;
  if (code >= 128 && code < 160) return kCp1252High[code - 128];
  return u32(code);
}

FontGridImage rasterise_font_grid(const std::string& name, const std::string& ttf_path, int pixel_size,
                                  const FontStyle& style, const FontGridLayout& layout) {
  const int count = layout.last_code - layout.first_code + 1;
  if (count <= 0 || layout.cell_width <= 0 || layout.cell_height <= 0 || layout.cells_per_row <= 0 || layout.gap < 0)
    throw std::runtime_error("font " + name + ": the glyph grid is empty");
  // An outline needs room on both sides, a shadow on one side only: outline 1 with shadow 2 takes
  // 4 texels from the cell's width and height.
  const int pad = 2 * style.outline + style.shadow;
  plat::FontRaster raster;
  std::vector<Rendered> glyphs(static_cast<size_t>(count));
  // The size is set by the printable ASCII alone: the few wide or tall
  // signs of the code page (per mille, the ligatures, the em dash, the
  // accented capitals) would otherwise shrink every digit and letter to a
  // few pixels. Those that do not fit the cell at that size are drawn
  // smaller, each on its own.
  auto plain_ascii = [](u32 ch) { return ch >= 33 && ch <= 126; };
  int size = pixel_size, descent = 0;
  // Every pass renders all glyphs again into the same slots, so when the loop ends they hold the
  // bitmaps of the accepted size, and descent holds the value measured at that size.
  for (;; --size) {
    if (size < 2) throw std::runtime_error("font " + name + ": its glyphs do not fit the cells at any size");
    if (!raster.open(ttf_path.c_str(), size)) throw std::runtime_error("font " + name + ": cannot open " + ttf_path);
    int ascent = 0, widest = 0;
    descent = 0;
    for (int i = 0; i < count; ++i) {
      Rendered& r = glyphs[size_t(i)];
      const u32 ch = cp1252_char(layout.first_code + i);
      // A blank bitmap counts as absent too, so a character without ink neither affects the size
      // nor gets drawn.
      r.present = ch != 0 && raster.render_char(ch, r.glyph) && r.glyph.width > 0 && r.glyph.rows > 0;
      // Other characters are rendered here but not measured; the pass after this loop deals with
      // those too big.
      if (!r.present || !plain_ascii(ch)) continue;
      ascent = std::max(ascent, r.glyph.top);
      // Rows below the baseline: a glyph of 12 rows whose top is 9 reaches 3 below it.
      descent = std::max(descent, r.glyph.rows - r.glyph.top);
      widest = std::max(widest, r.glyph.width);
    }
    // Highest rise and deepest drop may come from different glyphs. They are added because all
    // glyphs share one baseline.
    if (ascent + descent + pad <= layout.cell_height && widest + pad <= layout.cell_width) break;
  }
  // The room the cell leaves above the letters goes to the accents.
  const int baseline = layout.cell_height - style.outline - style.shadow - descent;
  auto fits = [&](const plat::FontRaster::Glyph& g) {
    // These limits also keep the drawing below inside its layer, whose writes are unchecked: the
    // first row lands at or below row `outline`, and the last leaves room for outline and shadow.
    return g.top <= baseline - style.outline && g.rows - g.top <= descent && g.width + pad <= layout.cell_width;
  };
  plat::FontRaster smaller;
  // Shrinks the leftovers one by one. The baseline and descent stay as they are, so a smaller
  // glyph still lines up with its neighbours.
  for (int i = 0; i < count; ++i) {
    Rendered& r = glyphs[size_t(i)];
    if (!r.present || fits(r.glyph)) continue;
    const u32 ch = cp1252_char(layout.first_code + i);
    int s = size - 1;
    for (; s >= 2; --s) {
      if (!smaller.open(ttf_path.c_str(), s)) throw std::runtime_error("font " + name + ": cannot open " + ttf_path);
      // Renders over the glyph's old bitmap, so the first size that fits is the one left in place
      // for drawing.
      if (smaller.render_char(ch, r.glyph) && fits(r.glyph)) break;
    }
    if (s < 2) throw std::runtime_error("font " + name + ": its glyphs do not fit the cells at any size");
  }

  FontGridImage img;
  img.pixel_size = size;
  // Rounds up so that a part-filled last row gets its space: 223 codes at 16 a row make (223 + 15)
  // / 16 = 14 rows.
  const int rows = (count + layout.cells_per_row - 1) / layout.cells_per_row;
  img.width = u32(layout.cells_per_row * (layout.cell_width + layout.gap));
  img.height = u32(rows * (layout.cell_height + layout.gap));
  img.rgba.assign(size_t(img.width) * img.height * 4, 0);
  // Colour starts white while alpha stays 0, so texels no glyph touches are transparent white
  // rather than transparent black.
  for (size_t p = 0; p < img.rgba.size(); p += 4) img.rgba[p] = img.rgba[p + 1] = img.rgba[p + 2] = 255;

  for (int i = 0; i < count; ++i) {
    const Rendered& r = glyphs[size_t(i)];
    if (!r.present) continue;
    // The leading gap shifts the first cell too. With 16 cells a row, width 10 and gap 1, glyph 17
    // is in column 1 and starts at x = 1 + 1 * 11 = 12.
    const int cx = layout.gap + (i % layout.cells_per_row) * (layout.cell_width + layout.gap);
    const int cy = layout.gap + (i / layout.cells_per_row) * (layout.cell_height + layout.gap);
    Layer body(layout.cell_width, layout.cell_height);
    for (int y = 0; y < r.glyph.rows; ++y)
      for (int x = 0; x < r.glyph.width; ++x)
        body(style.outline + x, baseline - r.glyph.top + y) =
            float(r.glyph.coverage[size_t(y) * size_t(r.glyph.width) + size_t(x)]) / 255.0f;
    // White glyph over its dark outline, then the whole over its shadow:
    // `alpha` covers everything, `white` is the glyph's share of it.
    Layer alpha = body, white = body;
    if (style.outline > 0) {
      const Layer grown = dilate(body, style.outline);
      // The usual "over" blend: the outline shows only through what the glyph leaves uncovered, so
      // 0.5 of glyph over a full outline gives 0.5 + 1 * 0.5 = 1.
      for (size_t k = 0; k < alpha.a.size(); ++k) alpha.a[k] = body.a[k] + grown.a[k] * (1.0f - body.a[k]);
    }
    if (style.shadow > 0) {
      // Results go to a copy because later texels still read the unshadowed alpha up and to the
      // left; writing in place would let the shadow cast further shadows.
      Layer under = alpha;
      for (int y = 0; y < under.h; ++y)
        for (int x = 0; x < under.w; ++x) {
          const float top = alpha.at(x, y), below = alpha.at(x - style.shadow, y - style.shadow);
          under(x, y) = top + below * (1.0f - top);
        }
      alpha = under;
    }
    for (int y = 0; y < layout.cell_height; ++y)
      for (int x = 0; x < layout.cell_width; ++x) {
        const float a = alpha.at(x, y);
        // Skipping empty texels avoids a division by zero below and keeps their white colour.
        if (a <= 0) continue;
        // The glyph's share of the total coverage becomes the grey level: glyph 0.5 under alpha 1
        // gives 128, a bare border texel 0.
        const u8 level = u8(std::clamp(white.at(x, y) / a, 0.0f, 1.0f) * 255.0f + 0.5f);
        u8* p = &img.rgba[(size_t(cy + y) * img.width + size_t(cx + x)) * 4];
        p[0] = p[1] = p[2] = level;
        // At least 1, so that faint coverage is not rounded away to fully transparent.
        p[3] = u8(std::max(1.0f, a * 255.0f + 0.5f));
      }
  }
  return img;
}

std::vector<FontFile> fonts_from_source(const std::string& source,
                                        const std::function<const FontGridLayout*(const std::string&)>& layout_of) {
  std::vector<FontFile> out;
  std::istringstream lines(source);
  std::string text;
  // Counts blank and comment lines as well, so a reported number matches the source file.
  for (int number = 1; std::getline(lines, text); ++number) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    // '#' starts a comment outside the quoted name.
    bool quoted = false;
    // Comments are cut before parsing, tracking quotes so that a texture name may itself contain
    // '#'.
    for (size_t k = 0; k < text.size(); ++k) {
      if (text[k] == '"') quoted = !quoted;
      if (text[k] == '#' && !quoted) {
        text.resize(k);
        break;
      }
    }
    std::istringstream in(text);
    std::string texture, file, word;
    if (!(in >> std::ws) || in.peek() == std::char_traits<char>::eof()) continue;
    if (in.peek() != '"') fail_at_line(number, "the texture name is written in double quotes");
    int size = 0;
    if (!(in >> std::quoted(texture) >> file >> size) || texture.empty() || size < 2 || size > 200)
      fail_at_line(number, "usage: \"TEXTURE\" FONTFILE SIZE plain|outline N|shadow N");
    FontStyle style;
    bool styled = false;
    // Styles are read until the line ends and may be combined; a repeated outline or shadow
    // replaces the earlier width.
    while (in >> word) {
      int n = 0;
      if (word == "plain") {
        styled = true;
        continue;
      }
      if ((word != "outline" && word != "shadow") || !(in >> n) || n < 1 || n > 8)
        fail_at_line(number, "styles: plain, outline N, shadow N (N 1 to 8)");
      (word == "outline" ? style.outline : style.shadow) = n;
      styled = true;
    }
    // The flag is needed because "plain" leaves both widths at 0, just as a missing style would.
    if (!styled) fail_at_line(number, "a style is missing: plain, outline N or shadow N");
    const FontGridLayout* layout = layout_of(texture);
    if (!layout) fail_at_line(number, "the game loads no font \"" + texture + "\"");
    const std::string path = plat::FontRaster::find_named(file);
    if (path.empty()) fail_at_line(number, "the font " + file + " is not installed");
    const FontGridImage img = rasterise_font_grid(texture, path, size, style, *layout);
    out.push_back({texture, encode_tga(img.width, img.height, img.rgba.data(), 32, false)});
  }
  return out;
}

const FontGridLayout* game_font_layout(const std::string& texture) {
  // Built on first use and not changed afterwards, so the pointers handed out stay valid for the
  // rest of the program. Entries follow the table's order, which lets one index serve both.
  static const std::vector<FontGridLayout> layouts = [] {
    std::vector<FontGridLayout> v;
    for (const FontTableRow& r : font_table)
      v.push_back({r.cell_width, r.cell_height, r.cells_per_row, r.first_code, r.last_code, r.gap});
    return v;
  }();
  for (int i = 0; i < kFontCount; ++i)
    if (texture == font_table[i].texture) return &layouts[size_t(i)];
  return nullptr;
}

ContentRule font_content_rule() {
  return {"bitmap fonts",
          [](const std::filesystem::path& p) {
            return std::filesystem::is_regular_file(p) && ends_with_nocase(p.filename().string(), ".fontgen");
          },
          [](const std::filesystem::path& p, const std::filesystem::path& out) {
            for (const FontFile& f : fonts_from_source(read_text_file(p), game_font_layout))
              write_binary_file(out / (f.texture + ".TGA"), f.tga);
          }};
}

}  // namespace kvtools
