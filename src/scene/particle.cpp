/*
 * Steps single particles through their life and keeps the pool that holds them. An update ages,
 * moves, resizes and recolours a particle, then passes the result to its model actor if it has
 * one. A false result means inactive or out of life, but leaves the active flag set; the pool's
 * kill clears it. Pool slots count from 1, and killing keeps the record and its actor, while
 * removing deletes both.
 */
#include "scene/particle.h"

#include <cmath>
#include <cstring>

#include "mesh/plane.h"
#include "mesh/actor.h"
#include "scene/particle_actors.h"

i32 trunc_i32(float v) {
  // Only NaN differs from itself. It and values out of range are caught first, because casting
  // them to an integer is undefined.
  if (!(v == v)) return 0;
  // As a float this limit rounds up to 2147483648, so every smaller float fits an i32.
  if (v >= 2147483647.0f) return 2147483647;
  if (v <= -2147483648.0f) return i32(-2147483647 - 1);
  return i32(v);
}

ColorRGBA ColorRange::random() const {
  // One weight serves red, green and blue, so the result stays on the line between the two
  // colours; alpha is drawn separately. With t 128, channels 200 and 100 give (25600 + 12800) >> 8
  // = 150.
  const int t = misc_effects.random(256);
  auto mix = [t](u8 a, u8 b) { return u8((a * t + b * (256 - t)) >> 8); };
  return ColorRGBA(mix(first.r, second.r), mix(first.g, second.g), mix(first.b, second.b),
                   u8(misc_effects.random_range(first.a, second.a)));
}

void Particle::initialise() {
  // The slot mark must survive the wipe, because ParticlePool::remove ignores a slot without it.
  // The actor pointer is zeroed without deleting the actor.
  const u32 used = slot_used;
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  slot_used = used;
  life = 1.0f;
  size = 1.0f;
  colour = ColorRGBA(255, 255, 255, 255);
  active = 1;
}

namespace {

// One colour channel moved by its rate; truncated every step, so a rise of
// less than a unit a step never shows and a fall of less always takes one.
bool step_channel(u8& channel, float rate, float elapsed) {
  if (rate > 0 && channel < 255) {
    const float v = std::trunc(float(channel) + elapsed * rate);
    channel = v >= 255 ? 255 : u8(v);
    // True means a step was taken, even if truncation left the value alone: 100 plus 0.5 stays
    // 100.
    return true;
  }
  if (rate < 0 && channel > 0) {
    const float v = std::trunc(float(channel) + elapsed * rate);
    channel = v <= 0 ? 0 : u8(v);
    return true;
  }
  return false;
}

}  // namespace

bool Particle::update(float elapsed, const Vector3& emitter_position, const Vector3& movement, u8 mode,
                      const D3DMATRIX& heading_matrix) {
  if (!active) return false;
  if (catch_up > 0) {
    elapsed += catch_up;
    catch_up = 0;
  }
  age += elapsed;
  event_clock += elapsed;
  // Written as a negated test so that a NaN age also ends the particle.
  if (!(age < life)) return false;
  local_position += velocity * elapsed;
  if (mode == 0) {
    world_position += velocity * elapsed;
  } else {
    if (movement.x != 0 || movement.y != 0 || movement.z != 0) {
      const float len = std::sqrt(movement.x * movement.x + movement.y * movement.y + movement.z * movement.z);
      // Movement is divided by ten times its length, held to 1 to 40: a length of 0.2 passes on
      // half, 4 or more a fortieth. Mode 3 passes on all of it.
      const float f = float(Misc::clamp_real(len * 10, 1.0, 40.0));
      local_position += mode == 3 ? movement : movement * (1.0f / f);
    }
    Vector3 local = local_position;
    // The turn goes into a copy; turning local_position itself would add the heading again at
    // every step.
    if (model_actor && mode != 2) {
      Vector3 turned;
      vector_transform(turned, local, heading_matrix);
      local = turned;
    }
    world_position = emitter_position + local;
  }
  bool size_changed = false, colour_changed = false;
  if (size_rate != 0) {
    size += elapsed * size_rate;
    size_changed = true;
  }
  colour_changed |= step_channel(colour.r, red_rate, elapsed);
  colour_changed |= step_channel(colour.g, green_rate, elapsed);
  colour_changed |= step_channel(colour.b, blue_rate, elapsed);
  colour_changed |= step_channel(colour.a, alpha_rate, elapsed);
  const bool invisible = colour.a == 0 && alpha_rate < 0;
  // Changed after the move, so a step uses its starting velocity: at 10 with rate 2, half a second
  // moves 5 and leaves 11.
  velocity += velocity_rate * elapsed;
  if (model_actor && !invisible) {
    model_actor->set_position(world_position);
    if (size_changed) model_actor->set_scale(size);
    if (colour_changed)
      if (Plane* p = model_actor->plane) p->set_color(ColorRGBA(colour.b, colour.g, colour.r, colour.a));
  }
  return true;
}

// ---- pool ----

i32 ParticlePool::append() {
  particles.add(nullptr);
  return particles.get_position();
}

void ParticlePool::kill(i32 slot) {
  Particle* p = at(slot);
  if (!p) return;
  p->active = 0;
  p->age = 0;
  if (p->model_actor) particle_actors::set_sector(p->model_actor, nullptr);
  // The pool counts as empty only once no record is active.
  for (i32 i = 1; i <= record_count(); ++i)
    if (at(i)->active) return;
  has_particles = 0;
}

void ParticlePool::remove(i32 slot) {
  Particle* p = at(slot);
  if (!p || !p->slot_used) return;
  // The actor goes first, since the record holds the pointer to it.
  if (p->model_actor) particle_actors::delete_actor(p->model_actor);
  particles.remove(slot);
}

void ParticlePool::clear() {
  for (i32 i = 1; i <= record_count(); ++i)
    if (Particle* p = at(i); p->model_actor) particle_actors::delete_actor(p->model_actor);
  particles.clear(0);
  has_particles = 0;
}

// Takes the actors out of their sector but leaves the records and their active flags; restore
// gives the actors a sector again without setting has_particles.
void ParticlePool::reset() {
  has_particles = 0;
  emitted = 0;
  for (i32 i = 1; i <= record_count(); ++i)
    if (Particle* p = at(i); p->model_actor) particle_actors::set_sector(p->model_actor, nullptr);
}

void ParticlePool::restore(SceneSector* sector) {
  for (i32 i = 1; i <= record_count(); ++i)
    if (Particle* p = at(i); p->model_actor) particle_actors::set_sector(p->model_actor, sector);
}

void ParticlePool::init_afresh() {
  clear();
  finished = 0;
  emitted = 0;
  start_time = 0;
  emission_remainder = 0;
}
