#pragma once
// One OpenAL source, owned by the device's source pool (Sound3D::new_source
// / release_source). Every setter stores its value and sends it at once,
// so callers read a source's settings back from the fields.
#include "platform/types.h"

class SoundBuffer;

class SoundSource {
 public:
  // get_state results.
  static constexpr i32 kInitial = 1;
  static constexpr i32 kPlaying = 2;
  static constexpr i32 kPaused = 3;
  static constexpr i32 kStopped = 4;
  // Names taken back from OpenAL per call.
  static constexpr i32 kUnqueueBatch = 64;

  SoundSource() = default;
  SoundSource(const SoundSource&) = delete;
  SoundSource& operator=(const SoundSource&) = delete;

  // Pitch, gains, full cones, distances 1e7 and 1000, rolloff 1.
  void set_defaults();
  void queue(SoundBuffer* buffer);
  // Takes back up to `n` played buffers in batches of 64, dropping each
  // buffer's queue count and releasing release-when-unused buffers nobody
  // holds. Stops at the first batch OpenAL refuses (more asked for than
  // played); answers the number taken back.
  i32 unqueue(i32 n);
  // Stops, moves a source that never played to "stopped", and takes back
  // every queued buffer.
  void reset();
  void rewind();
  void play();
  void pause();
  void stop();

  void set_pitch(float v);
  void set_gain(float v);  // 0 is sent while muted
  void set_min_gain(float v);
  void set_max_gain(float v);
  void set_cone_outer_gain(float v);
  void set_cone_inner_angle(float radians);  // sent in degrees
  void set_cone_outer_angle(float radians);
  void set_max_distance(float v);
  void set_reference_distance(float v);
  void set_rolloff_factor(float v);
  void set_mute(u8 on);
  void set_looping(u8 on);
  void set_relative(u8 on);
  void set_position(float x, float y, float z);
  void set_velocity(float x, float y, float z);
  void set_direction(float x, float y, float z);

  // kInitial, kPlaying, kPaused, kStopped; 0 for anything else.
  i32 get_state() const;
  i32 buffers_queued() const;
  i32 buffers_processed() const;

  u32 name = 0;
  float pitch = 0;
  float gain = 0;
  float min_gain = 0;
  float max_gain = 0;
  float cone_outer_gain = 0;
  float cone_inner_angle = 0;
  float cone_outer_angle = 0;
  float max_distance = 0;
  float reference_distance = 0;
  float rolloff_factor = 0;
  u8 muted = 0;
  u8 looping = 0;
  u8 relative = 0;
  float position[3] = {};
  float velocity[3] = {};
  float direction[3] = {};

 private:
  void send_gain();
};
