/*
 * Drives one OpenAL source: settings go out through the setters, while sample data passes through
 * a queue of buffers. Each setter keeps its value in a field and sends it to OpenAL, whereas the
 * play state and the queue lengths are asked of OpenAL when needed. Queueing raises a count on the
 * buffer and unqueueing lowers it, which is how a buffer marked for release is given back to
 * sound_3d once its count reaches zero. A source has to be stopped before its whole queue can be
 * taken back, and reset follows that order.
 */
#include "audio/sound_source.h"

#include <AL/al.h>

#include <algorithm>

#include "audio/sound_3d.h"

namespace {

constexpr float kRadiansPerDegree = 0.017453292f;
constexpr float kFullTurn = 6.2831855f;

}  // namespace

// Mute, looping, relative and the three vectors keep their values. On a muted source the gain is
// stored as 1 but still sent as 0.
void SoundSource::set_defaults() {
  set_pitch(1.0f);
  set_gain(1.0f);
  set_min_gain(0.0f);
  set_max_gain(1.0f);
  set_cone_outer_gain(1.0f);
  set_cone_inner_angle(kFullTurn);
  set_cone_outer_angle(kFullTurn);
  set_max_distance(1e7f);
  set_reference_distance(1000.0f);
  set_rolloff_factor(1.0f);
}

// The count goes up once per queue entry, so a buffer queued twice has to be unqueued twice before
// it can be released.
void SoundSource::queue(SoundBuffer* buffer) {
  if (!buffer) return;
  ALuint b = buffer->name;
  alSourceQueueBuffers(name, 1, &b);
  ++buffer->queue_count;
}

i32 SoundSource::unqueue(i32 n) {
  if (n < 1) return 0;
  // OpenAL takes nothing back from a looping source; it is stopped here.
  if (looping) alSourcei(name, AL_LOOPING, AL_FALSE);
  i32 done = 0;
  ALuint names[kUnqueueBatch];
  while (done < n) {
    i32 batch = std::min(n - done, kUnqueueBatch);
    // Clears any older error, so that the test after the call reflects this batch alone.
    alGetError();
    alSourceUnqueueBuffers(name, batch, names);
    // OpenAL refuses a batch as a whole. With n = 100 and 80 buffers played, the batch of 64
    // succeeds, the batch of 36 fails, and the answer is 64.
    if (alGetError() != AL_NO_ERROR) break;
    for (i32 i = 0; i < batch; ++i) {
      SoundBuffer* b = sound_3d.find_buffer(names[i]);
      if (!b) continue;
      if (--b->queue_count <= 0) {
        b->queue_count = 0;
        if (b->release_when_unused) sound_3d.release_buffer(b);
      }
    }
    done += batch;
  }
  // The field was left set while OpenAL's flag was off, so it tells here whether looping has to be
  // restored.
  if (looping) alSourcei(name, AL_LOOPING, AL_TRUE);
  return done;
}

void SoundSource::reset() {
  stop();
  // Stopping a source in the initial state has no effect in OpenAL, and its buffers would not
  // count as played. Starting it first lets the second stop mark the whole queue as played, so
  // unqueue can take it back.
  if (get_state() == kInitial) {
    play();
    stop();
  }
  unqueue(buffers_queued());
}

void SoundSource::rewind() { alSourceRewind(name); }
void SoundSource::play() { alSourcePlay(name); }
void SoundSource::pause() { alSourcePause(name); }
void SoundSource::stop() { alSourceStop(name); }

// Muting leaves the gain field alone, so unmuting sends the last gain that was set.
void SoundSource::send_gain() { alSourcef(name, AL_GAIN, muted ? 0.0f : gain); }

void SoundSource::set_pitch(float v) { alSourcef(name, AL_PITCH, pitch = v); }
void SoundSource::set_gain(float v) {
  gain = v;
  send_gain();
}
void SoundSource::set_min_gain(float v) { alSourcef(name, AL_MIN_GAIN, min_gain = v); }
void SoundSource::set_max_gain(float v) { alSourcef(name, AL_MAX_GAIN, max_gain = v); }
void SoundSource::set_cone_outer_gain(float v) { alSourcef(name, AL_CONE_OUTER_GAIN, cone_outer_gain = v); }
// The field stays in radians; the division turns a full turn of 6.2831855 into about 360 degrees
// for OpenAL.
void SoundSource::set_cone_inner_angle(float radians) {
  cone_inner_angle = radians;
  alSourcef(name, AL_CONE_INNER_ANGLE, radians / kRadiansPerDegree);
}
void SoundSource::set_cone_outer_angle(float radians) {
  cone_outer_angle = radians;
  alSourcef(name, AL_CONE_OUTER_ANGLE, radians / kRadiansPerDegree);
}
void SoundSource::set_max_distance(float v) { alSourcef(name, AL_MAX_DISTANCE, max_distance = v); }
void SoundSource::set_reference_distance(float v) { alSourcef(name, AL_REFERENCE_DISTANCE, reference_distance = v); }
void SoundSource::set_rolloff_factor(float v) { alSourcef(name, AL_ROLLOFF_FACTOR, rolloff_factor = v); }
void SoundSource::set_mute(u8 on) {
  muted = on;
  send_gain();
}
void SoundSource::set_looping(u8 on) {
  looping = on;
  alSourcei(name, AL_LOOPING, on ? AL_TRUE : AL_FALSE);
}
void SoundSource::set_relative(u8 on) {
  relative = on;
  alSourcei(name, AL_SOURCE_RELATIVE, on ? AL_TRUE : AL_FALSE);
}
void SoundSource::set_position(float x, float y, float z) {
  position[0] = x, position[1] = y, position[2] = z;
  alSource3f(name, AL_POSITION, x, y, z);
}
void SoundSource::set_velocity(float x, float y, float z) {
  velocity[0] = x, velocity[1] = y, velocity[2] = z;
  alSource3f(name, AL_VELOCITY, x, y, z);
}
void SoundSource::set_direction(float x, float y, float z) {
  direction[0] = x, direction[1] = y, direction[2] = z;
  alSource3f(name, AL_DIRECTION, x, y, z);
}

// The state starts at 0, so a query that OpenAL refuses falls to the default case and answers 0.
i32 SoundSource::get_state() const {
  ALint state = 0;
  alGetSourcei(name, AL_SOURCE_STATE, &state);
  switch (state) {
    case AL_INITIAL:
      return kInitial;
    case AL_PLAYING:
      return kPlaying;
    case AL_PAUSED:
      return kPaused;
    case AL_STOPPED:
      return kStopped;
    default:
      return 0;
  }
}

// Counts played entries that were not yet taken back as well as those still to play.
i32 SoundSource::buffers_queued() const {
  ALint n = 0;
  alGetSourcei(name, AL_BUFFERS_QUEUED, &n);
  return n;
}

i32 SoundSource::buffers_processed() const {
  ALint n = 0;
  alGetSourcei(name, AL_BUFFERS_PROCESSED, &n);
  return n;
}
