#pragma once
// One volume control of the sound card's mixer: the playback volume of a
// simple-mixer element of ALSA ("CD" on the default card unless told
// otherwise). Each call opens the mixer, does its one thing on the first
// channel and closes it again, also when a step fails. Most machines have
// no such element; then every call fails and nothing changes.
//
// The audio layer reaches the control through mixer_line(); tests put a
// scripted one in its place with set_mixer_line.
#include "platform/types.h"

namespace plat {

class MixerLine {
 public:
  static constexpr const char* kDefaultCard = "default";
  static constexpr const char* kDefaultElement = "CD";

  struct Reading {
    i64 minimum = 0;
    i64 maximum = 0;
    i64 value = 0;
  };

  explicit MixerLine(const char* card = kDefaultCard, const char* element = kDefaultElement);
  virtual ~MixerLine() = default;
  MixerLine(const MixerLine&) = delete;
  MixerLine& operator=(const MixerLine&) = delete;

  // The control's bounds and current value.
  virtual bool read(Reading& out);
  virtual bool write(i64 value);

 private:
  char card_[64] = {};
  char element_[64] = {};
};

// The control in use: the default one unless a test installed another.
MixerLine& mixer_line();
// Installs `line` (null: the default control again); returns the previous one.
MixerLine* set_mixer_line(MixerLine* line);

}  // namespace plat
