#pragma once
// One placed particle effect: its own emitter borrowing a library system's
// sequences, an actor in a scene sector that shows it, where it stands (an
// offset from an attached actor or node, or a fixed point), when it starts
// and stops, and how fast its time runs.
#include "gfx/vector3.h"
#include "scene/particle_emitter.h"

class Actor;
class SceneSector;
class TransformNode;
class View3D;
class ActorOwner;

class EmitterInst {
 public:
  EmitterInst() = default;
  ~EmitterInst();
  EmitterInst(const EmitterInst&) = delete;
  EmitterInst& operator=(const EmitterInst&) = delete;

  void setup(SceneSector* sector, ParticleEmitter* library, const Vector3& offset, const Vector3& position, u8 mode,
             float heading, ActorOwner* owner, u32 start_delay, u32 duration);
  void reuse(SceneSector* sector, ParticleEmitter* library, const Vector3& offset, const Vector3& position, u8 mode,
             float heading, u32 start_delay, u32 duration);
  void bind_library(ParticleEmitter* library, SceneSector* sector, ActorOwner* owner);
  void set_attachment(Actor* actor, TransformNode* node);
  void set_follow(Actor* actor);
  void activate();
  void activate(SceneSector* sector);
  void deactivate();
  // One frame; false once the effect has finished.
  bool process(View3D* view);
  bool is_visible(View3D* view);
  // The end time has passed.
  bool has_ended() const;

  i16 record_number = 0;
  u8 active = 0;
  Vector3 offset{0, 0, 0};
  float heading = 0;
  Actor* attached_actor = nullptr;
  TransformNode* attached_node = nullptr;
  Actor* follow_actor = nullptr;
  u8 attached = 0;
  u8 follow = 0;
  float speed = 0;
  u32 start_time = 0;
  u32 end_time = 0;
  u32 last_step = 0;
  ParticleEmitter emitter;

 private:
  // Where the effect stands: the offset turned by the heading from `base`.
  void place(const Vector3& base, float h, u8 mode);
};
