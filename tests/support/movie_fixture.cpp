/*
 * Fills in raw movie descriptions and measures how far apart two RGB565 pixels are.
 */
#include "support/movie_fixture.h"

#include <algorithm>
#include <cstdlib>

namespace kvtest {

kvtools::RawMovie raw_movie(u32 w, u32 h, std::vector<std::pair<u16, u16>> pictures, u32 frames, double tone) {
  kvtools::RawMovie m;
  m.width = w;
  m.height = h;
  m.pictures = std::move(pictures);
  m.frames = frames;
  m.tone_seconds = tone;
  return m;
}

// A red or blue step counts 8, a green one 4: 0xF800 against 0xF000 gives 8.
int rgb565_gap(u16 a, u16 b) {
  int dr = std::abs(int(a >> 11) - int(b >> 11)) * 8, dg = std::abs(int((a >> 5) & 63) - int((b >> 5) & 63)) * 4;
  int db = std::abs(int(a & 31) - int(b & 31)) * 8;
  return std::max({dr, dg, db});
}

}  // namespace kvtest
