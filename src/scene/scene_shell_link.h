#pragma once
// The scene side of the shell's seam: the engine start and stop initialise
// and release the world scene. The world view, water, particles, the
// full-screen chain and video keep the defaults of NullSceneSeam until
// their owners exist.
#include "app/seams/scene_seam.h"

class SceneShellLink final : public NullSceneSeam {
 public:
  void init() override;
  void deinit() override;
};

extern SceneShellLink scene_shell_link;
