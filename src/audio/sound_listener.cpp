/*
 * Mirrors the OpenAL listener: each setter stores its values in the object and sends them on at
 * once, so the fields can be read back without asking OpenAL. The camera call derives its two
 * vectors and hands them to the orientation and position setters.
 */
#include "audio/sound_listener.h"

#include <AL/al.h>

#include <cmath>

// Muting leaves gain as it is, so unmuting sends the last value set.
void SoundListener::send_gain() { alListenerf(AL_GAIN, muted ? 0.0f : gain); }

void SoundListener::set_gain(float v) {
  gain = v;
  send_gain();
}

void SoundListener::set_mute(u8 on) {
  muted = on;
  send_gain();
}

void SoundListener::set_position(float x, float y, float z) {
  position[0] = x, position[1] = y, position[2] = z;
  alListener3f(AL_POSITION, x, y, z);
}

void SoundListener::set_velocity(float x, float y, float z) {
  velocity[0] = x, velocity[1] = y, velocity[2] = z;
  alListener3f(AL_VELOCITY, x, y, z);
}

void SoundListener::set_orientation(const float at_[3], const float up_[3]) {
  float v[6];
  // OpenAL takes the orientation as six floats, at before up.
  for (int i = 0; i < 3; ++i) v[i] = at[i] = at_[i], v[i + 3] = up[i] = up_[i];
  alListenerfv(AL_ORIENTATION, v);
}

void SoundListener::set_from_camera(const Camera3D& c) {
  float ct = std::cos(c.h_dir), st = std::sin(c.h_dir), cp = std::cos(c.v_dir), sp = std::sin(c.v_dir);
  const float forward[3] = {cp * ct, cp * st, -sp};
  const float upward[3] = {sp * ct, sp * st, cp};
  set_orientation(forward, upward);
  set_position(c.x - c.dist * forward[0], c.y - c.dist * forward[1], c.z - c.dist * forward[2]);
}

void SoundListener::reset() {
  set_gain(1.0f);
  set_from_camera(Camera3D{});
}
