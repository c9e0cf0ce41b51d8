/*
 * Draws full-screen quads straight through sys3d and the device. A caller writes a quad's
 * materials, puts it into an EffectQuadView, binds render target 0 and calls render, which loads a
 * pixel-to-clip projection, clears if the view asks for it and submits the queued quads in order.
 * The queue holds plain pointers, so a quad must live, and keep its materials unchanged, until
 * render has read it. render does not call can_render itself, and it leaves its viewport and
 * matrices in place afterwards.
 */
#include "scene/effect_quad.h"

#include "app/vga_buf.h"
#include "gfx/dynamic_texture.h"
#include "gfx/shared_colors.h"
#include "gfx/sys3d.h"
#include "gfx/texture.h"
#include "gfx/texture_manager.h"
#include "gfx/vertex_shader_builder.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "scene/glow_stage.h"

namespace {

constexpr u32 kRasterNoCull = 2;
constexpr u8 kQuadFormat = 4;
constexpr u32 kTintOption = 0x80;  // the material colour is the texture factor  // position, colour, one texture pair

}  // namespace

Plane* new_effect_quad(i32 w, i32 h, float v_max, i32 materials) {
  Plane* p = new Plane(kQuadFormat, 0);
  p->init(0, 0, 0, 0);
  p->add_materials(materials);
  for (i32 m = 0; m < materials; ++m) {
    PlaneMaterial& mat = p->materials[m];
    mat.pass = 1;
    mat.flags = kRasterNoCull;
  }
  p->add_vertices(4, 0);
  PlaneVertex4* v = p->vertex_records<PlaneVertex4>();
  // The same half-pixel shift serves v: with h = 480 and v_max = 0.9375, row 0 gets v = 0.9375 *
  // 0.5 / 480 = 0.5 / 512, the centre of the first row of a 512-high texture.
  const float x2 = float(w) - 0.5f, y2 = float(h) - 0.5f;
  constexpr D3DCOLOR kWhite = 0xFFFFFFFFu;
  v[0] = PlaneVertex4{{-0.5f, -0.5f, 0}, kWhite, 0, 0};
  v[1] = PlaneVertex4{{x2, -0.5f, 0}, kWhite, 1, 0};
  v[2] = PlaneVertex4{{x2, y2, 0}, kWhite, 1, v_max};
  v[3] = PlaneVertex4{{-0.5f, y2, 0}, kWhite, 0, v_max};
  p->add_triangles(2 * materials, 0);
  for (i32 m = 0; m < materials; ++m) {
    p->set_triangle(2 * m, u16(m), 0, 3, 1);
    p->set_triangle(2 * m + 1, u16(m), 1, 3, 2);
  }
  p->invalidate(0xFFFFFFFFu);
  p->group_triangles_by_material(false);
  return p;
}

void set_effect_material(PlaneMaterial& m, u32 effect_word, u32 blend_mode, u32 filter_preset, Texture* s0, Texture* s1,
                         Texture* s2, Texture* s3) {
  m.shade_mode = effect_word;
  m.effect = blend_mode;
  m.effect_arg = filter_preset;
  m.pass = 1;
  Texture* stages[4] = {s0, s1, s2, s3};
  for (i32 s = 0; s < 4; ++s) m.set_texture(s, stages[s]);
}

DynamicTexture* new_effect_target(u32 w, u32 h, i32 kind) {
  DynamicTexture* t = texture_manager.new_dynamic_texture();
  if (!t->create(w, h, 1, kind) || !t->texture) {
    texture_manager.release_texture(t);
    return nullptr;
  }
  return t;
}

void give_back(DynamicTexture*& texture) {
  if (texture) texture_manager.release_texture(texture);
  // The caller's pointer is nulled through the reference, so giving the same variable back twice
  // does no harm.
  texture = nullptr;
}

IDirect3DSurface9* level0_surface(DynamicTexture* texture) {
  IDirect3DSurface9* s = nullptr;
  if (texture && texture->texture) texture->texture->GetSurfaceLevel(0, &s);
  return s;
}

void clear_targets(DynamicTexture* const* textures, i32 count, const D3DCOLOR* colours) {
  IDirect3DDevice9* d = sys3d.device;
  if (!d) return;
  IDirect3DSurface9 *rt = nullptr, *ds = nullptr;
  // Both getters add a reference, which the releases at the end balance.
  d->GetRenderTarget(0, &rt);
  d->GetDepthStencilSurface(&ds);
  d->SetDepthStencilSurface(nullptr);
  for (i32 i = 0; i < count; ++i) {
    IDirect3DSurface9* s = level0_surface(textures[i]);
    if (!s) continue;
    d->SetRenderTarget(0, s);
    d->Clear(0, nullptr, D3DCLEAR_TARGET, colours ? colours[i] : black_color, 1.0f, 0);
    s->Release();
  }
  d->SetDepthStencilSurface(ds);
  if (rt) d->SetRenderTarget(0, rt);
  if (ds) ds->Release();
  if (rt) rt->Release();
}

// ---------------------------------------------------------------------------

void EffectQuadView::init(i32 w, i32 h) {
  view.init();
  set_viewport(w, h);
  view.clear_colour_flag = 1;
  view.clear_depth_flag = 0;
  view.clear_colour = black_color;
  count_ = 0;
}

void EffectQuadView::deinit() {
  view.deinit();
  count_ = 0;
}

void EffectQuadView::set_viewport(i32 w, i32 h) {
  // The corners are inclusive: 640 x 480 becomes (0, 0)-(639, 479).
  view.set_viewport(&back_buffer, &depth_buffer, 0, 0, w - 1, h - 1);
  view.invalidate();
}

bool EffectQuadView::can_render() const {
  const View3D& v = view;
  if (!v.colour_surface || !v.depth_surface || v.width < 1 || v.height < 1) return false;
  // x2 and y2 name the last pixel, so on a 640-wide surface 639 passes and 640 fails.
  if (v.x2 >= v.colour_surface->get_width() || v.y2 >= v.colour_surface->get_height()) return false;
  return sys3d.device && sys3d.check_device() == 0;
}

void EffectQuadView::put(Plane* quad) {
  // A null quad, or a fifth one before the next render, is dropped silently.
  if (quad && count_ < kMaxQuads) queued_[count_++] = quad;
}

void EffectQuadView::render() {
  const i32 n = count_;
  // The queue is emptied before the early returns, so quads skipped for want of a device or a
  // scene do not turn up in a later render.
  count_ = 0;
  IDirect3DDevice9* d = sys3d.device;
  if (!d) return;
  const float w = float(view.width), h = float(view.height);
  // One unit a pixel, y down, every quad at depth 0.5.
  Matrix4 projection = identity_matrix;
  // For a 640 x 480 view, x = 160 maps to 160 * 2 / 640 - 1 = -0.5, and y = 120 maps to 1 - 120 *
  // 2 / 480 = 0.5.
  projection._11 = 2.0f / w;
  projection._22 = -2.0f / h;
  projection._33 = 0;
  projection._41 = -1.0f;
  projection._42 = 1.0f;
  projection._43 = 0.5f;
  // The matrices below are written into sys3d directly, so every dirty bit is set to keep the
  // builder from relying on values from the previous view.
  if (VertexShaderBuilder* vs = sys3d.vertex_shaders) vs->dirty = 0xFFFFFFFFu;
  sys3d.view_matrix = identity_matrix;
  sys3d.projection_matrix = projection;
  sys3d.world_kind = 1;
  sys3d.world_cache = identity_matrix;
  d->SetTransform(D3DTS_WORLD, &identity_matrix);
  d->SetTransform(D3DTS_VIEW, &identity_matrix);
  d->SetTransform(D3DTS_PROJECTION, &projection);
  const D3DVIEWPORT9 vp{DWORD(view.x1), DWORD(view.y1), DWORD(view.width), DWORD(view.height), 0.0f, 1.0f};
  // Set before the clear, because Direct3D limits a clear without rectangles to the viewport.
  d->SetViewport(&vp);
  if (view.clear_colour_flag) d->Clear(0, nullptr, D3DCLEAR_TARGET, view.clear_colour, 1.0f, 0);
  if (d->BeginScene() != D3D_OK) return;
  const u32 features = view.feature_flags();
  for (i32 q = 0; q < n; ++q) {
    Plane& p = *queued_[q];
    sys3d.append_vertices(i8(p.vertex_format), p.get_vertex_data(), u32(p.vertex_count));
    u16* out = static_cast<u16*>(sys3d.lock_indices(u32(p.triangle_count) * 3));
    // Indices are copied unchanged and so stay relative to the quad's own vertices, 0 to 3.
    for (i32 i = 0; i < p.triangle_count * 3; ++i) out[i] = p.triangles[i];
    sys3d.unlock_indices();
    for (i32 m = 0; m < p.material_count; ++m) {
      const PlaneMaterial& mat = p.materials[m];
      if (mat.pass != 1) continue;
      // Empty stages are set to null explicitly; otherwise a texture of the previous material
      // would stay bound.
      for (i32 s = 0; s < 4; ++s) sys3d.set_texture(u32(s), mat.textures[s] ? mat.textures[s]->base_texture : nullptr);
      sys3d.set_blend_mode(mat.effect);
      sys3d.set_stage_mode(mat.shade_mode);
      sys3d.set_filter_preset(mat.effect_arg);
      // The plane's own colour reaches the stages as the texture factor.
      const bool tinted = p.flags & Plane::kFlagBit4;
      if (tinted) sys3d.set_material_color(p.color);
      sys3d.set_material_flags(sys3d.filter_material_flags(features | (tinted ? kTintOption : 0)));
      sys3d.set_draw_options(i32(mat.flags));
      sys3d.set_tex_control(0);
      // glow_stage is read here, so it has to be right when render runs, not when the quad is
      // queued.
      sys3d.set_pass_kind(glow_pass_kind(glow_stage));
      sys3d.apply_material();
      // Triangles go out one at a time, picked by material number; triangle i starts at index 3 *
      // i, so with two materials the second draws from indices 6 and 9.
      for (i32 i = 0; i < p.triangle_count; ++i)
        if (p.triangle_materials[i] == u16(m)) sys3d.draw_indexed_primitive(i32(Plane::kTriangleList), u32(i) * 3, 1);
    }
  }
  d->EndScene();
}
