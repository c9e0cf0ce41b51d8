// Mapping interface layouts designed for 640 x 480 (screen mode 0) onto
// the current screen.
#include <algorithm>

#include "core/screen_mode.h"
#include "core/misc.h"
#include "scene/view_2d.h"

namespace {

constexpr double kView2dScaleDesignWidth = 640, kDesignHeight = 480;

// Width and height of the layouts designed for modes 0 to 2.
constexpr i32 kDesignSizes[3][2] = {{640, 480}, {800, 600}, {1024, 768}};

void copy_rect(i16 x1, i16 y1, i16 x2, i16 y2, i16* ox1, i16* oy1, i16* ox2, i16* oy2) {
  *ox1 = x1, *oy1 = y1, *ox2 = x2, *oy2 = y2;
}

// Where v lies between lo and hi, mapped onto out_lo .. out_hi; a span of
// nothing maps onto the start.
i16 interpolate(i32 v, i32 lo, i32 hi, i32 out_lo, i32 out_hi) {
  if (hi == lo) return i16(out_lo);
  return i16(out_lo + i32(double(out_hi - out_lo) * double(v - lo) / double(hi - lo)));
}

}  // namespace

// Reports the factors along with the rectangle. Mode 0 keeps the input and factors of 1; a 1024 x
// 768 screen gives 1.6 for both.
int View2D::scale_rect(i16 x1, i16 y1, i16 x2, i16 y2, float* fx, float* fy, i16* ox1, i16* oy1, i16* ox2, i16* oy2) {
  copy_rect(x1, y1, x2, y2, ox1, oy1, ox2, oy2);
  *fx = *fy = 1.0f;
  if (screen_layout.index != 0) {
    *fx = float(screen_layout.width / kView2dScaleDesignWidth);
    *fy = float(screen_layout.height / kDesignHeight);
    scale_rect_by(x1, y1, x2, y2, *fx, *fy, ox1, oy1, ox2, oy2);
  }
  return 1;
}

// Corners are inclusive, hence the + 1 in the size. The size is rounded by itself and the far
// corner is counted from the rounded near one: x 10 .. 19 at 1.6 has width 10 and centre 15, so it
// starts at 24 - 8 = 16 and ends at 16 + 16 - 1 = 31.
int View2D::scale_rect_by(i16 x1, i16 y1, i16 x2, i16 y2, float fx, float fy, i16* ox1, i16* oy1, i16* ox2, i16* oy2) {
  const double w = double(x2) - x1 + 1, h = double(y2) - y1 + 1;
  const double cx = x1 + w / 2, cy = y1 + h / 2;
  const int nx1 = Misc::round_to_int(double(fx) * cx - double(fx) * w / 2);
  const int ny1 = Misc::round_to_int(double(fy) * cy - double(fy) * h / 2);
  *ox1 = i16(nx1);
  *oy1 = i16(ny1);
  *ox2 = i16(nx1 + Misc::round_to_int(double(fx) * w) - 1);
  *oy2 = i16(ny1 + Misc::round_to_int(double(fy) * h) - 1);
  return 1;
}

int View2D::scale_triangle(i16 x1, i16 y1, i16 x2, i16 y2, i16 x3, i16 y3, float* fx, float* fy, i16* ox1, i16* oy1,
                           i16* ox2, i16* oy2, i16* ox3, i16* oy3) {
  const i16 xs[3] = {x1, x2, x3}, ys[3] = {y1, y2, y3};
  i16* out_x[3] = {ox1, ox2, ox3};
  i16* out_y[3] = {oy1, oy2, oy3};
  for (int k = 0; k < 3; ++k) *out_x[k] = xs[k], *out_y[k] = ys[k];
  *fx = *fy = 1.0f;
  if (screen_layout.index == 0) return 1;
  const i16 min_x = std::min({x1, x2, x3}), max_x = std::max({x1, x2, x3});
  const i16 min_y = std::min({y1, y2, y3}), max_y = std::max({y1, y2, y3});
  i16 bx1, by1, bx2, by2;
  scale_rect(min_x, min_y, max_x, max_y, fx, fy, &bx1, &by1, &bx2, &by2);
  for (int k = 0; k < 3; ++k) {
    const i16 x = xs[k], y = ys[k];
    // A corner on the box's left or right edge takes that scaled edge and has its y interpolated.
    // A corner of the box itself still gets an exact y, since interpolation meets both ends.
    if (x == min_x || x == max_x) {
      *out_x[k] = x == min_x ? bx1 : bx2;
      *out_y[k] = interpolate(y, min_y, max_y, by1, by2);
    } else if (y == min_y || y == max_y) {
      *out_y[k] = y == min_y ? by1 : by2;
      *out_x[k] = interpolate(x, min_x, max_x, bx1, bx2);
    }
  }
  return 1;
}

int View2D::rescale_rect_from_mode(i16 x1, i16 y1, i16 x2, i16 y2, i8 design_mode, i16* ox1, i16* oy1, i16* ox2,
                                   i16* oy2) {
  copy_rect(x1, y1, x2, y2, ox1, oy1, ox2, oy2);
  // A mode outside 0 .. 2 has no row in the size table, and a layout made for the current mode
  // needs no scaling; both keep the copy made above.
  if (design_mode < 0 || design_mode > 2 || screen_layout.index == design_mode) return 1;
  const float fx = float(double(screen_layout.width) / kDesignSizes[design_mode][0]);
  const float fy = float(double(screen_layout.height) / kDesignSizes[design_mode][1]);
  return scale_rect_by(x1, y1, x2, y2, fx, fy, ox1, oy1, ox2, oy2);
}

int View2D::scale_rect_centred(i16 x1, i16 y1, i16 x2, i16 y2, float* fx, float* fy, i16* ox1, i16* oy1, i16* ox2,
                               i16* oy2) {
  scale_rect(x1, y1, x2, y2, fx, fy, ox1, oy1, ox2, oy2);
  // Half of the growth is added to the near corner, which must move first because the far one is
  // counted from it. x 10 .. 19 at 1.6 scales to 16 .. 31, grows by 15 - 9 = 6 and so starts at
  // 19.
  const i32 dx = x2 - x1, dy = y2 - y1;
  *ox1 = i16(*ox1 + ((*ox2 - *ox1) - dx) / 2);
  *oy1 = i16(*oy1 + ((*oy2 - *oy1) - dy) / 2);
  *ox2 = i16(*ox1 + dx - 1);
  *oy2 = i16(*oy1 + dy - 1);
  return 1;
}
