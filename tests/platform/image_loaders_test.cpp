// Image readers: each kind decodes to the expected pixels; bad files are
// refused without reading past their end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lib/image_writers.h"
#include "platform/image/image.h"

using plat::image::Image;

namespace {

// A 3x2 picture with distinct corners and a half-transparent texel.
const u8 kRgba[3 * 2 * 4] = {255, 0,  0,  255, 0,  255, 0,  255, 0,   0,   255, 128,
                             10,  20, 30, 255, 40, 50,  60, 255, 250, 240, 230, 255};

// Texel (x, y) of a 32-bit image as R, G, B, A.
void texel(const Image& img, u32 x, u32 y, u8 out[4]) {
  const u8* p = img.data[0].data() + (y * img.width + x) * 4;
  out[0] = p[2], out[1] = p[1], out[2] = p[0], out[3] = p[3];
}

void expect_picture(const Image& img, bool alpha, int tol = 0) {
  ASSERT_EQ(img.width, 3u);
  ASSERT_EQ(img.height, 2u);
  EXPECT_EQ(img.format, alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8);
  for (u32 i = 0; i < 6; ++i) {
    u8 t[4];
    texel(img, i % 3, i / 3, t);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(t[c], kRgba[i * 4 + c], tol) << "texel " << i;
    EXPECT_EQ(t[3], alpha ? kRgba[i * 4 + 3] : 255) << "texel " << i;
  }
}

}  // namespace

TEST(ImageLoaders, EachKindDecodesItsPixels) {
  std::string err;
  Image img;
  struct Case {
    const char* name;
    std::vector<u8> file;
    bool alpha;
    int tol;
  } cases[] = {
      {"tga32", kvtools::encode_tga(3, 2, kRgba, 32, false), true, 0},
      {"tga24 rle", kvtools::encode_tga(3, 2, kRgba, 24, true), false, 0},
      {"tga32 rle", kvtools::encode_tga(3, 2, kRgba, 32, true), true, 0},
      {"png rgba", kvtools::encode_png(3, 2, kRgba, true), true, 0},
      {"png rgb", kvtools::encode_png(3, 2, kRgba, false), false, 0},
      {"bmp24", kvtools::encode_bmp(3, 2, kRgba), false, 0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(plat::image::load_image(c.file.data(), c.file.size(), img, err)) << err;
    expect_picture(img, c.alpha, c.tol);
  }
}

TEST(ImageLoaders, JpegDecodesCloseToItsSource) {
  // A flat 8x8 colour survives lossy coding almost exactly.
  std::vector<u8> rgba(8 * 8 * 4);
  for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = 200, rgba[i + 1] = 100, rgba[i + 2] = 50, rgba[i + 3] = 255;
  std::vector<u8> f = kvtools::encode_jpeg(8, 8, rgba.data(), 95);
  Image img;
  std::string err;
  ASSERT_TRUE(plat::image::load_image(f.data(), f.size(), img, err)) << err;
  EXPECT_EQ(img.file_format, plat::image::FileFormat::Jpg);
  EXPECT_EQ(img.format, D3DFMT_X8R8G8B8);
  u8 t[4];
  texel(img, 4, 4, t);
  EXPECT_NEAR(t[0], 200, 3);
  EXPECT_NEAR(t[1], 100, 3);
  EXPECT_NEAR(t[2], 50, 3);
}

TEST(ImageLoaders, BmpPaletteBottomUpAndBitFields) {
  // An 8-bit palettised bitmap, 2x2, bottom row stored first.
  std::vector<u8> f(14 + 40 + 256 * 4 + 2 * 4, 0);
  auto w32 = [&](size_t o, u32 v) { std::memcpy(&f[o], &v, 4); };
  f[0] = 'B', f[1] = 'M';
  w32(10, 14 + 40 + 256 * 4);
  w32(14, 40);
  w32(18, 2);
  w32(22, 2);
  f[26] = 1, f[28] = 8;
  u8* pal = &f[54];
  pal[4 * 1 + 2] = 255;  // index 1 red (B, G, R, 0)
  pal[4 * 2 + 1] = 255;  // index 2 green
  u8* px = &f[54 + 1024];
  px[0] = 1, px[1] = 2;  // bottom row: red, green
  px[4] = 2, px[5] = 1;  // top row: green, red
  Image img;
  std::string err;
  ASSERT_TRUE(plat::image::load_image(f.data(), f.size(), img, err)) << err;
  u8 t[4];
  texel(img, 0, 0, t);
  EXPECT_EQ(t[1], 255);  // top-left green
  texel(img, 0, 1, t);
  EXPECT_EQ(t[0], 255);  // bottom-left red
}

TEST(ImageLoaders, DdsKeepsLevelsFacesAndBlocks) {
  // DXT1, 8x8 with its full chain of 4 levels.
  std::vector<std::vector<u8>> levels;
  u32 sizes[] = {32, 8, 8, 8};  // 2x2 blocks, then one block per level
  for (u32 s : sizes) {
    std::vector<u8> l;
    for (u32 b = 0; b < s / 8; ++b) {
      auto blk = kvtools::dxt1_block(kvtools::rgb565(255, 0, 0), 0, 0);
      l.insert(l.end(), blk.begin(), blk.end());
    }
    levels.push_back(l);
  }
  std::vector<u8> f = kvtools::encode_dds(D3DFMT_DXT1, 8, 8, 4, false, levels);
  Image img;
  std::string err;
  ASSERT_TRUE(plat::image::load_image(f.data(), f.size(), img, err)) << err;
  EXPECT_EQ(img.format, D3DFMT_DXT1);
  EXPECT_EQ(img.levels, 4u);
  EXPECT_EQ(img.data[0].size(), 32u);
  EXPECT_EQ(img.data[3].size(), 8u);

  // An A8R8G8B8 cube map of 2x2 faces.
  std::vector<std::vector<u8>> faces(6, std::vector<u8>(16, 7));
  f = kvtools::encode_dds(D3DFMT_A8R8G8B8, 2, 2, 1, true, faces);
  ASSERT_TRUE(plat::image::load_image(f.data(), f.size(), img, err)) << err;
  EXPECT_EQ(img.faces, 6u);
  EXPECT_EQ(img.format, D3DFMT_A8R8G8B8);
}

TEST(ImageLoaders, JpegFailingAfterItsRowsIsRefused) {
  // A second frame header after the scan: the library gives up as it
  // finishes, when every row is decoded and the row buffers exist (a leak
  // under the sanitizers if the failure skipped their release).
  std::vector<u8> rgba(16 * 16 * 4, 90);
  std::vector<u8> f = kvtools::encode_jpeg(16, 16, rgba.data(), 90);
  size_t sof = 2;
  while (sof + 4 < f.size() && !(f[sof] == 0xFF && f[sof + 1] == 0xC0)) ++sof;
  ASSERT_LT(sof + 4, f.size());
  const size_t length = size_t(f[sof + 2]) << 8 | f[sof + 3];
  std::vector<u8> frame(f.begin() + long(sof), f.begin() + long(sof + 2 + length));
  f.insert(f.end() - 2, frame.begin(), frame.end());
  Image img;
  std::string err;
  EXPECT_FALSE(plat::image::load_image(f.data(), f.size(), img, err));
  EXPECT_EQ(err.rfind("bad JPEG data: ", 0), 0u) << err;
  EXPECT_TRUE(img.data.empty());
}

TEST(ImageLoaders, TruncatedOrLyingFilesAreRefused) {
  std::vector<std::vector<u8>> good = {kvtools::encode_tga(3, 2, kRgba, 32, false),
                                       kvtools::encode_tga(3, 2, kRgba, 24, true),
                                       kvtools::encode_png(3, 2, kRgba, true),
                                       kvtools::encode_bmp(3, 2, kRgba),
                                       kvtools::encode_jpeg(3, 2, kRgba, 90),
                                       kvtools::encode_dds(D3DFMT_A8R8G8B8, 2, 2, 1, false, {std::vector<u8>(16, 1)})};
  for (const auto& f : good) {
    // Every cut of the file either decodes or is refused; none reads beyond
    // the copy, which is exactly as long as the cut (checked under sanitizers).
    for (size_t cut = 0; cut < f.size(); cut += 1 + f.size() / 40) {
      std::vector<u8> part(f.begin(), f.begin() + long(cut));
      Image img;
      std::string err;
      bool ok = plat::image::load_image(part.data(), part.size(), img, err);
      if (!ok) {
        EXPECT_FALSE(err.empty());
      }
    }
  }
  // A DDS that claims more levels than it carries.
  std::vector<u8> dds =
      kvtools::encode_dds(D3DFMT_A8R8G8B8, 4, 4, 3, false, {std::vector<u8>(64), std::vector<u8>(16)});
  Image img;
  std::string err;
  EXPECT_FALSE(plat::image::load_image(dds.data(), dds.size(), img, err));
  EXPECT_NE(err.find("shorter"), std::string::npos);
  // A TGA whose run overflows the picture.
  std::vector<u8> tga = kvtools::encode_tga(2, 1, kRgba, 24, true);
  tga[18] = 0x80 | 100;
  EXPECT_FALSE(plat::image::load_image(tga.data(), tga.size(), img, err));
  // A TGA whose size asks for far more pixels than it carries is refused
  // before room is made for them, compressed or not; so is one over 16,384.
  for (bool rle : {false, true}) {
    tga = kvtools::encode_tga(2, 1, kRgba, 32, rle);
    tga[12] = tga[13] = tga[14] = 0x3F;  // 16,191 x 16,191
    EXPECT_FALSE(plat::image::load_image(tga.data(), tga.size(), img, err));
    EXPECT_EQ(err, "TGA pixel data is short");
    tga[12] = tga[13] = 0xFF;
    EXPECT_FALSE(plat::image::load_image(tga.data(), tga.size(), img, err));
  }
}

TEST(ImageLoaders, RunCodedBitmapsWithDeltaEscapes) {
  // 4 x 3, bottom row first: a run of two 1s, a delta of one column and one
  // row, a 2, a line end, three pixels written as they are, the end.
  const std::vector<u8> palette = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
  const std::vector<u8> coded = {2, 1, 0, 2, 1, 1, 1, 2, 0, 0, 0, 3, 3, 1, 2, 0, 0, 1};
  std::vector<u8> f = kvtools::encode_bmp_rle8(4, 3, palette, coded);
  Image img;
  std::string err;
  ASSERT_TRUE(plat::image::load_image(f.data(), f.size(), img, err)) << err;
  // Palette indices by row, top row first; skipped pixels keep index 0.
  const u8 expected[3][4] = {{3, 1, 2, 0}, {0, 0, 0, 2}, {1, 1, 0, 0}};
  for (u32 y = 0; y < 3; ++y)
    for (u32 x = 0; x < 4; ++x) {
      u8 t[4];
      texel(img, x, y, t);
      const u8* rgb = &palette[expected[y][x] * 3];
      EXPECT_EQ(std::vector<u8>(t, t + 3), std::vector<u8>(rgb, rgb + 3)) << x << "," << y;
    }
}

TEST(ImageLoaders, DdsMipCountCountsOnlyWithItsFlag) {
  std::vector<std::vector<u8>> chain = {std::vector<u8>(4 * 4 * 4, 1), std::vector<u8>(2 * 2 * 4, 2),
                                        std::vector<u8>(4, 3)};
  std::vector<u8> f = kvtools::encode_dds(D3DFMT_A8R8G8B8, 4, 4, 3, false, chain);
  f[4 + 4 + 2] &= u8(~0x02);  // the flags lose 0x20000; the count of 3 stays
  ASSERT_EQ(f[4 + 24], 3);
  Image img;
  std::string err;
  ASSERT_TRUE(plat::image::load_image(f.data(), f.size(), img, err)) << err;
  EXPECT_EQ(img.levels, 1u);
  ASSERT_EQ(img.data.size(), 1u);
  EXPECT_EQ(img.data[0], chain[0]);
}

TEST(ImageLoaders, HeadersAskingTooMuchAreRefusedBeforeAnythingIsMade) {
  std::vector<u8> bmp = kvtools::encode_bmp(1, 1, kRgba);
  std::vector<u8> bmp_min = bmp;
  bmp_min[22] = bmp_min[23] = bmp_min[24] = 0, bmp_min[25] = 0x80;  // height -2^31
  std::vector<u8> rle = kvtools::encode_bmp_rle8(16384, 16384, {0, 0, 0}, {0, 1});
  std::vector<u8> tga(18 + 16, 0);
  tga[2] = 2, tga[12] = tga[13] = tga[14] = tga[15] = 0xFF, tga[16] = 32;  // 65535 x 65535, no pixels
  std::vector<u8> tga_rle = tga;
  tga_rle[2] = 10, tga_rle[13] = tga_rle[15] = 0x10;  // 4351 x 4351 in 16 bytes of runs
  std::vector<u8> dds = kvtools::encode_dds(D3DFMT_A32B32G32R32F, 1, 1, 1, false, {std::vector<u8>(16)});
  dds[12] = dds[16] = 0, dds[13] = dds[17] = 0x40;  // 16384 x 16384 of 16 bytes: 2^32
  dds.resize(128);
  // The signature and IHDR, then a text chunk whose length asks for 1.5 GB.
  std::vector<u8> png = kvtools::encode_png(1, 1, kRgba, false);
  png.resize(33);
  for (char b : std::string("\x5A\x40\x00\x25tEXtComment", 15)) png.push_back(u8(b));
  const struct {
    std::vector<u8> file;
    const char* error;
  } cases[] = {{bmp_min, "bad BMP size"},      {rle, "bad BMP size"},
               {tga, "unsupported TGA image"}, {tga_rle, "TGA pixel data is short"},
               {dds, "bad DDS size"},          {png, "bad PNG data: a chunk runs past the end of the file"}};
  for (const auto& c : cases) {
    Image img;
    std::string err;
    EXPECT_FALSE(plat::image::load_image(c.file.data(), c.file.size(), img, err)) << c.error;
    EXPECT_EQ(err, c.error);
  }
}
