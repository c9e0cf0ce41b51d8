/*
 * Lets panels hold textures by name and put the city camera aside while they cover the screen; the
 * caller keeps both the texture pointer and the saved camera.
 */
#include "play/panels/menus/menu_common.h"

#include "core/camera3d.h"
#include "gfx/texture_manager.h"
#include "scene/view3d.h"
#include "view/city_view.h"

namespace menus {

void take_texture(Texture*& held, const char* name) {
  if (!held) held = texture_manager.get_texture(name, TextureManager::kKind2D, 0, 0);
}

void give_back_texture(Texture*& held) {
  if (held) texture_manager.release_texture(held);
  // Cleared so that a second call releases nothing and take_texture fetches again.
  held = nullptr;
}

void park_city_camera(Camera3D* saved) {
  constexpr float kParkedZ = -1000.0f;
  constexpr float kParkedTilt = 1.5707964f;
  constexpr float kParkedDistance = 10.0f;
  View3D* v = city_view.view3d;
  if (!v || !saved) return;
  v->get_camera(saved);
  // Starts from the saved camera, so fields not set below keep their values.
  Camera3D parked = *saved;
  parked.x = 0, parked.y = 0, parked.z = kParkedZ;
  parked.h_dir = 0;
  parked.v_dir = kParkedTilt;
  parked.dist = kParkedDistance;
  v->set_camera(&parked);
}

void restore_city_camera(const Camera3D* saved) {
  if (View3D* v = city_view.view3d; v && saved) v->set_camera(saved);
}

}  // namespace menus
