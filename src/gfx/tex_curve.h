#pragma once
// Texture transform curves: a TexCurve maps a time in milliseconds to a
// float; a TexTransform pairs a curve for the U offset with one for the V
// offset, with per-axis looping and sampler address modes, and loads them
// into a texture stage as a translating texture matrix. The texture
// transform resource builds and owns them; the device wrapper applies and
// clears them per stage.
#include "core/heap_array.h"
#include "platform/types.h"

class Sys3D;

class TexCurve {
 public:
  virtual ~TexCurve() = default;
  virtual float value(u32 time) const = 0;

  float base = 0;    // added to the value of every kind that uses it
  u32 duration = 0;  // milliseconds

 protected:
  TexCurve(float base_value, u32 duration_ms) : base(base_value), duration(duration_ms) {}
};

class TexCurveConst : public TexCurve {
 public:
  TexCurveConst(float base_value, float v, u32 duration_ms) : TexCurve(base_value, duration_ms), value_(v) {}
  float value(u32 time) const override;

  float value_;
};

class TexCurveLinear : public TexCurve {
 public:
  // A duration of 0 has no slope: the curve stays at its start.
  TexCurveLinear(float base_value, float start_value, float end_value, u32 duration_ms);
  float value(u32 time) const override;

  float start, end, slope;
};

class TexCurveSin : public TexCurve {
 public:
  // A period of 0 holds the value at the phase.
  TexCurveSin(float base_value, float cycle_count, float amplitude_value, u32 period_ms, u32 offset_ms);
  float value(u32 time) const override;

  float cycles, amplitude, phase;
};

class TexCurveCos : public TexCurveSin {
 public:
  // A sine a quarter period ahead.
  TexCurveCos(float base_value, float cycle_count, float amplitude_value, u32 period_ms, u32 offset_ms)
      : TexCurveSin(base_value, cycle_count, amplitude_value, period_ms, offset_ms + period_ms / 4) {}
};

// A sequence of earlier curves, each for its duration; the parts belong to
// whoever made them.
class TexCurveCompose : public TexCurve {
 public:
  TexCurveCompose() : TexCurve(0, 0) {}
  TexCurveCompose(const TexCurveCompose&) = delete;
  TexCurveCompose& operator=(const TexCurveCompose&) = delete;

  void add(TexCurve* curve);
  float value(u32 time) const override;

  HeapArray<TexCurve*> parts{1};
};

class TexTransform {
 public:
  TexTransform() = default;
  TexTransform(TexCurve* u, TexCurve* v) : curve_u(u), curve_v(v) {}

  // Loads the curves at the game clock minus `offset` into the stage's
  // texture matrix, with the address modes and two-component transform
  // flags; stages outside 0 to 7 are ignored. Each axis wraps its time by
  // its own curve's duration.
  void apply(u32 stage, u32 offset, Sys3D& device) const;
  void apply(u32 stage, u32 offset) const;
  // Takes the transform off the stage again.
  void clear(u32 stage, Sys3D& device) const;
  void clear(u32 stage) const;

  TexCurve* curve_u = nullptr;  // null: no animation on that axis
  TexCurve* curve_v = nullptr;
  u8 loop_u = 1, loop_v = 1;
  u32 address_u = 1, address_v = 1;  // D3DTEXTUREADDRESS, 1 wrap
};

// The prototypes built at program start and kept to its exit: linear curves
// from 0 to 1 over 1,000, 2,000 and 3,000 ms, one-cycle sines of amplitude 1
// with those periods, and transforms whose U curves are the 2,000 ms line
// and the 2,000 and 3,000 ms sines (no V curve). Nothing refers to them.
struct TexCurvePrototypes {
  TexCurvePrototypes();
  TexCurveLinear linear[3];
  TexCurveSin sine[3];
  TexTransform transforms[3];
};

extern const TexCurvePrototypes tex_curve_prototypes;
