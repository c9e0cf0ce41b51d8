/*
 * Converts byte colours to floats in either red-blue order and does arithmetic on each channel
 * separately. The float conversions multiply by a rounded 1/255, and the scaled ones fold their
 * factor into it once. The overloads with swapped arguments forward to a single implementation, so
 * both orders give the same result.
 */
#include "gfx/color_rgba.h"

namespace {
constexpr float kInv255 = 0.003921569f;

// Truncates toward zero in full precision, then keeps the low eight bits.
u8 wrap_scaled(u8 channel, float f) {
  double v = double(channel) * double(f);
  // Converting an out-of-range double to an integer is undefined, so the range is tested first;
  // the negated form also catches NaN, which fails every comparison.
  if (!(v > -9.0e18 && v < 9.0e18)) return 0;  // NaN or beyond any integer
  // 200 times 1.5 is 300 and keeps 44; 100 times -0.5 is -50 and keeps 206.
  return u8(i64(v));
}
}  // namespace

void ColorRGBA::to_float4(float* out) const {
  out[0] = b * kInv255;
  out[1] = g * kInv255;
  out[2] = r * kInv255;
  out[3] = a * kInv255;
}

void ColorRGBA::to_float4_direct(float* out) const {
  out[0] = r * kInv255;
  out[1] = g * kInv255;
  out[2] = b * kInv255;
  out[3] = a * kInv255;
}

void ColorRGBA::to_float4_scaled(float* out, float k) const {
  float s = k * kInv255;
  out[0] = r * s;
  out[1] = g * s;
  out[2] = b * s;
  out[3] = a * kInv255;
}

void ColorRGBA::to_float4_swapped_scaled(float* out, float k) const {
  float s = k * kInv255;
  out[0] = b * s;
  out[1] = g * s;
  out[2] = r * s;
  out[3] = a * kInv255;
}

ColorRGBA color_add(ColorRGBA p, ColorRGBA q) {
  return ColorRGBA(u8(p.r + q.r), u8(p.g + q.g), u8(p.b + q.b), u8(p.a + q.a));
}

ColorRGBA color_sub(ColorRGBA p, ColorRGBA q) {
  // 10 minus 20 wraps to 246.
  return ColorRGBA(u8(p.r - q.r), u8(p.g - q.g), u8(p.b - q.b), u8(p.a - q.a));
}

ColorRGBA color_scale(float f, ColorRGBA p) {
  return ColorRGBA(wrap_scaled(p.r, f), wrap_scaled(p.g, f), wrap_scaled(p.b, f), wrap_scaled(p.a, f));
}
ColorRGBA color_scale(ColorRGBA p, float f) { return color_scale(f, p); }

ColorRGBA color_scale_int(i16 n, ColorRGBA p) { return ColorRGBA(u8(p.r * n), u8(p.g * n), u8(p.b * n), u8(p.a * n)); }
ColorRGBA color_scale_int(ColorRGBA p, i16 n) { return color_scale_int(n, p); }
