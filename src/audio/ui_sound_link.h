#pragma once
// The sound manager as the 2D toolkit asks for it: button clicks.
#include "ui/seams/ui_sound_seam.h"

class UiSoundLink final : public UiSoundSeam {
 public:
  void play_sound(const char* code) override;
};
