#pragma once
// The one OpenAL listener, kept at the camera. Fields cache what was sent.
#include "platform/types.h"
#include "core/camera3d.h"

class SoundListener {
 public:
  SoundListener() = default;

  void set_gain(float v);  // 0 is sent while muted
  void set_mute(u8 on);
  void set_position(float x, float y, float z);
  void set_velocity(float x, float y, float z);
  void set_orientation(const float at_[3], const float up_[3]);
  // Looks from the camera's eye (target − dist × forward) along
  // forward = (cos v cos h, cos v sin h, −sin v) of its two angles.
  void set_from_camera(const Camera3D& camera);
  // Gain 1 and a default camera: at (−100, 0, 0) looking along +x, +z up.
  void reset();

  float gain = 0;
  u8 muted = 0;
  float position[3] = {};
  float velocity[3] = {};
  float at[3] = {};
  float up[3] = {};

 private:
  void send_gain();
};
