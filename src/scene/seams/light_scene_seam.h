#pragma once
// What the light system asks of the scene: lights the scene owns, the sun
// and moon billboards drawn with the sky, the sky layer's tint, and whether
// anything of the scene stands on a line. The scene's sectors, sky and
// billboards are not built yet: NullLightSceneSeam answers that there is
// nothing to add to, so the light system keeps no lights and no billboards.
#include "gfx/color_rgba.h"
#include "gfx/vector3.h"
#include "platform/types.h"

class Billboard;
class Light3D;
class Scene;

class LightSceneSeam {
 public:
  virtual ~LightSceneSeam() = default;
  // A new light owned by the scene; null when it cannot take one.
  virtual Light3D* add_light(Scene* scene) = 0;
  virtual void set_shadow_light(Scene* scene, Light3D* light) = 0;
  // Deletes the scene's lights when it has a light list.
  virtual void remove_all_lights(Scene* scene) = 0;
  // A billboard drawn with the sky: width and height `size`, the texture,
  // mode 0, no colour, blend mode 27, stage mode 65554, extra mode 1.
  // Null when none can be made.
  virtual Billboard* create_sky_billboard(const Vector3& at, float size, const char* texture) = 0;
  virtual void add_billboard(Scene* scene, Billboard* billboard) = 0;
  virtual void remove_billboard(Scene* scene, Billboard* billboard) = 0;
  virtual void move_billboard(Billboard* billboard, const Vector3& at) = 0;
  virtual void delete_billboard(Billboard* billboard) = 0;
  // Tints the scene's sky layer; false when it has none.
  virtual bool tint_sky_layer(Scene* scene, ColorRGBA colour) = 0;
  // True when the segment meets the geometry of a sector it passes or the
  // collision shape of a large visible actor there (blend mode 10 does not
  // block).
  virtual bool segment_blocked(Scene* scene, const Vector3& from, const Vector3& to) = 0;
};

class NullLightSceneSeam : public LightSceneSeam {
 public:
  Light3D* add_light(Scene*) override { return nullptr; }
  void set_shadow_light(Scene*, Light3D*) override {}
  void remove_all_lights(Scene*) override {}
  Billboard* create_sky_billboard(const Vector3&, float, const char*) override { return nullptr; }
  void add_billboard(Scene*, Billboard*) override {}
  void remove_billboard(Scene*, Billboard*) override {}
  void move_billboard(Billboard*, const Vector3&) override {}
  void delete_billboard(Billboard*) override {}
  bool tint_sky_layer(Scene*, ColorRGBA) override { return false; }
  bool segment_blocked(Scene*, const Vector3&, const Vector3&) override { return false; }
};

LightSceneSeam& light_scene_seam();
void install_light_scene_seam(LightSceneSeam& seam);
