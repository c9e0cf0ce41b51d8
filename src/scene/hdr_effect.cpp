// The HDR chain: device check, textures, quads, kernel and offsets, and the
// passes of one frame.
#include "scene/hdr_effect.h"

#include <cmath>
#include <utility>

#include "core/err.h"
#include "gfx/dynamic_texture.h"
#include "gfx/pixel_shader_set.h"
#include "gfx/sys3d.h"
#include "mesh/plane.h"
#include "platform/gfx/d3dx9.h"
#include "scene/effect_passes.h"
#include "scene/view3d.h"
#include "scene/view_2d.h"
#include "scene/frame_passes.h"

HdrEffect hdr_effect;

namespace {

// Each side is three times the one before, so a 3 x 3 block of one level shrinks to one texel of
// the level below, down to a single texel at index 0. The luminance sizes in create_textures must
// match these.
constexpr i32 kLuminanceSides[HdrEffect::kLevels] = {1, 3, 9, 27, 81, 243};
constexpr D3DCOLOR kBlack = 0xFF000000u, kAdaptedStart = 0xFF000080u, kFixedGrey = 0xFF808080u;

// The first format of the list the device takes for `usage`.
D3DFORMAT first_format(IDirect3D9* d3d, const D3DCAPS9& caps, D3DFORMAT display, DWORD usage,
                       std::initializer_list<D3DFORMAT> list) {
  // The order of the list is the order of preference, since the first accepted format wins.
  for (D3DFORMAT f : list)
    if (SUCCEEDED(d3d->CheckDeviceFormat(caps.AdapterOrdinal, caps.DeviceType, display, usage, D3DRTYPE_TEXTURE, f)))
      return f;
  return D3DFMT_UNKNOWN;
}

// A render-target texture of one level in a listed format; null when the
// format has no dynamic kind.
DynamicTexture* new_chain_texture(u32 w, u32 h, D3DFORMAT format) {
  const i32 kind = dynamic_format_kind(format);
  return kind == 0 ? nullptr : new_effect_target(w, h, kind);
}

}  // namespace

bool HdrEffect::check_device(IDirect3D9* d3d, const D3DCAPS9& caps, D3DFORMAT display_format) {
  if (!d3d || caps.PixelShaderVersion < D3DPS_VERSION(2, 0)) return false;
  const auto colour = {D3DFMT_A32B32G32R32F, D3DFMT_A16B16G16R16F, D3DFMT_A8R8G8B8};
  filter_format = first_format(d3d, caps, display_format, D3DUSAGE_QUERY_FILTER, colour);
  if (filter_format == D3DFMT_UNKNOWN) return false;
  target_format = first_format(d3d, caps, display_format, D3DUSAGE_RENDERTARGET, colour);
  if (target_format == D3DFMT_UNKNOWN) return false;
  // From here on both formats are equal; the render-target query above only decides whether the
  // check fails.
  if (target_format != filter_format) target_format = filter_format;
  luminance_format =
      first_format(d3d, caps, display_format, D3DUSAGE_RENDERTARGET, {D3DFMT_G32R32F, D3DFMT_G16R16F, D3DFMT_A8R8G8B8});
  return luminance_format != D3DFMT_UNKNOWN;
}

// Takes state from 0 to 1 without making any device objects. The first render in state 1 builds
// them, and a call in any other state changes nothing.
void HdrEffect::init() {
  if (state != 0) return;
  // The pass and the bloom switch (set by the callers every frame) stay.
  const i32 pass = pass_state.pass;
  const u8 bloom = pass_state.bloom;
  pass_state = HdrPassState{};
  pass_state.pass = pass;
  pass_state.bloom = bloom;
  for (u8& e : pass_enabled) e = 1;
  flag = 0;
  adaptation = 1;
  view_mode = 0;
  creation_failed = 0;
  state = 1;
}

void HdrEffect::release() {
  // The pixel shaders must not keep reading a chain that is gone.
  if (sys3d.pixel_shaders && sys3d.pixel_shaders->hdr == &pass_state) sys3d.pixel_shaders->hdr = nullptr;
  if (state == 0) return;
  delete quad_view;
  quad_view = nullptr;
  for (i32 i = 0; i < quad_count; ++i) {
    delete quads[i]->plane;
    delete quads[i];
    quads[i] = nullptr;
  }
  quad_count = 0;
  give_back(scene_tex);
  give_back(bright_pass_tex);
  give_back(down_sample_tex);
  give_back(h_blur_tex);
  give_back(v_blur_tex);
  for (DynamicTexture*& t : luminance_tex) give_back(t);
  give_back(adapted_tex);
  give_back(previous_adapted_tex);
  give_back(fixed_luminance_tex);
  state = 0;
}

void HdrEffect::check_resize() {
  // Without a quad view nothing has been built yet, so there is no size to correct.
  if (!quad_view || !sys3d.device || !sys3d.back_buffer) return;
  D3DSURFACE_DESC desc{};
  if (FAILED(sys3d.back_buffer->GetDesc(&desc))) return;
  // Against the back-buffer size the chain was built for; the passes leave
  // the quad view at the size of their last target.
  if (i32(desc.Width) == back_width && i32(desc.Height) == back_height) return;
  // init returns early unless release has put state back to 0. The new textures are not made here
  // but in the next render, which finds state 1.
  release();
  init();
}

void HdrEffect::set_gaussian_scalar(float v, u8 recompute) {
  // Without recompute the weights keep the old scale until compute_blur_kernel runs again, as it
  // does in build.
  pass_state.gaussian_scalar = v;
  if (recompute) compute_blur_kernel();
}

void HdrEffect::set_adaptation(u8 on) {
  adaptation = on;
  // Switching on can still end with adaptation off: it needs one of the two float formats, while
  // check_device also accepts an 8-bit one. A format chosen here reaches the luminance textures
  // when create_textures next runs.
  if (!on || !sys3d.device || !sys3d.d3d) return;
  D3DDISPLAYMODE mode{};
  sys3d.device->GetDisplayMode(0, &mode);
  auto takes = [&](D3DFORMAT f) {
    return SUCCEEDED(sys3d.d3d->CheckDeviceFormat(sys3d.caps.AdapterOrdinal, sys3d.caps.DeviceType, mode.Format,
                                                  D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, f));
  };
  if (takes(D3DFMT_G32R32F))
    luminance_format = D3DFMT_G32R32F;
  else if (takes(D3DFMT_G16R16F))
    luminance_format = D3DFMT_G16R16F;
  else
    adaptation = 0;
}

float HdrEffect::gaussian_weight(float x, float mean, float sigma) {
  constexpr float kTwoPi = 6.2831855f;
  const float d = x - mean;
  // The normal distribution's density; sigma must not be 0.
  return std::exp(-(d * d) / (2 * sigma * sigma)) / std::sqrt(kTwoPi * sigma * sigma);
}

void HdrEffect::compute_blur_kernel() {
  if (!down_sample_tex || !h_blur_tex) return;
  // Offsets are in texels of the texture each blur reads: pass 4 samples down_sample_tex across,
  // pass 5 samples h_blur_tex down. The textures must therefore exist before this runs, or it
  // leaves the kernel untouched.
  const float wd = float(down_sample_tex->width), hh = float(h_blur_tex->height);
  HdrPassState& p = pass_state;
  // Tap 4 is the centre. With a scalar of 1 it weighs about 0.499, and tap 0, at x = -1, about
  // 0.228. Nothing scales the weights to a sum of 1, so gaussian_scalar sets the strength of the
  // bloom directly.
  for (i32 i = 0; i < kTaps; ++i) {
    p.hbloom_offsets[i] = float(i - 4) / wd;
    p.vbloom_offsets[i] = float(i - 4) / hh;
    p.hbloom_weights[i] = p.vbloom_weights[i] = gaussian_weight(float(i - 4) / 4, 0, 0.8f) * p.gaussian_scalar;
  }
}

void HdrEffect::compute_sample_offsets() {
  HdrPassState& p = pass_state;
  auto put = [](float* v, float x, float y) { v[0] = x, v[1] = y, v[2] = 0, v[3] = 0; };
  // Four taps half a texel from the middle hit the centres of a 2 x 2 block, which is what one
  // texel of the half-size bright-pass target covers.
  if (scene_tex) {
    const float ws = float(scene_tex->width), hs = float(scene_tex->height);
    put(p.downsample_offsets[0], -0.5f / ws, 0.5f / hs);
    put(p.downsample_offsets[1], 0.5f / ws, 0.5f / hs);
    put(p.downsample_offsets[2], -0.5f / ws, -0.5f / hs);
    put(p.downsample_offsets[3], 0.5f / ws, -0.5f / hs);
  }
  if (bright_pass_tex) {
    const float wb = float(bright_pass_tex->width), hb = float(bright_pass_tex->height);
    // The taps lie at -1.5, -0.5, 0.5 and 1.5 texels on both axes. Going from half to one eighth
    // size shrinks by 4, so these 16 cover the whole source block.
    for (i32 a = -2; a <= 1; ++a)
      for (i32 b = -2; b <= 1; ++b)
        put(p.downsample_offsets2[4 * (a + 2) + (b + 2)], (float(a) + 0.5f) / wb, (float(b) + 0.5f) / hb);
  }
  for (i32 j = 0; j < kLevels; ++j) {
    const float side = float(kLuminanceSides[j]);
    // Nine taps one texel apart, for example steps of 1/9 at level 2, cover the block that becomes
    // one texel of the next smaller level.
    for (i32 a = -1; a <= 1; ++a)
      for (i32 b = -1; b <= 1; ++b) put(p.level_offsets[j][3 * (a + 1) + (b + 1)], float(a) / side, float(b) / side);
  }
}

HdrQuad* HdrEffect::get_quad(i32 width, i32 height) {
  // Quads are kept by exact size, so a repeated pass allocates nothing. The result is null once
  // kMaxQuads sizes are in use, and callers must check for it.
  for (i32 i = 0; i < quad_count; ++i)
    if (quads[i]->width == width && quads[i]->height == height) return quads[i];
  return create_quad(width, height);
}

HdrQuad* HdrEffect::create_quad(i32 width, i32 height) {
  if (quad_count >= kMaxQuads) return nullptr;
  auto* q = new HdrQuad;
  q->plane = new_effect_quad(width, height, 1.0f, 1);
  // These values only last until draw_quad sets the material again for its pass.
  set_effect_material(q->plane->materials[0], 40, 35, 2, nullptr);
  q->plane->center[0] = float(width) * 0.5f;
  q->plane->center[1] = float(height) * 0.5f;
  q->width = width;
  q->height = height;
  quads[quad_count++] = q;
  return q;
}

void HdrEffect::set_quad_viewport(i32 width, i32 height) {
  if (quad_view) set_effect_viewport(*quad_view, width, height);
}

bool HdrEffect::create_view() {
  D3DSURFACE_DESC desc{};
  if (!sys3d.back_buffer || FAILED(sys3d.back_buffer->GetDesc(&desc))) return false;
  // check_resize compares later back buffers with this size.
  back_width = i32(desc.Width);
  back_height = i32(desc.Height);
  // The chain's quads cover their targets: nothing is cleared.
  quad_view = new_effect_view(back_width, back_height);
  quad_view->set_hdr_flag(1);
  return true;
}

bool HdrEffect::create_textures() {
  // Rounding down to a multiple of 8 makes the half and eighth sizes exact: a width of 1366
  // becomes 1360, then 680 and 170. A side below 8 becomes 0 and fails the loop below.
  const u32 w8 = u32(back_width) / 8 * 8, h8 = u32(back_height) / 8 * 8;
  struct Entry {
    DynamicTexture** slot;
    u32 w, h;
    D3DFORMAT format;
  };
  const Entry list[] = {
      {&scene_tex, w8, h8, target_format},
      {&bright_pass_tex, w8 / 2, h8 / 2, target_format},
      {&down_sample_tex, w8 / 8, h8 / 8, target_format},
      {&h_blur_tex, w8 / 8, h8 / 8, target_format},
      {&v_blur_tex, w8 / 8, h8 / 8, target_format},
      {&luminance_tex[0], 1, 1, luminance_format},
      {&luminance_tex[1], 3, 3, luminance_format},
      {&luminance_tex[2], 9, 9, luminance_format},
      {&luminance_tex[3], 27, 27, luminance_format},
      {&luminance_tex[4], 81, 81, luminance_format},
      {&luminance_tex[5], 243, 243, luminance_format},
      {&adapted_tex, 1, 1, luminance_format},
      {&previous_adapted_tex, 1, 1, luminance_format},
      {&fixed_luminance_tex, 1, 1, luminance_format},
  };
  // The loop stops at the first failure. Textures made so far stay in their slots, and release
  // gives them back.
  for (const Entry& e : list) {
    if (e.w == 0 || e.h == 0) return false;
    *e.slot = new_chain_texture(e.w, e.h, e.format);
    if (!*e.slot) return false;
  }
  clear_textures();
  return true;
}

void HdrEffect::clear_textures() {
  if (!h_blur_tex) return;
  DynamicTexture* const list[] = {
      bright_pass_tex,  h_blur_tex,       v_blur_tex,           down_sample_tex,    scene_tex,
      luminance_tex[0], luminance_tex[1], luminance_tex[2],     luminance_tex[3],   luminance_tex[4],
      luminance_tex[5], adapted_tex,      previous_adapted_tex, fixed_luminance_tex};
  D3DCOLOR colours[14];
  for (D3DCOLOR& c : colours) c = kBlack;
  // The indices follow the order of the list above, so the two must change together. Both adapted
  // textures get the same start value, since the swap in render makes each of them the source in
  // turn.
  colours[11] = colours[12] = kAdaptedStart;
  colours[13] = kFixedGrey;
  clear_targets(list, 14, colours);
}

void HdrEffect::build() {
  // Without a readable back buffer state stays 1 and the next render tries again. A texture
  // failure still reaches state 2: chain_complete then sends render to the plain frame, and
  // creation is not retried every frame.
  if (!create_view()) return;
  if (!create_textures()) {
    creation_failed = 1;
    err.message("The HDR textures could not be created");
  }
  compute_blur_kernel();
  compute_sample_offsets();
  state = 2;
}

bool HdrEffect::chain_complete() const {
  if (!quad_view || !scene_tex || !bright_pass_tex || !down_sample_tex || !h_blur_tex || !v_blur_tex) return false;
  for (const DynamicTexture* t : luminance_tex)
    if (!t) return false;
  return adapted_tex && previous_adapted_tex && fixed_luminance_tex;
}

void HdrEffect::draw_pass(u32 n, DynamicTexture* target, DynamicTexture* s0, DynamicTexture* s1, DynamicTexture* s2,
                          u32 blend, u32 effect, u32 filter) {
  // Without a surface the pass is skipped entirely, and the previous render target stays bound.
  IDirect3DSurface9* surface = level0_surface(target);
  if (!surface) return;
  sys3d.device->SetRenderTarget(0, surface);
  // The device holds its own reference to a bound target, so the one taken here can go.
  surface->Release();
  draw_quad(n, i32(target->width), i32(target->height), s0, s1, s2, blend, effect, filter);
}

void HdrEffect::draw_quad(u32 n, i32 w, i32 h, DynamicTexture* s0, DynamicTexture* s1, DynamicTexture* s2, u32 blend,
                          u32 effect, u32 filter) {
  set_quad_viewport(w, h);
  HdrQuad* q = get_quad(w, h);
  set_pass(n);
  if (!q) return;
  set_effect_material(q->plane->materials[0], effect, blend, filter, s0, s1, s2, nullptr);
  // The clear comes before the pass_enabled test, so switching pass 3 off leaves the down-sampled
  // texture black instead of holding an earlier frame's bloom.
  if (n == 3) {
    sys3d.device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    sys3d.dirty = 1;
  }
  if (pass_enabled[n]) draw_effect_quad(*quad_view, *q->plane, false);
}

void HdrEffect::render(View3D* view, u8 billboards) {
  if (state == 1) build();
  if (!view) return;
  if (!sys3d.hdr_usable || state != 2 || !chain_complete() || !sys3d.device) {
    // The plain frame rather than none.
    view->render_frame(billboards == 1 ? 1 : 0);
    return;
  }
  if (sys3d.pixel_shaders) sys3d.pixel_shaders->hdr = &pass_state;
  IDirect3DDevice9* d = sys3d.device;
  IDirect3DSurface9 *back = nullptr, *depth = nullptr;
  // Both getters add a reference, which the releases at the end of this method balance.
  d->GetRenderTarget(0, &back);
  d->GetDepthStencilSurface(&depth);

  IDirect3DSurface9* scene = level0_surface(scene_tex);
  d->SetRenderTarget(0, scene);
  // The scene texture is never larger than the back buffer it was sized from, so the frame's own
  // depth buffer can serve it.
  d->SetDepthStencilSurface(depth);
  if (scene) scene->Release();
  set_pass(1);
  // Billboards are left out here and drawn at the end onto the back buffer, so bloom and tone do
  // not touch them.
  view->render_frame(0);
  // Opened after the scene is drawn, so the view's own passes are filed separately and everything
  // from here to the end counts as effects.
  FramePassScope profile(FramePass::effects);

  if (pass_state.bloom) {
    d->SetDepthStencilSurface(nullptr);
    draw_pass(2, bright_pass_tex, scene_tex, nullptr, nullptr, 35, 40, 2);
    draw_pass(3, down_sample_tex, bright_pass_tex, nullptr, nullptr, 36, 41, 2);
    draw_pass(4, h_blur_tex, down_sample_tex, nullptr, nullptr, 37, 42, 2);
    draw_pass(5, v_blur_tex, h_blur_tex, nullptr, nullptr, 38, 43, 2);
  }
  if (adaptation) {
    draw_pass(7, luminance_tex[5], scene_tex, nullptr, nullptr, 39, 44, 2);
    // Shrinks 243 to 81, 27, 9, 3 and 1. downsample_level is the level being read, not the one
    // drawn to, and has to be set before the draw.
    for (i32 i = kLevels - 1; i >= 1; --i) {
      pass_state.downsample_level = i;
      draw_pass(8, luminance_tex[i - 1], luminance_tex[i], nullptr, nullptr, 39, 44, 2);
    }
    pass_state.downsample_level = 0;
    // After the swap last frame's result is the source and the older texture is overwritten.
    // Adaptation can so build on the previous frame without reading the texture it draws to.
    std::swap(adapted_tex, previous_adapted_tex);
    draw_pass(9, adapted_tex, previous_adapted_tex, luminance_tex[0], nullptr, 39, 44, 2);
  }
  d->SetRenderTarget(0, back);
  d->SetDepthStencilSurface(nullptr);
  // With adaptation off, the constant grey texture takes the place of the measured luminance; with
  // bloom off, the third sampler gets no texture.
  draw_quad(10, i32(scene_tex->width), i32(scene_tex->height), scene_tex,
            adaptation ? adapted_tex : fixed_luminance_tex, pass_state.bloom ? v_blur_tex : nullptr, 40, 45, 1);

  d->SetRenderTarget(0, back);
  d->SetDepthStencilSurface(depth);
  // The pixel shaders keep their pointer to pass_state after this method returns, so the pass must
  // be back at 0 before anything else is drawn.
  set_pass(0);
  if (depth) depth->Release();
  if (back) back->Release();
  if (billboards == 1) view->render_billboard();
}

void HdrEffect::save_textures() {
  static constexpr const char* kNames[5] = {"hdr_scene", "hdr_bright_pass", "hdr_down_sample", "hdr_h_blur",
                                            "hdr_v_blur"};
  DynamicTexture* const list[5] = {scene_tex, bright_pass_tex, down_sample_tex, h_blur_tex, v_blur_tex};
  char name[64];
  // Writes each texture twice, once per format, under a relative file name. Missing textures are
  // skipped, and a failed save does not stop the rest.
  for (const auto& [format, ext] : {std::pair{D3DXIFF_DDS, ".dds"}, std::pair{D3DXIFF_HDR, ".hdr"}}) {
    for (i32 i = 0; i < 5; ++i) {
      if (!list[i] || !list[i]->texture) continue;
      std::snprintf(name, sizeof name, "%s%s", kNames[i], ext);
      D3DXSaveTextureToFile(name, format, list[i]->texture, nullptr);
    }
  }
}
