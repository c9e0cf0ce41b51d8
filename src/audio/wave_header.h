#pragma once
// The audio device's own reading of a wave image: only its first 128 bytes
// are examined. The u32 at byte 16 is the size of the format chunk, whose
// body starts at byte 20; the walk over chunk headers {id, u32 size} from
// the end of that body finds "data". The ids "RIFF", "WAVE" and "fmt " are
// not checked. Nothing is read past what was handed over, and a data size
// past the end of the image is cut to what the image holds.
#include "platform/types.h"

inline constexpr u32 kWaveHeaderBytes = 128;

struct WaveHeader {
  u16 format_tag = 0;
  u16 channels = 0;
  u32 rate = 0;       // samples a second
  u32 avg_bytes = 0;  // bytes a second, as the file says
  u16 bits = 0;
  u32 data_offset = 0;  // first sample byte, from the start of the image
  u32 data_size = 0;    // whole sample frames within the image
  u32 frame_bytes() const { return u32(channels) * bits / 8; }
};

// `head` holds the first `head_size` bytes (at most 128 are looked at) of
// an image of `total` bytes. False when the format chunk runs past them, no
// data chunk header lies within them, the format is not PCM of 8 or 16
// bits, mono or stereo, at a non-zero rate, or no whole frame is there.
bool read_wave_header(const u8* head, u32 head_size, u64 total, WaveHeader& out);

// The expected play time in milliseconds: data size x 1,000 / bytes a
// second (from the rate and bits when the file gives no byte rate),
// rounded, plus 1; 0 when neither rate is known.
u32 wave_play_ms(const WaveHeader& h);
