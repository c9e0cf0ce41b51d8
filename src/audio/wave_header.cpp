#include "audio/wave_header.h"

#include <algorithm>
#include <cstring>

#include "audio/wav_reader.h"
#include "platform/bytes.h"

namespace {

constexpr u32 kFormatSizeAt = 16;
constexpr u32 kFormatAt = 20;

// Rounded a x b / c of non-negative values, kept within u32.
u32 wave_mul_div(u64 a, u64 b, u64 c) {
  u64 r = (a * b + c / 2) / c;
  return r > 0xFFFFFFFFull ? 0xFFFFFFFFu : u32(r);
}

}  // namespace

bool read_wave_header(const u8* head, u32 head_size, u64 total, WaveHeader& out) {
  const u32 n = std::min(head_size, kWaveHeaderBytes);
  if (!head || n < kFormatAt) return false;
  const u32 format_size = le::u32_at(head + kFormatSizeAt);
  // A format body that runs past what was read is refused.
  if (format_size < 16 || format_size > n - kFormatAt) return false;

  WaveHeader h;
  ByteReader f(head + kFormatAt, format_size);
  h.format_tag = f.take_u16();
  h.channels = f.take_u16();
  h.rate = f.take_u32();
  h.avg_bytes = f.take_u32();
  f.take_u16();  // block align: follows from channels and bits
  h.bits = f.take_u16();
  if (h.format_tag != 1 || !sample_format(h.channels, h.bits) || h.rate == 0) return false;

  u64 at = u64(kFormatAt) + format_size;
  for (;;) {
    if (at + 8 > n) return false;
    const u8* chunk = head + at;
    const u64 size = le::u32_at(chunk + 4);
    if (std::memcmp(chunk, "data", 4) == 0) {
      const u64 start = at + 8;
      if (start > total) return false;
      // Offsets past 4 GiB cannot be stored; such a tail is not played.
      u64 bytes = std::min({size, total - start, u64(0xFFFFFFFFu) - start});
      bytes -= bytes % h.frame_bytes();
      if (bytes == 0) return false;
      h.data_offset = u32(start);
      h.data_size = u32(bytes);
      out = h;
      return true;
    }
    at += 8 + size;
  }
}

u32 wave_play_ms(const WaveHeader& h) {
  if (h.avg_bytes) return wave_mul_div(h.data_size, 1000, h.avg_bytes) + 1;
  const u64 rate = u64(h.bits) * h.rate / 8;
  if (rate) return wave_mul_div(h.data_size, 1000, rate) + 1;
  return 0;
}
