/*
 * Checks a RIFF WAVE image held in memory and describes its samples without copying them, so the
 * image must outlive the result. After the two leading ids, one loop walks the chunks in whatever
 * order they come, gathering format, samples and loop flag in a local record. The caller's record
 * is written once everything has passed, so a refusal leaves it as it was.
 */
#include "audio/wav_reader.h"

#include <cstring>

#include "platform/bytes.h"

namespace {

constexpr u32 kMaxFrequency = 384000;

bool refuse(const char** why, const char* text) {
  if (why) *why = text;
  return false;
}

// The null test has to come first, because memcmp may not be given a null pointer.
bool id_is(const u8* p, const char* id) { return p && std::memcmp(p, id, 4) == 0; }

}  // namespace

u32 sample_format(i32 channels, i32 bits) {
  if (channels == 1 && bits == 8) return kFormatMono8;
  if (channels == 1 && bits == 16) return kFormatMono16;
  if (channels == 2 && bits == 8) return kFormatStereo8;
  if (channels == 2 && bits == 16) return kFormatStereo16;
  return 0;
}

bool read_wav(const void* image, size_t size, WavImage& out, const char** why) {
  ByteReader r(image, size);
  if (!id_is(r.take_span(4), "RIFF")) return refuse(why, "not a RIFF file");
  r.take_u32();  // the RIFF size is not trusted: the walk keeps to the image
  if (!id_is(r.take_span(4), "WAVE")) return refuse(why, "not a WAVE file");

  WavImage w;
  bool have_format = false;
  bool have_data = false;
  const u8* data = nullptr;
  u64 data_size = 0;
  while (r.has(8)) {
    const u8* id = r.take_span(4);
    u64 length = r.take_u32();
    const u64 left = r.remaining();
    if (id_is(id, "data")) {
      if (have_data) return refuse(why, "two data chunks");
      have_data = true;
      data = r.here();
      // A data chunk may be cut short; other chunks that overrun the image are refused by the next
      // branch.
      if (length > left) {
        length = left;
        w.cut = true;
      }
      data_size = length;
    } else if (length > left) {
      return refuse(why, "a chunk runs past the end");
    } else if (id_is(id, "fmt ")) {
      if (length < 16) return refuse(why, "short format chunk");
      ByteReader f(r.here(), size_t(length));
      u16 tag = f.take_u16();
      w.channels = f.take_u16();
      w.frequency = f.take_u32();
      f.skip(6);  // byte rate and block align follow from the rest
      w.bits = f.take_u16();
      if (tag != 1) return refuse(why, "not PCM");
      w.format = sample_format(w.channels, w.bits);
      if (!w.format) return refuse(why, "not 8 or 16 bits, mono or stereo");
      if (w.frequency == 0 || w.frequency > kMaxFrequency) return refuse(why, "bad sample rate");
      have_format = true;
    } else if (id_is(id, "smpl") && length >= 36) {
      ByteReader s(r.here(), size_t(length));
      s.skip(28);
      w.loop = s.take_u32() > 0 ? 1 : 0;
    }
    // Chunks are padded to even sizes; the pad of the last one may be missing.
    r.skip(size_t(length));
    if (length % 2 && r.has(1)) r.skip(1);
  }
  if (!have_format) return refuse(why, "no format chunk");
  if (!have_data) return refuse(why, "no data chunk");
  u32 frame = u32(w.channels) * w.bits / 8;
  // The accepted formats give frames of 1, 2 or 4 bytes, so the divisor is not zero. For 16-bit
  // stereo, 1,003 bytes are cut to 1,000.
  u64 whole = data_size - data_size % frame;
  if (whole != data_size) w.cut = true;
  w.data = data;
  w.size = u32(whole);
  out = w;
  return true;
}
