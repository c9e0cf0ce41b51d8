#pragma once
// Our reader of RIFF WAVE images: PCM, 8 or 16 bits, mono or stereo. The
// chunk walk never leaves the image; a data chunk that claims more than the
// image holds is cut to the whole sample frames present.
#include <cstddef>

#include "platform/types.h"

// OpenAL's sample formats, as the buffers store them.
inline constexpr u32 kFormatMono8 = 0x1100;
inline constexpr u32 kFormatMono16 = 0x1101;
inline constexpr u32 kFormatStereo8 = 0x1102;
inline constexpr u32 kFormatStereo16 = 0x1103;

// The OpenAL format of (channels, bits); 0 for anything but 1 or 2 channels
// of 8 or 16 bits.
u32 sample_format(i32 channels, i32 bits);

struct WavImage {
  u32 format = 0;  // kFormat*
  u16 channels = 0;
  u16 bits = 0;
  u32 frequency = 0;
  const u8* data = nullptr;  // the samples, inside the image
  u32 size = 0;              // bytes, whole frames
  u8 loop = 0;               // a sampler chunk with at least one loop
  bool cut = false;          // the data chunk ran past the image
};

// Fills `out` and answers true for a usable image; false with the reason
// in `why` (a static text) for one that is refused.
bool read_wav(const void* image, size_t size, WavImage& out, const char** why = nullptr);
