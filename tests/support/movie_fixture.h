#pragma once
// Small movie files written straight through the media runtime's writer,
// for the cases the movie writer of the data tools does not make: several
// video streams, sound alone. Pictures are RGB565, a top and a bottom half.
#include <string>
#include <utility>
#include <vector>

#include "platform/types.h"

namespace kvtest {

inline u16 rgb565(u8 r, u8 g, u8 b) { return u16(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); }

struct RawMovie {
  u32 width = 32, height = 32;
  // Per video stream (numbered 1, 3, 4, ...): its top and bottom colour.
  std::vector<std::pair<u16, u16>> pictures = {{0xF800, 0x001F}};
  int frames = 4;  // 15 a second
  double tone_seconds = 0;  // 440 Hz, 44,100 Hz stereo 16-bit
};

// Fails the current test when the runtime refuses a step.
void write_raw_movie(const std::string& path, const RawMovie& movie);

// The largest difference of one colour channel between two RGB565 pixels,
// in 8-bit steps.
int rgb565_gap(u16 a, u16 b);

}  // namespace kvtest
