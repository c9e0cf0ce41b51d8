#pragma once
// BumpTexture: a two-channel V8U8 bump map made from a height map. The
// texture manager loads the height map, converts it (make_bump_map) and
// attaches the result as kind 2; create makes an empty one of kind 3.
#include "gfx/texture_2d.h"

class BumpTexture : public Texture2D {
 public:
  // Slopes are scaled by 0.7 + 0.5 x level; levels past the table use its
  // last value.
  static constexpr int kScaleCount = 10;
  static constexpr float kScales[kScaleCount] = {0.7f, 1.2f, 1.7f, 2.2f, 2.7f, 3.2f, 3.7f, 4.2f, 4.7f, 5.2f};

  BumpTexture() = default;

  // An empty managed texture of kind 3 (as Texture2D::create).
  int create(u32 w, u32 h, u32 level_count, i32 pixel_format);

  // Builds a V8U8 bump map with the size and levels of `source`, whose
  // height is the first byte of each texel; neighbours wrap around the
  // edges. The caller owns the new reference. `out` is left alone for a
  // null source or a source whose texels are not one-per-address (block
  // compressed), and as the creation left it when creation fails.
  static void make_bump_map(IDirect3DTexture9* source, IDirect3DTexture9** out);
  static float scale_for_level(u32 level) { return kScales[level < u32(kScaleCount) ? level : u32(kScaleCount - 1)]; }
};
