/*
 * Copies the current render target into a square texture and draws it back as one quad, with the
 * effect chosen by feature bits on the quad's view. init() builds the texture, view and quad;
 * set_mode() then passes the bits to that view, and draw() draws nothing until the filter is ready
 * and the mode is nonzero. The texture slots hold counted references, exchanged through hold() and
 * give_back().
 */
#include "scene/screen_filter.h"

#include <algorithm>

#include "gfx/dynamic_texture.h"
#include "gfx/sys3d.h"
#include "gfx/texture_manager.h"
#include "mesh/plane.h"
#include "scene/effect_passes.h"
#include "scene/view_2d.h"
#include "scene/frame_passes.h"

namespace {

constexpr i32 kBackBufferKind = 0;
constexpr u32 kEffectWord = 65570, kBlend = 3, kFilter = 1;

DynamicTexture* new_square(i32 w, i32 h) {
  // The longer side sets the size: 800 x 600 asks for 800 x 800. A longer side below 1 gives null,
  // which draw() tests for.
  const i32 side = std::max(w, h);
  return side < 1 ? nullptr : new_effect_target(u32(side), u32(side), kBackBufferKind);
}

void hold(DynamicTexture*& slot, DynamicTexture* t) {
  // Taken before the old one is given back, so setting the texture already held cannot drop its
  // last reference.
  if (t) texture_manager.add_ref(t);
  give_back(slot);
  slot = t;
}

}  // namespace

void ScreenFilter::init(i32 w, i32 h) {
  if (ready) return;
  width = w;
  height = h;
  create_texture(w, h);
  view = new_effect_view(w, h);
  quad = new_effect_quad(w, h, 0.75f, 1);
  quad->center[0] = float(w) * 0.5f;
  quad->center[1] = float(h) * 0.5f;
  set_effect_material(quad->materials[0], kEffectWord, kBlend, kFilter, texture, texture, texture, texture);
  ready = 1;
}

void ScreenFilter::shutdown() {
  if (!ready) return;
  release_texture();
  release_second_texture();
  delete view;
  view = nullptr;
  delete quad;
  quad = nullptr;
  ready = 0;
}

void ScreenFilter::set_mode(u32 bits) {
  mode = bits;
  if (view) view->filter_feature_bits = bits;
}

void ScreenFilter::create_texture(i32 w, i32 h) {
  give_back(texture);
  width = w;
  height = h;
  texture = new_square(w, h);
}

void ScreenFilter::release_texture() { give_back(texture); }

void ScreenFilter::set_texture(DynamicTexture* t) {
  hold(texture, t);
  if (quad) set_effect_material(quad->materials[0], kEffectWord, kBlend, kFilter, t, t, t, t);
}

void ScreenFilter::clear_texture() { clear_targets(&texture, 1, nullptr); }

void ScreenFilter::create_second_texture(i32 w, i32 h) {
  give_back(second_texture);
  second_width = w;
  second_height = h;
  second_texture = new_square(w, h);
}

void ScreenFilter::release_second_texture() { give_back(second_texture); }

void ScreenFilter::set_second_texture(DynamicTexture* t) { hold(second_texture, t); }

void ScreenFilter::clear_second_texture() { clear_targets(&second_texture, 1, nullptr); }

void ScreenFilter::draw() {
  FramePassScope profile(FramePass::effects);
  IDirect3DDevice9* d = sys3d.device;
  if (!is_active() || !d || !texture || !texture->texture) return;
  IDirect3DSurface9 *back = nullptr, *copy = nullptr;
  d->GetRenderTarget(0, &back);
  texture->texture->GetSurfaceLevel(0, &copy);
  // Only the top left width x height texels of the square receive the picture.
  const RECT picture{0, 0, width, height};
  if (back && copy) d->StretchRect(back, nullptr, copy, &picture, D3DTEXF_NONE);
  // Set again on each draw, because create_texture() replaces the texture without touching the
  // material.
  set_effect_material(quad->materials[0], kEffectWord, kBlend, kFilter, texture, texture, texture, texture);
  draw_effect_quad(*view, *quad, true);
  if (copy) copy->Release();
  if (back) back->Release();
}
