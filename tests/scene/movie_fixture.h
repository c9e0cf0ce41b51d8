#pragma once
// Movie tests: the scene tests' device, a loopback sound device with one
// source, the real movie sound seam behind a log, the movie switch on, a
// clock the test sets, and movie files made in the test's folder with the
// movie writer.
#include <string>
#include <vector>

#include "audio/movie_sound_link.h"
#include "audio/sound_3d.h"
#include "audio/sound_buffer.h"
#include "lib/movie_writer.h"
#include "scene/video_stream.h"
#include "scene_device.h"
#include "support/movie_fixture.h"
#include "support/recording_seams.h"
#include "support/test_support.h"

namespace scenetest {

// Forwards to the sound device and logs "stop", "unqueue N", "queue",
// "play" and "data BYTES CHANNELS RATE BITS".
class LoggedMovieSound final : public MovieSoundSeam {
 public:
  SoundBuffer* new_buffer() override { return movie_sound_link.new_buffer(); }
  void set_data(SoundBuffer* b, const void* data, u32 bytes, u16 ch, u32 rate, u16 bits) override;
  void set_auto_release(SoundBuffer* b, u8 on) override { movie_sound_link.set_auto_release(b, on); }
  void queue(SoundSource* s, SoundBuffer* b) override;
  void unqueue(SoundSource* s, i32 count) override;
  void play(SoundSource* s) override;
  void stop(SoundSource* s) override;
  void set_looping(SoundSource* s, u8 on) override { movie_sound_link.set_looping(s, on); }
  i32 processed_count(SoundSource* s) override { return movie_sound_link.processed_count(s); }
  i32 state(SoundSource* s) override { return movie_sound_link.state(s); }

  std::vector<std::string> log;
};

class MovieTest : public DeviceTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A movie made with the movie writer from source text; its path.
  std::string movie(const std::string& name, const std::string& source);
  // A 320 x 240 movie, red above blue, of `frames` frames at 15 a second
  // and, when `tone` > 0, that many seconds of 440 Hz.
  std::string split_movie(const std::string& name, int frames, double tone = 0);
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  // Texel (x, y) of a texture's level 0, R5G6B5.
  static u16 texel(Texture2D* texture, u32 x, u32 y);
  // Updates at movie times 0, step, 2 step, ... with the clock following,
  // until the status is 3 or 4 or `limit_ms` has passed; every status.
  std::vector<i32> play_to_end(VideoStream& v, u32 step, u32 limit_ms = 20000);

  std::string dir_;
  u32 clock_ms = 100000;
  SoundSource* source = nullptr;
  LoggedMovieSound sound;
  D3DCAPS9 saved_caps_{};
  u8 saved_switch_ = 0;

 private:
  SeamSwap<MovieSoundSeam> sound_swap_{movie_sound_seam, install_movie_sound_seam, sound};
};

}  // namespace scenetest
