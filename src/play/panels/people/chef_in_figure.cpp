// The staff panel's 3D figure: the person or candidate of the page, a body
// with its head on bone 1 (or a unique figure), idling from a random point
// in a 52 x 76 viewport over the portrait after the interface pass.
#include <cmath>
#include <new>

#include "app/vga_buf.h"
#include "core/camera3d.h"
#include "core/err.h"
#include "core/misc.h"
#include "game/tables/animation_res.h"
#include "game/tables/game_play_const.h"
#include "game/tables/model_res.h"
#include "game/tables/staff_res.h"
#include "gfx/transform_node.h"
#include "mesh/actor.h"
#include "mesh/anim_def.h"
#include "mesh/actor_def.h"
#include "mesh/bone_tree.h"
#include "mesh/model_set.h"
#include "mesh/plane.h"
#include "play/panels/people/chef_in.h"
#include "play/panels/people/chef_in_util.h"
#include "scene/light3d.h"
#include "scene/scene.h"
#include "scene/view3d.h"
#include "ui/panel_actor_list.h"
#include "view/base_view.h"
#include "view/city_view.h"
#include "view/view_owners.h"
#include "world/unit/unit.h"
#include "world/unit/unit_chef.h"

using namespace chefin;

namespace {

constexpr float kFigureZoom = 8.0f, kFigureFar = 16392.0f;
constexpr float kFigureHeight = 72.0f, kFigureAngle = 20.5f, kFigureDistance = 35.0f;
// The body record's owner type: its clip runs on the real-time clock.
constexpr i32 kFigureOwner = -1;
constexpr float kFigureBounds[6] = {-10, -10, -1000, 50000, 50000, 3000};
// Idle clips of the basic order table: body 5 (men) or 6, unique 3 or 4.
constexpr i32 kBodyIdleMale = 5, kBodyIdleFemale = 6, kUniqueIdleMale = 3, kUniqueIdleFemale = 4;

// The portrait's one light is ambient: a black ambient colour would draw
// the figure as a black silhouette.
void reset_materials(Actor& a) {
  Plane* p = a.plane;
  for (i32 m = 0; p && m < p->material_count; ++m) {
    p->materials[m].diffuse = ColorRGBA(255, 255, 255, 255);
    p->materials[m].ambient = ColorRGBA(255, 255, 255, 255);
    p->materials[m].specular = ColorRGBA(0, 0, 0, 0);
  }
}

// The node of bone `index` of the body, null outside its skeleton.
TransformNode* body_bone(const Actor& body, i32 index) {
  TransformNode* nodes = body.multi_part ? body.shared_nodes[0] : body.plane ? body.plane->bones : nullptr;
  const i32 count = body.multi_part ? body.bone_count : body.plane ? body.plane->node_count : 0;
  return nodes && index >= 0 && index < count ? &nodes[index] : nullptr;
}

}  // namespace

void ChefIn::make_preview() {
  preview_scene = new (std::nothrow) Scene;
  preview_view = new (std::nothrow) View3D;
  preview_actors = new (std::nothrow) PanelActorList;
  if (!preview_scene || !preview_view || !preview_actors) err.out_of_memory();
  preview_scene->init();
  preview_actors->init();
  preview_view->init();
  preview_view->set_viewport(&back_buffer, &depth_buffer, 26, 130, 78, 206);
  preview_view->set_projection(kFigureZoom, kFigureFar, kFigureFar);
  preview_view->set_clear(0, 1, 0);
  // The figure's owner is its model record, which fades beyond the view's
  // draw distance: the whole depth of the view.
  preview_view->default_draw_distance = kFigureFar;
  Camera3D cam;
  cam.z = kFigureHeight;
  cam.h_dir = kFigureAngle;
  cam.dist = kFigureDistance;
  preview_view->set_camera(&cam);
  preview_view->set_scene(preview_scene);
  preview_body = preview_head = 0;
}

void ChefIn::free_preview() {
  clear_preview();
  delete preview_actors;
  preview_actors = nullptr;
  if (preview_view) preview_view->deinit();
  delete preview_view;
  preview_view = nullptr;
  if (preview_scene) preview_scene->deinit();
  delete preview_scene;
  preview_scene = nullptr;
}

Actor* ChefIn::preview_body_actor() const {
  return preview_actors && preview_body ? (*preview_actors)[preview_body] : nullptr;
}

Actor* ChefIn::preview_head_actor() const {
  return preview_actors && preview_head ? (*preview_actors)[preview_head] : nullptr;
}

void ChefIn::remove_preview_actors() {
  if (Actor* head = preview_head_actor()) {
    if (TransformNode* n = head->get_node()) n->detach();
    if (preview_scene) preview_scene->remove_actor(head);
    preview_actors->remove(preview_head);
  }
  preview_head = 0;
  if (Actor* body = preview_body_actor()) {
    if (preview_scene) preview_scene->remove_actor(body);
    preview_actors->remove(preview_body);
  }
  preview_body = 0;
}

void ChefIn::clear_preview() {
  remove_preview_actors();
  if (preview_scene) preview_scene->clear(nullptr);
}

void ChefIn::setup_preview_scene() {
  clear_preview();
  if (!preview_scene) return;
  preview_scene->clear(kFigureBounds);
  if (Light3D* light = preview_scene->add_light()) {
    light->set_type(Light3D::kAmbient);
    light->intensity = 1.0f;
    light->color = ColorRGBA(255, 255, 255, 255);
    light->switch_on();
  }
}

i32 ChefIn::add_preview_actor(ActorDef* model, ActorOwner* owner, i32 owner_type) {
  const i32 slot = preview_actors->add(model);
  Actor* a = (*preview_actors)[slot];
  if (!a) return 0;
  a->set_draw_callback(&BaseView::preview_item_callback);
  a->owner = owner;
  if (owner) owner->type_word = owner_type;
  reset_materials(*a);
  return slot;
}

void ChefIn::refresh_preview() {
  if (tab == TAB_LIST || !preview_actors || !preview_scene) return;
  city_view.stop_following_unit(0);
  following = 0;
  remove_preview_actors();

  ModelUniqueInfo* unique = nullptr;
  ModelBodyInfo* body = nullptr;
  ModelHeadInfo* head = nullptr;
  const bool chef_tab = tab == TAB_CHEF;
  if (view == VIEW_HIRE) {
    const bool pending = chef_tab ? cand_chef_pending : cand_staff_pending;
    const StaffInfo* r = pending ? nullptr : staff_res[chef_tab ? cand_chef : cand_staff];
    if (r && chef_tab && r->head == 0) {
      unique = model_res.get_unique(r->body);
    } else if (r) {
      body = model_res.get_body(r->body);
      if (r->head != 0) head = model_res.get_head(r->head);
    }
  } else if (chef_tab) {
    if (UnitChef* ch = sel_chef > 0 ? chef_at(sel_chef) : nullptr) {
      if (ch->is_chef_with_unique_model()) {
        unique = model_res.get_unique(ch->f.look.unique_model);
      } else {
        body = model_res.get_body(ch->f.look.model);
        head = model_res.get_head(ch->f.look.model_set);
      }
    }
  } else if (Unit* u = sel_staff > 0 ? unit_at(sel_staff) : nullptr) {
    body = model_res.get_body(u->f.look.model);
    if (u->f.look.model_set != 0) head = model_res.get_head(u->f.look.model_set);
  }

  ActorDef* figure = unique ? unique->get_model() : body ? body->get_model() : nullptr;
  if (!figure) return;
  ModelRecord* record = unique ? static_cast<ModelRecord*>(unique) : body;
  preview_body = add_preview_actor(figure, record, kFigureOwner);
  Actor* a = preview_body_actor();
  if (!a) return;
  if (!a->anim_def)
    if (const ModelClassInfo* mc = model_res.get_model_class(record->model_class);
        mc && mc->anim_set > 0 && mc->anim_set <= animation_res.count())
      a->anim_def = animation_res(mc->anim_set);
  if (a->anim_def) {
    const bool male = Unit::gender_of_model_class(record->model_class) == 1;
    const i32 order = unique ? (male ? kUniqueIdleMale : kUniqueIdleFemale) : (male ? kBodyIdleMale : kBodyIdleFemale);
    const char* clip_name = animation_res.get_order_anim_name(order, a->owner_type(), a, a->anim_def);
    u16 number = 0, sub = 0;
    a->anim_def->find_animation(number, sub, clip_name, u8(a->owner_type()), a);
    const AnimClip* clip = a->anim_def->get_animation(number, sub);
    const i32 span = clip ? i32(std::trunc(clip->get_duration())) : 0;
    // Each refresh starts the idle somewhere else in its loop.
    const u32 start = span > 0 ? u32(misc.random(span)) : 0;
    a->play_animation(a->anim_def, clip_name, start, 1, 0, 0);
  }
  preview_scene->add_actor(a);
  a->set_highlight(1);
  aim_at_figure(*a, nullptr);

  ActorDef* head_model = head ? head->get_model() : nullptr;
  if (!head_model) return;
  preview_head = add_preview_actor(head_model, head, kOwnerModelSet);
  Actor* h = preview_head_actor();
  if (!h) return;
  preview_scene->add_actor(h);
  h->set_highlight(1);
  // Bone 1 holds the head; without it the table's fallback bone, and a
  // bone outside the skeleton leaves the head at the body's origin. The
  // bone is looked up in the body model's own tree, whose order its nodes
  // follow: an animation set may order the same bones otherwise.
  const BoneTree* tree = figure->model ? figure->model->bones : nullptr;
  i32 bone = tree ? tree->find_bone(1) : -999;
  if (bone == -999) bone = chef_tab ? chhb : cuhb;
  TransformNode* parent = body_bone(*a, bone);
  if (parent && h->get_node()) h->get_node()->set_parent(parent);
  if (head->source == kUserModel) h->set_position_xyz(1.0f, 0.0f, 0.0f);
  aim_at_figure(*a, h);
}

void ChefIn::aim_at_figure(const Actor& figure, const Actor* head) {
  // The camera's height frames people taller than it; a shorter figure
  // (the demo's people) would stand below the view, so it is aimed at the
  // figure's middle instead. A head on top counts to the figure's height.
  BoundSphere bounds;
  figure.get_bounding_sphere(bounds, 1);
  if (head) {
    BoundSphere top;
    head->get_bounding_sphere(top, 1);
    bounds.radius += top.radius;
  }
  Camera3D cam;
  preview_view->get_camera(&cam);
  cam.z = bounds.center.z + bounds.radius >= kFigureHeight ? kFigureHeight : bounds.center.z;
  preview_view->set_camera(&cam);
}

void ChefIn::render_preview() {
  if (tutorial_blocks() || !preview_view) return;
  if (preview_view->is_ready()) preview_view->render(1);
}
