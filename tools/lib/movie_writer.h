#pragma once
// Movie sources of the demo data (see content/README.md, "Movies"): a
// picture size, a frame count and rate, shapes drawn over each other every
// frame with numbers that move from one value to another over the movie,
// and an optional tone. The movie is recorded through VideoCap, the tone
// through the writer's sound input.
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "lib/content_build.h"
#include "lib/image_writers.h"
#include "lib/texture_source.h"
#include "platform/media/wm_interfaces.h"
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

// Movies written straight through the runtime's writer, for what VideoCap
// does not make: several video streams, sound alone, the larger profile.
// Frames are RGB565.
struct RawMovie {
  GUID profile = WMProfile_320x240;
  u32 width = 32, height = 32;
  // Per video stream (numbered 1, 3, 4, ...): the colours of its top and
  // bottom half, unless `paint` draws the frames.
  std::vector<std::pair<u16, u16>> pictures = {{0xF800, 0x001F}};
  // Draws frame `n` of video stream `stream` as rows top first.
  std::function<void(u32 n, size_t stream, std::vector<u16>& rows)> paint;
  u32 frames = 4;
  u32 rate = 15;
  double tone_seconds = 0;  // 440 Hz, 44,100 Hz stereo 16-bit
};

// Throws std::runtime_error naming the step the runtime refused.
void write_raw_movie(const std::string& path, const RawMovie& movie);

// The content rule: NAME.EXT.movie becomes the movie NAME.EXT.
std::vector<ContentRule> movie_content_rules();

}  // namespace kvtools
