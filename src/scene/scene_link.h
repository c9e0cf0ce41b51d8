#pragma once
// The scene side of the shell's seam: the light system's frame update, the
// water's start, stop and frame step, and emptying the park list of placed
// particle effects at the engine's start and stop. The rest keeps the
// defaults of NullSceneSeam until its owners exist: the scene and the world
// view, the HDR chain and the video stream.
#include "app/seams/scene_seam.h"

class SceneLink final : public NullSceneSeam {
 public:
  void init_water() override;
  void deinit_water() override;
  void process_water() override;
  void update_city_lights() override;
  void clear_emitters() override;
};

extern SceneLink scene_link;
