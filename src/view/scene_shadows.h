#pragma once
// A scene's shared blob-shadow mesh as the shadow table lays quads into it;
// the drawing empties it every frame.
#include "game/tables/shadow_res.h"
#include "scene/scene.h"

class SceneShadows final : public ShadowHolder {
 public:
  explicit SceneShadows(Scene& scene) : scene_(scene) {}
  Plane* shadow_plane() override { return scene_.shadow_plane; }
  void attach_shadow_plane(Plane* plane) override { scene_.set_shadow_plane(plane); }

 private:
  Scene& scene_;
};
