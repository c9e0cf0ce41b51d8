// The sandbox set-up's 3D preview: the chosen chef turning in its preview
// clip on page 1, the restaurant type's building with its upgrades on
// page 2, and the right-button drag that turns the camera.
#include <algorithm>
#include <cmath>

#include "app/sys.h"
#include "app/key_translate.h"
#include "app/mouse.h"
#include "core/camera3d.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/tables/animation_res.h"
#include "game/tables/firm_res.h"
#include "game/tables/firm_upgrade_item_res.h"
#include "game/tables/item_res.h"
#include "game/tables/model_res.h"
#include "mesh/actor.h"
#include "mesh/anim_def.h"
#include "mesh/plane.h"
#include "play/panels/menus/sand_box_p.h"
#include "scene/light3d.h"
#include "scene/view3d.h"
#include "ui/panel_actor_list.h"
#include "view/base_view.h"
#include "view/view_owners.h"
#include "world/firm/item_preview.h"

namespace {

// Fills, lights and turns the 3D scene shown with the sandbox choices. build_preview empties the
// scene and puts in what the current page shows: add_actor gives an actor its owner, and take_out
// undoes that. An actor's place in the actor list, in owners and in the preview pool keys comes
// from one slot number, so it has to leave them together. Camera changes go through
// set_preview_camera, which also turns the directional light, so the lights must be in the scene
// before the camera is set.
constexpr float kBounds[6] = {-10, -10, -1000, 50000, 50000, 3000};
constexpr float kHalfTurn = 3.14159265f;
// 170 degrees in radians, the most that one call of rotate_preview may add to the heading. As it
// is less than a full turn, a single wrap brings the heading back into range.
constexpr float kTurnLimit = 2.9670597f;
constexpr float kTiltMax = 1.5707963f;
constexpr float kDragScale = 2000.0f;
constexpr float kStoreyRise = 160.0f;
// Applied to the building alone; the upgrade actors stay at y 0 and differ only in height.
constexpr float kBuildingY = -376.0f;
// The panel's preview pool keys stay apart from the other panels' and the
// city view's.
constexpr u32 kSandboxPreviewKey = 0x40000000u;

// A page's resting camera, aimed at x 0, y 0 and the given z, with angles in radians. fill is the
// ambient light's intensity on that page.
struct PageCamera {
  float z, h_dir, v_dir, dist, fill;
};
constexpr PageCamera kPageCamera[2] = {{42.0f, 1.68f, 0.0f, 127.4f, 0.825f},
                                       {250.0f, 2.12682f, 0.3275f, 1926.4f, 0.5f}};

// Full white ambient and no specular, so the model's own material settings for these two do not
// show. An actor without a plane is left as it is.
void plain_materials(Actor& a) {
  Plane* p = a.plane;
  for (i32 m = 0; p && m < p->material_count; ++m) {
    p->materials[m].set_ambient(ColorRGBA(255, 255, 255, 255));
    p->materials[m].set_specular(ColorRGBA(0, 0, 0, 0), 0);
  }
}

}  // namespace

// Clearing comes first, so a second call does not pile up lights. The yaw and pitch given to the
// directional light are starting values that set_preview_camera replaces.
void SandBoxP::setup_preview_lights() {
  preview_scene.clear(kBounds);
  if (Light3D* key = preview_scene.add_light()) {
    key->set_type(Light3D::kDirectional);
    key->yaw = key->pitch = kHalfTurn / 4;
    key->intensity = 1.8f;
    key->color = ColorRGBA(255, 255, 255, 255);
    key->set_enabled(1);
    key->switch_on();
  }
  if (Light3D* fill = preview_scene.add_light()) {
    fill->set_type(Light3D::kAmbient);
    // The same two numbers stand in kPageCamera, from which reset_preview_camera sets this light
    // again; change them together.
    fill->intensity = page == 1 ? 0.825f : 0.5f;
    fill->color = ColorRGBA(80, 80, 80, 80);
    fill->set_enabled(1);
    fill->switch_on();
  }
  if (Light3D* point = preview_scene.add_light()) {
    point->set_type(Light3D::kPoint);
    point->position = Vector3(500, -500, 1000);
    point->range = 1000;
    point->color = ColorRGBA(150, 150, 150, 255);
    point->attenuation[0] = 0.01f, point->attenuation[1] = 0.001f, point->attenuation[2] = 0;
    point->intensity = 1.5f;
    point->set_enabled(1);
    point->switch_on();
  }
}

// Undoes add_actor for one slot; an empty slot is left alone. The owner goes last, because the
// actor holds a plain pointer to it and its type is still read here.
void SandBoxP::take_out(i32 slot) {
  Actor* a = preview_actors ? (*preview_actors)[slot] : nullptr;
  if (!a) return;
  // Only actors added with owner kind 0 have a pool entry. It is asked for again under the same
  // key with record 0 in place of the item's record.
  if (a->owner && a->owner->type_word == u32(kOwnerItemPreview))
    item_preview_pool.get_preview(kSandboxPreviewKey | u32(slot), 0);
  preview_scene.remove_actor(a);
  preview_actors->remove(slot);
  if (size_t(slot) < owners.size()) owners[size_t(slot)].reset();
  // Slots count from 1, so 0 can stand for no chef.
  if (slot == chef_slot) chef_slot = 0;
}

// Every actor out, the chef first, then the list from its end.
void SandBoxP::clear_preview() {
  if (!preview_actors) return;
  if (chef_slot) take_out(chef_slot);
  for (i32 s = preview_actors->size(); s >= 1; --s) take_out(s);
  chef_slot = 0;
  preview_scene.remove_all_actors();
  preview_scene.clear(nullptr);
}

// Puts the model in the actor list and ties an owner to its slot, but leaves adding it to the
// scene to the caller, once position and animation are set. A positive owner_kind makes a
// SandBoxOwner kept in owners; 0 takes an entry from the item preview pool. The slot is written
// even when null is returned.
Actor* SandBoxP::add_actor(i32 owner_kind, u16 record, void* def_ptr, i32* slot_out) {
  ActorDef* def = static_cast<ActorDef*>(def_ptr);
  const i32 slot = preview_actors->add(def);
  Actor* a = (*preview_actors)[slot];
  *slot_out = slot;
  if (!a) return nullptr;
  a->set_draw_callback(&BaseView::preview_item_callback);
  // Growing the vector moves the unique_ptrs but not the objects they hold, so the owner pointers
  // of earlier actors stay good.
  if (owners.size() <= size_t(slot)) owners.resize(size_t(slot) + 1);
  if (owner_kind > 0) {
    owners[size_t(slot)] = std::make_unique<SandBoxOwner>(u32(owner_kind), record);
    a->owner = owners[size_t(slot)].get();
  } else {
    // Slot 3, for example, uses the key 0x40000003.
    ItemPreview* entry = item_preview_pool.get_preview(kSandboxPreviewKey | u32(slot), record);
    entry->type_word = kOwnerItemPreview;
    a->owner = entry;
  }
  return a;
}

// Rebuilds the scene's actors from the current page and choices, and can be called again after any
// change since it takes the old actors out first. A missing model leaves the chef or the building
// out without an error.
void SandBoxP::build_preview() {
  if (!preview_actors) return;
  if (chef_slot) take_out(chef_slot);
  for (i32 s = preview_actors->size(); s >= 1; --s) take_out(s);
  if (page == 1) {
    const i16 id = chef_model_at(chef_position);
    ModelUniqueInfo* info = id ? model_res.get_unique(id) : nullptr;
    ActorDef* def = info ? info->get_model() : nullptr;
    if (!def) return;
    i32 slot = 0;
    Actor* a = add_actor(SandBoxOwner::kChefType, u16(id), def, &slot);
    if (!a) return;
    chef_slot = slot;
    plain_materials(*a);
    // A model that brings no animation set falls back on the one of its model class, if that class
    // names one.
    if (!a->anim_def)
      if (const ModelClassInfo* cls = model_res.get_model_class(info->model_class); cls && cls->anim_set > 0)
        a->anim_def = animation_res(cls->anim_set);
    chef_offset = 0;
    if (a->anim_def) {
      const char* clip = animation_res.get_order_anim_name(info->preview_idle, info->unit_kind, nullptr, a->anim_def);
      u16 number = 0, sub = 0;
      a->anim_def->find_animation(number, sub, clip, u8(a->owner_type()), a);
      const AnimClip* c = number ? a->anim_def->get_animation(number, sub) : nullptr;
      // With no clip found the duration is 0, which also skips the random draw.
      const i32 duration = c ? i32(c->get_duration()) : 0;
      // A clip shorter than a millisecond starts at its beginning.
      chef_offset = duration >= 1 ? u32(misc.random(duration)) : 0;
      // Setting the start back by the offset makes the clip appear to be running already: with an
      // offset of 1200 the chef is first seen 1200 ms into it.
      a->play_animation(a->anim_def, clip, a->clock_now() - chef_offset, 1, 0, 0);
    }
    preview_scene.add_actor(a);
    a->set_highlight(1);
    sys.want_unshown_frame();
    return;
  }
  if (city_boxes.empty()) return;
  for (i32 r = 1; r <= firm_upgrade_item_res.record_count(); ++r) {
    FirmUpgradeItem& up = firm_upgrade_item_res[r];
    if (up.style1 != 4 || up.style2 != 4 || up.firm_kind != chosen_type) continue;
    // An upgrade that supersedes another takes the older one's actor out before its own goes in.
    // The search covers the actors placed so far, those of lower record numbers, and checks the
    // owner's type as well as its record.
    if (up.replaced)
      for (i32 s = preview_actors->size(); s >= 1; --s)
        if (size_t(s) < owners.size() && owners[size_t(s)] && owners[size_t(s)]->record == up.replaced &&
            owners[size_t(s)]->get_type() == SandBoxOwner::kUpgradeType) {
          take_out(s);
          break;
        }
    ActorDef* def = up.get_model();
    if (!def) continue;
    i32 slot = 0;
    Actor* a = add_actor(SandBoxOwner::kUpgradeType, u16(r), def, &slot);
    if (!a) continue;
    // Storeys 1 to 3 stand at heights 0, 160 and 320; any other value counts as the first storey.
    const i32 level = up.storey >= 1 && up.storey <= 3 ? up.storey : 1;
    a->set_position_xyz(0, 0, kStoreyRise * float(level - 1));
    preview_scene.add_actor(a);
    a->set_highlight(1);
  }
  // The building is the first item of the chosen restaurant type. A type outside the table gives
  // item 0, and the id check below decides whether anything is drawn.
  const i32 item = chosen_type < firm_res.count() ? firm_res[chosen_type].items[0] : 0;
  if (!item_res.has_id(item)) return;
  ItemInfo& info = item_res[item];
  ActorDef* def = info.get_model();
  if (!def) return;
  i32 slot = 0;
  Actor* a = add_actor(0, u16(item), def, &slot);
  if (!a) return;
  if (!a->anim_def && info.anim_name[0]) {
    i32 record = 0, clip = 0;
    a->anim_def = animation_res.find_anim(info.anim_name, record, clip, true);
  }
  if (a->anim_def)
    a->play_animation(a->anim_def, animation_res.get_order_anim_name(0, kOwnerItemPreview, a->owner, a->anim_def), 0, 1,
                      0, 0);
  a->set_position_xyz(0, kBuildingY, 0);
  preview_scene.add_actor(a);
  a->set_highlight(1);
  // Its first frame may build the driver's programs: drawn unshown.
  sys.want_unshown_frame();
}

// Puts back the page's resting view and ambient light, dropping any turn made by dragging.
void SandBoxP::reset_preview_camera() {
  const PageCamera& c = kPageCamera[page == 1 ? 0 : 1];
  for (i32 i = 0; i < preview_scene.get_light_count(); ++i)
    if (Light3D* l = preview_scene.get_light(i); l && l->type == Light3D::kAmbient) {
      l->intensity = c.fill;
      l->invalidate();
      l->set_enabled(1);
      l->switch_on();
    }
  set_preview_camera(0, 0, c.z, c.h_dir, c.v_dir, c.dist);
}

// The current camera is read first so that the fields not set here keep their values. Without a
// view the lights are left alone too.
void SandBoxP::set_preview_camera(float x, float y, float z, float h_dir, float v_dir, float dist) {
  if (!preview_view) return;
  Camera3D cam;
  preview_view->get_camera(&cam);
  cam.x = x, cam.y = y, cam.z = z;
  cam.h_dir = h_dir, cam.v_dir = v_dir, cam.dist = dist;
  preview_view->set_camera(&cam);
  // Offsets of the light from the camera: 10 and 35 degrees on page 1, 135 degrees for both on
  // page 2. At the chef's resting heading of 1.68 the light's yaw becomes about 1.855.
  const float dh = page == 1 ? 0.17453292f : 2.3561945f;
  const float dv = page == 1 ? 0.61086524f : 2.3561945f;
  for (i32 i = 0; i < preview_scene.get_light_count(); ++i)
    if (Light3D* l = preview_scene.get_light(i); l && l->type == Light3D::kDirectional) {
      // Its direction angles, so that it lights the side the camera sees;
      // the cone angles would leave it shining along its default axis.
      l->yaw = h_dir + dh;
      l->pitch = v_dir + dv;
      l->invalidate();
      l->set_enabled(1);
      l->switch_on();
    }
}

bool SandBoxP::wants_rotation() const {
  if (mouse.dz != 0) return true;
  if (!mouse.button_held(1)) return false;
  const i32 px = mouse.press_x(1), py = mouse.press_y(1);
  // The point where the button went down is what counts, so a drag begun in the preview goes on
  // after the mouse leaves it.
  return px >= kPreviewX && px <= w - 1 && py >= kPreviewY && py <= h - 31;
}

void SandBoxP::rotate_preview() {
  if (!preview_view) return;
  if (mouse.modifiers & (key_mod::kShift | key_mod::kCtrl | key_mod::kLeftAlt | key_mod::kRightAlt)) return;
  if (!mouse.button_held(1) || mouse.button_held(0)) return;
  // The distance is measured from the press point and added on each call, so it acts as a speed:
  // holding the mouse 200 pixels to the right adds 0.1 radian per call until it moves back or the
  // button is released.
  const float dx = float(mouse.x - mouse.press_x(1)) / kDragScale;
  const float dy = float(mouse.y - mouse.press_y(1)) / kDragScale;
  Camera3D cam;
  preview_view->get_camera(&cam);
  float h_dir = cam.h_dir + std::clamp(dx, -kTurnLimit, kTurnLimit);
  // Keeps the heading between minus and plus half a turn: 3.2 becomes about -3.083.
  if (h_dir > kHalfTurn) h_dir -= 2 * kHalfTurn;
  if (h_dir < -kHalfTurn) h_dir += 2 * kHalfTurn;
  // Dragging down lowers the camera angle. It stops at level and at straight above, so the view
  // cannot tip over.
  const float v_dir = std::clamp(cam.v_dir - dy, 0.0f, kTiltMax);
  set_preview_camera(cam.x, cam.y, cam.z, h_dir, v_dir, cam.dist);
}

void SandBoxP::render_preview() {
  if (!visible || !preview_view) return;
  if (preview_view->is_ready()) preview_view->render(1);
}
