#pragma once
// The records of a city map's light files: one light of a keyframe, a
// keyframe (its lights and the sky's scattering block) and one entry of the
// day schedule. The light system owns the arrays of them.
#include "gfx/scattering_params.h"
#include "platform/types.h"

struct LightRecord {
  u8 type_code = 0;  // 0 ambient, 1 directional
  u8 on = 0;
  float color[4] = {};  // red, green, blue, alpha, 0 to 255 (floats so that they blend)
  float pitch = 0;      // radians
  float yaw = 0;
};

struct LightKeyframe {
  static constexpr i32 kMaxLights = 9;
  static constexpr i32 kNameSize = 64;

  char name[kNameSize] = {};  // at most 63 characters
  u16 light_count = 0;
  LightRecord lights[kMaxLights];
  // The scattering block; its spare float is the sun angle in degrees (0
  // puts the sun overhead, 180 below the ground).
  ScatteringParams scattering;
};

struct DayEntry {
  i16 keyframe = 0;    // 1-based common keyframe
  float start = 0;     // minute of the day
  float duration = 0;  // minutes the change towards the keyframe takes
};

// The sun's direction for a sun angle in degrees: (sin a, 0, -cos a).
void set_sun_angle_direction(ScatteringParams& s, float degrees);
