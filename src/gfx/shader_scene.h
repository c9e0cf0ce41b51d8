#pragma once
// What the shader owners read of the scene, as plain records the scene
// fills and hands down: the high-dynamic-range chain's pass values and the
// object-glow blur arrays (PixelShaderSet::hdr and ::glow), and, per view,
// its readiness, its shadow map and its lights (ShaderView, handed to the
// pixel shader set as current_view and to the vertex shader builder as
// shadow_view). A record that is not handed down reads as "none": no
// chain, no view, no lights.
#include <vector>

#include "platform/gfx/d3d9.h"

// The values of the high-dynamic-range chain that its pass shaders are fed.
struct HdrPassState {
  static constexpr i32 kPassCount = 16;  // pass numbers 0 to 15
  static constexpr i32 kLevels = 6;      // down-sample levels

  i32 pass = 0;                // 2 bright pass ... 10 tone mapping
  i32 shader_ids[kPassCount];  // the pixel shader of each pass, -1 until made
  u8 bloom = 0;
  float exposure = 0.6f;
  float bright_threshold = 1.0f;
  float gaussian_scalar = 0.4f;
  float hbloom_weights[9] = {};
  float hbloom_offsets[9] = {};
  float vbloom_weights[9] = {};
  float vbloom_offsets[9] = {};
  float downsample_offsets[4][4] = {};  // also the luminance offsets
  float downsample_offsets2[16][4] = {};
  i32 downsample_level = 0;
  float level_offsets[kLevels][9][4] = {};

  constexpr HdrPassState() {
    for (i32& id : shader_ids) id = -1;
  }
  void forget_shaders() {
    for (i32& id : shader_ids) id = -1;
  }
};

// Filled by the object-glow code before it draws with the blur shaders.
struct GlowBlurArrays {
  float h_weights[9] = {};
  float h_offsets[9] = {};
  float v_weights[9] = {};
  float v_offsets[9] = {};
};

// One light of a view's scene. The scene refreshes a light before it fills
// the record.
struct ShaderLight {
  D3DLIGHT9 record{};           // its device light
  bool casts_shadow = false;    // its type and flags allow a shadow
  bool skip_shadow = false;     // its shadow is not used for this view
  bool renders_shadow = false;  // its shadow map is the one being drawn
  D3DMATRIX shadow_view{};      // its shadow view and projection
  D3DMATRIX shadow_projection{};
  u32 shadow_map_width = 0;  // texels
  // Its shadow texture and the optional second one.
  IDirect3DBaseTexture9* shadow_textures[2] = {};
};

// A view as the shader owners see it while the scene draws it.
struct ShaderView {
  bool ready = false;               // ready to draw (scene, target, viewport, device) and has a scene
  bool hardware_depth = false;      // its shadow map is a hardware depth target
  bool float_shadow_map = false;    // it asks for the floating-point shadow map
  std::vector<ShaderLight> lights;  // the light list of its scene, in order
  // The scene's own dot-product light.
  bool has_dot3_light = false;
  D3DLIGHT9 dot3_light{};
  // The scene's shadow map: its mode (3: projected) and texture.
  i32 shadow_map_mode = 0;
  IDirect3DBaseTexture9* shadow_map_texture = nullptr;
};
