#pragma once
// The light files of a city map: keyframes (".lgt", common and special
// forms), their scattering blocks (".sca") and the day schedule text (the
// ".DAY" record of a city's scene archive). Every value is written after a
// label token, names as the rest of their line, lines end in CR LF. Each
// writer can stop after a given number of label-value pairs, so that tests
// make files that end early.
#include <optional>
#include <string>
#include <vector>

#include "platform/types.h"

namespace kvtools {

struct LightSource {
  bool on = false;
  std::string name;  // the keyframe takes the name of its last light that is on
  int type = 0;      // 0 ambient, 1 directional
  int colour[4] = {0, 0, 0, 255};
  float yaw = 0;  // degrees
  float pitch = 0;
};

struct ScatterSource {
  std::string title;
  float rayleigh = 1, mie = 1, inscatter = 1, phase_g = 0.8f, extinction = 1;
  float sun_colour[3] = {1, 1, 1};
  float direction[3] = {0, 0, 0};  // written, not read back
  float sun_angle = 0;             // degrees
};

struct KeyframeSource {
  std::vector<LightSource> lights;
  ScatterSource scatter;
};

struct LightFileSource {
  std::optional<int> light_count;     // none: the first keyframe's light count
  std::optional<int> keyframe_count;  // none: the keyframes given
  std::vector<KeyframeSource> keyframes;
  bool names_on_next_line = false;  // a name on the line after its label
  bool special = false;             // the source asked for the special form
};

struct DayEntrySource {
  std::string keyframe;
  float start = 0;
  float duration = 0;
};

struct DaySource {
  std::optional<int> entry_count;  // none: the entries given
  float header[4] = {};
  std::string sky_model = "none";
  std::string second_name = "none", third_name = "none";
  std::vector<DayEntrySource> entries;
};

using LightBytes = std::vector<u8>;

// `values`: stop after that many label-value pairs (-1: the whole file).
// Names holding a line end throw std::runtime_error.
LightBytes write_light_lgt(const LightFileSource& source, bool special, int values = -1);
LightBytes write_light_sca(const LightFileSource& source, int values = -1);
LightBytes write_day_schedule(const DaySource& source, int values = -1);

// The readable sources. A ".lights" file: `#` comments, `form special` for
// the special form (every value of every light), then keyframes
//   keyframe NAME
//     light on|off ambient|directional R G B A YAW PITCH
//     scattering RAYLEIGH MIE INSCATTER PHASE_G EXTINCTION R G B SUN_ANGLE
// (lights that are on carry the keyframe's name; one scattering line per
// keyframe, every keyframe with the same number of lights, at most 9).
// A ".day.lights" file: `sky NAME` (optional) and `entry KEYFRAME START
// DURATION` lines in rising order of start. Errors throw
// std::runtime_error naming the line.
LightFileSource lights_from_source(const std::string& text);
DaySource day_from_source(const std::string& text);

}  // namespace kvtools
