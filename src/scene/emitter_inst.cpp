/*
 * Runs one placed particle effect from its start delay until its last particle dies. setup binds a
 * library's sequences and creates the actor; process then waits for start_time, starts the
 * emitter, moves it with any attachment and steps it by scaled time. Past end_time emission stops,
 * but process returns true while particles live, and its false tells the caller to retire the
 * instance. A last_step of 0 means that no step has been made yet.
 */
#include "scene/emitter_inst.h"

#include "app/sys.h"
#include "core/angle.h"
#include "gfx/transform_node.h"
#include "mesh/plane.h"
#include "mesh/actor.h"
#include "scene/particle_actors.h"

namespace {

// The clock has reached `t` (u32 clock values wrap).
bool reached(u32 clock, u32 t) { return i32(clock - t) >= 0; }

// Turns the offset about the z axis and leaves z alone: a quarter turn takes (1, 0, 0) to about
// (0, 1, 0).
Vector3 turned_offset(const Vector3& offset, float heading) {
  ByteAngle h;
  h.set_radians(heading);
  const float c = h.cos(), s = h.sin();
  return Vector3{c * offset.x - s * offset.y, s * offset.x + c * offset.y, offset.z};
}

}  // namespace

EmitterInst::~EmitterInst() {
  // Detaching goes first because it reaches the actor's node through the emitter, which is
  // released last.
  set_attachment(nullptr, nullptr);
  set_follow(nullptr);
  emitter.release(false);
}

void EmitterInst::place(const Vector3& base, float h, u8 mode) {
  const Vector3 p = base + turned_offset(offset, h);
  emitter.mode = mode;
  if (mode != 0 && emitter.actor) {
    emitter.actor->set_heading(h);
    emitter.actor->set_position(p);
  }
  emitter.heading = h;
  emitter.position = p;
  // The previous position is set as well, so a jump to a new place does not look like movement
  // during the frame.
  emitter.previous_position = p;
}

void EmitterInst::setup(SceneSector* sector, ParticleEmitter* library, const Vector3& at_offset,
                        const Vector3& position, u8 mode, float h, ActorOwner* owner, u32 start_delay, u32 duration) {
  const u32 clock = sys.game_ms;
  speed = 1.0f;
  start_time = clock + start_delay;
  // The duration counts from now, not from the delayed start: at clock 10000 a delay of 500 and a
  // duration of 2000 give 10500 and 12000, leaving 1500 ms. Zero means no end.
  end_time = duration ? clock + duration : 0;
  last_step = 0;
  offset = at_offset;
  // Must come before place, which moves the actor created here.
  bind_library(library, sector, owner);
  heading = h;
  place(position, h, mode);
  active = 1;
}

// The library is ignored: the emitter keeps the sequences and actor bound in setup, so the caller
// must pick an instance of the same library record.
void EmitterInst::reuse(SceneSector* sector, ParticleEmitter*, const Vector3& at_offset, const Vector3& position,
                        u8 mode, float h, u32 start_delay, u32 duration) {
  const u32 clock = sys.game_ms;
  speed = 1.0f;
  start_time = clock + start_delay;
  end_time = duration ? clock + duration : 0;
  last_step = 0;
  offset = at_offset;
  heading = h;
  place(position, h, mode);
  activate(sector);
}

void EmitterInst::bind_library(ParticleEmitter* library, SceneSector* sector, ActorOwner* owner) {
  emitter.init();
  emitter.share_sequences(library);
  if (library) {
    emitter.set_name(library->name);
    emitter.source_blend = library->source_blend;
    emitter.dest_blend = library->dest_blend;
    emitter.library_record = library->library_record;
    emitter.on_release = library->on_release;
  }
  // The actor's definition takes the emitter's mesh over; the emitter then
  // writes into the actor's own copy.
  Actor* a = particle_actors::create_emitter_actor(emitter.plane, owner ? owner : &emitter, sector);
  emitter.actor = a;
  emitter.set_plane(a->plane);
  if (!owner) emitter.set_type(ParticleEmitter::kParticleObjectType);
}

// Any earlier attachment is undone first, since mode 2 may have parented the effect's node to the
// old target.
void EmitterInst::set_attachment(Actor* actor, TransformNode* node) {
  if ((attached_actor || attached_node) && emitter.actor)
    if (TransformNode* own = emitter.actor->get_node()) own->detach();
  attached_actor = actor;
  attached_node = node;
  attached = actor ? 1 : 0;
}

void EmitterInst::set_follow(Actor* actor) {
  follow_actor = actor;
  follow = actor ? 1 : 0;
}

void EmitterInst::activate() {
  if (!active) active = 1;
}

void EmitterInst::activate(SceneSector* sector) {
  activate();
  emitter.start(sector);
}

void EmitterInst::deactivate() {
  if (!active) return;
  active = 0;
  set_attachment(nullptr, nullptr);
  set_follow(nullptr);
  emitter.stop();
  if (emitter.actor) {
    emitter.actor->set_heading(0);
    emitter.actor->set_position(Vector3{0, 0, 0});
  }
  emitter.heading = 0;
}

bool EmitterInst::has_ended() const { return end_time && reached(sys.game_ms, end_time); }

bool EmitterInst::is_visible(View3D* view) {
  if (!emitter.actor) return false;
  // A mesh without vertices has nothing to test and counts as visible, so process keeps stepping
  // an emitter that shows no particles yet.
  if (!emitter.plane || emitter.plane->vertex_count == 0) return true;
  return particle_actors::test_visible(*emitter.actor, view);
}

bool EmitterInst::process(View3D* view) {
  if (!active) return false;
  const u32 clock = sys.game_ms;
  if (!emitter.placed) {
    if (!reached(clock, start_time)) return true;
    if (follow && follow_actor) {
      // The followed actor's heading and position are taken only as the emitter starts; following
      // it after that needs an attachment.
      heading = follow_actor->get_heading();
      place(particle_actors::position(*follow_actor), heading, emitter.mode);
    }
    emitter.start();
  }
  if (has_ended()) {
    if (emitter.live_count() == 0) return false;
    emitter.stop_emitting();
  }
  if (attached && attached_actor) {
    TransformNode* node = attached_node ? attached_node : attached_actor->get_node();
    Vector3 p = offset;
    if (node) point_transform(p, offset, node->world_matrix());
    Actor* own = emitter.actor;
    switch (emitter.mode) {
      case 2:
        if (own) {
          // In mode 2 the node is parented, so the actor takes the bare offset and the parent's
          // transform does the rest; the emitter still gets the world position p.
          own->set_position(offset);
          if (TransformNode* n = own->get_node(); n && node) n->set_parent(node);
        }
        break;
      case 0:
        // Placed once, then it stays.
        attached = 0;
        break;
      default:
        if (own) own->set_position(p);
        break;
    }
    emitter.set_position(p.x, p.y, p.z);
    if (own) {
      SceneSector* s = attached_actor->sector;
      if (own->sector != s) particle_actors::set_sector(own, s);
    }
  }
  const float frame = float(sys.elapsed_ms) * speed / 1000.0f;
  if (last_step == 0 || is_visible(view)) {
    // The first step and endless effects advance by one frame. A timed effect advances by all the
    // time since its last step, so after 3000 ms out of view at speed 0.5 it catches up by 1.5
    // seconds.
    const float elapsed = last_step == 0 || end_time == 0 ? frame : float(clock - last_step) * speed / 1000.0f;
    emitter.process(elapsed, view);
    last_step = clock;
  } else if (clock - last_step > u32(record_number) * 100 + 10000) {
    // Hidden effects are stepped rarely, and the record number staggers them: record 5 waits for
    // more than 10500 ms. The full gap is applied only after the end, to let the remaining
    // particles run out.
    const float elapsed = has_ended() ? float(clock - last_step) * speed / 1000.0f : frame;
    emitter.process(elapsed, nullptr);
    last_step = clock;
  }
  // Asked again because the step above may have used up the last particle.
  if (has_ended()) {
    if (emitter.live_count() == 0) return false;
    emitter.stop_emitting();
  }
  return true;
}
