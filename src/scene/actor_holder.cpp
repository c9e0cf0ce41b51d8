/*
 * Gives an actor's materials the state a full-screen 2D quad needs, and deletes the actor together
 * with the definitions it was built from. An actor comes in ready made through attach, or load
 * builds one with its definitions; another actor held before is released first, so there is one at
 * most. play_animation then uses the animation definition stored in the actor itself.
 */
#include "scene/actor_holder.h"

#include "mesh/actor.h"
#include "mesh/actor_def.h"
#include "mesh/anim_def.h"
#include "mesh/model_set.h"
#include "mesh/plane.h"
#include "scene/scene_sector.h"

namespace {

constexpr u32 kEffectTextureFamily = 0x20000;
constexpr u32 kEffect2D = 0x10000;
constexpr u32 kEffectScreen = 0x10002;

}  // namespace

void ActorHolder::attach(Actor* actor) {
  if (actor_ && actor_ != actor) release();
  actor_ = actor;
  if (!actor_) return;
  Plane* mesh = actor_->plane;
  if (!mesh) return;
  for (i32 i = 0; i < mesh->material_count; ++i) {
    PlaneMaterial& m = mesh->materials[i];
    // Effect 0 or 10 counts as plain; a material with another blend keeps its words.
    if (m.effect != 0 && m.effect != 10) continue;
    m.effect = kBlendAlpha;
    m.shade_mode = kEffectHeld;
    m.pass = kPass2D;
  }
  mesh->invalidate(Plane::kChangedVertices);
}

void ActorHolder::release() {
  if (!actor_) return;
  Actor* actor = actor_;
  actor_ = nullptr;
  AnimDef* anim = actor->anim_def;
  ActorDef* def = actor->def;
  if (actor->sector) actor->sector->remove_actor(actor);
  // The actor goes before its definitions: its mesh copy shares the
  // definition's geometry until then.
  delete actor;
  delete anim;
  delete def;
}

bool ActorHolder::load(const char* model, const char* animation) {
  // Released first, so a failed load leaves the holder empty, not with the old actor.
  release();
  const bool animated = animation && *animation;
  AnimDef* anim = nullptr;
  auto* def = new ActorDef;
  if (animated) {
    anim = new AnimDef;
    anim->load("ANIM\\", animation, false);
    // An animation name makes the model a skinned one, with its bone map.
    def->load("MODEL\\", model, 0, animation, anim, 0);
  } else {
    def->load("MODEL\\", static_model_base(model).c_str(), 0, nullptr, nullptr, 0);
  }
  if (!def->model || !def->model->main) {
    delete anim;
    delete def;
    return false;
  }
  auto* actor = new Actor;
  actor->def = def;
  actor->anim_def = anim;
  actor->init();
  actor_ = actor;
  actor->set_casts_shadow(0);
  actor->set_second_shadow_flag(0);
  Plane* mesh = actor->plane;
  if (mesh && mesh->material_count > 0) {
    PlaneMaterial& m = mesh->materials[0];
    m.effect = kBlendAlpha;
    m.shade_mode = screen_effect(m.shade_mode);
    m.pass = kPass2D;
    mesh->invalidate(Plane::kChangedVertices);
  }
  return true;
}

// The texture family is tested before the 2D bit: 0x20033 loses colour 3 and alpha 0x30 and gives
// 0x20000, 0x20012 stays as it is, 0x10022 passes unchanged and 1 becomes 0x10002.
u32 ActorHolder::screen_effect(u32 e) {
  if (e & kEffectTextureFamily) {
    // Colour 1 or 2 and alpha 16 or 32 stay; anything else is dropped.
    const u32 colour = e & 0x3, alpha = e & 0x30;
    return kEffectTextureFamily | (colour == 3 ? 0 : colour) | (alpha == 0x30 ? 0 : alpha);
  }
  return e & kEffect2D ? e : kEffectScreen;
}

void ActorHolder::play_animation(const char* name, u32 start, u8 loop, u8 blend, u32 blend_time) {
  if (!actor_) return;
  actor_->play_animation(actor_->anim_def, name, start, loop, blend, blend_time);
}
