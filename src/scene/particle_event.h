#pragma once
// The timed events of a particle sequence: at its chosen time on a
// particle's event clock an event sets one property of the particle; a
// later event of the same class written with "fade so" is the value the
// property then moves toward.
#include "scene/particle.h"

class ParticleEmitter;
class ParticleSequence;

class ParticleEvent {
 public:
  static constexpr i32 kSize = 0;
  static constexpr i32 kColor = 1;
  static constexpr i32 kColorRed = 2;
  static constexpr i32 kColorGreen = 3;
  static constexpr i32 kColorBlue = 4;
  static constexpr i32 kColorAlpha = 5;
  static constexpr i32 kVelocity = 6;
  static constexpr i32 kVelocityX = 7;
  static constexpr i32 kVelocityY = 8;
  static constexpr i32 kVelocityZ = 9;
  static constexpr i32 kEventTimer = 10;

  explicit ParticleEvent(i32 id) : class_id(id) {}
  virtual ~ParticleEvent() = default;
  ParticleEvent(const ParticleEvent&) = delete;
  ParticleEvent& operator=(const ParticleEvent&) = delete;

  virtual void apply(Particle& p) = 0;
  virtual bool can_fade() const = 0;
  // From the event's keyword: "=", then the argument. Throws its message.
  virtual void parse(ParticleEmitter& compiler) = 0;

  // The event this one fades toward; null when none.
  ParticleEvent* target() const;
  // Seconds from this event to its target (1 when they coincide).
  float fade_span(const ParticleEvent& t) const;

  i32 class_id;
  u8 fade = 0;
  ValueRange time;
  float chosen_time = 0;
  ParticleSequence* owner = nullptr;
  i16 fade_target = 0;
};

// The events with one number: the keyword, the message of a missing "=",
// and the particle's value and rate fields.
class ScalarEvent : public ParticleEvent {
 public:
  ScalarEvent(i32 id, const char* expect_message) : ParticleEvent(id), expect_(expect_message) {}
  void apply(Particle& p) override;
  bool can_fade() const override { return true; }
  void parse(ParticleEmitter& compiler) override;

  ValueRange value;

 protected:
  // The particle's field as a float, and setting it from a drawn value.
  virtual float get(const Particle& p) const = 0;
  virtual void set(Particle& p, float v) const = 0;
  virtual float& rate(Particle& p) const = 0;

 private:
  const char* expect_;
};

#define KV_SCALAR_EVENT(Name, id, message)         \
  class Name final : public ScalarEvent {          \
   public:                                         \
    Name() : ScalarEvent(id, message) {}           \
                                                   \
   protected:                                      \
    float get(const Particle& p) const override;   \
    void set(Particle& p, float v) const override; \
    float& rate(Particle& p) const override;       \
  };

KV_SCALAR_EVENT(SizeEvent, kSize, "Expecting = after Size.")
KV_SCALAR_EVENT(ColorRedEvent, kColorRed, "Expecting = after ColorRed.")
KV_SCALAR_EVENT(ColorGreenEvent, kColorGreen, "Expecting = after ColorGreen.")
KV_SCALAR_EVENT(ColorBlueEvent, kColorBlue, "Expecting = after ColorBlue.")
KV_SCALAR_EVENT(ColorAlphaEvent, kColorAlpha, "Expecting = after ColorAlpha.")
KV_SCALAR_EVENT(VelocityXEvent, kVelocityX, "Expecting = after VelocityX.")
KV_SCALAR_EVENT(VelocityYEvent, kVelocityY, "Expecting = after VelocityY.")
KV_SCALAR_EVENT(VelocityZEvent, kVelocityZ, "Expecting = after VelocityZ.")
#undef KV_SCALAR_EVENT

class ColorEvent final : public ParticleEvent {
 public:
  ColorEvent() : ParticleEvent(kColor) {}
  void apply(Particle& p) override;
  bool can_fade() const override { return true; }
  void parse(ParticleEmitter& compiler) override;

  ColorRange value;
};

class VelocityEvent final : public ParticleEvent {
 public:
  VelocityEvent() : ParticleEvent(kVelocity) {}
  void apply(Particle& p) override;
  bool can_fade() const override { return true; }
  void parse(ParticleEmitter& compiler) override;

  VectorRange value;
};

class EventTimerEvent final : public ParticleEvent {
 public:
  EventTimerEvent() : ParticleEvent(kEventTimer) {}
  void apply(Particle& p) override { p.event_clock = value.random(); }
  bool can_fade() const override { return false; }
  void parse(ParticleEmitter& compiler) override;

  ValueRange value;
};
