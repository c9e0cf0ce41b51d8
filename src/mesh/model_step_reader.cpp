/*
 * Turns the body of a model stream into a plane's materials, vertices, strips and triangles, one
 * resumable piece at a time. A loop in run() picks the next piece from the stage kept in the load
 * state, and virtual hooks supply what differs between the stream kinds. Within a material the
 * order is fixed: the header adds the vertices, the strip is shifted by the first of them, and
 * then the vertex data is read. Counts from the stream are checked against the bytes left before
 * arrays are made for them.
 */
#include "mesh/model_step_reader.h"

#include <algorithm>

#include "core/mem.h"
#include "core/misc.h"
#include "mesh/plane.h"
#include "mesh/skin.h"

namespace {
constexpr i32 kMaxMaterials = 0xFFFF;    // triangle entries name materials in 16 bits
constexpr i32 kMaxStripLength = 0xFFFF;  // a material's strip length is 16 bits
constexpr i32 kMaxTriangles = 0xFFFF;    // grouped runs end in 16 bits
constexpr size_t kTextureRecordSize = 24;
}  // namespace

ModelStepReader::ModelStepReader(Plane& plane, Skin* skin, ModelStream& stream, ModelLoadState& state, bool is_501,
                                 bool timed)
    : plane_(plane),
      skin_(skin),
      in_(stream),
      st_(state),
      setup_(plane, skin, stream, state.background_textures),
      is_501_(is_501),
      timed_(timed) {}

// The first piece of a call is never held back, so even a spent budget makes progress. The signed
// 64-bit comparison lets a negative budget work: 0 ms elapsed is already more than -1.
bool ModelStepReader::out_of_time() const {
  if (!timed_ || pieces_ == 0) return false;
  return i64(Misc::get_time() - started_) > i64(model_load_budget_ms);
}

int ModelStepReader::fail() {
  st_.stage = ModelLoadState::kIdle;
  st_.result = 0;
  st_.resume_position = u32(in_.pos());
  return 0;
}

bool plane_vertices_fit(const Plane& p, i64 n) { return n >= 0 && p.vertex_count + n <= Plane::kMaxVertices; }
bool plane_triangles_fit(const Plane& p, i64 n) { return n >= 0 && p.triangle_count + n <= kMaxTriangles; }

bool ModelStepReader::read_body_header() {
  st_.material_count = in_.get_i32();
  st_.texture_count = in_.get_i32();
  st_.lod_count = in_.get_i32();
  const u8* bounds = in_.in.take_span(16);
  if (!bounds) return false;
  for (int i = 0; i < 4; ++i) st_.bounds[i] = le::f32_at(bounds + 4 * i);
  const i32 mc = st_.material_count, tc = st_.texture_count;
  if (!in_.fits(mc, material_record_size(), kMaxMaterials)) return false;
  // The texture records must fit behind the smallest possible materials. With 80 colour bytes a
  // material takes at least 92, so 2 materials and 3 textures need 256 bytes left.
  if (!in_.fits(tc, kTextureRecordSize, 0x7FFFFFFF, size_t(mc) * material_record_size())) return false;
  if (static_kind()) {
    if (st_.lod_count < 0) return false;
    // Every set holds one record of at least 8 bytes per material.
    if (mc > 0 && !in_.fits(st_.lod_count, size_t(mc) * 8)) return false;
  }
  st_.material_texture_index = static_cast<i32*>(MEM_ADD_CLEAR(u32(mc > 0 ? mc : 1) * 4));
  st_.first_material = plane_.add_materials(mc);
  st_.material = 0;
  if (static_kind()) reserve_geometry();
  return true;
}

// The static materials' vertex counts and strip lengths read ahead, so the
// plane's vertex and strip arrays are sized once instead of grown and copied
// with every material. A record cut short only ends the look: the reading
// proper refuses it.
void ModelStepReader::reserve_geometry() {
  // Works on a copy of the reader, so the real position stays at the first material.
  ByteReader ahead = in_.in;
  i64 vertices = 0, strip_indices = 0;
  for (i32 m = 0; m < st_.material_count && ahead.has(8); ++m) {
    const i32 n = ahead.take_i32(), vc = ahead.take_i32();
    if (n < 0 || n > kMaxStripLength || vc < 0 || vc > Plane::kMaxVertices) break;
    // n steps take n + 2 indices: 3 steps are 5 indices or 10 bytes. Zero steps store no indices
    // at all.
    const size_t strip_bytes = n > 0 ? size_t(n + 2) * 2 : 0;
    if (!ahead.skip(color_bytes() + 4 + strip_bytes + size_t(vc) * vertex_record_size())) break;
    vertices += vc;
    strip_indices += strip_bytes / 2;
  }
  plane_.reserve_vertices(i32(std::min<i64>(vertices, Plane::kMaxVertices)));
  plane_.reserve_strip_indices(u32(strip_indices));
}

bool ModelStepReader::read_material_header(PlaneMaterial& m) {
  const i32 n = in_.get_i32();
  const i32 vc = in_.get_i32();
  if (n < 0 || n > kMaxStripLength) return false;
  const size_t strip_bytes = n > 0 ? size_t(n + 2) * 2 : 0;
  // Covers the rest of the record, with colours, texture number and strip, before any vertex is
  // added.
  if (!in_.fits(vc, vertex_record_size(), Plane::kMaxVertices, color_bytes() + 4 + strip_bytes)) return false;
  if (!plane_vertices_fit(plane_, vc)) return false;
  st_.strip_length = n;
  st_.vertex_count = vc;
  if (!read_material_colors(m)) return false;
  st_.material_texture_index[st_.material] = in_.get_i32();
  // The strip comes next and holds indices local to the material, so its base has to be known by
  // then.
  st_.first_vertex = plane_.add_vertices(vc, 31);
  added_vertices(vc);
  return true;
}

bool ModelStepReader::read_strip(Plane& target, i32 material, i32 n, i32 vertex_count, i32 vertex_base) {
  if (n <= 0) return true;
  const u8* bytes = in_.in.take_span(size_t(n + 2) * 2);
  if (!bytes) return false;
  // Loops without early exits or calls: a strip holds thousands of corners.
  u16 highest = 0;
  for (i32 k = 0; k < n + 2; ++k) highest = std::max(highest, le::u16_at(bytes + 2 * k));
  // Checked before the strip array grows and while the indices are still local: with 4 vertices 3
  // is the highest allowed, and a base of 100 then makes it 103.
  if (highest >= vertex_count) return false;
  const u32 start = target.add_strip_indices(material, u16(n));
  u16* strip = target.strip_indices + start;
  for (i32 k = 0; k < n + 2; ++k) strip[k] = u16(le::u16_at(bytes + 2 * k) + vertex_base);
  // The triangles decode_strip emits: those with three different corners.
  i32 count = 0;
  for (i32 k = 0; k < n; ++k) {
    const u16 p = strip[k], q = strip[k + 1], r = strip[k + 2];
    // The strip 0 1 2 2 3 has three steps, and only (0,1,2) has three different corners, so count
    // is 1. It must agree with decode_strip_into, which fills exactly the entries added below.
    count += i32((r != p) & (r != q) & (p != q));
  }
  if (!plane_triangles_fit(target, count)) return false;
  const i32 t = target.add_triangles(count, 7);
  st_.first_triangle = t;
  st_.strip_start = start;
  st_.strip_triangle_count = count;
  // Must precede the writes below, which would otherwise go into shared geometry.
  if (target.shares_geometry) target.unshare();
  decode_strip_into(strip, n, target.triangles + size_t(t) * 3);
  std::fill_n(target.triangle_materials + t, count, u16(material));
  return true;
}

int ModelStepReader::run() {
  started_ = Misc::get_time();
  pieces_ = 0;
  // The stage is left alone, so the next call starts again at the piece that was put off.
  auto pause = [&] {
    st_.resume_position = u32(in_.pos());
    return -1;
  };
  for (;;) {
    switch (st_.stage) {
      case ModelLoadState::kIdle:
        if (!read_body_header()) return fail();
        after_body_header();
        st_.stage = ModelLoadState::kMaterialHeader;
        break;
      case ModelLoadState::kMaterialHeader: {
        if (st_.material >= st_.material_count) {
          end_of_materials();
          st_.texture_table = static_cast<Texture**>(
              MEM_ADD_CLEAR(u32(st_.texture_count > 0 ? st_.texture_count : 1) * u32(sizeof(Texture*))));
          st_.stage = ModelLoadState::kTextures;
          continue;  // not a piece of its own
        }
        if (out_of_time()) return pause();
        // Looked up again in each stage that needs it, because a pause can fall between stages and
        // no pointer into the materials is kept.
        PlaneMaterial& m = plane_.materials[st_.first_material + st_.material];
        m.init();
        if (!read_material_header(m)) return fail();
        st_.stage = ModelLoadState::kMaterialStrip;
        break;
      }
      case ModelLoadState::kMaterialStrip:
        if (out_of_time()) return pause();
        if (!read_strip(plane_, st_.first_material + st_.material, st_.strip_length, st_.vertex_count,
                        st_.first_vertex))
          return fail();
        model_poll_input();
        st_.stage = ModelLoadState::kMaterialVertices;
        break;
      case ModelLoadState::kMaterialVertices:
        if (out_of_time()) return pause();
        if (!read_material_vertices(plane_.materials[st_.first_material + st_.material])) return fail();
        model_poll_input();
        // Advances only after the vertices, since all three stages of a material use this number.
        ++st_.material;
        st_.stage = ModelLoadState::kMaterialHeader;
        break;
      case ModelLoadState::kTextures:
        if (out_of_time()) return pause();
        if (!setup_.read_texture_table(texture_rule(), st_.first_material, st_.material_count,
                                       st_.material_texture_index, st_.texture_count, st_.texture_table,
                                       st_.texture_name, st_.image_size))
          return fail();
        st_.texture = st_.texture_count;
        st_.stage = static_kind() ? ModelLoadState::kFinishGeometry : ModelLoadState::kBlocks;
        break;
      // From here on no stage asks for the time: once the texture table is read, the load runs to
      // its end in the same call.
      case ModelLoadState::kFinishGeometry:
        if (!finish_geometry()) return fail();
        st_.stage = ModelLoadState::kLevels;
        break;
      case ModelLoadState::kLevels:
        if (!read_levels()) return fail();
        st_.stage = ModelLoadState::kBlocks;
        break;
      case ModelLoadState::kBlocks:
        if (!setup_.read_blocks(st_.first_material, st_.material_count, st_.texture_table, st_.texture_count))
          return fail();
        model_poll_input();
        finish_load();
        // Has to come after read_blocks, which still uses the texture table held in the state.
        st_.release();
        st_.stage = ModelLoadState::kIdle;
        st_.result = 1;
        st_.resume_position = u32(in_.pos());
        return 1;
      default:
        return fail();
    }
    ++pieces_;
  }
}
