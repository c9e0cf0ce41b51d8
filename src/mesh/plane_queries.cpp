// Plane: segment picking, merging, the level-of-detail choice, the
// readiness and layer tests and the option bits of the drawing entries.
#include <cstring>
#include <vector>

#include "core/game_config.h"
#include "gfx/segment3.h"
#include "gfx/tex_ctrl_res.h"
#include "mesh/actor.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "mesh/seams/mesh_scene_seam.h"

namespace {

// The compare is bitwise, so a matrix holding -0.0 or a little rounding noise counts as moved.
// That costs only a needless inverse in intersect_ray or a needless pass over the vertices in
// bake_node_transform.
bool is_identity(const Matrix4& m) { return std::memcmp(&m, &identity_matrix, sizeof m) == 0; }

// The position of record i of a one-position format.
Vector3 position_of(const u8* records, u32 stride, i32 i) {
  // Each record starts with its position, so the stride alone finds it. The bytes are copied out
  // because the records are untyped.
  Vector3 p;
  std::memcpy(&p, records + size_t(i) * stride, sizeof p);
  return p;
}

// Format 7 positions in world space: each of the two bone positions through
// its bone's matrix, weighted. A bone number past the nodes counts as the
// identity.
std::vector<Vector3> skinned_positions(const Plane& p, const u8* records, i32 count) {
  std::vector<Vector3> out(static_cast<size_t>(count), Vector3(0, 0, 0));
  const auto* v = reinterpret_cast<const PlaneVertex7*>(records);
  auto through = [&](u16 bone3, const D3DVECTOR& position) {
    // The stored number is three times the bone index: 6 selects bone 2.
    const i32 bone = bone3 / 3;
    Vector3 q = position;
    if (p.bones && bone < p.node_count) point_transform(q, p.bones[bone].world_matrix());
    return q;
  };
  for (i32 i = 0; i < count; ++i) {
    const Vector3 a = through(v[i].bone_a3, v[i].position_a);
    const Vector3 b = through(v[i].bone_b3, v[i].position_b);
    // The weights are used as stored, so a pair that does not add up to 1 also scales the
    // position.
    out[size_t(i)] = b * v[i].weight_b + a * v[i].weight_a;
  }
  return out;
}

// The 1-based number of the nearest triangle entry of g the segment hits
// (lines and points skipped), its parameter in *t_out; 0 for none.
template <class Corner>
i32 nearest_triangle(const Plane& g, const Segment3& s, bool two_sided, Corner corner, float* t_out) {
  // Entry numbers start at 1 so that 0 can mean no hit, and best_t has no meaning while best is 0.
  // The strict compare below keeps the earlier entry when two hits are equally near.
  i32 best = 0;
  float best_t = 0;
  for (i32 e = 0; e < g.triangle_count; ++e) {
    if (Plane::primitive_type(g.triangles, e) != Plane::kTriangleList) continue;
    const u16* t = g.triangles + size_t(e) * 3;
    // The corner callbacks index their arrays unchecked, so this test must come before they are
    // called.
    if (t[0] >= g.vertex_count || t[1] >= g.vertex_count || t[2] >= g.vertex_count) continue;
    const Triangle3 tri{corner(t[0]), corner(t[1]), corner(t[2])};
    float hit_t, u, v;
    // The parameter runs from 0 at p0 to 1 at p1; a hit at 1.2 lies beyond the end of the segment
    // and is dropped.
    if (!segment_triangle(hit_t, s, tri, u, v, two_sided) || hit_t < 0.0f || hit_t > 1.0f) continue;
    if (best == 0 || hit_t < best_t) {
      best = e + 1;
      best_t = hit_t;
    }
  }
  // Without a hit *t_out keeps whatever the caller had in it.
  if (best && t_out) *t_out = best_t;
  return best;
}

}  // namespace

// ---------------------------------------------------------------------------
// Picking

i32 Plane::intersect_ray(float* t_out, const float* segment, bool two_sided) const {
  // A sharing plane answers with its source's geometry and its own nodes.
  const Plane& g = shares_geometry && geometry_source ? *geometry_source : *this;
  if (g.triangle_count <= 0 || !g.triangles) return 0;
  const u8 format = g.vertex_format;
  const u32 stride = plane_vertex_size(format);
  if (!stride || format == 6 || format == 8) return 0;
  const u8* records = g.vertices[format - 1];
  if (!records) return 0;

  Segment3 s{Vector3(segment[0], segment[1], segment[2]), Vector3(segment[3], segment[4], segment[5])};
  // Moving the two segment ends into the plane's local space replaces moving every corner into the
  // world. The hit parameter is the same in both spaces, so *t_out still applies to the caller's
  // segment. Format 7 is left out because its skinned corners are already in the world.
  if (!transform_baked && bones && node_count > 0 && format != 7) {
    const Matrix4& placement = bones[0].world_matrix();
    if (!is_identity(placement)) {
      Matrix4 inverse;
      // A flattened placement has no inside to hit.
      if (!matrix_inverse(inverse, placement)) return 0;
      point_transform(s.p0, inverse);
      point_transform(s.p1, inverse);
    }
  }
  std::vector<Vector3> skinned;
  // The records and their count come from the geometry source, but the bones are this plane's own,
  // so sharing planes can be posed differently.
  if (format == 7) skinned = skinned_positions(*this, records, g.vertex_count);
  auto corner = [&](u16 index) { return format == 7 ? skinned[index] : position_of(records, stride, index); };

  return nearest_triangle(g, s, two_sided, corner, t_out);
}

// No node matrix is applied here, so the segment must be in the same space as the positions. There
// must be one position for each vertex; a shorter array gives 0.
i32 Plane::intersect_ray_at(const D3DVECTOR* positions, i32 count, float* t_out, const float* segment,
                            bool two_sided) const {
  const Plane& g = shares_geometry && geometry_source ? *geometry_source : *this;
  if (g.triangle_count <= 0 || !g.triangles || !positions || count < g.vertex_count) return 0;
  const Segment3 s{Vector3(segment[0], segment[1], segment[2]), Vector3(segment[3], segment[4], segment[5])};
  return nearest_triangle(
      g, s, two_sided, [positions](u16 index) { return Vector3(positions[index]); }, t_out);
}

// ---------------------------------------------------------------------------
// Merging

bool Plane::merge(const Plane& src, bool keep_coordinates, i32 material_mode) {
  // Only vertices and triangle entries come from sg; materials, nodes, flags and colour are read
  // from src itself.
  const Plane& sg = src.shares_geometry && src.geometry_source ? *src.geometry_source : src;
  if (&src == this || &sg == this) {
    // Merging a plane into itself reads what the growth moves: merge a copy.
    Plane copy(src, false);
    return merge(copy, keep_coordinates, material_mode);
  }
  // Tested before anything is changed, so a refused merge leaves this plane as it was. The sum is
  // widened to keep it from overflowing.
  if (i64(vertex_count) + sg.vertex_count > kMaxVertices) return false;
  unshare();

  const i32 existed = material_count;
  std::vector<u16> map(size_t(src.material_count));
  for (i32 i = 0; i < src.material_count; ++i) {
    // Mode 1 searches only the materials present before the merge, mode 2 also those appended by
    // this loop, and other modes append everything. With A here and B, B in the source, mode 1
    // appends B twice and mode 2 once.
    const i32 searched = material_mode == 1 ? existed : material_mode == 2 ? material_count : 0;
    i32 found = -1;
    for (i32 m = 0; m < searched && found < 0; ++m)
      if (materials[m].equals(src.materials[i])) found = m;
    if (found < 0) {
      found = add_materials(1);
      materials[found].assign(src.materials[i]);
    }
    map[size_t(i)] = u16(found);
  }

  // The records are copied as raw bytes below, so both planes must have the same format first. It
  // is this plane's vertices that are converted.
  if (vertex_format != sg.vertex_format) set_vertex_format(sg.vertex_format, nullptr);
  const u32 stride = plane_vertex_size(vertex_format);
  const i32 first = add_vertices(sg.vertex_count, 31);
  const u8* from = sg.get_vertex_data();
  // Fetched after add_vertices, since growing may move the records.
  u8* to = get_vertex_data();
  if (stride && from && to && sg.vertex_count)
    std::memcpy(to + size_t(first) * stride, from, size_t(sg.vertex_count) * stride);

  if (!keep_coordinates) {
    // The matrix leads from the source's local space to the world and on into this plane's local
    // space; a baked side adds no step. With plain shifts, a source at x = 10 and this plane at x
    // = 4 take a local x of 1 to 11 and then to 7.
    Matrix4 m = identity_matrix;
    bool moved = false;
    if (!src.transform_baked && src.bones && src.node_count > 0) {
      matrix_multiply(m, src.bones[0].world_matrix());
      moved = true;
    }
    if (!transform_baked && bones && node_count > 0) {
      Matrix4 inverse;
      if (matrix_inverse(inverse, bones[0].world_matrix())) matrix_multiply(m, inverse);
      moved = true;
    }
    if (moved && to) transform_vertex_records(to + size_t(first) * stride, sg.vertex_count, vertex_format, m);
  }

  const i32 first_entry = add_triangles(sg.triangle_count, 7);
  for (i32 e = 0; e < sg.triangle_count; ++e) {
    u16* t = triangles + size_t(first_entry + e) * 3;
    for (int k = 0; k < 3; ++k) {
      const u16 index = sg.triangles[size_t(e) * 3 + k];
      // With first = 100, index 5 becomes 105. An index past the source's vertices is no corner
      // and is kept unchanged, because primitive_type reads the entry's kind from these same
      // words.
      t[k] = index < sg.vertex_count ? u16(index + first) : index;
    }
    const u16 m = sg.triangle_materials[e];
    // An entry past the source's materials keeps drawing with the default one.
    triangle_materials[first_entry + e] = m < src.material_count ? map[m] : kNoCorner;
  }
  // Only ever set, as this plane may hold lines or points of its own. The flags and colour below
  // follow the source instead.
  if (src.mixed_primitives) mixed_primitives = 1;
  set_tangent_lighting(src.flags & kFlagTangentLighting);
  set_flag_bit6(src.flags & kFlagBit6);
  set_flag_bit4(src.flags & kFlagBit4);
  set_color(src.color);
  invalidate(kChangedAll);
  return true;
}

// ---------------------------------------------------------------------------
// Level of detail

i32 Plane::select_lod(const View3D& view) const {
  MeshViewData data;
  mesh_scene_seam().view_data(&view, data);
  return select_lod(data);
}

// Distances are compared squared, and dividing by 4 halves the distance for each lower level. With
// lod_distance 10 the highest level starts at 80 (6400 squared) and the next at 40 (1600). The
// result is the level wanted; whether a plane exists for it is left to find_lod.
i32 Plane::select_lod(const MeshViewData& view) const {
  if (lod_count == 0) return 0;
  if (view.lod_mode == 1) return view.lod_level;
  // An actor's plane measures from where the actor stands.
  Vector3 reference(center[0], center[1], center[2]);
  if (const Actor* a = owner_actor()) {
    BoundSphere sphere;
    reference = a->get_bounding_sphere(sphere, 1).center;
  }
  const Vector3 d = view.eye - reference;
  const float d2 = d.x * d.x + d.y * d.y + d.z * d.z;
  float threshold = 8.0f * lod_distance;
  threshold *= threshold;
  for (i32 level = kLevels; level >= 1; --level) {
    if (d2 >= threshold) return level;
    threshold /= 4.0f;
  }
  return 0;
}

// The actor's flag is read as a signed byte, so 0xFF comes back as -1.
i32 Plane::get_render_flag() const {
  if (const Actor* a = owner_actor()) return i32(i8(a->second_shadow_flag));
  return i32(render_flag);
}

// *level is both input and output. Asked for 3 with only level 1 present, nearest_existing lowers
// it to 1 and returns that plane; if none is found it ends at 0 with null. Without
// nearest_existing a miss leaves *level unchanged.
Plane* Plane::find_lod(i32* level, bool nearest_existing) const {
  while (*level > 0) {
    if (Plane* p = lod(*level)) return p;
    if (!nearest_existing) return nullptr;
    --*level;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Readiness, layers, options

bool Plane::is_renderable() const {
  const Plane& g = shares_geometry && geometry_source ? *geometry_source : *this;
  if (g.vertex_count <= 0 || g.triangle_count <= 0) return false;
  if (!g.check_material_frames) return true;
  for (i32 m = 0; m < g.material_count; ++m) {
    const PlaneMaterial& mat = g.materials[m];
    if ((mat.shade_mode & 0xFF000000u) != 0x01000000u || mat.tex_effect_id == 0) continue;
    // A control the table lacks hides nothing.
    const TexCtrl* control = tex_ctrl_res.get(mat.tex_effect_id);
    // One hidden control rejects the whole plane, not just the triangles using that material.
    if (control && !control->is_visible(i32(mat.shade_mode & 0xFFFF))) return false;
  }
  return true;
}

bool Plane::in_view_layers(const View3D& view) const {
  MeshViewData data;
  mesh_scene_seam().view_data(&view, data);
  for (int layer = 0; layer < 2; ++layer) {
    const i32 threshold = data.layer_thresholds[layer];
    // A threshold of zero or less switches its slot off. The sign is tested before the cast, which
    // would turn -1 into 4294967295. One passing slot is enough.
    if (threshold > 0 && view_layers[layer] >= u32(threshold)) return true;
  }
  return false;
}

// The clearing does not depend on the layer number, so a layer other than 0 or 1 with clear_first
// just empties both slots.
void Plane::set_view_layer(i32 layer, u32 value, bool clear_first) {
  if (clear_first) view_layers[0] = view_layers[1] = 0;
  if (layer == 0 || layer == 1) view_layers[layer] = value;
}

// Same rules as set_view_layer; render_reflection_texture hands these values to the scene's
// reflection drawing.
void Plane::set_reflection_layer(i32 layer, u32 value, bool clear_first) {
  if (clear_first) reflection_layers[0] = reflection_layers[1] = 0;
  if (layer == 0 || layer == 1) reflection_layers[layer] = value;
}

u32 Plane::render_options(const View3D& view) const {
  MeshViewData data;
  mesh_scene_seam().view_data(&view, data);
  return render_options(data);
}

// A detail minimum of 0 turns that detail off, and near excludes far: at most one of 0x2000 and
// 0x4000 is set.
u32 Plane::render_options(const MeshViewData& view) const {
  u32 o = 0;
  // The two detail values of the game settings: near and far.
  if (view.detail_switches[0] && detail_min_a != 0 && i64(game_config.lod_near) >= detail_min_a)
    o |= 0x2000;
  else if (view.detail_switches[1] && detail_min_b != 0 && i64(game_config.lod_far) >= detail_min_b)
    o |= 0x4000;
  if (flags & 0x04) o |= 0x1;
  if (flags & 0x08) o |= 0x40;
  // Near detail suppresses this bit, so the detail choice has to be made first.
  if ((flags & 0x10) && !(o & 0x2000)) o |= 0x80;
  if (flags & 0x20) o |= 0x200;
  if (flags & 0x40) o |= 0x800;
  if ((flags2 & kFlags2SecondPass) && mesh_scene_seam().render_target_mode() == 2) o |= 0x10000;
  return o;
}

void Plane::bake_node_transform() {
  if (transform_baked || !bones || node_count == 0) return;
  const Matrix4 placement = bones[0].world_matrix();
  if (is_identity(placement)) return;
  auto bake = [&](Plane* p) {
    // Format 7 vertices follow two bones each, so a single placement cannot be baked into them.
    if (!p || p->transform_baked || p->vertex_format == 7) return;
    // Shared geometry is detached before it is written, otherwise the source plane would move too.
    p->unshare();
    if (u8* records = p->get_vertex_data())
      transform_vertex_records(records, p->vertex_count, p->vertex_format, placement);
    // From here on picking, merging and queueing treat the vertices as world positions; without
    // the mark the placement would be applied twice.
    p->transform_baked = 1;
    p->invalidate(kChangedVertices);
  };
  bake(this);
  // The detail planes and attached_a are baked with this plane's placement, not with nodes of
  // their own.
  for (Plane* sub : lods) bake(sub);
  bake(attached_a);
}
