/*
 * Computes length, position and heading of lines and arcs from a distance along them, which is
 * clamped to the segment and taken as a fraction of its length.
 */
#include "world/traffic/lane_segment.h"

#include "core/float_math.h"
#include "core/misc.h"

namespace {

constexpr float kPi = 3.1415927f;

float wrap_degrees(float h) {
  while (h >= 360) h -= 360;
  while (h < 0) h += 360;
  return h;
}

}  // namespace

float LaneSegment::fraction(float distance) const {
  if (!(length > 0)) return 0;
  return float(Misc::clamp_real(distance, 0, length) / length);
}

LaneLine::LaneLine(float x0_, float y0_, float x1, float y1, u8 crossing_)
    : LaneSegment(float_sqrt(square(float(x1 - x0_)) + square(float(y1 - y0_))), crossing_),
      x0(x0_),
      y0(y0_),
      dx(x1 - x0_),
      dy(y1 - y0_),
      heading(wrap_degrees(float_atan2(x1 - x0_, y0_ - y1) / DEG_TO_RAD)) {}

// The length takes the sweep without its sign, so travel direction lives in `sweep` alone: 90
// degrees at radius 128 give about 201.
LaneArc::LaneArc(float cx_, float cy_, float radius_, float start_angle_, float end_angle, u8 crossing_)
    : LaneSegment(float_abs(end_angle - start_angle_) / 360 * 2 * kPi * radius_, crossing_),
      cx(cx_),
      cy(cy_),
      radius(radius_),
      start_angle(start_angle_),
      sweep(end_angle - start_angle_) {}

float LaneArc::get_x(float distance) const { return cx + radius * sin_float(angle_at(distance) * DEG_TO_RAD); }

float LaneArc::get_y(float distance) const { return cy - radius * cos_float(angle_at(distance) * DEG_TO_RAD); }

float LaneArc::get_heading(float distance) const {
  const float a = angle_at(distance);
  // The heading is the tangent, a quarter turn ahead of the radius angle when clockwise and behind
  // it otherwise.
  return wrap_degrees(is_clockwise() ? a + 90 : a - 90);
}
