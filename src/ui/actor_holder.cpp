/*
 * Holds one actor for the interface and switches its mesh materials to alpha blending in the 2D
 * pass. The actor is either handed in through attach or created by load, and release ends both
 * cases by deleting it together with its definitions. All engine work goes through the actor seam.
 */
#include "ui/actor_holder.h"

#include "mesh/plane.h"
#include "ui/seams/ui_actor_seam.h"

namespace {

constexpr u32 kEffectTextureFamily = 0x20000;
constexpr u32 kEffect2D = 0x10000;
constexpr u32 kEffectScreen = 0x10002;

}  // namespace

void ActorHolder::attach(Actor* actor) {
  // Attaching the held actor again keeps it; a different one or null releases it first.
  if (actor_ && actor_ != actor) release();
  actor_ = actor;
  if (!actor_) return;
  Plane* mesh = ui_actor_seam().actor_mesh(actor_);
  if (!mesh) return;
  for (i32 i = 0; i < mesh->material_count; ++i) {
    PlaneMaterial& m = mesh->materials[i];
    // Materials with any other blend effect keep their own settings.
    if (m.effect != 0 && m.effect != 10) continue;
    m.effect = kBlendAlpha;
    m.shade_mode = kEffectHeld;
    m.pass = kPass2D;
  }
  mesh->invalidate(Plane::kChangedVertices);
}

void ActorHolder::release() {
  if (!actor_) return;
  UiActorSeam& seam = ui_actor_seam();
  // Both definitions are looked up through the actor, so it has to be deleted last.
  if (AnimDef* anim = seam.actor_anim_def(actor_)) seam.delete_anim_def(anim);
  if (ActorDef* def = seam.actor_def(actor_)) seam.delete_actor_def(def);
  seam.remove_from_sector(actor_);
  seam.delete_actor(actor_);
  actor_ = nullptr;
}

bool ActorHolder::load(const char* model, const char* animation) {
  release();
  UiActorSeam& seam = ui_actor_seam();
  AnimDef* anim = nullptr;
  ActorDef* def = seam.load_model(model, animation && *animation ? animation : nullptr, &anim);
  Actor* actor = def ? seam.new_actor(def, anim) : nullptr;
  // On failure whatever was loaded is deleted and the holder stays empty, as the previous actor is
  // already gone.
  if (!actor) {
    if (anim) seam.delete_anim_def(anim);
    if (def) seam.delete_actor_def(def);
    return false;
  }
  actor_ = actor;
  seam.clear_flag_bytes(actor);
  Plane* mesh = seam.actor_mesh(actor);
  if (mesh && mesh->material_count > 0) {
    PlaneMaterial& m = mesh->materials[0];
    m.effect = kBlendAlpha;
    const u32 e = m.shade_mode;
    if (e & kEffectTextureFamily) {
      // Colour 1 or 2 and alpha 16 or 32 stay; anything else is dropped.
      const u32 colour = e & 0x3, alpha = e & 0x30;
      // A shade mode of 0x20031 keeps colour 1 and loses alpha 0x30, giving 0x20001.
      m.shade_mode = kEffectTextureFamily | (colour == 3 ? 0 : colour) | (alpha == 0x30 ? 0 : alpha);
    } else if (!(e & kEffect2D)) {
      m.shade_mode = kEffectScreen;
    }
    m.pass = kPass2D;
    mesh->invalidate(Plane::kChangedVertices);
  }
  return true;
}

void ActorHolder::play_animation(const char* name, u32 start, u8 loop, u8 blend, u32 blend_time) {
  if (!actor_) return;
  UiActorSeam& seam = ui_actor_seam();
  seam.play_animation(actor_, seam.actor_anim_def(actor_), name, start, loop, blend, blend_time);
}
