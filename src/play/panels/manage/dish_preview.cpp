/*
 * Sets up small 3D previews in three steps: a view onto a rectangle of the screen, a scene with
 * two lights, and models put into that scene as panel actors. The caller owns the view, scene and
 * actor list and keeps the slot number that add_model() returns, which remove() later takes back.
 * Slot 0 stands for no model throughout.
 */
#include "play/panels/manage/dish_preview.h"

#include "core/camera3d.h"
#include "game/tables/item_res.h"
#include "mesh/actor.h"
#include "mesh/plane.h"
#include "scene/light3d.h"
#include "scene/scene.h"
#include "scene/view3d.h"
#include "app/sys.h"
#include "app/vga_buf.h"
#include "ui/panel_actor_list.h"
#include "view/base_view.h"

namespace dish_preview {

void setup_view(View3D& v, i32 x1, i32 y1, i32 x2, i32 y2, Scene* scene, float zoom, float far_distance, float pitch,
                float distance) {
  v.init();
  v.set_clear(0, 1, D3DCOLOR(0));
  v.set_viewport(&back_buffer, &depth_buffer, x1, y1, x2, y2);
  v.set_projection(zoom, far_distance, far_distance);
  v.set_scene(scene);
  // The camera is read first and written back with two fields changed, so its other settings stay
  // as init() left them.
  Camera3D cam{};
  v.get_camera(&cam);
  cam.v_dir = pitch;
  cam.dist = distance;
  v.set_camera(&cam);
}

void reset_scene(Scene& scene, float pitch) {
  static constexpr float kBounds[6] = {-10, -10, -1000, 50000, 50000, 3000};
  // Clearing comes before the lights are added, so calling this again does not pile up lights.
  scene.clear(kBounds);
  if (Light3D* l = scene.add_light()) {
    l->set_type(Light3D::kDirectional);
    l->intensity = 1.0f;
    l->color = ColorRGBA(255, 255, 255, 255);
    l->yaw = l->pitch = pitch;  // its direction; theta/phi are a spot's cone
    l->switch_on();
  }
  if (Light3D* l = scene.add_light()) {
    l->set_type(Light3D::kAmbient);
    l->intensity = 1.0f;
    l->color = ColorRGBA(255, 255, 255, 255);
    l->switch_on();
  }
}

i32 add_model(PanelActorList& actors, Scene& scene, ActorDef* model, ColorRGBA specular, float power) {
  if (!model) return 0;
  const i32 slot = actors.add(model);
  Actor* a = actors[slot];
  // Without an actor in the slot there is nothing to light or draw, yet the slot is still returned
  // for remove().
  if (!a) return slot;
  a->set_draw_callback(&BaseView::preview_item_callback);
  if (Plane* p = a->plane)
    for (i32 m = 0; m < p->material_count; ++m) {
      p->materials[m].set_ambient(ColorRGBA(255, 255, 255, 255));
      p->materials[m].set_specular(specular, power);
    }
  scene.add_actor(a);
  a->set_highlight(1);
  // Its first frame may build the driver's programs for it, which on a
  // software driver takes seconds: that frame is drawn under the wait
  // cursor and not shown.
  sys.want_unshown_frame();
  return slot;
}

ActorDef* plate_model() {
  const i32 type = item_res.search_item_type("Food Plate");
  // Each search that fails yields 0, which carries through to a null model; add_model() accepts
  // that and returns 0.
  const i32 item = type > 0 ? item_res.search_item_variant(type, "plate01", nullptr, nullptr) : 0;
  return item > 0 && item_res.has_id(item) ? item_res[item].get_model() : nullptr;
}

void remove(PanelActorList* actors, Scene& scene, i32& slot) {
  if (slot && actors)
    if (Actor* a = (*actors)[slot]) {
      // The actor leaves the scene before the list lets go of it, so the scene is not left
      // pointing at a removed actor. The slot is cleared even without a list, which makes a second
      // call harmless.
      scene.remove_actor(a);
      actors->remove(slot);
    }
  slot = 0;
}

}  // namespace dish_preview
