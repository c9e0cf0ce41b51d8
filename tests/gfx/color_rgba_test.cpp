// Colour values: byte order, D3DCOLOR conversions, wrapping arithmetic.
#include "gfx/color_rgba.h"

#include <gtest/gtest.h>

TEST(ColorRGBA, ByteOrderAndD3dColor) {
  ColorRGBA c(1, 2, 3, 4);
  // Red is the lowest byte and alpha the highest. A D3DCOLOR has red and blue the other way round,
  // as the next line shows.
  EXPECT_EQ(c.value(), 0x04030201u);
  EXPECT_EQ(c.to_d3dcolor(), 0x04010203u);  // bytes 3, 2, 1, 4 from the lowest up

  ColorRGBA d;
  d.from_dword(0xFF102030u);
  EXPECT_EQ(d, ColorRGBA(16, 32, 48, 255));
  EXPECT_EQ(d.to_d3dcolor(), 0xFF102030u);
  // This takes the class's own byte order, unlike from_dword above, so the lowest byte, 0x10,
  // becomes red.
  d.set_value(0x80402010u);
  EXPECT_EQ(d, ColorRGBA(0x10, 0x20, 0x40, 0x80));

  const u8 memory[4] = {10, 20, 30, 40};  // a D3DCOLOR in memory: b, g, r, a
  d.from_bgra(memory);
  EXPECT_EQ(d, ColorRGBA(30, 20, 10, 40));
  d.swap_rb_from(ColorRGBA(1, 2, 3, 9));
  EXPECT_EQ(d, ColorRGBA(3, 2, 1, 9));
  // The source's alpha of 9 is ignored.
  d.swap_rb_from_opaque(ColorRGBA(1, 2, 3, 9));
  EXPECT_EQ(d, ColorRGBA(3, 2, 1, 255));
}

TEST(ColorRGBA, ArithmeticWrapsEachChannel) {
  // Sums keep their low 8 bits: 300 - 256 = 44, and for alpha 510 - 256 = 254.
  EXPECT_EQ(color_add(ColorRGBA(200, 0, 0, 255), ColorRGBA(100, 0, 0, 255)), ColorRGBA(44, 0, 0, 254));
  EXPECT_EQ(color_sub(ColorRGBA(10, 5, 0, 0), ColorRGBA(20, 5, 1, 0)), ColorRGBA(246, 0, 255, 0));
  // The product loses its fraction before it wraps: 255 * 1.5 = 382.5 becomes 382, and 382 - 256 =
  // 126.
  EXPECT_EQ(color_scale(1.5f, ColorRGBA(200, 100, 2, 255)), ColorRGBA(44, 150, 3, 126));
  EXPECT_EQ(color_scale(ColorRGBA(255, 255, 255, 255), 0.5f), ColorRGBA(127, 127, 127, 127));
  // -1 wraps to 255 instead of stopping at 0.
  EXPECT_EQ(color_scale(-1.0f, ColorRGBA(1, 0, 0, 0)), ColorRGBA(255, 0, 0, 0));
  EXPECT_EQ(color_scale_int(3, ColorRGBA(100, 1, 0, 0)), ColorRGBA(44, 3, 0, 0));
}

TEST(ColorRGBA, FloatForms) {
  float f[4];
  // Channels are divided by 255, so the blue 51 becomes 0.2 and comes first.
  ColorRGBA(255, 0, 51, 255).to_float4(f);  // D3DCOLOR order: b, g, r, a
  EXPECT_NEAR(f[0], 0.2f, 1e-6);
  EXPECT_NEAR(f[2], 1.0f, 1e-6);
  ColorRGBA(255, 255, 255, 255).to_float4_scaled(f, 2.0f);
  EXPECT_NEAR(f[0], 2.0f, 1e-5);
  EXPECT_NEAR(f[2], 2.0f, 1e-5);
  EXPECT_NEAR(f[3], 1.0f, 1e-6);  // alpha is not scaled
  // This form keeps red first, so the same 0.2 is now at index 2.
  ColorRGBA(255, 0, 51, 0).to_float4_direct(f);
  EXPECT_NEAR(f[0], 1.0f, 1e-6);
  EXPECT_NEAR(f[2], 0.2f, 1e-6);
}
