/*
 * Sets up and shuts down the sound layer, converts between levels, device volumes and OpenAL
 * gains, and holds the switches for effects, CD and songs. init needs sound_3d to be open already,
 * or sounds stay off while the CD may still come up. A slot with a null source is empty, and the
 * level and release code relies on that. deinit undoes init in an order that keeps the CD drive
 * usable until its volume is restored and playback stopped.
 */
#include "audio/audio_device.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "audio/sound_3d.h"
#include "audio/sound_source.h"
#include "core/mem.h"

AudioDevice audio_device;
i32 saved_cd_volume = -1;

namespace {

constexpr float kQuarterTurn = 1.5707964f;

// The argument is 64 bits wide so that callers' sums and products are clamped before they are
// narrowed.
i32 clamp_volume(i64 v) { return i32(std::clamp<i64>(v, AudioDevice::kSilent, 0)); }

}  // namespace

float volume_gain(i32 volume) {
  if (volume <= AudioDevice::kSilent) return 0.0f;
  if (volume >= 0) return 1.0f;
  // For example, -2000 gives a gain of 0.1 and -600 gives about 0.5.
  return float(std::pow(10.0, double(volume) / 2000.0));
}

void place_source(SoundSource* source, u16 channels, i32 volume, i32 pan) {
  source->set_gain(volume_gain(volume));
  // Relative to the listener at unit distance, with no distance loss, so
  // only the direction is heard.
  const float angle =
      float(std::clamp(pan, -AudioDevice::kFullPan, AudioDevice::kFullPan)) / AudioDevice::kFullPan * kQuarterTurn;
  source->set_relative(1);
  source->set_rolloff_factor(0.0f);
  // A pan of 5000 is an eighth of a turn, about (0.71, 0, -0.71): ahead and to the right, still at
  // distance 1.
  source->set_position(std::sin(angle), 0.0f, -std::cos(angle));
  alSourcei(source->name, AL_DIRECT_CHANNELS_SOFT, channels == 2 ? AL_TRUE : AL_FALSE);
}

AudioDevice::~AudioDevice() {
  // deinit returns early when nothing came up at init, so buffers can remain; when it does free
  // them it nulls the pointers, and the checks below then skip them.
  deinit();
  if (work_buffer_) mem.del(work_buffer_, kSource, __LINE__);
  if (song_buffer_) mem.del(song_buffer_, kSource, __LINE__);
}

i32 AudioDevice::next_id(i32& counter) {
  // The limit is tested before adding, since signed overflow is undefined.
  counter = counter >= std::numeric_limits<i32>::max() || counter < 0 ? 1 : counter + 1;
  return counter;
}

int AudioDevice::init() {
  // A second init without deinit gives back what the first one held.
  for (SoundSlot& s : sounds_) release_sound(s);
  for (StreamSlot& s : streams_) release_stream(s);
  for (StreamSlot& s : loops_) release_stream(s);
  update_armed = songs_open = sound_ok = cd_ok = 0;
  songs_enabled = effects_enabled = cd_enabled = 1;
  for (SoundSlot& s : sounds_) s.id = 0;
  next_stream_id = 0;
  master = 100;

  sound_ok = sound_3d.is_open() ? 1 : 0;
  if (sound_ok) {
    wave_archive_.open(kWaveArchive, 0, 0);
    grow_work(kWorkSize);
  }
  open_cd();
  // Read before anything changes the mixer; a failed read gives -1, which tells deinit to leave
  // the mixer alone.
  saved_cd_volume = cd_volume_raw();
  available = sound_ok || cd_ok ? 1 : 0;
  return 1;
}

void AudioDevice::deinit() {
  if (!available) return;
  update_armed = 0;
  available = 0;
  // This has to come before close_cd, which clears cd_ok and would turn the write into a no-op.
  if (saved_cd_volume != -1) set_cd_volume_raw(saved_cd_volume);
  // Closing the device gives back every slot, whatever the switches say.
  for (SoundSlot& s : sounds_) release_sound(s);
  for (StreamSlot& s : streams_) release_stream(s);
  for (StreamSlot& s : loops_) release_stream(s);
  if (work_buffer_) mem.del(work_buffer_, kSource, __LINE__);
  work_buffer_ = nullptr;
  work_capacity_ = 0;
  wave_archive_.close();
  sound_ok = 0;
  // Songs close before the CD because stop_song reaches the drive only while cd_ok is set.
  close_songs();
  close_cd();
}

void AudioDevice::stop_all() {
  if (!sound_ok || !effects_enabled) return;
  for (SoundSlot& s : sounds_) release_sound(s);
  for (StreamSlot& s : streams_) release_stream(s);
  for (StreamSlot& s : loops_) release_stream(s);
}

// The buffer only grows, and growing may move it, so pointers from an earlier call must not be
// kept across this one.
u8* AudioDevice::grow_work(u32 size) {
  if (work_capacity_ < size) {
    work_buffer_ = static_cast<u8*>(mem.resize(work_buffer_, size, kSource, __LINE__));
    work_capacity_ = size;
  }
  return work_buffer_;
}

// ---------------------------------------------------------------- levels

i32 AudioDevice::level_to_volume(i32 level) const { return clamp_volume(i64(master) * level - 10000); }

i32 AudioDevice::volume_to_level(i32 volume) const {
  if (master == 0) return 0;
  // With master 50, volume -7000 gives 3000 / 50 = 60, and level_to_volume(60) returns -7000
  // again.
  return i32(std::clamp<i64>((i64(volume) + 10000) / master, 0, 100));
}

void AudioDevice::set_master(i32 level) {
  if (!sound_ok) return;
  // One master step is worth 100 volume units: going from 100 to 80 turns a volume of -500 into
  // -2500.
  const i64 shift = (i64(level) - master) * 100;
  for (SoundSlot& s : sounds_) {
    if (!s.source) continue;
    s.volume = clamp_volume(s.volume + shift);
    s.source->set_gain(volume_gain(s.volume));
  }
  for (StreamSlot* group : {streams_, loops_}) {
    // One bound serves both arrays, so kStreams and kLoops must stay equal.
    for (int i = 0; i < kStreams; ++i) {
      StreamSlot& s = group[i];
      if (!s.source) continue;
      s.volume = clamp_volume(s.volume + shift);
      s.source->set_gain(volume_gain(s.volume));
    }
  }
  master = level;
}

// ---------------------------------------------------------------- switches

void AudioDevice::enable_effects(u8 on) {
  // stop_all does nothing once effects are off, so it must run before the switch changes; the CD
  // and song switches below follow the same order.
  if (!on) stop_all();
  effects_enabled = on;
}

void AudioDevice::enable_cd(u8 on) {
  if (!on) stop_cd();
  cd_enabled = on;
}

void AudioDevice::enable_songs(u8 on) {
  if (!on) stop_song();
  songs_enabled = on;
}

// ---------------------------------------------------------------- songs

int AudioDevice::open_songs() {
  songs_open = 1;
  return 1;
}

void AudioDevice::close_songs() {
  if (!songs_open) return;
  stop_song();
  if (song_buffer_) mem.del(song_buffer_, kSource, __LINE__);
  song_buffer_ = nullptr;
  song_capacity_ = 0;
  songs_open = 0;
}

int AudioDevice::load_song(const char* name) {
  if (!songs_open || !songs_enabled) return 0;
  stop_song();
  i32 n = song_archive_.find(name);
  if (!n) return 0;
  const u32 size = song_archive_.rec_size(n);
  const u8* data = song_archive_.read(n);
  if (!data) return 0;
  if (song_capacity_ < size) {
    song_buffer_ = static_cast<u8*>(mem.resize(song_buffer_, size, kSource, __LINE__));
    song_capacity_ = size;
  }
  std::memcpy(song_buffer_, data, size);
  return 1;
}
