// Cursor and palette sources of the demo data.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "lib/cursor_source.h"

// Checks the text parsers for palettes and cursor shapes, and the limits of the writers that turn
// their results into files. Palette text becomes a flat array of 768 bytes, three per entry;
// cursor text becomes a list of shapes whose pixels are palette indices. Bad text must throw a
// runtime_error, and for cursors the message must also point at the fault. Sources mix both line
// endings, since the parsers have to take either.
TEST(PaletteSource, EntriesAndRampsFromLineToLine) {
  std::vector<u8> rgb = kvtools::parse_palette_source(
      "; comment\r\n"
      "1 10 20 30\r\n"
      "\n"
      "# ramps run both ways and round to the nearest\n"
      "16-20 0 255 100 255 0 100\n"
      "255 255 0 255\n");
  ASSERT_EQ(rgb.size(), 768u);
  EXPECT_EQ(std::vector<u8>(rgb.begin(), rgb.begin() + 6), (std::vector<u8>{0, 0, 0, 10, 20, 30}));
  // Five entries make four steps of 63.75: 63.75 gives 64, 127.5 gives 128 and 191.25 gives 191.
  // Green falls over the same range and its 127.5 must give 127, so a tie moves away from the
  // start value in both directions.
  const u8 reds[] = {0, 64, 128, 191, 255};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(rgb[size_t(16 + i) * 3], reds[i]);
    EXPECT_EQ(rgb[size_t(16 + i) * 3 + 1], 255 - reds[i]);
    EXPECT_EQ(rgb[size_t(16 + i) * 3 + 2], 100);
  }
  EXPECT_EQ(rgb[765], 255);
  EXPECT_EQ(rgb[766], 0);

  // In order: a colour value short, an entry past 255, a field that is no number, a range running
  // backwards, and a ramp without its end colour.
  const char* faults[] = {"1 2 3\n", "256 0 0 0\n", "1 0 x 0\n", "9-3 0 0 0 1 1 1\n", "1-3 0 0 0\n"};
  for (const char* text : faults) EXPECT_THROW(kvtools::parse_palette_source(text), std::runtime_error) << text;
}

TEST(CursorSource, ShapesInFileOrder) {
  std::vector<kvtools::CursorShapeImage> shapes = kvtools::parse_cursor_source(
      "; two shapes\n"
      "key . 255\n"
      "key X 0\n"
      "key ; 7\n"
      "shape ONE 1 0\r\n"
      "X.X\r\n"
      ";X.\r\n"
      "end\r\n"
      "shape TWO 0 0\n"
      "X\n"
      "end\n");
  ASSERT_EQ(shapes.size(), 2u);
  EXPECT_EQ(shapes[0].name, "ONE");
  EXPECT_EQ(shapes[0].hot_x, 1);
  EXPECT_EQ(shapes[0].width, 3);
  EXPECT_EQ(shapes[0].height, 2);
  EXPECT_EQ(shapes[0].indices, (std::vector<u8>{0, 255, 0, 7, 0, 255}));  // rows are never comments
  EXPECT_EQ(shapes[1].indices, (std::vector<u8>{0}));
}

TEST(CursorSource, FaultsNameTheirLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  // One over the width limit of 32. The joined string is kept in a named variable because the case
  // table holds only a pointer to its text.
  const std::string big_row(33, 'X');
  const std::string too_wide = "key X 0\nshape W 0 0\n" + big_row + "\nend\n";
  const Case cases[] = {
      {"", "no cursor shapes"},
      {"key XY 1\n", "line 1"},
      {"key X 300\n", "outside"},
      {"key X 0\nshape A 0 0\nX\n", "no end line"},
      {"key X 0\nshape A 0 0\nXX\nX\nend\n", "line 4"},
      {"key X 0\nshape A 0 0\nX?\nend\n", "no key for '?'"},
      {"key X 0\nshape A 2 0\nXX\nend\n", "hotspot lies outside"},
      {"key X 0\nshape NINECHARS 0 0\nX\nend\n", "at most 8"},
      {"key X 0\nshape A 0 0\nend\n", "1 to 32"},
      {too_wide.c_str(), "1 to 32"},
      {"cursor A\n", "expected key or shape"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      kvtools::parse_cursor_source(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // The writer refuses what the game could not read back.
  kvtools::CursorShapeImage bad{"A", 1000, 0, 1, 1, {0}};
  EXPECT_THROW(kvtools::make_cursor_files({bad}), std::runtime_error);
  // Two by two pixels need four indices, and only one is given.
  bad = {"A", 0, 0, 2, 2, {0}};
  EXPECT_THROW(kvtools::make_cursor_files({bad}), std::runtime_error);
  EXPECT_THROW(kvtools::make_palette_file(std::vector<u8>(767)), std::runtime_error);
}
