#pragma once
// How much of a preview's picture its own key light lights: the area
// drawn with every ambient light out (the scene's fill and whatever other
// scenes left on the device's list) and every other scene's light out (a
// preview switches its key light on when it sets it up, and it stays on
// until that preview draws), once with the scene's directional light and
// once without it. A key light turned away from the side the camera sees
// lights next to nothing.
#include <algorithm>
#include <functional>
#include <vector>

#include "scene/light3d.h"
#include "scene/scene.h"
#include "scene/view3d.h"
#include "support/back_buffer_pixel.h"

namespace kvtest {

struct KeyLightLook {
  i32 lit = 0;   // pixels the key light changed
  i32 area = 0;  // pixels of the area
};

// The preview seen from the angle its view starts at, held still: a
// turning preview is at whatever angle an earlier test left it.
inline void face_start_angle(View3D& view) {
  Camera3D start;
  view.get_camera(&start);
  start.h_dir = 0;
  view.set_camera(&start);
}

inline KeyLightLook key_light_look(Scene& scene, const std::function<void()>& draw, i32 x1, i32 y1, i32 x2, i32 y2) {
  std::vector<Light3D*> others(Light3D::ambient_lights, Light3D::ambient_lights + Light3D::ambient_count);
  for (Light3D* l : Light3D::slot_lights)
    if (l && std::find(scene.lights.begin(), scene.lights.end(), l) == scene.lights.end()) others.push_back(l);
  for (Light3D* l : others) l->switch_off();
  std::vector<Light3D*> fills, keys;
  for (i32 i = 0; i < scene.get_light_count(); ++i)
    if (Light3D* l = scene.get_light(i); l && l->is_enabled())
      (l->type == Light3D::kAmbient ? fills : keys).push_back(l);
  for (Light3D* l : fills) l->set_enabled(0), l->switch_off();
  draw();
  const std::vector<u32> with = back_buffer_pixels(x1, y1, x2, y2);
  for (Light3D* l : keys) l->set_enabled(0), l->switch_off();
  draw();
  const std::vector<u32> without = back_buffer_pixels(x1, y1, x2, y2);
  for (Light3D* l : keys) l->set_enabled(1), l->switch_on();
  for (Light3D* l : fills) l->set_enabled(1), l->switch_on();
  for (Light3D* l : others) l->switch_on();
  KeyLightLook look;
  look.area = i32(with.size());
  for (size_t i = 0; i < with.size() && i < without.size(); ++i) look.lit += with[i] != without[i];
  return look;
}

}  // namespace kvtest
