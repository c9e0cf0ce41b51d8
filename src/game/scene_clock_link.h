#pragma once
// The game clock as the light system asks for it.
#include "scene/seams/scene_clock_seam.h"

class SceneClockLink final : public SceneClockSeam {
 public:
  float time_of_day() override;
  float minutes_since(float m) override;
};
