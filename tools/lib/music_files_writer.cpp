/*
 * Formats music settings and cues as text, testing the values against the limits declared for the
 * player before writing them. The text is returned only when everything has passed, so an
 * exception leaves the caller with no partial file.
 */
#include "lib/music_files_writer.h"

#include <sstream>
#include <stdexcept>

namespace kvtools {

namespace {

// Fields are separated by blanks, so a blank or line break inside a word would split it and shift
// the fields after it. An empty word would vanish, and a leading ';' or '#' is refused too.
bool plain_word(const std::string& w, size_t max) {
  if (w.empty() || w.size() > max || w[0] == ';' || w[0] == '#') return false;
  for (char c : w)
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') return false;
  return true;
}

}  // namespace

std::string write_music_settings(const plat::MusicSettings& s) {
  // The gain test is written as !(gain >= 0) so that NaN, which fails every such comparison, is
  // refused as well. An empty sound font is allowed and simply leaves its line out.
  if (s.sample_rate < plat::kMusicRateMin || s.sample_rate > plat::kMusicRateMax || !(s.gain >= 0) ||
      s.gain > plat::kMusicGainMax || (!s.sound_font.empty() && !plain_word(s.sound_font, plat::kMusicFileMax)))
    throw std::runtime_error("music settings out of range");
  std::ostringstream out;
  out << "rate " << s.sample_rate << "\r\n";
  out << "reverb " << (s.reverb ? "on" : "off") << "\r\n";
  out << "chorus " << (s.chorus ? "on" : "off") << "\r\n";
  out << "gain " << s.gain << "\r\n";
  if (!s.sound_font.empty()) out << "soundfont " << s.sound_font << "\r\n";
  return out.str();
}

std::string write_music_cues(const std::vector<plat::MusicCue>& cues) {
  std::ostringstream out;
  for (const plat::MusicCue& c : cues) {
    if (!plain_word(c.name, plat::kMusicNameMax)) throw std::runtime_error("bad routine name '" + c.name + "'");
    out << c.name;
    switch (c.kind) {
      case plat::MusicCue::Kind::play:
      case plat::MusicCue::Kind::jingle:
        if (!plain_word(c.file, plat::kMusicFileMax) || c.volume < plat::kMusicVolumeMin || c.volume > 0)
          throw std::runtime_error("bad file or volume in " + c.name);
        // Only a play cue carries the loop word: "title play a.mid loop 0" against "win jingle
        // b.mid 0".
        out << (c.kind == plat::MusicCue::Kind::play ? " play " : " jingle ") << c.file;
        if (c.kind == plat::MusicCue::Kind::play) out << (c.loop ? " loop" : " once");
        out << ' ' << c.volume;
        break;
      case plat::MusicCue::Kind::stop:
        if (c.fade_ms > plat::kMusicFadeMaxMs) throw std::runtime_error("fade too long in " + c.name);
        out << " stop " << c.fade_ms;
        break;
    }
    out << "\r\n";
  }
  return out.str();
}

}  // namespace kvtools
