#pragma once
// Writer of Standard MIDI Files (format 1) and the readable tune notation
// of the demo music (see content/README.md, "Music").
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/content_build.h"
#include "lib/res_writer.h"

namespace kvtools {

struct MidiNote {
  uint32_t start = 0;   // ticks
  uint32_t length = 0;  // ticks
  uint8_t pitch = 60;
  uint8_t velocity = 90;
};

struct MidiTrack {
  std::string name;
  uint8_t channel = 0;  // 0-15 (9 is General MIDI percussion)
  uint8_t program = 0;  // General MIDI program 0-127
  std::vector<MidiNote> notes;
};

struct MidiSong {
  uint16_t division = 480;  // ticks per quarter note
  uint32_t tempo = 500000;  // microseconds per quarter note
  std::vector<MidiTrack> tracks;
};

// Format 1: a tempo track, then one track per MidiTrack. Every track ends
// where the last note of the song ends, so the whole file loops cleanly.
// Throws std::runtime_error for a song without notes or bad values.
Bytes make_midi(const MidiSong& song);

// Throws std::runtime_error naming the line of a fault.
MidiSong parse_tune(const std::string& text);

// "NAME.MID.tune" becomes the file "NAME.MID".
Bytes build_tune_source(const std::filesystem::path& source);

std::vector<ContentRule> tune_content_rules();

}  // namespace kvtools
