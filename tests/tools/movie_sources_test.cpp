/*
 * Checks the movie text parser and the frame drawing against values worked out by hand. One source
 * is parsed into a MovieSource, and each frame is then drawn from it by number and compared pixel
 * by pixel on the rows its two rects cover. Malformed sources must throw a std::runtime_error
 * whose text holds the expected fragment.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "lib/movie_writer.h"

namespace {

using kvtools::MovieSource;

bool red_at(const kvtools::TexturePicture& p, u32 x, u32 y) {
  const u8* px = &p.rgba[(size_t(y) * p.width + x) * 4];
  return px[0] == 255 && px[1] == 0 && px[2] == 0 && px[3] == 255;
}

}  // namespace

TEST(MovieSource, NumbersMoveFromTheFirstFrameToTheLast) {
  MovieSource m = kvtools::parse_movie_source(
      "size 8 4  # comment\n"
      "frames 5 10\n"
      "fill 0 0 0\n"
      "rect 0..7 1 1 1 255 0 0\n"
      "rect 0 3 0..8 1 255 0 0\n"
      "tone 440 1.5 0.25\n");
  EXPECT_EQ(m.frames, 5u);
  EXPECT_EQ(m.rate, 10u);
  EXPECT_DOUBLE_EQ(m.tone_hz, 440);
  EXPECT_DOUBLE_EQ(m.tone_seconds, 1.5);
  EXPECT_DOUBLE_EQ(m.tone_gain, 0.25);
  // Five frames make four steps, so frame 4 lands exactly on 7; frame 2 gives 3.5, which has to
  // round up to 4.
  const u32 dot[] = {0, 2, 4, 5, 7};  // 7 n / 4, rounded
  for (u32 n = 0; n < 5; ++n) {
    kvtools::TexturePicture p = kvtools::draw_movie_frame(m, n);
    for (u32 x = 0; x < 8; ++x) {
      EXPECT_EQ(red_at(p, x, 1), x == dot[n]) << n << " " << x;
      // The width 0..8 takes the same four steps: frame 0 has no bar at all, frame 4 fills the
      // row.
      EXPECT_EQ(red_at(p, x, 3), x < 2 * n) << n << " " << x;  // the bar grows
    }
    EXPECT_FALSE(red_at(p, 0, 0));
  }
  MovieSource plain = kvtools::parse_movie_source("fill 1 2 3\n");
  EXPECT_EQ(plain.width, 320u);
  EXPECT_EQ(plain.height, 240u);
  EXPECT_EQ(plain.frames, 1u);
  EXPECT_EQ(plain.tone_hz, 0);
}

TEST(MovieSource, FaultsNameTheirLine) {
  struct Case {
    const char* text;
    const char* says;
  } cases[] = {
      {"size 0 10\n", "line 1"},
      {"fill 1 2 3\nsize 8 8\n", "line 2: size comes before"},
      {"frames 0 15\n", "frame count"},
      {"frames 10 61\n", "rate"},
      {"\ntone 5 1\n", "line 2: the frequency"},
      {"tone 440 61\n", "60 seconds"},
      {"spiral 1 2 3\n", "unknown command 'spiral'"},
      {"rect 0..x 0 1 1 1 1 1\n", "'x' is not a number"},
      {"frames 2 15\nfill 0..300 0 0\n", "line 2: colour values"},
      {"disc 1 2\n", "usage: disc"},
  };
  for (const Case& c : cases) {
    try {
      kvtools::parse_movie_source(c.text);
      // Reached only if the parser returns without throwing.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}
