/*
 * Defines two value types for headings and two functions that turn a pair of points into a
 * direction number. ByteAngle calculates in integers and lets the byte's overflow close the
 * circle; Angle gets the same effect by passing sums and differences through set. Default
 * construction leaves either type without a value, so one must be set before it is read.
 */
#pragma once
// Headings: ByteAngle keeps 256 steps a turn in one byte; Angle keeps a
// fraction of a turn in [0, 1).
#include "platform/types.h"

class ByteAngle {
 public:
  ByteAngle() = default;  // unset
  constexpr explicit ByteAngle(u8 v) : value_(v) {}

  void set(u8 v) { value_ = v; }
  u8 value() const { return value_; }
  void set_fraction(float t);
  float fraction() const { return float(value_) * 0.00390625f; }
  void set_radians(float r);
  float radians() const { return float(value_) * 0.02454369260617026f; }
  void set_degrees(float d);
  float degrees() const { return float(value_) * 1.40625f; }
  // Only the low three bits of d count: 9 gives 32, as 1 does, and -1 gives 224, as 7 does.
  void set_dir8(int d) { value_ = u8((d & 255) * 32); }
  // Adding 15 sends the half-way step down: 16 gives 0 and 17 gives 1, while 241 wraps round to 0.
  // Angle::dir8 rounds the same half-way heading, 0.0625, up to 1.
  int dir8() const { return ((value_ + 15) & 255) >> 5; }

  ByteAngle operator-() const { return ByteAngle(u8(-value_)); }
  ByteAngle operator+(ByteAngle o) const { return ByteAngle(u8(value_ + o.value_)); }
  ByteAngle operator-(ByteAngle o) const { return ByteAngle(u8(value_ - o.value_)); }
  ByteAngle& operator+=(ByteAngle o) {
    value_ = u8(value_ + o.value_);
    return *this;
  }
  ByteAngle& operator-=(ByteAngle o) {
    value_ = u8(value_ - o.value_);
    return *this;
  }
  bool operator==(ByteAngle o) const { return value_ == o.value_; }
  bool operator!=(ByteAngle o) const { return value_ != o.value_; }
  // The ordering compares stored steps, not closeness on the circle: 250 is greater than 10
  // although they lie 16 steps apart.
  bool operator<(ByteAngle o) const { return value_ < o.value_; }
  bool operator>(ByteAngle o) const { return value_ > o.value_; }
  bool operator<=(ByteAngle o) const { return value_ <= o.value_; }
  bool operator>=(ByteAngle o) const { return value_ >= o.value_; }

  // Steps to 0 by the shorter way: 250 gives 6, and 128 stays 128.
  int abs() const { return value_ > 128 ? 256 - value_ : value_; }
  int distance(ByteAngle o) const;
  bool turn_toward(ByteAngle target, int step);
  float sin() const;
  float cos() const;
  void set_vector(float x, float y);
  void set_from_tangent(float t);

 private:
  u8 value_;
};

class Angle {
 public:
  Angle() = default;          // unset
  Angle(float t) { set(t); }  // NOLINT: a fraction of a turn converts freely
  void set(float t);
  Angle& operator=(float t) {
    set(t);
    return *this;
  }
  float value() const { return value_; }
  float get() const { return value_; }
  void set_radians(float r);
  float radians() const { return value_ * 6.2831855f; }
  void set_degrees(float d);
  float degrees() const { return value_ * 360.0f; }
  // Directions 0 to 7 give 0 to 0.875; the value is stored directly, without the wrapping that set
  // does.
  void set_dir8(signed char d) { value_ = float(d) * 0.125f; }
  int dir8() const;

  Angle operator-() const { return Angle(-value_); }
  Angle operator+(Angle o) const { return Angle(value_ + o.value_); }
  Angle operator-(Angle o) const { return Angle(value_ - o.value_); }
  Angle& operator+=(Angle o) {
    set(value_ + o.value_);
    return *this;
  }
  Angle& operator-=(Angle o) {
    set(value_ - o.value_);
    return *this;
  }
  bool operator==(Angle o) const { return value_ == o.value_; }
  bool operator!=(Angle o) const { return value_ != o.value_; }
  bool operator<(Angle o) const { return value_ < o.value_; }
  bool operator>(Angle o) const { return value_ > o.value_; }
  bool operator<=(Angle o) const { return value_ <= o.value_; }
  bool operator>=(Angle o) const { return value_ >= o.value_; }

  float abs() const { return value_ <= 0.5f ? value_ : 1.0f - value_; }
  float distance(Angle o) const;
  bool turn_toward(Angle target, float step);
  float sin() const;
  float cos() const;
  void set_vector(double x, double y);

 private:
  float value_;
};

// For both functions y grows downwards: 0 points to smaller y, 2 to larger x.
int dir8_between(int x1, int y1, int x2, int y2);
int dir16_between(int x1, int y1, int x2, int y2);
