#pragma once
// Text for the platform's own dialogs, rasterised at run time from an
// installed outline font. Text is taken as bytes of the game's code page
// and each byte drawn as the character of that number (Latin-1), which is
// exact for the plain texts the dialogs show.
#include <memory>
#include <string>

#include "platform/canvas.h"

namespace plat {

class FontRaster {
 public:
  FontRaster();
  ~FontRaster();
  FontRaster(const FontRaster&) = delete;
  FontRaster& operator=(const FontRaster&) = delete;

  // Opens a font file at a pixel size; false when it cannot be read.
  bool open(const char* path, int pixel_size);
  // The first of the usual sans-serif fonts that opens; false when none.
  bool open_default(int pixel_size);
  bool is_open() const;

  // Line metrics in pixels.
  int ascent() const;
  int line_height() const;
  int text_width(const std::string& text) const;
  // Draws text with its baseline at y, clipped to `clip`.
  void draw(Canvas& canvas, int x, int y, const std::string& text, u32 color, Rect clip) const;

  // The font files open_default tries, in order.
  static const char* const* default_paths();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace plat
