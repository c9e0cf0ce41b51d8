#pragma once
// One particle system: compiled from a script (particle_compiler.cpp), its
// sequences owned or borrowed from a library emitter, its running state
// (particle_emitter.cpp) and its per-frame step (particle_simulation.cpp).
// Library emitters are templates; placed effects borrow their sequences
// and keep only their own pools.
#include "core/dyn_array.h"
#include "mesh/actor_owner.h"
#include "scene/particle.h"
#include "scene/particle_sequence.h"

class Actor;
class Plane;
class SceneSector;
class View3D;
struct ParticleToken;
class ParticleEvent;

// The emitter owns its actor unless a game object does.
class ParticleEmitter : public ActorOwner {
 public:
  using ReleaseFn = void (*)(ParticleEmitter* emitter);

  static constexpr u32 kParticleObjectType = 2;
  static constexpr i32 kSequenceGrowth = 30;
  static constexpr u32 kIdleCountdown = 100000;
  static constexpr int kNameSize = 33;
  static constexpr int kMessageSize = 256;
  static constexpr const char* kCompiledMessage = "0 error(s), you're good to go!";
  static constexpr const char* kVersion = "1.00";

  ParticleEmitter() = default;
  virtual ~ParticleEmitter();
  ParticleEmitter(const ParticleEmitter&) = delete;
  ParticleEmitter& operator=(const ParticleEmitter&) = delete;

  // ---- set-up and release (particle_emitter.cpp) ----
  void init();
  void release(bool keep_plane);
  void share_sequences(ParticleEmitter* library);
  void free_sequences();
  // Frees the emitter's own mesh (not the actor's).
  void free_plane();
  void set_plane(Plane* p) { plane = p; }
  Actor* get_actor() const { return actor; }
  void set_name(const char* text);
  void set_position(float x, float y, float z);
  bool is_placed() const { return placed != 0; }
  // The owner type word (2 once the emitter has an actor).
  u32 get_type() const { return u32(type_word); }
  ParticleEmitter* set_type(u32 type) {
    type_word = i32(type);
    return this;
  }

  // As the owner of its actor: the heading is the emitter's own, the rest
  // leaves the actor's drawing alone.
  void set_heading(float radians) override { heading = radians; }
  void set_pitch(float) override {}
  void set_roll(float) override {}
  bool fade_distance(View3D*, float*) override { return false; }
  bool may_draw() override { return true; }
  void drawn() override {}
  i32 filter_visibility(i32 result) override { return result; }
  bool pre_test(View3D*, i32) override { return true; }
  i32 sequence_count() const { return sequences ? sequences->size() : 0; }
  ParticleSequence* sequence(i32 i) const {
    return sequences ? static_cast<ParticleSequence*>(sequences->get_ptr(i)) : nullptr;
  }

  // ---- compiling (particle_compiler.cpp) ----
  bool compile(const char* text);
  static void set_message(const char* text);
  static const char* message();

  const ParticleToken& next_token();
  const ParticleToken& current() const;
  void parse_system_block();
  void parse_sequence_block();
  void parse_time(ValueRange& time, u8& fade, const ParticleSequence& seq);
  ValueRange parse_value();
  VectorRange parse_vector();
  ColorRange parse_color();
  u32 parse_color_op();
  u32 parse_alpha_op();
  static ParticleEvent* create_event(const char* keyword);
  // The current token must be `kind`, else the message is thrown.
  void expect(i32 kind, const char* message) const;

  // ---- running (particle_simulation.cpp) ----
  void process(float elapsed, View3D* view);
  void update_sequence(ParticleSequence& seq, const SequenceStep& step, ParticlePool& pool);
  void ensure_pools();
  void start(SceneSector* sector);
  void start();
  void stop();
  void stop_emitting();
  void restart_emitting();
  i32 live_count() const;
  void clear();
  // Puts the particles of pool i (1-based) back into the sector.
  void restore_pool(i32 i, SceneSector* sector);
  // A pool made afresh.
  void init_pool(i32 i);
  bool all_model_particles() const;

  // Fields, in the order of the record.
  u8 initialised = 0;
  u8 placed = 0;
  u8 in_scene = 0;
  u8 mode = 0;
  char name[kNameSize] = {};
  u32 library_record = 0;
  Plane* plane = nullptr;
  Actor* actor = nullptr;
  VectorRange position_range;
  Vector3 position{0, 0, 0};
  Vector3 previous_position{0, 0, 0};
  float heading = 0;
  u16 source_blend = 0;
  u16 dest_blend = 0;
  ReleaseFn on_release = nullptr;
  u32 owns_sequences = 0;
  u32 users = 0;
  u32 idle_countdown = 0;
  ParticleEmitter* source = nullptr;
  DynArray* sequences = nullptr;
  ParticlePool* pools = nullptr;
  i32 pool_count = 0;
  // The library let go of this emitter while others borrowed from it: the
  // last borrower to leave deletes it.
  u8 orphaned = 0;

 private:
  DynArray* own_list_ = nullptr;
  void drop_borrowing();
  void delete_pools();
};
