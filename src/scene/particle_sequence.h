#pragma once
// One EventSequence block of a compiled particle script: how a stream of
// particles is emitted, moves and looks, and its timed events sorted by
// their chosen times. Shared by every emitter made from the same library
// system; the per-emitter state is the emitter's pool.
#include "core/dyn_array.h"
#include "scene/particle.h"

class ActorDef;
class Plane;
class Texture;
class TransformNode;
class View3D;
class ParticleEvent;

// What one sequence step of an emitter works with.
struct SequenceStep {
  float elapsed;
  Vector3 position;  // emitter position for the particles
  Vector3 movement;  // emitter movement of the step
  float heading;
  TransformNode* node;      // the emitter actor's node, or null
  const D3DMATRIX* matrix;  // its world matrix (identity without a node)
  u8 mode;
  u16 source_blend;
  u16 dest_blend;
  SceneSector* sector;
};

class ParticleSequence {
 public:
  static constexpr i32 kEventGrowth = 16;
  static constexpr int kNameSize = 33;
  static constexpr int kTextureNameSize = 65;

  ParticleSequence();
  ~ParticleSequence() { release(); }
  ParticleSequence(const ParticleSequence&) = delete;
  ParticleSequence& operator=(const ParticleSequence&) = delete;

  // After the closing brace: event times chosen, events sorted, fade
  // targets linked.
  void finish();
  // Deletes the events, hands back the model and the texture.
  void release();

  i32 event_count() const { return events.size(); }
  // 1-based; null outside the list.
  ParticleEvent* event(i32 i) const { return static_cast<ParticleEvent*>(events.get_ptr(i)); }
  void add_event(ParticleEvent* e) { events.add(&e); }
  // The event list side by side (event 1 first), null when empty.
  ParticleEvent* const* event_list() const { return static_cast<ParticleEvent* const*>(events.element_ptr(1)); }

  // Simulation (particle_simulation.cpp).
  void run_events(Particle& p);
  i32 spawn(const Vector3& start, const SequenceStep& step, ParticlePool& pool);
  void respawn(const Vector3& start, const SequenceStep& step, ParticlePool& pool, i32 slot);
  // Drawing (particle_quads.cpp).
  void build_quads(Plane& plane, View3D& view, const D3DMATRIX& emitter_matrix, u16 source_blend, u16 dest_blend,
                   float elapsed, ParticlePool& pool);
  void orient_models(View3D& view, const SequenceStep& step, ParticlePool& pool);

  u8 initialised = 0;
  ValueRange life;
  ValueRange emit_rate;
  VectorRange spawn_velocity;
  VectorRange spawn_radius;
  VectorRange gravity;
  u8 facing = 0;
  Vector3 orientation{0, 0, 0};
  float extra_roll = 0;
  Vector3 offset{0, 0, 0};
  float start_delay = 0;  // milliseconds
  u8 spin_on = 0;
  Vector3 spin_axis{0, 0, 0};
  ValueRange spin_speed;
  u8 orbit_on = 0;
  ValueRange orbit_speed;
  Vector3 orbit_centre{0, 0, 0};
  Vector3 orbit_axis{0, 0, 0};
  char model_name[kNameSize] = {};
  char texture_name[kTextureNameSize] = {};
  char name[kNameSize] = {};
  u8 random_frames = 0;
  float frame_period = 0;
  i32 frame_count = 0;
  u32 colour_op = 0;
  u32 alpha_op = 0;
  i32 max_particles = 0;
  i32 limited = 0;
  u8 model_particles = 0;
  u8 model_requested = 0;  // the model service was asked once
  ActorDef* model_def = nullptr;
  Texture* texture = nullptr;
  DynArray events;

 private:
  void start_particle(Particle& p, const Vector3& start, const SequenceStep& step, ParticlePool& pool);
  void give_model_actor(Particle& p, const SequenceStep& step);
  // The material of this step's quads or model actor: blend, effect, pass.
  u32 blend_word(u16 source_blend, u16 dest_blend) const { return source_blend | 0x10000u | u32(dest_blend) * 16; }
  u32 effect_word() const { return colour_op | 0x20000u | alpha_op; }
};
