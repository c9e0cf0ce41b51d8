// The 22 fonts of the demo data: rasterised from their source as `make data`
// does, found as loose TGA files among the interface textures, loaded in the
// order of the font table and drawn.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/err.h"
#include "font_test_util.h"
#include "gfx/tex_dir.h"
#include "gfx/texture_manager.h"
#include "lib/content_build.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

class DemoFontTest : public fonttest::FontSuite {
 protected:
  // The test font is not needed; the texture manager starts afresh.
  void SetUp() override {
    uitest::DeviceSuite::SetUp();
    ASSERT_TRUE(view_2d.init());
    const std::string source = kvtest::source_dir();
    const fs::path src = fs::path(source) / "content/TEXTURE/INTERFACE/fonts.fontgen";
    if (!fs::is_regular_file(src)) GTEST_SKIP() << "no content folder";
    for (const kvtools::FontFile& f :
         kvtools::fonts_from_source(kvtools::read_text_file(src), kvtools::game_font_layout))
      kvtest::write_file("TEXTURE/INTERFACE/" + f.texture + ".TGA", f.tga);
    tex_dir.init();
    texture_manager.init();
    texture_manager.parking = 0;
  }
  void TearDown() override {
    view_2d.clear_batch();  // the batch holds its textures too
    release_all_fonts();
    texture_manager.deinit();
    tex_dir.deinit();
    FontSuite::TearDown();
  }
};

TEST_F(DemoFontTest, AllFontsLoadAndDraw) {
  init_all_fonts();
  for (const FontTableRow& r : font_table) {
    const Font2D& f = *r.font;
    SCOPED_TRACE(r.texture);
    ASSERT_EQ(f.loaded, 1);
    EXPECT_STREQ(f.name, r.texture);
    EXPECT_EQ(f.last_code, r.last_code);
    EXPECT_EQ(f.spacing, r.spacing);
    EXPECT_NE(f.glyph('1'), nullptr);
    EXPECT_NE(f.glyph('.'), nullptr);
    EXPECT_GT(f.glyph('1')->width, 1);
    EXPECT_LE(f.max_width, r.cell_width);
    EXPECT_LE(f.ink_height, r.cell_height);
    EXPECT_GE(f.ink_height, r.cell_height / 2);
    view_2d.clear_batch();
    EXPECT_EQ(f.text_width("11"), 2 * f.glyph('1')->width + f.spacing);
    const_cast<Font2D&>(f).put(10, 10, "Kelvora 2", fonttest::kWhite);
    EXPECT_EQ(quads().size(), r.last_code == 57 ? 1u : 8u);  // the digit fonts draw the "2" alone
  }
  // Each font holds its texture: loading again changes nothing.
  EXPECT_TRUE(init_font(3, "font_verdana_10", 12, 12, 39, 33, 255, 1, 1, 0, 0));
  EXPECT_EQ(font_global(3), &font_verdana_10);
  EXPECT_FALSE(init_font(22, "font_verdana_10", 12, 12, 39, 33, 255, 1, 1, 0, 0));
  EXPECT_EQ(font_global(-1), nullptr);
}

// Each font drawn glyph by glyph on the screen: the signs a player tells
// apart by their shape differ in pixels, digits stand tall enough in their
// cells to be read, and no glyph inks outside the box its width and the
// line height give it.
TEST_F(DemoFontTest, EveryFontReadsItsDigitsAndLettersInsideTheirCells) {
  init_all_fonts();
  static const char kPairs[][3] = {"80", "86", "83", "89", "17", "56", "06", "38", "OQ",
                                   "EF", "CG", "ae", "ce", "nh", "il", "mn", "vy"};
  for (const FontTableRow& r : font_table) {
    Font2D& f = *r.font;
    SCOPED_TRACE(r.texture);
    ASSERT_EQ(f.loaded, 1);
    // Ink of one glyph drawn white at (100, 100), as a mask of the screen
    // around it; the mask is empty when it inked outside its box.
    auto drawn = [&](char c, std::vector<u8>& mask) {
      clear_screen(0xFF000000u);
      view_2d.clear_batch();
      f.put(100, 100, std::string(1, c).c_str(), fonttest::kWhite);
      view_2d.render();
      const std::vector<u32> s = screen();
      const FontGlyph* g = f.glyph(u8(c));
      const int w = g ? g->width : 0;
      mask.assign(size_t(w) * size_t(f.ink_height), 0);
      int outside = 0;
      for (int y = 60; y < 160; ++y)
        for (int x = 60; x < 160; ++x) {
          const u32 v = at(s, x, y);
          // Texels a third covered count as ink: the eye takes them so.
          const bool ink = ((v >> 8) & 0xFF) >= 85;
          if (!ink) continue;
          if (x < 100 || x >= 100 + w || y < 100 || y >= 100 + f.ink_height)
            ++outside;
          else
            mask[size_t(y - 100) * size_t(w) + size_t(x - 100)] = 1;
        }
      EXPECT_EQ(outside, 0) << "'" << c << "' inks outside its box";
      return w;
    };
    std::vector<u8> eight;
    ASSERT_GT(drawn('8', eight), 0);
    int top = f.ink_height, bottom = -1;
    for (size_t i = 0; i < eight.size(); ++i)
      if (eight[i]) {
        const int y = int(i) / f.glyph('8')->width;
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    // A digit of fewer rows than this loses its holes and strokes; one of
    // half its cell or less is a size chosen for signs that do not matter.
    EXPECT_GE(bottom - top + 1, std::max(7, r.cell_height / 2 + 1)) << "the digits are too small for their cells";
    for (const char* pair : kPairs) {
      if (u8(pair[0]) > r.last_code || u8(pair[1]) > r.last_code) continue;
      std::vector<u8> a, b;
      const int wa = drawn(pair[0], a), wb = drawn(pair[1], b);
      // Pixels that differ, the narrower glyph set on the wider one's left.
      int differ = std::abs(wa - wb) * f.ink_height;
      for (int y = 0; y < f.ink_height; ++y)
        for (int x = 0; x < std::min(wa, wb); ++x)
          differ += a[size_t(y) * size_t(wa) + size_t(x)] != b[size_t(y) * size_t(wb) + size_t(x)];
      EXPECT_GE(differ, 1) << "'" << pair[0] << "' and '" << pair[1] << "' look alike";
    }
  }
}

TEST_F(DemoFontTest, AMissingFontTextureStopsTheStart) {
  fs::remove("TEXTURE/INTERFACE/impact 20.TGA");
  tex_dir.init();
  texture_manager.init();
  EXPECT_FATAL(init_all_fonts(), "Warning! Cannot initialize font \"impact 20\"!");
  EXPECT_EQ(font_impact_20.loaded, 0);
  EXPECT_EQ(font_poster_bodoni_20.loaded, 1);  // the fonts before it
}

}  // namespace
