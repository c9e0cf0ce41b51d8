/*
 * Sets a particle's property when an event fires and works out how fast it changes afterwards. A
 * plain event sets the property at once, while a fade event leaves it where the running rate has
 * brought it. Either kind then aims a new rate from the current value at its linked target, or
 * zeroes the rate when there is none.
 */
#include "scene/particle_event.h"

#include "scene/particle_sequence.h"

// fade_target is a 1-based index into the owner's event list, 0 meaning none.
ParticleEvent* ParticleEvent::target() const { return fade_target && owner ? owner->event(fade_target) : nullptr; }

float ParticleEvent::fade_span(const ParticleEvent& t) const {
  const float dt = t.chosen_time - chosen_time;
  // Coinciding events would otherwise make the callers divide by zero.
  return dt == 0 ? 1.0f : dt;
}

void ScalarEvent::apply(Particle& p) {
  if (!fade) set(p, value.random());
  const auto* t = static_cast<const ScalarEvent*>(target());
  // A size of 2 with a target drawing 6 two seconds later gives (6 - 2) / 2 = 2 per second.
  rate(p) = t ? (t->value.random() - get(p)) / fade_span(*t) : 0.0f;
}

#define KV_FLOAT_FIELD(Name, field, rate_field)                \
  float Name::get(const Particle& p) const { return p.field; } \
  void Name::set(Particle& p, float v) const { p.field = v; }  \
  float& Name::rate(Particle& p) const { return p.rate_field; }
#define KV_BYTE_FIELD(Name, field, rate_field)                            \
  float Name::get(const Particle& p) const { return float(p.field); }     \
  void Name::set(Particle& p, float v) const { p.field = trunc_byte(v); } \
  float& Name::rate(Particle& p) const { return p.rate_field; }

KV_FLOAT_FIELD(SizeEvent, size, size_rate)
KV_BYTE_FIELD(ColorRedEvent, colour.r, red_rate)
KV_BYTE_FIELD(ColorGreenEvent, colour.g, green_rate)
KV_BYTE_FIELD(ColorBlueEvent, colour.b, blue_rate)
KV_BYTE_FIELD(ColorAlphaEvent, colour.a, alpha_rate)
KV_FLOAT_FIELD(VelocityXEvent, velocity.x, velocity_rate.x)
KV_FLOAT_FIELD(VelocityYEvent, velocity.y, velocity_rate.y)
KV_FLOAT_FIELD(VelocityZEvent, velocity.z, velocity_rate.z)
#undef KV_FLOAT_FIELD
#undef KV_BYTE_FIELD

void ColorEvent::apply(Particle& p) {
  if (!fade) p.colour = value.random();
  const auto* t = static_cast<const ColorEvent*>(target());
  if (!t) {
    p.red_rate = p.green_rate = p.blue_rate = p.alpha_rate = 0;
    return;
  }
  // One draw serves all four channels; the fade event draws nothing itself when it fires.
  const ColorRGBA c = t->value.random();
  const float dt = fade_span(*t);
  p.red_rate = (float(c.r) - float(p.colour.r)) / dt;
  p.green_rate = (float(c.g) - float(p.colour.g)) / dt;
  p.blue_rate = (float(c.b) - float(p.colour.b)) / dt;
  p.alpha_rate = (float(c.a) - float(p.colour.a)) / dt;
}

void VelocityEvent::apply(Particle& p) {
  if (!fade) p.velocity = value.random();
  const auto* t = static_cast<const VelocityEvent*>(target());
  if (!t) {
    p.velocity_rate = Vector3{0, 0, 0};
    return;
  }
  const Vector3 v = t->value.random();
  p.velocity_rate = (v - p.velocity) * (1.0f / fade_span(*t));
}
