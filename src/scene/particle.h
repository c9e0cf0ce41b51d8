#pragma once
// The value types of the particle scripts, the particle record and the pool
// of one sequence's particles inside one emitter.
#include "core/dyn_array_b.h"
#include "core/misc.h"
#include "gfx/color_rgba.h"
#include "gfx/vector3.h"
#include "platform/types.h"

class Actor;
class SceneSector;

// A number or a random choice between lo and hi (kept in written order).
struct ValueRange {
  float lo = 0, hi = 0;
  float random() const { return misc_effects.random_real(lo, hi); }
};

struct VectorRange {
  Vector3 min{0, 0, 0};
  Vector3 max{0, 0, 0};
  // Three independent draws, x then y then z.
  Vector3 random() const {
    const float x = misc_effects.random_real(min.x, max.x);
    const float y = misc_effects.random_real(min.y, max.y);
    const float z = misc_effects.random_real(min.z, max.z);
    return Vector3{x, y, z};
  }
  bool any() const { return min.x || min.y || min.z || max.x || max.y || max.z; }
};

struct ColorRange {
  ColorRGBA first{0, 0, 0, 0};
  ColorRGBA second{0, 0, 0, 0};
  // One weight for red, green and blue; alpha drawn between the bounds.
  ColorRGBA random() const;
};

// Truncation toward zero held to the i32 range (NaN gives 0), and the low
// byte of it for colour channels.
i32 trunc_i32(float v);
inline u8 trunc_byte(float v) { return u8(trunc_i32(v)); }

struct Particle {
  u32 active;
  u32 slot_used;
  float life;
  float age;
  float catch_up;
  float event_clock;
  Actor* model_actor;
  float size;
  float size_rate;
  ColorRGBA colour;
  float red_rate, green_rate, blue_rate, alpha_rate;
  float orbit_angle;
  float orbit_speed;
  float spin_angle;
  float spin_speed;
  Vector3 local_position;
  Vector3 world_position;
  Vector3 velocity;
  Vector3 velocity_rate;
  u16 next_event;
  float frame_time;
  i16 frame;

  // Zeroes the record but the slot word: life and size 1, colour white,
  // active.
  void initialise();
  // One step; false when the particle has died or is inactive.
  bool update(float elapsed, const Vector3& emitter_position, const Vector3& movement, u8 mode,
              const D3DMATRIX& heading_matrix);
};

class ParticlePool {
 public:
  static constexpr i32 kGrowth = 100;

  ParticlePool() : particles(sizeof(Particle), kGrowth) {}
  ~ParticlePool() { clear(); }
  ParticlePool(const ParticlePool&) = delete;
  ParticlePool& operator=(const ParticlePool&) = delete;

  // The highest record number in use.
  i32 record_count() const { return particles.size(); }
  // 1-based; null outside the records.
  Particle* at(i32 slot) const { return static_cast<Particle*>(particles.element_ptr(slot)); }
  // The records side by side (slot 1 first), null when there are none;
  // valid until the next append.
  Particle* records() const { return at(1); }
  // A zero record appended (or a freed one reused); its slot.
  i32 append();

  void kill(i32 slot);
  void remove(i32 slot);
  void clear();
  void reset();
  // Puts every particle's model actor back into the sector.
  void restore(SceneSector* sector);
  // Empty, not finished, start time 0.
  void init_afresh();

  DynArrayB particles;
  u32 has_particles = 0;
  u32 finished = 0;
  u32 emitted = 0;
  u32 start_time = 0;
  float emission_remainder = 0;
};
