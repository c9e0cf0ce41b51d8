// The 22 fonts of the demo data: rasterised from their source as `make data`
// does, found as loose TGA files among the interface textures, loaded in the
// order of the font table and drawn.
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
    EXPECT_GE(f.line_height, r.cell_height / 2);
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

TEST_F(DemoFontTest, AMissingFontTextureStopsTheStart) {
  fs::remove("TEXTURE/INTERFACE/impact 20.TGA");
  tex_dir.init();
  texture_manager.init();
  EXPECT_FATAL(init_all_fonts(), "Warning! Cannot initialize font \"impact 20\"!");
  EXPECT_EQ(font_impact_20.loaded, 0);
  EXPECT_EQ(font_poster_bodoni_20.loaded, 1);  // the fonts before it
}

}  // namespace
