#pragma once
// A level and a pan: the value every operation of the audio device takes.
// The level is 0..100 or, after conversion, a device volume in hundredths
// of a decibel (-10,000 silent .. 0 full); the pan runs from -10,000 (left)
// to 10,000 (right).
#include "platform/types.h"

class SoundVolume {
 public:
  SoundVolume() = default;
  constexpr SoundVolume(i32 level_, i32 pan_) : level(level_), pan(pan_) {}

  // level x 100 - 10,000, pan kept; no clamping and no master level.
  SoundVolume to_volume() const { return {level * 100 - 10000, pan}; }
  // (volume + 10,000) / 100, pan kept.
  SoundVolume from_volume() const { return {(level + 10000) / 100, pan}; }
  // The level through the audio device's master level, pan kept.
  SoundVolume to_device() const;
  // A sound at offset (x, y) from the listener: range 100, limit 40.
  static SoundVolume from_offset(i32 x, i32 y) { return from_offset_range(x, y, 100, 40); }
  // d = max(|x - y|, |x + y|); level 0 beyond `limit`, else
  // 100 - d x 100 / range; the pan follows x - y, full at +-100. `range`
  // is not 0.
  static SoundVolume from_offset_range(i32 x, i32 y, i32 range, i32 limit);

  i32 level = 0;
  i32 pan = 0;
};

// Level 100, pan 0.
extern SoundVolume full_volume;
