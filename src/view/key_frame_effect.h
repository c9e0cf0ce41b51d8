#pragma once
// A billboard driven by the time of day: two key frames, each a start
// minute and a duration over which the colour (red, green, blue, alpha on
// 0..255) and the position move linearly. While a key frame is active the
// billboard takes its values. The game never makes one.
#include "scene/billboard.h"

class View3D;

class KeyFrameEffect : public Billboard {
 public:
  static constexpr i32 kValues = 7;  // red, green, blue, alpha, x, y, z
  static constexpr float kDayMinutes = 1440.0f;
  static constexpr float kSizeFactor = 0.9f;

  struct KeyFrame {
    float values[kValues] = {};
    float slopes[kValues] = {};  // per minute
    float start = 0;             // minute of the day
    float duration = 0;          // minutes
  };
  // What a key frame starts and ends with.
  struct KeyFrameSetup {
    float start_values[kValues] = {};
    float end_values[kValues] = {};
    float start = 0, duration = 0;
  };

  // The key frames and their slopes, then the billboard at the first one's
  // start position with the texture, opaque white.
  void setup(const KeyFrameSetup& first, const KeyFrameSetup& second, const char* texture, float width, float height);
  // The key frames at the game clock's minute; when one is active the
  // billboard takes its colour and position and is turned for the view.
  // The active key frame, -1 for none.
  i32 update(View3D& view);
  i32 update_at(float minute, View3D* view);

  // (end - start) / duration for each value.
  static void slopes(const float* start, const float* end, float duration, float* out);
  // The first active key frame at minute t and its values; -1 for none.
  i32 evaluate(float t, float* out_values) const;
  // The billboard takes the values: the colour bytes truncated, the
  // position.
  void apply(const float* values);

  i32 active = -1;
  KeyFrame frames[2];
};
