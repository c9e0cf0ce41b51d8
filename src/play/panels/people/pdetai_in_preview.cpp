// The performance detail panel's turning stage: its lights, the stage at
// the origin with the booked group's props that stand there outside the
// show, the camera brought in until the models fill the view, and the
// rendering after the panels' draw passes.
#include <cmath>

#include "game/tables/animation_res.h"
#include "game/tables/item_res.h"
#include "game/tables/perform_group_res.h"
#include "gfx/matrix4.h"
#include "mesh/actor.h"
#include "mesh/plane.h"
#include "play/panels/people/pdetai_in.h"
#include "scene/light3d.h"
#include "scene/view3d.h"
#include "ui/panel_actor_list.h"
#include "view/base_view.h"
#include "view/view_owners.h"
#include "world/firm/item_preview.h"
#include "world/firm/item_stage.h"
#include "world/staff/perform_group.h"

namespace {

// Apart from the keys of the city view and the other panels' previews.
constexpr u32 kPdPreviewKeyBit = 0x20000000u;

}  // namespace

void PDetaiIn::set_preview_lights() {
  static constexpr float kBounds[6] = {-10, -10, -1000, 50000, 50000, 3000};
  preview_scene.clear(kBounds);
  if (Light3D* key = preview_scene.add_light()) {
    key->set_type(Light3D::kDirectional);
    key->yaw = key->pitch = 0.7853982f;  // its direction; theta/phi are a spot's cone
    key->intensity = 1.0f;
    key->color = ColorRGBA(255, 255, 255, 255);
    key->switch_on();
  }
  if (Light3D* fill = preview_scene.add_light()) {
    fill->set_type(Light3D::kAmbient);
    fill->intensity = 1.0f;
    fill->color = ColorRGBA(255, 255, 255, 255);
    fill->switch_on();
  }
}

void PDetaiIn::remove_preview_actors() {
  for (i32 slot : actor_ids) {
    if (!slot || !preview_actors) continue;
    if (Actor* a = (*preview_actors)[slot]) {
      item_preview_pool.get_preview(kPdPreviewKeyBit | u32(slot), 0);
      preview_scene.remove_actor(a);
      preview_actors->remove(slot);
    }
  }
  preview_scene.clear(nullptr);
  actor_count = 0;
  actor_ids.clear();
}

// The actor of an ITEM record with its owner and animation set; 0 when the
// record is outside the table or has no model.
i32 PDetaiIn::add_preview_actor(i32 item_id) {
  if (!preview_actors || !item_res.has_id(item_id)) return 0;
  ItemInfo& info = item_res[item_id];
  ActorDef* model = info.get_model();
  if (!model) return 0;
  const i32 slot = preview_actors->add(model);
  Actor* a = (*preview_actors)[slot];
  if (!a) return 0;
  a->set_draw_callback(&BaseView::preview_item_callback);
  ItemPreview* entry = item_preview_pool.get_preview(kPdPreviewKeyBit | u32(slot), u32(item_id));
  a->owner = entry;
  entry->type_word = kOwnerItemPreview;
  if (!a->anim_def && info.anim_name[0]) {
    i32 record = 0, clip = 0;
    a->anim_def = animation_res.find_anim(info.anim_name, record, clip, true);
  }
  return slot;
}

void PDetaiIn::build_preview() {
  remove_preview_actors();
  set_preview_lights();
  const ItemStage* s = stage();
  if (!s || !preview_view) return;
  const PerformGroup* g = group();
  const PerformGroupInfo* info = g && perform_group_res.has_id(g->group_id) ? &perform_group_res[g->group_id] : nullptr;
  // The stage, then the props that stand on it outside the show.
  std::vector<const PerformGroupItem*> props;
  for (i32 i = 1; info && i <= info->item_count(); ++i)
    if (const PerformGroupItem* p = info->get_item(i); p && p->shown_outside) props.push_back(p);
  const i32 n = 1 + i32(props.size());
  actor_ids.assign(size_t(n), 0);
  actor_count = n;
  const ItemInfo* stage_info = item_res.has_id(s->item_id) ? &item_res[s->item_id] : nullptr;
  float radius = 0;
  for (i32 k = 0; k < n; ++k) {
    const PerformGroupItem* p = k ? props[size_t(k - 1)] : nullptr;
    const i32 slot = add_preview_actor(p ? p->item : s->item_id);
    if (!slot || !stage_info) return;  // the camera stays where it was
    actor_ids[size_t(k)] = slot;
    Actor* a = (*preview_actors)[slot];
    if (p) {
      const ItemInfo& it = item_res[p->item];
      const i32 sw = stage_info->get_width(0), sd = stage_info->get_height(0);
      const float x = (float(it.get_width(0) - sw) / 2 + float(sw / 2 + p->x_offset)) * kCell;
      const float y = (float(it.get_height(0) - sd) / 2 + float(sd / 2 + p->y_offset)) * kCell;
      a->set_position_xyz(x, y, float(stage_info->top_height + p->height_offset));
      a->set_matrix(facing_matrix(p->direction));
    }
    if (Plane* plane = a->plane)
      for (i32 m = 0; m < plane->material_count; ++m) {
        plane->materials[m].set_ambient(ColorRGBA(255, 255, 255, 255));
        plane->materials[m].set_specular(ColorRGBA(0, 0, 0, 0), 0);
      }
    if (a->anim_def)
      a->play_animation(a->anim_def, animation_res.get_order_anim_name(0, kOwnerItemPreview, a->owner, a->anim_def), 0,
                        1, 0, 0);
    preview_scene.add_actor(a);
    a->set_highlight(1);
    radius += a->model_sphere().radius;
  }
  fit_camera(radius);
  Camera3D cam;
  preview_view->get_camera(&cam);
  cam.z = n == 1 ? 0.0f : kLookHeight;
  preview_view->set_camera(&cam);
}

float PDetaiIn::fit_camera(float radius) {
  if (!preview_view) return 0;
  Camera3D cam;
  preview_view->get_camera(&cam);
  cam.x = cam.y = cam.z = 0;
  cam.dist = kFitStart;
  preview_view->set_camera(&cam);
  for (;;) {
    i32 ax = 0, ay = 0, bx = 0, by = 0;
    float depth = 0;
    preview_view->project_point(D3DVECTOR{0, 0, -radius}, &ax, &ay, &depth);
    preview_view->project_point(D3DVECTOR{0, 0, radius}, &bx, &by, &depth);
    const float span = std::hypot(float(bx - ax), float(by - ay));
    if (span / kFitPixels >= kFitRatio || cam.dist <= kFitNearest) break;
    cam.dist -= kFitStep;
    preview_view->set_camera(&cam);
  }
  return cam.dist;
}

void PDetaiIn::render_preview() {
  if (perf_panels_held_off() || !visible || !preview_view) return;
  if (preview_view->is_ready()) preview_view->render(1);
}
