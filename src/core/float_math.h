#pragma once
// Square root, arc tangent, sine, cosine and absolute value of floats,
// worked out in double precision and rounded once, so that every caller gets the same float for the same input.
#include <cmath>

inline float float_sqrt(float v) { return float(std::sqrt(double(v))); }

// The angle of (x, y) in radians, y first; the quadrant follows both signs.
inline float float_atan2(float y, float x) { return float(std::atan2(double(y), double(x))); }

// Sine and cosine of an angle in radians.
inline float sin_float(float a) { return float(std::sin(double(a))); }
inline float cos_float(float a) { return float(std::cos(double(a))); }

inline float float_abs(float x) { return std::fabs(x); }

// a when it is below b, else b (so a NaN in a gives b).
inline float min_float(float a, float b) { return a < b ? a : b; }

// e raised to v, and base raised to the power e.
inline float float_exp(float v) { return float(std::exp(double(v))); }
inline float float_pow(float base, float e) { return float(std::pow(double(base), double(e))); }
