#pragma once
// Text for the platform's own dialogs, rasterised at run time from an
// installed outline font. Text is taken as bytes of the game's code page
// and each byte drawn as the character of that number (Latin-1), which is
// exact for the plain texts the dialogs show.
#include <memory>
#include <string>
#include <vector>

#include "platform/canvas.h"

namespace plat {

class FontRaster {
 public:
  FontRaster();
  ~FontRaster();
  FontRaster(const FontRaster&) = delete;
  FontRaster& operator=(const FontRaster&) = delete;

  // One character rendered as coverage bytes, rows top first: width x rows
  // pixels whose top-left corner lies `left` pixels right of the pen and
  // `top` pixels above the baseline.
  struct Glyph {
    int width = 0, rows = 0;
    int left = 0, top = 0;
    int advance = 0;
    std::vector<u8> coverage;
  };

  // Opens a font file at a pixel size; false when it cannot be read.
  bool open(const char* path, int pixel_size);
  // The path of an installed font file named without ".ttf"
  // ("DejaVuSans-Bold"), empty when none of the font folders holds it.
  static std::string find_named(const std::string& name);
  // The first of the usual sans-serif fonts that opens; false when none.
  bool open_default(int pixel_size);
  bool is_open() const;

  // Line metrics in pixels.
  int ascent() const;
  int line_height() const;
  int text_width(const std::string& text) const;
  // The glyph of a Unicode character; false when the font has none for it.
  bool render_char(u32 code_point, Glyph& out) const;
  // Draws text with its baseline at y, clipped to `clip`.
  void draw(Canvas& canvas, int x, int y, const std::string& text, u32 color, Rect clip) const;

  // The font files open_default tries, in order.
  static const char* const* default_paths();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Lines of `text` that fit `width`, broken at spaces and line ends; a word
// wider than the line (a path) is broken where it has to be.
std::vector<std::string> wrap_text_lines(const FontRaster& font, const std::string& text, int width);

}  // namespace plat
