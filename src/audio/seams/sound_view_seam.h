#pragma once
// What the sound manager asks of the city and place views: whether they show
// a city or place, their cameras for the listener, and whether the place
// runs its script.
#include "scene/camera3d.h"

class SoundViewSeam {
 public:
  virtual ~SoundViewSeam() = default;
  virtual bool city_shown() = 0;
  // The city view's camera (View3D::get_camera) and zoom; false without
  // its 3D view.
  virtual bool city_camera(Camera3D& camera, float& zoom) = 0;
  virtual bool place_shown() = 0;
  virtual bool place_camera(Camera3D& camera, float& zoom) = 0;
  virtual bool place_script_running() = 0;
};

// Until the views exist: nothing is shown.
class NullSoundViewSeam final : public SoundViewSeam {
 public:
  bool city_shown() override { return false; }
  bool city_camera(Camera3D&, float&) override { return false; }
  bool place_shown() override { return false; }
  bool place_camera(Camera3D&, float&) override { return false; }
  bool place_script_running() override { return false; }
};

SoundViewSeam& sound_view_seam();
void install_sound_view_seam(SoundViewSeam& seam);
