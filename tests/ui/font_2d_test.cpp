// Bitmap fonts: the glyph grid scan, loading and its failures, measuring,
// and single lines drawn into the global 2D view (the quads appended, and
// pixels read back for the colours).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/err.h"
#include "core/misc.h"
#include "font_test_util.h"
#include "gfx/texture_manager.h"
#include "platform/gfx/d3dx9.h"

namespace {

using fonttest::HelpCall;
using fonttest::kWhite;
using fonttest::Quad;

// ---- the grid scan, on pixels in memory ----------------------------------------

// A 2 x 1 grid of 4 x 3 cells (gap 1): a 10 x 4 level of `bpp` bytes a
// pixel, every pixel `empty` but those set.
struct Level {
  u32 bpp;
  std::vector<u8> bytes;
  Level(u32 b, u32 empty) : bpp(b), bytes(10 * 4 * b) {
    for (u32 i = 0; i < 40; ++i) set(i % 10, i / 10, empty);
  }
  void set(u32 x, u32 y, u32 v) {
    for (u32 k = 0; k < bpp; ++k) bytes[(y * 10 + x) * bpp + k] = u8(v >> (8 * k));
  }
};
const GlyphGrid kTwoCells{4, 3, 2, 65, 66, 1};

TEST(GlyphGridScan, InkBoxesFollowTheAlphaOfEachFormat) {
  struct Case {
    D3DFORMAT format;
    u32 bpp, empty, ink;
  };
  // Colour bits without alpha are never ink; any alpha bit is.
  const Case cases[] = {{D3DFMT_A8R8G8B8, 4, 0x00FFFFFF, 0x01000000},
                        {D3DFMT_A1R5G5B5, 2, 0x7FFF, 0x8000},
                        {D3DFMT_A4R4G4B4, 2, 0x0FFF, 0x1000},
                        {D3DFMT_A8, 1, 0x00, 0x01},
                        {D3DFMT_A8R3G3B2, 2, 0x00FF, 0x0100}};
  for (const Case& c : cases) {
    Level level(c.bpp, c.empty);
    level.set(2, 1, c.ink);  // cell A: (1, 0) .. (2, 1) of the cell
    level.set(3, 2, c.ink);
    FontGlyph g[2] = {};
    GlyphGridMetrics m;
    ASSERT_TRUE(scan_glyph_grid(level.bytes.data(), i32(10 * c.bpp), c.format, 10, 4, kTwoCells, g, m)) << c.format;
    EXPECT_EQ(g[0].tex_x1, 2) << c.format;
    EXPECT_EQ(g[0].tex_y1, 1);
    EXPECT_EQ(g[0].tex_x2, 3);
    EXPECT_EQ(g[0].tex_y2, 2);
    EXPECT_EQ(g[0].width, 2);
    EXPECT_EQ(g[0].height, 2);
    EXPECT_EQ(g[0].top_offset, 0);
    EXPECT_EQ(g[0].code, 65u);
    // The empty cell B shrinks to its bottom-right pixel.
    EXPECT_EQ(g[1].tex_x1, 9);
    EXPECT_EQ(g[1].tex_x2, 9);
    EXPECT_EQ(g[1].tex_y1, 3);
    EXPECT_EQ(g[1].width, 1);
    EXPECT_EQ(g[1].height, 1);
    EXPECT_EQ(g[1].top_offset, 2);
    EXPECT_EQ(m.max_width, 2);
    EXPECT_EQ(m.highest_top, 0);
    EXPECT_EQ(m.lowest_bottom, 2);
  }
  // Any other format counts every pixel as ink: whole cells.
  Level level(4, 0);
  FontGlyph g[2] = {};
  GlyphGridMetrics m;
  ASSERT_TRUE(scan_glyph_grid(level.bytes.data(), 40, D3DFMT_X8R8G8B8, 10, 4, kTwoCells, g, m));
  EXPECT_EQ(g[1].tex_x1, 6);
  EXPECT_EQ(g[1].width, 4);
  EXPECT_EQ(g[1].height, 3);
  // The scanner by bytes takes colour for ink too, whatever the format.
  level.set(7, 2, 0x00000100);
  ASSERT_TRUE(scan_glyph_grid(level.bytes.data(), 40, D3DFMT_X8R8G8B8, 10, 4, kTwoCells, g, m, true));
  EXPECT_EQ(g[1].tex_x1, 7);
  EXPECT_EQ(g[1].tex_y1, 2);
  EXPECT_EQ(g[1].width, 1);
  EXPECT_EQ(g[0].width, 1);  // no byte set: the empty cell's corner
}

TEST(GlyphGridScan, CellsOutsideTheLevelAreRefusedBeforeAnyRead) {
  FontGlyph g[2] = {};
  GlyphGridMetrics m;
  Level level(4, 0);
  EXPECT_FALSE(scan_glyph_grid(level.bytes.data(), 40, D3DFMT_A8R8G8B8, 10, 3, kTwoCells, g, m));  // too low
  // Narrower: the second cell wraps to a row that is not there.
  EXPECT_FALSE(scan_glyph_grid(level.bytes.data(), 40, D3DFMT_A8R8G8B8, 9, 4, kTwoCells, g, m));
  EXPECT_FALSE(scan_glyph_grid(level.bytes.data(), 20, D3DFMT_A8R8G8B8, 10, 4, kTwoCells, g, m));  // pitch
  // ... but wrapping early is fine when the rows exist.
  std::vector<u8> tall(5 * 8 * 4);
  EXPECT_TRUE(scan_glyph_grid(tall.data(), 20, D3DFMT_A8R8G8B8, 5, 8, kTwoCells, g, m));
  EXPECT_EQ(g[1].tex_y1, 7);
  EXPECT_EQ(kTwoCells.natural_width(), 10);
  EXPECT_EQ(kTwoCells.natural_height(), 4);
}

// ---- loading ------------------------------------------------------------------

class FontTest : public fonttest::FontSuite {};

TEST_F(FontTest, LoadingMeasuresEveryGlyph) {
  EXPECT_EQ(font.loaded, 1);
  EXPECT_STREQ(font.name, "testfont");
  EXPECT_EQ(font.glyph_count, 223);
  EXPECT_EQ(font.glyph(32), nullptr);
  EXPECT_EQ(font.glyph(256), nullptr);
  const FontGlyph* one = font.glyph('1');
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(font.space_width, one->width);
  EXPECT_EQ(font.line_height, font.max_height);
  EXPECT_LE(font.ink_height, 14);
  EXPECT_GE(font.ink_height, font.max_height);
  // Glyphs stand on one baseline: 'x' sits lower than 'X', 'g' goes below.
  EXPECT_GT(font.glyph('x')->top_offset, font.glyph('X')->top_offset);
  EXPECT_GT(font.glyph('g')->top_offset + font.glyph('g')->height,
            font.glyph('X')->top_offset + font.glyph('X')->height);
  // Codes without a character in the code page stay empty cells: 1 x 1.
  EXPECT_EQ(font.glyph(0x81)->width, 1);
  EXPECT_EQ(font.glyph(0x81)->height, 1);
  EXPECT_EQ(font.height(2.0f), 2 * font.line_height);
  EXPECT_EQ(font.char_width(1.5f), i16(Misc::round_to_int(font.space_width * 1.5)));
  EXPECT_EQ(font.release(), 1);
  EXPECT_EQ(font.loaded, 0);
  EXPECT_EQ(font.text_width("AB"), 0);
  EXPECT_EQ(font.put(10, 10, "AB", kWhite), 10);
  EXPECT_EQ(view_2d.batch()->vertex_count, 0);
}

TEST_F(FontTest, MissingOrTooSmallTexturesAreFatal) {
  Font2D f;
  EXPECT_FATAL(f.init("no such font", 12, 14, 16, 33, 255, 1, 1, 0),
               "Warning! Cannot initialize font \"no such font\"!");
  f.release();
  texture("small", 100, 40, std::vector<u32>(4000, 0xFFFFFFFF));
  EXPECT_FATAL(f.init("small", 12, 14, 16, 33, 255, 1, 1, 0),
               "Warning! Cannot initialize font \"small\"! Its texture is "
               "100x40; the glyph grid needs 208x210.");
  f.release();
}

TEST_F(FontTest, TheInkScanReadsTheDeviceLevelOfOtherFormats) {
  // An A8 texture (one byte a texel) of the two-cell grid, made on the device.
  IDirect3DTexture9* d3d = nullptr;
  ASSERT_EQ(D3DXCreateTexture(sys3d.device, 10, 4, 1, 0, D3DFMT_A8, D3DPOOL_MANAGED, &d3d), D3D_OK);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(d3d->LockRect(0, &lr, nullptr, 0), D3D_OK);
  for (int y = 0; y < 4; ++y) std::memset(static_cast<u8*>(lr.pBits) + y * lr.Pitch, 0, 10);
  static_cast<u8*>(lr.pBits)[1 * lr.Pitch + 2] = 200;
  static_cast<u8*>(lr.pBits)[2 * lr.Pitch + 6] = 1;
  d3d->UnlockRect(0);
  Texture2D* t = texture_manager.new_texture2d();
  t->attach(d3d, Texture::kKind2D);
  d3d->Release();
  t->set_name("alpha8");
  Font2D f;
  ASSERT_TRUE(f.init("alpha8", 4, 3, 2, 65, 66, 1, 0, 0));
  EXPECT_EQ(f.glyph('A')->tex_x1, 2);
  EXPECT_EQ(f.glyph('B')->tex_x1, 6);
  EXPECT_EQ(f.glyph('B')->top_offset, 1);
  EXPECT_EQ(f.ink_height, 2);
  f.release();
  texture_manager.release_texture(t);
}

TEST_F(FontTest, FontsWithoutOneOrDotStillMeasureAndCut) {
  // Capitals only: no "1" for the space, no "." for the dots.
  texture("caps", fonttest::test_grid().width, fonttest::test_grid().height, fonttest::argb_of(fonttest::test_grid()));
  Font2D caps;
  ASSERT_TRUE(caps.init("caps", 12, 14, 16, 65, 90, 1, 0, 0));  // the first cells read as 65 to 90
  EXPECT_EQ(caps.space_width, caps.max_width / 2);
  EXPECT_EQ(caps.text_width(" "), caps.space_width);
  // Cut-off dots take the space width: "..." draws nothing but still ends the line.
  const i16 end = caps.put(0, 0, "ABCDEFGHIJKLMNOP", kWhite, 40);
  EXPECT_LE(end, 40);
  EXPECT_EQ(help.calls.size(), 1u);
  caps.release();
}

// ---- measuring ----------------------------------------------------------------

TEST_F(FontTest, TextWidthCountsLinesAndSpacing) {
  struct Case {
    const char* text;
    int width, lines;
  };
  const int a = w('A'), b = w('B'), sw = font.space_width;
  const Case cases[] = {
      {"", 0, 1},
      {"A\n", a + 1, 1},  // a line ended by a line feed keeps its spacing
      {"A\nB", std::max(a + 1, b), 2},
      {"AB", a + 1 + b, 1},  // spacing 1 between, none after the last
      {"A B", a + 1 + sw + 1 + b, 1},
      {"A\tB", a + 1 + 8 * sw + 1 + b, 1},
      {"A\x01", a + 1 + sw, 1},  // a code without a glyph takes the space width
      {"ab", w('a') + 1 + w('b'), 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(font.text_width(c.text), c.width) << c.text;
    EXPECT_EQ(measured_line_count, c.lines) << c.text;
  }
  EXPECT_EQ(font.text_width("ab", -1, 0, 1), a + 1 + b);  // upper case
  EXPECT_EQ(font.text_width("ABBA", 2), a + 1 + b);       // max_chars
  EXPECT_EQ(font.text_width("AB", -1, 0, 0, 2.0f), 2 * a + 2 + 2 * b);

  // Wrapping: three words each wider than half the line.
  const char* three = "WWWWW WWWWW WWWWW";
  const int word = 5 * w('W') + 4;
  EXPECT_EQ(font.text_width(three, -1, i16(word + 4)), word + 4);
  EXPECT_EQ(measured_line_count, 3);
  EXPECT_EQ(font.wrapped_height(2), 3 * font.line_height + 4);
  EXPECT_EQ(font.wrapped_height(2, 2.0f), 3 * 2 * font.line_height + 8);
}

TEST_F(FontTest, DigitFontsMeasureASpaceAsTheirOne) {
  Font2D digits;
  load(digits, "digits", {12, 14, 5, 33, 57, 1}, 1);
  const FontGlyph* one = digits.glyph('1');
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(digits.text_width(" "), one->width);
  EXPECT_EQ(digits.glyph('A'), nullptr);
  // Letters draw as gaps of the space width.
  view_2d.clear_batch();
  EXPECT_EQ(digits.put(0, 0, "A1", kWhite), one->width + 1 + one->width + 1 - 1);
  EXPECT_EQ(quads().size(), 1u);
  digits.release();
}

// ---- one line -----------------------------------------------------------------

TEST_F(FontTest, PutDrawsGlyphByGlyphOnTheBaseline) {
  const i16 end = font.put(100, 50, "Ag", ColorRGBA(255, 0, 0, 255));
  const std::vector<Quad> q = quads();
  ASSERT_EQ(q.size(), 2u);
  const FontGlyph& A = *font.glyph('A');
  const FontGlyph& g = *font.glyph('g');
  EXPECT_EQ(q[0].x1, 100);
  EXPECT_EQ(q[0].x2, 100 + A.width - 1);
  EXPECT_EQ(q[0].y1, 50 + A.top_offset);
  EXPECT_EQ(q[0].y2, 50 + A.top_offset + A.height - 1);
  EXPECT_EQ(q[1].x1, 100 + A.width + 1);
  EXPECT_EQ(q[1].y1, 50 + g.top_offset);
  EXPECT_EQ(q[0].colour, 0xFFFF0000u);
  EXPECT_EQ(end, 100 + A.width + 1 + g.width + 1 - 1);
  EXPECT_EQ(font.put(7, 0, "", kWhite), 6);
  EXPECT_TRUE(help.calls.empty());

  // Drawn: the glyph's ink in the colour, on the cleared screen.
  clear_screen(0xFF000000u);
  view_2d.clear_batch();
  font.put(100, 50, "I", ColorRGBA(255, 0, 0, 255), -1, 0, 1, 2, 0);
  view_2d.render();
  const std::vector<u32> s = screen();
  const FontGlyph& I = *font.glyph('I');
  u32 reddest = 0;
  for (int x = 100; x < 100 + I.width; ++x) reddest = std::max(reddest, at(s, x, 50 + I.top_offset + I.height / 2));
  EXPECT_GE(reddest >> 16, 128u);
  EXPECT_EQ(reddest & 0xFFFF, 0u);
  EXPECT_EQ(at(s, 100 + I.width + 1, 50 + I.top_offset), 0u);
  EXPECT_EQ(at(s, 100, 50 + I.top_offset - 1), 0u);
}

TEST_F(FontTest, LinesThatDoNotFitEndInDotsAndOfferTheirText) {
  const char* text = "WWWWWWWWWWWWWWWWWWWW";
  const int full = font.text_width(text);
  const int ww = w('W') + 1, dot = w('.') + 1;
  // Exactly fitting: whole, no dots, no help.
  font.put(10, 20, text, kWhite, i16(10 + full - 1));
  EXPECT_EQ(quads().size(), 20u);
  EXPECT_TRUE(help.calls.empty());
  // One column less: the W's that end by right - 3 dots, then three dots.
  view_2d.clear_batch();
  const int right = 10 + full - 2;
  font.put(10, 20, text, kWhite, i16(right));
  const std::vector<Quad> q = quads();
  const int cut = right - 3 * dot;
  int shown = 0;
  while (10 + (shown + 1) * ww - 1 - 1 <= cut) ++shown;
  ASSERT_EQ(int(q.size()), shown + 3);
  EXPECT_LE(q[size_t(shown) - 1].x2, cut);
  EXPECT_EQ(q[size_t(shown)].x1, 10 + shown * ww);  // the first dot follows the last W
  ASSERT_EQ(help.calls.size(), 1u);
  const HelpCall& h = help.calls[0];
  EXPECT_EQ(h.title, text);
  EXPECT_EQ(h.text, "");
  EXPECT_EQ(h.x1, 10);
  EXPECT_EQ(h.y1, 20);
  EXPECT_EQ(h.x2, std::max(right, 10 + shown * ww + 3 * dot - 1));
  EXPECT_EQ(h.y2, 20 + font.line_height);
  // right = -1: up to the screen's edge, never dots.
  view_2d.clear_batch();
  font.put(600, 0, text, kWhite, -1);
  EXPECT_EQ(help.calls.size(), 1u);
  for (const Quad& d : quads()) EXPECT_LE(d.x2, 639);
  EXPECT_LT(quads().size(), 20u);
}

TEST_F(FontTest, RightCentredAndVerticallyCentredLines) {
  const int wab = font.text_width("AB");
  EXPECT_EQ(font.put_right(200, 10, "AB", kWhite), 200 - wab + 1);
  EXPECT_EQ(quads().back().x2, 200);

  // Centred by the line height: a narrow text in the middle, a wide one from x1.
  view_2d.clear_batch();
  font.put_centre(100, 10, 199, 59, "AB", kWhite);
  EXPECT_EQ(quads()[0].x1, 100 + (100 - wab) / 2);
  EXPECT_EQ(quads()[0].y1, 10 + (50 - font.line_height) / 2 + font.glyph('A')->top_offset);
  view_2d.clear_batch();
  font.put_centre(100, 10, 119, 59, "WWWWWWWW", kWhite);
  EXPECT_EQ(quads()[0].x1, 100);
  EXPECT_EQ(help.calls.size(), 1u);  // cut at x2

  // Vertically by the ink height.
  view_2d.clear_batch();
  font.put_vcentre(30, 100, 139, "A", kWhite);
  EXPECT_EQ(quads()[0].y1, (100 + 139 - font.ink_height + 1) / 2 + font.glyph('A')->top_offset);

  // Capitals when asked.
  view_2d.clear_batch();
  font.put(0, 0, "a", kWhite, -1, 1);
  EXPECT_EQ(quads()[0].x2 - quads()[0].x1 + 1, w('A'));

  // One glyph through the texture call, stretched to (x2, y2).
  view_2d.clear_batch();
  EXPECT_EQ(font.put_glyph(5, 6, 'A', kWhite, 1, 2, 0, 0, 24, 25), 0);
  ASSERT_EQ(quads().size(), 1u);
  EXPECT_EQ(quads()[0].x2, 24);
  EXPECT_EQ(quads()[0].y2, 25);
  EXPECT_EQ(font.put_glyph(5, 6, ' ', kWhite), 0);
  EXPECT_EQ(quads().size(), 1u);
}

}  // namespace
