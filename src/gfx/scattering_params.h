#pragma once
// The parameter block of the atmospheric scattering evaluated by the vertex
// shaders: Rayleigh and Mie coefficients, the sun, and the scales of the
// model. The light system keeps one per time-of-day key and hands the
// current one to the vertex shader builder; blocks are copied whole.
#include <type_traits>

#include "platform/d3d_types.h"

struct ScatteringParams {
  ScatteringParams() { reset(); }
  // Writes the defaults of the first 24 floats; `spare` is left alone.
  void reset();

  float terrain_reflectance[3];
  float beta_rayleigh[3];
  float beta_mie_1[3];
  float beta_mie_2[3];
  float sun_direction[3];   // the way the sunlight travels
  D3DCOLORVALUE sun_color;  // r, g, b and intensity
  float rayleigh_scale;
  float mie_scale;
  float term_multiplier;
  float hg_g;  // Henyey-Greenstein asymmetry
  float distance_scale;
  float spare = 0;  // the light system's own

  // The block as 25 floats in field order.
  const float* floats() const { return reinterpret_cast<const float*>(this); }
};
static_assert(sizeof(ScatteringParams) == 100 && std::is_standard_layout_v<ScatteringParams>);
