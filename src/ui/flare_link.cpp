/*
 * Forwards the lens flare's screen query and image draws to view_2d, taking the images from the
 * bitmap set lens_flare_res.
 */
#include "ui/flare_link.h"

#include <algorithm>

#include "ui/bmp_res.h"
#include "ui/view_2d.h"

BmpRes lens_flare_res;

namespace {

// A bare cast would wrap 40000 to -25536, far on the other side; clamping gives 32767.
i16 screen_coordinate(i32 v) { return i16(std::clamp(v, -32768, 32767)); }

}  // namespace

void FlareLink::screen_size(i32* width, i32* height) {
  *width = view_2d.width;
  *height = view_2d.height;
}

// Colour and alpha modes 3, filtered, the whole image, no rotation.
void FlareLink::put_flare_image(i32 x1, i32 y1, i32 x2, i32 y2, const char* name, ColorRGBA colour) {
  view_2d.put_bitmap(screen_coordinate(x1), screen_coordinate(y1), name, &lens_flare_res, colour, 3, 3, 1, -1, -1, -1,
                     -1, 0, screen_coordinate(x2), screen_coordinate(y2), 0);
}
