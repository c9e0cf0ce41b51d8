#pragma once
// Movie fixtures: raw movies of flat halves, and comparing the colours of
// their frames.
#include <utility>
#include <vector>

#include "lib/movie_writer.h"
#include "platform/types.h"

namespace kvtest {

// A movie of `frames` frames at 15 a second, each video stream's picture
// `w` x `h` with its top and bottom colour, and `tone` seconds of sound.
kvtools::RawMovie raw_movie(u32 w, u32 h, std::vector<std::pair<u16, u16>> pictures, u32 frames, double tone = 0);

// The largest difference of one colour channel between two RGB565 pixels,
// in 8-bit steps.
int rgb565_gap(u16 a, u16 b);

}  // namespace kvtest
