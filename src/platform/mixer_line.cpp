/*
 * Reads and sets one playback volume through ALSA's simple mixer, with no mixer handle kept
 * between calls. A read or write first silences ALSA's error printing, then builds an OpenMixer
 * and goes on only if that found a usable element. Callers get their control from mixer_line(),
 * which prefers an installed one over the built-in default.
 */
#include "platform/mixer_line.h"

#include <alsa/asoundlib.h>

#include <cstdio>

namespace plat {

namespace {

MixerLine* mixer_line_installed = nullptr;

// The mixer of `card` with the element opened for one call; closes on leave.
class OpenMixer {
 public:
  OpenMixer(const char* card, const char* element) {
    if (snd_mixer_open(&mixer_, 0) < 0) {
      mixer_ = nullptr;
      return;
    }
    // From here an early return leaves mixer_ set and element_ null: callers see a failure, and
    // the destructor still closes the handle.
    if (snd_mixer_attach(mixer_, card) < 0 || snd_mixer_selem_register(mixer_, nullptr, nullptr) < 0 ||
        snd_mixer_load(mixer_) < 0)
      return;
    snd_mixer_selem_id_t* id = nullptr;
    if (snd_mixer_selem_id_malloc(&id) < 0) return;
    snd_mixer_selem_id_set_index(id, 0);
    snd_mixer_selem_id_set_name(id, element);
    snd_mixer_elem_t* e = snd_mixer_find_selem(mixer_, id);
    snd_mixer_selem_id_free(id);
    // An element without a playback volume counts as not found.
    if (e && snd_mixer_selem_has_playback_volume(e)) element_ = e;
  }
  ~OpenMixer() {
    if (mixer_) snd_mixer_close(mixer_);
  }
  OpenMixer(const OpenMixer&) = delete;
  OpenMixer& operator=(const OpenMixer&) = delete;

  snd_mixer_elem_t* element() const { return element_; }

 private:
  snd_mixer_t* mixer_ = nullptr;
  snd_mixer_elem_t* element_ = nullptr;
};

// ALSA reports a missing card on standard error; a machine without one is
// the normal case here, so those reports are dropped while a call runs.
void quiet(const char*, int, const char*, int, const char*, ...) {}

class QuietReports {
 public:
  QuietReports() { snd_lib_error_set_handler(quiet); }
  // Null gives back ALSA's own default handler, not whichever handler was set before.
  ~QuietReports() { snd_lib_error_set_handler(nullptr); }
  QuietReports(const QuietReports&) = delete;
  QuietReports& operator=(const QuietReports&) = delete;
};

}  // namespace

MixerLine::MixerLine(const char* card, const char* element) {
  std::snprintf(card_, sizeof card_, "%s", card ? card : "");
  std::snprintf(element_, sizeof element_, "%s", element ? element : "");
}

bool MixerLine::read(Reading& out) {
  // Declared before the mixer, so it is destroyed after it and closing the mixer is silent too.
  QuietReports quiet_reports;
  OpenMixer m(card_, element_);
  if (!m.element()) return false;
  long lo = 0, hi = 0, v = 0;
  if (snd_mixer_selem_get_playback_volume_range(m.element(), &lo, &hi) < 0) return false;
  if (snd_mixer_selem_get_playback_volume(m.element(), SND_MIXER_SCHN_FRONT_LEFT, &v) < 0) return false;
  // Reached only when both queries worked; on failure the caller's values stay as they were.
  out = {lo, hi, v};
  return true;
}

bool MixerLine::write(i64 value) {
  QuietReports quiet_reports;
  OpenMixer m(card_, element_);
  return m.element() && snd_mixer_selem_set_playback_volume(m.element(), SND_MIXER_SCHN_FRONT_LEFT, long(value)) >= 0;
}

MixerLine& mixer_line() {
  static MixerLine line;
  return mixer_line_installed ? *mixer_line_installed : line;
}

MixerLine* set_mixer_line(MixerLine* line) {
  MixerLine* old = mixer_line_installed;
  mixer_line_installed = line;
  return old;
}

}  // namespace plat
