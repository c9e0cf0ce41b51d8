#pragma once
// What the panel actor lists and the actor holder ask of placed actors,
// their model and animation definitions and their drawing. The actor and
// view classes belong to the mesh and scene code; until they are built,
// NullUiActorSeam answers.
#include "platform/types.h"

class Actor;
class ActorDef;
class AnimDef;
class Plane;
class View3D;

class UiActorSeam {
 public:
  virtual ~UiActorSeam() = default;

  // A new actor of the definition and animation definition (either may be
  // null), initialised; null when none can be made.
  virtual Actor* new_actor(ActorDef* def, AnimDef* anim) = 0;
  // Deletes the actor itself; its definitions stay.
  virtual void delete_actor(Actor* actor) = 0;
  virtual ActorDef* actor_def(Actor* actor) = 0;
  virtual AnimDef* actor_anim_def(Actor* actor) = 0;
  virtual void delete_actor_def(ActorDef* def) = 0;
  virtual void delete_anim_def(AnimDef* anim) = 0;
  // Takes the actor out of the scene sector it is registered in, if any.
  virtual void remove_from_sector(Actor* actor) = 0;
  // The slot number the owning list gave the actor.
  virtual void set_slot(Actor* actor, i32 slot) = 0;
  // The mesh the actor draws, null when it has none.
  virtual Plane* actor_mesh(Actor* actor) = 0;
  // Clears the two flag bytes a freshly loaded screen actor must not keep.
  virtual void clear_flag_bytes(Actor* actor) = 0;

  // A new model definition loaded from "MODEL\" (with the animation set
  // loaded from "ANIM\" into *anim when an animation name is given); null
  // when the model cannot be had.
  virtual ActorDef* load_model(const char* model, const char* animation, AnimDef** anim) = 0;
  virtual void play_animation(Actor* actor, AnimDef* anim, const char* name, u32 start, u8 loop, u8 blend,
                              u32 blend_time) = 0;

  virtual void render(Actor* actor, View3D* view, i32 pass) = 0;
};

// Until the actors exist: nothing is made, found or drawn. Tests derive
// their recording seams from it.
class NullUiActorSeam : public UiActorSeam {
 public:
  Actor* new_actor(ActorDef*, AnimDef*) override { return nullptr; }
  void delete_actor(Actor*) override {}
  ActorDef* actor_def(Actor*) override { return nullptr; }
  AnimDef* actor_anim_def(Actor*) override { return nullptr; }
  void delete_actor_def(ActorDef*) override {}
  void delete_anim_def(AnimDef*) override {}
  void remove_from_sector(Actor*) override {}
  void set_slot(Actor*, i32) override {}
  Plane* actor_mesh(Actor*) override { return nullptr; }
  void clear_flag_bytes(Actor*) override {}
  ActorDef* load_model(const char*, const char*, AnimDef** anim) override {
    if (anim) *anim = nullptr;
    return nullptr;
  }
  void play_animation(Actor*, AnimDef*, const char*, u32, u8, u8, u32) override {}
  void render(Actor*, View3D*, i32) override {}
};

UiActorSeam& ui_actor_seam();
void install_ui_actor_seam(UiActorSeam& seam);
