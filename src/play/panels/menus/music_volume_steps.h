#pragma once
// The eleven music-volume steps of the gameplay constants (section SOUND,
// "musVol10" down to "musVol00"), as percentages 0 to 100: the panels'
// volume sliders move by them and the settings' reset takes step 10.
#include "platform/types.h"

class MusicVolumeSteps {
 public:
  static constexpr int kSteps = 11;

  // Reads the steps on first use; later calls read nothing. Without the
  // gameplay constants (and their file) nothing is read yet. A missing key
  // is 0; values are taken as given.
  void load();
  // The step of a percentage: step[p / 10].
  i32 value(i32 percent);
  // 10 x the highest step k the value reaches (k from 10 down), 0 below
  // every step.
  i32 percent(i32 value);

  // The steps given directly (for a table read elsewhere).
  void set(const i32 (&steps)[kSteps]);

  u8 loaded = 0;
  i32 step[kSteps] = {};
};

extern MusicVolumeSteps music_volume_steps;
