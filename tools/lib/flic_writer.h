#pragma once
// 8-bit FLIC animations: a 128-byte header, then frames (0xF1FA) of typed
// chunks, or other frame-level blocks. The chunk builders encode pictures of
// width * height palette indices, rows top to bottom; palettes are 256
// entries of red, green, blue, each 0 to 63.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kvtools {

using Bytes = std::vector<unsigned char>;

// Chunk types.
enum FlicChunk : std::uint16_t {
  kFlicWordDelta = 7,
  kFlicColour256 = 4,
  kFlicColour64 = 11,
  kFlicByteDelta = 12,
  kFlicBlack = 13,
  kFlicByteRun = 15,
  kFlicCopy = 16,
};

// A chunk of any type around the given data.
Bytes flic_chunk(std::uint16_t type, const Bytes& data);
// Palette chunks setting all 256 entries (colour 256 stores 8-bit values).
Bytes flic_colour256(const Bytes& palette);
Bytes flic_colour64(const Bytes& palette);
// Palette chunk of one packet: skip entries, then set `count` (1 to 256).
Bytes flic_colour_packet(std::uint16_t type, int skip, const Bytes& rgb);
// Several packets in one chunk: each skips entries after the end of the one
// before it, then sets its colours.
Bytes flic_colour_packets(std::uint16_t type, const std::vector<std::pair<int, Bytes>>& packets);
Bytes flic_black();
Bytes flic_copy(const Bytes& pixels);
Bytes flic_byte_run(const Bytes& pixels, int width, int height);
// Deltas from `before` to `after`; width must be even for the word delta.
Bytes flic_byte_delta(const Bytes& before, const Bytes& after, int width, int height);
Bytes flic_word_delta(const Bytes& before, const Bytes& after, int width, int height);

class FlicWriter {
 public:
  FlicWriter(int width, int height, int depth = 8, std::uint16_t magic = 0xAF12);
  void add_frame(const std::vector<Bytes>& chunks);
  // A frame-level block of another type (a prefix block, say).
  void add_block(std::uint16_t type, const Bytes& data);
  // Overrides the header's frame count (by default the blocks added).
  void set_frame_count(int n) { frame_count_ = n; }
  Bytes bytes() const;
  // Throws std::runtime_error when the file cannot be written.
  void save(const std::string& host_path) const;

 private:
  int width_, height_, depth_;
  std::uint16_t magic_;
  int frame_count_ = -1;
  int blocks_ = 0;
  Bytes body_;
};

}  // namespace kvtools
