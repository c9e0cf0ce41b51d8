// Baking a sector's own lights into the vertex colours of a mesh: static
// interiors and furniture are lit once, on the processor, instead of by
// device lights every frame.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "gfx/matrix4.h"
#include "gfx/transform_node.h"
#include "mesh/actor.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "platform/math/mtk.h"
#include "scene/light3d.h"
#include "scene/scene_sector.h"

namespace {

// Lights past this count are left out of the bake, which keeps them in a fixed array on the stack.
constexpr i32 kMaxBakedLights = 256;

// One light prepared for the vertex loop. range2 is the squared range, so distances are compared
// without a square root. where is in the same space as the vertices it meets: mesh space when
// light_plane sets mesh_space, the stored or skinned space otherwise. Ambient lights leave it
// zero.
struct BakedLight {
  Light3D* light;
  float range2;
  Vector3 where;  // position (point) or reversed direction (directional)
};

// Where a format keeps its normal and colour (-1: no normal).
struct VertexLayout {
  i32 normal;
  i32 colour;
};

// Offsets are in bytes from the start of a vertex record. False for a format not listed here, and
// light_plane then leaves the mesh untouched.
bool layout_of(u8 format, VertexLayout& out) {
  switch (format) {
    case 1:
    case 2:
    case 5:
      out = {12, 24};
      return true;
    case 4:
      out = {-1, 12};
      return true;
    case 7:
      // The 0 only marks that normals exist; the skinned path never reads at that offset.
      out = {0, 60};  // position and normal come from the bones
      return true;
    case 8:
      out = {-1, 28};
      return true;
    default:
      return false;
  }
}

float scene_sector_light_dot(const D3DVECTOR& a, const D3DVECTOR& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Row vector times the upper 3x3 of the matrix. Translation is left out because directions have no
// position, and any scale in the matrix stays in the result.
Vector3 rotate(const D3DVECTOR& v, const D3DMATRIX& m) {
  return Vector3(v.x * m._11 + v.y * m._21 + v.z * m._31, v.x * m._12 + v.y * m._22 + v.z * m._32,
                 v.x * m._13 + v.y * m._23 + v.z * m._33);
}

Vector3 scene_sector_light_normalised(const Vector3& v) {
  const float len = std::sqrt(scene_sector_light_dot(v, v));
  return len > 0 ? v * (1.0f / len) : v;
}

// Channel c of the colour scaled by the material's channel: c x m / 255,
// truncated.
u8 scaled(u8 c, u8 m) { return u8(u32(c) * u32(m) / 255u); }

// World positions and normals of two-bone vertices. A bone reference past
// the mesh's nodes counts as the identity.
void skin_vertices(const Plane& p, std::vector<Vector3>& pos, std::vector<Vector3>& nrm) {
  const auto* v = reinterpret_cast<const PlaneVertex7*>(p.get_vertex_data());
  pos.resize(size_t(p.vertex_count));
  nrm.resize(size_t(p.vertex_count));
  auto bone_matrix = [&](u16 bone3) -> const D3DMATRIX* {
    // Vertices store three times the node index: 6 means node 2.
    const i32 bone = bone3 / 3;
    return p.bones && bone < p.node_count ? &p.bones[bone].world_matrix() : nullptr;
  };
  for (i32 i = 0; i < p.vertex_count; ++i) {
    const PlaneVertex7& r = v[i];
    // The raw values stay in use for a bone without a matrix, which gives the identity case.
    Vector3 pa = r.position_a, pb = r.position_b, na = r.normal_a, nb = r.normal_b;
    if (const D3DMATRIX* m = bone_matrix(r.bone_a3)) point_transform(pa, r.position_a, *m), na = rotate(r.normal_a, *m);
    if (const D3DMATRIX* m = bone_matrix(r.bone_b3)) point_transform(pb, r.position_b, *m), nb = rotate(r.normal_b, *m);
    pos[size_t(i)] = pa * r.weight_a + pb * r.weight_b;
    // Blending shortens normals that differ: (1,0,0) and (0,1,0) at half weight each give length
    // 0.71, so the sum is brought back to unit length.
    nrm[size_t(i)] = scene_sector_light_normalised(na * r.weight_a + nb * r.weight_b);
  }
}

// The material of each vertex: by the per-material vertex ranges when the
// mesh keeps them, else by the first triangle that uses it; a vertex that
// nothing claims keeps the previous vertex's material.
std::vector<i32> vertex_materials(const Plane& p) {
  std::vector<i32> out(size_t(p.vertex_count), -1);
  if (p.material_count == 1) {
    std::fill(out.begin(), out.end(), 0);
    return out;
  }
  // Without materials each entry stays -1, which light_plane reads as no material scaling.
  if (p.material_count < 1) return out;
  if (p.material_vertex_ranges) {
    // Ranges include both ends. Walking from the last material down lets the lowest index win
    // where ranges overlap.
    for (i32 m = p.material_count - 1; m >= 0; --m) {
      const i32 lo = p.material_vertex_ranges[2 * m], hi = p.material_vertex_ranges[2 * m + 1];
      for (i32 v = lo; v <= hi && v < p.vertex_count; ++v) out[size_t(v)] = m;
    }
  } else if (p.triangles && p.triangle_materials) {
    // Walked backwards so that the first triangle using a vertex writes last and wins.
    for (i32 t = p.triangle_count - 1; t >= 0; --t)
      for (i32 k = 0; k < 3; ++k) {
        const u16 v = p.triangles[3 * t + k];
        if (v < p.vertex_count) out[v] = p.triangle_materials[t];
      }
  }
  // Vertices unclaimed at the start get material 0: -1, 2, -1, 1 becomes 0, 2, 2, 1. Out-of-range
  // indices are replaced too, so the later lookup in materials stays in bounds.
  i32 previous = 0;
  for (i32& m : out) {
    if (m < 0 || m >= p.material_count) m = previous;
    previous = m;
  }
  return out;
}

}  // namespace

void SceneSector::light_plane(Plane* plane, u32 base_color) {
  if (!plane) return;
  VertexLayout layout;
  if (!layout_of(plane->vertex_format, layout)) return;
  // Must come before the record pointer is fetched, so that the colours go into the geometry the
  // mesh holds afterwards.
  if (plane->shares_geometry) plane->unshare();
  u8* records = plane->get_vertex_data();
  const u32 stride = plane_vertex_size(plane->vertex_format);
  const u8 base_r = u8(base_color), base_g = u8(base_color >> 8), base_b = u8(base_color >> 16);

  const bool skinned = plane->vertex_format == 7;
  // Vertices still in mesh space are not transformed one by one; each light is brought into their
  // space once, through the inverse of the first node's world matrix.
  const bool mesh_space = !plane->transform_baked && !skinned && plane->bones;
  Matrix4 inverse = identity_matrix;
  if (mesh_space) matrix_inverse(inverse, plane->bones[0].world_matrix());

  BakedLight baked[kMaxBakedLights];
  i32 n = 0;
  for (Light3D* l : lights) {
    if (n == kMaxBakedLights) break;
    if (!(l->intensity > 0) || !l->is_active()) continue;
    l->update();
    Vector3 pos = l->position;
    // A light attached to a node takes its place from the node, not from its own position.
    if (l->node) matrix_get_translation(pos, l->node->world_matrix());
    BakedLight b{l, l->range * l->range, Vector3(0, 0, 0)};
    if (l->type == Light3D::kPoint) {
      if (Actor* a = plane->owner_actor()) {
        BoundSphere s;
        a->get_bounding_sphere(s, 1);
        // A light that misses the actor's sphere takes no slot in the array. Meshes without an
        // owner actor rely on the range test per vertex alone.
        if (!s.intersects(BoundSphere{pos, l->range})) continue;
      }
      b.where = pos;
      if (mesh_space) point_transform(b.where, pos, inverse);
    } else if (l->type == Light3D::kDirectional) {
      const D3DVECTOR& d = l->d3d_light.Direction;
      // Reversed to point towards the light, so a positive dot product with the normal means the
      // surface is lit.
      b.where = Vector3(-d.x, -d.y, -d.z);
      if (mesh_space) b.where = rotate(b.where, inverse);
    }
    baked[n++] = b;
  }

  auto colour_at = [&](i32 i) { return records + size_t(i) * stride + size_t(layout.colour); };
  // With no light to add, the vertices get the plain base colour, which also wipes an earlier
  // bake.
  if (n == 0 || plane->vertex_count <= 0 || !records) {
    for (i32 i = 0; i < plane->vertex_count && records; ++i) {
      u8* c = colour_at(i);
      // Stored as blue, green, red; the fourth byte is left as it was.
      c[0] = base_b, c[1] = base_g, c[2] = base_r;
    }
    plane->invalidate(Plane::kChangedVertices);
    return;
  }

  std::vector<Vector3> skin_pos, skin_nrm;
  if (skinned) skin_vertices(*plane, skin_pos, skin_nrm);
  const std::vector<i32> material_of = vertex_materials(*plane);
  const bool has_normals = layout.normal >= 0;

  for (i32 i = 0; i < plane->vertex_count; ++i) {
    const u8* rec = records + size_t(i) * stride;
    Vector3 p, nrm(0, 0, 0);
    if (skinned) {
      p = skin_pos[size_t(i)], nrm = skin_nrm[size_t(i)];
    } else {
      std::memcpy(&p, rec, sizeof(D3DVECTOR));
      if (has_normals) std::memcpy(&nrm, rec + layout.normal, sizeof(D3DVECTOR));
    }
    const i32 m = material_of[size_t(i)];
    const PlaneMaterial* mat = m >= 0 ? &plane->materials[m] : nullptr;
    float r = base_r, g = base_g, bl = base_b;
    for (i32 k = 0; k < n; ++k) {
      const BakedLight& b = baked[k];
      const Light3D& l = *b.light;
      ColorRGBA c = l.color;
      const ColorRGBA* scale = nullptr;
      float f = 1;
      if (l.type == Light3D::kAmbient) {
        f = l.intensity;
        scale = mat ? &mat->ambient : nullptr;
      } else if (l.type == Light3D::kDirectional) {
        // Vertices without normals can't tell which way they face, so directional and point lights
        // skip them and ambient light still counts.
        if (!has_normals) continue;
        f = scene_sector_light_dot(nrm, b.where) * l.intensity;
        scale = mat ? &mat->diffuse : nullptr;
      } else if (l.type == Light3D::kPoint) {
        if (!has_normals) continue;
        const Vector3 d = b.where - p;
        const float d2 = scene_sector_light_dot(d, d);
        // A light on the vertex gives no direction: it adds nothing.
        if (!(d2 < b.range2) || d2 == 0) continue;
        const bool facing = scene_sector_light_dot(nrm, d) > 0;
        // Falls off with the squared distance: at 5 units from a light of range 10 the factor is 1
        // - 25/100 = 0.75, times the intensity. The normal only decides lit or unlit; the angle
        // doesn't weaken the light.
        f = facing ? (1.0f - d2 / b.range2) * l.intensity : 0.0f;
        scale = mat ? &mat->diffuse : nullptr;
      }
      // Drops surfaces turned away from a directional light, whose negative factor would darken
      // the vertex.
      if (!(f > 0)) continue;
      if (scale) c = ColorRGBA(scaled(c.r, scale->r), scaled(c.g, scale->g), scaled(c.b, scale->b), c.a);
      // Each light's sum is cut to a whole number and capped before the next is added: 100 + 200 x
      // 0.75 gives 250, and 20 more stops at 255. The cap also keeps the final conversion to a
      // byte from wrapping.
      r = std::min(255.0f, std::trunc(r + float(c.r) * f));
      g = std::min(255.0f, std::trunc(g + float(c.g) * f));
      bl = std::min(255.0f, std::trunc(bl + float(c.b) * f));
    }
    u8* out = colour_at(i);
    out[0] = u8(bl), out[1] = u8(g), out[2] = u8(r);
  }
  plane->invalidate(Plane::kChangedVertices);
}
