#include "gfx/tex_effect_res.h"

#include <cmath>

constinit TexEffectRes tex_effect_res;

const TexEffect* TexEffectRes::get(i32 id) const {
  if (!effects || id < 1 || id > count) return nullptr;
  return &effects[id - 1];
}

namespace {

constexpr float kPi = 3.14159265f;

// One period of rate k (per second) runs x from 0 towards 1.
float curve_value(i32 type, float rate, float amplitude, i32 time) {
  if (rate == 0.0f) return 0.0f;
  i32 period = i32(1000.0f / rate);
  // A rate above 1000 per second has no whole-millisecond period.
  if (period == 0) return 0.0f;
  float x = float(time % period) * rate / 1000.0f;
  switch (type) {
    case 0:
      return x;
    case 1:
      return amplitude * std::sin(2 * kPi * x);
    case 2:
      return amplitude * std::cos(2 * kPi * x);
    case 3:
      return amplitude * std::tan(2 * kPi * x);
    case 4: {
      float s = std::sin(kPi * x);
      return amplitude * s * s;
    }
    case 5: {
      float c = std::cos(2 * kPi * x);
      return amplitude * c * c;
    }
    case 6: {
      float y = (x - 0.5f) / 0.5f;
      return amplitude * (1 - y * y);
    }
    default:
      return 0.0f;
  }
}

bool in_record(i32 variant, i32 layer) {
  return variant >= 0 && variant < TexEffect::kVariants && layer >= 0 &&
         layer < TexEffect::kLayers;
}

}  // namespace

float TexEffectRes::u_shift(const TexEffect& e, i32 time, i32 v, i32 l) {
  if (!in_record(v, l)) return 0.0f;
  i32 type = e.u_curve[v][l];
  float rate = type == 0 ? e.u_speed[v][l] : e.u_params[v][l][1];
  return curve_value(type, rate, e.u_params[v][l][0], time);
}

float TexEffectRes::v_shift(const TexEffect& e, i32 time, i32 v, i32 l) {
  if (!in_record(v, l)) return 0.0f;
  i32 type = e.v_curve[v][l];
  float rate = type == 0 ? e.v_speed[v][l] : e.v_params[v][l][1];
  return curve_value(type, rate, e.v_params[v][l][0], time);
}

float TexEffectRes::alpha_change(const TexEffect& e, i32 time, i32 v, i32 l) {
  if (!in_record(v, l)) return 0.0f;
  i32 type = e.alpha_curve[v][l];
  // The alpha curve has no speed of its own: Linear runs at its amplitude.
  float rate = type == 0 ? e.alpha_params[v][l][0] : e.alpha_params[v][l][1];
  return curve_value(type, rate, e.alpha_params[v][l][0], time);
}
