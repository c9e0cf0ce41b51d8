#pragma once
// What the scene asks of the city and place views: where the city view's
// camera looks while the city view is the current mode.
#include "gfx/vector3.h"

class SceneViewSeam {
 public:
  virtual ~SceneViewSeam() = default;
  // The target of the city view's camera; false (and `out` untouched) when
  // the city view is not the current view mode.
  virtual bool city_camera_target(Vector3& out) = 0;
};

// Until the views exist: the city view is never current.
class NullSceneViewSeam : public SceneViewSeam {
 public:
  bool city_camera_target(Vector3&) override { return false; }
};

SceneViewSeam& scene_view_seam();
void install_scene_view_seam(SceneViewSeam& seam);
