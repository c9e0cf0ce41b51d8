#pragma once
// The scene side of the shell's seam, as far as the scene answers today:
// the engine's start and stop empty the park list of placed particle
// effects. The views, water, light system and video keep the defaults of
// NullSceneSeam until they exist.
#include "app/seams/scene_seam.h"

class SceneLink final : public NullSceneSeam {
 public:
  void clear_emitters() override;
};

extern SceneLink scene_link;
