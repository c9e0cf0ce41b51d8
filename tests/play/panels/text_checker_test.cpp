// The panels' text checker itself, on lines drawn into the offscreen frame:
// the rows it reads are where the glyphs' ink is, descenders included.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "play/panels/panels_fixture.h"
#include "support/back_buffer_pixel.h"
#include "ui/font_2d.h"

namespace {

using panelstest::PanelsTest;

constexpr ColorRGBA kCheckedInk{255, 255, 255, 255};

bool inked_row(i32 x1, i32 x2, i32 y) {
  const std::vector<u32> px = kvtest::back_buffer_pixels(x1, y, x2, y);
  return std::any_of(px.begin(), px.end(), [](u32 p) { return p != 0; });
}

// A 10-point line whose descenders reach below its line height, and under
// it a 12-point line whose highest ink (its tallest glyph leads it) stands
// on the descenders' lowest row, or on the row after it.
TEST_F(PanelsTest, TheTextCheckerReadsDescendersBelowTheLineHeight) {
  Font2D &upper = font_verdana_10, &lower = font_verdana_12;
  const char* upper_text = "jumping gypsy";
  char tallest = 'B';
  for (char ch = '!'; ch <= '~'; ++ch)
    if (const FontGlyph* g = lower.glyph(u8(ch)); g && g->top_offset < lower.glyph(u8(tallest))->top_offset)
      tallest = ch;
  const std::string lower_text = std::string(1, tallest) + " Breakfast";
  const i32 width = std::max(upper.text_width(upper_text), lower.text_width(lower_text.c_str()));

  panelstest::draw_frame([&] { upper.put(100, 100, upper_text, kCheckedInk); });
  i32 lowest = 100;
  for (i32 y = 100; y < 100 + 3 * upper.line_height; ++y)
    if (inked_row(100, 100 + width, y)) lowest = y;
  ASSERT_GE(lowest, 100 + upper.line_height) << "no descender reaches below the line height";

  for (i32 gap : {0, 1}) {
    SCOPED_TRACE(gap);
    const i32 ink_top = lowest + gap, lower_y = ink_top - lower.glyph(u8(tallest))->top_offset;
    panelstest::draw_frame([&] { lower.put(100, i16(lower_y), lower_text.c_str(), kCheckedInk); });
    ASSERT_TRUE(inked_row(100, 100 + width, ink_top));
    ASSERT_FALSE(inked_row(100, 100 + width, ink_top - 1));
    panelstest::draw_frame([&] {
      upper.put(100, 100, upper_text, kCheckedInk);
      lower.put(100, i16(lower_y), lower_text.c_str(), kCheckedInk);
    });
    const std::vector<std::string> faults = panelstest::text_faults();
    if (gap == 0) {
      ASSERT_EQ(faults.size(), 1u) << panelstest::listed(faults);
      EXPECT_NE(faults[0].find("overlaps or touches"), std::string::npos) << faults[0];
    } else {
      EXPECT_TRUE(faults.empty()) << panelstest::listed(faults);
    }
  }
}

}  // namespace
