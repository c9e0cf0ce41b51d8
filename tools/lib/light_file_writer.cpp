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
  PairWriter(int limit, bool names_on_next_line) : limit_(limit), next_line_(names_on_next_line) {}

  void integer(const char* label, int v) { put(label, std::to_string(v), false); }
  void decimal(const char* label, float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", double(v));
    put(label, text, false);
  }
  void name(const char* label, const std::string& v) {
    if (v.find_first_of("\r\n\x1a") != std::string::npos)
      throw std::runtime_error("light files: a name holds a line end");
    put(label, v, true);
  }
  LightBytes bytes() const { return LightBytes(out_.begin(), out_.end()); }

 private:
  void put(const char* label, const std::string& v, bool is_name) {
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

int light_count_of(const LightFileSpec& spec) {
  if (spec.light_count) return *spec.light_count;
  return spec.keyframes.empty() ? 0 : int(spec.keyframes.front().lights.size());
}

}  // namespace

LightBytes write_light_lgt(const LightFileSpec& spec, bool special, int values) {
  PairWriter w(values, spec.names_on_next_line);
  w.integer("Lights", light_count_of(spec));
  w.integer("Keyframes", spec.keyframe_count.value_or(int(spec.keyframes.size())));
  for (const KeyframeSpec& k : spec.keyframes) {
    for (const LightSpec& l : k.lights) {
      w.integer("On", l.on ? 1 : 0);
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

LightBytes write_light_sca(const LightFileSpec& spec, int values) {
  PairWriter w(values, spec.names_on_next_line);
  for (const KeyframeSpec& k : spec.keyframes) {
    const ScatterSpec& s = k.scatter;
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

LightBytes write_day_schedule(const DaySpec& spec, int values) {
  PairWriter w(values, false);
  w.integer("Entries", spec.entry_count.value_or(int(spec.entries.size())));
  for (float v : spec.header) w.decimal("Value", v);
  w.name("SkyModel", spec.sky_model);
  w.name("Name2", spec.second_name);
  w.name("Name3", spec.third_name);
  for (const DayEntrySpec& e : spec.entries) {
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

LightFileSpec lights_from_source(const std::string& text) {
  LightFileSpec spec;
  std::vector<bool> scattered;
  std::vector<std::string> names;
  for_each_statement(text, [&](size_t n, const std::vector<std::string>& w) {
    if (w[0] == "form") {
      if (w.size() != 2 || (w[1] != "special" && w[1] != "common")) bad_line(n, "form special|common");
      spec.special = w[1] == "special";
      return;
    }
    if (w[0] == "keyframe") {
      if (w.size() != 2) bad_line(n, "keyframe NAME");
      spec.keyframes.emplace_back();
      scattered.push_back(false);
      names.push_back(w[1]);
      return;
    }
    if (spec.keyframes.empty()) bad_line(n, "\"" + w[0] + "\" before the first keyframe");
    KeyframeSpec& k = spec.keyframes.back();
    if (w[0] == "light") {
      if (w.size() != 9) bad_line(n, "light on|off ambient|directional R G B A YAW PITCH");
      LightSpec l;
      if (w[1] != "on" && w[1] != "off") bad_line(n, "a light is on or off");
      if (w[2] != "ambient" && w[2] != "directional") bad_line(n, "a light is ambient or directional");
      l.on = w[1] == "on";
      l.type = w[2] == "directional" ? 1 : 0;
      l.name = names.back();
      for (int i = 0; i < 4; ++i) {
        l.colour[i] = source_int(w[3 + i], n);
        if (l.colour[i] < 0 || l.colour[i] > 255) bad_line(n, "colour values are 0 to 255");
      }
      l.yaw = source_real(w[7], n);
      l.pitch = source_real(w[8], n);
      if (k.lights.size() == 9) bad_line(n, "a keyframe holds at most 9 lights");
      k.lights.push_back(l);
    } else if (w[0] == "scattering") {
      if (w.size() != 10) bad_line(n, "scattering RAYLEIGH MIE INSCATTER PHASE_G EXTINCTION R G B SUN_ANGLE");
      if (scattered.back()) bad_line(n, "one scattering line a keyframe");
      scattered.back() = true;
      ScatterSpec& s = k.scatter;
      s.title = names.back();
      float* const fields[] = {&s.rayleigh,      &s.mie,           &s.inscatter,     &s.phase_g,  &s.extinction,
                               &s.sun_colour[0], &s.sun_colour[1], &s.sun_colour[2], &s.sun_angle};
      for (int i = 0; i < 9; ++i) *fields[i] = source_real(w[1 + i], n);
      const float a = s.sun_angle * 0.017453292f;
      s.direction[0] = std::sin(a);
      s.direction[2] = -std::cos(a);
    } else {
      bad_line(n, "unknown statement \"" + w[0] + "\"");
    }
  });
  if (spec.keyframes.empty()) throw std::runtime_error("no keyframe");
  for (size_t i = 0; i < spec.keyframes.size(); ++i) {
    const KeyframeSpec& k = spec.keyframes[i];
    if (!scattered[i]) throw std::runtime_error("keyframe " + names[i] + " has no scattering line");
    if (k.lights.size() != spec.keyframes[0].lights.size())
      throw std::runtime_error("keyframe " + names[i] + " has another number of lights than the first");
    bool lit = false;
    for (const LightSpec& l : k.lights) lit = lit || l.on;
    if (!lit) throw std::runtime_error("keyframe " + names[i] + " has no light that is on to carry its name");
  }
  return spec;
}

DaySpec day_from_source(const std::string& text) {
  DaySpec spec;
  for_each_statement(text, [&](size_t n, const std::vector<std::string>& w) {
    if (w[0] == "sky") {
      if (w.size() != 2) bad_line(n, "sky NAME");
      spec.sky_model = w[1];
    } else if (w[0] == "entry") {
      if (w.size() != 4) bad_line(n, "entry KEYFRAME START DURATION");
      DayEntrySpec e{w[1], source_real(w[2], n), source_real(w[3], n)};
      if (e.start < 0 || e.start > 1440) bad_line(n, "a start is a minute of the day, 0 to 1440");
      if (!spec.entries.empty() && e.start < spec.entries.back().start)
        bad_line(n, "entries go in rising order of start");
      spec.entries.push_back(e);
    } else {
      bad_line(n, "unknown statement \"" + w[0] + "\"");
    }
  });
  if (spec.entries.empty()) throw std::runtime_error("no entry");
  return spec;
}

}  // namespace kvtools
