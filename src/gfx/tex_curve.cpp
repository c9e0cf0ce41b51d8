/*
 * Evaluates time curves and loads their values into a texture stage as a translation.
 * TexTransform::apply takes the game clock, wraps it for each looping axis, asks that axis's curve
 * for a value and sends the matrix to the device; clear puts the identity back. The curves limit
 * time themselves, so an axis that does not loop rests at its curve's end.
 */
#include "gfx/tex_curve.h"

#include <cmath>

#include "core/mem.h"
#include "gfx/sys3d.h"
#include "gfx/seams/gfx_shell_seam.h"

namespace {

constexpr float kTwoPi = 6.2831855f;

D3DMATRIX tex_curve_identity() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

}  // namespace

float TexCurveConst::value(u32) const { return base + value_; }

TexCurveLinear::TexCurveLinear(float base_value, float start_value, float end_value, u32 duration_ms)
    : TexCurve(base_value, duration_ms),
      start(start_value),
      end(end_value),
      slope(duration_ms ? (end_value - start_value) / float(duration_ms) : 0.0f) {}

// From 0 to 1 over 2,000 ms, time 500 gives 0.25, and any time past 2,000 gives 1, plus base.
float TexCurveLinear::value(u32 time) const {
  u32 t = time < duration ? time : duration;
  return base + start + float(t) * slope;
}

TexCurveSin::TexCurveSin(float base_value, float cycle_count, float amplitude_value, u32 period_ms, u32 offset_ms)
    : TexCurve(base_value, period_ms),
      cycles(cycle_count),
      amplitude(amplitude_value),
      phase(period_ms ? float(offset_ms) / float(period_ms) * kTwoPi : 0.0f) {}

float TexCurveSin::value(u32 time) const {
  // Leaves before the division by duration below.
  if (duration == 0) return base + amplitude * std::sin(phase);
  u32 t = time < duration ? time : duration;
  return base + amplitude * std::sin(float(t) * cycles * kTwoPi / float(duration) + phase);
}

void TexCurveCompose::add(TexCurve* curve) {
  if (!curve) return;
  parts.push_back(curve);
  // The total is summed as parts are added, so changing a part's duration later would put it out
  // of step with the parts. Parts are held by pointer and have to outlive this curve.
  duration += curve->duration;
}

float TexCurveCompose::value(u32 time) const {
  if (parts.empty()) return 0.0f;
  u32 t = time < duration ? time : duration;
  for (const TexCurve* part : parts) {
    // A shared boundary belongs to the earlier part. With parts of 1,000 and 500 ms, time 1,000 is
    // the end of the first and time 1,200 is 200 ms into the second.
    if (t <= part->duration) return part->value(t);
    t -= part->duration;
  }
  return 0.0f;
}

void TexTransform::apply(u32 stage, u32 offset, Sys3D& device) const {
  if (stage > 7) return;
  const u32 now = gfx_shell_seam().game_ms() - offset;
  D3DMATRIX m = tex_curve_identity();
  // Each axis wraps the clock by its own curve, so a long V curve is not cut
  // short by a shorter looping U curve.
  if (curve_u) {
    u32 t = now;
    // A time equal to the duration is not wrapped, so the end value is still reached; 2,500 on a
    // 1,000 ms curve becomes 500. The test for a positive duration also prevents a remainder by
    // zero.
    if (curve_u->duration > 0 && t > curve_u->duration && loop_u) t %= curve_u->duration;
    // For two-component coordinates Direct3D 9 takes the translation from the third row, not the
    // fourth.
    m._31 = curve_u->value(t);
  }
  if (curve_v) {
    u32 t = now;
    if (curve_v->duration > 0 && t > curve_v->duration && loop_v) t %= curve_v->duration;
    m._32 = curve_v->value(t);
  }
  device.set_address_u(stage, address_u);
  device.set_address_v(stage, address_v);
  if (device.device) device.device->SetTransform(D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0 + stage), &m);
  device.set_transform_flags(stage, D3DTTFF_COUNT2);
}

void TexTransform::apply(u32 stage, u32 offset) const { apply(stage, offset, sys3d); }

void TexTransform::clear(u32 stage, Sys3D& device) const {
  if (stage > 7) return;
  if (curve_u) device.set_address_u(stage, D3DTADDRESS_WRAP);
  if (curve_v) device.set_address_v(stage, D3DTADDRESS_WRAP);
  device.set_transform_flags(stage, D3DTTFF_DISABLE);
  D3DMATRIX m = tex_curve_identity();
  if (device.device) device.device->SetTransform(D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0 + stage), &m);
}

void TexTransform::clear(u32 stage) const { clear(stage, sys3d); }

// The transforms point at curves inside this same object, so a copy would still refer to the
// curves of the original.
TexCurvePrototypes::TexCurvePrototypes()
    : linear{{0, 0, 1, 1000}, {0, 0, 1, 2000}, {0, 0, 1, 3000}},
      sine{{0, 1, 1, 1000, 0}, {0, 1, 1, 2000, 0}, {0, 1, 1, 3000, 0}},
      transforms{{&linear[1], nullptr}, {&sine[1], nullptr}, {&sine[2], nullptr}} {}

const TexCurvePrototypes tex_curve_prototypes;
