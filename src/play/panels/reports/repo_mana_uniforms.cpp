// The management page's uniforms section: for the selected restaurant the
// uniform of its receptionists, captains, waiters and kitchen porters,
// stepped through with arrows over the uniforms of its cuisine, each kind
// shown as a small idling figure whose gender the two radios choose.
#include <cmath>
#include <new>

#include "app/sys.h"
#include "app/interface_texts.h"
#include "app/vga_buf.h"
#include "core/camera3d.h"
#include "core/err.h"
#include "core/heap_array.h"
#include "core/misc.h"
#include "game/tables/animation_res.h"
#include "game/tables/game_play_const.h"
#include "game/tables/model_res.h"
#include "game/tables/uniform_res.h"
#include "gfx/transform_node.h"
#include "mesh/actor.h"
#include "mesh/anim_def.h"
#include "mesh/actor_def.h"
#include "mesh/bone_tree.h"
#include "mesh/model_set.h"
#include "mesh/plane.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/reports/repo_in.h"
#include "play/panels/reports/repo_mana.h"
#include "play/panels/reports/repo_mana_uniforms.h"
#include "scene/light3d.h"
#include "scene/view3d.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "ui/panel_actor_list.h"
#include "view/base_view.h"
#include "view/view_owners.h"
#include "world/firm/firm.h"
#include "world/firm/group.h"
#include "world/unit/unit_types.h"

namespace {

using menus::kBlack;
using menus::kWhite;

constexpr float kUniformSceneBounds[6] = {-10, -10, -1000, 50000, 50000, 3000};
// The body record's type word: its clip runs on the real-time clock.
constexpr i32 kUniformBodyOwner = -1;
// The kind whose order table names the idle clips.
constexpr i32 kUniformClipKind = 10;
// Compared with the answer of find_bone and also used when the body has no bone tree, so both
// cases reach the same fallback in set_look. Being negative, it can never pass the index test of
// uniform_body_bone.
constexpr i32 kUniformNoBone = -999;

// The figure stands in one ambient light: the colour that light takes is
// the material's own, so that each uniform keeps its cloth.
void uniform_reset_materials(Actor& a) {
  // Ambient must take the diffuse colour before diffuse is overwritten with white. A second run on
  // the same material would copy that white and lose the cloth colour. An actor without a plane is
  // left as it is.
  Plane* p = a.plane;
  for (i32 m = 0; p && m < p->material_count; ++m) {
    PlaneMaterial& mat = p->materials[m];
    mat.ambient = mat.diffuse;
    mat.ambient.a = 255;
    mat.diffuse = ColorRGBA(255, 255, 255, 255);
    mat.specular = ColorRGBA(0, 0, 0, 0);
  }
}

// The node of the body's bone, null outside its skeleton.
TransformNode* uniform_body_bone(const Actor& body, i32 index) {
  // A multi-part body keeps its nodes and their count on the actor, a single one on its plane.
  // Node array and count must come from the same source, or the index test would guard the wrong
  // array.
  TransformNode* nodes = body.multi_part ? body.shared_nodes[0] : body.plane ? body.plane->bones : nullptr;
  const i32 count = body.multi_part ? body.bone_count : body.plane ? body.plane->node_count : 0;
  return nodes && index >= 0 && index < count ? &nodes[index] : nullptr;
}

// Checks the id before indexing, so callers can pass 0 or a stale id and test for null.
const UniformInfo* uniform_record(i32 id) { return uniform_res.has_id(id) ? &uniform_res[id] : nullptr; }

}  // namespace

// ---- the preview -----------------------------------------------------------------------

UniformPreview::UniformPreview(i16 px1, i16 py1, i16 px2, i16 py2, i16 kind)
    : x1(px1), y1(py1), x2(px2), y2(py2), staff_kind(kind) {
  scene.init();
  view_.reset(new (std::nothrow) View3D);
  actors_.reset(new (std::nothrow) PanelActorList);
  // The nothrow form of new returns null on failure, so both results are tested here before their
  // first use.
  if (!view_ || !actors_) err.out_of_memory();
  view_->init();
  view_->set_clear(0, 1, 0);
  actors_->init();
  view_->set_viewport(&back_buffer, &depth_buffer, x1, y1, x2, y2);
  view_->set_projection(kZoom, kFar, kFar);
  // The figure's owner is its model record, which fades beyond the view's
  // draw distance: the whole depth of the view.
  view_->default_draw_distance = kFar;
  // The view is given the address of the member scene, so the scene must outlive it; the
  // destructor keeps that order.
  view_->set_scene(&scene);
  Camera3D cam;
  cam.z = kLookAtZ;
  cam.h_dir = kAngle;
  cam.dist = kDistance;
  view_->set_camera(&cam);
}

// The figure comes down first, while the actor list and the scene still exist. The list is cleared
// again because clear() does nothing when the scene was not prepared. The view goes before the
// scene it was given.
UniformPreview::~UniformPreview() {
  clear();
  actors_->clear();
  actors_.reset();
  view_->deinit();
  view_.reset();
  scene.deinit();
}

// Slot 0 means no actor and is answered with null without asking the list.
Actor* UniformPreview::body_actor() const { return body_ ? (*actors_)[body_] : nullptr; }
Actor* UniformPreview::head_actor() const { return head_ ? (*actors_)[head_] : nullptr; }

void UniformPreview::prepare_scene() {
  // The flag makes repeated calls harmless: without it, a later call would empty a scene that
  // already holds the figure. Only clear() resets it.
  if (scene_ready) return;
  scene.clear(kUniformSceneBounds);
  if (Light3D* light = scene.add_light()) {
    light->set_type(Light3D::kAmbient);
    light->intensity = 1.0f;
    // White light at full intensity leaves the ambient colour set by uniform_reset_materials
    // unchanged.
    light->color = ColorRGBA(255, 255, 255, 255);
    light->switch_on();
  }
  scene_ready = 1;
}

// Callers remove the head before the body, because the head's node hangs on a bone of the body.
void UniformPreview::remove_actor(i32& slot) {
  if (Actor* a = slot ? (*actors_)[slot] : nullptr) {
    // The node leaves its parent before the actor is dropped from the scene and the list, so no
    // skeleton keeps a link to a removed actor.
    if (TransformNode* n = a->get_node()) n->detach();
    scene.remove_actor(a);
    actors_->remove(slot);
  }
  // Zeroed even when the list had no actor there, so a stale slot is not used again.
  slot = 0;
}

void UniformPreview::clear() {
  // Figures are removed only from a prepared scene, so prepare_scene has to run before set_look
  // puts one in.
  if (!scene_ready) return;
  remove_actor(head_);
  remove_actor(body_);
  scene.clear(nullptr);
  scene_ready = 0;
}

void UniformPreview::render() {
  if (view_->is_ready()) view_->render(1);
}

// Besides choosing, this stores the new uniform and gender in the preview, even when no body is
// found and the look comes back empty. The caller can therefore ask again with uniform 0 and the
// other gender. A missing figure counts as a change.
UnitLook UniformPreview::choose_look(i16 u, u8 g) {
  bool body_change = !body_actor(), head_change = !head_actor();
  if (u != 0 && u != uniform) uniform = u, body_change = true;
  if (g != 0 && g != gender) gender = g, head_change = true;
  // The idle order is drawn anew only together with the head: random(2) adds 0 or 1, so a man gets
  // 1 or 2 and a woman 4 or 5.
  if (head_change) idle_order = i16((gender == 1 ? 1 : 4) + misc.random(2));
  i16 body = 0;
  if (!body_change && !head_change) {
    const Actor* a = body_actor();
    // The owner of the body actor is the body record add_actor gave it, so the shown model can be
    // read back from there.
    body = a && a->owner ? static_cast<const ModelBodyInfo*>(a->owner)->id : 0;
  } else if (const UniformInfo* r = uniform_record(uniform)) {
    // Reached on a change of gender as well as of uniform, since the body differs between the
    // genders.
    body = r->find_model_for_gender(gender);
  }
  UnitLook look;
  const ModelBodyInfo* b = model_res.get_body(body);
  if (!b) return look;
  look.model = u16(body);
  if (head_change) {
    // The heads of the body's class and kind, from the last; a body without
    // one stands without a head.
    HeapArray<i16> heads(8, "UniformPreview");
    for (i32 i = model_res.head_count(); i >= 1; --i) {
      const ModelHeadInfo* h = model_res.get_head(i);
      if (h->model_class == b->model_class && h->unit_kind == b->unit_kind) heads.push_back(i16(i));
    }
    if (heads.size() > 0) look.model_set = u16(heads[misc.random(heads.size())]);
  } else if (const Actor* h = head_actor(); h && h->owner) {
    // The head stays the same person when only the uniform changes.
    look.model_set = u16(static_cast<const ModelHeadInfo*>(h->owner)->id);
  }
  return look;
}

// Returns the slot, or 0 when the list gave no actor.
i32 UniformPreview::add_actor(ActorDef* model, ActorOwner* record, i32 type_word) {
  const i32 slot = actors_->add(model);
  Actor* a = (*actors_)[slot];
  if (!a) return 0;
  a->set_draw_callback(&BaseView::preview_item_callback);
  // The actor points at the table record itself, not at a copy. choose_look casts this pointer
  // back to a body or a head record, so each slot must keep the kind of record it was made with.
  a->owner = record;
  record->type_word = type_word;
  uniform_reset_materials(*a);
  return slot;
}

// Takes the old figure down, then builds body and head in that order, because the head needs a
// bone of the new body. A look without a body model leaves the preview empty; one without a head
// model leaves the body standing alone.
void UniformPreview::set_look(UnitLook look) {
  remove_actor(head_);
  ModelHeadInfo* head = model_res.get_head(look.model_set);
  ActorDef* head_model = head ? head->get_model() : nullptr;
  // A rebuilt body goes on from where the replaced one was in its clip.
  i64 kept_time = -1;
  // Read before remove_actor, after which the old actor may no longer be used.
  if (const Actor* old = body_actor()) kept_time = old->anim_start;
  remove_actor(body_);
  ModelBodyInfo* body = model_res.get_body(look.model);
  ActorDef* body_model = body ? body->get_model() : nullptr;
  if (!body_model) return;

  body_ = add_actor(body_model, body, kUniformBodyOwner);
  Actor* a = body_actor();
  if (!a) return;
  // An actor without its own animation set takes the one of its model class. Set numbers count
  // from 1, hence the test on both ends.
  if (!a->anim_def)
    if (const ModelClassInfo* mc = model_res.get_model_class(body->model_class);
        mc && mc->anim_set > 0 && mc->anim_set <= animation_res.count())
      a->anim_def = animation_res(mc->anim_set);
  if (a->anim_def) {
    const char* clip_name = animation_res.get_order_anim_name(idle_order, kUniformClipKind, a, a->anim_def);
    u16 number = 0, sub = 0;
    a->anim_def->find_animation(number, sub, clip_name, u8(a->owner_type()), a);
    const AnimClip* clip = a->anim_def->get_animation(number, sub);
    // A missing clip gives a span of 0, and the start below is then 0 too.
    const i32 span = clip ? i32(std::trunc(clip->get_duration())) : 0;
    // A replaced body keeps its time, while a new one starts at random within the clip: a span of
    // 40 gives 0 to 39.
    const u32 start = kept_time >= 0 ? u32(kept_time) : span > 0 ? u32(misc.random(span)) : 0;
    a->play_animation(a->anim_def, clip_name, start, 1, 0, 0);
  }
  scene.add_actor(a);
  a->set_highlight(1);
  // Its first frame may build the driver's programs: drawn unshown.
  sys.want_unshown_frame();

  if (!head_model) return;
  head_ = add_actor(head_model, head, kOwnerModelSet);
  Actor* h = head_actor();
  if (!h) return;
  scene.add_actor(h);
  h->set_highlight(1);
  // Bone 1 holds the head; without it the table's head bone. A bone
  // outside the body's skeleton attaches nothing. The body model's own
  // tree numbers its nodes; the animation set's may order them otherwise.
  const BoneTree* tree = body_model->model ? body_model->model->bones : nullptr;
  i32 bone = tree ? tree->find_bone(1) : kUniformNoBone;
  if (bone == kUniformNoBone) bone = cuhb;
  TransformNode* parent = uniform_body_bone(*a, bone);
  // As a child of the bone the head follows the idle clip. This link is why remove_actor detaches
  // nodes.
  if (parent && h->get_node()) h->get_node()->set_parent(parent);
}

// ---- the page's section ----------------------------------------------------------------

namespace {

// This order is shared by the previews, the button groups of four and the captions in
// draw_uniforms_text; a change here must be made there too.
constexpr i16 kUniformKinds[RepoMana::kPreviews] = {kUnitReceptionist, kUnitCaptain, kUnitServer, kUnitPorter};

}  // namespace

void RepoMana::make_previews() {
  const i16 ox = x0(), oy = y0();
  for (i32 k = 0; k < kPreviews; ++k) {
    // Each box is 95 wide and starts 125 after the last: the first at 102, the second at 227,
    // which leaves a gap of 30.
    const i16 px1 = i16(ox + 102 + 125 * k), py1 = i16(oy + 122), px2 = i16(px1 + 95), py2 = i16(oy + 317);
    previews[k].reset(new (std::nothrow) UniformPreview(px1, py1, px2, py2, kUniformKinds[k]));
    if (!previews[k]) err.out_of_memory();
    // Kind k owns buttons 4k to 4k + 3: next, previous, male, female. The third kind, k = 2, has 8
    // to 11.
    Button2D* b = &uniform_buttons[4 * k];
    b[0].create(i16(px2 - 10), i16(oy + 340), bitmaps, "r_arrU", "r_arrD", "r_arrO", nullptr, 1, 0, 0, 1, 1, 0, 0, 0);
    b[1].create(i16(px1 - 8), i16(oy + 340), bitmaps, "l_arrU", "l_arrD", "l_arrO", nullptr, 1, 0, 0, 1, 1, 0, 0, 0);
    const u8 male = previews[k]->gender == 1;
    b[2].create(px1, i16(oy + 106), bitmaps, "radioU", "radioD", "radioO", nullptr, 0, male, 0, 1, 1, 0, 0, 0);
    b[3].create(i16((px1 + px2) / 2), i16(oy + 106), bitmaps, "radioU", "radioD", "radioO", nullptr, 0, !male, 0, 1, 1,
                0, 0, 0);
  }
  preview_count = kPreviews;
  previewed = 0;
}

void RepoMana::free_previews() {
  for (auto& p : previews) {
    if (p) p->clear();
    p.reset();
  }
  // With the count at 0 the loops over the previews do nothing, so none of them reaches a freed
  // one.
  preview_count = 0;
  for (Button2D& b : uniform_buttons) b.destroy();
}

// A single firm is known only while one restaurant is selected; for other selections the callers
// get null and leave the figures alone.
Firm* RepoMana::previewed_firm() const {
  return company && report_panel.kind == RepoIn::restaurant_kind ? company->get_firm(report_panel.position) : nullptr;
}

void RepoMana::prepare_previews() {
  for (i32 k = 0; k < preview_count; ++k) previews[k]->prepare_scene();
}

void RepoMana::clear_previews() {
  for (i32 k = 0; k < preview_count; ++k) previews[k]->clear();
}

void RepoMana::render_previews() {
  if (!visible || blocked_by_pause() || section != uniforms) return;
  for (i32 k = 0; k < preview_count; ++k) previews[k]->render();
}

// The figure of the kind's uniform; a uniform without a body for the
// preview's gender shows the other gender.
void RepoMana::show_uniform(i32 k, i16 u) {
  UniformPreview& p = *previews[k];
  // An empty look takes the old figure down and puts nothing in its place.
  if (u == 0) {
    // No uniform of the kind: no figure, not the last restaurant's.
    p.uniform = 0;
    p.set_look(UnitLook());
  } else {
    UnitLook look = p.choose_look(u, 0);
    // The failed call has already stored u, so 0 here means that same uniform. With u = 7 and only
    // a woman's body, the first call for a man comes back empty and this one asks for 7 with
    // gender 2.
    if (!look.model) look = p.choose_look(0, p.gender != 1 ? 1 : 2);
    p.set_look(look);
  }
  // Comes last, because the fallback above may have changed the preview's gender.
  update_gender_buttons(k, u);
}

void RepoMana::refresh_previews() {
  Firm* f = previewed_firm();
  if (!f) return;
  for (i32 k = 0; k < preview_count; ++k) {
    UniformPreview& p = *previews[k];
    const i16 u = i16(f->get_uniform(p.staff_kind));
    // A preview without a body is tried again at each refresh; otherwise the figure is rebuilt
    // only when the firm's uniform differs from the shown one.
    if (!p.body_actor() || p.uniform != u) show_uniform(k, u);
    update_uniform_arrows(k, f->cuisine_class);
  }
}

void RepoMana::update_gender_buttons(i32 k, i16 u) {
  const UniformInfo* r = uniform_record(u);
  // With a body for one gender only there is nothing to choose, so both radios are disabled.
  const bool both = r && r->find_model_for_gender(1) && r->find_model_for_gender(2);
  Button2D* b = &uniform_buttons[4 * k];
  for (i32 i : {2, 3}) {
    if (both)
      b[i].enable();
    else
      b[i].disable();
  }
  // The radios show the figure's gender, also after a forced change.
  const bool male = previews[k]->gender == 1;
  male ? b[2].push() : b[2].pop();
  male ? b[3].pop() : b[3].push();
}

void RepoMana::update_uniform_arrows(i32 k, i32 cuisine) {
  HeapArray<i16> list(8, "RepoMana");
  uniform_res.collect(list, previews[k]->staff_kind, cuisine);
  Button2D* b = &uniform_buttons[4 * k];
  for (i32 i : {0, 1}) {
    // With one uniform or none an arrow would lead nowhere.
    if (list.size() > 1)
      b[i].enable();
    else
      b[i].disable();
  }
}

// Steps round the cuisine's uniforms of the kind and wraps at both ends: in a list of 3, 5, 9,
// next from 9 is 3 and previous from 3 is 9. Returns 0 when the list is empty, which
// uniforms_input takes as no change.
i16 RepoMana::step_uniform(i32 kind, i32 cuisine, i16 from, bool next) {
  HeapArray<i16> list(8, "RepoMana");
  uniform_res.collect(list, kind, cuisine);
  const i32 n = list.size();
  if (n == 0) return 0;
  // Searches from the end, so if an id is listed twice its last place counts.
  for (i32 i = n - 1; i >= 0; --i) {
    if (list[i] != from) continue;
    const i16 candidate = next ? list[i + 1 < n ? i + 1 : 0] : list[i > 0 ? i - 1 : n - 1];
    const UniformInfo* r = uniform_record(candidate);
    if (r && r->unit_kind == kind) return candidate;
  }
  // Reached when the worn uniform is not in the list, or when its neighbour has no valid record of
  // this kind.
  return list[misc.random(n)];
}

void RepoMana::draw_uniforms_back() {
  for (i32 k = 0; k < preview_count; ++k) {
    const UniformPreview& p = *previews[k];
    view_2d.put_frame(i16(p.x1 - 2), i16(p.y1 - 2), i16(p.x2 + 2), i16(p.y2 + 2), "pvR_bk", bitmaps, kWhite);
  }
  for (i32 k = 0; k < preview_count; ++k) {
    const Button2D &next = uniform_buttons[4 * k], &prev = uniform_buttons[4 * k + 1];
    // One bar runs from the left arrow to the right one. It must be painted before the buttons
    // that lie on it.
    view_2d.put_frame(prev.x1, prev.y1, i16(next.x2 - 3), next.y2, "bar_w", bitmaps, kWhite);
  }
  for (Button2D& b : uniform_buttons) b.paint(1);
}

void RepoMana::draw_uniforms_text() {
  const i16 ox = x0(), oy = y0();
  font_verdana_12_bold.put(i16(ox + 72), i16(oy + 74), txt_basic.text_report_196(), kBlack);
  Font2D& font = font_verdana_10_bold;
  // In the order of kUniformKinds, which is why the text numbers are not in sequence.
  const char* captions[kPreviews] = {txt_chefin.text_chefin_68(), txt_chefin.text_chefin_65(),
                                     txt_chefin.text_chefin_66(), txt_chefin.text_chefin_67()};
  const i16 top = i16(oy + 328), bottom = i16(top + font.height(1.0f));
  for (i32 k = 0; k < preview_count; ++k) {
    const Button2D &next = uniform_buttons[4 * k], &prev = uniform_buttons[4 * k + 1];
    // Captions and gender labels stand on the page's light paper: black,
    // where white would not read.
    font.put_centre(prev.x1, top, next.x2, bottom, captions[k], kBlack);
    const Button2D &male = uniform_buttons[4 * k + 2], &female = uniform_buttons[4 * k + 3];
    // The labels go with their radios, so a uniform for one gender shows neither.
    if (male.enabled) font.put(male.x2, male.y1, txt_basic.text_report_197(), kBlack);
    if (female.enabled) font.put(female.x2, female.y1, txt_basic.text_report_198(), kBlack);
  }
}

bool RepoMana::uniforms_input() {
  if (section != uniforms) return false;
  i32 hit = -1;
  // The arrows of the four kinds, then their radios.
  for (i32 k = 0; k < preview_count && hit < 0; ++k)
    for (i32 i : {0, 1})
      if (hit < 0 && uniform_buttons[4 * k + i].detect()) hit = 4 * k + i;
  for (i32 k = 0; k < preview_count && hit < 0; ++k)
    for (i32 i : {2, 3})
      if (hit < 0 && uniform_buttons[4 * k + i].detect()) hit = 4 * k + i;
  if (hit < 0) return false;
  // Undoes the packing 4k + i: hit 9 is k = 2 and which = 1, the previous arrow of the third kind.
  const i32 k = hit / 4, which = hit % 4;
  if (which >= 2) {
    // The two radios exclude each other, so pushing one releases its partner next to it.
    uniform_buttons[hit].push();
    uniform_buttons[which == 2 ? hit + 1 : hit - 1].pop();
  }
  Firm* f = previewed_firm();
  // The click has hit a button, so it counts as handled even when there is no firm to change.
  if (!f) return true;
  UniformPreview& p = *previews[k];
  const i16 u0 = i16(f->get_uniform(p.staff_kind));
  if (u0 == 0) return true;
  if (which < 2) {
    const i16 u = step_uniform(p.staff_kind, f->cuisine_class, u0, which == 0);
    if (u == 0) return true;
    // The firm is changed before the figure is shown, so the next refresh_previews finds both on
    // the same uniform and does not rebuild. A list of one steps back to itself and skips the
    // change.
    if (u != u0) f->change_uniform(u16(p.staff_kind), u16(u));
    show_uniform(k, u);
  } else {
    // A radio changes only the figure: the firm's uniform stays, and 0 keeps the shown one.
    p.set_look(p.choose_look(0, which == 2 ? 1 : 2));
  }
  return true;
}
