/*
 * Converts headings between steps, radians, degrees and vectors, and turns them towards a target
 * by the shorter way. ByteAngle relies on wrapping to the low byte and on lookup tables built at
 * first use; Angle wraps through wrap_turn and calls the maths library directly. Two integer
 * functions sort the line between two points into 8 or 16 directions without computing an angle.
 */
#include "core/angle.h"

#include <cmath>
#include <cstdlib>

namespace {

// A quarter turn in byte steps with both ends included: the mirrored quadrants read index 64 - i,
// which is 64 when i is 0.
float g_sin[65];
float g_tan[33];
bool g_tables_built = false;

void build_tables() {
  if (g_tables_built) return;
  for (int i = 0; i < 64; ++i) g_sin[i] = float(std::sin(i * M_PI / 128.0));
  g_sin[64] = 1.0f;
  for (int i = 0; i < 32; ++i) g_tan[i] = float(std::tan(i * M_PI / 128.0));
  g_tan[32] = 1.0f;
  g_tables_built = true;
}

// Rounds half away from zero, then keeps the low byte.
u8 round_byte(double x) {
  // 255.6 becomes 256 and wraps to 0; -1.5 becomes -2 and wraps to 254.
  double r = x >= 0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5);
  return u8(i64(r) & 255);
}

float wrap_turn(double t) {
  double ip;
  double f = std::modf(t, &ip);
  // modf keeps the sign, so -0.25 becomes 0.75. A tiny negative such as -1e-10 narrows to 1.0f,
  // which the last line turns into 0.
  if (f < 0) f += 1.0;
  float v = float(f);
  return v >= 1.0f ? 0.0f : v;
}

}  // namespace

void ByteAngle::set_fraction(float t) { value_ = u8(i64(std::trunc(double(t) * 256.0)) & 255); }

void ByteAngle::set_radians(float r) { value_ = round_byte(double(r) * 40.74366543152521); }

// The factor lies slightly above 256/360, so 90 gives just over 64 and truncates to 64, not 63.
void ByteAngle::set_degrees(float d) {
  // The factor is single precision but the product is not rounded to it.
  value_ = u8(i64(std::trunc(double(d) * double(0.7111111f))) & 255);
}

int ByteAngle::distance(ByteAngle o) const {
  int d = std::abs(int(value_) - int(o.value_));
  return d > 128 ? 256 - d : d;
}

bool ByteAngle::turn_toward(ByteAngle target, int step) {
  if (distance(target) <= step) {
    value_ = target.value_;
    return true;
  }
  // A plain gap above 128 means the shorter way crosses 0: from 250 towards 10 with step 5 the gap
  // is 240, so the value rises to 255.
  if (value_ >= target.value_) {
    if (value_ - target.value_ < 129)
      value_ = u8(value_ - step);
    else
      value_ = u8(value_ + step);
  } else {
    if (target.value_ - value_ < 129)
      value_ = u8(value_ + step);
    else
      value_ = u8(value_ - step);
  }
  return false;
}

float ByteAngle::sin() const {
  build_tables();
  // Position inside the quadrant; the second and fourth quadrants read the table backwards, so 100
  // has i = 36 and reads g_sin[28].
  int i = value_ & 63;
  switch (value_ & 0xC0) {
    case 0:
      return g_sin[value_];
    case 64:
      return g_sin[64 - i];
    case 128:
      return -g_sin[i];
    default:
      return -g_sin[64 - i];
  }
}

float ByteAngle::cos() const {
  build_tables();
  int i = value_ & 63;
  switch (value_ & 0xC0) {
    case 0:
      return g_sin[64 - i];
    case 64:
      return -g_sin[i];
    case 128:
      return -g_sin[64 - i];
    default:
      return g_sin[i];
  }
}

void ByteAngle::set_vector(float x, float y) { set_radians(float(std::atan2(y, x))); }

void ByteAngle::set_from_tangent(float t) {
  build_tables();
  // The search covers 0 to 32, an eighth of a turn: 0.5 gives 19, negative tangents give 0 and
  // those above 1 give 32.
  int best = 0;
  for (int i = 1; i <= 32; ++i)
    if (std::fabs(g_tan[i] - t) < std::fabs(g_tan[best] - t)) best = i;
  value_ = u8(best);
}

void Angle::set(float t) { value_ = wrap_turn(t); }

void Angle::set_radians(float r) { value_ = wrap_turn(double(r) / 6.283185307179586); }

void Angle::set_degrees(float d) { value_ = wrap_turn(double(d) / 360.0); }

int Angle::dir8() const {
  // 0.95 gives 8.1, floored to 8, and the remainder brings it back to direction 0.
  int d = int(std::floor(value_ * 8.0f + 0.5f)) % 8;
  return d < 0 ? d + 8 : d;
}

float Angle::distance(Angle o) const {
  float d = std::fabs(value_ - o.value_);
  return d <= 0.5f ? d : 1.0f - d;
}

bool Angle::turn_toward(Angle target, float step) {
  if (distance(target) <= step) {
    value_ = target.value_;
    return true;
  }
  if (value_ >= target.value_) {
    set(value_ - target.value_ <= 0.5f ? value_ - step : value_ + step);
  } else {
    set(target.value_ - value_ <= 0.5f ? value_ + step : value_ - step);
  }
  return false;
}

float Angle::sin() const { return float(std::sin(double(value_) * 6.283185307179586)); }
float Angle::cos() const { return float(std::cos(double(value_) * 6.283185307179586)); }

void Angle::set_vector(double x, double y) { set_radians(float(std::atan2(y, x))); }

int dir8_between(int x1, int y1, int x2, int y2) {
  int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
  int m = dx > dy ? dx : dy;
  if (x2 == x1) return y2 <= y1 ? 0 : 4;
  // Sectors change at slopes of 2 to 1, and a tie goes to the axis: dx 10 with dy 5 is 2 or 6,
  // with dy 6 a diagonal.
  bool near_vertical = 2 * dx <= m;
  bool vertical_part = 2 * dy > m;
  if (x2 > x1) {
    if (y2 <= y1) return near_vertical ? 0 : vertical_part ? 1 : 2;
    return near_vertical ? 4 : vertical_part ? 3 : 2;
  }
  if (y2 <= y1) return near_vertical ? 0 : vertical_part ? 7 : 6;
  return near_vertical ? 4 : vertical_part ? 5 : 6;
}

int dir16_between(int x1, int y1, int x2, int y2) {
  int dx = x2 - x1, dy = y2 - y1;
  int adx = std::abs(dx), ady = std::abs(dy);
  // Steep lines, at least 3 to 2, split again at 5 to 1: dx 3, dy -10 gives 8, while dx 1 gives 0.
  // Codes 8 to 15 run clockwise between the main directions, starting just right of up.
  if (2 * ady >= 3 * adx) {
    if (dy <= 0) {
      if (5 * dx >= ady) return 8;
      if (5 * dx <= -ady) return 15;
      return 0;
    }
    if (5 * dx >= dy) return 11;
    if (5 * dx <= -dy) return 12;
    return 4;
  }
  if (2 * adx >= 3 * ady) {
    if (dx > 0) {
      if (5 * dy >= dx) return 10;
      if (5 * dy <= -dx) return 9;
      return 2;
    }
    if (5 * dy >= adx) return 13;
    if (5 * dy <= -adx) return 14;
    return 6;
  }
  if (dx > 0) return dy <= 0 ? 1 : 3;
  return dy > 0 ? 5 : 7;
}
