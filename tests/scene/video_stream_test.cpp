// The movie stream: opening and its failures, the frame texture and the
// picture in it, the sound on the streaming source, pacing and status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <tuple>

#include "app/sys.h"
#include "gfx/texture_2d.h"
#include "gfx/texture_manager.h"
#include "movie_fixture.h"
#include "platform/media/wm_objects.h"
#include "platform/module.h"

using kvtest::rgb565_gap;
using kvtools::rgb565;
using scenetest::MovieTest;

namespace {

// The split movie's colours.
const u16 kRed = rgb565(240, 40, 40);
const u16 kBlue = rgb565(40, 40, 240);

// The picture is 320 x 240 in every case; the device limits decide the texture. A power-of-two
// device rounds the sides up to 512 x 256, a square-only one then takes 512 x 512, and a limit of
// 256 is too small for the width, so the open fails.
TEST_F(MovieTest, FrameTextureFollowsTheDeviceAndHoldsThePictureTopRowFirst) {
  std::string file = split_movie("SPLIT.WMV", 3);
  struct Case {
    DWORD caps;
    DWORD max_side;
    u32 w, h;  // 0: the open fails
  } cases[] = {
      {0, 4096, 320, 240},
      {D3DPTEXTURECAPS_POW2, 4096, 512, 256},
      {D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY, 4096, 512, 512},
      {0, 256, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    sys3d.caps.TextureCaps = c.caps;
    sys3d.caps.MaxTextureWidth = sys3d.caps.MaxTextureHeight = c.max_side;
    // Counted before each open, so that a texture left behind by a failed open or by close() shows
    // up.
    size_t textures = texture_manager.unnamed.size();
    VideoStream v;
    v.open(file.c_str(), nullptr);
    if (c.w == 0) {
      // Nothing is kept of a failed open.
      EXPECT_FALSE(v.is_open());
      EXPECT_EQ(v.frame_texture, nullptr);
      EXPECT_EQ(v.reader, nullptr);
      EXPECT_EQ(texture_manager.unnamed.size(), textures);
      continue;
    }
    ASSERT_TRUE(v.is_open());
    EXPECT_EQ(v.width, 320u);
    EXPECT_EQ(v.height, 240u);
    ASSERT_NE(v.frame_texture, nullptr);
    EXPECT_EQ(v.frame_texture->width, c.w);
    EXPECT_EQ(v.frame_texture->height, c.h);
    // The first update at time 0 puts the first frame into the texture.
    EXPECT_EQ(v.update(0), VideoStream::kPlayingFrame);
    // The flat colours come back within the codec's tolerance.
    for (auto [x, y, colour] : {std::tuple{0u, 0u, kRed}, {319u, 110u, kRed}, {10u, 130u, kBlue}, {319u, 239u, kBlue}})
      EXPECT_LE(rgb565_gap(texel(v.frame_texture, x, y), colour), 24) << x << "," << y;
    v.close();
    EXPECT_EQ(texture_manager.unnamed.size(), textures);
  }
}

// There are two ways to have no sound: a movie with a tone but no source to play it on, and a
// source with a movie that has no tone. Both must fall back to the time passed to update().
TEST_F(MovieTest, WithoutSoundTheCallersTimePacesTheMovie) {
  struct Case {
    const char* name;
    double tone;
    bool slot;
  } cases[] = {{"TONE.WMV", 2.0, false}, {"QUIET.WMV", 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = split_movie(c.name, 20, c.tone);
    VideoStream v;
    v.open(file.c_str(), c.slot ? &source : nullptr);
    ASSERT_TRUE(v.is_open());
    EXPECT_FALSE(v.has_audio());
    EXPECT_FALSE(v.has_sound_source());
    // The system clock stands still; only the caller's time moves the frames.
    for (u32 t : {0u, 200u, 650u, 1000u}) {
      EXPECT_EQ(v.update(t), VideoStream::kPlayingFrame);
      EXPECT_GE(v.last_video_time, t);
      // update() stops at the first frame that is not earlier than t, so it overshoots by less
      // than one frame.
      EXPECT_LT(v.last_video_time, t + 67);
    }
    EXPECT_EQ(v.update(5000), VideoStream::kEndedVideo);
  }
}

TEST_F(MovieTest, OnlyTheFirstOfTwoVideoStreamsIsShown) {
  std::string file = path("TWO.WMV");
  u16 green = rgb565(40, 220, 40);
  // Each inner pair gives one stream its two colours: the first stream is red throughout, the
  // second green.
  kvtools::write_raw_movie(file, kvtest::raw_movie(32, 32, {{kRed, kRed}, {green, green}}, 3));
  VideoStream v;
  v.open(file.c_str(), nullptr);
  ASSERT_TRUE(v.is_open());
  EXPECT_EQ(v.video_stream_number, 1);
  EXPECT_EQ(play_to_end(v, 33).back(), VideoStream::kEndedVideo);
  // Checked after the whole movie has been read, so a green frame shown at the end would be
  // noticed.
  EXPECT_LE(rgb565_gap(texel(v.frame_texture, 16, 16), kRed), 24);
}

TEST_F(MovieTest, PrimingWaitsForTheSilenceToPlay) {
  // The figures fit the playing time of 768 bytes in whole milliseconds plus 5. Here 768000 /
  // 176400 gives 4, hence 9; the next two formats both run at 22050 bytes per second, which gives
  // 34 and hence 39.
  EXPECT_EQ(VideoStream::priming_wait_ms(2, 16, 44100), 9u);
  EXPECT_EQ(VideoStream::priming_wait_ms(1, 8, 22050), 39u);
  EXPECT_EQ(VideoStream::priming_wait_ms(1, 16, 11025), 39u);
  // With no channels the byte rate is zero, so this case must not reach a division.
  EXPECT_EQ(VideoStream::priming_wait_ms(0, 16, 44100), 0u);
}

TEST_F(MovieTest, SoundArrivesAsQueuedPcmOfTheStreamsFormat) {
  std::string file = split_movie("TONE.WMV", 15, 1.0);
  VideoStream v;
  v.open(file.c_str(), &source);
  ASSERT_TRUE(v.is_open());
  EXPECT_TRUE(v.has_sound_source());
  EXPECT_EQ(v.channels, 2);
  EXPECT_EQ(v.samples_per_second, 44100u);
  EXPECT_EQ(v.bits_per_sample, 16);
  // Primed with 768 bytes of silence, then played.
  ASSERT_GE(sound.log.size(), 3u);
  // The log entry lists bytes, channels, sample rate and bits, in that order.
  EXPECT_EQ(sound.log[0], "data 768 2 44100 16");
  EXPECT_EQ(sound.log[1], "queue");
  EXPECT_EQ(sound.log[2], "play");
  // Drops the priming entries, so that the loop counts only the buffers update() adds.
  sound.log.clear();
  EXPECT_EQ(v.update(0), VideoStream::kPlayingNoFrame);  // sound was read last
  u32 bytes = 0, buffers = 0;
  for (size_t i = 0; i < sound.log.size(); ++i) {
    // rfind() from position 0 tests whether the entry begins with "data ".
    if (sound.log[i].rfind("data ", 0) != 0) continue;
    u32 n = 0, ch = 0, rate = 0, bits = 0;
    ASSERT_EQ(std::sscanf(sound.log[i].c_str(), "data %u %u %u %u", &n, &ch, &rate, &bits), 4);
    EXPECT_EQ(ch, 2u);
    EXPECT_EQ(rate, 44100u);
    EXPECT_EQ(bits, 16u);
    // Two channels of two bytes make four bytes per sample frame, and no buffer may split one.
    EXPECT_EQ(n % 4, 0u);
    ASSERT_LT(i + 1, sound.log.size());
    // Every buffer filled must be queued at once, before the next one is filled.
    EXPECT_EQ(sound.log[i + 1], "queue");
    bytes += n;
    ++buffers;
  }
  // At time 0 the sound is read 300 ms ahead.
  EXPECT_GT(buffers, 1u);
  // At least 200 ms of sound: 44100 * 4 * 200 / 1000 = 35280 bytes.
  EXPECT_GE(bytes, 44100u * 4 * 200 / 1000);
  EXPECT_GE(v.last_audio_time, 300u);
  // The extra one is the priming buffer, which still counts as queued on the source.
  EXPECT_EQ(source->buffers_queued(), i32(buffers) + 1);
}

TEST_F(MovieTest, SecondOpenClosesTheFirstAndFreesItsSound) {
  std::string first = split_movie("FIRST.WMV", 15, 1.0);
  std::string second = split_movie("SECOND.WMV", 15, 1.0);
  video_stream.open(first.c_str(), &source);
  ASSERT_TRUE(video_stream.is_open());
  video_stream.update(0);
  // Taken before the second open, since that call empties the queue.
  i32 queued = source->buffers_queued();
  ASSERT_GT(queued, 1);
  // Leaves just the second open's entries, so its first two steps can be checked by position.
  sound.log.clear();
  video_stream.open(second.c_str(), &source);
  ASSERT_TRUE(video_stream.is_open());
  // The first movie's source is stopped and every buffer it held taken back.
  ASSERT_GE(sound.log.size(), 2u);
  EXPECT_EQ(sound.log[0], "stop");
  // The buffers come back in a single call that names the full count.
  EXPECT_EQ(sound.log[1], "unqueue " + std::to_string(queued));
  // Opening also resets both times, so the second movie does not start at the first one's
  // position.
  EXPECT_EQ(video_stream.last_video_time, 0u);
  EXPECT_EQ(video_stream.start_time, 0u);
}

TEST_F(MovieTest, UpdateOnAClosedStreamChangesNothing) {
  VideoStream v;
  EXPECT_EQ(v.update(100), VideoStream::kNotPlaying);
  EXPECT_EQ(v.start_time, 0u);
  EXPECT_EQ(v.last_video_time, 0u);
  // Every query must answer no on a stream that was never opened.
  EXPECT_FALSE(v.has_video() || v.has_audio() || v.has_frame_texture() || v.has_sound_source());
  u32 t = 7;
  EXPECT_EQ(v.read_sample(0, &t, 1), 0);
  // A read that delivers nothing leaves the caller's time as it was.
  EXPECT_EQ(t, 7u);
  // Neither call may need an open movie, and the empty log shows that neither touches the sound.
  v.seek(100);
  v.close();
  EXPECT_TRUE(sound.log.empty());
}

TEST_F(MovieTest, StatusRunsWhilePlayingAndTellsHowTheMovieEnded) {
  struct Case {
    const char* name;
    bool video;
    i32 end;
  } cases[] = {{"VIDEO.WMV", true, VideoStream::kEndedVideo}, {"SOUND.WMV", false, VideoStream::kEndedNoVideo}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = path(c.name);
    kvtools::RawMovie raw;
    raw.tone_seconds = 1.0;
    raw.frames = 15;
    // With no pictures the file has a sound stream alone, which must end with the other status.
    if (!c.video) raw.pictures.clear();
    kvtools::write_raw_movie(file, raw);
    VideoStream v;
    v.open(file.c_str(), &source);
    ASSERT_TRUE(v.is_open());
    EXPECT_EQ(v.has_video(), c.video);
    std::vector<i32> states = play_to_end(v, 33);
    // Makes sure the loop below has running states to check, and that back() has an entry to
    // return.
    ASSERT_GE(states.size(), 10u);
    EXPECT_EQ(states.back(), c.end);
    // Playing is 2 after a frame was read last, 1 after sound; never 2 without pictures.
    for (size_t i = 0; i + 1 < states.size(); ++i) {
      // The last entry is left out of the loop, as it is the end status tested above.
      EXPECT_TRUE(states[i] == VideoStream::kPlayingNoFrame || (c.video && states[i] == VideoStream::kPlayingFrame))
          << i;
    }
    // The sound ran on the source, driven by the system clock once it played.
    EXPECT_NE(std::find(sound.log.begin(), sound.log.end(), "play"), sound.log.end());
    // Zero is the value of a stream that has not started its clock, so a started one must differ.
    EXPECT_NE(v.start_time, 0u);
    sound.log.clear();
  }
}

TEST_F(MovieTest, MissingRuntimeIsReportedOnceAndAFailingReaderEachTime) {
  std::string file = split_movie("A.WMV", 2);
  kvtest::BoxRecorder boxes;
  plat::hide_module("wmvcore.dll");
  VideoStream v;
  v.open(file.c_str(), nullptr);
  // Repeats the failing open to show that the missing runtime is not reported again.
  v.open(file.c_str(), nullptr);
  plat::clear_hidden_modules();
  v.open(file.c_str(), nullptr);  // still known to be missing
  EXPECT_FALSE(v.is_open());
  // Three opens, one box: the result of the first lookup is kept, even after the module is visible
  // again.
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].text, VideoStream::kMissingRuntime);

  // That result outlives a single stream, so it has to be cleared before the runtime can be looked
  // up anew.
  VideoStream::forget_runtime();
  plat::media::set_creation_failure(true);
  v.open(file.c_str(), nullptr);
  v.open(file.c_str(), nullptr);
  EXPECT_FALSE(v.is_open());
  // One box from before plus one for each of the two opens: this failure is not remembered.
  ASSERT_EQ(boxes.calls.size(), 3u);
  EXPECT_EQ(boxes.calls[2].text, VideoStream::kRuntimeError);

  plat::media::set_creation_failure(false);
  v.open(path("NONE.WMV").c_str(), nullptr);  // an unreadable file fails quietly
  EXPECT_FALSE(v.is_open());
  EXPECT_EQ(boxes.calls.size(), 3u);
}

// The file is valid and a sound source is offered, so the switch alone keeps the movie closed. It
// is tested before anything is reported or played.
TEST_F(MovieTest, MovieSwitchOffOpensNothingAndSaysNothing) {
  std::string file = split_movie("A.WMV", 2);
  sys.movie_switch = 0;
  kvtest::BoxRecorder boxes;
  VideoStream v;
  v.open(file.c_str(), &source);
  EXPECT_FALSE(v.is_open());
  EXPECT_EQ(v.reader, nullptr);
  EXPECT_TRUE(boxes.calls.empty());
  EXPECT_TRUE(sound.log.empty());
}

// Hands out one video sample of the given bytes, then the end.
class ShortSampleReader final : public plat::Com<IWMSyncReader> {
 public:
  ShortSampleReader(WORD stream, std::vector<u8> bytes) : stream_(stream), bytes_(std::move(bytes)) {}
  HRESULT Open(const char*) override { return S_OK; }
  HRESULT Close() override { return S_OK; }
  HRESULT SetRange(QWORD, LONGLONG) override { return S_OK; }
  // Fills in the sample, its time and its stream number; the other out parameters stay untouched,
  // so a caller must not rely on them here.
  HRESULT GetNextSample(WORD, INSSBuffer** sample, QWORD* time, QWORD*, DWORD*, DWORD*, WORD* stream) override {
    if (given_) return NS_E_NO_MORE_SAMPLES;
    given_ = true;
    // The buffer's first reference goes to the caller, who has to release the sample.
    auto* s = new plat::media::SampleBuffer(bytes_.size());
    std::copy(bytes_.begin(), bytes_.end(), s->data.begin());
    *sample = s;
    *time = 0;
    *stream = stream_;
    return S_OK;
  }
  // The queries from here on belong to opening a movie. This reader is put in after the open, so
  // they need no real answer.
  HRESULT GetOutputCount(DWORD*) override { return E_NOTIMPL; }
  HRESULT GetOutputNumberForStream(WORD, DWORD*) override { return E_NOTIMPL; }
  HRESULT GetStreamNumberForOutput(DWORD, WORD*) override { return E_NOTIMPL; }
  HRESULT GetOutputProps(DWORD, IWMOutputMediaProps**) override { return E_NOTIMPL; }
  HRESULT SetOutputProps(DWORD, IWMOutputMediaProps*) override { return E_NOTIMPL; }
  HRESULT GetOutputFormatCount(DWORD, DWORD*) override { return E_NOTIMPL; }
  HRESULT GetOutputFormat(DWORD, DWORD, IWMOutputMediaProps**) override { return E_NOTIMPL; }

 private:
  WORD stream_;
  std::vector<u8> bytes_;
  bool given_ = false;
};

TEST_F(MovieTest, FramesCopyOnlyWhatTheSampleHoldsAndTheTargetTakes) {
  std::string file = split_movie("SPLIT.WMV", 2);
  VideoStream v;
  v.open(file.c_str(), nullptr);
  ASSERT_TRUE(v.is_open());
  // Into a target smaller than the picture: its top-left part.
  Texture2D* small = texture_manager.new_texture2d();
  // 64 x 64 lies well inside the red upper half of the 320 x 240 picture.
  small->create(64, 64, 1, kPixel16, D3DPOOL_MANAGED);
  u32 t = 0;
  EXPECT_EQ(v.read_sample_into(&t, 1, small), 1);
  EXPECT_LE(rgb565_gap(texel(small, 63, 63), kRed), 24);
  small->release();

  // A sample of one and a half rows fills the bottom row and half the next.
  EXPECT_EQ(v.update(0), VideoStream::kPlayingFrame);
  // The stream holds a reference to its reader, and the pointer is about to be overwritten. The
  // new reader's first reference takes its place.
  v.reader->Release();
  // A row is 320 pixels of two bytes, 640 bytes, so 960 bytes make one and a half rows. Bytes of
  // 0xFF give white texels.
  v.reader = new ShortSampleReader(v.video_stream_number, std::vector<u8>(320 * 3, 0xFF));
  EXPECT_EQ(v.read_sample(0, &t, 1), 1);
  // Samples store the bottom row first, so the first 640 bytes land in row 239 and the remaining
  // 320 fill pixels 0 to 159 of row 238.
  EXPECT_EQ(texel(v.frame_texture, 0, 239), 0xFFFF);
  EXPECT_EQ(texel(v.frame_texture, 319, 239), 0xFFFF);
  EXPECT_EQ(texel(v.frame_texture, 159, 238), 0xFFFF);
  // The first pixel past the end of the data still shows the blue of the earlier frame.
  EXPECT_LE(rgb565_gap(texel(v.frame_texture, 160, 238), kBlue), 24);
  EXPECT_LE(rgb565_gap(texel(v.frame_texture, 0, 237), kBlue), 24);
  // The reader now reports that no samples are left, which read_sample() returns as 0.
  EXPECT_EQ(v.read_sample(0, &t, 1), 0);
}

TEST_F(MovieTest, SeekStartsAgainFromTheGivenTime) {
  std::string file = split_movie("LONG.WMV", 30);
  VideoStream v;
  v.open(file.c_str(), nullptr);
  ASSERT_TRUE(v.is_open());
  // Plays past the target first, so the seek has to go backwards.
  EXPECT_EQ(v.update(1500), VideoStream::kPlayingFrame);
  v.seek(1000);
  // seek() clears the time of the last frame; the next read sets it anew.
  EXPECT_EQ(v.last_video_time, 0u);
  u32 t = 0;
  EXPECT_EQ(v.read_sample(0, &t, 0), 1);
  // The first frame after the seek is the one at 1000 ms or the next after it, less than one frame
  // later.
  EXPECT_GE(t, 1000u);
  EXPECT_LT(t, 1067u);
}

}  // namespace
