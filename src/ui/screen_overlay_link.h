#pragma once
// The screen glow's overlay as a blended quad of the interface batch
// (`view_2d`).
#include "scene/seams/screen_overlay_seam.h"

class ScreenOverlayLink final : public ScreenOverlaySeam {
 public:
  void put_overlay(i32 x1, i32 y1, i32 x2, i32 y2, ColorRGBA colour, Texture* texture, i32 sx2, i32 sy2) override;
};
