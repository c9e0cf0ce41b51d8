// The customer dialogue's two speaking figures: each a body with its head
// (or one unique model) posed in a scene of its own under one white ambient
// light, rendered into the frame at the left of its box after the panels'
// 2D passes.
#include <algorithm>
#include <new>

#include "app/sys.h"
#include "app/vga_buf.h"
#include "core/camera3d.h"
#include "core/err.h"
#include "game/tables/game_play_const.h"
#include "game/tables/model_res.h"
#include "gfx/texture_manager.h"
#include "gfx/transform_node.h"
#include "mesh/actor.h"
#include "mesh/anim_def.h"
#include "mesh/bone_tree.h"
#include "mesh/model_set.h"
#include "mesh/plane.h"
#include "play/panels/people/cust4_dlg.h"
#include "scene/light3d.h"
#include "scene/scene.h"
#include "scene/view3d.h"
#include "ui/panel_actor_list.h"
#include "view/base_view.h"
#include "view/view_owners.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"

namespace {

constexpr float kSpeakerZoom = 8.0f, kSpeakerFar = 16392.0f;
constexpr float kSpeakerLookZ = 72.0f, kSpeakerAngle = 20.5f, kSpeakerDistance = 25.0f;
constexpr float kSpeakerAboveShoulders = 2.0f;
constexpr float kSpeakerBounds[6] = {-10, -10, -1000, 50000, 50000, 3000};
// The body record's owner type: its clip runs on the real-time clock.
constexpr i32 kSpeakerOwner = -1;
constexpr i32 kSpeakerNoBone = -999;
// The pose: the order table's codes of the move and the three seats.
constexpr i32 kUniqueMale = 3, kUniqueFemale = 4, kBodyMale = 5, kBodyFemale = 6;

Unit* speaker_unit(i32 recno) {
  if (recno < 1 || recno > unit_array.size() || unit_array.is_deleted(recno)) return nullptr;
  return unit_array[recno];
}

// Lit by the white ambient alone, without highlights.
void flatten_materials(Actor& a) {
  Plane* p = a.plane;
  for (i32 m = 0; p && m < p->material_count; ++m) {
    p->materials[m].ambient = ColorRGBA(255, 255, 255, 255);
    p->materials[m].specular = ColorRGBA(0, 0, 0, 0);
    p->materials[m].power = 0.0f;
  }
}

// The texture on stage 0 of every textured material of the mesh; true
// when one changed.
bool retexture(Plane* p, Texture* t) {
  bool changed = false;
  for (i32 m = 0; p && t && m < p->material_count; ++m)
    if (p->materials[m].textures[0]) {
      p->materials[m].set_texture(0, t);
      changed = true;
    }
  return changed;
}

// Node `index` of the body's skeleton, null outside it.
TransformNode* speaker_bone(const Actor& body, i32 index) {
  TransformNode* nodes = body.multi_part ? body.shared_nodes[0] : body.plane ? body.plane->bones : nullptr;
  const i32 count = body.multi_part ? body.bone_count : body.plane ? body.plane->node_count : 0;
  return nodes && index >= 0 && index < count ? &nodes[index] : nullptr;
}

// The camera looks at the head of a full-size person from close by; a
// shorter body (the demo's people reach about 62) would leave only the wall
// in view, so the look-at drops to just above its shoulders.
void aim_at_head(View3D& view, const Actor& body) {
  BoundSphere bounds;
  body.get_bounding_sphere(bounds, 1);
  Camera3D cam;
  view.get_camera(&cam);
  cam.z = std::min(kSpeakerLookZ, bounds.center.z + bounds.radius + kSpeakerAboveShoulders);
  view.set_camera(&cam);
}

i32 add_speaker_actor(PanelActorList& list, ActorDef* model, ActorOwner* owner, i32 owner_type) {
  const i32 slot = list.add(model);
  Actor* a = list[slot];
  if (!a) return 0;
  a->set_draw_callback(&BaseView::preview_item_callback);
  a->owner = owner;
  if (owner) owner->type_word = owner_type;
  flatten_materials(*a);
  return slot;
}

}  // namespace

Actor* Cust4Dlg::Figure::body_actor() const { return actors && body ? (*actors)[body] : nullptr; }
Actor* Cust4Dlg::Figure::head_actor() const { return actors && head ? (*actors)[head] : nullptr; }

void Cust4Dlg::make_figure(Figure& f) {
  if (f.view) return;
  f.scene.init();
  f.view = new (std::nothrow) View3D;
  f.actors = new (std::nothrow) PanelActorList;
  if (!f.view || !f.actors) err.out_of_memory();
  f.view->init();
  f.actors->init();
  f.view->set_clear(0, 1, 0);
  f.view->set_projection(kSpeakerZoom, kSpeakerFar, kSpeakerFar);
  // The owner record fades beyond the view's draw distance: the whole depth.
  f.view->default_draw_distance = kSpeakerFar;
  Camera3D cam;
  cam.z = kSpeakerLookZ;
  cam.h_dir = kSpeakerAngle;
  cam.dist = kSpeakerDistance;
  f.view->set_camera(&cam);
  f.view->set_scene(&f.scene);
  f.body = f.head = 0;
}

void Cust4Dlg::clear_figure(Figure& f) {
  if (Actor* head = f.head_actor()) {
    if (TransformNode* n = head->get_node()) n->detach();
    f.scene.remove_actor(head);
    f.actors->remove(f.head);
  }
  f.head = 0;
  if (Actor* body = f.body_actor()) {
    f.scene.remove_actor(body);
    f.actors->remove(f.body);
  }
  f.body = 0;
}

void Cust4Dlg::free_figure(Figure& f) {
  clear_figure(f);
  f.scene.deinit();
  delete f.actors;
  f.actors = nullptr;
  if (f.view) f.view->deinit();
  delete f.view;
  f.view = nullptr;
}

void Cust4Dlg::place_figure(Figure& f, const Box& b) {
  if (f.view) f.view->set_viewport(&back_buffer, &depth_buffer, b.x + 13, b.y + 29, b.x + 81, b.y + 98);
}

void Cust4Dlg::set_preview_lights() {
  for (Figure* f : {&customer_figure, &chef_figure}) {
    f->scene.clear(kSpeakerBounds);
    if (Light3D* light = f->scene.add_light()) {
      light->set_type(Light3D::kAmbient);
      light->intensity = 1.0f;
      light->color = ColorRGBA(255, 255, 255, 255);
      light->switch_on();
    }
  }
}

void Cust4Dlg::remove_preview_actors() {
  for (Figure* f : {&customer_figure, &chef_figure}) {
    clear_figure(*f);
    f->scene.clear(nullptr);
  }
}

void Cust4Dlg::set_customer_preview(i32 unit_recno) {
  Unit* u = speaker_unit(unit_recno);
  if (u && u->as_customer()) build_figure(customer_figure, *u, false);
}

void Cust4Dlg::set_chef_preview() {
  // A record that is no chef (any more) gets no figure.
  if (UnitChef* chef = speaking_chef()) build_figure(chef_figure, *chef, true);
}

void Cust4Dlg::build_figure(Figure& f, Unit& unit, bool chef) {
  if (!f.actors) return;
  clear_figure(f);
  const UnitLook& look = unit.f.look;
  const bool unique_model = chef ? unit.is_chef_with_unique_model() : unit.has_unique_model();
  ModelUniqueInfo* unique = unique_model ? model_res.get_unique(look.unique_model) : nullptr;
  ModelBodyInfo* body = unique_model ? nullptr : model_res.get_body(look.model);
  ActorDef* model = unique ? unique->get_model() : body ? body->get_model() : nullptr;
  if (!model) return;
  ModelRecord* record = unique ? static_cast<ModelRecord*>(unique) : body;
  f.body = add_speaker_actor(*f.actors, model, record, kSpeakerOwner);
  Actor* a = f.body_actor();
  if (!a) return;

  if (!chef) {
    if (ModelTexInfo* t = look.random_texture_1 ? model_res.get_texture(look.random_texture_1) : nullptr)
      if (Texture* named = texture_manager.get_texture(t->file_name, TextureManager::kKind2D, 0, 0)) {
        // The materials keep their own references.
        retexture(a->plane, named);
        texture_manager.release_texture(named);
      }
    if (ModelTexInfo* t = look.random_texture_2 ? model_res.get_texture(look.random_texture_2) : nullptr)
      if (Texture* own = t->get_texture()) {
        if (retexture(a->plane, own)) a->plane->invalidate(Plane::kChangedVertices);
        for (Plane* part : a->part_planes)
          if (retexture(part, own)) part->invalidate(Plane::kChangedVertices);
      }
  }

  // The pose loops; the unit's own record of its last clip stays as the
  // world left it, so its actor in the view is not restarted.
  const bool male = unit.get_gender() == 1;
  const i32 order = unique ? (male ? kUniqueMale : kUniqueFemale) : (male ? kBodyMale : kBodyFemale);
  const i32 last_action = unit.f.last_action, prev_action = unit.f.prev_action;
  unit.play_order_anim(order, chef ? sys.last_ms : 0, 0, 1.0f, a);
  a->anim_loop = 1;
  unit.f.last_action = last_action, unit.f.prev_action = prev_action;
  f.scene.add_actor(a);
  a->set_highlight(1);
  aim_at_head(*f.view, *a);

  if ((chef && unique_model) || !look.model_set) return;
  ModelHeadInfo* head = model_res.get_head(look.model_set);
  ActorDef* head_model = head ? head->get_model() : nullptr;
  if (!head_model) return;
  f.head = add_speaker_actor(*f.actors, head_model, head, kOwnerModelSet);
  Actor* h = f.head_actor();
  if (!h) return;
  f.scene.add_actor(h);
  h->set_highlight(1);
  // The bones the mesh itself hangs things from (an animation set may
  // order its own otherwise).
  const BoneTree* tree = model->model ? model->model->bones : nullptr;
  i32 bone = tree ? tree->find_bone(1) : kSpeakerNoBone;
  if (bone == kSpeakerNoBone) bone = chef ? chhb : cuhb;
  TransformNode* parent = speaker_bone(*a, bone);
  if (parent && h->get_node()) h->get_node()->set_parent(parent);
  if (head->source == kUserModel)
    h->set_position_xyz(1.0f, 0.0f, 0.0f);
  else if (!chef)
    h->set_position_xyz(-0.3f, 0.0f, 0.0f);
}

void Cust4Dlg::render_previews() {
  if (!is_visible()) return;
  for (Figure* f : {&customer_figure, &chef_figure}) render_figure(*f);
}

void Cust4Dlg::render_figure(Figure& f) {
  if (!f.view || !f.view->is_ready()) return;
  // The head hangs from a bone: the body is posed before either draws.
  Actor* head = f.head_actor();
  if (Actor* body = head ? f.body_actor() : nullptr) {
    if (TransformNode* node = head->get_node()) node->invalidate();
    body->prepare_draw(f.view, 1, nullptr, nullptr, nullptr);
  }
  f.view->render(1);
}
