/*
 * Records sound calls while passing them to the real link, and builds the device, clock and movie
 * files that the tests run on. SetUp changes process-wide state (caps, movie switch, time source,
 * sound device) and TearDown undoes it, so tests stay independent. Time comes from clock_ms, which
 * play_to_end advances before each stream update.
 */
#include "movie_fixture.h"

#include <cstring>

#include "app/sys.h"
#include "gfx/texture_2d.h"
#include "platform/module.h"
#include "platform/timer.h"

namespace scenetest {

void LoggedMovieSound::set_data(SoundBuffer* b, const void* data, u32 bytes, u16 ch, u32 rate, u16 bits) {
  log.push_back("data " + std::to_string(bytes) + " " + std::to_string(ch) + " " + std::to_string(rate) + " " +
                std::to_string(bits));
  movie_sound_link.set_data(b, data, bytes, ch, rate, bits);
}

void LoggedMovieSound::queue(SoundSource* s, SoundBuffer* b) {
  log.push_back("queue");
  movie_sound_link.queue(s, b);
}

// A count of zero or less is still forwarded but leaves no log entry, so tests see only requests
// that name buffers.
void LoggedMovieSound::unqueue(SoundSource* s, i32 count) {
  if (count > 0) log.push_back("unqueue " + std::to_string(count));
  movie_sound_link.unqueue(s, count);
}

void LoggedMovieSound::play(SoundSource* s) {
  log.push_back("play");
  movie_sound_link.play(s);
}

void LoggedMovieSound::stop(SoundSource* s) {
  log.push_back("stop");
  movie_sound_link.stop(s);
}

void MovieTest::SetUp() {
  DeviceTest::SetUp();
  dir_ = kvtest::fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
  saved_caps_ = sys3d.caps;
  saved_switch_ = sys.movie_switch;
  sys.movie_switch = 1;
  // The lambda holds this, so TearDown must replace it before the fixture is destroyed.
  plat::set_time_source([this] { return clock_ms; });
  ASSERT_TRUE(sound_3d.init_loopback(44100));
  source = sound_3d.new_source();
  ASSERT_NE(source, nullptr);
}

void MovieTest::TearDown() {
  // The stream closes first, while the sound device and its source still exist.
  video_stream.close();
  sound_3d.deinit();
  plat::set_time_source({});
  plat::clear_hidden_modules();
  plat::media::set_creation_failure(false);
  VideoStream::forget_runtime();
  sys.movie_switch = saved_switch_;
  sys3d.caps = saved_caps_;
  DeviceTest::TearDown();
}

std::string MovieTest::movie(const std::string& name, const std::string& text) {
  std::string p = path(name);
  kvtools::write_movie(kvtools::parse_movie_source(text), p);
  return p;
}

std::string MovieTest::split_movie(const std::string& name, int frames, double tone) {
  std::string text = "size 320 240\nframes " + std::to_string(frames) + " 15\nfill 40 40 240\n";
  text += "rect 0 0 320 120 240 40 40\n";
  if (tone > 0) text += "tone 440 " + std::to_string(tone) + "\n";
  return movie(name, text);
}

u16 MovieTest::texel(Texture2D* texture, u32 x, u32 y) {
  D3DLOCKED_RECT lr{};
  u16 v = 0;
  if (!texture || FAILED(texture->texture->LockRect(0, &lr, nullptr, D3DLOCK_READONLY))) return 0;
  // Rows are Pitch bytes apart, which may exceed width times 2; each texel takes two bytes.
  std::memcpy(&v, static_cast<u8*>(lr.pBits) + size_t(y) * size_t(lr.Pitch) + size_t(x) * 2, 2);
  texture->texture->UnlockRect(0);
  return v;
}

// With step 50 and limit 100 the updates get 0, 50 and 100. The step must be above zero for time
// to advance.
std::vector<i32> MovieTest::play_to_end(VideoStream& v, u32 step, u32 limit_ms) {
  std::vector<i32> states;
  u32 start = clock_ms;
  for (u32 t = 0; t <= limit_ms; t += step) {
    clock_ms = start + t;
    states.push_back(v.update(t));
    if (states.back() >= VideoStream::kEndedNoVideo) break;
  }
  return states;
}

}  // namespace scenetest
