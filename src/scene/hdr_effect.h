#pragma once
// HdrEffect: one frame of a view with high-dynamic-range post-processing.
// The scene is drawn into a floating-point texture; its bright parts are
// extracted, reduced 4 x 4 and blurred into a bloom image; the average
// luminance is measured by reducing to one texel and adapted over time; a
// tone-mapping pass writes the result to the back buffer. Every pass after
// the scene draws one screen quad through a private 2D view whose feature
// word carries the HDR bit, so the pixel-shader set picks the pass's shader
// by `pass_state.pass` and feeds it the constants held here.
//
// State: 0 not initialised, 1 initialised (built by the next render), 2
// built. One global instance, `hdr_effect`.
#include "gfx/shader_scene.h"
#include "platform/gfx/d3d9.h"
#include "platform/types.h"

class DynamicTexture;
class Plane;
class View2D;
class View3D;

// A cached screen quad of one size.
struct HdrQuad {
  Plane* plane = nullptr;  // owned
  i32 width = 0, height = 0;
};

class HdrEffect {
 public:
  static constexpr i32 kPasses = 11;
  static constexpr i32 kMaxQuads = 10;
  static constexpr i32 kLevels = HdrPassState::kLevels;
  static constexpr i32 kTaps = 9;

  HdrEffect() = default;
  ~HdrEffect() { release(); }
  HdrEffect(const HdrEffect&) = delete;
  HdrEffect& operator=(const HdrEffect&) = delete;

  // Chooses the three formats; true when the device can run the chain.
  bool check_device(IDirect3D9* d3d, const D3DCAPS9& caps, D3DFORMAT display_format);
  void init();
  void release();
  // After a display-mode change: a new back-buffer size starts again.
  void check_resize();
  void render(View3D* view, u8 billboards);

  void set_exposure(float v) { pass_state.exposure = v; }
  void set_bright_pass_threshold(float v) { pass_state.bright_threshold = v; }
  void set_gaussian_scalar(float v, u8 recompute);
  void set_bloom(u8 on) { pass_state.bloom = on; }
  // Not called by the game.
  void set_adaptation(u8 on);
  void set_flag(u8 v) { flag = v; }
  void next_view_mode() { view_mode = (view_mode + 1) % 3; }
  void set_pass(u32 n) { pass_state.pass = i32(n); }

  // Clears the textures to their start colours.
  void clear_textures();
  void compute_blur_kernel();
  void compute_sample_offsets();
  static float gaussian_weight(float x, float mean, float sigma);
  HdrQuad* get_quad(i32 width, i32 height);
  void set_quad_viewport(i32 width, i32 height);
  // Debug dump of the five chain textures into the current folder.
  void save_textures();

  u32 pass() const { return u32(pass_state.pass); }

  // The pass number, per-pass shader ids, bloom switch, exposure,
  // threshold, scalar, bloom arrays and offsets the shaders read.
  HdrPassState pass_state;
  u8 pass_enabled[kPasses] = {};
  u32 state = 0;
  u8 flag = 0;
  u8 adaptation = 0;
  u32 view_mode = 0;
  View2D* quad_view = nullptr;
  HdrQuad* quads[kMaxQuads] = {};
  i32 quad_count = 0;
  D3DFORMAT target_format = D3DFMT_UNKNOWN;
  D3DFORMAT filter_format = D3DFMT_UNKNOWN;
  D3DFORMAT luminance_format = D3DFMT_UNKNOWN;
  DynamicTexture* scene_tex = nullptr;
  DynamicTexture* bright_pass_tex = nullptr;
  DynamicTexture* down_sample_tex = nullptr;
  DynamicTexture* h_blur_tex = nullptr;
  DynamicTexture* v_blur_tex = nullptr;
  DynamicTexture* luminance_tex[kLevels] = {};
  DynamicTexture* adapted_tex = nullptr;
  DynamicTexture* previous_adapted_tex = nullptr;
  DynamicTexture* fixed_luminance_tex = nullptr;
  // A texture could not be made: the chain draws the plain frame.
  u8 creation_failed = 0;
  // The back-buffer size the chain was built for.
  i32 back_width = 0, back_height = 0;

 private:
  void build();
  bool create_view();
  bool create_textures();
  HdrQuad* create_quad(i32 width, i32 height);
  void draw_pass(u32 n, DynamicTexture* target, DynamicTexture* s0, DynamicTexture* s1, DynamicTexture* s2, u32 blend,
                 u32 effect, u32 filter);
  void draw_quad(u32 n, i32 w, i32 h, DynamicTexture* s0, DynamicTexture* s1, DynamicTexture* s2, u32 blend, u32 effect,
                 u32 filter);
  bool chain_complete() const;
};

extern HdrEffect hdr_effect;
