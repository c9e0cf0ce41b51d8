// The video writer: frames and their times, the pixel formats it takes,
// finishing a file on a second open, and the cases it refuses.
#include <gtest/gtest.h>

#include <cstring>

#include "app/sys.h"
#include "gfx/format_tables.h"
#include "movie_fixture.h"
#include "platform/module.h"
#include "scene/video_cap.h"

using kvtest::rgb565_gap;
using kvtools::rgb565;
using scenetest::MovieTest;

namespace {

// The times of a file's video samples, in 100-nanosecond units.
std::vector<QWORD> video_times(const std::string& file) {
  std::vector<QWORD> times;
  IWMSyncReader* reader = nullptr;
  // An empty list stands for a reader or file that could not be opened as well as for a file
  // without video samples, so callers compare with the exact times.
  if (WMCreateSyncReader(nullptr, 0, &reader) != S_OK) return times;
  if (SUCCEEDED(reader->Open(file.c_str()))) {
    for (;;) {
      INSSBuffer* s = nullptr;
      QWORD time = 0;
      WORD stream = 0;
      // The end of the file arrives as a failure code too, so this is the normal way out of the
      // loop.
      if (FAILED(reader->GetNextSample(0, &s, &time, nullptr, nullptr, nullptr, &stream))) break;
      // Counts stream 1 as the video; samples of other streams are skipped but still released
      // below.
      if (stream == 1) times.push_back(time);
      s->Release();
    }
  }
  reader->Release();
  return times;
}

// Pixels of one colour in an engine pixel format.
std::vector<u8> flat_pixels(i32 format, u32 count, u8 r, u8 g, u8 b) {
  u32 bpp = d3d_format_bytes_per_pixel(pixel_format_to_d3d_format(format));
  std::vector<u8> out(size_t(count) * bpp);
  for (u32 i = 0; i < count; ++i) {
    u8* p = &out[size_t(i) * bpp];
    if (format == kPixel15) {
      // Five bits per channel with red on top: (240, 40, 40) becomes 30, 5, 5, which packs to
      // 0x78A5.
      u16 v = u16(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
      std::memcpy(p, &v, 2);
    } else if (format == kPixel16) {
      u16 v = rgb565(r, g, b);
      std::memcpy(p, &v, 2);
    } else {
      // The 24-bit and 32-bit formats keep their bytes in the order blue, green, red; a fourth
      // byte is set to opaque alpha.
      p[0] = b, p[1] = g, p[2] = r;
      if (bpp == 4) p[3] = 255;
    }
  }
  return out;
}

TEST_F(MovieTest, FramesAreWrittenAtTheirTimesFromTheirPixelsOrTheSample) {
  std::string file = path("CAP.WMV");
  VideoCap cap;
  // The second argument has no effect on the recording; the other tests pass null for it.
  cap.open(file.c_str(), "ignored", kPixel16, 32, 32);
  ASSERT_TRUE(cap.opened);
  EXPECT_EQ(cap.bytes_per_pixel, 2u);
  EXPECT_EQ(cap.video_input, 0);
  std::vector<u8> blue = flat_pixels(kPixel16, 32 * 32, 40, 40, 240);
  cap.write_frame(blue.data(), 0);  // copied into the sample
  // Taken after the first frame, and it must stay valid for the later ones: a caller may draw
  // straight into this buffer.
  u8* own = cap.sample_buffer;
  std::vector<u8> red = flat_pixels(kPixel16, 32 * 32, 240, 40, 40);
  std::memcpy(own, red.data(), red.size());
  // With no pixels given, the frame is whatever the sample holds, here the red just copied in.
  cap.write_frame(nullptr, 40);  // the sample as it stands
  cap.write_frame(own, 80);      // the sample itself: nothing to copy
  // The address has not changed, so one buffer served all three frames.
  EXPECT_EQ(cap.sample_buffer, own);
  // The file has to be finished before it can be read back.
  cap.close();
  EXPECT_FALSE(cap.opened);

  // Frames are given in milliseconds and stored in 100-nanosecond units: 40 becomes 400000.
  EXPECT_EQ(video_times(file), (std::vector<QWORD>{0, 400000, 800000}));
  VideoStream v;
  v.open(file.c_str(), nullptr);
  ASSERT_TRUE(v.is_open());
  u32 t = 0;
  // The third frame is red again because the sample was not touched between the last two writes.
  u16 expect[] = {rgb565(40, 40, 240), rgb565(240, 40, 40), rgb565(240, 40, 40)};
  for (u16 colour : expect) {
    ASSERT_EQ(v.read_sample(0, &t, 1), 1);
    // The codec is lossy, so the colours are compared with a tolerance.
    EXPECT_LE(rgb565_gap(texel(v.frame_texture, 16, 16), colour), 24) << t;
  }
}

TEST_F(MovieTest, EveryPixelFormatOfTheTableRecordsAPlayableFile) {
  // Each format is recorded to a file of its own, and its number is in the trace of a failure.
  for (i32 format : {kPixel15, kPixel16, kPixel24, kPixel32, kPixel32Alpha}) {
    SCOPED_TRACE(format);
    std::string file = path("F" + std::to_string(format) + ".WMV");
    VideoCap cap;
    cap.open(file.c_str(), nullptr, format, 48, 40);
    ASSERT_TRUE(cap.opened);
    std::vector<u8> green = flat_pixels(format, 48 * 40, 30, 200, 60);
    // Three frames at 0, 66 and 132 ms.
    for (u32 n = 0; n < 3; ++n) cap.write_frame(green.data(), n * 66);
    cap.close();
    VideoStream v;
    v.open(file.c_str(), nullptr);
    ASSERT_TRUE(v.is_open());
    // play_to_end() returns the status of each step, so its last entry tells how the movie ended.
    EXPECT_EQ(play_to_end(v, 33).back(), VideoStream::kEndedVideo);
    // (160, 120) lies beyond a 48 x 40 picture, so finding the green there shows that the file's
    // picture is larger than the frames given.
    EXPECT_LE(rgb565_gap(texel(v.frame_texture, 160, 120), rgb565(30, 200, 60)), 24);
  }
}

TEST_F(MovieTest, SecondOpenFinishesTheFirstFile) {
  std::string first = path("ONE.WMV"), second = path("TWO.WMV");
  VideoCap cap;
  cap.open(first.c_str(), nullptr, kPixel32, 16, 16);
  ASSERT_TRUE(cap.opened);
  std::vector<u8> pixels = flat_pixels(kPixel32, 16 * 16, 200, 200, 200);
  for (u32 n = 0; n < 5; ++n) cap.write_frame(pixels.data(), n * 100);
  // There is no close() before this: opening again has to finish the first file, or it could not
  // be played below.
  cap.open(second.c_str(), nullptr, kPixel32, 16, 16);
  ASSERT_TRUE(cap.opened);
  VideoStream v;
  v.open(first.c_str(), nullptr);
  ASSERT_TRUE(v.is_open());
  EXPECT_EQ(play_to_end(v, 50).back(), VideoStream::kEndedVideo);
  // Five frames 100 ms apart end at 400, so the last one was not lost when the file was cut over.
  EXPECT_EQ(v.last_video_time, 400u);
}

TEST_F(MovieTest, RefusedRecordingsStayClosed) {
  std::string file = path("NO.WMV");
  // Collects the message boxes, so the test can tell a reported refusal from a silent one.
  kvtest::BoxRecorder boxes;
  VideoCap cap;
  // A format outside the table is named in the message.
  cap.open(file.c_str(), nullptr, kPixel8, 16, 16);
  EXPECT_FALSE(cap.opened);
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_NE(boxes.calls[0].text.find("pixel format 8"), std::string::npos);
  // The runtime missing, or one of its two entries.
  for (const char* entry : {"WMCreateProfileManager", static_cast<const char*>(nullptr)}) {
    // With an entry name just that function is missing; with null the whole module is.
    plat::hide_module("wmvcore.dll", entry);
    cap.open(file.c_str(), nullptr, kPixel16, 16, 16);
    EXPECT_FALSE(cap.opened);
    // Undone in each round, so the second case does not also run with the first one's entry
    // hidden.
    plat::clear_hidden_modules();
  }
  // One message from the format and one from each round of the loop.
  ASSERT_EQ(boxes.calls.size(), 3u);
  EXPECT_EQ(boxes.calls[2].text, VideoCap::kMissingRuntime);
  // No size, or the switch off: closed without a word.
  cap.open(file.c_str(), nullptr, kPixel16, 0, 16);
  EXPECT_FALSE(cap.opened);
  sys.movie_switch = 0;
  cap.open(file.c_str(), nullptr, kPixel16, 16, 16);
  EXPECT_FALSE(cap.opened);
  EXPECT_EQ(boxes.calls.size(), 3u);
  // After a refusal neither the writer nor the runtime is kept.
  EXPECT_EQ(cap.writer, nullptr);
  EXPECT_EQ(cap.runtime, nullptr);
  cap.write_frame(nullptr, 0);  // nothing open: nothing happens
}

}  // namespace
