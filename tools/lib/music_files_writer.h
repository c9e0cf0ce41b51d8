#pragma once
// Writers of the music player's settings file and cue file (the formats are
// described in src/platform/music/music_files.h).
#include <string>
#include <vector>

#include "platform/music/music_files.h"

namespace kvtools {

// CR LF text; throws std::runtime_error for values the reader would refuse.
std::string write_music_settings(const plat::MusicSettings& settings);
std::string write_music_cues(const std::vector<plat::MusicCue>& cues);

}  // namespace kvtools
