/*
 * Compiles a tune, a small text language of notes and repeats, into a Standard MIDI File.
 * TuneParser splits the text into words, then walks the lines and unrolls repeats into a MidiSong
 * whose notes carry absolute ticks. make_midi checks the ranges again, since it also accepts songs
 * built elsewhere, and turns each track into sorted events with delta times. The content rule at
 * the end applies both steps to .tune files. Bad input throws at either stage.
 */
#include "lib/midi_writer.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "lib/text_lines.h"

namespace kvtools {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTuneSuffix = ".tune";
constexpr int kMaxRepeat = 1000;
constexpr int kMaxDepth = 8;
// Nested repeats multiply, so a few lines could ask for 1000 to the 8th passes; this bounds the
// total work of one parse.
constexpr uint64_t kMaxSteps = 1000000;
constexpr uint32_t kMaxTicks = 480u * 4 * 2000;  // 2000 bars of 4/4

void put_be32(Bytes& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

// Seven bits a byte, highest group first, with the top bit set on all but the last byte. 480
// splits into 0x60 and 0x03 and is written 0x83 0x60. Zero still takes one byte, and five groups
// are enough for 32 bits.
void put_varlen(Bytes& out, uint32_t v) {
  uint8_t groups[5];
  int n = 0;
  do {
    groups[n++] = uint8_t(v & 0x7F);
    v >>= 7;
  } while (v);
  while (n--) out.push_back(uint8_t(groups[n] | (n ? 0x80 : 0)));
}

// The id must have four characters. The body is complete beforehand because its length is written
// in front of it.
void put_chunk(Bytes& out, const char* id, const Bytes& body) {
  out.insert(out.end(), id, id + 4);
  put_be32(out, uint32_t(body.size()));
  out.insert(out.end(), body.begin(), body.end());
}

// Order is 0 for set-up events, 1 for note-offs and 2 for note-ons. When a pitch is struck again
// at the tick where it ends, the old note is thus released first and does not cut off the new one.
struct Event {
  uint32_t tick;
  int order;  // note-offs before note-ons at the same tick
  Bytes bytes;
};

// No event may lie after end, or the last unsigned difference would wrap. The stable sort keeps
// events of equal tick and order as they were pushed, so a track's name stays before its program
// change.
Bytes track_body(std::vector<Event> events, uint32_t end) {
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
  });
  Bytes body;
  uint32_t now = 0;
  for (const Event& e : events) {
    put_varlen(body, e.tick - now);
    now = e.tick;
    body.insert(body.end(), e.bytes.begin(), e.bytes.end());
  }
  // The end-of-track event waits until the common end: events at 0 and 480 with end 960 give the
  // deltas 0, 480 and 480.
  put_varlen(body, end - now);
  body.insert(body.end(), {0xFF, 0x2F, 0x00});
  return body;
}

[[noreturn]] void fail(int line, const std::string& what) {
  throw std::runtime_error("line " + std::to_string(line) + ": " + what);
}

// One pitch: a name with an octave (C4 is 60; C#4, Db4) or a note number.
uint8_t parse_pitch(const std::string& w, int line) {
  if (!w.empty() && std::isdigit(static_cast<unsigned char>(w[0]))) {
    size_t used = 0;
    int n = -1;
    try {
      n = std::stoi(w, &used);
    } catch (const std::exception&) {
    }
    // A number too big for int leaves n at -1, and trailing characters as in 60x leave used short
    // of the word's length; both end here.
    if (used != w.size() || n < 0 || n > 127) fail(line, "'" + w + "' is not a note number 0 to 127");
    return uint8_t(n);
  }
  static constexpr int kSemitone[] = {9, 11, 0, 2, 4, 5, 7};  // A to G
  if (w.empty() || w[0] < 'A' || w[0] > 'G') fail(line, "'" + w + "' is not a note");
  int semi = kSemitone[w[0] - 'A'];
  size_t i = 1;
  if (i < w.size() && (w[i] == '#' || w[i] == 'b')) semi += w[i++] == '#' ? 1 : -1;
  size_t used = 0;
  // Outside the accepted range, so a note without an octave fails the check below.
  int octave = 99;
  try {
    octave = std::stoi(w.substr(i), &used);
  } catch (const std::exception&) {
  }
  if (i + used != w.size() || octave < -1 || octave > 9) fail(line, "'" + w + "' needs an octave -1 to 9");
  // Db4 is 12 * 5 + 2 - 1 = 61. The octave check alone is not enough: G9 is 127, but G#9 would be
  // 128 and Cb-1 would be -1.
  int n = 12 * (octave + 1) + semi;
  if (n < 0 || n > 127) fail(line, "'" + w + "' is outside the MIDI range");
  return uint8_t(n);
}

struct TuneLine {
  int line;
  std::vector<std::string> words;
};

class TuneParser {
 public:
  explicit TuneParser(const std::string& text) {
    int n = 0;
    for (const std::string& l : split_lines(text)) {
      ++n;
      std::istringstream in(l);
      TuneLine t{n, {}};
      std::string w;
      while (in >> w) {
        // Only a word that begins with # starts a comment, so C#4 stays a note. Lines left without
        // words are dropped but still counted, which lets words[0] be read freely later and keeps
        // error line numbers true.
        if (w[0] == '#') break;
        t.words.push_back(w);
      }
      if (!t.words.empty()) lines_.push_back(std::move(t));
    }
  }

  MidiSong parse() {
    size_t at = 0;
    while (at < lines_.size()) {
      const TuneLine& l = lines_[at];
      if (l.words[0] == "tempo") {
        if (l.words.size() != 2 || !song_.tracks.empty()) fail(l.line, "'tempo BPM' comes once, before the tracks");
        double bpm = number(l.words[1], l.line, 20, 400);
        // MIDI stores microseconds per quarter note: 120 BPM gives 500000. The slowest, 20 BPM,
        // gives 3000000, which fits the three bytes make_midi writes.
        song_.tempo = uint32_t(std::lround(60000000.0 / bpm));
        ++at;
      } else if (l.words[0] == "track") {
        start_track(l);
        at = notes(at + 1, 0);
      } else {
        fail(l.line, "expected 'tempo' or 'track'");
      }
    }
    if (song_.tracks.empty()) fail(0, "a tune has at least one track");
    // The song is moved out, so a parser serves for one parse.
    return std::move(song_);
  }

 private:
  double number(const std::string& w, int line, double lo, double hi) {
    size_t used = 0;
    double v = 0;
    try {
      v = std::stod(w, &used);
    } catch (const std::exception&) {
      used = 0;
    }
    if (used != w.size() || !std::isfinite(v) || v < lo || v > hi) {
      std::ostringstream m;
      m << "'" << w << "' must be a number from " << lo << " to " << hi;
      fail(line, m.str());
    }
    return v;
  }

  // Channels are written 1 to 16 and stored 0 to 15. The optional words go by position, so a name
  // needs a velocity before it. Resetting tick_ makes every track start at the beginning of the
  // song and sound alongside the others.
  void start_track(const TuneLine& l) {
    if (l.words.size() < 3 || l.words.size() > 5) fail(l.line, "track PROGRAM CHANNEL [VELOCITY] [NAME]");
    MidiTrack t;
    t.program = uint8_t(number(l.words[1], l.line, 0, 127));
    t.channel = uint8_t(number(l.words[2], l.line, 1, 16) - 1);
    velocity_ = l.words.size() > 3 ? uint8_t(number(l.words[3], l.line, 1, 127)) : 90;
    t.name = l.words.size() > 4 ? l.words[4] : "track " + std::to_string(song_.tracks.size() + 1);
    song_.tracks.push_back(std::move(t));
    tick_ = 0;
  }

  // Note lines from `at` to a matching 'end', the next 'track' or the
  // last line; returns the position after them (at the 'end').
  size_t notes(size_t at, int depth) {
    while (at < lines_.size()) {
      const TuneLine& l = lines_[at];
      const std::string& w = l.words[0];
      if (w == "track" || w == "tempo") return at;
      if (w == "end") {
        if (!depth) fail(l.line, "'end' without 'repeat'");
        return at;
      }
      if (++steps_ > kMaxSteps) fail(l.line, "the repeats run too long");
      if (w == "repeat") {
        if (l.words.size() != 2) fail(l.line, "repeat N");
        if (depth >= kMaxDepth) fail(l.line, "repeats nest at most 8 deep");
        int n = int(number(l.words[1], l.line, 1, kMaxRepeat));
        size_t end = at + 1;
        // Each pass reads the same lines again and returns the same end position, while tick_ runs
        // on. With 480 ticks a beat, repeat 3 around C4:1 starts notes at 0, 480 and 960.
        for (int i = 0; i < n; ++i) end = notes(at + 1, depth + 1);
        // A body cut short by a track or tempo line is caught here; one that runs out of lines
        // fails inside the nested call.
        if (end >= lines_.size() || lines_[end].words[0] != "end") fail(l.line, "'repeat' without 'end'");
        at = end + 1;
        continue;
      }
      for (const std::string& item : l.words) note(item, l.line);
      ++at;
    }
    if (depth) fail(lines_.back().line, "'repeat' without 'end'");
    return at;
  }

  // PITCH[+PITCH...]:BEATS or r:BEATS.
  void note(const std::string& item, int line) {
    size_t colon = item.rfind(':');
    if (colon == std::string::npos || colon == 0) fail(line, "'" + item + "' is not PITCH:BEATS");
    // Nothing after the colon reads as 0 and fails the lower bound.
    double beats = number(item.substr(colon + 1), line, 0.0625, 64);
    uint32_t length = uint32_t(std::lround(beats * song_.division));
    // Tested before any note is stored, so tick_ never passes the limit.
    if (tick_ + length > kMaxTicks) fail(line, "the track is too long");
    std::string pitches = item.substr(0, colon);
    if (pitches != "r") {
      size_t from = 0;
      // Less-or-equal lets a trailing plus, as in C4+, yield an empty pitch that parse_pitch
      // refuses.
      while (from <= pitches.size()) {
        size_t plus = pitches.find('+', from);
        if (plus == std::string::npos) plus = pitches.size();
        uint8_t p = parse_pitch(pitches.substr(from, plus - from), line);
        song_.tracks.back().notes.push_back({tick_, length, p, velocity_});
        from = plus + 1;
      }
    }
    // Once per item, so chord notes share a start and a rest only moves time on.
    tick_ += length;
  }

  std::vector<TuneLine> lines_;
  MidiSong song_;
  uint32_t tick_ = 0;
  uint8_t velocity_ = 90;
  // Counts across all tracks; start_track does not reset it.
  uint64_t steps_ = 0;
};

}  // namespace

Bytes make_midi(const MidiSong& song) {
  if (song.tracks.empty() || song.tracks.size() > 64) throw std::runtime_error("a song has 1 to 64 tracks");
  // The division's top bit must be clear, as MIDI reads it as a switch to SMPTE timing.
  if (!song.division || song.division > 0x7FFF || !song.tempo || song.tempo > 0xFFFFFF)
    throw std::runtime_error("bad division or tempo");
  uint32_t end = 0;
  for (const MidiTrack& t : song.tracks) {
    if (t.channel > 15 || t.program > 127) throw std::runtime_error("bad channel or program in " + t.name);
    for (const MidiNote& n : t.notes) {
      if (n.pitch > 127 || n.velocity == 0 || n.velocity > 127) throw std::runtime_error("bad note in " + t.name);
      end = std::max(end, n.start + n.length);
    }
  }
  if (!end) throw std::runtime_error("a song needs notes");

  Bytes out;
  Bytes header;
  // Format 1, with the tempo track counted on top of the song's own; at most 65, so the count's
  // high byte is 0.
  header.insert(header.end(),
                {0, 1, 0, uint8_t(song.tracks.size() + 1), uint8_t(song.division >> 8), uint8_t(song.division)});
  put_chunk(out, "MThd", header);

  // Tempo, then a 4/4 time signature, whose denominator is stored as a power of two.
  std::vector<Event> tempo{
      {0, 0, {0xFF, 0x51, 0x03, uint8_t(song.tempo >> 16), uint8_t(song.tempo >> 8), uint8_t(song.tempo)}},
      {0, 0, {0xFF, 0x58, 0x04, 4, 2, 24, 8}}};
  put_chunk(out, "MTrk", track_body(tempo, end));

  for (const MidiTrack& t : song.tracks) {
    std::vector<Event> events;
    Bytes name{0xFF, 0x03};
    put_varlen(name, uint32_t(t.name.size()));
    name.insert(name.end(), t.name.begin(), t.name.end());
    events.push_back({0, 0, name});
    events.push_back({0, 0, {uint8_t(0xC0 | t.channel), t.program}});
    for (const MidiNote& n : t.notes) {
      events.push_back({n.start, 2, {uint8_t(0x90 | t.channel), n.pitch, n.velocity}});
      events.push_back({n.start + n.length, 1, {uint8_t(0x80 | t.channel), n.pitch, 0x40}});
    }
    put_chunk(out, "MTrk", track_body(std::move(events), end));
  }
  return out;
}

MidiSong parse_tune(const std::string& text) { return TuneParser(text).parse(); }

Bytes build_tune_source(const fs::path& source) { return make_midi(parse_tune(read_text_file(source))); }

std::vector<ContentRule> tune_content_rules() {
  return {
      {"tune source",
       [](const fs::path& p) { return fs::is_regular_file(p) && ends_with_nocase(p.filename().string(), kTuneSuffix); },
       [](const fs::path& p, const fs::path& out) {
         // The MIDI bytes are built before the write is called, so a tune that fails writes
         // nothing.
         write_binary_file(out / name_without_suffix(p, kTuneSuffix), build_tune_source(p));
       }}};
}

}  // namespace kvtools
