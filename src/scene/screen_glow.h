#pragma once
// ScreenGlow: softens the whole city picture. After the city view has drawn
// its frame, the frame is copied, reduced to 256 x 192, blurred with
// four-tap offset passes horizontally and then vertically, and the blur is
// laid over the whole screen with alpha 128 through the interface batch.
// The city view owns one while the screen-glow switch is on. All passes
// work at 256 x 256 (one 512 x 512 intermediate) whatever the screen size.
#include "gfx/color_rgba.h"
#include "platform/types.h"

class DynamicTexture;
class Plane;
class View2D;

class ScreenGlow {
 public:
  static constexpr i32 kSize = 256;
  static constexpr i32 kUsedHeight = 192;
  static constexpr i32 kCopySize = 512;

  ScreenGlow() = default;
  ~ScreenGlow() { release(); }
  ScreenGlow(const ScreenGlow&) = delete;
  ScreenGlow& operator=(const ScreenGlow&) = delete;

  void init();
  void release();
  // One frame; builds first when not ready.
  void render();
  // The overlay's colour: 150 grey less 100 per whole unit of the sun
  // colour of the scattering constants, each channel kept in 0 to 255;
  // alpha 128.
  static ColorRGBA overlay_colour();

  u8 ready = 0;
  View2D* quad_view = nullptr;
  Plane* quad = nullptr;
  DynamicTexture* reduced = nullptr;
  DynamicTexture* copied = nullptr;
  DynamicTexture* blur_h = nullptr;
  DynamicTexture* blur_v = nullptr;
  DynamicTexture* frame_copy = nullptr;

 private:
  void pass(u32 word0, u32 word1, u32 pass1, DynamicTexture* source, DynamicTexture* target);
};

// The four-tap offset effect word for one direction p (1 +u, 2 -u, 3 +v,
// 4 -v) over a texture of `size` texels.
constexpr u32 four_tap_word(u32 size, u32 p) { return 0x03000000u | (size << 8) | p; }
