#pragma once
// What the lens flare asks of the 2D layer: the screen's size and its flare
// images (the bitmap set "LFLARE") queued in the 2D batch.
#include "gfx/color_rgba.h"
#include "platform/types.h"

class Flare2dSeam {
 public:
  virtual ~Flare2dSeam() = default;
  virtual void screen_size(i32* width, i32* height) = 0;
  // The whole image `name` of the flare set stretched over (x1, y1) to
  // (x2, y2), inclusive, tinted by `colour` with its alpha, filtered.
  virtual void put_flare_image(i32 x1, i32 y1, i32 x2, i32 y2, const char* name, ColorRGBA colour) = 0;
};

Flare2dSeam& flare_2d_seam();
void install_flare_2d_seam(Flare2dSeam& seam);
