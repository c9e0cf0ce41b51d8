/*
 * Blurs a small copy of the current render target and queues the result as a half-transparent quad
 * over the screen. render() shrinks the frame in two steps, then calls pass() three times, each
 * reading the target written just before: reduced, copied, blur_h, blur_v. One quad with two
 * materials serves all the passes, so pass() rewrites both materials before it draws. The targets
 * are kept between frames until release().
 */
#include "scene/screen_glow.h"

#include <algorithm>
#include <cmath>

#include "core/screen_mode.h"
#include "gfx/dynamic_texture.h"
#include "gfx/sys3d.h"
#include "gfx/vertex_shader_builder.h"
#include "mesh/plane.h"
#include "scene/effect_passes.h"
#include "scene/view_2d.h"
#include "scene/frame_passes.h"

namespace {

constexpr i32 kScreenGlowBackBufferKind = 0;
constexpr u32 kBlendAdd = 32;
constexpr u32 kCopyWord = 32;
constexpr u8 kOverlayAlpha = 128;
// The overlay's quad in the interface batch.
constexpr u32 kIgnored = 10;
constexpr i16 kOverlayBlend = 8, kOverlayColourMode = 2, kOverlayAlphaMode = 0, kOverlayFilter = 1;

DynamicTexture* screen_glow_new_target(u32 size) { return new_effect_target(size, size, kScreenGlowBackBufferKind); }

}  // namespace

void ScreenGlow::init() {
  if (ready) return;
  reduced = screen_glow_new_target(kSize);
  copied = screen_glow_new_target(kSize);
  blur_h = screen_glow_new_target(kSize);
  blur_v = screen_glow_new_target(kSize);
  frame_copy = screen_glow_new_target(kCopySize);

  quad_view = new_effect_view(kSize, kUsedHeight);

  quad = new_effect_quad(kSize, kUsedHeight, 0.75f, 2);
  quad->center[0] = quad->center[1] = float(kSize) * 0.5f;
  set_effect_material(quad->materials[0], four_tap_word(kSize, 1), kBlendAdd, 0, copied, copied, copied, copied);
  set_effect_material(quad->materials[1], four_tap_word(kSize, 2), kBlendAdd, 0, copied, copied, copied, copied);
  quad->materials[1].flags = 0;  // raster flags at their default

  DynamicTexture* all[5] = {reduced, copied, blur_h, blur_v, frame_copy};
  // render() fills only the top 384 rows of the 512-row frame_copy, so the rows below keep what
  // this clear leaves.
  clear_targets(all, 5, nullptr);
  ready = 1;
}

void ScreenGlow::release() {
  if (!ready) return;
  give_back(reduced);
  give_back(copied);
  give_back(blur_h);
  give_back(blur_v);
  give_back(frame_copy);
  delete quad;
  quad = nullptr;
  delete quad_view;
  quad_view = nullptr;
  ready = 0;
}

ColorRGBA ScreenGlow::overlay_colour() {
  u8 rgb[3] = {150, 150, 150};
  if (VertexShaderBuilder* b = sys3d.vertex_shaders) {
    const float* sun = b->scattering_params()->floats() + 15;
    for (i32 c = 0; c < 3; ++c) {
      if (!(sun[c] >= 1.0f)) continue;  // also NaN
      // A sun value of 1.7 truncates to 1 and gives 150 - 100 = 50; 2.0 gives -50, clamped to 0.
      // Below 1 the channel stays 150.
      const float v = 150.0f + std::trunc(sun[c]) * (150.0f - 250.0f);
      rgb[c] = u8(std::clamp(v, 0.0f, 255.0f));
    }
  }
  return ColorRGBA(rgb[0], rgb[1], rgb[2], kOverlayAlpha);
}

// Both materials into `target`, both reading `source` on all four stages.
void ScreenGlow::pass(u32 word0, u32 word1, u32 pass1, DynamicTexture* source, DynamicTexture* target) {
  set_effect_material(quad->materials[0], word0, kBlendAdd, 0, source, source, source, source);
  set_effect_material(quad->materials[1], word1, kBlendAdd, 0, source, source, source, source);
  quad->materials[1].pass = pass1;
  IDirect3DSurface9* s = level0_surface(target);
  if (!s) return;
  // The depth surface stays unbound after the pass; render() puts the frame's own back after the
  // last one.
  sys3d.device->SetDepthStencilSurface(nullptr);
  sys3d.device->SetRenderTarget(0, s);
  // The device keeps its own reference to a bound target, so this one can go before the draw.
  s->Release();
  draw_effect_quad(*quad_view, *quad, true);
}

void ScreenGlow::render() {
  FramePassScope profile(FramePass::effects);
  if (!ready) init();
  IDirect3DDevice9* d = sys3d.device;
  if (!d || !ready) return;
  IDirect3DSurface9 *frame = nullptr, *depth = nullptr;
  d->GetRenderTarget(0, &frame);
  d->GetDepthStencilSurface(&depth);

  IDirect3DSurface9* copy = level0_surface(frame_copy);
  IDirect3DSurface9* small = level0_surface(reduced);
  // The top 512 x 384 of the copy. Shrinking the whole 512 x 512 square to 256 x 256 next puts the
  // picture in the top 192 rows, which is kUsedHeight.
  const RECT half{0, 0, kCopySize, kCopySize * 3 / 4};
  const RECT whole{0, 0, kSize, kSize};
  if (frame && copy) d->StretchRect(frame, nullptr, copy, &half, D3DTEXF_NONE);
  if (copy && small) d->StretchRect(copy, nullptr, small, &whole, D3DTEXF_NONE);
  if (small) small->Release();
  if (copy) copy->Release();

  pass(kCopyWord, four_tap_word(kSize, 2), 0, reduced, copied);
  // Horizontal first, then vertical on its result. four_tap_word(256, 1) is 0x03000000 | 0x10000 |
  // 1 = 0x03010001.
  pass(four_tap_word(kSize, 1), four_tap_word(kSize, 2), 1, copied, blur_h);
  pass(four_tap_word(kSize, 3), four_tap_word(kSize, 4), 1, blur_h, blur_v);

  d->SetRenderTarget(0, frame);
  d->SetDepthStencilSurface(depth);
  // Corners are inclusive, hence the - 1; the source stops at texel (255, 191), leaving out the
  // unused rows.
  view_2d.put_quad_blend(0, 0, i16(screen_layout.width - 1), i16(screen_layout.height - 1), kIgnored, overlay_colour(),
                         blur_v, kOverlayBlend, kOverlayColourMode, kOverlayAlphaMode, kOverlayFilter, 0, 0,
                         i16(kSize - 1), i16(kUsedHeight - 1), 0, 0);
  if (depth) depth->Release();
  if (frame) frame->Release();
}
