#pragma once
// A grid of 16-bit heights over w x h cells ((w + 1) x (h + 1) samples) with
// interpolated height and slope queries; it can also make a fractal height
// field by midpoint displacement.
#include "platform/types.h"

class Plasma {
 public:
  Plasma() = default;
  Plasma(const Plasma& other);
  Plasma& operator=(const Plasma& other);
  ~Plasma() { free(); }

  void free();
  void init(int w, int h, int value);
  int get(int x, int y) const { return samples_[(w_ + 1) * y + x]; }
  void plot(int x, int y, int value) { samples_[(w_ + 1) * y + x] = i16(value); }
  int width() const { return w_; }
  int height() const { return h_; }

  float get_height(float x, float y, int split) const;
  float get_height_slope(float x, float y, float* slope_x, float* slope_y) const;
  float slope_x(int x, int y) const;
  float slope_y(int x, int y) const;
  float cross_slope(int x, int y) const;

  void generate(int mode, int roughness, unsigned seed);
  void generate_keep_corners(int mode, int roughness, unsigned seed);
  void raise(int amount);
  void histogram(int n, const int* thresholds, int* counts) const;
  void reshape_band(int low, int high, float factor);

 private:
  int at(int x, int y) const { return get(x, y); }
  void cell(float x, float y, int& ix, int& iy, float& fx, float& fy) const;
  void subdivide(int x1, int y1, int x2, int y2);
  void displace(int x, int y, int ax, int ay, int bx, int by);
  void generate_levels();
  void generate_body(int mode, bool corners, int roughness, unsigned seed);

  u16 w_ = 0, h_ = 0;
  i16* samples_ = nullptr;
  i32 roughness_ = 0;
  i32 range_ = 0;
  i32 level_ = 0;
};
