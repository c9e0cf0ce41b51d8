/*
 * Synthesizes WAV sounds from a line-based command language. Renderer splits the text into
 * commands, reads the leading 'format', then lets run() execute the rest, calling itself for
 * repeats. Sound commands pass a function of time to append(), which applies gain, envelope and
 * pan and collects float samples; render() converts them to 8 or 16 bits at the end. Envelope, pan
 * and noise state live in the Renderer and carry over from one command to the next.
 */
#include "lib/wav_source.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>
#include <stdexcept>

#include "lib/text_lines.h"
#include "lib/wav_writer.h"

namespace kvtools {

namespace fs = std::filesystem;

namespace {

constexpr const char* kWavSourceSourceSuffix = ".wavgen";
constexpr const char* kWavSourceArchiveSuffix = ".wavres";
constexpr double kMaxSeconds = 60.0;
constexpr int kWavSourceMaxRepeat = 1000;
constexpr int kWavSourceMaxDepth = 8;
constexpr uint64_t kWavSourceMaxSteps = 1000000;

// Being noreturn lets wave() end in a call to it without a return value.
[[noreturn]] void fail(int line, const std::string& what) {
  throw std::runtime_error("line " + std::to_string(line) + ": " + what);
}

struct Envelope {
  double attack = 0.005, decay = 0, sustain = 1, release = 0.005;
  double at(double t, double length) const {
    // The order of the tests avoids dividing by zero: with attack or decay 0, its own branch is
    // never taken. With attack 0.1, decay 0.1 and sustain 0.5, time 0.15 gives 1 - 0.5 * 0.05 /
    // 0.1 = 0.75.
    double a = t < attack ? t / attack : t < attack + decay ? 1 - (1 - sustain) * (t - attack) / decay : sustain;
    double left = length - t;
    // The release is the end of the given length, not an addition to it, and scales whatever level
    // is reached. A sound shorter than its release starts already reduced: length 0.1 with release
    // 0.2 begins at half.
    return left < release ? a * left / release : a;
  }
};

enum class Wave { sine, square, triangle, saw };

double wave_at(Wave w, double phase) {  // phase in turns
  // Keeps the fraction of a turn, from 0 up to but not including 1. The triangle then runs from -1
  // at 0 through 1 at 0.5 and back.
  double f = phase - std::floor(phase);
  switch (w) {
    case Wave::sine:
      return std::sin(2 * std::numbers::pi * f);
    case Wave::square:
      return f < 0.5 ? 1 : -1;
    case Wave::triangle:
      return f < 0.5 ? 4 * f - 1 : 3 - 4 * f;
    default:
      return 2 * f - 1;
  }
}

struct Command {
  int line;
  std::vector<std::string> words;
};

class Renderer {
 public:
  explicit Renderer(const std::vector<std::string>& lines) {
    int n = 0;
    for (const std::string& l : lines) {
      ++n;
      std::istringstream in(l);
      Command c{n, {}};
      std::string w;
      while (in >> w) {
        // '#' starts a comment only as the first word of a line; later on it is an ordinary word.
        // Blank and comment lines still advance n, so faults name the source line, and they store
        // no command, so words[0] exists for each stored one.
        if (c.words.empty() && w[0] == '#') break;
        c.words.push_back(w);
      }
      if (!c.words.empty()) commands_.push_back(std::move(c));
    }
  }

  Bytes render() {
    if (commands_.empty() || commands_[0].words[0] != "format")
      fail(1, "a source starts with 'format RATE BITS mono|stereo'");
    const Command& f = commands_[0];
    if (f.words.size() != 4) fail(f.line, "format RATE BITS mono|stereo");
    double rate = number(f, 1, 4000, 48000);
    format_.rate = uint32_t(rate);
    format_.bits = uint16_t(number(f, 2, 8, 16));
    if (format_.bits != 8 && format_.bits != 16) fail(f.line, "bits are 8 or 16");
    if (f.words[3] == "mono")
      format_.channels = 1;
    else if (f.words[3] == "stereo")
      format_.channels = 2;
    else
      fail(f.line, "mono or stereo");
    // Starts behind 'format'. run() stops early only at an 'end', so at this depth any position
    // short of the list's end is an 'end' that no 'repeat' opened.
    size_t end = run(1, 0);
    if (end != commands_.size()) fail(commands_[end].line, "'end' without 'repeat'");
    Bytes data;
    for (float v : samples_) {
      double s = std::clamp(double(v), -1.0, 1.0);
      // 8-bit samples are unsigned around 128, so -1 to 1 becomes 1 to 255; 16-bit ones are
      // signed, from -32767 to 32767.
      if (format_.bits == 8)
        data.push_back(uint8_t(std::lround(128 + s * 127)));
      else
        put_u16(data, uint16_t(int16_t(std::lround(s * 32767))));
    }
    return make_wav(format_, data);
  }

 private:
  double number(const Command& c, size_t i, double lo, double hi) {
    if (i >= c.words.size()) fail(c.line, "'" + c.words[0] + "' needs more values");
    size_t used = 0;
    double v = 0;
    try {
      v = std::stod(c.words[i], &used);
    } catch (const std::exception&) {
      used = 0;
    }
    // stod accepts "inf" and "nan", so the value must be tested as finite; a NaN would slip
    // through the range test below, as both comparisons are false for it.
    if (used != c.words[i].size() || !std::isfinite(v)) fail(c.line, "'" + c.words[i] + "' is not a number");
    if (v < lo || v > hi) {
      std::ostringstream m;
      m << c.words[0] << ": " << c.words[i] << " is outside " << lo << " to " << hi;
      fail(c.line, m.str());
    }
    return v;
  }

  Wave wave(const Command& c) {
    const std::string& w = c.words.size() > 1 ? c.words[1] : c.words[0];
    if (w == "sine") return Wave::sine;
    if (w == "square") return Wave::square;
    if (w == "triangle") return Wave::triangle;
    if (w == "saw") return Wave::saw;
    fail(c.line, "waves are sine, square, triangle or saw");
  }

  // The bounds include the command word itself: 4 to 5 for 'tone' means three or four values.
  void count(const Command& c, size_t lo, size_t hi) {
    if (c.words.size() < lo || c.words.size() > hi) fail(c.line, "wrong number of values for '" + c.words[0] + "'");
  }

  // Appends `seconds` of sound whose value at time t is `at(t)`.
  template <typename F>
  void append(const Command& c, double seconds, double gain, F at) {
    size_t frames = size_t(std::lround(seconds * format_.rate));
    // The limit covers the whole sample, not one command, and is tested before anything is added.
    // samples_ holds one value per channel, hence the division.
    if (double(samples_.size() / format_.channels + frames) > kMaxSeconds * format_.rate)
      fail(c.line, "a sample lasts at most 60 seconds");
    // Panning only lowers the far side: 0.5 gives left 0.5 and right 1, and the centre leaves both
    // at 1. Mono ignores it.
    double left = format_.channels == 2 ? std::min(1.0, 1 - pan_) : 1;
    double right = std::min(1.0, 1 + pan_);
    for (size_t i = 0; i < frames; ++i) {
      double t = double(i) / format_.rate;
      double v = at(t) * gain * envelope_.at(t, seconds);
      samples_.push_back(float(v * left));
      if (format_.channels == 2) samples_.push_back(float(v * right));
    }
  }

  // Runs commands from `at` up to a matching 'end' (or the last); returns
  // the position of that 'end'.
  size_t run(size_t at, int depth) {
    while (at < commands_.size()) {
      const Command& c = commands_[at];
      const std::string& w = c.words[0];
      if (w == "end") return at;
      // Counts commands over all passes and depths. The length limit alone would not stop nested
      // repeats of commands that add no sound, such as 'pan'.
      if (++steps_ > kWavSourceMaxSteps) fail(c.line, "the repeats run too long");
      if (w == "repeat") {
        count(c, 2, 2);
        // The top level is depth 0, so eight nested repeats run and a ninth is refused.
        if (depth >= kWavSourceMaxDepth) fail(c.line, "repeats nest at most 8 deep");
        int n = int(number(c, 1, 1, kWavSourceMaxRepeat));
        size_t end = at + 1;
        // The count is at least 1, so the body runs and end is set to its matching 'end'; each
        // pass returns the same position. Envelope and pan set inside the body stay in force for
        // the next pass and after it.
        for (int i = 0; i < n; ++i) end = run(at + 1, depth + 1);
        if (end >= commands_.size()) fail(c.line, "'repeat' without 'end'");
        at = end + 1;
        continue;
      }
      if (w == "tone") {
        count(c, 4, 5);
        Wave wv = wave(c);
        double freq = number(c, 2, 1, 20000), len = number(c, 3, 0, kMaxSeconds);
        double gain = c.words.size() > 4 ? number(c, 4, 0, 1) : 0.5;
        append(c, len, gain, [&](double t) { return wave_at(wv, freq * t); });
      } else if (w == "sweep") {
        count(c, 5, 6);
        Wave wv = wave(c);
        double from = number(c, 2, 1, 20000), to = number(c, 3, 1, 20000), len = number(c, 4, 0, kMaxSeconds);
        double gain = c.words.size() > 5 ? number(c, 5, 0, 1) : 0.5;
        // The phase is the integral of the linearly moving frequency.
        append(c, len, gain,
               [&](double t) { return wave_at(wv, from * t + (to - from) * t * t / (2 * std::max(len, 1e-9))); });
      } else if (w == "noise") {
        count(c, 2, 3);
        double len = number(c, 1, 0, kMaxSeconds);
        double gain = c.words.size() > 2 ? number(c, 2, 0, 1) : 0.5;
        append(c, len, gain, [&](double) {
          // Starts from a fixed seed and wraps in 32 bits, so the same source renders the same
          // noise each time. The state runs on between commands, so two noises in one source
          // differ. The 16 bits taken map 0 to -1 and 65535 to 1.
          seed_ = seed_ * 1103515245u + 12345u;
          return double((seed_ >> 8) & 0xFFFF) / 32767.5 - 1;
        });
      } else if (w == "silence") {
        count(c, 2, 2);
        Envelope keep = envelope_;
        // The envelope is swapped for a flat one during the gap and put back, so the next sound
        // keeps its shape.
        envelope_ = Envelope{0, 0, 1, 0};
        append(c, number(c, 1, 0, kMaxSeconds), 0, [](double) { return 0.0; });
        envelope_ = keep;
      } else if (w == "envelope") {
        count(c, 5, 5);
        envelope_ = {number(c, 1, 0, 10), number(c, 2, 0, 10), number(c, 3, 0, 1), number(c, 4, 0, 10)};
      } else if (w == "pan") {
        count(c, 2, 2);
        pan_ = number(c, 1, -1, 1);
      } else if (w == "format") {
        fail(c.line, "'format' comes once, first");
      } else {
        fail(c.line, "unknown command '" + w + "'");
      }
      ++at;
    }
    return at;
  }

  std::vector<Command> commands_;
  WavFormat format_;
  Envelope envelope_;
  double pan_ = 0;
  uint32_t seed_ = 1;
  uint64_t steps_ = 0;
  // In stereo, left and right values alternate.
  std::vector<float> samples_;
};

}  // namespace

// A new Renderer per text means seed, envelope and pan begin at their defaults each time.
Bytes render_wav_source(const std::string& text) { return Renderer(split_lines(text)).render(); }

Bytes build_wav_source(const fs::path& source) { return render_wav_source(read_text_file(source)); }

// Takes the records by value, so sorting does not disturb the caller's list.
Bytes make_sample_archive(std::vector<ResRecord> records) {
  std::sort(records.begin(), records.end(), [](const ResRecord& a, const ResRecord& b) { return a.name < b.name; });
  return make_res_lx(records);
}

Bytes pack_sample_archive(const fs::path& dir) {
  return pack_source_archive(dir, kWavSourceSourceSuffix, build_wav_source);
}

std::vector<ContentRule> sample_content_rules() {
  return source_rules("sample", kWavSourceSourceSuffix, kWavSourceArchiveSuffix, build_wav_source);
}

}  // namespace kvtools
