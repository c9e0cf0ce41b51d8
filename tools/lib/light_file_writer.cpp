/*
 * Writes the light, scattering and day schedule files of a city as label and value lines, and
 * reads the readable sources they are made from. The two source readers check each statement as it
 * comes and throw with its line number; lights_from_source then checks whole keyframes once the
 * text is done. The three writers take the resulting structures and pass every pair through a
 * PairWriter, which alone handles line layout and early cutting. They trust counts set by the
 * caller, even where these differ from the lists.
 */
#include "lib/light_file_writer.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "lib/text_lines.h"

namespace kvtools {

namespace {

// Label-value lines, cut after a number of pairs.
class PairWriter {
 public:
  // A negative limit means no limit; 0 gives an empty file.
  PairWriter(int limit, bool names_on_next_line) : limit_(limit), next_line_(names_on_next_line) {}

  void integer(const char* label, int v) { put(label, std::to_string(v), false); }
  void decimal(const char* label, float v) {
    char text[32];
    // Nine significant digits are enough to get the same float back: 0.1f is written as
    // 0.100000001.
    std::snprintf(text, sizeof text, "%.9g", double(v));
    put(label, text, false);
  }
  void name(const char* label, const std::string& v) {
    // Tested before the limit is looked at, so a bad name throws even when its pair would have
    // been cut off.
    if (v.find_first_of("\r\n\x1a") != std::string::npos)
      throw std::runtime_error("light files: a name holds a line end");
    put(label, v, true);
  }
  LightBytes bytes() const { return LightBytes(out_.begin(), out_.end()); }

 private:
  void put(const char* label, const std::string& v, bool is_name) {
    // A label and its value count as one and are written or dropped together. Past the limit calls
    // do nothing, so the writers can run to their end without asking.
    if (limit_ >= 0 && written_ >= limit_) return;
    ++written_;
    out_ += label;
    out_ += is_name && next_line_ ? "\r\n" : " ";
    out_ += v;
    out_ += "\r\n";
  }

  int limit_;
  bool next_line_;
  int written_ = 0;
  std::string out_;
};

// An explicit count wins over the lists, which lets a file announce more or fewer lights than it
// holds. Without one, the first keyframe stands for them all, and no keyframes give 0.
int light_count_of(const LightFileSource& source) {
  if (source.light_count) return *source.light_count;
  return source.keyframes.empty() ? 0 : int(source.keyframes.front().lights.size());
}

}  // namespace

LightBytes write_light_lgt(const LightFileSource& source, bool special, int values) {
  PairWriter w(values, source.names_on_next_line);
  w.integer("Lights", light_count_of(source));
  w.integer("Keyframes", source.keyframe_count.value_or(int(source.keyframes.size())));
  for (const KeyframeSource& k : source.keyframes) {
    for (const LightSource& l : k.lights) {
      w.integer("On", l.on ? 1 : 0);
      // In the common form a light that is off is the single pair "On 0". In the special form it
      // has all nine pairs: On, Name, Type, four colours, Yaw and Pitch.
      if (!l.on && !special) continue;
      w.name("Name", l.name);
      w.integer("Type", l.type);
      static const char* const kColour[4] = {"Red", "Green", "Blue", "Alpha"};
      for (int i = 0; i < 4; ++i) w.integer(kColour[i], l.colour[i]);
      w.decimal("Yaw", l.yaw);
      w.decimal("Pitch", l.pitch);
    }
  }
  return w.bytes();
}

// This file carries no count: the blocks simply follow each other in keyframe order, 13 pairs
// each, so a limit of 13 ends it after the first block.
LightBytes write_light_sca(const LightFileSource& source, int values) {
  PairWriter w(values, source.names_on_next_line);
  for (const KeyframeSource& k : source.keyframes) {
    const ScatterSource& s = k.scatter;
    w.name("Block", s.title);
    w.decimal("Rayleigh", s.rayleigh);
    w.decimal("Mie", s.mie);
    w.decimal("Inscatter", s.inscatter);
    w.decimal("PhaseG", s.phase_g);
    w.decimal("Extinction", s.extinction);
    w.decimal("SunRed", s.sun_colour[0]);
    w.decimal("SunGreen", s.sun_colour[1]);
    w.decimal("SunBlue", s.sun_colour[2]);
    w.decimal("DirX", s.direction[0]);
    w.decimal("DirY", s.direction[1]);
    w.decimal("DirZ", s.direction[2]);
    w.decimal("SunAngle", s.sun_angle);
  }
  return w.bytes();
}

// Eight pairs come before the first entry (the count, four values and three names) and each entry
// adds three, so a limit of 11 keeps exactly one entry.
LightBytes write_day_schedule(const DaySource& source, int values) {
  PairWriter w(values, false);
  w.integer("Entries", source.entry_count.value_or(int(source.entries.size())));
  // All four share one label, so only their order tells them apart.
  for (float v : source.header) w.decimal("Value", v);
  w.name("SkyModel", source.sky_model);
  w.name("Name2", source.second_name);
  w.name("Name3", source.third_name);
  for (const DayEntrySource& e : source.entries) {
    w.name("Keyframe", e.keyframe);
    w.decimal("Start", e.start);
    w.decimal("Duration", e.duration);
  }
  return w.bytes();
}

namespace {

[[noreturn]] void bad_line(size_t line, const std::string& what) {
  throw std::runtime_error("line " + std::to_string(line) + ": " + what);
}

int source_int(const std::string& word, size_t line) {
  long v = 0;
  if (!parse_int(word, v)) bad_line(line, "\"" + word + "\" is not a whole number");
  return int(v);
}

float source_real(const std::string& word, size_t line) {
  float v = 0;
  if (!parse_real(word, v)) bad_line(line, "\"" + word + "\" is not a number");
  return v;
}

}  // namespace

LightFileSource lights_from_source(const std::string& text) {
  LightFileSource source;
  // These two lists run beside source.keyframes, one element a keyframe, and must grow together
  // with it. KeyframeSource has no field for the name, so it is held here until lights and
  // scattering lines copy it.
  std::vector<bool> scattered;
  std::vector<std::string> names;
  // The first word is used without a test, so every statement passed in must have at least one.
  for_each_statement(text, [&](size_t n, const std::vector<std::string>& w) {
    if (w[0] == "form") {
      if (w.size() != 2 || (w[1] != "special" && w[1] != "common")) bad_line(n, "form special|common");
      source.special = w[1] == "special";
      return;
    }
    if (w[0] == "keyframe") {
      if (w.size() != 2) bad_line(n, "keyframe NAME");
      source.keyframes.emplace_back();
      scattered.push_back(false);
      names.push_back(w[1]);
      return;
    }
    if (source.keyframes.empty()) bad_line(n, "\"" + w[0] + "\" before the first keyframe");
    // Fetched anew for each statement, since adding a keyframe can move the earlier ones in
    // memory.
    KeyframeSource& k = source.keyframes.back();
    if (w[0] == "light") {
      if (w.size() != 9) bad_line(n, "light on|off ambient|directional R G B A YAW PITCH");
      LightSource l;
      if (w[1] != "on" && w[1] != "off") bad_line(n, "a light is on or off");
      if (w[2] != "ambient" && w[2] != "directional") bad_line(n, "a light is ambient or directional");
      l.on = w[1] == "on";
      l.type = w[2] == "directional" ? 1 : 0;
      // Lights that are off get the name too; the special form writes it for them.
      l.name = names.back();
      for (int i = 0; i < 4; ++i) {
        l.colour[i] = source_int(w[3 + i], n);
        if (l.colour[i] < 0 || l.colour[i] > 255) bad_line(n, "colour values are 0 to 255");
      }
      l.yaw = source_real(w[7], n);
      l.pitch = source_real(w[8], n);
      // Tested before adding, so the ninth light is accepted and the tenth refused.
      if (k.lights.size() == 9) bad_line(n, "a keyframe holds at most 9 lights");
      k.lights.push_back(l);
    } else if (w[0] == "scattering") {
      if (w.size() != 10) bad_line(n, "scattering RAYLEIGH MIE INSCATTER PHASE_G EXTINCTION R G B SUN_ANGLE");
      if (scattered.back()) bad_line(n, "one scattering line a keyframe");
      scattered.back() = true;
      ScatterSource& s = k.scatter;
      s.title = names.back();
      // The order is that of the words in the source line. It differs from the written file, where
      // the direction stands between the sun's colour and its angle.
      float* const fields[] = {&s.rayleigh,      &s.mie,           &s.inscatter,     &s.phase_g,  &s.extinction,
                               &s.sun_colour[0], &s.sun_colour[1], &s.sun_colour[2], &s.sun_angle};
      for (int i = 0; i < 9; ++i) *fields[i] = source_real(w[1 + i], n);
      // Degrees to radians. The direction lies in the plane of the first and third components:
      // angle 0 gives (0, 0, -1) and 90 gives about (1, 0, 0), while the middle one keeps its 0.
      const float a = s.sun_angle * 0.017453292f;
      s.direction[0] = std::sin(a);
      s.direction[2] = -std::cos(a);
    } else {
      bad_line(n, "unknown statement \"" + w[0] + "\"");
    }
  });
  if (source.keyframes.empty()) throw std::runtime_error("no keyframe");
  // These checks wait for the end of the text, because a keyframe is complete only when the next
  // one starts or the text ends.
  for (size_t i = 0; i < source.keyframes.size(); ++i) {
    const KeyframeSource& k = source.keyframes[i];
    if (!scattered[i]) throw std::runtime_error("keyframe " + names[i] + " has no scattering line");
    // The written file states one light count for all its keyframes, so they have to agree.
    if (k.lights.size() != source.keyframes[0].lights.size())
      throw std::runtime_error("keyframe " + names[i] + " has another number of lights than the first");
    bool lit = false;
    for (const LightSource& l : k.lights) lit = lit || l.on;
    // The common form writes names only for lights that are on; with none lit, the keyframe's name
    // would be missing from the file.
    if (!lit) throw std::runtime_error("keyframe " + names[i] + " has no light that is on to carry its name");
  }
  return source;
}

DaySource day_from_source(const std::string& text) {
  DaySource source;
  for_each_statement(text, [&](size_t n, const std::vector<std::string>& w) {
    if (w[0] == "sky") {
      if (w.size() != 2) bad_line(n, "sky NAME");
      source.sky_model = w[1];
    } else if (w[0] == "entry") {
      if (w.size() != 4) bad_line(n, "entry KEYFRAME START DURATION");
      // Braces evaluate their values from left to right, so a bad start is reported before a bad
      // duration.
      DayEntrySource e{w[1], source_real(w[2], n), source_real(w[3], n)};
      if (e.start < 0 || e.start > 1440) bad_line(n, "a start is a minute of the day, 0 to 1440");
      // Equal starts pass: 600 after 600 is accepted, 540 after 600 is not.
      if (!source.entries.empty() && e.start < source.entries.back().start)
        bad_line(n, "entries go in rising order of start");
      source.entries.push_back(e);
    } else {
      bad_line(n, "unknown statement \"" + w[0] + "\"");
    }
  });
  // The sky line may be missing, in which case the model stays "none", but a schedule needs at
  // least one entry.
  if (source.entries.empty()) throw std::runtime_error("no entry");
  return source;
}

}  // namespace kvtools
