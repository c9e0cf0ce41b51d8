/*
 * Checks the text source for small pictures, from parsing to the packed archive.
 * parse_texture_source() turns commands into a picture whose rgba bytes are compared directly, or
 * throws a std::runtime_error with the fault. encode_texture() builds image bytes for a file
 * extension, and these are read back through the platform image loader instead of being compared
 * with stored files. The last test takes the same path through a folder, where a ".texgen" file
 * becomes a record with the built image.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "core/res_lx.h"
#include "lib/texture_source.h"
#include "platform/image/image.h"
#include "support/test_support.h"

namespace {

using kvtools::TexturePicture;

// Rows follow one another at four bytes a pixel: in a picture 8 wide, (6, 4) starts at (4 * 8 + 6)
// * 4 = 152. Nothing checks the range, so x and y must lie inside the picture.
std::vector<int> pixel(const TexturePicture& p, u32 x, u32 y) {
  const u8* px = &p.rgba[(size_t(y) * p.width + x) * 4];
  return {px[0], px[1], px[2], px[3]};
}

plat::image::Image texture_sources_decode(const kvtools::Bytes& bytes) {
  plat::image::Image image;
  std::string error;
  // ASSERT_TRUE cannot be used in a function that returns a value, so after a failed load the
  // caller goes on with whatever the image holds.
  EXPECT_TRUE(plat::image::load_image(bytes.data(), bytes.size(), image, error)) << error;
  return image;
}

}  // namespace

TEST(TextureSource, DrawsShapesInOrder) {
  TexturePicture p = kvtools::parse_texture_source(
      "size 8 6   # comment\n"
      "\n"
      "fill 10 20 30\n"
      "checker 2 1 2 3 4\n"
      "rect 6 4 9 9 200 0 0 128\n"  // cut at the edges
      "frame 1 9 9 9\n"
      "disc 3 3 1 50 60 70\n");
  ASSERT_EQ(p.width, 8u);
  ASSERT_EQ(p.height, 6u);
  EXPECT_EQ(pixel(p, 1, 1), (std::vector<int>{10, 20, 30, 255}));
  EXPECT_EQ(pixel(p, 2, 1), (std::vector<int>{1, 2, 3, 4}));  // cell (1, 0) is odd
  // The rectangle replaces the checker cell below it, alpha included, without blending.
  EXPECT_EQ(pixel(p, 6, 4), (std::vector<int>{200, 0, 0, 128}));
  EXPECT_EQ(pixel(p, 7, 2), (std::vector<int>{9, 9, 9, 255}));
  // The distance to the centre (3, 3) equals the radius 1 and still counts as inside.
  EXPECT_EQ(pixel(p, 3, 2), (std::vector<int>{50, 60, 70, 255}));
  EXPECT_EQ(pixel(p, 4, 4), (std::vector<int>{10, 20, 30, 255}));  // outside the disc

  TexturePicture g = kvtools::parse_texture_source("size 1 3\nvgradient 0 0 0 0 200 100 50 250\n");
  EXPECT_EQ(pixel(g, 0, 0), (std::vector<int>{0, 0, 0, 0}));
  // Row 1 of 3 is halfway down: 200 / 2 = 100, and alpha 250 / 2 = 125.
  EXPECT_EQ(pixel(g, 0, 1), (std::vector<int>{100, 50, 25, 125}));
  EXPECT_EQ(pixel(g, 0, 2), (std::vector<int>{200, 100, 50, 250}));
}

TEST(TextureSource, FaultsNameTheirLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"", "no 'size'"},
      {"fill 1 2 3\n", "line 1: 'size' must come"},
      {"size 4 4\nsize 4 4\n", "line 2: the size is given twice"},
      {"size 0 4\n", "sides run"},
      {"size 4 4\nfill 1 2\n", "R G B"},
      {"size 4 4\n\nfill 1 2 300\n", "line 3: colour values"},
      {"size 4 4\nrect 1 x 1 1 0 0 0\n", "'x' is not a number"},
      {"size 4 4\nrect 0 0 99999999999 1 0 0 0\n", "numbers run"},
      {"size 4 4\nspray 1\n", "unknown command 'spray'"},
      {"size 4 4\nlevels 14\n", "levels run"},
      {"size 4 4\nbits 16\n", "24 or 32"},
  };
  for (const Case& c : cases) {
    try {
      kvtools::parse_texture_source(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  TexturePicture p = kvtools::parse_texture_source("size 6 4\nlevels 0\n");
  EXPECT_THROW(kvtools::encode_texture(p, ".TGA"), std::runtime_error);  // levels need DDS
  p.cube = true;
  EXPECT_THROW(kvtools::encode_texture(p, ".DDS"), std::runtime_error);  // faces are square
  EXPECT_THROW(kvtools::encode_texture(kvtools::parse_texture_source("size 2 2\n"), ".GIF"), std::runtime_error);
}

TEST(TextureSource, EncodesEveryFormat) {
  TexturePicture p = kvtools::parse_texture_source("size 4 2\nfill 0 0 0 0\nrect 0 0 1 2 255 255 255 255\nlevels 0\n");
  plat::image::Image dds = texture_sources_decode(kvtools::encode_texture(p, ".dds"));
  EXPECT_EQ(dds.format, D3DFMT_A8R8G8B8);
  ASSERT_EQ(dds.levels, 3u);  // 4x2, 2x1, 1x1
  EXPECT_EQ(dds.level(0, 0).size(), 32u);
  // Level 1 texel 0 averages the white column with a clear one: B, G, R, A.
  EXPECT_EQ(std::vector<int>(dds.level(0, 1).begin(), dds.level(0, 1).begin() + 4),
            (std::vector<int>{128, 128, 128, 128}));
  EXPECT_EQ(dds.level(0, 2).size(), 4u);

  // Back to a single level, since the formats below refuse a level chain.
  p.levels = 1;
  for (const char* ext : {".TGA", ".BMP", ".JPG", ".PNG"}) {
    plat::image::Image image = texture_sources_decode(kvtools::encode_texture(p, ext));
    EXPECT_EQ(image.width, 4u) << ext;
    EXPECT_EQ(image.height, 2u) << ext;
  }
  p.bits = 24;
  EXPECT_EQ(texture_sources_decode(kvtools::encode_texture(p, ".tga")).format, D3DFMT_X8R8G8B8);
}

TEST(TextureSource, ArchiveFolderHoldsBuiltImages) {
  std::string dir = kvtest::fresh_dir("texture_archive");
  kvtest::write_text(dir + "/pack/b.TGA.texgen", "size 2 2\n");
  kvtest::write_text(dir + "/pack/a.txt", "as it is");
  kvtest::write_file(dir + "/archive.RES", kvtools::pack_texture_archive(dir + "/pack"));
  ResLx archive;
  archive.open((dir + "/archive.RES").c_str(), 0, 0);
  ASSERT_EQ(archive.rec_count(), 2);
  // A file without the suffix is packed unchanged: "as it is" has 8 characters.
  EXPECT_EQ(archive.size_by_name("a.txt"), 8u);
  i32 n = archive.find("b.TGA");
  ASSERT_NE(n, 0);
  u8* data = archive.read(n);
  EXPECT_EQ(texture_sources_decode(kvtools::Bytes(data, data + archive.rec_size(n))).width, 2u);

  kvtest::write_text(dir + "/bad/c.DDS.texgen", "size 2 2\nfill 1\n");
  try {
    kvtools::pack_texture_archive(dir + "/bad");
    ADD_FAILURE() << "a bad source was packed";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("c.DDS.texgen: line 2"), std::string::npos) << e.what();
  }
}
