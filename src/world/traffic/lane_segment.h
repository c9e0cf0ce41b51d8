#pragma once
// One piece of hard-coded lane geometry inside a road tile: a straight line
// or a circular arc, in the tile's own coordinates and in degrees. Heading h
// is the direction (sin h, -cos h); on a circle the point at angle a is
// (cx + r sin a, cy - r cos a).
#include "platform/types.h"

class LaneLine;
class LaneArc;

constexpr float DEG_TO_RAD = 0.017453292f;

class LaneSegment {
 public:
  virtual ~LaneSegment() = default;
  LaneSegment(const LaneSegment&) = delete;
  LaneSegment& operator=(const LaneSegment&) = delete;

  // The point and heading at a distance along the segment; distances below
  // 0 or past the length give the start or the end.
  virtual float get_x(float distance) const = 0;
  virtual float get_y(float distance) const = 0;
  virtual float get_heading(float distance) const = 0;
  virtual const LaneLine* as_line() const { return nullptr; }
  virtual const LaneArc* as_arc() const { return nullptr; }

  u8 index = 0;  // 1-based place in its lane set, written by the set
  float length = 0;
  u8 crossing = 0;

 protected:
  LaneSegment(float length_, u8 crossing_) : length(length_), crossing(crossing_) {}
  // The fraction of the length reached at `distance`; 0 on a segment of
  // length 0, which then answers its start.
  float fraction(float distance) const;
};

class LaneLine final : public LaneSegment {
 public:
  LaneLine(float x0_, float y0_, float x1, float y1, u8 crossing_);

  float get_x(float distance) const override { return x0 + fraction(distance) * dx; }
  float get_y(float distance) const override { return y0 + fraction(distance) * dy; }
  float get_heading(float) const override { return heading; }
  const LaneLine* as_line() const override { return this; }
  static float square(float v) { return v * v; }

  float x0, y0, dx, dy;
  float heading;  // degrees in [0, 360)
};

class LaneArc final : public LaneSegment {
 public:
  // Travel runs from the start angle to the end angle (360, not 0, where a
  // quarter arc runs between 270 and 360).
  LaneArc(float cx_, float cy_, float radius_, float start_angle_, float end_angle, u8 crossing_);

  float get_x(float distance) const override;
  float get_y(float distance) const override;
  float get_heading(float distance) const override;
  const LaneArc* as_arc() const override { return this; }
  bool is_clockwise() const { return sweep > 0; }

  float cx, cy, radius;
  float start_angle;  // degrees, as given
  float sweep;        // end minus start, degrees; positive is clockwise
 private:
  float angle_at(float distance) const { return fraction(distance) * sweep + start_angle; }
};
