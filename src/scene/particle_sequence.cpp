/*
 * Orders a sequence's events by time and walks each particle through them. finish() has to run
 * before run_events(), which relies on the sorting, while the events' apply() relies on the fade
 * links. The events are shared; a particle carries only its clock and the index of its next event.
 */
#include "scene/particle_sequence.h"

#include "gfx/texture_manager.h"
#include "scene/particle_event.h"
#include "scene/particle_actors.h"

ParticleSequence::ParticleSequence() : events(sizeof(ParticleEvent*), kEventGrowth) { initialised = 1; }

void ParticleSequence::finish() {
  // Times are drawn once here, so all particles of the sequence share them.
  for (i32 i = 1; i <= event_count(); ++i) event(i)->chosen_time = event(i)->time.random();
  events.sort([](const void* a, const void* b) {
    const float ta = (*static_cast<ParticleEvent* const*>(a))->chosen_time;
    const float tb = (*static_cast<ParticleEvent* const*>(b))->chosen_time;
    return ta == tb ? 0 : ta > tb ? 1 : -1;
  });
  for (i32 i = 1; i <= event_count(); ++i) {
    ParticleEvent* e = event(i);
    e->fade_target = 0;
    for (i32 j = i + 1; j <= event_count(); ++j)
      if (event(j)->class_id == e->class_id && event(j)->fade) {
        // Only the nearest later fade of the same class is linked, as an index that holds while
        // the order stays unchanged.
        e->fade_target = i16(j);
        break;
      }
  }
}

void ParticleSequence::release() {
  for (i32 i = 1; i <= event_count(); ++i) delete event(i);
  events.clear(0);
  particle_actors::release_model(model_def);
  model_def = nullptr;
  model_requested = 0;
  if (texture) texture_manager.release_texture(texture);
  texture = nullptr;
  initialised = 0;
}

void ParticleSequence::run_events(Particle& p) {
  const i32 n = event_count();
  ParticleEvent* const* list = event_list();
  auto event = [list](i32 k) { return list[k - 1]; };
  i32 i = p.next_event;
  // Event timers that send the clock back and forth between each other
  // would never let the walk end: it takes at most n jumps a step.
  i32 jumps = 0;
  while (i >= 1 && i <= n && event(i)->chosen_time <= p.event_clock) {
    const float clock = p.event_clock;
    event(i)->apply(p);
    if (p.event_clock == clock) {
      ++i;
      continue;
    }
    if (++jumps > n) {
      ++i;
      break;
    }
    // A moved clock resumes at the first event not before it: with times 0, 1 and 2, a clock set
    // to 1 resumes at event 2.
    i32 j = 1;
    while (j <= n && event(j)->chosen_time < p.event_clock) ++j;
    i = j <= n ? j : i + 1;
  }
  p.next_event = u16(i);
}
