// The audio-CD drive and the mixer volume of its input. Every failure of
// the drive or the mixer is silent.
#include "audio/audio_device.h"
#include "platform/cd_audio.h"
#include "platform/mixer_line.h"

namespace {

// Answer of a failed track-count query.
constexpr u32 kUnknownTrackCount = 99;

}  // namespace

int AudioDevice::open_cd() {
  plat::CdAudio& drive = plat::cd_audio();
  // The drive alone first, then shared with other programs.
  cd_ok = drive.open(false) || drive.open(true) ? 1 : 0;
  return cd_ok;
}

void AudioDevice::close_cd() {
  if (!cd_ok) return;
  stop_cd();
  plat::cd_audio().close();
  cd_ok = 0;
}

int AudioDevice::play_cd_track(i32 track, i32) {
  if (!cd_ok || !cd_enabled) return 0;
  plat::CdAudio& drive = plat::cd_audio();
  u32 count = 0;
  if (!drive.track_count(count)) count = kUnknownTrackCount;
  // Track numbers travel in a byte; the last track plays to the end of the disc.
  const bool has_to = u32(track) < count;
  return drive.play(u8(track), u8(u32(track) + 1), has_to) ? 1 : 0;
}

void AudioDevice::stop_cd() {
  if (cd_ok && cd_enabled) plat::cd_audio().stop();
}

int AudioDevice::cd_playing() {
  if (!cd_ok || !cd_enabled) return 0;
  bool playing = false;
  return plat::cd_audio().playing(playing) && playing ? 1 : 0;
}

void AudioDevice::stop_song() {
  // The song channel's stop goes to the open drive.
  if (songs_open && songs_enabled && cd_ok) plat::cd_audio().stop();
}

void AudioDevice::set_cd_volume(i32 level) {
  if (!cd_ok) return;
  plat::MixerLine::Reading r;
  if (!plat::mixer_line().read(r)) return;
  plat::mixer_line().write(i64(level) * (r.maximum - r.minimum) / 100 + r.minimum);
}

void AudioDevice::set_cd_volume_raw(i32 value) {
  if (cd_ok) plat::mixer_line().write(value);
}

i32 AudioDevice::cd_volume_raw() {
  plat::MixerLine::Reading r;
  return plat::mixer_line().read(r) ? i32(r.value) : -1;
}
