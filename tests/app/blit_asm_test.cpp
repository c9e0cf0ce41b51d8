#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "app/blit_asm.h"
#include "core/bitmap.h"
#include "core/mem.h"
#include "lib/blit_images.h"

using kvtools::kPackedSkip;

namespace {

constexpr u8 kGuard = 0xA5;

// A w x h pixel area inside a larger buffer: every row is followed by guard
// bytes, and a guard row lies above and below, so a write outside shows.
class AsmTestSurface {
 public:
  AsmTestSurface(int w, int h, int bytes, u32 fill = 0)
      : w_(w), h_(h), b_(bytes), pitch_(w * bytes + 8), buf_(size_t(pitch_) * (h + 2), kGuard) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) set(x, y, fill);
  }
  BlitSurface view() { return {first(), pitch_, w_, h_}; }
  u32 at(int x, int y) const {
    u32 v = 0;
    std::memcpy(&v, first() + y * pitch_ + x * b_, b_);
    return v;
  }
  void set(int x, int y, u32 v) { std::memcpy(first() + y * pitch_ + x * b_, &v, b_); }
  bool guards_intact() const {
    for (size_t i = 0; i < buf_.size(); ++i) {
      i64 off = i64(i) - pitch_;
      bool inside = off >= 0 && off / pitch_ < h_ && off % pitch_ < w_ * b_;
      if (!inside && buf_[i] != kGuard) return false;
    }
    return true;
  }
  // One character a pixel: '.' for 0, the palette index of the test maps
  // (pixel - 0x100) as a digit or 'K' for 255, '?' for anything else.
  std::vector<std::string> rows() const {
    std::vector<std::string> out;
    for (int y = 0; y < h_; ++y) {
      std::string r;
      for (int x = 0; x < w_; ++x) {
        u32 p = at(x, y);
        r += p == 0 ? '.' : p >= 0x100 && p <= 0x109 ? char('0' + p - 0x100) : p == 0x1FF ? 'K' : '?';
      }
      out.push_back(r);
    }
    EXPECT_TRUE(guards_intact());
    return out;
  }

 private:
  u8* first() { return buf_.data() + pitch_; }
  const u8* first() const { return buf_.data() + pitch_; }
  int w_, h_, b_, pitch_;
  std::vector<u8> buf_;
};

using Rows = std::vector<std::string>;

class Blit : public ::testing::Test {
 protected:
  Blit() {
    for (int i = 0; i < 256; ++i) {
      map16[i] = u16(0x100 + i);
      map32[i] = u32(0x100 + i);
    }
  }
  BlitMap maps() const { return {map16, map32}; }

  BlitAsm a;
  u16 map16[256];
  u32 map32[256];
};

}  // namespace

TEST_F(Blit, FormatsConvertColours) {
  struct Case {
    int code, bytes;
    u32 red;
  } cases[] = {{2, 2, 0x7C00},   {3, 2, 0xF800},   {7, 4, 0x00FF0000}, {0, 2, 0x001F},   {1, 2, 0x001F},
               {5, 3, 0xFF0000}, {4, 3, 0x0000FF}, {6, 4, 0x0000FF},   {11, 4, 0xFF0000}};
  EXPECT_EQ(a.get_format(), -1);
  for (const Case& c : cases) {
    a.set_format(c.code);
    EXPECT_EQ(a.get_format(), c.code);
    EXPECT_EQ(a.get_pixel_bytes(), c.bytes) << c.code;
    EXPECT_EQ(a.colour_to_pixel(0x0000FF), c.red) << c.code;
  }
  a.set_format(3);
  EXPECT_EQ(a.colour_to_pixel(0x00FF00), 0x07E0u);
  // The way back puts each field at the top of its byte; the low bits carry
  // the neighbouring field.
  EXPECT_EQ(a.pixel_to_colour(0xF800), 0x0000F8u);
  EXPECT_EQ(a.pixel_to_colour(0x07E0), 0x00FC07u);
  EXPECT_EQ(a.pixel_to_colour(0xFFFF), 0xF8FFFFu);
  a.set_format(7);
  EXPECT_EQ(a.pixel_to_colour(0x123456), 0x563412u);
}

TEST_F(Blit, HalvingMasksKeepEveryFieldApart) {
  const u32 m555[9] = {0x7FFF, 0x3DEF, 0x1CE7, 0x0C63, 0x0421, 0, 0, 0, 0};
  const u32 m565[9] = {0xFFFF, 0x7BEF, 0x39E7, 0x18E3, 0x0861, 0x0020, 0, 0, 0};
  const u32 m32[9] = {0xFFFFFF, 0x7F7F7F, 0x3F3F3F, 0x1F1F1F, 0x0F0F0F, 0x070707, 0x030303, 0x010101, 0};
  for (auto [code, masks] : {std::pair{2, m555}, {3, m565}, {5, m32}, {7, m32}}) {
    a.set_format(code);
    for (int n = 0; n <= 8; ++n) EXPECT_EQ(a.half_mask(n), masks[n]) << code << " " << n;
  }
}

TEST_F(Blit, TintsHalveAndAddTopBits) {
  struct Case {
    int format, code;
    u32 before, after;
  } cases[] = {
      {3, 244, 0x0000, 0x8000},       {3, 239, 0xFFFF, 0x7BEF}, {3, 242, 0x0000, 0x0400},
      {2, 247, 0x0000, 0x4210},       {2, 241, 0x7FFF, 0x3DFF}, {7, 247, 0x000000, 0x808080},
      {7, 245, 0xFF000000, 0x800080}, {3, 238, 0x1234, 0x1234},  // not a tint
  };
  for (const Case& c : cases) {
    a.set_format(c.format);
    EXPECT_EQ(a.tint(c.code, c.before), c.after) << c.format << " " << c.code;
  }
  // The 3-byte form touches three bytes only.
  a.set_format(5);
  u8 px[4] = {0xFF, 0xFF, 0xFF, 0x11};
  a.tint24(244, px);
  EXPECT_EQ(px[0] | px[1] << 8 | px[2] << 16, 0xFF7F7F);
  EXPECT_EQ(px[3], 0x11);
}

TEST_F(Blit, ShadeRunsThroughTheBlendTables) {
  a.set_format(3);
  a.build_blend_tables(3);
  EXPECT_EQ(a.blend16(0, -32, 31), 0);
  EXPECT_EQ(a.blend16(0, 0, 17), 17 << 11);
  EXPECT_EQ(a.blend16(1, 32, 0), 31 << 6);  // 5 bits at the top of green's 6
  EXPECT_EQ(a.blend16(2, 16, 0), 15);       // (0 * 16 + 16 * 31) / 32
  a.build_blend_tables(7);
  EXPECT_EQ(a.blend8(-16, 200), 100);
  EXPECT_EQ(a.blend8(16, 0), 127);

  AsmTestSurface s(3, 1, 2, 0x8410);  // red 16, green 32, blue 16
  a.shade_rect(s.view(), 0, 0, 0, 0, -32);
  a.shade_rect(s.view(), 1, 0, 1, 0, 0);
  a.shade_rect(s.view(), 2, 0, 2, 0, 99);  // levels stop at 32
  EXPECT_EQ(s.at(0, 0), 0u);
  EXPECT_EQ(s.at(1, 0), 0x8410u);
  EXPECT_EQ(s.at(2, 0), 0xFFDFu);  // the lowest green bit has no entry

  // Tables for another layout are built when shading needs them.
  BlitAsm b;
  b.set_format(7);
  AsmTestSurface t(1, 1, 4, 0xAB000000);
  b.shade_rect(t.view(), 0, 0, 0, 0, 16);
  EXPECT_EQ(t.at(0, 0), 0xAB7F7F7Fu);
  AsmTestSurface u(1, 1, 4);
  b.shade_copy(u.view(), t.view(), 0, 0, 5, 5, -32);
  EXPECT_EQ(u.at(0, 0), 0xAB000000u);
  EXPECT_TRUE(u.guards_intact());
}

TEST_F(Blit, FillWritesTheRectangleOnly) {
  a.set_format(3);
  AsmTestSurface s(6, 4, 2);
  BlitSurface v = s.view();
  a.fill_rect(v, 1, 0, 1, 0, 0x101);  // one pixel wide
  a.fill_rect(v, 0, 1, 1, 1, 0x102);  // two: one 32-bit store
  a.fill_rect(v, 1, 2, 3, 2, 0x103);  // odd start, odd width
  a.fill_rect(v, 4, -9, 99, 0, 0x104);
  a.fill_rect(v, 3, 3, 2, 3, 0x105);  // empty
  EXPECT_EQ(s.rows(), (Rows{".1..44", "22....", ".333..", "......"}));

  a.set_format(5);
  AsmTestSurface t(2, 1, 3);
  a.fill_rect(t.view(), 0, 0, 1, 0, 0xEE123456);
  EXPECT_EQ(t.at(0, 0), 0x123456u);
  EXPECT_EQ(t.at(1, 0), 0x123456u);
  EXPECT_TRUE(t.guards_intact());
}

TEST_F(Blit, FadeMovesTowardTheColour) {
  a.set_format(3);
  AsmTestSurface s(2, 1, 2);
  a.fade_rect(s.view(), 0, 0, 0, 0, 1, 0xFFFF);
  a.fade_rect(s.view(), 1, 0, 1, 0, 12, 0x1234);  // beyond 8: nothing of the pixel is kept
  EXPECT_EQ(s.at(0, 0), 0x8410u);
  EXPECT_EQ(s.at(1, 0), 0x1234u);
}

TEST_F(Blit, LinesStepAlongTheLongerAxisInsideTheClip) {
  a.set_format(3);
  struct Case {
    int clip_w, clip_h, x1, y1, x2, y2;
    Rows rows;
  } cases[] = {
      {9, 9, 0, 0, 4, 2, {"11...", "..11.", "....1"}},
      {9, 9, 0, 0, 1, 2, {"1....", "1....", ".1..."}},
      {9, 9, 3, 1, 3, 1, {".....", "...1.", "....."}},
      {3, 9, -2, 1, 7, 1, {".....", "111..", "....."}},     // clip width
      {9, 2, 4, -3, 4, 5, {"....1", "....1", "....."}},     // clip height
      {99, 99, -9, 2, 99, 2, {".....", ".....", "11111"}},  // the surface clips too
  };
  for (const Case& c : cases) {
    AsmTestSurface s(5, 3, 2);
    a.draw_line(s.view(), c.clip_w, c.clip_h, c.x1, c.y1, c.x2, c.y2, 0x101);
    EXPECT_EQ(s.rows(), c.rows) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
  }
  AsmTestSurface b(3, 1, 1);
  a.draw_line8(b.view(), 3, 1, 0, 0, 2, 0, 0x42);
  EXPECT_EQ(b.at(2, 0), 0x42u);
  EXPECT_TRUE(b.guards_intact());
}

TEST_F(Blit, ImagesKeyedMirroredAndInPart) {
  std::vector<u8> img = kvtools::image8(3, 2, {1, 255, 2, 3, 4, 255});
  using Draw = bool (BlitAsm::*)(const BlitSurface&, int, int, BlitAsm::Image, const BlitMap&) const;
  using DrawPart = bool (BlitAsm::*)(const BlitSurface&, int, int, BlitAsm::Image, BlitRect, const BlitMap&) const;
  struct Case {
    const char* name;
    Draw draw;
    DrawPart part_draw;
    BlitRect part;
    int x, y;
    Rows rows;
  } cases[] = {
      {"opaque", &BlitAsm::draw_image, nullptr, {}, 1, 1, {".....", ".1K2.", ".34K.", "....."}},
      {"keyed", &BlitAsm::draw_image_keyed, nullptr, {}, 1, 1, {".....", ".1.2.", ".34..", "....."}},
      {"mirrored", &BlitAsm::draw_image_mirrored, nullptr, {}, 1, 1, {".....", ".2K1.", ".K43.", "....."}},
      {"keyed mirrored", &BlitAsm::draw_image_keyed_mirrored, nullptr, {}, 1, 1, {".....", ".2.1.", "..43.", "....."}},
      {"part", nullptr, &BlitAsm::draw_image_part, {1, 1, 2, 1}, 0, 0, {".....", ".4K..", ".....", "....."}},
      {"keyed part",
       nullptr,
       &BlitAsm::draw_image_keyed_part,
       {1, 0, 2, 1},
       0,
       0,
       {"..2..", ".4...", ".....", "....."}},
      // The rectangle lies in the mirrored picture.
      {"mirrored part",
       nullptr,
       &BlitAsm::draw_image_mirrored_part,
       {0, 0, 0, 1},
       2,
       2,
       {".....", ".....", "..2..", "..K.."}},
      {"keyed mirrored part",
       nullptr,
       &BlitAsm::draw_image_keyed_mirrored_part,
       {1, 0, 9, 9},
       0,
       0,
       {"..1..", ".43..", ".....", "....."}},
      {"clipped left and top", &BlitAsm::draw_image, nullptr, {}, -1, -1, {"4K...", ".....", ".....", "....."}},
      {"clipped right and bottom", &BlitAsm::draw_image, nullptr, {}, 3, 3, {".....", ".....", ".....", "...1K"}},
      {"outside", &BlitAsm::draw_image, nullptr, {}, 5, 0, {".....", ".....", ".....", "....."}},
  };
  for (int format : {3, 5, 7}) {
    a.set_format(format);
    for (const Case& c : cases) {
      AsmTestSurface s(5, 4, a.get_pixel_bytes());
      bool ok = c.draw ? (a.*c.draw)(s.view(), c.x, c.y, img, maps())
                       : (a.*c.part_draw)(s.view(), c.x, c.y, img, c.part, maps());
      EXPECT_TRUE(ok) << c.name;
      EXPECT_EQ(s.rows(), c.rows) << c.name << " in format " << format;
    }
  }
}

TEST_F(Blit, ShortImagesAndMissingMapsAreRefused) {
  a.set_format(3);
  std::vector<u8> img = kvtools::image8(3, 2, {1, 2, 3, 4, 5, 6});
  std::vector<u8> cut(img.begin(), img.end() - 1);
  AsmTestSurface s(4, 4, 2);
  EXPECT_FALSE(a.draw_image(s.view(), 0, 0, cut, maps()));
  EXPECT_FALSE(a.draw_image_keyed(s.view(), 0, 0, std::span<const u8>(img.data(), 3), maps()));
  EXPECT_FALSE(a.draw_image(s.view(), 0, 0, img, BlitMap{nullptr, map32}));
  EXPECT_FALSE(a.draw_diagonal(s.view(), 0, 0, cut, maps()));
  EXPECT_FALSE(a.draw_mask(s.view(), 0, 0, std::vector<u8>{9, 0, 1, 0, 0xFF}, 1));  // 9 bits want 2 bytes
  EXPECT_EQ(s.rows(), (Rows{"....", "....", "....", "...."}));
  BlitAsm unset;  // no format yet: nothing draws
  EXPECT_FALSE(unset.draw_image(s.view(), 0, 0, img, maps()));
}

TEST_F(Blit, ImageOverBackground) {
  a.set_format(7);
  std::vector<u8> img = kvtools::image8(2, 2, {255, 1, 2, 255});
  AsmTestSurface bg(3, 2, 4, 0x109);
  AsmTestSurface s(4, 3, 4);
  EXPECT_TRUE(a.draw_over_background(s.view(), bg.view(), 1, 1, img, maps()));
  // Row 1 of the image falls outside the background and is clipped.
  EXPECT_EQ(s.rows(), (Rows{"....", ".91.", "...."}));
}

TEST_F(Blit, DiagonalSteppingAndClip) {
  a.set_format(3);
  std::vector<u8> img = kvtools::image8(2, 4, {1, 2, 3, 4, 5, 6, 7, 8});
  AsmTestSurface s(5, 4, 2);
  EXPECT_TRUE(a.draw_diagonal(s.view(), 0, 0, img, maps()));
  EXPECT_EQ(s.rows(), (Rows{"..12.", "5634.", "78...", "....."}));
  AsmTestSurface t(5, 4, 2);
  EXPECT_TRUE(a.draw_diagonal_part(t.view(), 1, 0, img, {0, 1, 3, 3}, maps()));
  EXPECT_EQ(t.rows(), (Rows{".....", ".563.", ".78..", "....."}));
  // Wider images step one row down and two pixels right for each pair.
  AsmTestSurface u(5, 4, 2);
  EXPECT_TRUE(a.draw_diagonal(u.view(), 0, 0, kvtools::image8(4, 2, {1, 2, 3, 4, 5, 6, 7, 8}), maps()));
  EXPECT_EQ(u.rows(), (Rows{"12...", "5634.", "..78.", "....."}));
}

// An image 12 pixels wide: three pixels, a skip of seven, then a skip of
// seven more that ends five positions into the next row.
const std::vector<u8> kPacked = {12, 0, 2, 0, 5, 5, 5, 248, 7, 249, 6, 6, 6, 6, 6, 6, 6};

TEST_F(Blit, PackedSkipsRunAcrossRows) {
  using DrawPart = bool (BlitAsm::*)(const BlitSurface&, int, int, BlitAsm::Image, BlitRect, const BlitMap&) const;
  struct Case {
    const char* name;
    DrawPart draw;
    BlitRect part;
    int x, y;
    Rows rows;
  } cases[] = {
      {"whole", &BlitAsm::draw_packed_part, {0, 0, 11, 1}, 0, 0, {"555.........", ".....6666666", "............"}},
      {"mirrored",
       &BlitAsm::draw_packed_mirrored_part,
       {0, 0, 11, 1},
       0,
       1,
       {"............", ".........555", "6666666....."}},
      {"part", &BlitAsm::draw_packed_part, {2, 0, 6, 1}, 0, 0, {"..5.........", ".....66.....", "............"}},
      {"mirrored part",
       &BlitAsm::draw_packed_mirrored_part,
       {0, 1, 5, 1},
       0,
       0,
       {"............", "666666......", "............"}},
      {"clipped", &BlitAsm::draw_packed_part, {0, 0, 11, 1}, -6, 1, {"............", "............", "666666......"}},
  };
  for (int format : {3, 5, 7}) {
    a.set_format(format);
    for (const Case& c : cases) {
      AsmTestSurface s(12, 3, a.get_pixel_bytes());
      EXPECT_TRUE((a.*c.draw)(s.view(), c.x, c.y, kPacked, c.part, maps())) << c.name;
      EXPECT_EQ(s.rows(), c.rows) << c.name << " in format " << format;
    }
  }
  a.set_format(3);
  AsmTestSurface s(12, 2, 2);
  EXPECT_TRUE(a.draw_packed(s.view(), 0, 0, kPacked, maps()));
  EXPECT_EQ(s.rows(), (Rows{"555.........", ".....6666666"}));
  AsmTestSurface m(12, 2, 2);
  EXPECT_TRUE(a.draw_packed_mirrored(m.view(), 0, 0, kPacked, maps()));
  EXPECT_EQ(m.rows(), (Rows{".........555", "6666666....."}));
}

TEST_F(Blit, PackedTintsAndBlends) {
  a.set_format(3);
  // Whole rows are skipped when the rest of a skip is at least the width.
  std::vector<u8> img = kvtools::pack_image(
      3, 3, {244, kPackedSkip, kPackedSkip, kPackedSkip, kPackedSkip, kPackedSkip, 239, 1, kPackedSkip});
  AsmTestSurface s(3, 3, 2, 0xFFFF);
  s.set(0, 0, 0);
  EXPECT_TRUE(a.draw_packed(s.view(), 0, 0, img, maps()));
  EXPECT_EQ(s.at(0, 0), 0x8000u);
  EXPECT_EQ(s.at(1, 0), 0xFFFFu);
  EXPECT_EQ(s.at(2, 1), 0xFFFFu);
  EXPECT_EQ(s.at(0, 2), 0x7BEFu);
  EXPECT_EQ(s.at(1, 2), 0x101u);
  EXPECT_EQ(s.at(2, 2), 0xFFFFu);

  // Half blending: (map >> 1 & mask) + (pixel >> 1 & mask).
  AsmTestSurface h(3, 3, 2, 0xFFFF);
  EXPECT_TRUE(a.draw_packed_half(h.view(), 0, 0, img, maps()));
  EXPECT_EQ(h.at(1, 2), 0x7BEFu + ((0x101u >> 1) & 0x7BEF));
  EXPECT_EQ(h.at(0, 2), 0x7BEFu);
  AsmTestSurface hm(3, 3, 2, 0xFFFF);
  EXPECT_TRUE(a.draw_packed_half_mirrored_part(hm.view(), 0, 0, img, {0, 2, 1, 2}, maps()));
  EXPECT_EQ(hm.at(1, 2), 0x7BEFu + ((0x101u >> 1) & 0x7BEF));
  EXPECT_EQ(hm.at(2, 2), 0xFFFFu);  // outside the part
  a.set_format(7);
  AsmTestSurface w(3, 3, 4);
  EXPECT_FALSE(a.draw_packed_half(w.view(), 0, 0, img, maps()));  // 16-bit only

  // Onto bytes: every code below 248, tints included, through the byte map.
  u8 map8[256];
  for (int i = 0; i < 256; ++i) map8[i] = u8(i + 1);
  AsmTestSurface b(3, 3, 1);
  EXPECT_TRUE(a.draw_packed8(b.view(), 0, 0, img, map8));
  EXPECT_EQ(b.at(0, 0), 245u);
  EXPECT_EQ(b.at(0, 2), 240u);
  EXPECT_EQ(b.at(1, 2), 2u);
  EXPECT_EQ(b.at(2, 2), 0u);
  EXPECT_TRUE(b.guards_intact());
}

TEST_F(Blit, PackedStreamsThatDoNotFitAreRefused) {
  a.set_format(3);
  struct Case {
    const char* name;
    std::vector<u8> bytes;
    bool ok;
  } cases[] = {
      {"exact", {4, 0, 2, 0, 1, 252, 2, 2, 2}, true},
      {"skip past the last row", {4, 0, 2, 0, 1, 248, 8}, false},
      {"bytes after the last position are not read", {2, 0, 1, 0, 1, 1, 1}, true},
      {"codes end early", {4, 0, 2, 0, 1, 1}, false},
      {"skip count missing", {4, 0, 2, 0, 1, 248}, false},
      {"no header", {4, 0, 2}, false},
      {"empty image", {0, 0, 5, 0}, true},
      {"empty skips", {2, 0, 1, 0, 248, 0, 1, 248, 0, 2}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BlitAsm::check_packed(c.bytes), c.ok) << c.name;
    AsmTestSurface s(4, 2, 2);
    EXPECT_EQ(a.draw_packed(s.view(), 0, 0, c.bytes, maps()), c.ok) << c.name;
    if (!c.ok) {
      EXPECT_EQ(s.rows(), (Rows{"....", "...."})) << c.name;
    }
  }
}

TEST_F(Blit, PackedCodeAtAndTheBitmapReader) {
  struct Case {
    int x, y, code;
  } cases[] = {{1, 0, 5}, {3, 0, 255}, {11, 0, 255}, {4, 1, 255}, {5, 1, 6}, {11, 1, 6}, {12, 0, 255}, {0, 2, 255}};
  for (const Case& c : cases) EXPECT_EQ(BlitAsm::packed_code_at(kPacked, c.x, c.y), c.code) << c.x << "," << c.y;
  EXPECT_EQ(BlitAsm::packed_code_at(std::vector<u8>{2, 0, 1, 0, 248, 0, 7, 8}, 0, 0), 7);
  EXPECT_EQ(BlitAsm::packed_code_at(std::vector<u8>{2, 0, 1, 0, 1}, 1, 0), 255);  // stream ends first

  // Skipping resumes inside a run.
  PackedPos p{kPacked.data() + 4, kPacked.data() + kPacked.size(), 0};
  EXPECT_TRUE(BlitAsm::skip_packed(p, 5));
  EXPECT_EQ(p.carry, 5u);
  EXPECT_TRUE(BlitAsm::skip_packed(p, 12));
  EXPECT_EQ(p.carry, 0u);
  EXPECT_EQ(*p.at, 6);
  EXPECT_FALSE(BlitAsm::skip_packed(p, 8));

  BlitAsm::install_pixel_reader();
  Bitmap* b = Bitmap::create(12, 2);
  std::memcpy(b->pixel(0, 0), kPacked.data() + 4, kPacked.size() - 4);
  EXPECT_EQ(b->get_pixel(2, 0), 5);
  EXPECT_EQ(b->get_pixel(6, 1), 6);
  EXPECT_EQ(b->get_pixel(9, 0), 255);
  MEM_DEL(b);
}

TEST_F(Blit, MasksAndSixteenBitImages) {
  a.set_format(3);
  // Ten bits: the second row starts inside the first byte.
  std::vector<u8> mask = kvtools::mask_image(5, 2, {1, 0, 1, 0, 0, 0, 1, 1, 0, 1});
  AsmTestSurface s(5, 2, 2, 0x109);
  EXPECT_TRUE(a.draw_mask(s.view(), 0, 0, mask, 0x101));
  EXPECT_EQ(s.rows(), (Rows{"19199", "91191"}));
  AsmTestSurface t(5, 2, 2, 0x109);
  EXPECT_TRUE(a.draw_mask2(t.view(), 1, 0, mask, 0x101, 0x102));
  EXPECT_EQ(t.rows(), (Rows{"91212", "92112"}));

  std::vector<u8> img = kvtools::image16(3, 1, {0x0000, 0x103, 0x104});
  AsmTestSurface u(3, 1, 2, 0x109);
  EXPECT_TRUE(a.draw_image16_keyed(u.view(), 0, 0, img));
  EXPECT_EQ(u.rows(), (Rows{"934"}));
  AsmTestSurface v(3, 1, 2, 0x109);
  EXPECT_TRUE(a.draw_image16_keyed_part(v.view(), 0, 0, img, {2, 0, 2, 0}));
  EXPECT_EQ(v.rows(), (Rows{"994"}));
  a.set_format(7);
  EXPECT_FALSE(a.draw_image16_keyed(u.view(), 0, 0, img));
}

TEST_F(Blit, TranslucentLevels) {
  a.set_format(3);
  std::vector<u16> table(9 * 256);
  for (size_t i = 0; i < table.size(); ++i) table[i] = u16(i % 256);
  // Codes: level in the high byte, palette index in the low byte.
  std::vector<u8> img = kvtools::image16(5, 1, {0x0103, 0xFF03, 0x0903, 0x0003, 0x0203});
  AsmTestSurface s(5, 1, 2, 0xFFFF);
  EXPECT_TRUE(a.draw_translucent(s.view(), 0, 0, img, table));
  EXPECT_EQ(s.at(0, 0), 3u + 0x7BEF);
  EXPECT_EQ(s.at(1, 0), 0xFFFFu);  // negative level: untouched
  EXPECT_EQ(s.at(2, 0), 0xFFFFu);  // no mask for level 9
  EXPECT_EQ(s.at(3, 0), 0x0002u);  // level 0 adds the whole pixel
  EXPECT_EQ(s.at(4, 0), 3u + 0x39E7);

  AsmTestSurface h(5, 1, 2, 0xFFFF);  // the halved level
  EXPECT_TRUE(a.draw_translucent2_mirrored(h.view(), 0, 0, img, table));
  EXPECT_EQ(h.at(0, 0), 3u + 0x7BEF);  // level 2 from the last code
  EXPECT_EQ(h.at(2, 0), 3u + 0x0861);  // level 9 halved to 4
  EXPECT_EQ(h.at(3, 0), 0xFFFFu);      // level -1 stays negative

  AsmTestSurface t(5, 1, 2, 0xFFFF);  // a short table leaves later levels alone
  EXPECT_TRUE(a.draw_translucent(t.view(), 0, 0, img, std::span<const u16>(table.data(), 256)));
  EXPECT_EQ(t.at(0, 0), 0xFFFFu);
  EXPECT_EQ(t.at(3, 0), 2u);
}

TEST_F(Blit, MovesCopiesAndRawImages) {
  a.set_format(3);
  auto numbered = [] {
    AsmTestSurface s(5, 3, 2);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) s.set(x, y, 0x100 + ((x + y * 5) % 9) + 1);
    return s;
  };
  AsmTestSurface r = numbered();  // rows 12345 / 67891 / 23456
  a.move_rect(r.view(), 0, 0, 3, 0, 1, 0);
  EXPECT_EQ(r.rows()[0], "11234");
  AsmTestSurface l = numbered();
  a.move_rect(l.view(), 1, 0, 4, 0, 0, 0);
  EXPECT_EQ(l.rows()[0], "23455");
  AsmTestSurface d = numbered();
  a.move_rect(d.view(), 0, 0, 2, 1, 2, 1);  // down into itself: the last row goes first
  EXPECT_EQ(d.rows(), (Rows{"12345", "67123", "23678"}));
  AsmTestSurface u = numbered();
  a.move_rect(u.view(), 0, 1, 4, 2, 0, 0);
  EXPECT_EQ(u.rows(), (Rows{"67891", "23456", "23456"}));

  AsmTestSurface src = numbered();
  AsmTestSurface dst(4, 2, 2);
  a.copy_rect(dst.view(), src.view(), 2, 0, 9, 9);
  EXPECT_EQ(dst.rows(), (Rows{"..34", "..89"}));

  std::vector<u8> raw(4 + 2 * 2 * 2);
  EXPECT_TRUE(a.grab_rect(src.view(), 3, 1, 9, 9, raw));  // clipped to 2 x 2
  EXPECT_EQ(raw[0], 2);
  EXPECT_EQ(raw[2], 2);
  EXPECT_FALSE(a.grab_rect(src.view(), 0, 0, 4, 2, raw));  // too small
  AsmTestSurface back(3, 3, 2);
  EXPECT_TRUE(a.put_raw(back.view(), 1, 1, raw));
  EXPECT_EQ(back.rows(), (Rows{"...", ".91", ".56"}));
  AsmTestSurface part(3, 3, 2);
  EXPECT_TRUE(a.put_raw_part(part.view(), 0, 0, raw, {1, 0, 1, 1}));
  EXPECT_EQ(part.rows(), (Rows{".1.", ".6.", "..."}));
  EXPECT_FALSE(a.put_raw(back.view(), 0, 0, std::span<const u8>(raw.data(), raw.size() - 1)));
}

TEST_F(Blit, NoPlacementWritesOutsideTheSurface) {
  // Random images at random places, partly or wholly outside, through every
  // drawing family; the guard bytes around the surface must stay as they were.
  std::mt19937 rng(16);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::vector<u16> table(9 * 256, 0x1234);
  u8 map8[256] = {};
  for (int round = 0; round < 300; ++round) {
    a.set_format(std::vector<int>{2, 3, 5, 7}[pick(0, 3)]);
    int w = pick(0, 9), h = pick(0, 9);
    std::vector<u8> indices(size_t(w) * h);
    std::vector<int> codes(size_t(w) * h);
    std::vector<u16> words(size_t(w) * h);
    std::vector<bool> bits(size_t(w) * h);
    for (size_t i = 0; i < indices.size(); ++i) {
      indices[i] = u8(pick(0, 255));
      codes[i] = pick(0, 3) == 0 ? kPackedSkip : pick(0, 247);
      words[i] = u16(pick(0, 0xFFFF));
      bits[i] = pick(0, 1);
    }
    std::vector<u8> img = kvtools::image8(w, h, indices), packed = kvtools::pack_image(w, h, codes);
    std::vector<u8> mask = kvtools::mask_image(w, h, bits), img16 = kvtools::image16(w, h, words);
    AsmTestSurface s(pick(1, 8), pick(1, 8), a.get_pixel_bytes(), 0x101);
    AsmTestSurface bg(pick(1, 8), pick(1, 8), a.get_pixel_bytes(), 0x102);
    AsmTestSurface b8(pick(1, 8), pick(1, 8), 1);
    BlitSurface v = s.view();
    int x = pick(-12, 12), y = pick(-12, 12);
    BlitRect part{pick(-3, 10), pick(-3, 10), pick(-3, 10), pick(-3, 10)};
    a.draw_image(v, x, y, img, maps());
    a.draw_image_keyed_mirrored_part(v, x, y, img, part, maps());
    a.draw_over_background(v, bg.view(), x, y, img, maps());
    a.draw_diagonal(v, x, y, img, maps());
    a.draw_diagonal_part(v, x, y, img, part, maps());
    EXPECT_TRUE(a.draw_packed_part(v, x, y, packed, part, maps()));
    EXPECT_TRUE(a.draw_packed_mirrored(v, x, y, packed, maps()));
    a.draw_packed_half_mirrored_part(v, x, y, packed, part, maps());
    a.draw_packed8(b8.view(), x, y, packed, map8);
    a.draw_mask2(v, x, y, mask, 1, 2);
    a.draw_image16_keyed_part(v, x, y, img16, part);
    a.draw_translucent2_mirrored_part(v, x, y, img16, part, table);
    a.fill_rect(v, x, y, x + w, y + h, 0x103);
    a.fade_rect(v, x, y, x + w, y + h, 2, 0x104);
    a.shade_rect(v, x, y, x + w, y + h, 7);
    a.copy_rect(v, bg.view(), x, y, x + w, y + h);
    a.move_rect(v, x, y, x + w, y + h, pick(-9, 9), pick(-9, 9));
    a.draw_line(v, pick(0, 9), pick(0, 9), x, y, pick(-12, 12), pick(-12, 12), 0x105);
    std::vector<u8> raw(4 + 100 * 4);
    if (a.grab_rect(v, x, y, x + w, y + h, raw)) a.put_raw_part(v, y, x, raw, part);
    ASSERT_TRUE(s.guards_intact()) << "round " << round;
    ASSERT_TRUE(bg.guards_intact()) << "round " << round;
    ASSERT_TRUE(b8.guards_intact()) << "round " << round;
  }
}
