#pragma once
// The music player's two text files in MUSIC\: the settings file (the
// default audio path) and the cue file (the script whose routines are the
// music cues). Both are plain lines, ';' or '#' starting a comment, words
// separated by blanks or tabs, CR LF or LF line ends.
//
// Settings file, one key and value a line (keys without regard to case):
//   rate 44100          sample rate of the stream, 8000 to 96000
//   reverb on           on or off
//   chorus off          on or off
//   gain 0.6            the synthesiser's master gain, 0 to 10
//   soundfont NAME      optional: a sound font in the music folder
//
// Cue file, one routine a line (names match without regard to case):
//   NAME play FILE loop|once VOLUME   replaces the current piece
//   NAME jingle FILE VOLUME           plays once over the current piece
//   NAME stop FADE_MS                 stops the music, fading out
// VOLUME is in hundredths of a decibel (-9600 to 0), FADE_MS 0 to 600000.
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace plat {

struct MusicSettings {
  u32 sample_rate = 44100;
  bool reverb = true;
  bool chorus = false;
  float gain = 0.6f;
  std::string sound_font;  // empty: the system's General MIDI font
};

struct MusicCue {
  enum class Kind : u8 { play, jingle, stop };
  std::string name;
  Kind kind = Kind::play;
  std::string file;   // play and jingle
  bool loop = false;  // play
  i32 volume = 0;     // play and jingle
  u32 fade_ms = 0;    // stop
};

inline constexpr u32 kMusicRateMin = 8000;
inline constexpr u32 kMusicRateMax = 96000;
inline constexpr float kMusicGainMax = 10.0f;
inline constexpr i32 kMusicVolumeMin = -9600;
inline constexpr u32 kMusicFadeMaxMs = 600000;
inline constexpr size_t kMusicNameMax = 63;
inline constexpr size_t kMusicFileMax = 259;

// False with "line N: why" in `error` on the first bad line; `out` is only
// written on success.
bool parse_music_settings(std::string_view text, MusicSettings& out, std::string& error);
bool parse_music_cues(std::string_view text, std::vector<MusicCue>& out, std::string& error);

// The cue of that name, without regard to case; null when there is none.
const MusicCue* find_music_cue(const std::vector<MusicCue>& cues, std::string_view name);

// True when the bytes are a Standard MIDI File whose header and track chunks
// lie inside them; the events themselves are left to the synthesiser.
bool midi_file_valid(const u8* data, size_t size, std::string* why = nullptr);

}  // namespace plat
