/*
 * Plays two linear key frames on a billboard by the minute of the day. setup turns start and end
 * values into slopes; after that each update runs evaluate, then apply, then the turn toward the
 * view. Where the key frames overlap, the first one wins.
 */
#include "view/key_frame_effect.h"

#include <cmath>

#include "game/game_clock.h"

namespace {

constexpr u32 kOpaqueWhite = 0xFFFFFFFFu;

void fill(KeyFrameEffect::KeyFrame& k, const KeyFrameEffect::KeyFrameSetup& s) {
  for (i32 i = 0; i < KeyFrameEffect::kValues; ++i) k.values[i] = s.start_values[i];
  KeyFrameEffect::slopes(s.start_values, s.end_values, s.duration, k.slopes);
  k.start = s.start;
  k.duration = s.duration;
}

u8 byte_of(float v) { return u8(i32(v)); }

}  // namespace

void KeyFrameEffect::slopes(const float* start, const float* end, float duration, float* out) {
  for (i32 i = 0; i < kValues; ++i) out[i] = (end[i] - start[i]) / duration;
}

void KeyFrameEffect::setup(const KeyFrameSetup& first, const KeyFrameSetup& second, const char* texture, float width,
                           float height) {
  fill(frames[0], first);
  fill(frames[1], second);
  const Vector3 at(first.start_values[4], first.start_values[5], first.start_values[6]);
  create(at, width, height, texture, 0, kOpaqueWhite, 0, 0, kSizeFactor, kSizeFactor, kSizeFactor, MaterialWords{});
}

i32 KeyFrameEffect::evaluate(float t, float* out) const {
  for (i32 n = 0; n < 2; ++n) {
    const KeyFrame& k = frames[n];
    const float end = std::fmod(k.start + k.duration, kDayMinutes);
    // A key frame that crosses midnight has its end below its start: start 1380 and duration 120
    // give end 60, so it is on after 1380 and again before 60. The start minute itself is not part
    // of it.
    const bool on =
        end >= k.start ? (k.start < t && t < end) : ((k.start < t && t <= kDayMinutes) || (0 <= t && t < end));
    if (!on) continue;
    float e = t - k.start;
    // Past midnight the elapsed time needs the day added back: minute 30 with start 1380 gives
    // -1350, then 90.
    if (e < 0) e += kDayMinutes;
    for (i32 i = 0; i < kValues; ++i) out[i] = k.values[i] + k.slopes[i] * e;
    return n;
  }
  return -1;
}

void KeyFrameEffect::apply(const float* v) {
  set_color(u32(byte_of(v[3])) << 24 | u32(byte_of(v[0])) << 16 | u32(byte_of(v[1])) << 8 | byte_of(v[2]));
  set_position(Vector3(v[4], v[5], v[6]));
}

i32 KeyFrameEffect::update_at(float minute, View3D* view) {
  float values[kValues];
  active = evaluate(minute, values);
  // With no active key frame the billboard keeps its last colour, position and matrix.
  if (active < 0) return active;
  apply(values);
  if (view) update_matrix(*view);
  return active;
}

i32 KeyFrameEffect::update(View3D& view) { return update_at(game_clock.minute_of_day(), &view); }
