/*
 * Places a flare's images on the line through a fixed centre and a light's screen point, and
 * queues them in the 2D batch. setup stores the fading values and takes a share of the one texture
 * all flares use; add_element fills the list. draw asks images for the placed squares, and images
 * asks fade_at for the fade they have in common. clear drops the elements and the texture share.
 */
#include "scene/l_flare.h"

#include <algorithm>

#include "gfx/texture_manager.h"
#include "scene/bmp_res.h"
#include "scene/view_2d.h"

BmpRes lens_flare_res;

void LFlare::setup(u16 range_pixels, float fade_min_value, float fade_max_value, u16 centre_x_pixel,
                   u16 centre_y_pixel) {
  acquire_texture();
  range = i16(range_pixels);
  fade_min = fade_min_value;
  fade_max = fade_max_value;
  centre_x = i16(centre_x_pixel);
  centre_y = i16(centre_y_pixel);
}

void LFlare::add_element(ColorRGBA colour, u16 size, float factor, const char* bitmap_name) {
  FlareElement& e = elements.emplace_back();
  e.colour = colour;
  e.size = size;
  e.factor = factor;
  e.bitmap_name = bitmap_name ? bitmap_name : "";
}

void LFlare::clear() {
  release_texture();
  elements.release();
}

// A flare that was set up twice still holds one reference, so that clear
// balances it.
void LFlare::acquire_texture() {
  if (holding_) return;
  if (holders_ == 0) texture_ = texture_manager.get_texture("LFlare", 1, 0, 0);
  ++holders_;
  holding_ = 1;
}

// A flare without a reference returns at once, so a second call cannot lower the shared count
// again; the texture goes with its last holder.
void LFlare::release_texture() {
  if (!holding_ || holders_ <= 0) return;
  holding_ = 0;
  if (--holders_ == 0 && texture_) {
    texture_manager.release_texture(texture_);
    texture_ = nullptr;
  }
}

namespace {

// The truncated offset along the flare line, kept inside the screen's
// 16-bit coordinates whatever the factor.
i32 along(i32 offset, float factor) {
  const float v = float(offset) * factor;
  // v == v fails for NaN, whose conversion to an integer would be undefined.
  return v == v ? i32(std::clamp(v, -65536.0f, 65536.0f)) : 0;
}

}  // namespace

// d is the larger distance outside the screen, 0 within it. With range 100, fade_min 0.2 and
// fade_max 1, a light 50 pixels out gives f = 0.6 and a fade of 0.4.
float LFlare::fade_at(i32 x, i32 y, i32 w, i32 h) const {
  const i32 dx = x < 0 ? -x : (x > w ? x - w : 0);
  const i32 dy = y < 0 ? -y : (y > h ? y - h : 0);
  const i32 d = std::max(dx, dy);
  // Without a fading range a point fades by where it is alone.
  if (range <= 0) return d > 0 ? 0.0f : 1.0f - fade_min;
  const float f = std::min((fade_max - fade_min) / float(range) * float(d) + fade_min, fade_max);
  return 1.0f - f;
}

std::vector<FlareImage> LFlare::images(i32 x, i32 y, float strength, i32 w, i32 h) const {
  std::vector<FlareImage> out;
  const float fade = fade_at(x, y, w, h);
  for (const FlareElement& e : elements) {
    ColorRGBA c = e.colour;
    const float alpha = float(e.colour.a) * fade * strength;
    c.a = alpha > 0 ? u8(std::min(alpha, 255.0f)) : 0;
    const i32 px = centre_x + along(x - centre_x, e.factor);
    const i32 py = centre_y + along(y - centre_y, e.factor);
    // Size 32 around px 100 spans 84 to 115, both inclusive.
    const i32 x1 = px - e.size / 2, y1 = py - e.size / 2;
    const i32 x2 = x1 + e.size - 1, y2 = y1 + e.size - 1;
    if (x1 < w && y1 < h && x2 >= 0 && y2 >= 0) out.push_back(FlareImage{x1, y1, x2, y2, e.bitmap_name.c_str(), c});
  }
  return out;
}

namespace {

i16 screen_coordinate(i32 v) { return i16(std::clamp(v, -32768, 32767)); }

}  // namespace

// Colour and alpha modes 3, filtered, the whole image, no rotation.
void LFlare::draw(i16 x, i16 y, float strength) {
  for (const FlareImage& f : images(x, y, strength, view_2d.width, view_2d.height))
    view_2d.put_bitmap(screen_coordinate(f.x1), screen_coordinate(f.y1), f.name, &lens_flare_res, f.colour, 3, 3, 1, -1,
                       -1, -1, -1, 0, screen_coordinate(f.x2), screen_coordinate(f.y2), 0);
}
