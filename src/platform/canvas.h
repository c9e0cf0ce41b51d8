#pragma once
// A block of 32-bit ARGB pixels that the platform's own dialogs draw into
// before it goes to a window.
#include <vector>

#include "platform/types.h"

namespace plat {

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

struct Canvas {
  int width = 0, height = 0;
  std::vector<u32> pixels;  // rows top to bottom, 0xAARRGGBB

  Canvas() = default;
  Canvas(int w, int h, u32 color = 0xFF000000u)
      : width(w), height(h), pixels(size_t(w > 0 ? w : 0) * size_t(h > 0 ? h : 0), color) {}

  u32 at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }

  // Fills the part of `r` that lies on the canvas.
  void fill(Rect r, u32 color) {
    int x0 = r.x < 0 ? 0 : r.x, y0 = r.y < 0 ? 0 : r.y;
    int x1 = r.x + r.w > width ? width : r.x + r.w;
    int y1 = r.y + r.h > height ? height : r.y + r.h;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) pixels[size_t(y) * size_t(width) + size_t(x)] = color;
  }
  // A one-pixel outline of `r`.
  void frame(Rect r, u32 color) {
    fill({r.x, r.y, r.w, 1}, color);
    fill({r.x, r.y + r.h - 1, r.w, 1}, color);
    fill({r.x, r.y, 1, r.h}, color);
    fill({r.x + r.w - 1, r.y, 1, r.h}, color);
  }
  // Mixes `color` into the pixel by `coverage` (0 to 255); off-canvas is skipped.
  void blend(int x, int y, u32 color, u32 coverage) {
    if (x < 0 || y < 0 || x >= width || y >= height || coverage == 0) return;
    u32& d = pixels[size_t(y) * size_t(width) + size_t(x)];
    u32 out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
      u32 a = (color >> shift) & 0xFF, b = (d >> shift) & 0xFF;
      out |= ((a * coverage + b * (255 - coverage) + 127) / 255) << shift;
    }
    d = out;
  }
};

}  // namespace plat
