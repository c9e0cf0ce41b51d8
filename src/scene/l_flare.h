#pragma once
// LFlare: a lens flare drawn in screen space, a row of images on the line
// from a fixed screen point through the screen point of a bright light,
// fading as that point leaves the screen. The light system owns one; the
// game sets none up. The images come from the bitmap set "LFLARE"
// (`lens_flare_res`, loaded by the game's resource order) on the texture
// "LFlare", which every flare shares; they are queued in the 2D batch of
// `view_2d`.
#include <vector>

#include "core/heap_array.h"
#include "core/str.h"
#include "gfx/color_rgba.h"
#include "platform/types.h"

class BmpRes;
class Texture;

struct FlareElement {
  ColorRGBA colour{0, 0, 0, 0};  // its alpha is scaled when drawn
  u16 size = 0;                  // edge of the square drawn, pixels
  float factor = 0;              // 0 at the centre, 1 at the light's point
  Str bitmap_name;
};

// One flare image as placed on the screen: inclusive corners, the image's
// name and its colour with the faded alpha.
struct FlareImage {
  i32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  const char* name = "";
  ColorRGBA colour{0, 0, 0, 0};
};

class LFlare {
 public:
  LFlare() = default;
  ~LFlare() = default;
  LFlare(const LFlare&) = delete;
  LFlare& operator=(const LFlare&) = delete;

  void setup(u16 range_pixels, float fade_min_value, float fade_max_value, u16 centre_x_pixel, u16 centre_y_pixel);
  void add_element(ColorRGBA colour, u16 size, float factor, const char* bitmap_name);
  // Gives the texture back and drops the elements.
  void clear();
  // Queues the elements for a light at screen point (x, y).
  void draw(i16 x, i16 y, float strength);
  // The images of the elements that reach a screen of w x h, for a light
  // at (x, y); the names stay the elements' own.
  std::vector<FlareImage> images(i32 x, i32 y, float strength, i32 w, i32 h) const;
  // The fade of a light at screen point (x, y) on a screen of w x h.
  float fade_at(i32 x, i32 y, i32 w, i32 h) const;

  // One reference on "LFlare" for all flares; counted per flare set up.
  void acquire_texture();
  void release_texture();
  static i32 texture_holders() { return holders_; }
  static Texture* shared_texture() { return texture_; }

  i16 count() const { return i16(elements.size()); }

  HeapArray<FlareElement> elements{1, "uti3d\\LFlare"};
  i16 range = 0;       // pixels outside the screen over which the flare fades
  float fade_min = 0;  // fade at the screen edge
  float fade_max = 0;
  i16 centre_x = 0, centre_y = 0;

 private:
  u8 holding_ = 0;
  static inline i32 holders_ = 0;
  static inline Texture* texture_ = nullptr;
};

extern BmpRes lens_flare_res;
