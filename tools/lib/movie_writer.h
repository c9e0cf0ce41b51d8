#pragma once
// Movie sources of the demo data (see content/README.md, "Movies"): a
// picture size, a frame count and rate, shapes drawn over each other every
// frame with numbers that move from one value to another over the movie,
// and an optional tone. The movie is recorded through VideoCap, the tone
// through the writer's sound input.
#include <filesystem>
#include <string>
#include <vector>

#include "lib/content_build.h"
#include "lib/texture_source.h"
#include "platform/types.h"

namespace kvtools {

struct MovieSource {
  // A number of a shape: `from` at the first frame, `to` at the last.
  struct Value {
    i64 from = 0, to = 0;
  };
  struct Shape {
    std::string word;  // a texture-source shape: fill, rect, frame, checker, vgradient, disc
    std::vector<Value> values;
    int line = 0;
  };
  u32 width = 320, height = 240;
  u32 frames = 1;
  u32 rate = 15;  // frames a second
  std::vector<Shape> shapes;
  double tone_hz = 0;  // 0: no sound
  double tone_seconds = 0;
  double tone_gain = 0.5;
};

// Throws std::runtime_error naming the line of a fault.
MovieSource parse_movie_source(const std::string& text);

// Frame `n` (0-based) as 8-bit R, G, B, A rows, top row first.
TexturePicture draw_movie_frame(const MovieSource& movie, u32 n);

// Records the movie into `path` (a host or game path), switching the movie
// switch on for the time it takes. Throws std::runtime_error on failure.
void write_movie(const MovieSource& movie, const std::string& path);

// The content rule: NAME.EXT.movie becomes the movie NAME.EXT.
std::vector<ContentRule> movie_content_rules();

}  // namespace kvtools
