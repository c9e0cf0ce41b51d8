#pragma once
// The older sound layer on the loopback device: a scripted CD drive and
// mixer stand in for the machine's, the millisecond clock is the test's,
// and the wave archives are made with the writers.
#include <AL/al.h>

#include <string>
#include <vector>

#include "app/sys.h"
#include "audio/audio_device.h"
#include "audio_fixture.h"
#include "core/game_config.h"
#include "platform/cd_audio.h"
#include "platform/mixer_line.h"
#include "platform/timer.h"

namespace audiotest {

// A drive with a disc of `tracks` tracks that records what it is sent.
class ScriptedDrive : public plat::CdAudio {
 public:
  struct Play {
    u8 from, to;
    bool has_to;
  };

  ScriptedDrive() : plat::CdAudio("") {}

  bool open(bool shared) override {
    opens.push_back(shared);
    is_open_ = present && (shared || !shared_only);
    return is_open_;
  }
  void close() override {
    ++closes;
    is_open_ = false;
  }
  bool is_open() const override { return is_open_; }
  bool track_count(u32& count) override {
    if (!count_known) return false;
    count = tracks;
    return true;
  }
  bool play(u8 from, u8 to, bool has_to) override {
    plays.push_back({from, to, has_to});
    playing_now = accepts;
    return accepts;
  }
  bool stop() override {
    ++stops;
    playing_now = false;
    return true;
  }
  bool playing(bool& out) override {
    if (!status_known) return false;
    out = playing_now;
    return true;
  }

  bool present = true;
  bool shared_only = false;  // the drive opens only when shared
  bool count_known = true;
  bool accepts = true;
  bool status_known = true;
  u32 tracks = 12;
  bool playing_now = false;
  std::vector<bool> opens;
  std::vector<Play> plays;
  int stops = 0;
  int closes = 0;

 private:
  bool is_open_ = false;
};

// A mixer control with bounds and a value that records what is written.
class ScriptedMixer : public plat::MixerLine {
 public:
  bool read(Reading& out) override {
    if (!present) return false;
    out = {minimum, maximum, value};
    return true;
  }
  bool write(i64 v) override {
    if (!present) return false;
    writes.push_back(v);
    value = v;
    return true;
  }

  bool present = true;
  i64 minimum = 0;
  i64 maximum = 65535;
  i64 value = 40000;
  std::vector<i64> writes;
};

class AudioDeviceTest : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    saved_drive_ = plat::set_cd_audio(&drive);
    saved_mixer_ = plat::set_mixer_line(&mixer);
    plat::set_time_source([this] { return now; });
    saved_config_ = {game_config.music_switch, game_config.sound_switch, game_config.music_volume,
                     game_config.effects_volume};
    saved_cd_first_ = sys.cd_music_first;
    game_config.music_switch = 1;
    game_config.sound_switch = 1;
    game_config.music_volume = 100;
    game_config.effects_volume = 100;
    saved_cd_volume = -1;
  }

  void TearDown() override {
    // Before the OpenAL device closes under the slots.
    audio_device.deinit();
    audio_device.next_sound_id = 0;
    saved_cd_volume = -1;
    plat::set_cd_audio(saved_drive_);
    plat::set_mixer_line(saved_mixer_);
    plat::set_time_source({});
    game_config.music_switch = u8(saved_config_[0]);
    game_config.sound_switch = u8(saved_config_[1]);
    game_config.music_volume = u16(saved_config_[2]);
    game_config.effects_volume = u16(saved_config_[3]);
    sys.cd_music_first = saved_cd_first_;
    AudioTest::TearDown();
  }

  // RESOURCE\A_WAVE2.RES with these records, and the device brought up.
  void init_device(std::vector<kvtools::ResRecord> records = {}) {
    put("RESOURCE/A_WAVE2.RES", kvtools::make_sample_archive(std::move(records)));
    ASSERT_EQ(audio_device.init(), 1);
  }

  // The OpenAL gain of a source.
  static float gain_of(const SoundSource* s) {
    float g = -1;
    alGetSourcef(s->name, AL_GAIN, &g);
    return g;
  }

  ScriptedDrive drive;
  ScriptedMixer mixer;
  u32 now = 100000;

 private:
  plat::CdAudio* saved_drive_ = nullptr;
  plat::MixerLine* saved_mixer_ = nullptr;
  std::vector<u32> saved_config_;
  u8 saved_cd_first_ = 0;
};

// `bytes` of 16-bit mono PCM at `rate` (bytes a second: 2 x rate).
inline kvtools::Bytes pcm16_wav(u32 bytes, u32 rate = 22050, u16 channels = 1) {
  kvtools::Bytes samples(bytes);
  for (u32 i = 0; i < bytes; ++i) samples[i] = u8(i * 7);
  return kvtools::make_wav({rate, 16, channels, 1}, samples);
}

}  // namespace audiotest
