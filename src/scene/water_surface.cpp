/*
 * Builds a water rectangle as a grid mesh, picks its material from the water settings and lowers
 * vertex alpha around the camera target. init stores the box and texture names, then create_plane
 * hands a new mesh to the sector and calls setup_material and build_mesh. refresh redoes material
 * and colours on the same vertices, while update moves the see-through window by rewriting alpha
 * alone. Reflection textures are borrowed from water_sys by the height box_min.z, and
 * reflection_refs counts what has to be given back. The grid is recomputed from the box and cell
 * whenever it is needed, so neither may change once the mesh exists.
 */
#include "scene/water_surface.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/game_config.h"
#include "core/view_focus.h"
#include "gfx/sys3d.h"
#include "gfx/tex_effect_res.h"
#include "gfx/texture_manager.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "platform/ascii_text.h"
#include "scene/particle_script_res.h"
#include "scene/scene_sector.h"
#include "scene/water_sys.h"

namespace {

constexpr float kDetailMax = 1e9f;  // larger boxes are held at this size

// The second character is read only behind an s, so an empty name is fine.
bool starts_with_s(const char* name) { return (name[0] == 's' || name[0] == 'S') && name[1] == '_'; }

// The whole units of a box edge, held to a size the grid can count.
i64 whole_units(float w) { return w > 0 ? i64(std::min(w, kDetailMax)) : 0; }

// Counts of one axis for a cell size.
i32 vertex_count_along(i64 units, i64 cell) { return i32(units / cell + 2); }

void set_alpha(D3DCOLOR& c, u8 a) { c = (c & 0x00FFFFFFu) | (u32(a) << 24); }

i32 find_effect(const std::string& name) { return tex_effect_res.find_effect(name.c_str()); }

}  // namespace

void WaterSurface::init(float x1, float y1, float z1, float x2, float y2, float z2, SceneSector* to_sector,
                        float offset_x, float offset_y, u8 flag, const char* env_name, const char* bump_name,
                        i32 tile_u_units, i32 tile_v_units, u32 value) {
  emitter_count = 0;
  creator_flag = flag;
  creator_value = value;
  active = 1;
  sector = to_sector;
  material = -1;
  reflection = nullptr;
  reflection_refs = 0;

  const char* bump = bump_name ? bump_name : "";
  // The caller's texture, effect and tile sizes count only for an effect name starting with s_ or
  // for "none"; any other name gets the standard water with 1024-unit tiles.
  if (starts_with_s(bump) || equal_nocase(bump, "none")) {
    copy_text(env_texture, sizeof env_texture, env_name);
    copy_text(bump_effect, sizeof bump_effect, bump);
    tile_u = tile_u_units;
    tile_v = tile_v_units;
  } else {
    copy_text(env_texture, sizeof env_texture, "spheremap");
    copy_text(bump_effect, sizeof bump_effect, "WaterBump");
    tile_u = tile_v = 1024;
  }

  offset = Vector3{offset_x, offset_y, 0};
  // Corners given the other way round still make the same box.
  box_min = Vector3{std::min(x1, x2) + offset_x, std::min(y1, y2) + offset_y, std::min(z1, z2)};
  box_max = Vector3{std::max(x1, x2) + offset_x, std::max(y1, y2) + offset_y, std::max(z1, z2)};
  // Has to come last: the material and mesh are made from the names, tile sizes and box stored
  // above.
  create_plane();
}

// Call after init, which sets the count back to zero. Names past kMaxEmitters are ignored.
void WaterSurface::add_emitter(const char* name) {
  if (emitter_count >= u32(kMaxEmitters)) return;
  const std::string script = std::string(name ? name : "") + ".TXT";
  emitters[emitter_count++] = u32(particle_emitter_res.find(script.c_str(), true));
}

void WaterSurface::create_plane() {
  auto* p = new Plane(1, 1);
  p->init(0, 0, 1, 0);  // its one material, the water's
  p->owner_kind = kMeshKind;
  p->set_owner(this);
  material = 0;
  p->center[0] = (box_min.x + box_max.x) / 2;
  p->center[1] = (box_min.y + box_max.y) / 2;
  p->center[2] = (box_min.z + box_max.z) / 2;
  p->set_sector(sector);
  // Without a sector nobody would own the mesh, so it is dropped. plane is not assigned here, and
  // material -1 makes setup_material return at once.
  if (!sector) {
    delete p;
    material = -1;
    return;
  }
  // The sector owns and draws the mesh from now on; radius 0 keeps it in
  // every frustum.
  const float no_sphere[4] = {0, 0, 0, 0};
  sector->set_plane(p, no_sphere);
  plane = p;
  setup_material();
  build_mesh();
}

// ---- the material ----

void WaterSurface::plain_water() {
  PlaneMaterial& m = plane->materials[material];
  Texture* t = texture_manager.get_texture("waterpool", 1, 0, 0);
  m.set_texture(0, t);
  texture_manager.release_texture(t);
  m.shade_mode = u32(tex_effect_res.find_effect("WaterNormal")) | kEffectWord;
}

// The stages of a reflective variant: the projected one shows the shared
// reflection, the others their own textures. False when no reflection
// texture was free.
bool WaterSurface::reflective_stages(i32 effect) {
  PlaneMaterial& m = plane->materials[material];
  const TexEffect* e = tex_effect_res.get(effect);
  // An unknown effect counts as success: no stage is changed and the caller does not fall back to
  // plain water.
  if (!e) return true;
  // The effect's layer count is held to the stages a material has, so the loop cannot index past
  // them.
  const i32 layers = std::clamp<i32>(e->layer_count[0], 0, PlaneMaterial::kStages);
  for (i32 i = 0; i < layers; ++i) {
    if (e->projected[0][i]) {
      m.set_reflection(kWhiteColor, 1.0f);
      plane->register_in_sector();
      Texture* shared = water_sys.acquire_reflection(box_min.z);
      if (!shared) return false;
      // Counted per stage, because an effect with two projected layers acquires twice. If a later
      // stage fails, the caller's release_reflection returns the ones already taken.
      ++reflection_refs;
      reflection = shared;
      m.set_texture(i, shared);
    } else {
      Texture* t = texture_manager.get_texture(e->texture_name[0][i], 1, 0, 0);
      m.set_texture(i, t);
      texture_manager.release_texture(t);
    }
  }
  return true;
}

void WaterSurface::setup_material() {
  if (!plane || material < 0) return;
  const u8 detail = game_config.water_detail;
  const bool reflect = game_config.water_reflect != 0;
  // The old references go back before new ones are taken; otherwise the count would no longer
  // match the stages of the new material.
  release_reflection();
  PlaneMaterial& m = plane->materials[material];
  auto base = [&] {
    m.release();
    m.init();
    m.effect = kBlendWater;
    m.pass = kWaterPass;
    m.flags |= kRasterWater;
  };
  // Without a free reflection texture the surface is plain water.
  auto plain_instead = [&] {
    // The failed attempt may have left references, a sector registration and half-set stages, so
    // all three are undone before the plain material is built on a fresh base.
    release_reflection();
    plane->unregister_from_sector();
    base();
    plain_water();
  };
  base();
  const std::string bump = bump_effect;
  // Detail 3 looks for the bump name with RH added and detail 2 with R, such as "WaterBumpRH" and
  // "WaterBumpR". Lower details have no variant, and 0 stands for no effect throughout this
  // method.
  const i32 variant = detail == 3 ? find_effect(bump + "RH") : (detail == 2 ? find_effect(bump + "R") : 0);
  bool reflective = true;

  // Effects named s_ are used at any detail and ignore the reflect setting. They fall back from
  // the variant to the bare name, and leave surface_mode alone.
  if (starts_with_s(bump_effect)) {
    const i32 e = variant ? variant : find_effect(bump);
    if (e) m.shade_mode = u32(e) | kEffectWord;
    if (variant && !reflective_stages(variant)) plain_instead();
  } else {
    if (detail == 0) {
      plain_water();
      reflective = false;
    } else if (reflect) {
      m.set_texture(0, nullptr);
      Texture* env = texture_manager.get_texture(env_texture, 1, 0, 0);
      m.set_texture(1, env);
      texture_manager.release_texture(env);
      // The variant wins. Otherwise the bare bump effect is tried, which needs an environment
      // texture name and cube map support; if that finds nothing too, the surface ends as plain
      // water.
      i32 e = variant;
      if (!e && env_texture[0] && sys3d.can_cube_map()) e = find_effect(bump);
      if (e)
        m.shade_mode = u32(e) | kEffectWord;
      else if (sys3d.can_cube_map())
        m.shade_mode = kCubeEffectWord;
      if (variant) {
        m.effect = kBlendReflective;
        if (!reflective_stages(variant)) {
          plain_instead();
          reflective = false;
        }
      } else if (!e) {
        plain_water();
        reflective = false;
      }
    } else if (variant) {
      // With reflections switched off the variant's own stages are not used; the shared texture
      // alone goes on stage 0 with a fixed shade word.
      Texture* shared = water_sys.acquire_reflection(box_min.z);
      if (shared) {
        m.set_reflection(kWhiteColor, 1.0f);
        plane->register_in_sector();
        m.shade_mode = kPlainReflectionWord;
        m.effect = kBlendReflective;
        reflection = shared;
        // Exactly one reference is held here, as the release at the top brought the count to zero.
        reflection_refs = 1;
        m.set_texture(0, shared);
      } else {
        plain_instead();
        reflective = false;
      }
    } else {
      plain_water();
      reflective = false;
    }
    plane->surface_mode = sys3d.use_bump_env_map && reflect && reflective ? 2 : 0;
  }
  plane->update_hardware_buffers();
  plane->invalidate(Plane::kChangedAll);
  plane->group_triangles_by_material(false);
}

// box_min.z must still be the height used when acquiring, since water_sys finds the slot by it. A
// second call does nothing because the count is then zero.
void WaterSurface::release_reflection() {
  for (; reflection_refs > 0; --reflection_refs) water_sys.release_reflection(box_min.z);
  reflection = nullptr;
}

// ---- the mesh ----

WaterSurface::Grid WaterSurface::grid() const {
  const float w = box_max.x - box_min.x, h = box_max.y - box_min.y;
  const i64 c = i64(cell);
  // There are at least two vertices along an axis, so the divisions below never meet zero. A width
  // of 1000 with cell 512 gives 1000 / 512 + 2 = 3 columns, spaced 1000 / 2 = 500 apart.
  Grid g;
  g.cols = vertex_count_along(whole_units(w), c);
  g.rows = vertex_count_along(whole_units(h), c);
  g.dx = w / float(g.cols - 1);
  g.dy = h / float(g.rows - 1);
  return g;
}

void WaterSurface::build_mesh() {
  // The mesh is made once, on the plane's first vertices.
  if (!sector || !plane || plane->vertex_count > 0) return;
  // The smallest cell of at least 512 units whose grid fits the mesh's
  // vertex limit.
  const i64 wu = whole_units(box_max.x - box_min.x), hu = whole_units(box_max.y - box_min.y);
  // The product is taken in 64 bits: an edge held at 1e9 units has nearly two million vertices at
  // cell 512, and two such counts overflow 32 bits.
  auto fits = [&](i64 c) {
    return i64(vertex_count_along(wu, c)) * vertex_count_along(hu, c) <= i64(Plane::kMaxVertices);
  };
  // A larger cell never gives more vertices, so a binary search finds the smallest that fits. The
  // upper bound exceeds both edges and leaves a 2 x 2 grid. For 200000 x 200000 units and a limit
  // of 65,535, cell 512 needs 392 x 392 vertices; the search ends at 788, with 255 x 255.
  i64 lo = i64(kCell), hi = std::max<i64>(lo, std::max(wu, hu) + 1);
  if (!fits(lo)) {
    while (lo < hi) {
      const i64 mid = lo + (hi - lo) / 2;
      if (fits(mid))
        hi = mid;
      else
        lo = mid + 1;
    }
  }
  // Stored before grid() is called, which reads it; the window code later indexes vertices through
  // the same value.
  cell = float(lo);
  const Grid g = grid();
  const float w = box_max.x - box_min.x, h = box_max.y - box_min.y;

  Plane& p = *plane;
  p.add_vertices(g.cols * g.rows, 0);
  auto* v = p.vertex_records<PlaneVertex1>();
  // Texture coordinates run to the number of tiles along the edge: 2048 units with a tile of 1024
  // end at 2.
  const float u_end = w / float(tile_u), v_end = h / float(tile_v);
  for (i32 j = 0; j < g.rows; ++j)
    for (i32 i = 0; i < g.cols; ++i) {
      PlaneVertex1& x = v[j * g.cols + i];
      x.position = D3DVECTOR{box_min.x + float(i) * g.dx, box_min.y + float(j) * g.dy, box_max.z};
      x.normal = D3DVECTOR{0, 0, 1};
      x.color = 0xFFFFFFFFu;
      x.u = float(i) / float(g.cols - 1) * u_end;
      x.v = float(j) / float(g.rows - 1) * v_end;
    }
  const i32 first = p.add_triangles(2 * (g.cols - 1) * (g.rows - 1), 0);
  i32 t = first;
  for (i32 j = 0; j + 1 < g.rows; ++j)
    for (i32 i = 0; i + 1 < g.cols; ++i) {
      // a and b lie on one row, c and d above them on the next, and both triangles wind the same
      // way. With 3 columns the first cell gives 0, 1, 3 and 1, 4, 3. The vertex limit keeps the
      // indices within 16 bits.
      const u16 a = u16(j * g.cols + i), b = u16(a + 1), c = u16((j + 1) * g.cols + i), d = u16(c + 1);
      p.set_triangle(t++, u16(material), a, b, c);
      p.set_triangle(t++, u16(material), b, d, c);
    }
  // The records were written as PlaneVertex1; from here on they are read as PlaneVertex2, and the
  // colour and window code checks for format 2 first.
  p.set_vertex_format(2, nullptr);
  p.update_hardware_buffers();
  p.invalidate(Plane::kChangedAll);
  p.group_triangles_by_material(false);
  set_vertex_colours();
}

// Details 2 and 3 use white, the others a dark green tint. Alpha becomes 255 everywhere, which
// also wipes the window until the next update draws it again.
void WaterSurface::set_vertex_colours() {
  if (!plane || plane->vertex_format != 2) return;
  const u8 detail = game_config.water_detail;
  const D3DCOLOR colour = detail == 2 || detail == 3 ? 0xFFFFFFFFu : D3DCOLOR(0xFF000000u | 65u << 16 | 80u << 8 | 51u);
  auto* v = plane->vertex_records<PlaneVertex2>();
  for (i32 i = 0; i < plane->vertex_count; ++i) v[i].color = colour;
  plane->update_hardware_buffers();
  plane->invalidate(Plane::kChangedVertices);
  plane->group_triangles_by_material(false);
}

void WaterSurface::refresh() {
  // setup_material would release too, but it returns early without a plane; this call covers that
  // case.
  release_reflection();
  setup_material();
  set_vertex_colours();
}

// ---- the see-through window ----

u8 WaterSurface::window_alpha() {
  const u8 detail = game_config.water_detail;
  if (detail == 0) return 160;
  if (detail == 2 || detail == 3) return 112;
  return game_config.water_reflect ? 176 : 160;
}

u8 WaterSurface::alpha_at(float d2, float r, u8 a) {
  if (d2 <= kWindowInner * kWindowInner) return a;
  if (d2 >= r * r) return 255;
  // Alpha rises in a straight line from a at kWindowInner to 255 at r. With a = 160, r = 4000 and
  // a distance of 2500 it is 160 + 1500 * 95 / 3000 = 207.5, cut to 207. A radius not above
  // kWindowInner has already returned, so the divisor is positive.
  const float v = float(a) + (std::sqrt(d2) - kWindowInner) * float(255 - a) / (r - kWindowInner);
  return u8(std::clamp(v, 0.0f, 255.0f));
}

namespace {

// A grid index from a distance along an axis, held inside 0..n.
i32 grid_index(float v, i32 n) {
  // Written as a negated test so that NaN gives 0 as well; the upper bound is checked before the
  // cast, which could otherwise overflow.
  if (!(v > 0)) return 0;
  return v >= float(n) ? n : i32(v);
}

}  // namespace

// The ends are exclusive and cut to the grid. With box_min.x = 0, spacing 500, 41 columns and x =
// 10000, i0 is 6000 / 500 = 12 and i1 is 14000 / 500 + 1 = 29, so columns 12 to 28 are covered.
void WaterSurface::window_range(float x, float y, const Grid& g, i32& i0, i32& i1, i32& j0, i32& j1) const {
  i0 = x - kWindowReach <= box_min.x ? 0 : grid_index(std::ceil(x - kWindowReach - box_min.x) / g.dx, g.cols);
  i1 = x + kWindowReach >= box_max.x ? g.cols : grid_index(std::floor(x + kWindowReach - box_min.x) / g.dx + 1, g.cols);
  j0 = y - kWindowReach <= box_min.y ? 0 : grid_index(std::ceil(y - kWindowReach - box_min.y) / g.dy, g.rows);
  j1 = y + kWindowReach >= box_max.y ? g.rows : grid_index(std::ceil(y + kWindowReach - box_min.y) / g.dy + 1, g.rows);
}

void WaterSurface::set_window_alpha(const Vector3& centre, float radius, u8 base, bool restore) {
  const Grid g = grid();
  i32 i0, i1, j0, j1;
  window_range(centre.x, centre.y, g, i0, i1, j0, j1);
  auto* v = plane->vertex_records<PlaneVertex2>();
  for (i32 j = j0; j < j1; ++j)
    for (i32 i = i0; i < i1; ++i) {
      PlaneVertex2& x = v[j * g.cols + i];
      if (restore) {
        set_alpha(x.color, 255);
        continue;
      }
      const float ex = centre.x - x.position.x, ey = centre.y - x.position.y;
      set_alpha(x.color, alpha_at(ex * ex + ey * ey, radius, base));
    }
}

void WaterSurface::update() {
  if (!sector || !plane || plane->vertex_format != 2) return;
  // The old window is erased first, over the range its stored centre gives again. If the target
  // has since left the reach of the water, the surface stays opaque.
  if (window_active) {
    set_window_alpha(window_centre, 0, 255, true);
    window_active = 0;
  }
  // The window follows the city view's camera target.
  const ViewFocus& focus = view_focus();
  Vector3 t{0, 0, 0};
  if (focus.city_shown()) t = Vector3{focus.camera.x, focus.camera.y, focus.camera.z};
  if (!(box_min.x - kWindowReach <= t.x && t.x <= box_max.x + kWindowReach && box_min.y - kWindowReach <= t.y &&
        t.y <= box_max.y + kWindowReach))
    return;
  const float h = t.z - box_max.z;
  // The window widens with the target's height above the water, from 2000 at the surface to 4000
  // at 400 units up; 200 units give 3000. The largest radius equals kWindowReach, so the vertex
  // range covers it.
  const float radius = h >= 400 ? 4000.0f : (h <= 0 ? 2000.0f : 2000.0f + h * 2000.0f / 400.0f);
  set_window_alpha(t, radius, window_alpha(), false);
  window_centre = t;
  window_active = 1;
}

// ---- end of life ----

void WaterSurface::detach() {
  release_reflection();
  // The mesh is the sector's, so the pointers are dropped and nothing is deleted.
  if (sector) {
    sector = nullptr;
    material = -1;
    plane = nullptr;
  }
}

void WaterSurface::reset() {
  emitter_count = 0;
  // Must run before the box is cleared below, because the reflection is returned by box_min.z.
  detach();
  creator_flag = active = window_active = 0;
  creator_value = 0;
  std::fill(std::begin(emitters), std::end(emitters), 0u);
  owner = nullptr;
  env_texture[0] = bump_effect[0] = 0;
  tile_u = tile_v = 0;
  sector = nullptr;
  material = -1;
  reflection = nullptr;
  reflection_refs = 0;
  window_centre = offset = box_min = box_max = Vector3{0, 0, 0};
  record = 0;
  plane = nullptr;
  cell = kCell;
}
