#pragma once
// The colour value of the whole system: four bytes red, green, blue, alpha,
// passed by value. The device wants D3DCOLOR (0xAARRGGBB, bytes blue, green,
// red, alpha in memory) or four floats, hence the conversions that exchange
// red and blue or divide by 255. Arithmetic wraps each channel to its low
// eight bits; it never clamps.
#include "platform/types.h"

struct ColorRGBA {
  u8 r, g, b, a;

  ColorRGBA() = default;  // bytes left as they are
  constexpr ColorRGBA(u8 red, u8 green, u8 blue, u8 alpha) : r(red), g(green), b(blue), a(alpha) {}

  void assign(ColorRGBA o) { *this = o; }

  // The four bytes as one little-endian word: r + g << 8 + b << 16 + a << 24.
  constexpr u32 value() const { return u32(r) | u32(g) << 8 | u32(b) << 16 | u32(a) << 24; }
  constexpr u32 get_value() const { return value(); }
  void set_value(u32 v) { r = u8(v), g = u8(v >> 8), b = u8(v >> 16), a = u8(v >> 24); }

  constexpr u32 to_d3dcolor() const { return u32(a) << 24 | u32(r) << 16 | u32(g) << 8 | u32(b); }
  void from_dword(u32 d3dcolor) {
    r = u8(d3dcolor >> 16), g = u8(d3dcolor >> 8), b = u8(d3dcolor), a = u8(d3dcolor >> 24);
  }
  void assign_d3dcolor(u32 d3dcolor) { from_dword(d3dcolor); }

  // This colour := the other with its first and third bytes exchanged.
  void swap_rb_from(const ColorRGBA& o) { *this = ColorRGBA(o.b, o.g, o.r, o.a); }
  void swap_rb_from_opaque(const ColorRGBA& o) { *this = ColorRGBA(o.b, o.g, o.r, 255); }
  // The same exchange from four bytes in memory.
  void from_bgra(const u8* p) { *this = ColorRGBA(p[2], p[1], p[0], p[3]); }
  void copy_rgb_opaque(const ColorRGBA& o) { *this = ColorRGBA(o.r, o.g, o.b, 255); }

  // (b, g, r, a) / 255: the floats of a colour held in D3DCOLOR byte order.
  void to_float4(float* out) const;
  // (r, g, b, a) / 255.
  void to_float4_direct(float* out) const;
  // (r, g, b) * k / 255 and a / 255; alpha is not scaled.
  void to_float4_scaled(float* out, float k) const;
  // (b, g, r) * k / 255 and a / 255.
  void to_float4_swapped_scaled(float* out, float k) const;

  friend constexpr bool operator==(ColorRGBA x, ColorRGBA y) { return x.value() == y.value(); }
};
static_assert(sizeof(ColorRGBA) == 4);

// Per channel, reduced modulo 256.
ColorRGBA color_add(ColorRGBA p, ColorRGBA q);
ColorRGBA color_sub(ColorRGBA p, ColorRGBA q);
// Each channel times f, truncated toward zero, then modulo 256.
ColorRGBA color_scale(float f, ColorRGBA p);
ColorRGBA color_scale(ColorRGBA p, float f);
// Each channel times n, modulo 256.
ColorRGBA color_scale_int(i16 n, ColorRGBA p);
ColorRGBA color_scale_int(ColorRGBA p, i16 n);
