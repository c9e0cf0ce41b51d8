#pragma once
// What the particle system asks of placed actors, their model definitions
// and the scene sectors they stand in: the emitter's actor that shows its
// quad mesh, the follow and attachment actors, and the actors of model
// particles. The particle code holds actors only as handles.
#include "gfx/color_rgba.h"
#include "gfx/vector3.h"
#include "platform/types.h"

class Actor;
class ActorDef;
class ParticleEmitter;
class Plane;
class SceneSector;
class TransformNode;
class View3D;
class WorldObject;

class ParticleActorSeam {
 public:
  virtual ~ParticleActorSeam() = default;

  // The emitter's actor: a definition whose model is built from `plane`
  // (bounding sphere centre (0, 0, 0), radius 200), an actor of it with its
  // two flags cleared, object kind 2 and object `emitter`, put into
  // `sector`. Null when no actor can be made.
  virtual Actor* create_emitter_actor(Plane* plane, ParticleEmitter* emitter, SceneSector* sector) = 0;
  // The actor's owner is `owner`, or the emitter when that is null; the
  // owner's type word becomes 2.
  virtual void set_owner(Actor* actor, WorldObject* owner, ParticleEmitter* emitter) = 0;
  // Out of its sector, de-initialised and deleted, with a definition it owns.
  virtual void delete_actor(Actor* actor) = 0;

  virtual Plane* plane(Actor* actor) = 0;
  virtual TransformNode* node(Actor* actor) = 0;
  virtual SceneSector* sector(Actor* actor) = 0;
  // Into `sector` (out of the one it was in); null takes it out.
  virtual void set_sector(Actor* actor, SceneSector* sector) = 0;
  virtual Vector3 position(Actor* actor) = 0;
  virtual void set_position(Actor* actor, const Vector3& p) = 0;
  virtual float heading(Actor* actor) = 0;
  virtual void set_heading(Actor* actor, float radians) = 0;
  virtual void get_angles(Actor* actor, float* heading, float* pitch, float* roll) = 0;
  virtual void set_angles(Actor* actor, float heading, float pitch, float roll) = 0;
  virtual void set_scale(Actor* actor, float scale) = 0;
  virtual void set_tint(Actor* actor, u8 on, ColorRGBA colour) = 0;
  virtual bool test_visible(Actor* actor, View3D* view) = 0;

  // The model service of model particles: the definition of `name` in
  // `folder`, its handle in *state (null and 0 when none loads); release
  // takes the handle back and clears it.
  virtual ActorDef* load_model(const char* folder, const char* name, u32* state) = 0;
  virtual void release_model(u32* state) = 0;
  // An actor of the definition in `sector`; null when none can be made.
  virtual Actor* create_model_actor(ActorDef* def, SceneSector* sector) = 0;
};

// Until placed actors exist: no actor is made, so emitters write into their
// own mesh and model particles move undrawn.
class NullParticleActorSeam : public ParticleActorSeam {
 public:
  Actor* create_emitter_actor(Plane*, ParticleEmitter*, SceneSector*) override { return nullptr; }
  void set_owner(Actor*, WorldObject*, ParticleEmitter*) override {}
  void delete_actor(Actor*) override {}
  Plane* plane(Actor*) override { return nullptr; }
  TransformNode* node(Actor*) override { return nullptr; }
  SceneSector* sector(Actor*) override { return nullptr; }
  void set_sector(Actor*, SceneSector*) override {}
  Vector3 position(Actor*) override { return Vector3{0, 0, 0}; }
  void set_position(Actor*, const Vector3&) override {}
  float heading(Actor*) override { return 0; }
  void set_heading(Actor*, float) override {}
  void get_angles(Actor*, float* h, float* p, float* r) override { *h = *p = *r = 0; }
  void set_angles(Actor*, float, float, float) override {}
  void set_scale(Actor*, float) override {}
  void set_tint(Actor*, u8, ColorRGBA) override {}
  bool test_visible(Actor*, View3D*) override { return false; }
  ActorDef* load_model(const char*, const char*, u32* state) override {
    *state = 0;
    return nullptr;
  }
  void release_model(u32* state) override { *state = 0; }
  Actor* create_model_actor(ActorDef*, SceneSector*) override { return nullptr; }
};

ParticleActorSeam& particle_actor_seam();
void install_particle_actor_seam(ParticleActorSeam& seam);
