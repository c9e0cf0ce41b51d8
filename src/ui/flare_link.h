#pragma once
// The 2D layer as the lens flare asks for it: the screen of `view_2d` and
// the images of the bitmap set "LFLARE" (`lens_flare_res`, loaded by the
// game's resource order).
#include "scene/seams/flare_2d_seam.h"

class BmpRes;

class FlareLink final : public Flare2dSeam {
 public:
  void screen_size(i32* width, i32* height) override;
  void put_flare_image(i32 x1, i32 y1, i32 x2, i32 y2, const char* name, ColorRGBA colour) override;
};

extern BmpRes lens_flare_res;
