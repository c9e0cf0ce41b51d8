#include "audio/sound_volume.h"

#include <algorithm>
#include <cstdlib>

#include "audio/audio_device.h"

SoundVolume full_volume(100, 0);

SoundVolume SoundVolume::to_device() const { return {audio_device.level_to_volume(level), pan}; }

SoundVolume SoundVolume::from_offset_range(i32 x, i32 y, i32 range, i32 limit) {
  // 64 bits: offsets near the ends of the i32 range must not overflow.
  const i64 diff = i64(x) - y;
  const i64 sum = i64(x) + y;
  const i64 d = std::max(std::llabs(diff), std::llabs(sum));
  SoundVolume v;
  v.level = d > limit ? 0 : i32(100 - d * 100 / range);
  v.pan = diff >= 100 ? 10000 : diff <= -100 ? -10000 : i32(diff * 100);
  return v;
}
