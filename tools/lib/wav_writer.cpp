/*
 * Builds WAV images in memory as nested layers: samples become bytes, a checked format and those
 * bytes become two chunks, and the chunk list is wrapped in the RIFF header. Format checks happen
 * only in the PCM layer, so direct callers of the chunk layer can write any sizes.
 */
#include "lib/wav_writer.h"

#include <stdexcept>

namespace kvtools {

Bytes make_riff_wave(const std::vector<RiffChunk>& chunks, std::optional<uint32_t> riff_size) {
  Bytes body{'W', 'A', 'V', 'E'};
  for (const RiffChunk& c : chunks) {
    if (c.id.size() != 4) throw std::runtime_error("chunk ids have four characters: '" + c.id + "'");
    body.insert(body.end(), c.id.begin(), c.id.end());
    put_u32(body, c.declared_size ? *c.declared_size : uint32_t(c.data.size()));
    body.insert(body.end(), c.data.begin(), c.data.end());
    // Padding follows the real data length, not the declared one, and neither size field above
    // counts it: 3 data bytes store size 3 but occupy 4.
    if (c.pad && c.data.size() % 2) body.push_back(0);
  }
  Bytes out{'R', 'I', 'F', 'F'};
  // Counts "WAVE" and the padded chunks, but not these first 8 bytes.
  put_u32(out, riff_size ? *riff_size : uint32_t(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes wav_fmt_data(const WavFormat& f) {
  // Bytes per sample frame: 16-bit stereo gives 2 * 16 / 8 = 4, so 22050 Hz needs 88200 bytes per
  // second.
  uint32_t block = uint32_t(f.channels) * f.bits / 8;
  Bytes b;
  put_u16(b, f.format_tag);
  put_u16(b, f.channels);
  put_u32(b, f.rate);
  put_u32(b, f.rate * block);
  put_u16(b, block);
  put_u16(b, f.bits);
  return b;
}

Bytes make_wav(const WavFormat& format, const Bytes& samples) {
  if ((format.bits != 8 && format.bits != 16) || format.channels < 1 || format.channels > 2 || !format.rate)
    throw std::runtime_error("WAV files here are 8 or 16-bit PCM, mono or stereo");
  return make_riff_wave({{"fmt ", wav_fmt_data(format), std::nullopt}, {"data", samples, std::nullopt}});
}

Bytes make_wav16(uint32_t rate, uint16_t channels, const std::vector<int16_t>& samples) {
  Bytes data;
  data.reserve(samples.size() * 2);
  for (int16_t s : samples) put_u16(data, uint16_t(s));
  return make_wav({rate, 16, channels}, data);
}

}  // namespace kvtools
