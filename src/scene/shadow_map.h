#pragma once
// ShadowMap: how shadow maps could be made on the present device (a depth
// texture, or a colour target holding depth) and the textures for that: a
// square target sized by the pixel-shader version, a depth texture or the
// device's shared depth surface, the falloff texture and, for an 8-bit
// colour target, a one-row ramp that encodes i / w over red and green.
//
// The game draws its shadow maps per light (View3D::render_shadow_map), so
// nothing calls init: `shadow_map` stays in mode 0 and the pixel-shader set
// never binds the ramp.
#include "platform/gfx/d3d9.h"
#include "platform/types.h"

class DynamicTexture;
class Light3D;
class Texture;
struct ShaderView;

class ShadowMap {
 public:
  static constexpr u32 kNone = 0;
  static constexpr u32 kDepthTexture = 1;
  static constexpr u32 kFloatTarget = 2;
  static constexpr u32 kColourTarget = 3;

  ShadowMap() = default;
  ~ShadowMap() { release(); }
  ShadowMap(const ShadowMap&) = delete;
  ShadowMap& operator=(const ShadowMap&) = delete;

  // Chooses the mode from the device's capabilities and makes its textures.
  void init();
  // Gives back each texture that is set.
  void release();
  // Level 0 of the colour target, else of the device's shadow render
  // texture; a reference for the caller, or null.
  IDirect3DSurface9* colour_surface() const;
  // Level 0 of the depth texture, else the device's shadow depth surface;
  // a reference for the caller, or null.
  IDirect3DSurface9* depth_surface() const;
  // What the pixel shaders read of it: the mode and the shadow texture.
  void fill_shader_view(ShaderView& out) const;

  // ---- fields, in order ----
  u32 mode = kNone;
  i32 size = 0;
  Texture* shadow_texture = nullptr;  // an extra reference
  Texture* falloff_ramp = nullptr;    // mode 3
  Texture* falloff_texture = nullptr;
  DynamicTexture* colour_target = nullptr;  // modes 2 and 3
  Texture* depth_target = nullptr;          // when the shared depth surface cannot be used

 private:
  // Mode 3: w x 1 texels for the device's largest aspect ratio.
  void make_ramp();
};

// Texel i of a ramp of 2^k texels: alpha 255, the top 8 bits of i as a
// k-bit fraction in red, the next 8 in green (A8R8G8B8 order).
u32 shadow_ramp_texel(u32 i, u32 k);

extern ShadowMap shadow_map;

// The filtered copy of a light's shadow map into its second texture: each
// texel the largest of the taps the quads produce (two quads, three at
// quality 4). Leaves the second texture as render target and the filter's
// transforms; the caller puts its own back.
void draw_shadow_filter(Light3D& light);
