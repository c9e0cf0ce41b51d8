/*
 * Passes the overlay to view_2d as one blended quad, first clamping its six coordinates to 16
 * bits: a plain cast would turn 40000 into -25536, where the clamp gives 32767.
 */
#include "ui/screen_overlay_link.h"

#include <algorithm>

#include "ui/view_2d.h"

namespace {

i16 coordinate(i32 v) { return i16(std::clamp(v, -32768, 32767)); }

constexpr u32 kIgnored = 10;
constexpr i16 kBlendMode = 8, kColourMode = 2, kAlphaMode = 0, kFilter = 1;

}  // namespace

void ScreenOverlayLink::put_overlay(i32 x1, i32 y1, i32 x2, i32 y2, ColorRGBA colour, Texture* texture, i32 sx2,
                                    i32 sy2) {
  view_2d.put_quad_blend(coordinate(x1), coordinate(y1), coordinate(x2), coordinate(y2), kIgnored, colour, texture,
                         kBlendMode, kColourMode, kAlphaMode, kFilter, 0, 0, coordinate(sx2), coordinate(sy2), 0, 0);
}
