// The customer panel's portrait: the shown guest as a small 3D figure in
// (26, 106)-(94, 158), a unique figure or a body with its head, dressed in
// the look's textures, idling from a random point of its clip.
#include <cmath>
#include <new>

#include "app/vga_buf.h"
#include "core/camera3d.h"
#include "core/err.h"
#include "core/misc.h"
#include "game/tables/animation_res.h"
#include "game/tables/model_res.h"
#include "gfx/transform_node.h"
#include "mesh/actor.h"
#include "mesh/anim_def.h"
#include "mesh/plane.h"
#include "play/panels/people/custom_in.h"
#include "scene/light3d.h"
#include "scene/scene.h"
#include "scene/view3d.h"
#include "ui/panel_actor_list.h"
#include "view/base_view.h"
#include "view/city_view.h"
#include "view/view_owners.h"
#include "world/unit/unit.h"
#include "world/unit/unit_customer.h"

namespace {

constexpr float kPortraitZoom = 8.0f, kPortraitFar = 16392.0f;
constexpr float kPortraitHeight = 72.0f, kPortraitAngle = 20.5f, kPortraitDistance = 25.0f;
constexpr i32 kPortraitBodyOwner = -1;
constexpr float kPortraitBounds[6] = {-10, -10, -1000, 50000, 50000, 3000};
// Clips of the basic order table: walking for a unique figure, sitting
// back (men) or in a booth for a body.
constexpr i32 kUniqueClip = 3, kBodyClipMale = 5, kBodyClipFemale = 6;

// Every textured stage-0 material of the mesh and its levels of detail
// takes the texture.
void dress_portrait(Plane* mesh, Texture* texture) {
  // A null texture means keep what the model has; the head relies on this by passing null for
  // both.
  if (!mesh || !texture) return;
  auto dress = [texture](Plane& p) {
    for (i32 m = 0; m < p.material_count; ++m)
      if (p.materials[m].textures[0]) p.materials[m].set_texture(0, texture);
    p.invalidate(Plane::kChangedVertices);
  };
  dress(*mesh);
  // Levels count from 1 up to and including kLevels, and a mesh may lack some of them. Skipping a
  // level that exists would show the undressed figure there.
  for (i32 level = 1; level <= Plane::kLevels; ++level)
    if (Plane* lod = mesh->lod(level)) dress(*lod);
}

// Id 0 stands for no texture. It gives null, as does an unknown id, and dress_portrait() ignores
// null.
Texture* look_texture(i32 id) {
  ModelTexInfo* t = id ? model_res.get_texture(id) : nullptr;
  return t ? t->get_texture() : nullptr;
}

}  // namespace

// Builds the empty stage once: scene, view and actor list, with no figure or light yet.
// setup_portrait_scene() adds the light and build_portrait() the guest.
void CustomIn::make_portrait() {
  portrait_scene = new (std::nothrow) Scene;
  portrait_view = new (std::nothrow) View3D;
  actors = new (std::nothrow) PanelActorList;
  // The nothrow allocations return null on failure, so all three are checked here before the first
  // init().
  if (!portrait_scene || !portrait_view || !actors) err.out_of_memory();
  portrait_scene->init();
  actors->init();
  portrait_view->init();
  portrait_view->set_viewport(&back_buffer, &depth_buffer, 26, 106, 94, 158);
  portrait_view->set_projection(kPortraitZoom, kPortraitFar, kPortraitFar);
  portrait_view->set_clear(0, 1, 0);
  portrait_view->default_draw_distance = kPortraitFar;
  Camera3D cam;
  cam.z = kPortraitHeight;
  cam.h_dir = kPortraitAngle;
  cam.dist = kPortraitDistance;
  portrait_view->set_camera(&cam);
  portrait_view->set_scene(portrait_scene);
  // Slot 0 means no actor, which body_actor() and head_actor() report as null.
  body_slot = head_slot = 0;
}

// The view holds the scene given to it by set_scene(), so it goes before the scene. Each pointer
// is nulled, which makes a second call harmless and lets the actor getters return null even if a
// slot number is left over.
void CustomIn::free_portrait() {
  delete actors;
  actors = nullptr;
  if (portrait_view) portrait_view->deinit();
  delete portrait_view;
  portrait_view = nullptr;
  if (portrait_scene) portrait_scene->deinit();
  delete portrait_scene;
  portrait_scene = nullptr;
}

Actor* CustomIn::body_actor() const { return actors && body_slot ? (*actors)[body_slot] : nullptr; }
Actor* CustomIn::head_actor() const { return actors && head_slot ? (*actors)[head_slot] : nullptr; }

// The head goes first because its node may hang on a bone of the body; it is detached while that
// body still exists. Each actor leaves the scene before the list gives up its slot.
void CustomIn::remove_portrait_actors() {
  if (Actor* head = head_actor()) {
    if (TransformNode* n = head->get_node()) n->detach();
    if (portrait_scene) portrait_scene->remove_actor(head);
    actors->remove(head_slot);
  }
  head_slot = 0;
  if (Actor* body = body_actor()) {
    if (portrait_scene) portrait_scene->remove_actor(body);
    actors->remove(body_slot);
  }
  body_slot = 0;
}

void CustomIn::clear_portrait() {
  remove_portrait_actors();
  if (portrait_scene) portrait_scene->clear(nullptr);
}

// Run when a guest is picked from the list. Back and next call just build_portrait(), which swaps
// the actors and keeps this scene and its light.
void CustomIn::setup_portrait_scene() {
  if (!portrait_scene) return;
  portrait_scene->clear(kPortraitBounds);
  if (Light3D* light = portrait_scene->add_light()) {
    light->set_type(Light3D::kAmbient);
    light->intensity = 1.0f;
    light->color = ColorRGBA(255, 255, 255, 255);
    light->switch_on();
  }
}

// Adds a model to the actor list and prepares its materials, returning the slot, or 0 if there is
// no actor. It does not put the actor in the scene; build_portrait() does that once the actor is
// set up.
i32 CustomIn::add_portrait_actor(Texture* tex1, Texture* tex2, ActorDef* model, ActorOwner* owner, i32 owner_type) {
  const i32 slot = actors->add(model);
  Actor* a = (*actors)[slot];
  if (!a) return 0;
  a->set_draw_callback(&BaseView::preview_item_callback);
  a->owner = owner;
  // The type is written into the owner record itself, so it stays there after this portrait is
  // gone.
  if (owner) owner->type_word = owner_type;
  for (i32 m = 0; a->plane && m < a->plane->material_count; ++m) {
    PlaneMaterial& mat = a->plane->materials[m];
    mat.diffuse = ColorRGBA(255, 255, 255, 255);
    // The portrait's one light is ambient: a black ambient colour would
    // draw the figure as a black silhouette.
    mat.ambient = ColorRGBA(255, 255, 255, 255);
    mat.power = 0;
  }
  dress_portrait(a->plane, tex1);
  dress_portrait(a->plane, tex2);
  return slot;
}

// Replaces the shown figure with that of the current guest. The old actors go first, so a guest
// whose model can't be found leaves the portrait empty instead of showing the previous one.
void CustomIn::build_portrait() {
  UnitCustomer* c = shown();
  if (!c || !actors || !portrait_scene) return;
  remove_portrait_actors();
  const UnitLook& look = c->f.look;
  ModelUniqueInfo* unique = look.unique_model ? model_res.get_unique(look.unique_model) : nullptr;
  // A look that names a unique model never falls back to a body, even when the unique lookup
  // fails.
  ModelBodyInfo* body = look.unique_model ? nullptr : model_res.get_body(look.model);
  ModelRecord* record = unique ? static_cast<ModelRecord*>(unique) : body;
  ActorDef* figure = unique ? unique->get_model() : body ? body->get_model() : nullptr;
  if (!figure) return;
  Texture* tex1 = look_texture(look.random_texture_1);
  Texture* tex2 = look_texture(look.random_texture_2);
  body_slot = add_portrait_actor(tex1, tex2, figure, record, kPortraitBodyOwner);
  Actor* a = body_actor();
  if (!a) return;
  // An actor without animations of its own borrows the set of its model class. Sets count from 1,
  // so 0 and numbers beyond the table are refused.
  if (!a->anim_def)
    if (const ModelClassInfo* mc = model_res.get_model_class(record->model_class);
        mc && mc->anim_set > 0 && mc->anim_set <= animation_res.count())
      a->anim_def = animation_res(mc->anim_set);
  if (a->anim_def) {
    const bool male = Unit::gender_of_model_class(record->model_class) == 1;
    const i32 order = unique ? kUniqueClip : male ? kBodyClipMale : kBodyClipFemale;
    const char* clip_name = animation_res.get_order_anim_name(order, a->owner_type(), a, a->anim_def);
    u16 number = 0, sub = 0;
    a->anim_def->find_animation(number, sub, clip_name, u8(a->owner_type()), a);
    const AnimClip* clip = a->anim_def->get_animation(number, sub);
    // The length is truncated to whole units, so 37.8 gives random(37). A missing clip or one
    // shorter than 1 starts at 0, and random() is not called with an empty range.
    const i32 span = clip ? i32(std::trunc(clip->get_duration())) : 0;
    a->play_animation(a->anim_def, clip_name, span > 0 ? u32(misc.random(span)) : 0, 1, 0, 0);
  }
  portrait_scene->add_actor(a);
  a->set_highlight(1);
  // The camera's height frames people taller than it; a shorter figure
  // (the demo's people) would stand below the view: aimed at its middle.
  BoundSphere bounds;
  a->get_bounding_sphere(bounds, 1);
  Camera3D cam;
  // Reading the camera back keeps the angle and distance set in make_portrait(); only the height
  // changes.
  portrait_view->get_camera(&cam);
  // A sphere centred at 40 with radius 45 reaches 85, above 72, so the camera stays at 72. One
  // centred at 25 with radius 30 reaches 55, so the camera drops to 25.
  cam.z = bounds.center.z + bounds.radius >= kPortraitHeight ? kPortraitHeight : bounds.center.z;
  portrait_view->set_camera(&cam);

  // The head is optional: with model_set 0 or no head model the figure added above stays as it is.
  ModelHeadInfo* head = look.model_set ? model_res.get_head(look.model_set) : nullptr;
  ActorDef* head_model = head ? head->get_model() : nullptr;
  if (!head_model) return;
  head_slot = add_portrait_actor(nullptr, nullptr, head_model, head, kOwnerModelSet);
  Actor* h = head_actor();
  if (!h) return;
  portrait_scene->add_actor(h);
  h->set_highlight(1);
  TransformNode* bone = CityView::head_bone(*a);
  // Hung on the body's head bone, the head moves with the playing clip. This link is what
  // remove_portrait_actors() undoes first.
  if (bone && h->get_node()) h->get_node()->set_parent(bone);
  if (head->unit_kind == 2)
    h->set_position_xyz(1.0f, 0.0f, 0.0f);
  else
    h->set_position_xyz(-0.3f, 0.0f, 0.0f);
}

void CustomIn::render_portrait() {
  // Draws nothing while the panel is blocked or before make_portrait() has created the view.
  if (blocked() || !portrait_view) return;
  if (portrait_view->is_ready()) portrait_view->render(1);
}
