/*
 * Keeps one numbered track going through the audio device, as a CD track, a looping wave or a
 * streamed wave. A nonzero handle means something was started, and flags says which device calls
 * that handle belongs to, so stopping, querying and volume changes all branch on flags. play()
 * ends the current track before it starts another, and update() calls it again once is_playing(0)
 * gives 0.
 */
#include "audio/music_player.h"

#include <cstdio>

#include "app/sys.h"
#include "audio/audio_device.h"
#include "audio/sound_volume.h"
#include "core/game_config.h"
#include "core/misc.h"

namespace {

// Every track is the one demo file.
constexpr const char* kTrackNames[MusicPlayer::kTrackCount] = {"DEMO.WAV", "DEMO.WAV", "DEMO.WAV", "DEMO.WAV",
                                                               "DEMO.WAV", "DEMO.WAV", "DEMO.WAV", "DEMO.WAV",
                                                               "DEMO.WAV", "DEMO.WAV"};

// Tracks the random choice picks from.
constexpr i32 kChoice = 1;

}  // namespace

MusicPlayer::MusicPlayer() : enabled(audio_device.available) {}

MusicPlayer::~MusicPlayer() { stop_if_enabled(); }

void MusicPlayer::stop_if_enabled() {
  if (enabled) stop();
}

const char* MusicPlayer::track_name(i32 track) {
  // Track numbers count from 1, so track 10 reads entry 9, and 0 gives null.
  return track >= 1 && track <= kTrackCount ? kTrackNames[track - 1] : nullptr;
}

int MusicPlayer::stop() {
  if (!enabled) return -1;
  if (handle) {
    if (flags & kCd)
      audio_device.stop_cd();
    else if (flags & kLoopWave)
      audio_device.stop_loop(handle);
    else
      audio_device.stop_stream(handle);
  }
  handle = 0;
  track = 0;
  return 1;
}

int MusicPlayer::play(i32 number, i32 how) {
  if (!enabled) return 0;
  // The old track ends even if the new one then fails to start.
  stop();
  if (how & kCdFirst) {
    const i32 rest = how & ~kCdFirst;
    // The flag is stripped before the calls, so the recursion goes one level deep: how = 4 tries
    // play(number, 2) for the CD, then play(number, 0) for the wave.
    return play(number, rest | kCd) || play(number, rest & ~kCd) ? 1 : 0;
  }
  if (how & kCd) {
    // CD track numbers are one higher than music track numbers.
    if (!audio_device.cd_ok || !audio_device.play_cd_track(number + 1, game_config.music_volume)) return 0;
    flags = how;
    track = number;
    // A CD track has no handle of its own; 1 only makes the nonzero tests in stop() and
    // is_playing() pass.
    handle = 1;
    return 1;
  }
  const char* name = track_name(number);
  if (!audio_device.sound_ok || !name) return 0;
  char file[64];
  std::snprintf(file, sizeof file, "%s%s", kFolder, name);
  if (!Misc::file_exists(file)) return 0;
  const SoundVolume v = SoundVolume(game_config.effects_volume, 0).to_volume();
  handle = how & kLoopWave ? audio_device.play_loop(file, 0, v.level, v.pan)
                           : audio_device.play_stream(file, v.level, v.pan);
  flags = how;
  track = number;
  return handle ? 1 : 0;
}

int MusicPlayer::is_playing(i32 number) {
  if (!enabled || !handle) return 0;
  if (number && number != track) return 0;
  if (flags & kCd) return audio_device.cd_playing();
  if (flags & kLoopWave) return 1;
  return audio_device.stream_playing(handle);
}

void MusicPlayer::set_volume(i32 level) {
  if (!enabled || !handle) return;
  if (flags & kCd) {
    audio_device.set_cd_volume(level);
    return;
  }
  // Level 100 gives 0, level 80 gives -2000 and level 0 gives -10000.
  const i32 volume = level * 100 - 10000;
  if (flags & kLoopWave)
    audio_device.set_loop_volume(handle, volume, 0);
  else
    audio_device.set_stream_volume(handle, volume, 0);
}

i32 MusicPlayer::next_track(i32 current) const {
  // With kChoice at 1 the remainder is 0, so r starts at 1; if that is the current track it steps
  // to 2 and wraps back to 1.
  i32 r = i32(Misc::get_time() % kChoice) + 1;
  if (r == current) ++r;
  if (r > kChoice) r = 1;
  return r;
}

void MusicPlayer::update() {
  if (!enabled) return;
  if (!game_config.music_switch) {
    stop();
    return;
  }
  if (!is_playing(0)) play(next_track(track), sys.cd_music_first ? kCdFirst : 0);
}
