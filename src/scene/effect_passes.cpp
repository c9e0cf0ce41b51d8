/*
 * Builds screen-sized quads and single-level render targets for full-screen effects, and draws the
 * quads through a View2D. A caller makes a quad, writes its materials with set_effect_material for
 * a pass, binds render target 0 and calls draw_effect_quad. Targets come from the shared texture
 * manager and go back to it through give_back. The device is read from sys3d at each use, and
 * without one the clearing and drawing do nothing.
 */
#include "scene/effect_passes.h"

#include "app/vga_buf.h"
#include "gfx/dynamic_texture.h"
#include "gfx/shared_colors.h"
#include "gfx/sys3d.h"
#include "gfx/texture.h"
#include "gfx/texture_manager.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "scene/view_2d.h"

namespace {

constexpr u32 kRasterNoCull = 2;
constexpr u8 kQuadFormat = 4;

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
  // With w = 4 the quad runs from x = -0.5 to 3.5, so pixel 0, sampled at x = 0, gets u = 0.5 / 4
  // = 0.125, the centre of texel 0.
  const float x2 = float(w) - 0.5f, y2 = float(h) - 0.5f;
  constexpr D3DCOLOR kWhite = 0xFFFFFFFFu;
  v[0] = PlaneVertex4{{-0.5f, -0.5f, 0}, kWhite, 0, 0};
  v[1] = PlaneVertex4{{x2, -0.5f, 0}, kWhite, 1, 0};
  v[2] = PlaneVertex4{{x2, y2, 0}, kWhite, 1, v_max};
  v[3] = PlaneVertex4{{-0.5f, y2, 0}, kWhite, 0, v_max};
  p->add_triangles(2 * materials, 0);
  for (i32 m = 0; m < materials; ++m) {
    // Each material gets its own pair over the same four vertices: with two materials, triangles 0
    // and 1 use material 0, and 2 and 3 use material 1.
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
  // A create that succeeds but leaves no texture object counts as a failure too, and the wrapper
  // goes back to the manager.
  if (!t->create(w, h, 1, kind) || !t->texture) {
    texture_manager.release_texture(t);
    return nullptr;
  }
  return t;
}

void give_back(DynamicTexture*& texture) {
  if (texture) texture_manager.release_texture(texture);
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
  d->GetRenderTarget(0, &rt);
  d->GetDepthStencilSurface(&ds);
  // Direct3D 9 needs the depth surface to be at least as large as the render target, so it is
  // unbound before targets of other sizes are bound.
  d->SetDepthStencilSurface(nullptr);
  for (i32 i = 0; i < count; ++i) {
    IDirect3DSurface9* s = level0_surface(textures[i]);
    if (!s) continue;
    // Binding a target resets the viewport to its full size, so the clear covers the whole level.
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

View2D* new_effect_view(i32 w, i32 h) {
  auto* view = new View2D;
  view->init();
  view->set_clear(0, 0, black_color);
  set_effect_viewport(*view, w, h);
  return view;
}

void set_effect_viewport(View2D& view, i32 w, i32 h) {
  view.set_viewport(&back_buffer, &depth_buffer, 0, 0, w - 1, h - 1);
}

void draw_effect_quad(View2D& view, const Plane& quad, bool clear) {
  IDirect3DDevice9* d = sys3d.device;
  // Tested before put_mesh, so a view that cannot draw is not handed a quad.
  if (!d || !view.can_render()) return;
  view.put_mesh(quad, 0, 0);
  if (clear) {
    // Opaque black over the view's rectangle alone; the view's own clear
    // would take the alpha of a scene without sky.
    const D3DVIEWPORT9 vp{DWORD(view.x1), DWORD(view.y1), DWORD(view.width), DWORD(view.height), 0.0f, 1.0f};
    d->SetViewport(&vp);
    d->Clear(0, nullptr, D3DCLEAR_TARGET, black_color, 1.0f, 0);
  }
  view.render();
}
