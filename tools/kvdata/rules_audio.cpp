// Content rules for sounds and music: NAME.WAV.wavgen sources become WAV
// files, NAME.wavres/ folders sample archives, NAME.MID.tune sources MIDI
// files.
#include "lib/midi_writer.h"
#include "lib/wav_source.h"

void register_audio_rules() {
  for (kvtools::ContentRule& rule : kvtools::sample_content_rules()) kvtools::register_rule(std::move(rule));
  for (kvtools::ContentRule& rule : kvtools::tune_content_rules()) kvtools::register_rule(std::move(rule));
}
