#pragma once
// Writer of RIFF WAVE sample files: plain PCM files for the game's samples,
// and any chunk list (with sizes that may lie) for tests of the reader.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/res_writer.h"

namespace kvtools {

struct WavFormat {
  uint32_t rate = 22050;
  uint16_t bits = 16;  // 8 (unsigned samples) or 16 (signed)
  uint16_t channels = 1;
  uint16_t format_tag = 1;  // 1 is PCM
};

struct RiffChunk {
  std::string id;  // four characters
  Bytes data;
  std::optional<uint32_t> declared_size;  // the size written, when it is not the data's
  bool pad = true;                        // an odd-sized chunk is followed by a zero byte
};

// "RIFF", the size (the true one unless given), "WAVE", then the chunks.
Bytes make_riff_wave(const std::vector<RiffChunk>& chunks, std::optional<uint32_t> riff_size = std::nullopt);
// The 16 bytes of a "fmt " chunk.
Bytes wav_fmt_data(const WavFormat& format);
// A PCM file: "fmt " and "data" with the sample bytes as stored.
Bytes make_wav(const WavFormat& format, const Bytes& samples);
// A 16-bit PCM file from interleaved samples.
Bytes make_wav16(uint32_t rate, uint16_t channels, const std::vector<int16_t>& samples);

}  // namespace kvtools
