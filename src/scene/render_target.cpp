// The object glow: building its textures and quads, the blur kernel and the
// stages of one frame.
#include "scene/render_target.h"

#include <cmath>

#include "core/err.h"
#include "core/game_config.h"
#include "gfx/dynamic_texture.h"
#include "gfx/pixel_shader_set.h"
#include "gfx/sys3d.h"
#include "mesh/plane.h"
#include "scene/effect_passes.h"
#include "scene/glow_stage.h"
#include "scene/scene_render_state.h"
#include "scene/view3d.h"
#include "scene/view_2d.h"
#include "scene/frame_passes.h"

i16 glow_refresh_interval = 2;
// Equal to the interval from the start, so the first frame with a glow builds the blur at once.
i16 glow_refresh_counter = 2;
u8 glow_rebuild_requested = 0;
GlowBlurArrays glow_blur_arrays;
float glow_blur_mean = 0.0f, glow_blur_sigma = 0.8f, glow_blur_scale = 0.45f;

namespace {

constexpr i32 kFormatArgb = 1;  // dynamic texture kinds
constexpr i32 kFormatA8 = 9;
// 192 of the 256 rows are used, which keeps a 4:3 picture inside the square textures.
constexpr i32 kGlowHeight = RenderTarget::kGlowSize * 3 / 4;
constexpr u32 kAlphaOnly = 8, kAllChannels = 15;
// A cached render state with this value has no known setting to go back to, so refresh does not
// restore it.
constexpr u32 kUnknownState = 0xFFFFFFFFu;

// Material words of the passes.
constexpr u32 kQuadEffect = 56, kQuadBlend = 43;
constexpr u32 kOverlayEffect = 60, kOverlayBlend = 47;
struct TexturePass {
  u32 stage, effect, blend;
};
constexpr TexturePass kCombine{3, 57, 44}, kHorizontal{4, 58, 45}, kVertical{5, 59, 46};

DynamicTexture* new_target(u32 w, u32 h, i32 kind) { return new_effect_target(w, h, kind); }

void release_surface(IDirect3DSurface9*& s) {
  if (s) s->Release();
  s = nullptr;
}

}  // namespace

// sigma must not be 0, as it divides both terms. With mean 0 and sigma 0.8 the weight is about
// 0.499 at x = 0 and 0.228 at x = 1.
float gaussian_weight(float x, float mean, float sigma) {
  constexpr float kTwoPi = 6.28319f;
  const float d = x - mean;
  return std::exp(-(d * d) / (2 * sigma * sigma)) / std::sqrt(kTwoPi * sigma * sigma);
}

RenderTarget::RenderTarget() {
  set_stage(0);
  glow_refresh_interval = 2;
  glow_refresh_counter = 2;
}

// The stage is kept in two places for different readers; changing it through here keeps them
// equal.
void RenderTarget::set_stage(u32 stage) {
  glow_stage = i32(stage);
  scene_render_state.target_pass = i32(stage);
}

// Filling the counter makes the next glowing frame refresh instead of waiting out the new
// interval.
void RenderTarget::set_refresh_interval(i16 frames) {
  glow_refresh_interval = frames;
  glow_refresh_counter = frames;
}

// A failed init does not make this return false: enabled is set, ready stays 0, and render_view
// falls back to plain drawing.
bool RenderTarget::enable(u8 on) {
  if (on == enabled) return true;
  if (on) {
    if (!sys3d.ps20_path) return false;
    if (!ready) init();
    glow_refresh_counter = glow_refresh_interval;
  }
  enabled = on;
  return true;
}

void RenderTarget::init() {
  if (ready) return;
  glow_width = kGlowSize;
  glow_height = kGlowHeight;
  small_mask = new_target(kGlowSize, kGlowSize, kFormatArgb);
  combined = new_target(kGlowSize, kGlowSize, kFormatArgb);
  blur_h = new_target(kGlowSize, kGlowSize, kFormatArgb);
  blur_v = new_target(kGlowSize, kGlowSize, kFormatArgb);
  small_colour = new_target(kGlowSize, kGlowSize, kFormatArgb);

  D3DSURFACE_DESC desc{};
  // Without the back buffer's size the mask cannot be made. The reduced textures are given back
  // and ready stays 0, so a later init starts again.
  if (!sys3d.back_buffer || FAILED(sys3d.back_buffer->GetDesc(&desc))) {
    release_textures();
    return;
  }
  // As large as the back buffer, because the mask pass tests against the depth the scene pass left
  // and the pixels must line up.
  mask_texture = new_target(desc.Width, desc.Height, kFormatA8);
  screen_width = i16(desc.Width);
  screen_height = i16(desc.Height);

  quad_view = new_effect_view(kGlowSize, kGlowHeight);
  quad_view->set_tinted(true);  // both quads reach the stages with their colour
  create_quad(&small_quad, kGlowSize, kGlowHeight);
  create_quad(&screen_quad, screen_width, screen_height);
  screen_quad->set_flag_bit4(true);
  screen_quad->set_color(composite_colour);

  DynamicTexture* all[6] = {mask_texture, small_mask, small_colour, combined, blur_h, blur_v};
  clear_targets(all, 6, nullptr);

  // Building resets the kernel to its defaults, so values given to set_blur earlier do not outlive
  // an init.
  glow_blur_mean = 0.0f;
  glow_blur_sigma = 0.8f;
  glow_blur_scale = 0.45f;
  glow_blur_arrays = GlowBlurArrays{};
  // Needs the reduced textures created above, since the offsets are derived from their sizes.
  compute_blur_kernel();
  ready = 1;
}

void RenderTarget::release_textures() {
  give_back(mask_texture);
  give_back(small_mask);
  give_back(small_colour);
  give_back(combined);
  give_back(blur_h);
  give_back(blur_v);
}

void RenderTarget::release() {
  if (!ready) return;
  release_textures();
  delete small_quad;
  small_quad = nullptr;
  delete screen_quad;
  screen_quad = nullptr;
  delete quad_view;
  quad_view = nullptr;
  release_depth_stencil();
  ready = 0;
}

void RenderTarget::create_quad(Plane** slot, i32 w, i32 h) {
  // A filled slot is left alone, so a quad of another size needs the old one deleted and the slot
  // nulled first, as release does.
  if (!slot || *slot) return;
  Plane* p = new_effect_quad(w, h, 0.75f, 1);
  set_effect_material(p->materials[0], kQuadEffect, kQuadBlend, 1, nullptr);
  // Half the size in each direction: 128 and 96 for the small quad.
  p->center[0] = float(w) * 0.5f;
  p->center[1] = float(h) * 0.5f;
  *slot = p;
}

void RenderTarget::compute_blur_kernel() {
  if (!blur_h || !blur_v || !small_mask) return;
  const float w = float(small_mask->width), h = float(blur_h->height);
  GlowBlurArrays& k = glow_blur_arrays;
  for (i32 i = 0; i < kTaps; ++i) {
    // Nine taps cover x from -1 to 1 in quarters. The weights are not normalised: with the
    // defaults the middle one is about 0.224 and all nine add up to about 1.5.
    const float weight = gaussian_weight(float(i - 4) / 4, glow_blur_mean, glow_blur_sigma) * glow_blur_scale;
    // Whole texels as texture coordinates: the first tap in a texture 256 wide lies at -4 / 256 =
    // -0.015625.
    k.h_offsets[i] = float(i - 4) / w;
    k.h_weights[i] = weight;
    k.v_offsets[i] = float(i - 4) / h;
    k.v_weights[i] = weight;
  }
}

void RenderTarget::set_blur(float mean, float sigma, float scale, u8 recompute) {
  glow_blur_mean = mean;
  glow_blur_sigma = sigma;
  glow_blur_scale = scale;
  // Without the recompute the new values are merely stored, so several can be changed before the
  // kernel is built once.
  if (recompute) compute_blur_kernel();
}

void RenderTarget::rebuild_if_requested() {
  if (!glow_rebuild_requested) return;
  // Must come before init, which returns at once while ready is set.
  release();
  init();
  glow_rebuild_requested = 0;
}

void RenderTarget::create_depth_stencil(u32 width, u32 height) {
  release_depth_stencil();
  if (!sys3d.device) return;
  // The TRUE asks for a discardable surface: its depth values may be lost once another depth
  // surface is bound.
  const HRESULT hr = sys3d.device->CreateDepthStencilSurface(width, height, sys3d.present_params.AutoDepthStencilFormat,
                                                             D3DMULTISAMPLE_NONE, 0, TRUE, &depth_stencil, nullptr);
  if (FAILED(hr)) {
    depth_stencil = nullptr;
    err.message("CreateDepthStencilSurface fails (%s)", Sys3D::error_text(hr));
    return;
  }
  depth_width = width;
  depth_height = height;
}

void RenderTarget::release_depth_stencil() {
  if (depth_stencil) depth_stencil->Release();
  depth_stencil = nullptr;
  depth_width = depth_height = 0;
}

void RenderTarget::draw_plain(View3D* view, i32 billboards) {
  if (game_config.quality_level >= 1 && game_config.quality_level <= 4)
    view->render_with_shadow_maps(billboards);
  else
    view->render(billboards);
}

// Mask pass, reduction, combine and the two blurs (steps 6 to 15).
void RenderTarget::refresh(View3D* view, i32 billboards, IDirect3DSurface9* back) {
  IDirect3DDevice9* d = sys3d.device;
  IDirect3DSurface9* mask = level0_surface(mask_texture);
  // Returns before any state is touched. The refresh counter stays full too, so the next glowing
  // frame tries again.
  if (!mask) return;
  d->SetRenderTarget(0, mask);

  // The mask pass borrows the view and the device, so fog, viewport, depth clearing and blending
  // are noted here and put back after it.
  const i32 fog = view->fog_enabled();
  const i32 vx1 = view->x1, vy1 = view->y1, vx2 = view->x2, vy2 = view->y2;
  const u8 clear_depth = view->clear_depth_flag;
  const RenderStateBlock& rs = sys3d.render_states;
  const u32 lighting = rs.value[RenderStateBlock::kLighting];
  const u32 separate = rs.value[RenderStateBlock::kSeparateAlphaBlendEnable];
  const u32 blending = rs.value[RenderStateBlock::kAlphaBlendEnable];

  sys3d.set_color_write_enable(kAlphaOnly);
  sys3d.set_lighting(0);
  if (separate != kUnknownState) sys3d.set_separate_alpha_blend_enable(0);
  sys3d.set_alpha_blend_enable(0);
  view->enable_fog(0);
  view->clear_depth_flag = 0;  // against the depth the scene pass left
  view->set_viewport(nullptr, nullptr, 0, 0, screen_width - 1, screen_height - 1);

  set_stage(2);
  // Drawn without the shadow map path of draw_plain, as this pass writes nothing but alpha.
  view->render(billboards);

  view->clear_depth_flag = clear_depth;
  view->set_viewport(nullptr, nullptr, vx1, vy1, vx2, vy2);
  view->enable_fog(fog);
  if (lighting != kUnknownState) sys3d.set_lighting(lighting);
  if (separate != kUnknownState) sys3d.set_separate_alpha_blend_enable(separate);
  if (blending != kUnknownState) sys3d.set_alpha_blend_enable(blending);
  sys3d.set_color_write_enable(kAllChannels);

  // The quads need no depth. render_view holds the scene's surface and binds it again at the end
  // of the frame.
  d->SetDepthStencilSurface(nullptr);
  set_effect_viewport(*quad_view, kGlowSize, kGlowHeight);

  set_stage(3);
  IDirect3DSurface9* colour = level0_surface(small_colour);
  IDirect3DSurface9* reduced_mask = level0_surface(small_mask);
  const RECT small{0, 0, kGlowSize, kGlowHeight};
  // The linear filter does the shrinking, into the upper 192 rows that the small viewport also
  // covers.
  if (colour) d->StretchRect(back, nullptr, colour, &small, D3DTEXF_LINEAR);
  if (reduced_mask) d->StretchRect(mask, nullptr, reduced_mask, &small, D3DTEXF_LINEAR);
  release_surface(colour);
  release_surface(reduced_mask);
  release_surface(mask);

  small_quad->set_flag_bit4(true);
  small_quad->set_color(ColorRGBA(0, 0, 0, 0));
  struct Step {
    TexturePass pass;
    DynamicTexture *s0, *s1, *target;
  };
  // The order matters: each target is the source of the next step, from combined through blur_h to
  // blur_v, which the overlay reads.
  const Step steps[3] = {{kCombine, small_mask, small_colour, combined},
                         {kHorizontal, combined, nullptr, blur_h},
                         {kVertical, blur_h, nullptr, blur_v}};
  for (const Step& s : steps) {
    set_stage(s.pass.stage);
    set_effect_material(small_quad->materials[0], s.pass.effect, s.pass.blend, 1, s.s0, s.s1);
    IDirect3DSurface9* target = level0_surface(s.target);
    // A step without a surface is skipped, and the later steps then read whatever its texture held
    // before.
    if (!target) continue;
    d->SetRenderTarget(0, target);
    draw_effect_quad(*quad_view, *small_quad, true);
    target->Release();
  }
  // This frame counts as the first of the interval. With an interval of 2 the next frame raises
  // the counter to 2 and the one after it refreshes.
  glow_refresh_counter = 1;
}

void RenderTarget::render_view(View3D* view, i32 billboards) {
  if (!enabled || !ready || !sys3d.device) {
    draw_plain(view, billboards);
    return;
  }
  if (sys3d.pixel_shaders) sys3d.pixel_shaders->glow = &glow_blur_arrays;
  IDirect3DDevice9* d = sys3d.device;
  IDirect3DSurface9 *back = nullptr, *depth = nullptr;
  // Both calls add a reference, so each way out of the function below has to release the two
  // surfaces.
  d->GetRenderTarget(0, &back);
  d->GetDepthStencilSurface(&depth);

  set_stage(1);
  // Zeroed before the scene is drawn, so that a count above 0 afterwards belongs to this frame.
  view->glow_count = 0;
  draw_plain(view, billboards);
  FramePassScope profile(FramePass::effects);

  if (view->glow_count == 0 || !(glow_strength > 0)) {
    release_surface(depth);
    release_surface(back);
    set_stage(0);
    return;
  }

  if (glow_refresh_counter != glow_refresh_interval) {
    // Between refreshes the blur of an earlier frame is laid over the new picture again.
    ++glow_refresh_counter;
  } else {
    // A pending rebuild runs before any surface of the textures is taken.
    rebuild_if_requested();
    // Tested again because a rebuild may have just failed and left no textures.
    if (ready) refresh(view, billboards, back);
  }

  if (ready) {
    set_stage(6);
    composite_mode = 1;
    set_effect_material(screen_quad->materials[0], kOverlayEffect, kOverlayBlend, 1, blur_v);
    // 0.8 gives an alpha of 204, replacing any value set through set_composite_alpha.
    composite_colour.a = u8(255.0f * glow_strength);
    screen_quad->set_color(composite_colour);
    d->SetRenderTarget(0, back);
    d->SetDepthStencilSurface(nullptr);
    set_effect_viewport(*quad_view, screen_width, screen_height);
    draw_effect_quad(*quad_view, *screen_quad, false);
  }

  // The passes leave other targets bound, so the caller's surfaces go back on the device before
  // their references are dropped.
  d->SetRenderTarget(0, back);
  d->SetDepthStencilSurface(depth);
  release_surface(depth);
  release_surface(back);
  set_stage(0);
}
