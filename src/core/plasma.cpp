/*
 * Keeps a height grid in one heap block, answers height and slope queries between samples, and
 * grows random fields by midpoint displacement. A query first finds its cell and the fractions
 * within it, then blends the corner samples, as two flat triangles or as a bicubic patch fed by
 * finite differences. Generation treats 0 as a sample not yet set and fills midpoints only where
 * they read 0. The samples must exist, through init or assignment, before they are read or
 * plotted.
 */
#include "core/plasma.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/mem.h"
#include "core/misc.h"

namespace {

constexpr const char* kPlasmaSource = "engine-source\\ilib\\plasma";

bool near0(float f) { return f >= -0.001f && f <= 0.001f; }
bool near1(float f) { return f >= 0.999f && f <= 1.001f; }

// Cubic Hermite basis on [0, 1] and its derivative.
void hermite(float t, float b[4], float d[4]) {
  float t2 = t * t, t3 = t2 * t;
  b[0] = 2 * t3 - 3 * t2 + 1;  // value at 0
  b[1] = t3 - 2 * t2 + t;      // slope at 0
  b[2] = -2 * t3 + 3 * t2;     // value at 1
  b[3] = t3 - t2;              // slope at 1
  d[0] = 6 * t2 - 6 * t;
  d[1] = 3 * t2 - 4 * t + 1;
  d[2] = -6 * t2 + 6 * t;
  d[3] = 3 * t2 - 2 * t;
}

}  // namespace

Plasma::Plasma(const Plasma& other) { *this = other; }

Plasma& Plasma::operator=(const Plasma& other) {
  if (this == &other) return *this;
  // This must come before the sizes are copied, because free() also sets w_ and h_ to 0.
  free();
  w_ = other.w_;
  h_ = other.h_;
  roughness_ = other.roughness_;
  range_ = other.range_;
  level_ = other.level_;
  if (other.samples_) {
    u32 bytes = u32(w_ + 1) * u32(h_ + 1) * 2;
    samples_ = static_cast<i16*>(mem.add(bytes, kPlasmaSource, __LINE__));
    std::memcpy(samples_, other.samples_, bytes);
  }
  return *this;
}

void Plasma::free() {
  if (samples_) mem.del(samples_, kPlasmaSource, __LINE__);
  samples_ = nullptr;
  w_ = h_ = 0;
}

void Plasma::init(int w, int h, int value) {
  free();
  w_ = u16(w);
  h_ = u16(h);
  u32 count = u32(w_ + 1) * u32(h_ + 1);
  samples_ = static_cast<i16*>(mem.add(count * 2, kPlasmaSource, __LINE__));
  Misc::fill16(samples_, u16(value), int(count));
}

void Plasma::cell(float x, float y, int& ix, int& iy, float& fx, float& fy) const {
  ix = int(x);
  if (ix < 0) ix = 0;
  // The last cell also serves the far edge, so ix + 1 stays a valid sample: with w_ 8, x 8.0 gives
  // ix 7 and fx 1.
  if (ix > w_ - 1) ix = w_ - 1;
  iy = int(y);
  if (iy < 0) iy = 0;
  if (iy > h_ - 1) iy = h_ - 1;
  fx = x - float(ix);
  fy = y - float(iy);
}

float Plasma::get_height(float x, float y, int split) const {
  int ix, iy;
  float fx, fy;
  cell(x, y, ix, iy, fx, fy);
  float h00 = float(at(ix, iy)), h10 = float(at(ix + 1, iy));
  float h01 = float(at(ix, iy + 1)), h11 = float(at(ix + 1, iy + 1));
  if (split == 0) {
    // Split 0 cuts the cell from (1, 0) to (0, 1). With h10 and h01 at 10, h11 at 20 and both
    // fractions 0.75, the far triangle gives -2.5 - 2.5 + 20 = 15.
    if (fx + fy > 1) return (1 - fx) * (h01 - h11) + (1 - fy) * (h10 - h11) + h11;
    return (h01 - h00) * fy + (h10 - h00) * fx + h00;
  }
  if (split == 1) {
    if (fy - fx > 0) return (h11 - h01) * fx + (1 - fy) * (h00 - h01) + h01;
    return (h11 - h10) * fy + (1 - fx) * (h00 - h10) + h10;
  }
  return 0;
}

// The one-sided formulas need three samples; a span of one cell has two,
// and its slope is their difference.
float Plasma::slope_x(int x, int y) const {
  if (w_ < 2) return float(at(1, y) - at(0, y));
  // The edge formula fits a parabola through three samples: heights 0, 1, 4 from x 0 give (4 - 4 -
  // 0) / 2 = 0, where a plain difference would give 1.
  if (x < 1) return (4.0f * at(x + 1, y) - at(x + 2, y) - 3.0f * at(x, y)) / 2;
  if (x >= w_) return (float(at(x - 2, y)) - 4.0f * at(x - 1, y) + 3.0f * at(x, y)) / 2;
  return float(at(x + 1, y) - at(x - 1, y)) / 2;
}

float Plasma::slope_y(int x, int y) const {
  if (h_ < 2) return float(at(x, 1) - at(x, 0));
  if (y < 1) return (4.0f * at(x, y + 1) - at(x, y + 2) - 3.0f * at(x, y)) / 2;
  if (y >= h_) return (float(at(x, y - 2)) - 4.0f * at(x, y - 1) + 3.0f * at(x, y)) / 2;
  return float(at(x, y + 1) - at(x, y - 1)) / 2;
}

// Applies the differences of slope_y to slope_x values instead of heights, which gives the mixed
// derivative for the patch.
float Plasma::cross_slope(int x, int y) const {
  if (h_ < 2) return slope_x(x, 1) - slope_x(x, 0);
  if (y < 1) return (4.0f * slope_x(x, y + 1) - slope_x(x, y + 2) - 3.0f * slope_x(x, y)) / 2;
  if (y >= h_) return (slope_x(x, y - 2) - 4.0f * slope_x(x, y - 1) + 3.0f * slope_x(x, y)) / 2;
  return (slope_x(x, y + 1) - slope_x(x, y - 1)) / 2;
}

float Plasma::get_height_slope(float x, float y, float* sx, float* sy) const {
  int ix, iy;
  float fx, fy;
  cell(x, y, ix, iy, fx, fy);
  auto corner = [&](int cx, int cy) {
    if (sx) *sx = slope_x(cx, cy);
    if (sy) *sy = slope_y(cx, cy);
    return float(at(cx, cy));
  };
  // Within 0.001 of a sample, its stored height and difference slopes are returned without
  // building the patch.
  if (near0(fx) && near0(fy)) return corner(ix, iy);
  if (near1(fx) || near1(fy)) {
    if (near1(fx) && near0(fy) && ix + 1 <= w_) return corner(ix + 1, iy);
    if (near0(fx) && near1(fy) && iy + 1 <= h_) return corner(ix, iy + 1);
    if (near1(fx) && near1(fy) && ix + 1 <= w_ && iy + 1 <= h_) return corner(ix + 1, iy + 1);
  }

  // Bicubic patch from the corner heights, slopes and cross slopes.
  const int cx[2] = {ix, ix + 1}, cy[2] = {iy, iy + 1};
  float bx[4], dbx[4], by[4], dby[4];
  hermite(fx, bx, dbx);
  hermite(fy, by, dby);
  float v = 0, vx = 0, vy = 0;
  for (int j = 0; j < 2; ++j) {
    for (int i = 0; i < 2; ++i) {
      float f = float(at(cx[i], cy[j]));
      float fxv = slope_x(cx[i], cy[j]);
      float fyv = slope_y(cx[i], cy[j]);
      float fxy = cross_slope(cx[i], cy[j]);
      // Even basis entries weigh values, odd ones slopes. Neighbouring cells read the same data at
      // shared corners, so heights and slopes meet at the border.
      float ax = bx[2 * i], sax = bx[2 * i + 1], dax = dbx[2 * i], dsax = dbx[2 * i + 1];
      float ay = by[2 * j], say = by[2 * j + 1], day = dby[2 * j], dsay = dby[2 * j + 1];
      v += f * ax * ay + fxv * sax * ay + fyv * ax * say + fxy * sax * say;
      vx += f * dax * ay + fxv * dsax * ay + fyv * dax * say + fxy * dsax * say;
      vy += f * ax * day + fxv * sax * day + fyv * ax * dsay + fxy * sax * dsay;
    }
  }
  if (sx) *sx = vx;
  if (sy) *sy = vy;
  return v;
}

void Plasma::displace(int x, int y, int ax, int ay, int bx, int by) {
  // Neighbouring cells share edge midpoints, so a second visit must leave the first result alone.
  // The clamp to at least 1 below keeps a finished sample from reading as unset.
  if (at(x, y) != 0) return;
  int a = at(ax, ay), b = at(bx, by);
  int r = misc.rand15() - 16383;
  // Multiplied unsigned, so a large product wraps instead of overflowing a signed int. With
  // roughness_ 8, r 8192 and range_ 160, the shift by 18 leaves 40.
  i32 d = i32(u32(roughness_) * u32(r) * u32(range_));
  int value = ((a + b + 1) >> 1) + (d >> 18);
  if (value < 1) value = 1;
  if (value > 255) value = 255;
  plot(x, y, value);
}

void Plasma::subdivide(int x1, int y1, int x2, int y2) {
  if (x2 - x1 < 2 && y2 - y1 < 2) return;
  ++level_;
  // The edge points must be displaced before the recursion, since nested calls overwrite range_.
  // It is 160 at the first level and 80 at the next.
  range_ = 320 >> level_;
  int mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
  displace(mx, y1, x1, y1, x2, y1);
  displace(x2, my, x2, y1, x2, y2);
  displace(mx, y2, x1, y2, x2, y2);
  displace(x1, my, x1, y1, x1, y2);
  if (at(mx, my) == 0) plot(mx, my, (at(mx, y1) + at(x2, my) + at(mx, y2) + at(x1, my) + 2) >> 2);
  subdivide(x1, y1, mx, my);
  subdivide(mx, y1, x2, my);
  subdivide(mx, my, x2, y2);
  subdivide(x1, my, mx, y2);
  --level_;
}

// Works breadth first, finishing a level before the next. The ranges match those of subdivide(),
// but the random numbers are drawn in another order.
void Plasma::generate_levels() {
  struct Rect {
    int x1, y1, x2, y2;
  };
  std::vector<Rect> cells{{0, 0, w_, h_}};
  for (int k = 1;; ++k) {
    range_ = 320 >> (k < 31 ? k : 31);
    std::vector<Rect> next;
    for (const Rect& c : cells) {
      if (c.x2 - c.x1 < 2 && c.y2 - c.y1 < 2) continue;
      int mx = (c.x1 + c.x2) / 2, my = (c.y1 + c.y2) / 2;
      displace(mx, c.y1, c.x1, c.y1, c.x2, c.y1);
      displace(c.x2, my, c.x2, c.y1, c.x2, c.y2);
      displace(mx, c.y2, c.x1, c.y2, c.x2, c.y2);
      displace(c.x1, my, c.x1, c.y1, c.x1, c.y2);
      if (at(mx, my) == 0) plot(mx, my, (at(mx, c.y1) + at(c.x2, my) + at(mx, c.y2) + at(c.x1, my) + 2) >> 2);
      next.push_back({c.x1, c.y1, mx, my});
      next.push_back({mx, c.y1, c.x2, my});
      next.push_back({mx, my, c.x2, c.y2});
      next.push_back({c.x1, my, mx, c.y2});
    }
    cells.swap(next);
    if ((1 << k) > w_ && (1 << k) > h_) break;
    if (cells.empty()) break;
  }
}

void Plasma::generate_body(int mode, bool corners, int roughness, unsigned seed) {
  roughness_ = 8 * roughness;
  std::srand(seed);
  level_ = 0;
  if (corners) {
    // A draw of 32767 gives 127, then 253, then 254; a draw of 0 gives 1, so that corner does not
    // count as unset.
    auto corner_value = [] { return (((misc.rand15() >> 8) * 255) >> 7) + 1; };
    plot(0, 0, corner_value());
    plot(w_, 0, corner_value());
    plot(w_, h_, corner_value());
    plot(0, h_, corner_value());
  }
  if (mode == 0)
    subdivide(0, 0, w_, h_);
  else
    generate_levels();
}

void Plasma::generate(int mode, int roughness, unsigned seed) { generate_body(mode, true, roughness, seed); }

void Plasma::generate_keep_corners(int mode, int roughness, unsigned seed) {
  generate_body(mode, false, roughness, seed);
}

// The lower clamp also lifts unset zeros to at least 1, after which generation keeps those
// midpoints.
void Plasma::raise(int amount) {
  u32 count = u32(w_ + 1) * u32(h_ + 1);
  for (u32 i = 0; i < count; ++i) {
    int v = samples_[i] + amount;
    samples_[i] = i16(v < 1 ? 1 : v > 255 ? 255 : v);
  }
}

// Thresholds must rise, since the scan from the top stops at the first one reached: with 0, 100,
// 200 a height of 150 counts under 100.
void Plasma::histogram(int n, const int* thresholds, int* counts) const {
  for (int k = 0; k < n; ++k) counts[k] = 0;
  u32 count = u32(w_ + 1) * u32(h_ + 1);
  for (u32 i = 0; i < count; ++i)
    for (int k = n - 1; k >= 0; --k)
      if (thresholds[k] <= samples_[i]) {
        ++counts[k];
        break;
      }
}

// Only samples whose whole 3 x 3 neighbourhood lies in the band change; the grid border never
// does.
void Plasma::reshape_band(int low, int high, float factor) {
  if (high <= low) return;
  for (int y = 1; y < h_; ++y) {
    for (int x = 1; x < w_; ++x) {
      bool inside = true;
      for (int dy = -1; dy <= 1 && inside; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          int v = at(x + dx, y + dy);
          if (v < low || v > high) {
            inside = false;
            break;
          }
        }
      if (!inside) continue;
      int v = at(x, y);
      float r = factor < 0 ? high + (high - v) * factor : low + (v - low) * factor;
      // Mirrors values back into the band: for 100 to 200 and factor 3, height 140 becomes 220 and
      // folds to 180.
      for (int guard = 0; guard < 64 && (r > high || r < low); ++guard) r = r > high ? 2.0f * high - r : 2.0f * low - r;
      plot(x, y, int(r));
    }
  }
}
