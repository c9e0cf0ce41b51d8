// The per-frame step of a particle emitter: particles age, move, change and
// die, new ones are emitted, and the visible sequences are drawn.
#include <cmath>

#include "app/sys.h"
#include "core/angle.h"
#include "gfx/matrix4.h"
#include "gfx/transform_node.h"
#include "mesh/plane.h"
#include "scene/particle_emitter.h"
#include "scene/particle_event.h"
#include "mesh/actor.h"
#include "scene/particle_actors.h"

namespace {

constexpr float kParticleSimulationDegree = 0.017453292f;
constexpr float kParticleSimulationFullTurn = 6.2831855f;

const Vector3 kZero{0, 0, 0};

bool particle_simulation_is_zero(const Vector3& v) { return v.x == 0 && v.y == 0 && v.z == 0; }

}  // namespace

// Pools are matched to sequences by position, so a changed sequence count throws the whole array
// away, live particles included. With no sequences the array is null and pool_count is 0.
void ParticleEmitter::ensure_pools() {
  const i32 n = sequence_count();
  if (pools && pool_count == n) return;
  delete[] pools;
  pools = n ? new ParticlePool[n] : nullptr;
  pool_count = n;
}

// Each sequence is advanced before it is drawn, so the quads or models show this step's positions.
// Without a view the particles still age and emit, but nothing is built.
void ParticleEmitter::process(float elapsed, View3D* view) {
  if (!placed) return;
  if (plane) plane->clear_geometry();
  ensure_pools();
  TransformNode* node = actor ? actor->get_node() : nullptr;
  const D3DMATRIX& matrix = node ? node->world_matrix() : identity_matrix;
  SequenceStep step{};
  step.elapsed = elapsed;
  step.heading = heading;
  step.node = node;
  step.matrix = &matrix;
  step.mode = mode;
  step.source_blend = source_blend;
  step.dest_blend = dest_blend;
  step.sector = actor ? actor->sector : nullptr;
  for (i32 i = sequence_count(); i >= 1; --i) {
    ParticleSequence& seq = *sequence(i);
    ParticlePool& pool = pools[i - 1];
    // In this branch particles are placed by the emitter's own position. In the other one the
    // emitter is the origin, and its motion arrives as a shift back to where it was: going from x
    // = 10 to x = 14 gives a movement of -4.
    if ((mode == 0 || seq.model_particles) && mode != 2) {
      step.position = position;
      step.movement = kZero;
    } else {
      step.position = kZero;
      step.movement = previous_position - position;
    }
    update_sequence(seq, step, pool);
    if (!view) continue;
    if (seq.model_particles)
      seq.orient_models(*view, step, pool);
    else if (plane)
      seq.build_quads(*plane, *view, matrix, source_blend, dest_blend, elapsed, pool);
  }
}

void ParticleEmitter::update_sequence(ParticleSequence& seq, const SequenceStep& given, ParticlePool& pool) {
  SequenceStep step = given;
  if (step.mode == 2 && step.node) {
    Matrix4 inverse;
    // Mode 2 needs the shift in the node's own space. If the matrix has no inverse, the copied
    // step keeps the untransformed movement.
    if (matrix_inverse(inverse, step.node->world_matrix())) vector_transform(step.movement, given.movement, inverse);
  }
  const float elapsed = step.elapsed;
  const bool gravity_on = seq.gravity.any();
  Matrix4 heading_matrix;
  matrix_rotation_z(heading_matrix, step.heading);
  Vector3 orbit_axis;
  vector_transform(orbit_axis, seq.orbit_axis, heading_matrix);
  // 360 degrees in radians times the elapsed time makes orbit_speed a number of turns per time
  // unit: speed 0.5 over 0.1 turns a particle by 18 degrees.
  const float angle_step = elapsed * 360 * kParticleSimulationDegree;

  Particle* records = pool.records();
  for (i32 slot = pool.record_count(); slot >= 1; --slot) {
    Particle& p = records[slot - 1];
    if (!p.slot_used || !p.active) continue;
    // A false result retires the slot at once, so the frame, gravity, orbit and event steps below
    // work on survivors alone.
    if (!p.update(elapsed, step.position, step.movement, step.mode, heading_matrix)) {
      pool.kill(slot);
      continue;
    }
    if (seq.frame_count > 1 && !seq.model_particles) {
      p.frame_time += elapsed;
      if (p.frame_time >= seq.frame_period) {
        p.frame = i16(seq.random_frames ? misc_effects.random(seq.frame_count) : (p.frame + 1) % seq.frame_count);
        // The clock restarts from zero instead of keeping the excess, so a long step still
        // advances by one frame. In order, frame 3 of 4 is followed by frame 0.
        p.frame_time = 0;
      }
    }
    if (gravity_on) p.velocity += seq.gravity.random() * elapsed;
    if (seq.orbit_on) {
      p.orbit_angle += angle_step * p.orbit_speed;
      if (p.orbit_angle <= -kParticleSimulationFullTurn) p.orbit_angle += kParticleSimulationFullTurn;
      if (p.orbit_angle >= kParticleSimulationFullTurn) p.orbit_angle -= kParticleSimulationFullTurn;
      // An orbit without an axis turns nothing.
      if (!particle_simulation_is_zero(orbit_axis)) {
        Matrix4 q;
        // A model outside mode 0 is turned by its whole accumulated angle, other particles by this
        // step's share alone.
        const float angle = p.model_actor && step.mode != 0 ? p.orbit_angle : angle_step * p.orbit_speed;
        matrix_rotation_axis(q, orbit_axis, angle);
        const Vector3 centre = seq.orbit_centre + step.position;
        Vector3 arm = p.world_position - centre;
        vector_transform(arm, q);
        p.world_position = arm + centre;
      }
      if (p.model_actor) p.model_actor->set_position(p.world_position);
    }
    seq.run_events(p);
  }

  // Placed after the particle loop, so a finished pool stops emitting while its remaining
  // particles live on.
  if (pool.finished) return;
  if (float(pool.start_time) + seq.start_delay > float(sys.game_ms)) return;
  const float r = seq.emit_rate.random();
  i32 n = trunc_i32(r * elapsed);
  // The fraction is carried between steps. With r * elapsed = 1.5 the first step emits 1 and keeps
  // 0.5, the second emits 1 and keeps 1.0, which is not above 1, and the third emits 2 and keeps
  // 0.5.
  pool.emission_remainder += r * elapsed - float(n);
  if (pool.emission_remainder > 1) {
    const i32 whole = trunc_i32(pool.emission_remainder);
    n += whole;
    pool.emission_remainder -= float(whole);
  }
  // Fixed here because n counts down below while start_of still divides by the full number.
  const i32 total = n;
  const bool trails = step.mode == 3 || step.mode == 4;
  auto start_of = [&](i32 k) {
    // In modes 3 and 4 the starts are spread along the emitter's path: four particles and a
    // movement of -4 give offsets 0, -1, -2 and -3.
    return trails ? step.position + step.movement * (float(k) / float(total)) : step.position;
  };
  // Counts a limited sequence's particle; true when that ends its emission.
  auto count_one = [&] {
    if (!seq.limited) return false;
    ++pool.emitted;
    // A limited sequence counts particles ever emitted, not those alive. A negative maximum
    // becomes 0 first, as the unsigned cast would turn it into a huge limit.
    if (pool.emitted >= u32(seq.max_particles > 0 ? seq.max_particles : 0) && !pool.finished) {
      pool.finished = 1;
      return true;
    }
    return false;
  };
  i32 k = 0;
  Particle* spent = pool.records();
  // Dead slots are refilled before the pool is allowed to grow.
  for (i32 slot = pool.record_count(); slot >= 1 && n > 0; --slot) {
    if (spent[slot - 1].active) continue;
    seq.respawn(start_of(k++), step, pool, slot);
    --n;
    if (count_one()) return;
  }
  for (i32 i = 0; n > 0; ++i, --n) {
    if (pool.record_count() >= seq.max_particles) break;
    seq.spawn(start_of(i), step, pool);
    if (count_one()) return;
  }
}

// ---- emitting particles ----

i32 ParticleSequence::spawn(const Vector3& start, const SequenceStep& step, ParticlePool& pool) {
  const i32 slot = pool.append();
  Particle& p = *pool.at(slot);
  p.slot_used = 1;
  p.initialise();
  pool.has_particles = 1;
  start_particle(p, start, step, pool);
  return slot;
}

void ParticleSequence::respawn(const Vector3& start, const SequenceStep& step, ParticlePool& pool, i32 slot) {
  Particle* p = pool.at(slot);
  if (!p) return;
  p->active = 1;
  // The pool holds a live particle again, whatever died before.
  pool.has_particles = 1;
  if (p->model_actor) particle_actors::set_sector(p->model_actor, step.sector);
  start_particle(*p, start, step, pool);
}

void ParticleSequence::start_particle(Particle& p, const Vector3& start, const SequenceStep& step, ParticlePool&) {
  p.life = life.random();
  const Vector3 e = spawn_radius.random();
  ByteAngle h;
  h.set_radians(step.heading);
  const float c = h.cos(), s = h.sin();
  // The random offset is turned about z by the heading: at 90 degrees an offset of (1, 0) becomes
  // (0, 1).
  const Vector3 spread{c * e.x - s * e.y, c * e.y + s * e.x, e.z};
  if (step.mode == 3 || step.mode == 4) {
    // Trail particles take the start into their local position; in the other modes it stays
    // relative to the start.
    p.local_position = spread + offset + start;
    p.world_position = p.local_position;
  } else {
    p.local_position = spread + offset;
    p.world_position = start + p.local_position;
  }
  p.velocity = spawn_velocity.random();
  p.orbit_speed = orbit_speed.random();
  p.spin_speed = spin_speed.random();
  // A random part of the step, wrapped below the lifetime: 0.5 with a life of 0.2 becomes 0.1. A
  // life of 0 is left out because fmod by zero is not a number.
  if (p.life != 0) p.catch_up = std::fmod(misc_effects.random_real(0, step.elapsed), p.life);
  p.event_clock = 0;
  p.age = 0;
  i32 i = 1;
  ParticleEvent* const* list = event_list();
  const i32 n = event_count();
  // Events due at time 0 or earlier act at birth. The scan stops at the first later one, so the
  // list must be in time order; next_event is then its 1-based position, or n + 1 when none is
  // left.
  for (; i <= n && list[i - 1]->chosen_time <= 0; ++i) list[i - 1]->apply(p);
  p.next_event = u16(i);
  if (model_particles)
    give_model_actor(p, step);
  else
    p.model_actor = nullptr;
}

// ---- emitter control ----

void ParticleEmitter::start(SceneSector* sector) {
  // A second start while placed changes nothing, so start delays are not counted anew.
  if (placed) return;
  start();
  in_scene = 1;
  if (actor) particle_actors::set_sector(actor, sector);
}

void ParticleEmitter::start() {
  placed = 1;
  restart_emitting();
}

void ParticleEmitter::stop() {
  placed = 0;
  if (actor) particle_actors::set_sector(actor, nullptr);
  // Resetting the pools drops the particles at once, whereas stop_emitting lets them live out
  // their time.
  for (i32 i = 0; i < pool_count; ++i) pools[i].reset();
}

void ParticleEmitter::stop_emitting() {
  for (i32 i = 0; i < pool_count; ++i) pools[i].finished = 1;
}

void ParticleEmitter::restart_emitting() {
  // The pools exist from here on, so a start delay counts from this start.
  ensure_pools();
  for (i32 i = 0; i < pool_count; ++i) {
    pools[i].finished = 0;
    pools[i].start_time = sys.game_ms;
  }
}

// Sums the record slots of pools flagged as holding particles, dead slots included, so the result
// is an upper bound on the active ones.
i32 ParticleEmitter::live_count() const {
  i32 n = 0;
  for (i32 i = 0; i < pool_count; ++i)
    if (pools[i].has_particles) n += pools[i].record_count();
  return n;
}

void ParticleEmitter::clear() {
  if (plane) plane->clear_geometry();
  for (i32 i = 0; i < pool_count; ++i) {
    pools[i].reset();
    // Marked finished, so emission waits for restart_emitting even if the emitter is still placed.
    pools[i].finished = 1;
  }
}

void ParticleEmitter::restore_pool(i32 i, SceneSector* sector) {
  if (i >= 1 && i <= pool_count) pools[i - 1].restore(sector);
}

void ParticleEmitter::init_pool(i32 i) {
  if (i >= 1 && i <= pool_count) pools[i - 1].init_afresh();
}

// An emitter without sequences also answers true.
bool ParticleEmitter::all_model_particles() const {
  for (i32 i = 1; i <= sequence_count(); ++i)
    if (!sequence(i)->model_particles) return false;
  return true;
}
