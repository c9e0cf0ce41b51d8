// The 3D view: the planar reflections drawn into render textures before a
// pass, for the reflective meshes of the visible sectors near the eye. A
// render texture shared by several materials is drawn once a frame; later
// users copy its matrix.
#include <algorithm>
#include <vector>

#include "gfx/dynamic_texture.h"
#include "gfx/tex_effect_res.h"
#include "mesh/plane.h"
#include "scene/glow_stage.h"
#include "scene/scene.h"
#include "scene/scene_render_state.h"
#include "scene/scene_sector.h"
#include "scene/view3d.h"
#include "scene/view_math.h"
#include "scene/frame_passes.h"

namespace {

// 5000 units in the ground plane, squared.
constexpr i64 kReachSq = 25'000'000;
constexpr u32 kEffectStages = 0x1000000;

// Squared ground-plane distance from the eye to the sector's rectangle, 0
// inside it (edges included); truncated after each edge as it is compared.
i64 sector_distance_sq(const SceneSector& s, float ex, float ey) {
  const float x0 = s.box.min.x, y0 = s.box.min.y, x1 = s.box.max.x, y1 = s.box.max.y;
  if (ex >= x0 && ex <= x1 && ey >= y0 && ey <= y1) return 0;
  const float edges[4][4] = {{x0, y0, x1, y0}, {x1, y0, x1, y1}, {x0, y1, x1, y1}, {x0, y0, x0, y1}};
  float best = segment_distance_sq(edges[0][0], edges[0][1], edges[0][2], edges[0][3], ex, ey);
  best = float(i64(best));
  for (int i = 1; i < 4; ++i) {
    best = std::min(best, segment_distance_sq(edges[i][0], edges[i][1], edges[i][2], edges[i][3], ex, ey));
    best = float(i64(best));
  }
  return i64(best);
}

// The stage of material k that holds its reflection, -1 for none.
i32 reflection_stage(const Plane& p, i32 k) {
  const PlaneMaterial& m = p.materials[k];
  if (m.shade_mode & kEffectStages) {
    const TexEffect* e = tex_effect_res.get(i32(m.shade_mode & 0xFFFF));
    const i32 row = i32((m.shade_mode >> 16) & 0xFF);
    if (!e || row >= TexEffect::kVariants) return -1;
    for (i32 layer = 0; layer < TexEffect::kLayers; ++layer)
      if (e->projected[row][layer]) return layer;
    return -1;
  }
  const i32 stored = p.material_tags ? p.material_tags[k] : -1;
  return stored == -1 ? 0 : stored;
}

// The material's render texture of that stage, null for any other texture.
DynamicTexture* render_texture_at(const PlaneMaterial& m, i32 stage) {
  if (stage < 0 || stage >= PlaneMaterial::kStages) return nullptr;
  Texture* t = m.textures[stage];
  return t && t->kind == Texture::kKindDynamic ? static_cast<DynamicTexture*>(t) : nullptr;
}

void reflect_material(View3D& view, Plane& p, i32 k) {
  const i32 stage = reflection_stage(p, k);
  DynamicTexture* t = render_texture_at(p.materials[k], stage);
  if (!t) return;
  if (t->reflection_done) {
    p.texture_matrices[k] = t->reflection_matrix;
    p.material_tags[k] = stage;
    return;
  }
  D3DMATRIX m{};
  if (!p.render_reflection_texture(k, view, *t, &m)) return;
  p.texture_matrices[k] = m;
  p.material_tags[k] = stage;
  t->reflection_done = 1;
  t->reflection_matrix = m;
}

}  // namespace

float segment_distance_sq(float ax, float ay, float bx, float by, float px, float py) {
  const float dx = bx - ax, dy = by - ay, vx = px - ax, vy = py - ay;
  const float t = vx * dx + vy * dy;
  const float len_sq = dx * dx + dy * dy;
  // A segment of no length has no perpendicular: the end points answer.
  if (len_sq > 0 && t >= 0 && t <= len_sq) {
    const float cross = vx * dy - vy * dx;
    return cross * cross / len_sq;
  }
  const float wx = px - bx, wy = py - by;
  return std::min(vx * vx + vy * vy, wx * wx + wy * wy);
}

bool View3D::wants_reflection_pass() { return reflections != 0 && glow_stage != 2 && glow_stage != 3; }

void View3D::render_reflections() {
  if (!scene) return;
  FramePassScope profile(FramePass::reflections);
  i32 count = 0;
  SceneSector** found = scene->collect_visible_sectors(*this, &count);
  if (!found || count <= 0) return;
  // The reflection views draw the scene again, which refills the scene's
  // list of visible sectors.
  const std::vector<SceneSector*> sectors(found, found + count);
  const Matrix4& eye = get_camera_world_matrix();
  const float ex = eye._41, ey = eye._42;

  for (auto it = sectors.rbegin(); it != sectors.rend(); ++it) {
    SceneSector* s = *it;
    if (!s || !s->has_reflectors() || sector_distance_sq(*s, ex, ey) >= kReachSq) continue;
    for (i32 j = 0; j < s->get_reflector_count(); ++j) {
      Plane* p = s->get_reflector(j);
      if (!p || !p->is_renderable() || !p->has_reflective_material()) continue;
      if (p->owner_kind == 3 && !reflection_switch) continue;
      if (!p->texture_matrices || !p->material_tags) continue;
      for (i32 k = p->material_count - 1; k >= 0; --k)
        if (p->materials[k].reflection_level > 0) reflect_material(*this, *p, k);
    }
  }
}
