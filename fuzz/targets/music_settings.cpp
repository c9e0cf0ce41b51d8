// The music player's settings file MUSIC\audiopath1.aud.
#include "fuzz_target.h"
#include "lib/music_files_writer.h"
#include "platform/music/music_files.h"

namespace {

// Parses the bytes as music settings and counts the input as reached only when the parser accepts
// them. The seeds come from the settings writer, so the parser starts from well-formed text.
void music_settings_run(const u8* data, size_t size) {
  plat::MusicSettings s;
  std::string error;
  if (plat::parse_music_settings(std::string_view(reinterpret_cast<const char*>(data), size), s, error))
    kvfuzz::reached();
}

void music_settings_seeds(kvfuzz::Seeds& out) {
  plat::MusicSettings s;
  std::string text = kvtools::write_music_settings(s);
  out.push_back({"plain.aud", kvfuzz::Bytes(text.begin(), text.end())});
  // The same object is changed in five fields, after the plain seed was already copied out as
  // bytes.
  s.sound_font = "Mine.sf2", s.reverb = false, s.chorus = true, s.gain = 2.5f, s.sample_rate = 22050;
  text = "; settings\n" + kvtools::write_music_settings(s);
  out.push_back({"font.aud", kvfuzz::Bytes(text.begin(), text.end())});
}

const int music_settings_registered =
    kvfuzz::add_target({"music_settings", music_settings_run, music_settings_seeds, nullptr});

}  // namespace
