#pragma once
// RenderTarget: the object glow of one view. While it is on, the view's
// frame is drawn as usual, then a second time writing alpha only into a
// mask texture where only glowing materials draw; the mask and the frame
// are reduced to 256 x 192, combined, blurred with a nine-tap Gaussian
// (horizontally, then vertically) and the blur is laid over the screen. The
// three texture passes and the overlay are screen quads drawn through a
// private 2D view. In the game only the city view has one.
//
// The stage reached inside a frame is published in `glow_stage`; the refresh
// interval, the rebuild request and the blur kernel are shared by every
// target (the game has one).
#include "gfx/color_rgba.h"
#include "gfx/shader_scene.h"
#include "platform/gfx/d3d9.h"
#include "platform/types.h"

class DynamicTexture;
class Plane;
class View2D;
class View3D;

// Frames between two blur refreshes and frames since the last one.
extern i16 glow_refresh_interval;
extern i16 glow_refresh_counter;
// Set after a display-mode change: the targets are built again.
extern u8 glow_rebuild_requested;
// The blur kernel (weights and texel offsets), handed to the blur shaders.
extern GlowBlurArrays glow_blur_arrays;
extern float glow_blur_mean, glow_blur_sigma, glow_blur_scale;
// The overlay's strength; the effect runs only while it is above 0.
inline constexpr float glow_strength = 0.8f;

class RenderTarget {
 public:
  static constexpr i32 kGlowSize = 256;  // the reduced textures are square
  static constexpr i32 kTaps = 9;

  RenderTarget();
  ~RenderTarget() { release(); }
  RenderTarget(const RenderTarget&) = delete;
  RenderTarget& operator=(const RenderTarget&) = delete;

  // Switching off keeps the textures. False (and off) when the device
  // cannot run pixel shader 2.0 with four textures.
  bool enable(u8 on);
  void init();
  void release();
  // One frame of the view.
  void render_view(View3D* view, i32 billboards);
  // A quad of w x h pixels into the slot, when the slot is empty.
  void create_quad(Plane** slot, i32 w, i32 h);
  void compute_blur_kernel();
  void set_blur(float mean, float sigma, float scale, u8 recompute);
  void set_blur_mean(float v, u8 recompute) { set_blur(v, glow_blur_sigma, glow_blur_scale, recompute); }
  void set_blur_sigma(float v, u8 recompute) { set_blur(glow_blur_mean, v, glow_blur_scale, recompute); }
  void set_blur_scale(float v, u8 recompute) { set_blur(glow_blur_mean, glow_blur_sigma, v, recompute); }
  void set_composite_alpha(u8 alpha) { composite_colour.a = alpha; }
  static void set_refresh_interval(i16 frames);
  static void request_rebuild(u8 flag) { glow_rebuild_requested = flag; }
  void rebuild_if_requested();
  static void set_stage(u32 stage);
  // Not called by the game.
  void create_depth_stencil(u32 width, u32 height);
  void release_depth_stencil();

  u8 enabled = 0;
  u8 ready = 0;
  View2D* quad_view = nullptr;
  Plane* small_quad = nullptr;
  i16 glow_width = 0, glow_height = 0;
  Plane* screen_quad = nullptr;
  i16 screen_width = 0, screen_height = 0;
  DynamicTexture* mask_texture = nullptr;
  IDirect3DSurface9* depth_stencil = nullptr;
  u32 depth_width = 0, depth_height = 0;
  DynamicTexture* small_mask = nullptr;
  DynamicTexture* small_colour = nullptr;
  DynamicTexture* combined = nullptr;
  DynamicTexture* blur_h = nullptr;
  DynamicTexture* blur_v = nullptr;
  ColorRGBA composite_colour{250, 250, 250, 100};
  u8 composite_mode = 0;

 private:
  void draw_plain(View3D* view, i32 billboards);
  void refresh(View3D* view, i32 billboards, IDirect3DSurface9* back);
  void release_textures();
};

// exp(-(x - mean)^2 / (2 sigma^2)) / sqrt(2 pi sigma^2).
float gaussian_weight(float x, float mean, float sigma);
