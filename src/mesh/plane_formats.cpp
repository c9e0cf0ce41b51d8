// Plane: conversion between vertex formats and the tangent frames of
// format 5.
#include <cmath>
#include <cstring>

#include "core/mem.h"
#include "gfx/sys3d.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "mesh/skin.h"

namespace {

// memcpy reads a vector at any byte offset, without the alignment a cast pointer would need.
D3DVECTOR read_vec(const u8* p) {
  D3DVECTOR v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
void write_vec(u8* p, const D3DVECTOR& v) { std::memcpy(p, &v, sizeof v); }
float read_float(const u8* p) {
  float f;
  std::memcpy(&f, p, 4);
  return f;
}

D3DVECTOR add(const D3DVECTOR& a, const D3DVECTOR& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

// Format 5 from format 7: position A, colour and coordinates; the normal
// and the tangent frame start at zero.
void copy_7_to_5(u8* dst, const u8* src, i32 count) {
  for (i32 i = 0; i < count; ++i) {
    PlaneVertex7 s;
    std::memcpy(&s, src + size_t(i) * sizeof s, sizeof s);
    PlaneVertex5 d{};
    d.position = s.position_a;
    d.color = s.color;
    d.u = s.u;
    d.v = s.v;
    std::memcpy(dst + size_t(i) * sizeof d, &d, sizeof d);
  }
}

}  // namespace

// Converts the records into a new block of the target format, frees the old block and repeats the
// change on the sub-planes. Sharing ends first, even when the call then changes nothing because
// the format is already set or plane_vertex_size gives 0 for it.
void Plane::set_vertex_format(u8 format, Skin* skin) {
  if (shares_geometry) unshare();
  if (format == vertex_format) return;
  if (!plane_vertex_size(format)) return;

  const u8 old = vertex_format;
  u8 target = format;
  // Tangent-frame vertices are drawn through a vertex shader declaration.
  if (target == 5 && !sys3d.use_vertex_shaders) {
    // Without the tangent-frame path a plain plane gets the five
    // coordinate sets instead; any other format stays as it is.
    if (old != 1) return;
    target = 2;
  }

  // An old format of size 0 has no slot in vertices, so the size is tested before old - 1 is used
  // as an index.
  const u32 old_size = plane_vertex_size(old);
  u8* old_array = old_size ? vertices[old - 1] : nullptr;
  const u32 size = plane_vertex_size(target);
  // Sized by capacity rather than count, so the room for further vertices survives the change.
  // Records past vertex_count start at zero. A plane with no capacity gets a null block, and the
  // copies below are skipped.
  u8* array = vertex_capacity ? static_cast<u8*>(MEM_ADD_CLEAR(u32(vertex_capacity) * size)) : nullptr;
  if (vertices[target - 1]) MEM_DEL(vertices[target - 1]);
  vertices[target - 1] = array;

  if (target == 7) {
    // Nothing is converted into format 7: the plane keeps its capacity but starts again with no
    // vertices.
    vertex_count = 0;
  } else if (target == 5 && old == 7) {
    if (array && old_array) copy_7_to_5(array, old_array, vertex_count);
    if (skin) {
      // The skin writes positions and normals into the new records; the
      // tangent frames follow from them and are registered with the skin.
      vertex_format = 5;
      // deform and compute_tangents need the plane to look like format 5 already, hence the
      // temporary vertex_format. The first deform supplies the positions and normals the frames
      // are computed from; the second runs once the tangents and binormals are registered.
      skin->deform(this);
      flags &= u8(~kFlagTangents);
      compute_tangents();
      apply_skin_to_tangents(skin);
      skin->deform(this);
      vertex_format = 7;
    }
  } else if (array && old_array) {
    plane_vertex_copy(target, array, old, old_array, vertex_count);
  }

  if (target != old && old_size) free_block_of_format(old);
  vertex_format = target;

  if (target == 5 && (old == 1 || old == 2)) {
    // With the flag still set, compute_tangents would return at once and leave the new records
    // without frames.
    flags &= u8(~kFlagTangents);
    compute_tangents();
  }

  // The sub-planes get target, not format, so they follow the plane when it fell back from 5 to 2.
  for (Plane* sub : lods)
    if (sub) sub->set_vertex_format(target, nullptr);
}

void Plane::free_block_of_format(u8 format) {
  // A reference to the slot, so that clearing it below leaves no dangling pointer in vertices. The
  // format must be at least 1.
  u8*& array = vertices[format - 1];
  if (array) {
    MEM_DEL(array);
    array = nullptr;
  }
}

// Sums the texture directions of every usable triangle at its corners, then turns each vertex's
// sums into a unit tangent, normal and binormal at offsets 36, 48 and 60. Returns 1 when the
// frames are done or were done before, 0 when the format is not 5.
int Plane::compute_tangents() {
  if (shares_geometry) unshare();
  if (flags & kFlagTangents) return 1;
  if (vertex_format != 5) return 0;
  u8* data = vertices[4];
  const i32 n = vertex_count;
  if (!data || n <= 0) {
    // An empty plane counts as done, so later calls return early until the flag is cleared.
    flags |= kFlagTangents;
    return 1;
  }
  constexpr size_t kSize = sizeof(PlaneVertex5);
  for (i32 i = 0; i < n; ++i) std::memset(data + size_t(i) * kSize + 36, 0, 36);

  // Running sums per vertex of the directions in which the first and second texture coordinate
  // grow; they must start at zero.
  auto* tan1 = static_cast<D3DVECTOR*>(MEM_ADD_CLEAR(u32(n) * sizeof(D3DVECTOR)));
  auto* tan2 = static_cast<D3DVECTOR*>(MEM_ADD_CLEAR(u32(n) * sizeof(D3DVECTOR)));

  for (i32 t = 0; t < triangle_count; ++t) {
    const u16* c = triangles + size_t(t) * 3;
    // Empty corners and indices past the vertices have no frame to add to.
    if (c[0] >= n || c[1] >= n || c[2] >= n) continue;
    const u8* va = data + c[0] * kSize;
    const u8* vb = data + c[1] * kSize;
    const u8* vc = data + c[2] * kSize;
    const D3DVECTOR pa = read_vec(va), pb = read_vec(vb), pc = read_vec(vc);
    const float ua = read_float(va + 28), wa = read_float(va + 32);
    const float ub = read_float(vb + 28), wb = read_float(vb + 32);
    const float uc = read_float(vc + 28), wc = read_float(vc + 32);
    const float x1 = pb.x - pa.x, x2 = pc.x - pa.x;
    const float y1 = pb.y - pa.y, y2 = pc.y - pa.y;
    const float z1 = pb.z - pa.z, z2 = pc.z - pa.z;
    const float s1 = ub - ua, s2 = uc - ua;
    const float t1 = wb - wa, t2 = wc - wa;
    // Corners (0,0,0), (1,0,0), (0,1,0) with coordinates (0,0), (1,0), (0,1) give det 1, sdir
    // (1,0,0) and tdir (0,1,0).
    const float det = s1 * t2 - s2 * t1;
    // Avoids dividing by zero when the coordinates span no area. If all three corners share one
    // coordinate pair, the differences are 0 and the triangle adds nothing.
    const float r = std::fabs(det) > 1e-30f ? 1.0f / det : 1.0f / 1e-30f;
    const D3DVECTOR sdir{(t2 * x1 - t1 * x2) * r, (t2 * y1 - t1 * y2) * r, (t2 * z1 - t1 * z2) * r};
    const D3DVECTOR tdir{(s1 * x2 - s2 * x1) * r, (s1 * y2 - s2 * y1) * r, (s1 * z2 - s2 * z1) * r};
    // A vertex shared by several triangles collects all their directions, which blends the frame
    // across them.
    for (int k = 0; k < 3; ++k) {
      tan1[c[k]] = add(tan1[c[k]], sdir);
      tan2[c[k]] = add(tan2[c[k]], tdir);
    }
  }

  for (i32 i = 0; i < n; ++i) {
    u8* v = data + size_t(i) * kSize;
    const D3DVECTOR raw = read_vec(v + 12);
    const double len = std::sqrt(double(raw.x) * raw.x + double(raw.y) * raw.y + double(raw.z) * raw.z);
    // A zero normal stays zero rather than turning into NaN.
    const D3DVECTOR nrm = len > 0 ? D3DVECTOR{float(raw.x / len), float(raw.y / len), float(raw.z / len)} : raw;
    D3DVECTOR t = tan1[i];
    // Vertices that no triangle gave a direction still need a nonzero vector to build a frame
    // from.
    if (t.x == 0 && t.y == 0 && t.z == 0) t = {1, 1, 1};
    D3DVECTOR q;
    cross_product(q, nrm, t);
    const float nt = dot_product(nrm, t);
    // Removes the part of t along the normal. With nrm (0,0,1) and t (3,0,4), nt is 4 and tp
    // becomes (3,0,0), then (1,0,0) once normalised.
    D3DVECTOR tp{t.x - nrm.x * nt, t.y - nrm.y * nt, t.z - nrm.z * nt};
    vector_normalize(tp);
    // The sign tells whether the summed second direction runs against q, as it does with mirrored
    // coordinates. Swapping the operands of the cross product below negates b; a dot of exactly 0
    // counts as positive.
    const float w = dot_product(q, tan2[i]) < 0 ? -1.0f : 1.0f;
    D3DVECTOR b;
    if (w > 0)
      cross_product(b, tp, nrm);
    else
      cross_product(b, nrm, tp);
    vector_normalize(b);
    write_vec(v + 36, tp);
    write_vec(v + 48, nrm);
    write_vec(v + 60, b);
  }

  MEM_DEL(tan2);
  MEM_DEL(tan1);
  flags |= kFlagTangents;
  return 1;
}

// Registers each vertex's tangent and binormal with the skin under the same bones and weights as
// the vertex itself. Needs format 5 with computed tangents. The skinned flag makes a second call
// return 0 instead of adding the influences twice.
int Plane::apply_skin_to_tangents(Skin* skin) {
  if (!skin || !(flags & kFlagTangents) || vertex_format != 5 || (flags & kFlagSkinnedTangents)) return 0;
  const i32 count = skin->vertices.size();
  // Room is taken for every skin vertex, even those past the mesh, so t0 + v and b0 + v line up
  // with skin vertex v.
  const i32 t0 = skin->add_tangent_vertices(count);
  const i32 b0 = skin->add_binormal_vertices(count);
  const u8* data = get_vertex_data();
  constexpr D3DVECTOR kOrigin{0, 0, 0};
  // Skin records past the mesh's vertices have no frame to register.
  const i32 n = count < vertex_count ? count : vertex_count;
  for (i32 v = 0; v < n; ++v) {
    const SkinVertex& sv = skin->vertices[v];
    const D3DVECTOR tangent = read_vec(data + size_t(v) * sizeof(PlaneVertex5) + 36);
    const D3DVECTOR binormal = read_vec(data + size_t(v) * sizeof(PlaneVertex5) + 60);
    const int influences =
        sv.influence_count < SkinVertex::kMaxInfluences ? sv.influence_count : SkinVertex::kMaxInfluences;
    for (int i = 0; i < influences; ++i) {
      const SkinInfluence& in = sv.influences[i];
      skin->add_tangent_influence(t0 + v, in.bone, kOrigin, tangent, in.weight);
      skin->add_binormal_influence(b0 + v, in.bone, kOrigin, binormal, in.weight);
    }
  }
  flags |= kFlagSkinnedTangents;
  return 1;
}

// Formats not listed in the switch are left alone, and the return there comes before unshare, so
// such a plane also keeps sharing.
void Plane::set_vertex_colors(u32 color_value) {
  u32 offset;
  switch (vertex_format) {
    case 1:
    case 2:
    case 5:
      offset = 24;
      break;
    case 4:
      offset = 12;
      break;
    case 8:
      offset = 28;
      break;
    default:
      return;
  }
  if (shares_geometry) unshare();
  i32 size = 0;
  u8* data = get_vertex_data(&size);
  if (!data) return;
  for (i32 i = 0; i < vertex_count; ++i) {
    u8* c = data + size_t(i) * size_t(size) + offset;
    u32 old;
    std::memcpy(&old, c, 4);
    // The top byte stays as it was: 0x80112233 with color_value 0xFFAABBCC becomes 0x80AABBCC.
    const u32 value = (old & 0xFF000000u) | (color_value & 0x00FFFFFFu);
    std::memcpy(c, &value, 4);
  }
}
