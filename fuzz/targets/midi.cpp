// The structure check of the music's Standard MIDI Files before they go to
// the synthesiser.
#include "fuzz_target.h"
#include "lib/midi_writer.h"
#include "platform/music/music_files.h"

namespace {

void midi_run(const u8* data, size_t size) {
  if (plat::midi_file_valid(data, size)) kvfuzz::reached();
}

void midi_seeds(kvfuzz::Seeds& out) {
  out.push_back({"tune.mid", kvtools::make_midi(kvtools::parse_tune(
                                 "tempo 100\ntrack 0 1\nC4:1 E4+G4:1 r:1\ntrack 0 10\n36:1 38:1\n"))});
}

const int midi_registered = kvfuzz::add_target({"midi", midi_run, midi_seeds, nullptr});

}  // namespace
