#pragma once
// Numbered music tracks, played either as wave files from "MUSIC\" through
// the audio device's streams or as tracks of an audio CD, one track kept
// going by update() each frame while the configuration's music switch is
// on. Nothing in the game makes one: its music goes through the music cues.
#include "platform/types.h"

class MusicPlayer {
 public:
  // How a track plays (flags).
  static constexpr i32 kLoopWave = 1;
  static constexpr i32 kCd = 2;
  static constexpr i32 kCdFirst = 4;
  static constexpr i32 kTrackCount = 10;
  static constexpr const char* kFolder = "MUSIC\\";

  // Enabled when the audio device came up.
  MusicPlayer();
  ~MusicPlayer();
  MusicPlayer(const MusicPlayer&) = delete;
  MusicPlayer& operator=(const MusicPlayer&) = delete;

  // 1 when the track started. Tracks outside 1..10 have no wave file.
  int play(i32 track, i32 flags);
  // -1 when not enabled, else 1.
  int stop();
  void stop_if_enabled();
  // Whether `track` (0: any) plays.
  int is_playing(i32 track);
  void set_volume(i32 level);
  i32 next_track(i32 current) const;
  void update();

  static i32 track_count() { return kTrackCount; }
  // The file name of `track` in "MUSIC\", null outside 1..10.
  static const char* track_name(i32 track);

  i32 enabled = 0;
  i32 track = 0;
  i32 handle = 0;  // stream id, loop handle 1..4, or 1 for a CD track
  i32 flags = 0;
};
