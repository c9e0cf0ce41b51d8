/*
 * Turns the text of the settings and cue files into checked structures, and checks the chunk
 * layout of MIDI data. Both parsers walk the word lists from split_lines, build their result in a
 * local and move it to the caller only at the end, so a refused file leaves the earlier values in
 * place. Refusals in the parsers go through fail, which writes the message and returns false in
 * one step.
 */
#include "platform/music/music_files.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/bytes.h"
#include "platform/path.h"

namespace plat {

namespace {

// The words of each line that is not blank or a comment, with its number.
struct MusicFilesLine {
  int number;
  std::vector<std::string_view> words;
};

// The words are views into `text`, so it must outlive the result. Blank and comment lines still
// count, which keeps the numbers in error messages in step with the file.
std::vector<MusicFilesLine> split_lines(std::string_view text) {
  std::vector<MusicFilesLine> lines;
  int number = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    // For a last line without a newline this is size + 1, which still ends the loop.
    at = end + 1;
    ++number;
    MusicFilesLine l{number, {}};
    size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
      if (i >= line.size()) break;
      // A comment is recognised just at the first word; later on, ';' or '#' is an ordinary
      // character, so a file name may contain one.
      if (l.words.empty() && (line[i] == ';' || line[i] == '#')) break;
      size_t start = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
      l.words.push_back(line.substr(start, i - start));
    }
    if (!l.words.empty()) lines.push_back(std::move(l));
  }
  return lines;
}

bool fail(std::string& error, int line, const std::string& why) {
  error = "line " + std::to_string(line) + ": " + why;
  return false;
}

// The whole word must be a number: "12x" stops short of the end and fails, as do "+5" and a value
// too large for 64 bits.
bool to_int(std::string_view word, i64& out) {
  const char* end = word.data() + word.size();
  auto [p, ec] = std::from_chars(word.data(), end, out);
  return ec == std::errc() && p == end;
}

bool to_switch(std::string_view word, bool& out) {
  if (names_equal_nocase(word, "on")) return out = true, true;
  if (names_equal_nocase(word, "off")) return out = false, true;
  return false;
}

}  // namespace

bool parse_music_settings(std::string_view text, MusicSettings& out, std::string& error) {
  static constexpr const char* kKeys[] = {"rate", "reverb", "chorus", "gain", "soundfont"};
  MusicSettings s;
  bool seen[5] = {};
  for (const MusicFilesLine& l : split_lines(text)) {
    int key = -1;
    for (int k = 0; k < 5; ++k)
      if (names_equal_nocase(l.words[0], kKeys[k])) key = k;
    if (key < 0) return fail(error, l.number, "unknown key '" + std::string(l.words[0]) + "'");
    if (seen[key]) return fail(error, l.number, std::string(kKeys[key]) + " given twice");
    seen[key] = true;
    if (l.words.size() != 2) return fail(error, l.number, std::string(kKeys[key]) + " takes one value");
    std::string_view v = l.words[1];
    i64 n = 0;
    // The case numbers are positions in kKeys, so the two must change together; soundfont, at 4,
    // is the default case.
    switch (key) {
      case 0:
        if (!to_int(v, n) || n < kMusicRateMin || n > kMusicRateMax)
          return fail(error, l.number, "rate must be 8000 to 96000");
        s.sample_rate = u32(n);
        break;
      case 1:
      case 2:
        if (!to_switch(v, key == 1 ? s.reverb : s.chorus)) return fail(error, l.number, "expected on or off");
        break;
      case 3: {
        // strtod needs a terminated string, which a view into the text is not. The end check
        // refuses "0.6x", and isfinite refuses "inf" and "nan", which strtod accepts.
        std::string copy(v);
        char* end = nullptr;
        double g = std::strtod(copy.c_str(), &end);
        if (end != copy.c_str() + copy.size() || !std::isfinite(g) || g < 0 || g > kMusicGainMax)
          return fail(error, l.number, "gain must be 0 to 10");
        s.gain = float(g);
        break;
      }
      default:
        if (v.size() > kMusicFileMax) return fail(error, l.number, "sound font name too long");
        s.sound_font = std::string(v);
        break;
    }
  }
  for (int k = 0; k < 4; ++k)
    if (!seen[k]) return fail(error, 0, std::string("missing ") + kKeys[k]);
  out = std::move(s);
  return true;
}

bool parse_music_cues(std::string_view text, std::vector<MusicCue>& out, std::string& error) {
  std::vector<MusicCue> cues;
  for (const MusicFilesLine& l : split_lines(text)) {
    const auto& w = l.words;
    if (w.size() < 2) return fail(error, l.number, "a routine needs a kind");
    MusicCue c;
    if (w[0].size() > kMusicNameMax) return fail(error, l.number, "routine name too long");
    c.name = std::string(w[0]);
    // Compares with the cues read so far, ignoring case, so "Intro" and "INTRO" clash.
    if (find_music_cue(cues, c.name)) return fail(error, l.number, "routine " + c.name + " defined twice");
    i64 n = 0;
    if (names_equal_nocase(w[1], "play") || names_equal_nocase(w[1], "jingle")) {
      bool play = names_equal_nocase(w[1], "play");
      c.kind = play ? MusicCue::Kind::play : MusicCue::Kind::jingle;
      if (w.size() != (play ? 5u : 4u))
        return fail(error, l.number,
                    play ? "expected NAME play FILE loop|once VOLUME" : "expected NAME jingle FILE VOLUME");
      if (w[2].size() > kMusicFileMax) return fail(error, l.number, "file name too long");
      c.file = std::string(w[2]);
      if (play) {
        if (names_equal_nocase(w[3], "loop"))
          c.loop = true;
        else if (!names_equal_nocase(w[3], "once"))
          return fail(error, l.number, "expected loop or once");
      }
      // The word count was checked above, so the last word is the volume in both forms: w[4] for
      // play, w[3] for jingle.
      if (!to_int(w.back(), n) || n < kMusicVolumeMin || n > 0)
        return fail(error, l.number, "volume must be -9600 to 0");
      c.volume = i32(n);
    } else if (names_equal_nocase(w[1], "stop")) {
      c.kind = MusicCue::Kind::stop;
      if (w.size() != 3) return fail(error, l.number, "expected NAME stop FADE_MS");
      if (!to_int(w[2], n) || n < 0 || n > kMusicFadeMaxMs) return fail(error, l.number, "fade must be 0 to 600000");
      c.fade_ms = u32(n);
    } else {
      return fail(error, l.number, "unknown kind '" + std::string(w[1]) + "'");
    }
    cues.push_back(std::move(c));
  }
  out = std::move(cues);
  return true;
}

// The result points into `cues` and is valid only until that vector changes.
const MusicCue* find_music_cue(const std::vector<MusicCue>& cues, std::string_view name) {
  for (const MusicCue& c : cues)
    if (names_equal_nocase(c.name, name)) return &c;
  return nullptr;
}

bool midi_file_valid(const u8* data, size_t size, std::string* why) {
  auto refuse = [why](const char* text) {
    if (why) *why = text;
    return false;
  };
  ByteReader r(data, size);
  const u8* id = r.take_span(4);
  if (!id || std::string_view(reinterpret_cast<const char*>(id), 4) != "MThd") return refuse("not a MIDI file");
  // Chunk lengths are big-endian.
  auto be32 = [&r]() {
    const u8* p = r.take_span(4);
    return p ? u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | p[3] : 0u;
  };
  u32 header = be32();
  // A header longer than 6 bytes is allowed; its extra bytes are taken but not read.
  const u8* h = header >= 6 && r.has(header) ? r.take_span(header) : nullptr;
  if (!h) return refuse("damaged header");
  // Big-endian pairs: the bytes 0x01 0xE0 make a division of 256 + 224 = 480.
  u16 format = u16(h[0] << 8 | h[1]);
  u16 tracks = u16(h[2] << 8 | h[3]);
  u16 division = u16(h[4] << 8 | h[5]);
  if (format > 2 || tracks == 0 || division == 0) return refuse("unsupported header");
  // Each pass takes at least a chunk header, so the walk ends; foreign
  // chunks are passed over.
  for (u16 found = 0; found < tracks;) {
    const u8* tid = r.take_span(4);
    u32 length = be32();
    if (!r.ok() || !tid || !r.has(length)) return refuse("track runs past the end");
    r.skip(length);
    // Only MTrk chunks count towards the header's track number, and data after the last announced
    // track is not looked at.
    if (std::string_view(reinterpret_cast<const char*>(tid), 4) == "MTrk") ++found;
  }
  return true;
}

}  // namespace plat
