// The sector's passes that nothing in the game calls: the stencil marks of
// its shadow-casting lights and the offer to the secondary draw.
#include <algorithm>
#include <vector>

#include "gfx/sys3d.h"
#include "mesh/actor.h"
#include "mesh/plane.h"
#include "mesh/plane_secondary.h"
#include "scene/light3d.h"
#include "scene/scene_sector.h"
#include "scene/view3d.h"

namespace {

constexpr i32 kStackLights = 32;

struct RhwVertex {
  float x, y, z, rhw;
  D3DCOLOR colour;
};

// The rectangle as two triangles of pre-transformed vertices.
void draw_screen_rect(IDirect3DDevice9* d, float x1, float y1, float x2, float y2) {
  const RhwVertex quad[4] = {{x1, y1, 0, 1, 0xFFFFFFFFu},
                             {x2, y1, 0, 1, 0xFFFFFFFFu},
                             {x1, y2, 0, 1, 0xFFFFFFFFu},
                             {x2, y2, 0, 1, 0xFFFFFFFFu}};
  d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(RhwVertex));
}

}  // namespace

void SceneSector::mark_light_stencil(View3D& view, i32 vx1, i32 vy1, i32 vx2, i32 vy2) {
  Sys3D& s = sys3d;
  IDirect3DDevice9* d = s.device;
  if (!d || s.stencil_bits == 0) return;
  vx1 = std::max(vx1, 0), vy1 = std::max(vy1, 0);
  vx2 = std::min(vx2, view.width - 1), vy2 = std::min(vy2, view.height - 1);
  if (vx1 > vx2 || vy1 > vy2) return;

  Light3D* on_stack[kStackLights];
  std::vector<Light3D*> on_heap;
  Light3D** marked = on_stack;
  i32 count = 0;
  for (Light3D* l : lights) {
    if (!l || !l->is_active() || !l->casts_shadow()) continue;
    if (count == kStackLights) {
      on_heap.assign(on_stack, on_stack + count);
      marked = nullptr;
    }
    if (marked)
      marked[count] = l;
    else
      on_heap.push_back(l);
    ++count;
  }
  if (count == 0) return;
  const i32 bits = std::min(count, i32(s.stencil_bits));

  const i32 x1 = view.x1 + vx1, y1 = view.y1 + vy1, x2 = view.x1 + vx2, y2 = view.y1 + vy2;
  const D3DRECT rect{x1, y1, x2 + 1, y2 + 1};
  d->Clear(1, &rect, D3DCLEAR_STENCIL, 0, 1.0f, 0);

  // Fog comes back as it was; never set since a reset counts as off.
  u32 fog = s.render_states.value[RenderStateBlock::kFogEnable];
  if (fog == 0xFFFFFFFFu) fog = 0;
  s.set_color_write_enable(0);
  s.set_fog_enable(0);
  s.set_z_enable(0);
  s.set_cull_mode(D3DCULL_NONE);
  s.set_alpha_test_enable(0);
  s.set_stencil_enable(1);
  d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
  d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
  d->SetRenderState(D3DRS_STENCILREF, 0xFF);
  d->SetVertexShader(nullptr);
  d->SetPixelShader(nullptr);
  d->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  // Bound behind the device wrapper's back: the next draw binds again.
  s.applied_vs_id = s.applied_ps_id = -1;
  for (i32 i = 0; i < bits; ++i) {
    d->SetRenderState(D3DRS_STENCILWRITEMASK, 1u << i);
    draw_screen_rect(d, float(x1), float(y1), float(x2 + 1), float(y2 + 1));
  }
  d->SetRenderState(D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu);
  s.set_stencil_enable(0);
  s.set_z_enable(1);
  s.set_fog_enable(fog);
  s.set_color_write_enable(D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_BLUE |
                           D3DCOLORWRITEENABLE_ALPHA);
}

void SceneSector::offer_secondary(View3D& view) {
  if (plane_visible(view)) secondary_draw.offer(main_plane);
  if (second_plane && second_plane->is_renderable()) secondary_draw.offer(second_plane);
  SectorActorDrawing& d = sector_actor_drawing();
  // By index: the list follows links in place.
  const std::vector<Actor*>& actors = actors_oldest_first();
  for (size_t i = 0; i < actors.size(); ++i)
    if (Actor* a = actors[i]; a->plane && d.test_visible(*a, view, 1)) secondary_draw.offer(a->plane);
}
