#pragma once
// One owned actor drawn as a screen quad by the full-screen effects
// through a View2D of their own. Through the actor the holder owns its
// model definition and, when loaded with one, its animation definition.
#include "platform/types.h"

class Actor;

class ActorHolder {
 public:
  // Material words a held actor's plain materials take: blended, drawn
  // with the 2D stage set-up in the translucent pass.
  static constexpr u32 kBlendAlpha = 3;
  static constexpr u32 kEffectHeld = 0x10022;
  static constexpr u32 kPass2D = 2;

  ActorHolder() = default;
  ~ActorHolder() { release(); }
  ActorHolder(const ActorHolder&) = delete;
  ActorHolder& operator=(const ActorHolder&) = delete;

  // Takes ownership of the actor (a different one held before is released
  // first) and blends its plain materials.
  void attach(Actor* actor);
  // Deletes the actor with its definitions and takes it out of its sector.
  void release();
  // A new actor of the model "MODEL\<model>", set up as a screen quad;
  // with an animation name, a skinned model loaded with the animation set
  // "ANIM\<animation>" (a missing set file ends the program, as every set
  // load does). False, with nothing kept, when the model has no mesh.
  bool load(const char* model, const char* animation);
  void play_animation(const char* name, u32 start, u8 loop, u8 blend, u32 blend_time);

  // The effect word a loaded model's first material takes as a screen quad.
  static u32 screen_effect(u32 effect);

  Actor* actor() const { return actor_; }

 private:
  Actor* actor_ = nullptr;
};
