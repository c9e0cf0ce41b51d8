// The byte-level rules of model streams: strips, colours and texture names.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "mesh/model_stream.h"

// Checks the small helpers that model loading rests on, each on plain values without a plane or a
// file: decoding strips, turning float colours into bytes, and handling texture names.
// decode_strip, which passes triangles to a callback, is first checked against tables written by
// hand and then serves as the reference for decode_strip_into, so a fault in the first also casts
// doubt on the second test.
TEST(ModelStream, StripsDecodeByParityAndSkipDegenerateSteps) {
  struct Case {
    std::vector<u16> strip;
    std::vector<std::array<u16, 3>> triangles;
  };
  const Case cases[] = {
      {{0, 1, 2, 3}, {{0, 1, 2}, {2, 1, 3}}},
      {{0, 1, 1, 2}, {}},
      {{0, 1}, {}},                                  // length 0: no triangles
      {{4, 5, 6, 6, 7, 8}, {{4, 5, 6}, {7, 6, 8}}},  // odd parity turns the second
  };
  for (const Case& c : cases) {
    std::vector<std::array<u16, 3>> out;
    // The length counts steps, two fewer than the indices. In 4 5 6 6 7 8 the four steps are 456,
    // 566, 667 and 678; the middle two repeat a corner and are dropped, and the last is odd, so it
    // becomes 7 6 8.
    const i32 n = i32(c.strip.size()) - 2;
    const i32 count = decode_strip(c.strip.data(), n, [&](u16 a, u16 b, u16 d) { out.push_back({a, b, d}); });
    EXPECT_EQ(out, c.triangles);
    EXPECT_EQ(count, i32(c.triangles.size()));
  }
}

TEST(ModelStream, StripsDecodedIntoAnArrayGiveDecodeStripsTriangles) {
  // Strips from a few corners (many degenerate steps) and from many, of
  // lengths around the decoder's blocks of 512 steps and its groups of 8.
  std::mt19937 random(11);
  for (const i32 n : {1, 2, 7, 8, 9, 63, 511, 512, 513, 1030, 5000}) {
    for (const u32 corners : {3u, 5u, 60000u}) {
      std::vector<u16> strip(size_t(n) + 2);
      for (u16& v : strip) v = u16(random() % corners);
      std::vector<u16> want;
      const i32 count = decode_strip(strip.data(), n, [&](u16 a, u16 b, u16 c) { want.insert(want.end(), {a, b, c}); });
      // Room for one triangle more than expected, filled with a marker, so a write past the end
      // stays inside the vector and is noticed.
      std::vector<u16> got(want.size() + 3, 0xABCD);
      EXPECT_EQ(decode_strip_into(strip.data(), n, got.data()), count) << n << " " << corners;
      EXPECT_EQ(std::vector<u16>(got.begin(), got.begin() + i32(want.size())), want) << n << " " << corners;
      EXPECT_EQ(got[want.size()], 0xABCD) << "written past its triangles";
    }
  }
}

TEST(ModelStream, ColourComponentsBecomeTheLowByteOfTheirIntegerPart) {
  const struct {
    float value;
    u8 byte;
  } cases[] = {
      {1.0f, 255},
      {0.5f, 127},
      {1.2f, 50},
      {-0.1f, 0},
      {0.0f, 0},
      {-3.0f, 0},
      {1e30f, 0},
      {std::numeric_limits<float>::quiet_NaN(), 0},
      {std::numeric_limits<float>::infinity(), 0},
  };
  // 1.2 * 255 = 306, whose low byte is 306 - 256 = 50, so values above 1 wrap round. Negative ones
  // give 0 and do not wrap.
  for (const auto& c : cases) EXPECT_EQ(model_color_byte(c.value), c.byte) << c.value;
}

TEST(ModelStream, TextureNamesLoseTheirLastExtension) {
  const struct {
    const char* stored;
    const char* name;
  } cases[] = {{"wall.bmp", "wall"}, {"a.b.c", "a.b"}, {"plain", "plain"}, {".hidden", ""}};
  for (const auto& c : cases) {
    // Room for 20 characters and the terminator. The name is copied here because the cut is made
    // in place.
    char name[21] = {};
    std::snprintf(name, sizeof name, "%s", c.stored);
    cut_texture_extension(name);
    EXPECT_STREQ(name, c.name);
  }
  // The whole ending counts: without the final # the name is not a cube texture.
  EXPECT_TRUE(is_cube_texture_name("sky#3D#"));
  EXPECT_FALSE(is_cube_texture_name("sky#3D"));
}
