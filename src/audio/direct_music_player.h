#pragma once
// The music player (global `direct_music`): the loader, the performance
// (General MIDI synthesisers streaming into OpenAL, see
// platform/music/music_performance.h), the default audio path read from a
// settings file, and the script whose routines are the music cues (global
// `music_script`, read from a cue file). Without the music folder, a sound
// font, the settings file or the cue file the music is off: one log line
// names what is missing and every music call quietly does nothing.
#include <memory>
#include <string>
#include <vector>

#include "audio/music_loader.h"
#include "platform/music/music_files.h"
#include "platform/music/music_results.h"
#include "platform/types.h"

namespace plat {
class MusicPerformance;
struct Window;
}  // namespace plat

class MusicScript;
class MusicSegment;

// An audio path: the synthesisers' settings, playing into the
// performance's stream.
class MusicAudioPath {
 public:
  MusicAudioPath(plat::MusicPerformance* performance, plat::MusicSettings settings)
      : performance_(performance), settings_(std::move(settings)) {}
  // Volume in hundredths of a decibel, reached over `duration` ms.
  HRESULT set_volume(i32 volume, u32 duration);
  i32 volume() const { return volume_; }
  const plat::MusicSettings& settings() const { return settings_; }

 private:
  plat::MusicPerformance* performance_;
  plat::MusicSettings settings_;
  i32 volume_ = 0;
};

class DirectMusicPlayer {
 public:
  static constexpr const char* kSettingsFile = "audiopath1.aud";
  static constexpr const char* kCueFile = "script1.spt";

  DirectMusicPlayer() = default;
  ~DirectMusicPlayer();
  DirectMusicPlayer(const DirectMusicPlayer&) = delete;
  DirectMusicPlayer& operator=(const DirectMusicPlayer&) = delete;

  // The performance with `channels` voices, streaming into its own context
  // on the open sound device. E_FAIL without one.
  HRESULT init(plat::Window* window, i32 channels, i32 path_type);
  HRESULT set_search_directory(const char* folder);
  HRESULT collect_garbage();
  MusicAudioPath* get_default_audio_path();
  // Reads the settings file and makes the synthesisers with the sound font
  // it names, else the system's General MIDI font.
  HRESULT set_default_audio_path_from_file(const char* file);
  // E_UNEXPECTED unless initialised with a default audio path.
  HRESULT set_volume(i32 volume, u32 duration);
  // Reads the cue file; `*out` is set only on success.
  HRESULT create_script(MusicScript** out, const char* file);
  HRESULT create_segment_from_file(MusicSegment** out, const char* file, bool download_now, bool is_midi);
  // This platform has no executable resources: E_FAIL.
  HRESULT create_segment_from_resource(MusicSegment** out, const char* name, const char* type, bool download_now,
                                       bool is_midi);
  // Chord maps, styles and motifs are not supported: E_NOTIMPL, `*out`
  // untouched.
  HRESULT create_chord_map_from_file(void** out, const char* file);
  HRESULT create_style_from_file(void** out, const char* file);
  HRESULT get_motif_from_style(MusicSegment** out, const char* style_file, const char* motif);

  bool initialised() const { return initialised_ != 0; }
  plat::MusicPerformance* performance() { return performance_.get(); }
  MusicLoader& loader() { return loader_; }

  // Stops the stream and releases its OpenAL context (before the device
  // closes); the synthesisers stay.
  void close_stream();
  // Everything the player holds, back to the constructed state (the
  // destructor; tests between runs).
  void release();

  // Test entries: without the pump thread the stream is filled by pump();
  // the system sound fonts looked for after the settings file's choice.
  void set_pump_thread(bool on) { pump_thread_ = on; }
  void pump();
  static void set_sound_font_fallbacks(std::vector<std::string> paths);
  static const std::vector<std::string>& sound_font_fallbacks();

 private:
  std::string find_sound_font(const plat::MusicSettings& settings, std::string& looked) const;

  MusicLoader loader_;
  std::unique_ptr<plat::MusicPerformance> performance_;
  std::unique_ptr<MusicAudioPath> default_path_;
  u8 initialised_ = 0;
  bool pump_thread_ = true;
};

extern DirectMusicPlayer direct_music;
// The script of the music cues; null while music is off.
extern MusicScript* music_script;

// The engine start's music steps for the music folder `folder`: the player
// with 128 voices, the search folder, the settings file and the cue file
// into `music_script`. Failures leave the music off (logged).
void start_music_player(plat::Window* window, const char* folder);
// The shutdown's end of the script.
void destroy_music_script();
