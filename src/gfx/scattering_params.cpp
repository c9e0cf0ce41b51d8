/*
 * Fills a scattering block with its defaults and turns the builder's copy of a block into vertex
 * shader constants. Setting a block copies it and raises a dirty bit; the constants are computed
 * and sent only while that bit is up, and sending clears it. A later change to the caller's block
 * therefore has no effect until it is set again.
 */
#include "gfx/scattering_params.h"

#include <bit>
#include <cstring>

#include "gfx/vertex_shader_builder.h"
#include "platform/math/mtk.h"
#include "platform/types.h"

void ScatteringParams::reset() {
  // Stored as bits so the defaults are exact.
  static constexpr u32 kDefaults[24] = {0x3C621965, 0x3C3923A3, 0x3C03126F, 0x36E9340C, 0x3745F89D, 0x37CCAE9A,
                                        0x37A7C5AC, 0x37FBA882, 0x3827C5AC, 0x381B3073, 0x38388CA4, 0x3888509C,
                                        0,          0x3D809D49, 0xBF7F7CEE, 0x3F605BC0, 0x3F553261, 0x3F3CCCCD,
                                        0x42C80000, 0x3E4CCCCD, 0x3C23D70A, 0x3E99999A, 0x3F4CCCCD, 0x3F800000};
  float f[24];
  for (int i = 0; i < 24; ++i) f[i] = std::bit_cast<float>(kDefaults[i]);
  // Copies 96 of the block's 100 bytes, which leaves spare out. The table follows the field order,
  // so moving a field means moving its defaults.
  std::memcpy(static_cast<void*>(this), f, sizeof f);
}

// ---- the builder's copy and its constants ----

void VertexShaderBuilder::set_scattering_params(const ScatteringParams* params) {
  scattering = *params;
  dirty |= kDirtyScattering;
}

void VertexShaderBuilder::set_scattering_constants(VertexShaderEntry* entry) {
  if (!(dirty & kDirtyScattering)) return;
  const ScatteringParams& s = scattering;
  // sun_direction is the way the light travels, so it is negated to point at the sun.
  D3DVECTOR to_sun{-s.sun_direction[0], -s.sun_direction[1], -s.sun_direction[2]};
  vector_normalize(to_sun);
  send(entry, VSC_SUN_DIRECTION, 0, to_sun.x, to_sun.y, to_sun.z, 0);
  send(entry, VSC_SUN_COLOR, 0, s.sun_color.r, s.sun_color.g, s.sun_color.b, s.sun_color.a);
  const float g = s.hg_g;
  send(entry, VSC_F_HG, 0, 1 - g * g, 1 + g, 2 * g, 0);
  const float rs = 100 * s.rayleigh_scale, ms = 100 * s.mie_scale;
  float t[3];
  for (int i = 0; i < 3; ++i) t[i] = rs * s.beta_rayleigh[i] + ms * (s.beta_mie_1[i] + s.beta_mie_2[i]);
  send(entry, VSC_BETA1_PLUS_BETA2, 0, t[0] * s.distance_scale, t[1] * s.distance_scale, t[2] * s.distance_scale, 0);
  // Inverts the sum before distance_scale, which therefore affects only the constant above. Each
  // channel's sum must be non-zero.
  send(entry, VSC_ONE_OVER_BETA1_PLUS_BETA2, 0, 1 / t[0], 1 / t[1], 1 / t[2], 0);
  // 100 x 3 / (16 pi) and 100 / (4 pi): the phase functions' factors.
  const float r1 = 5.9683104f * s.rayleigh_scale, m1 = 7.957747f * s.mie_scale;
  send(entry, VSC_BETA_DASH_1, 0, r1 * s.beta_rayleigh[0], r1 * s.beta_rayleigh[1], r1 * s.beta_rayleigh[2], 0);
  // Only beta_mie_1 enters here; beta_mie_2 counts in the sum t alone.
  send(entry, VSC_BETA_DASH_2, 0, m1 * s.beta_mie_1[0], m1 * s.beta_mie_1[1], m1 * s.beta_mie_1[2], 0);
  const float* f = s.floats();
  send(entry, VSC_TERRAIN_REFLECTANCE, 0, f[0], f[1], f[2], f[3]);
  send(entry, VSC_TERM_MULTPLIERS, 0, 0, s.term_multiplier, 0, 0);
  send(entry, VSC_SCATTERING_FOG_CONSTANT, 0, 8000.0f, 0, 0, 0);
  dirty &= ~kDirtyScattering;
}
