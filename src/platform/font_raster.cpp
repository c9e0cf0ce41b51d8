/*
 * Turns characters into coverage bitmaps with FreeType, and measures, draws and wraps text with
 * them. open() builds a complete Impl before installing it; until then the metrics and widths are
 * 0 and draw() does nothing. text_width() and draw() share a glyph cache indexed by byte, while
 * render_char() takes a full code point and renders afresh on each call.
 */
#include "platform/font_raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <vector>

namespace plat {

namespace {

// The glyph of the character at `index` in the face; false when it cannot
// be loaded. A glyph without a grey bitmap (a blank) keeps its advance.
bool render_glyph(FT_Face face, FT_UInt index, FontRaster::Glyph& out) {
  out = FontRaster::Glyph{};
  if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) return false;
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bm = slot->bitmap;
  // FreeType gives advances in 1/64 pixel: 640 becomes 10.
  out.advance = int(slot->advance.x >> 6);
  if (bm.pixel_mode != FT_PIXEL_MODE_GRAY) return true;
  out.width = int(bm.width);
  out.rows = int(bm.rows);
  out.left = slot->bitmap_left;
  out.top = slot->bitmap_top;
  // The copy is packed at width bytes a row, whereas FreeType's rows lie pitch bytes apart.
  out.coverage.resize(size_t(out.width) * size_t(out.rows));
  for (int y = 0; y < out.rows; ++y)
    for (int x = 0; x < out.width; ++x)
      out.coverage[size_t(y) * size_t(out.width) + size_t(x)] = bm.buffer[y * bm.pitch + x];
  return true;
}

}  // namespace

struct FontRaster::Impl {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  int ascent = 0, line_height = 0;
  // Mutable because measuring and drawing are const but fill the cache on first use of a byte.
  mutable Glyph glyphs[256];
  mutable bool loaded[256] = {};

  ~Impl() {
    // The face goes first: shutting down the library also destroys its faces, and the pointer
    // would then be dead.
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }

  // Bytes are taken as Latin-1 characters.
  const Glyph& glyph(u8 code) const {
    Glyph& g = glyphs[code];
    if (!loaded[code]) {
      // Set before rendering, so a glyph that fails is not tried again and stays blank with zero
      // advance.
      loaded[code] = true;
      render_glyph(face, FT_Get_Char_Index(face, code), g);
    }
    return g;
  }
};

FontRaster::FontRaster() = default;
FontRaster::~FontRaster() = default;

const char* const* FontRaster::default_paths() {
  static const char* const paths[] = {
      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
      "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
      "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
      "/usr/share/fonts/TTF/DejaVuSans.ttf",
      nullptr,
  };
  return paths;
}

bool FontRaster::open(const char* path, int pixel_size) {
  // The old font goes first, so a failed open leaves the object closed. Early returns below free
  // the half-built Impl through its destructor.
  impl_.reset();
  auto impl = std::make_unique<Impl>();
  if (FT_Init_FreeType(&impl->library) != 0) return false;
  if (FT_New_Face(impl->library, path, 0, &impl->face) != 0) return false;
  if (FT_Set_Pixel_Sizes(impl->face, 0, FT_UInt(pixel_size)) != 0) return false;
  const FT_Size_Metrics& m = impl->face->size->metrics;
  // Adding 63 rounds up to whole pixels: 1100/64 is about 17.2 and gives 18.
  impl->ascent = int((m.ascender + 63) >> 6);
  impl->line_height = int((m.height + 63) >> 6);
  // For a face that reports no height, 16 pixels gives a line of 20.
  if (impl->line_height <= 0) impl->line_height = pixel_size + pixel_size / 4;
  impl_ = std::move(impl);
  return true;
}

bool FontRaster::open_default(int pixel_size) {
  for (const char* const* p = default_paths(); *p; ++p)
    if (open(*p, pixel_size)) return true;
  return false;
}

std::string FontRaster::find_named(const std::string& name) {
  static const char* const folders[] = {
      "/usr/share/fonts/truetype/dejavu/",
      "/usr/share/fonts/truetype/liberation/",
      "/usr/share/fonts/truetype/liberation2/",
      "/usr/share/fonts/TTF/",
  };
  if (name.empty() || name.find('/') != std::string::npos) return {};
  for (const char* folder : folders) {
    const std::string path = std::string(folder) + name + ".ttf";
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
      std::fclose(f);
      return path;
    }
  }
  return {};
}

bool FontRaster::render_char(u32 code_point, Glyph& out) const {
  out = Glyph{};
  if (!impl_) return false;
  const FT_UInt index = FT_Get_Char_Index(impl_->face, code_point);
  // Index 0 is the font's missing-glyph shape. It is refused here, while the byte cache draws it.
  return index != 0 && render_glyph(impl_->face, index, out);
}

bool FontRaster::is_open() const { return impl_ != nullptr; }
int FontRaster::ascent() const { return impl_ ? impl_->ascent : 0; }
int FontRaster::line_height() const { return impl_ ? impl_->line_height : 0; }

int FontRaster::text_width(const std::string& text) const {
  if (!impl_) return 0;
  int w = 0;
  for (char c : text) w += impl_->glyph(u8(c)).advance;
  return w;
}

void FontRaster::draw(Canvas& canvas, int x, int y, const std::string& text, u32 color, Rect clip) const {
  if (!impl_) return;
  int pen = x;
  for (char c : text) {
    const Glyph& g = impl_->glyph(u8(c));
    for (int gy = 0; gy < g.rows; ++gy) {
      // top counts upwards from the baseline: with y = 20 and top = 9 the first row lands on 11.
      int py = y - g.top + gy;
      for (int gx = 0; gx < g.width; ++gx) {
        int px = pen + g.left + gx;
        if (!clip.contains(px, py)) continue;
        canvas.blend(px, py, color, g.coverage[size_t(gy) * size_t(g.width) + size_t(gx)]);
      }
    }
    pen += g.advance;
    // The following characters would start beyond the right edge of the clip.
    if (pen > clip.x + clip.w) break;
  }
}

std::vector<std::string> wrap_text_lines(const FontRaster& font, const std::string& text, int width) {
  std::vector<std::string> lines;
  std::string line;
  size_t i = 0;
  // Runs one step past the text so that the last line is pushed too. Empty text therefore gives
  // one empty line, and "a\n" gives "a" and an empty line.
  while (i <= text.size()) {
    if (i == text.size() || text[i] == '\n') {
      lines.push_back(line);
      line.clear();
      ++i;
      continue;
    }
    if (text[i] == '\r') {
      ++i;
      continue;
    }
    size_t end = text.find_first_of(" \r\n", i);
    if (end == std::string::npos) end = text.size();
    // Two spaces in a row give an empty word here, which keeps the extra space inside a line.
    std::string word = text.substr(i, end - i);
    // A word wider than the line (a path) is broken where it has to be.
    while (font.text_width(word) > width && word.size() > 1) {
      if (!line.empty()) {
        lines.push_back(line);
        line.clear();
      }
      // At least one character is taken even if it is wider than the line, otherwise the loop
      // would not advance.
      size_t fit = 1;
      while (fit < word.size() && font.text_width(word.substr(0, fit + 1)) <= width) ++fit;
      lines.push_back(word.substr(0, fit));
      word.erase(0, fit);
    }
    std::string tried = line.empty() ? word : line + " " + word;
    if (!line.empty() && font.text_width(tried) > width) {
      lines.push_back(line);
      line = word;
    } else {
      line = tried;
    }
    // One space is consumed as the separator; a line end is left for the next round to handle.
    i = end < text.size() && text[end] == ' ' ? end + 1 : end;
  }
  return lines;
}

}  // namespace plat
