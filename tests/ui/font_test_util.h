#pragma once
// Shared pieces of the font tests: a test font rasterised by the font
// writer and loaded on the suite's device into the global 2D view, the
// quads the font appended to the batch, and a hover help that records.
#include <string>
#include <vector>

#include "lib/font_writer.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "platform/font_raster.h"
#include "ui/font_2d.h"
#include "ui/seams/ui_help_seam.h"
#include "scene/view_2d.h"
#include "ui_test_util.h"

namespace fonttest {

constexpr ColorRGBA kWhite(255, 255, 255, 255);

// The cells of the test font: 33 to 255 in 12 x 14 cells, 16 a row.
inline const kvtools::FontGridLayout kLayout{12, 14, 16, 33, 255, 1};

// 0xAARRGGBB texels of a grid image.
inline std::vector<u32> argb_of(const kvtools::FontGridImage& img) {
  std::vector<u32> out(size_t(img.width) * img.height);
  for (size_t i = 0; i < out.size(); ++i) {
    const u8* p = &img.rgba[i * 4];
    out[i] = u32(p[3]) << 24 | u32(p[0]) << 16 | u32(p[1]) << 8 | p[2];
  }
  return out;
}

// DejaVu Sans at 11 pixels in the test layout, rasterised once.
inline const kvtools::FontGridImage& test_grid(const kvtools::FontGridLayout& layout = kLayout) {
  static const kvtools::FontGridImage img = kvtools::rasterise_font_grid(
      "test", plat::FontRaster::find_named("DejaVuSans"), 11, kvtools::FontStyle{}, kLayout);
  static const kvtools::FontGridImage digits = kvtools::rasterise_font_grid(
      "digits", plat::FontRaster::find_named("DejaVuSans"), 11, kvtools::FontStyle{}, {12, 14, 5, 33, 57, 1});
  return layout.last_code == 57 ? digits : img;
}

struct Quad {
  int x1, y1, x2, y2;
  u32 colour;  // as the vertex holds it: bytes blue, green, red, alpha
};

// One hover-help registration: a title and text, or a help code.
struct HelpCall {
  int x1, y1, x2, y2;
  std::string title, text;
  std::string code;
  int x3 = -1, y3 = -1;
};

class RecordingHelp final : public UiHelpSeam {
 public:
  void set_help_code(i16 x1, i16 y1, i16 x2, i16 y2, const char* code, i16 x3, i16 y3) override {
    code_calls.push_back({x1, y1, x2, y2, "", "", code ? code : "", x3, y3});
  }
  void set_help_text(i16 x1, i16 y1, i16 x2, i16 y2, const char* title, const char* text, i16 x3, i16 y3) override {
    calls.push_back({x1, y1, x2, y2, title, text, "", x3, y3});
  }
  std::vector<HelpCall> calls;
  std::vector<HelpCall> code_calls;
};

// A device suite with the global 2D view started, the test font loaded as
// `font` and the recording hover help installed.
class FontSuite : public uitest::DeviceSuite {
 protected:
  void SetUp() override {
    before_help_ = &ui_help_seam();
    DeviceSuite::SetUp();
    ASSERT_TRUE(view_2d.init());
    install_ui_help_seam(help);
    load(font, "testfont", kLayout, 1);
  }
  void TearDown() override {
    font.release();
    // The stand-in outlives the suite, the recorder does not.
    if (before_help_) install_ui_help_seam(*before_help_);
    view_2d.deinit();
    DeviceSuite::TearDown();
  }

  // Loads the writer's grid for the layout under a texture name.
  void load(Font2D& f, const char* name, const kvtools::FontGridLayout& layout, i16 spacing) {
    const kvtools::FontGridImage& img = test_grid(layout);
    texture(name, img.width, img.height, argb_of(img));
    ASSERT_TRUE(f.init(name, i16(layout.cell_width), i16(layout.cell_height), i16(layout.cells_per_row),
                       u16(layout.first_code), u16(layout.last_code), i16(layout.gap), spacing, 0));
  }

  i16 w(char c) const { return font.glyph(u8(c))->width; }

  std::vector<Quad> quads() const {
    std::vector<Quad> out;
    Plane& p = *view_2d.batch();
    const PlaneVertex4* v = p.vertex_records<PlaneVertex4>();
    for (i32 i = 0; i + 3 < p.vertex_count; i += 4)
      out.push_back({int(v[i].position.x + 320.5f), int(v[i].position.y + 240.5f), int(v[i + 2].position.x + 319.5f),
                     int(v[i + 2].position.y + 239.5f), v[i].color});
    return out;
  }

  Font2D font;
  RecordingHelp help;

 private:
  UiHelpSeam* before_help_ = nullptr;
};

}  // namespace fonttest
