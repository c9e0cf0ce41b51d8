/*
 * Loads rectangles of one shadow texture, picks among them by kind and proportion, and adds them
 * as flat quads to a plane the holder keeps. An id from search or best_match can be passed to
 * make_fake_shadow, which turns the record's pixel edges into texture coordinates through uv_of.
 * The alpha limit comes from the gameplay constants, which must be loaded before the first shadow
 * is made.
 */
#include "game/tables/shadow_res.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/tables/game_play_res.h"
#include "gfx/texture_manager.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"

ShadowRes shadow_res;

namespace {

// An unlit vertex with colour and one coordinate pair.
constexpr u8 kVertexFormat = 4;

// The kind rests on the last letter of the code alone; an empty code gives 3.
u8 shadow_res_kind_of(const char* code) {
  const size_t n = std::strlen(code);
  switch (n ? code[n - 1] : 0) {
    case 'c':
    case 'C':
      return 2;
    case 'r':
    case 'R':
      return 1;
    default:
      return 3;
  }
}

}  // namespace

void ShadowRes::init() {
  deinit();
  load_rows(kTable, 65, [](ShadowInfo& r, const TableRow& row, i16 id) {
    r.id = id;
    row.text(r.code, 0, 8);
    row.text(r.name, 8, 32);
    r.left = i16(row.number(40, 4));
    r.top = i16(row.number(44, 4));
    r.right = i16(row.number(48, 4));
    r.bottom = i16(row.number(52, 4));
    r.number = i16(row.number(56, 1));
    r.width = i16(row.number(57, 4));
    r.depth = i16(row.number(61, 4));
    r.kind = shadow_res_kind_of(r.code);
  });
}

void ShadowRes::deinit() { clear_records(); }

i16 ShadowRes::search(const char* code) const { return i16(first_nocase(&ShadowInfo::code, code)); }

// Edges become fractions of the texture size: left 64 in a width of 256 gives 0.25. A size of 0
// leaves that axis at the full 0 to 1.
ShadowUv ShadowRes::uv_of(const ShadowInfo& r, u32 texture_width, u32 texture_height) {
  ShadowUv uv{0, 0, 1, 1};
  if (texture_width) {
    uv.ua = float(r.left) / float(texture_width);
    uv.ub = float(r.right) / float(texture_width);
  }
  if (texture_height) {
    uv.va = float(r.top) / float(texture_height);
    uv.vb = float(r.bottom) / float(texture_height);
  }
  return uv;
}

// Compares width over depth, not size: 4 by 2 asks for 2.0, and a 3 by 2 record is 0.5 off. Gives
// 0 when no record of the kind fits.
i16 ShadowRes::best_match(i32 width, i32 depth, i32 kind) const {
  // Proportions divide by the depths: a record of depth 0 never matches,
  // and an asked size of 0 has no proportion.
  if (width == 0 || depth == 0) return 0;
  const float asked = float(width) / float(depth);
  float best = 9999.0f;
  i16 found = 0;
  for (i32 id = count(); id >= 1; --id) {
    const ShadowInfo& r = (*this)[id];
    if (r.kind != kind || r.depth == 0) continue;
    const float diff = std::fabs(float(r.width) / float(r.depth) - asked);
    if (diff == 0) return i16(id);
    // Strictly less, with ids counting down, so the highest id wins a tie.
    if (diff < best) {
      best = diff;
      found = i16(id);
    }
  }
  return found;
}

void ShadowRes::read_constants() {
  // Read once for the object's life; init does not clear the flag.
  if (constants_read_) return;
  max_dist_ = float(gameplay_real(game_play_res.value("SHADOW", "maxDist")));
  min_dist_ = float(gameplay_real(game_play_res.value("SHADOW", "minDist")));
  min_alpha_ = gameplay_int(game_play_res.value("SHADOW", "minAlpha"));
  constants_read_ = 1;
}

void ShadowRes::make_fake_shadow(ShadowHolder& holder, float /*distance*/, i32 shadow_id, const Vector3& corner_a,
                                 const Vector3& corner_b, ColorRGBA colour, u32 material_flags) {
  read_constants();
  // Leaves before a plane is made, so a shadow too faint costs the holder nothing.
  if (colour.a < min_alpha_) return;
  Plane* plane = holder.shadow_plane();
  if (!plane) {
    plane = new Plane(kVertexFormat, 1);
    plane->init(0, 0, 0, 0);
    holder.attach_shadow_plane(plane);
  }
  // Only the first shadow on a plane sets the material; material_flags of later calls has no
  // effect while it stays.
  if (plane->material_count == 0) {
    // Added first: the addition may move the material block.
    const i32 slot = plane->add_materials(1);
    PlaneMaterial& m = plane->materials[slot];
    Texture* texture = texture_manager.get_texture(kTexture, TextureManager::kKind2D, 0, 0);
    m.set_texture(0, texture);
    if (texture) texture->release();
    m.pass = kPass;
    m.effect = kBlendMode;
    m.effect_arg = kFilterPreset;
    m.flags = material_flags;
    m.shade_mode = (m.shade_mode & ~kRenderMask) | kRenderBits;
  }

  ShadowUv uv{0, 0, 1, 1};
  const Texture* texture = plane->materials[0].textures[0];
  // An id that names no record (a failed search gives 0) spans the whole texture.
  if (texture && texture->is_loaded() && shadow_id >= 1 && shadow_id <= count())
    uv = uv_of((*this)[shadow_id], texture->width, texture->height);

  const float x0 = std::min(corner_a.x, corner_b.x), x1 = std::max(corner_a.x, corner_b.x);
  const float y0 = std::min(corner_a.y, corner_b.y), y1 = std::max(corner_a.y, corner_b.y);
  const float z = corner_a.z;
  const i32 first = plane->add_vertices(4, 4);
  auto* v = plane->vertex_records<PlaneVertex4>() + first;
  const u32 c = colour.value();  // the bytes red, green, blue, alpha
  // The texture lies turned on the quad: u runs along y and v along x. The height is that of
  // corner_a alone.
  v[0] = {{x0, y0, z}, c, uv.ua, uv.va};
  v[1] = {{x1, y0, z}, c, uv.ua, uv.vb};
  v[2] = {{x0, y1, z}, c, uv.ub, uv.va};
  v[3] = {{x1, y1, z}, c, uv.ub, uv.vb};
  const i32 t = plane->add_triangles(2, 2);
  // Both triangles share the edge between the second and third corners and wind the same way.
  plane->set_triangle(t, 0, u16(first), u16(first + 1), u16(first + 2));
  plane->set_triangle(t + 1, 0, u16(first + 2), u16(first + 1), u16(first + 3));
  plane->invalidate(Plane::kChangedAll);
  plane->group_triangles_by_material(true);
}
