#pragma once
// What the pixel shader set reads of the scene: the high-dynamic-range
// chain's pass values, the object-glow blur arrays, and a few questions
// about views, the shadow map and lights. The scene owns the objects; it
// keeps its chain values in an HdrPassState, its blur arrays in a
// GlowBlurArrays, and answers through `pixel_shader_scene`. Every entry is
// optional: a missing one reads as "none" (no chain, no view ready, no
// light), so shaders that need it get no values rather than stale ones.
#include "platform/gfx/d3d9.h"

class View3D;
class Light3D;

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

struct PixelShaderSceneHooks {
  HdrPassState* (*hdr_state)();
  const GlowBlurArrays* (*glow_blur_arrays)();

  // View3D: asks for the floating-point shadow map; is ready (scene, target,
  // viewport inside it, device not lost); has a scene.
  bool (*view_wants_float_shadow_map)(const View3D* view);
  bool (*view_is_ready)(const View3D* view);
  bool (*view_has_scene)(const View3D* view);
  // The light list of the view's scene.
  i32 (*view_light_count)(const View3D* view);
  const Light3D* (*view_light)(const View3D* view, i32 index);

  // The scene's shadow map: its mode (3: projected) and texture.
  i32 (*shadow_map_mode)();
  IDirect3DBaseTexture9* (*shadow_map_texture)();

  // Light3D: may cast a shadow; is skipped for this view; its shadow
  // texture (which 0) and optional second one (which 1); its device light.
  bool (*light_casts_shadow)(const Light3D* light);
  bool (*light_skip_shadow)(const Light3D* light, const View3D* view);
  IDirect3DBaseTexture9* (*light_shadow_texture)(const Light3D* light, i32 which);
  const D3DLIGHT9* (*light_record)(const Light3D* light);
};

extern PixelShaderSceneHooks pixel_shader_scene;
