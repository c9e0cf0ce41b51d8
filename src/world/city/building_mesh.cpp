/*
 * Holds a building's outside as flat four-cornered parts, loads and writes them, and turns them
 * into textured triangles. Parts sit in slots numbered from 1; deleting one empties its slot and
 * puts the number on a free list, so other numbers stay valid and a walk over the slots must skip
 * nulls. build_plane cuts each part into quads, one for each column and block of up to three rows,
 * joins stacked quads that look alike, and only then adds vertices, triangles and materials to the
 * Plane.
 */
#include "world/city/building_mesh.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/err.h"
#include "core/file.h"
#include "gfx/texture_manager.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "platform/math/mtk.h"

namespace {

constexpr float kAtlasTexels = 1024.0f;
constexpr ColorRGBA kWhite{255, 255, 255, 255};

struct WallQuad {
  PlaneVertex1 v[4];  // 0 top-left, 1 bottom-left, 2 top-right, 3 bottom-right
  const char* texture;
  i8 atlas_column;
};

// The comparison is exact, so quads join only where their corners hold the very same numbers; a
// tiny rounding difference keeps them apart.
bool same_position(const PlaneVertex1& a, const PlaneVertex1& b) {
  return a.position.x == b.position.x && a.position.y == b.position.y && a.position.z == b.position.z;
}

Vector3 lerp(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * t; }

// One colour channel between two values, truncated.
u8 lerp_channel(u8 a, u8 b, float t) { return u8(float(a) + (float(b) - float(a)) * t); }

ColorRGBA lerp_colour(ColorRGBA a, ColorRGBA b, float t) {
  return {lerp_channel(a.r, b.r, t), lerp_channel(a.g, b.g, t), lerp_channel(a.b, b.b, t), lerp_channel(a.a, b.a, t)};
}

// The texture band of a part in atlas texels; false for a kind or variant
// outside the table.
bool band_of(const BuildingMeshPart& p, i32 block, i32 blocks, float& top, float& bottom) {
  const float row = BuildingMesh::kRowTexels;
  switch (p.kind) {
    case 1:
      if (p.variant < 1 || p.variant > 3) return false;
      // Bands lie 88 texels apart and span 79: variant 2 runs from 600.5 to 679.5. The half texels
      // here and below put the edges on texel centres, which keeps filtering from drawing in the
      // neighbouring band.
      top = 512.5f + 88.0f * float(p.variant - 1);
      bottom = top + 79.0f;
      return true;
    case 2:
      if (p.variant == 1) {
        top = 512.0f - float(p.rows) * row + 0.5f;
        bottom = 511.5f;
      } else if (p.variant == 3) {
        top = 1024.0f - float(p.rows) * row + 0.5f;
        bottom = 1023.5f;
      } else {
        return false;
      }
      return true;
    case 3: {
      // Only the last block can have fewer than three rows: 7 rows leave 1, 5 leave 2 and 6 leave
      // a full 3. The band is measured up from its lower edge, so a short block shows the lower
      // rows of the picture.
      const i32 k = block == blocks - 1 ? (p.rows + 2) % 3 + 1 : 3;
      top = 256.0f - float(k) * row + 0.5f;
      bottom = 255.5f;
      return true;
    }
    default:
      return false;
  }
}

template <class List>
void take_last_first(List& from, List& to) {
  // The index is tested before it is lowered, which lets an unsigned counter reach 0 and an empty
  // list fall straight through.
  for (size_t i = from.size(); i-- > 0;) to.push_back(from[i]);
}

}  // namespace

// Kind 1 goes 1, 2, 3 and back to 1, while kind 2 swaps 1 and 3, the two variants it has a texture
// band for. Other kinds and variants stay unchanged.
void BuildingMeshPart::cycle_variant() {
  if (kind == 1 && variant >= 1 && variant <= 3) variant = u8(variant % 3 + 1);
  if (kind == 2 && (variant == 1 || variant == 3)) variant = u8(4 - variant);
}

// Taken from corners 0, 1 and 2 alone, so the part is assumed to be flat. The corner order decides
// which side it faces; exchanging the left and right pairs would turn it round.
Vector3& BuildingMeshPart::normal(Vector3& out) const {
  Vector3 n;
  const Vector3 a = corners[1] - corners[0];
  const Vector3 b = corners[2] - corners[0];
  cross_product(n, a, b);
  vector_normalize(out, n);
  return out;
}

// The box holds the three minimums and then the three maximums. Corner 0 fills it first, so its
// earlier contents do not matter.
void BuildingMeshPart::bounds(float box[6]) const {
  for (int c = 0; c < 4; ++c) {
    const float at[3] = {corners[c].x, corners[c].y, corners[c].z};
    for (int axis = 0; axis < 3; ++axis) {
      box[axis] = c == 0 ? at[axis] : std::fmin(box[axis], at[axis]);
      box[axis + 3] = c == 0 ? at[axis] : std::fmax(box[axis + 3], at[axis]);
    }
  }
}

u32 BuildingMesh::load(File& file) {
  const i32 at = file.tell();
  const i32 n = file.size() - at;
  // Everything from the current file position to the end is read. With nothing left, the empty
  // buffer goes on to the other load, which rejects it for lack of a signature.
  std::vector<u8> bytes(size_t(n > 0 ? n : 0));
  if (n > 0 && !file.read(bytes.data(), u32(n))) return 0;
  return load(bytes.data(), bytes.size(), file.name());
}

u32 BuildingMesh::load(const u8* data, size_t size, const char* file_name) {
  ByteReader in(data, size);
  if (in.take_u32() != kMagic || !in.ok()) {
    err.message("Error: The input file, \"%s\", is not a valid Building Mesh file.", file_name);
    return 0;
  }
  // The version has to be checked before it is used as an index into kRecordSize.
  const i16 version = in.take_i16();
  if (!in.ok() || version < 1 || version > 3) {
    err.message("Error: invalid version number \"%d\" (file name: \"%s\").", version, file_name);
    return 0;
  }
  const i16 count = in.take_i16();
  if (!in.check_count(count < 0 ? 0 : count, kRecordSize[version], 0x7FFF)) return 0;
  // All records are decoded into this list first, so a bad record leaves the mesh unchanged. Parts
  // already in the mesh stay, and the loaded ones are added to them.
  std::vector<BuildingMeshPart> parts(size_t(count < 0 ? 0 : count));
  for (BuildingMeshPart& p : parts)
    if (!read_part(in, version, p)) return 0;
  for (const BuildingMeshPart& p : parts) {
    BuildingMeshPart* added = add_part(p.corners, p.kind, p.variant, p.columns, p.rows, p.texture, p.atlas_column, 0);
    // add_part takes no colours, so they are copied in afterwards. Records before version 3 carry
    // none, and the parts then keep the colours a new part starts with.
    std::memcpy(added->colours, p.colours, sizeof p.colours);
  }
  return 1;
}

bool BuildingMesh::read_part(ByteReader& in, int version, BuildingMeshPart& p) {
  for (int c = 0; c < 4; ++c) {
    p.corners[c].x = in.take_f32();
    p.corners[c].y = in.take_f32();
    p.corners[c].z = in.take_f32();
    // Braces make the four reads run from left to right; as arguments of an ordinary call they
    // could run in any order and mix up the channels.
    if (version == 3) p.colours[c] = {in.take_u8(), in.take_u8(), in.take_u8(), in.take_u8()};
  }
  p.kind = in.take_u8();
  p.variant = in.take_u8();
  p.columns = in.take_i16();
  p.rows = in.take_i16();
  in.take_bytes(p.texture, BuildingMeshPart::kNameSize);
  if (version >= 2) p.atlas_column = in.take_i8();
  // Later code divides by the columns and rows and compares the texture name as a string, so zero
  // counts and names without an end must be refused here.
  if (!in.ok() || p.columns < 1 || p.rows < 1 || !std::memchr(p.texture, 0, BuildingMeshPart::kNameSize)) return false;
  if (version == 1) {
    // Old walls name their atlas column in the texture name.
    if (std::strncmp(p.texture, "WALL_", 5) == 0) {
      // The column is read before the name is overwritten: WALL_3 becomes column 3 of BDM01.
      p.atlas_column = i8(std::atoi(p.texture + 5));
      std::strcpy(p.texture, "BDM01");
    } else {
      p.atlas_column = 1;
    }
  }
  p.selected = 0;
  return true;
}

// Positions are stored relative to origin. The field order and the version tests must match
// read_part exactly.
void BuildingMesh::write_part(ByteWriter& out, const BuildingMeshPart& p, int version, const Vector3& origin) {
  for (int c = 0; c < 4; ++c) {
    out.put_f32(p.corners[c].x - origin.x);
    out.put_f32(p.corners[c].y - origin.y);
    out.put_f32(p.corners[c].z - origin.z);
    if (version == 3)
      for (u8 b : {p.colours[c].r, p.colours[c].g, p.colours[c].b, p.colours[c].a}) out.put_u8(b);
  }
  out.put_u8(p.kind);
  out.put_u8(p.variant);
  out.put_i16(p.columns);
  out.put_i16(p.rows);
  for (u32 i = 0; i < BuildingMeshPart::kNameSize; ++i) out.put_u8(u8(p.texture[i]));
  if (version >= 2) out.put_i8(p.atlas_column);
}

// The count leaves out empty slots just as the loop does, so it agrees with the records that
// follow. Slots are written from last to first, so loading into an empty mesh reverses their
// order.
void BuildingMesh::write(ByteWriter& out, const Vector3& origin) const {
  out.put_u32(kMagic);
  out.put_i16(3);
  out.put_i16(i16(part_count()));
  for (i32 slot = slot_count(); slot >= 1; --slot)
    if (const BuildingMeshPart* p = part(slot)) write_part(out, *p, 3, origin);
}

// The mesh owns the part it returns. Each part is allocated by itself, so the pointer survives
// growth of the slot list and lasts until the part is deleted.
BuildingMeshPart* BuildingMesh::add_part(const Vector3 corners[4], u8 kind, u8 variant, i16 columns, i16 rows,
                                         const char* texture, i8 atlas_column, u8 selected) {
  auto* p = new BuildingMeshPart;
  for (int c = 0; c < 4; ++c) p->corners[c] = corners[c];
  p->kind = kind;
  p->variant = variant;
  p->columns = columns;
  p->rows = rows;
  std::strncpy(p->texture, texture ? texture : "", BuildingMeshPart::kNameSize - 1);
  p->atlas_column = atlas_column;
  p->selected = selected;
  // The slot freed last is filled first, so a new part does not always get the highest number.
  if (!free_.empty()) {
    slots_[size_t(free_.back() - 1)] = p;
    free_.pop_back();
  } else {
    slots_.push_back(p);
  }
  return p;
}

BuildingMeshPart* BuildingMesh::part(i32 slot) const {
  return slot >= 1 && slot <= slot_count() ? slots_[size_t(slot - 1)] : nullptr;
}

i32 BuildingMesh::part_count() const { return slot_count() - i32(free_.size()); }

void BuildingMesh::delete_part(i32 slot) {
  BuildingMeshPart* p = part(slot);
  if (!p) return;
  delete p;
  slots_[size_t(slot - 1)] = nullptr;
  free_.push_back(slot);
}

void BuildingMesh::remove_part(BuildingMeshPart* p) {
  for (i32 slot = 1; slot <= slot_count(); ++slot)
    if (p && part(slot) == p) return delete_part(slot);
}

// Going downwards leaves the lowest freed number at the end of the free list, where add_part takes
// its next slot.
void BuildingMesh::delete_selected() {
  for (i32 slot = slot_count(); slot >= 1; --slot)
    if (part(slot) && part(slot)->selected) delete_part(slot);
}

void BuildingMesh::select_all(u8 value) {
  for (BuildingMeshPart* p : slots_)
    if (p) p->selected = value;
}

void BuildingMesh::toggle_selection() {
  for (BuildingMeshPart* p : slots_)
    if (p) p->selected = !p->selected;
}

// An empty mesh gives six zeros; otherwise the first part found sets the box and the rest widen
// it.
void BuildingMesh::bounds(float box[6]) const {
  bool first = true;
  for (i32 i = 0; i < 6; ++i) box[i] = 0;
  for (const BuildingMeshPart* p : slots_) {
    if (!p) continue;
    float b[6];
    p->bounds(b);
    for (int axis = 0; axis < 3; ++axis) {
      box[axis] = first ? b[axis] : std::fmin(box[axis], b[axis]);
      box[axis + 3] = first ? b[axis + 3] : std::fmax(box[axis + 3], b[axis + 3]);
    }
    first = false;
  }
}

void BuildingMesh::clear() {
  for (BuildingMeshPart* p : slots_) delete p;
  slots_.clear();
  free_.clear();
}

// Cuts out the single column under the point and gives it the next variant, leaving the columns on
// either side as parts of their own. Five columns from x = 0 to 10 and a point at 4.5 give 2.25,
// so column 2 is cut out between columns 0 to 2 and 3 to 5. A part of one column is refused.
u32 BuildingMesh::split_part(i32 slot, const Vector3& point) {
  const BuildingMeshPart* p = part(slot);
  if (!p || p->columns <= 1) return 0;
  const BuildingMeshPart was = *p;
  const Vector3* c = was.corners;
  const float dx = c[3].x - c[0].x;
  const float dy = c[3].y - c[0].y;
  // The longer of the two horizontal extents is used, which avoids dividing by one that is almost
  // zero.
  const float along = float_abs(dy) < float_abs(dx) ? (point.x - c[0].x) * float(was.columns) / dx
                                                    : (point.y - c[0].y) * float(was.columns) / dy;
  // A part without horizontal length gives no finite value and falls back to column 0. The limits
  // come before the conversion, since a float too large for an integer has no defined result.
  i32 i = std::isfinite(along) ? i32(std::fmax(std::fmin(along, 1e6f), -1e6f)) : 0;
  i = i < 0 ? 0 : i > was.columns - 1 ? was.columns - 1 : i;

  auto piece = [&](i32 from, i32 to, bool single) {
    // Neighbouring pieces compute their shared cut from the same k, so their edges meet exactly.
    // The outer ends keep the original corners, which a computed value might miss by rounding.
    auto cut = [&](i32 k, const Vector3& keep_z) {
      return Vector3(c[0].x + float(k) * dx / float(was.columns), c[0].y + float(k) * dy / float(was.columns),
                     keep_z.z);
    };
    const Vector3 corners[4] = {from == 0 ? c[0] : cut(from, c[0]), from == 0 ? c[1] : cut(from, c[1]),
                                to == was.columns ? c[2] : cut(to, c[2]), to == was.columns ? c[3] : cut(to, c[3])};
    BuildingMeshPart* made =
        add_part(corners, was.kind, was.variant, i16(to - from), was.rows, was.texture, was.atlas_column, was.selected);
    if (single) made->cycle_variant();
  };
  if (i > 0) piece(0, i, false);
  piece(i, i + 1, true);
  if (i < was.columns - 1) piece(i + 1, was.columns, false);
  // Deleting the old part last keeps its slot from being given to one of its own pieces.
  delete_part(slot);
  return 1;
}

void BuildingMesh::build_plane(Plane& plane, u32) {
  // Vertex numbers are 16-bit: a mesh of more quads than they can number
  // builds nothing, like a part of an unknown kind.
  i64 quads = 0;
  for (const BuildingMeshPart* p : slots_)
    if (p) quads += i64((p->rows - 1) / 3 + 1) * p->columns;
  // Each quad needs four vertices. The count is taken before any joining, so it is an upper limit
  // on what will be added.
  if (quads * 4 > i64(plane.vertex_count >= 0 ? Plane::kMaxVertices - plane.vertex_count : 0)) return;

  std::vector<WallQuad> plain, top, middle, bottom;
  for (i32 slot = slot_count(); slot >= 1; --slot) {
    const BuildingMeshPart* p = part(slot);
    if (!p) continue;
    Vector3 n;
    p->normal(n);
    // Blocks count from the bottom up: 7 rows make 3 blocks, the topmost with a single row.
    const i32 blocks = (p->rows - 1) / 3 + 1;
    for (i32 r = 0; r < blocks; ++r) {
      float v_top = 0, v_bottom = 0;
      if (!band_of(*p, r, blocks, v_top, v_bottom)) return;  // the plane stays as it was
      v_top /= kAtlasTexels;
      v_bottom /= kAtlasTexels;
      // f runs from 0 at the top edge to 1 at the bottom. With 7 rows, block 0 covers 0.571 to 1,
      // block 1 covers 0.143 to 0.571, and block 2 would start below 0 and is held there.
      const float f_lo = float_max(1.0f - 3.0f * float(r + 1) / float(p->rows), 0);
      const float f_hi = float_max(1.0f - 3.0f * float(r) / float(p->rows), 0);
      // Atlas columns are 128 texels wide: column 2 runs from 256.5 to 383.5.
      const float u_left = (128.0f * float(p->atlas_column) + 0.5f) / kAtlasTexels;
      const float u_right = (128.0f * float(p->atlas_column + 1) - 1 + 0.5f) / kAtlasTexels;
      for (i32 j = 0; j < p->columns; ++j) {
        const float u0 = float(j) / float(p->columns), u1 = float(j + 1) / float(p->columns);
        auto vertex = [&](float u, float f, float tu, float tv) {
          const Vector3 a = lerp(p->corners[0], p->corners[2], u), b = lerp(p->corners[1], p->corners[3], u);
          const Vector3 pos = lerp(a, b, f);
          const ColorRGBA col = p->selected ? ColorRGBA{kHighlight[0], kHighlight[1], kHighlight[2], kHighlight[3]}
                                            : lerp_colour(lerp_colour(p->colours[0], p->colours[2], u),
                                                          lerp_colour(p->colours[1], p->colours[3], u), f);
          return PlaneVertex1{{pos.x, pos.y, pos.z}, {n.x, n.y, n.z}, col.to_d3dcolor(), tu, tv};
        };
        WallQuad q{{vertex(u0, f_lo, u_left, v_top), vertex(u0, f_hi, u_left, v_bottom),
                    vertex(u1, f_lo, u_right, v_top), vertex(u1, f_hi, u_right, v_bottom)},
                   p->texture,
                   p->atlas_column};
        const bool one_colour =
            q.v[0].color == q.v[1].color && q.v[0].color == q.v[2].color && q.v[0].color == q.v[3].color;
        std::vector<WallQuad>* list = &plain;
        // Joining drops the vertices at the seam, so only quads of one colour qualify; a gradient
        // would change. For variant 1 the middle band ends at texel 511.5 and the bottom band
        // starts at 512.5, so one quad can span both.
        if (!p->selected && p->variant == 1 && one_colour) {
          if (p->kind == 1) list = &bottom;
          if (p->kind == 2) list = &middle;
          // Only the lowest block of a kind 3 part can rest on a middle quad.
          if (p->kind == 3 && r == 0) list = &top;
        }
        list->push_back(q);
      }
    }
  }

  // A middle quad takes in the top quad resting on it and the bottom quad under it.
  auto matches = [](const WallQuad& m, const WallQuad& o) {
    return o.atlas_column == m.atlas_column && std::strcmp(o.texture, m.texture) == 0;
  };
  for (size_t mi = middle.size(); mi-- > 0;) {
    WallQuad& m = middle[mi];
    for (size_t t = top.size(); t-- > 0;) {
      const WallQuad& q = top[t];
      if (matches(m, q) && same_position(q.v[1], m.v[0]) && same_position(q.v[3], m.v[2]) &&
          q.v[1].color == m.v[0].color) {
        // The middle quad takes over the outer edge, position and texture coordinates together,
        // and the absorbed quad is erased so that it is not drawn a second time.
        m.v[0] = q.v[0];
        m.v[2] = q.v[2];
        top.erase(top.begin() + std::ptrdiff_t(t));
        break;
      }
    }
    for (size_t b = bottom.size(); b-- > 0;) {
      const WallQuad& q = bottom[b];
      if (matches(m, q) && same_position(q.v[0], m.v[1]) && same_position(q.v[2], m.v[3]) &&
          q.v[0].color == m.v[1].color) {
        m.v[1] = q.v[1];
        m.v[3] = q.v[3];
        bottom.erase(bottom.begin() + std::ptrdiff_t(b));
        break;
      }
    }
  }
  // Quads that found no partner are still in the top and bottom lists and go out as quads of their
  // own.
  take_last_first(top, plain);
  take_last_first(middle, plain);
  take_last_first(bottom, plain);

  if (!plain.empty()) {
    const i32 quads = i32(plain.size());
    i32 vertex = plane.add_vertices(4 * quads, 31);
    i32 triangle = plane.add_triangles(2 * quads, 7);
    for (size_t qi = plain.size(); qi-- > 0;) {
      const WallQuad& q = plain[qi];
      PlaneMaterial work;
      work.init();
      work.shade_mode = 0x00020010;
      if (Texture* t = texture_manager.get_texture(q.texture, 1, 0, 0)) {
        work.set_texture(0, t);
        texture_manager.release_texture(t);
      }
      i32 material = -1;
      // Quads with an equal material share it, so a mesh using one texture adds at most one
      // material, and none if the plane already holds a match.
      for (i32 m = plane.material_count - 1; m >= 0 && material < 0; --m)
        if (plane.materials[m].equals(work)) material = m;
      if (material < 0) {
        material = plane.add_materials(1);
        plane.materials[material].assign(work);
      }
      work.release();
      auto* v = plane.vertex_records<PlaneVertex1>();
      for (int k = 0; k < 4; ++k) v[vertex + k] = q.v[k];
      const u16 b = u16(vertex);
      // The two triangles share the edge between vertices 1 and 2 and turn the same way, so both
      // face the same side: from vertex 8 they are 8, 9, 10 and 10, 9, 11.
      plane.set_triangle(triangle++, u16(material), b, u16(b + 1), u16(b + 2));
      plane.set_triangle(triangle++, u16(material), u16(b + 2), u16(b + 1), u16(b + 3));
      vertex += 4;
    }
  }
  plane.invalidate(Plane::kChangedAll);
  plane.group_triangles_by_material(true);
}
