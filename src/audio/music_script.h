#pragma once
// The script of the music cues: each routine of the cue file plays a piece,
// plays a jingle over it or stops the music (see
// platform/music/music_files.h for the file).
#include <string>
#include <vector>

#include "audio/music_loader.h"
#include "platform/music/music_files.h"
#include "platform/music/music_results.h"

namespace plat {
class MusicPerformance;
}

class MusicScript {
 public:
  // Failure code of a routine or variable the script does not have.
  static constexpr HRESULT kNotFound = E_INVALIDARG;

  // `files` holds each cue's MIDI file (null where it could not be read).
  MusicScript(std::vector<plat::MusicCue> cues, std::vector<MusicFile> files, MusicLoader* loader,
              plat::MusicPerformance* performance);
  virtual ~MusicScript();
  MusicScript(const MusicScript&) = delete;
  MusicScript& operator=(const MusicScript&) = delete;

  // Runs the routine of that name (without regard to case): kNotFound for
  // an unknown name, E_FAIL when its file is missing or cannot play.
  HRESULT call_routine(const char* name);
  HRESULT set_variable_number(const char* name, i32 value);
  HRESULT get_variable_number(const char* name, i32* value);

  const std::vector<plat::MusicCue>& cues() const { return cues_; }

 private:
  struct Variable {
    std::string name;
    i32 value;
  };
  std::vector<plat::MusicCue> cues_;
  std::vector<MusicFile> files_;
  std::vector<Variable> variables_;
  MusicLoader* loader_;
  plat::MusicPerformance* performance_;
};
