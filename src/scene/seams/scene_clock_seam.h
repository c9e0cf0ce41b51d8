#pragma once
// What the light system asks of the game clock: its time of day.
#include "platform/types.h"

class SceneClockSeam {
 public:
  virtual ~SceneClockSeam() = default;
  // Minutes since midnight, 0 to 1440.
  virtual float time_of_day() = 0;
  // The time of day minus m, plus 1440 when that is negative.
  virtual float minutes_since(float m) = 0;
};

SceneClockSeam& scene_clock_seam();
void install_scene_clock_seam(SceneClockSeam& seam);
