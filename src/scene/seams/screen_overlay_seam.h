#pragma once
// What the screen glow asks of the 2D layer: its blurred picture queued as
// one interface quad, drawn with the interface batch of the frame.
#include "gfx/color_rgba.h"
#include "platform/types.h"

class Texture;

class ScreenOverlaySeam {
 public:
  virtual ~ScreenOverlaySeam() = default;
  // The texels (0, 0)-(sx2, sy2) of the texture over the screen rectangle
  // (x1, y1)-(x2, y2), inclusive, tinted by `colour` (its alpha too),
  // with blend mode 8, colour mode 2, alpha mode 0, filtered.
  virtual void put_overlay(i32 x1, i32 y1, i32 x2, i32 y2, ColorRGBA colour, Texture* texture, i32 sx2, i32 sy2) = 0;
};

ScreenOverlaySeam& screen_overlay_seam();
void install_screen_overlay_seam(ScreenOverlaySeam& seam);
