#pragma once
// What the 2D toolkit asks of the sound: the click of a button, played at
// the listener (not positional). The sound manager answers it.
#include "platform/types.h"

class UiSoundSeam {
 public:
  virtual ~UiSoundSeam() = default;
  // Plays the sound table's entry of that name; nothing when there is none.
  virtual void play_sound(const char* code) = 0;
};

UiSoundSeam& ui_sound_seam();
void install_ui_sound_seam(UiSoundSeam& seam);
