// Set-up, sharing and release of particle emitters.
#include "scene/particle_emitter.h"

#include "core/err.h"
#include "mesh/plane.h"
#include "platform/ascii_text.h"
#include "mesh/actor.h"
#include "scene/particle_actors.h"

// release gives up the pools, the actor and the mesh; the list object goes last because the
// sequences are reached through it.
ParticleEmitter::~ParticleEmitter() {
  release(false);
  free_sequences();
  delete own_list_;
}

// Does nothing until release has cleared the flag. A mesh kept by release(true) is used again.
void ParticleEmitter::init() {
  if (initialised) return;
  if (!plane) {
    plane = new Plane(4, 1);
    plane->init(0, 0, 0, 1);
  }
  if (!own_list_) own_list_ = new DynArray(sizeof(ParticleSequence*), kSequenceGrowth);
  sequences = own_list_;
  owns_sequences = 1;
  users = 0;
  idle_countdown = kIdleCountdown;
  source = nullptr;
  pools = nullptr;
  pool_count = 0;
  mode = 1;
  initialised = 1;
}

// A borrower only hands the list back, while an owner deletes the sequences and keeps the emptied
// list.
void ParticleEmitter::free_sequences() {
  delete_pools();
  if (source) {
    drop_borrowing();
  } else if (own_list_) {
    for (i32 i = 1; i <= own_list_->size(); ++i) delete static_cast<ParticleSequence*>(own_list_->get_ptr(i));
    own_list_->clear(0);
  }
  sequences = own_list_;
  owns_sequences = 1;
}

// Gives the borrowed list back; the source's last borrower restarts its
// idle countdown, or deletes it when the library has already let it go.
void ParticleEmitter::drop_borrowing() {
  ParticleEmitter* s = source;
  source = nullptr;
  sequences = own_list_;
  owns_sequences = 1;
  if (!s) return;
  if (s->users) --s->users;
  if (s->users == 0) {
    s->idle_countdown = kIdleCountdown;
    if (s->orphaned) delete s;
  }
}

void ParticleEmitter::delete_pools() {
  delete[] pools;
  pools = nullptr;
  pool_count = 0;
}

void ParticleEmitter::share_sequences(ParticleEmitter* library) {
  if (!library) return;
  free_sequences();
  owns_sequences = 0;
  // Borrowing from a borrower goes straight to the real owner, so its users count covers every
  // borrower.
  source = library->owns_sequences || !library->source ? library : library->source;
  ++source->users;
  sequences = source->sequences;
}

void ParticleEmitter::release(bool keep_plane) {
  if (initialised) delete_pools();
  if (sequences && sequences->size()) free_sequences();
  drop_borrowing();
  if (actor) {
    // Noted now because the actor is gone by the time it is compared.
    Plane* actor_plane = actor->plane;
    particle_actors::set_sector(actor, nullptr);
    // The callback runs while the actor still exists but is out of its sector.
    if (on_release) on_release(this);
    particle_actors::delete_actor(actor);
    // The actor's definition took this mesh over, so the pointer is dropped to keep free_plane
    // from deleting it again.
    if (plane == actor_plane) plane = nullptr;
    actor = nullptr;
  }
  if (!keep_plane) free_plane();
  initialised = 0;
}

void ParticleEmitter::free_plane() {
  delete plane;
  plane = nullptr;
}

void ParticleEmitter::set_name(const char* text) { copy_text(name, sizeof name, text); }

void ParticleEmitter::set_position(float x, float y, float z) {
  previous_position = position;
  position = Vector3{x, y, z};
}
