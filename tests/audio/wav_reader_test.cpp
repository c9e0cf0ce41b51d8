/*
 * Builds WAV images in memory and checks what read_wav accepts, refuses and reports about them. A
 * table pairs each image with its expected result, and one test walks that table. A second test
 * reads every prefix of one file to see that the sample range stays within the bytes given. The
 * last checks the mapping from channels and bits to a format on its own.
 */
#include "audio/wav_reader.h"

#include <gtest/gtest.h>

#include "lib/wav_writer.h"

using kvtools::Bytes;
using kvtools::RiffChunk;
using kvtools::WavFormat;

namespace {

// The default tag 1 is PCM in the WAV format; the "not PCM" row passes 3 instead.
Bytes fmt(u16 bits, u16 channels, u16 tag = 1) { return kvtools::wav_fmt_data(WavFormat{22050, bits, channels, tag}); }

// The last three fields are compared for accepted images only, so refused rows fill them with
// zeros.
struct WavCase {
  const char* what;
  Bytes image;
  bool accepted;
  u32 format;
  u32 size;  // sample bytes kept
  bool cut;
};

// A chunk's third member overrides its declared size, so 1000u claims more than the ten bytes that
// follow, and {} leaves it true.
std::vector<WavCase> cases() {
  // Ten bytes divide into 1- and 2-byte frames but not 4-byte ones: 16-bit stereo keeps 8 and
  // reports a cut.
  Bytes ten(10, 0x40);
  return {
      {"mono 8", kvtools::make_wav({22050, 8, 1}, ten), true, kFormatMono8, 10, false},
      {"stereo 8", kvtools::make_wav({22050, 8, 2}, ten), true, kFormatStereo8, 10, false},
      {"mono 16", kvtools::make_wav({22050, 16, 1}, ten), true, kFormatMono16, 10, false},
      {"stereo 16 keeps whole frames", kvtools::make_wav({22050, 16, 2}, ten), true, kFormatStereo16, 8, true},
      {"data chunk longer than the image", kvtools::make_riff_wave({{"fmt ", fmt(16, 1), {}}, {"data", ten, 1000u}}),
       true, kFormatMono16, 10, true},
      {"data size 0xFFFFFFFF", kvtools::make_riff_wave({{"fmt ", fmt(16, 1), {}}, {"data", ten, 0xFFFFFFFFu}}), true,
       kFormatMono16, 10, true},
      {"odd chunk padded before data",
       kvtools::make_riff_wave({{"fmt ", fmt(8, 1), {}}, {"LIST", Bytes(3, 'x'), {}}, {"data", ten, {}}}), true,
       kFormatMono8, 10, false},
      {"data before fmt", kvtools::make_riff_wave({{"data", ten, {}}, {"fmt ", fmt(8, 1), {}}}), true, kFormatMono8, 10,
       false},
      {"fmt chunk past the end", kvtools::make_riff_wave({{"fmt ", fmt(16, 1), 400u}}), false, 0, 0, false},
      {"other chunk past the end",
       kvtools::make_riff_wave({{"fmt ", fmt(16, 1), {}}, {"data", ten, {}}, {"LIST", Bytes(4), 0xFFFFFFFFu}}), false,
       0, 0, false},
      {"short fmt chunk", kvtools::make_riff_wave({{"fmt ", Bytes(12), {}}, {"data", ten, {}}}), false, 0, 0, false},
      {"not PCM", kvtools::make_riff_wave({{"fmt ", fmt(16, 1, 3), {}}, {"data", ten, {}}}), false, 0, 0, false},
      {"24 bits", kvtools::make_riff_wave({{"fmt ", fmt(24, 1), {}}, {"data", ten, {}}}), false, 0, 0, false},
      {"three channels", kvtools::make_riff_wave({{"fmt ", fmt(16, 3), {}}, {"data", ten, {}}}), false, 0, 0, false},
      {"no data chunk", kvtools::make_riff_wave({{"fmt ", fmt(16, 1), {}}}), false, 0, 0, false},
      {"no fmt chunk", kvtools::make_riff_wave({{"data", ten, {}}}), false, 0, 0, false},
      {"not RIFF", Bytes{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, false, 0, 0, false},
      {"cut inside the header", Bytes{'R', 'I', 'F', 'F', 4, 0}, false, 0, 0, false},
  };
}

}  // namespace

TEST(WavReaderTest, ReadsPcmAndRefusesTheRest) {
  for (const WavCase& c : cases()) {
    SCOPED_TRACE(c.what);
    WavImage w;
    const char* why = nullptr;
    ASSERT_EQ(read_wav(c.image.data(), c.image.size(), w, &why), c.accepted) << (why ? why : "");
    if (!c.accepted) {
      // A refusal must give its reason; the contents of w are not looked at.
      EXPECT_NE(why, nullptr);
      continue;
    }
    EXPECT_EQ(w.format, c.format);
    EXPECT_EQ(w.size, c.size);
    EXPECT_EQ(w.cut, c.cut);
    EXPECT_EQ(w.frequency, 22050u);
    // The samples lie inside the image.
    ASSERT_NE(w.data, nullptr);
    // The reader points into the caller's image instead of copying, so the image must outlive w.
    EXPECT_GE(w.data, c.image.data());
    EXPECT_LE(w.data + w.size, c.image.data() + c.image.size());
  }
}

TEST(WavReaderTest, EveryCutOfAFileStaysInside) {
  Bytes whole = kvtools::make_riff_wave(
      {{"fmt ", fmt(16, 2), {}}, {"smpl", Bytes(36, 1), {}}, {"data", Bytes(40, 7), {}}, {"LIST", Bytes(5, 'x'), {}}});
  for (size_t n = 0; n <= whole.size(); ++n) {
    // Each prefix gets its own buffer, so a read past n leaves the allocation instead of landing
    // in the rest of whole.
    Bytes cut(whole.begin(), whole.begin() + long(n));
    WavImage w;
    // A prefix may be refused; only accepted ones have a range to check.
    if (!read_wav(cut.data(), cut.size(), w)) continue;
    EXPECT_LE(w.data + w.size, cut.data() + cut.size()) << n;
    // A 16-bit stereo frame is 4 bytes, so no cut may leave part of one.
    EXPECT_EQ(w.size % 4, 0u) << n;
  }
  WavImage w;
  ASSERT_TRUE(read_wav(whole.data(), whole.size(), w));
  EXPECT_EQ(w.loop, 1);  // the sampler chunk names a loop
  EXPECT_EQ(w.size, 40u);
}

TEST(WavReaderTest, FormatOfChannelsAndBits) {
  EXPECT_EQ(sample_format(1, 8), kFormatMono8);
  EXPECT_EQ(sample_format(2, 16), kFormatStereo16);
  // 0 stands for a pairing with no format.
  EXPECT_EQ(sample_format(3, 16), 0u);
  EXPECT_EQ(sample_format(1, 12), 0u);
}
