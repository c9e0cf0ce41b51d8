// Plane: loading of static model streams (".SMO"), blocking and in steps.
#include <cstring>
#include <vector>

#include "core/file.h"
#include "mesh/model_load_state.h"
#include "mesh/model_materials.h"
#include "mesh/model_old_format.h"
#include "mesh/model_step_reader.h"
#include "mesh/model_stream.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"

namespace {

constexpr u32 kModelStaticLoaderDefaultVertexColor = default_material_color;
constexpr i32 kModelStaticLoaderMaxCount = 0xFFFF;
// Eight floats of 4 bytes; version 501 adds three colour floats, which makes 44.
constexpr size_t kVertexRecord = 32;  // normal, position, uv
constexpr size_t kVertexRecord501 = 44;
constexpr size_t kOldVertexRecord = 24;  // version 0: position, normal
constexpr size_t kModelStaticLoaderOldMaterialRecord = 4 + 36 + 4;
// Two counts (8), colours (36) and texture word (4), in the order read_static_v50 takes them.
constexpr size_t kModelStaticLoaderMaterialRecord50 = 8 + 36 + 4;

u32 vertex_color(const float (&rgb)[3]) {
  // Alpha is always full: colour bytes 12, 34 and 56 in hexadecimal give 0xFF123456.
  return 0xFF000000u | u32(model_color_byte(rgb[0])) << 16 | u32(model_color_byte(rgb[1])) << 8 |
         u32(model_color_byte(rgb[2]));
}

// A static vertex record (normal, position, uv) from 32 stream bytes.
inline PlaneVertex1 static_vertex(const u8* p, u32 color) {
  // The fields are set by name because the stream puts the normal before the position. A version
  // 501 record begins with the same 32 bytes, so this serves both versions.
  PlaneVertex1 v;
  v.normal = {le::f32_at(p), le::f32_at(p + 4), le::f32_at(p + 8)};
  v.position = {le::f32_at(p + 12), le::f32_at(p + 16), le::f32_at(p + 20)};
  v.color = color;
  v.u = le::f32_at(p + 24);
  v.v = le::f32_at(p + 28);
  return v;
}

// Supplies the static parts of a version 500 or 501 load to ModelStepReader. There is no skin, and
// the levels of detail lie in the same stream, where read_levels takes them. As with the skinned
// reader, progress belongs in the state, since each call of the loader builds a new object.
class StaticStepReader final : public ModelStepReader {
 public:
  StaticStepReader(Plane& plane, ModelStream& stream, StaticLoadState& state, bool is_501, bool timed)
      : ModelStepReader(plane, nullptr, stream, state, is_501, timed), state_(state) {}

 private:
  // Five colours of 16 bytes.
  size_t color_bytes() const override { return 80; }
  // The exact size of a record here, not a minimum: static vertices have no parts of varying
  // length.
  size_t vertex_record_size() const override { return is_501_ ? kVertexRecord501 : kVertexRecord; }
  ModelSetup::TextureRule texture_rule() const override { return ModelSetup::TextureRule::kStatic500; }
  bool static_kind() const override { return true; }

  bool read_material_colors(PlaneMaterial& m) override {
    ColorRGBA c[5];
    for (ColorRGBA& colour : c)
      if (!in_.get_color4(colour)) return false;
    // Static models keep the default diffuse colour and a fixed specular
    // one; the first colour is not used.
    m.set_specular(kStaticSpecularColor, 32.0f);
    // Only the fourth colour is kept. The others are read so that the stream ends up behind all 80
    // bytes.
    m.set_emissive(c[3]);
    return true;
  }

  bool read_material_vertices(PlaneMaterial& m) override {
    // The vertices go straight into the plane's records, beginning at the material's first vertex,
    // which must already have been added.
    auto* records = plane_.vertex_records<PlaneVertex1>() + st_.first_vertex;
    VertexColorVariation colors;
    // The material's records as one span (the header checked that they
    // fit), so the loop keeps no reader state in memory.
    const size_t size = vertex_record_size();
    const i32 n = st_.vertex_count;
    const u8* p = in_.in.take_span(size * size_t(n));
    if (!p) return false;
    if (is_501_) {
      for (i32 i = 0; i < n; ++i, p += size) {
        // The colour follows the 32 bytes shared with version 500, at offsets 32, 36 and 40.
        const float rgb[3] = {le::f32_at(p + 32), le::f32_at(p + 36), le::f32_at(p + 40)};
        colors.add(rgb);
        records[i] = static_vertex(p, vertex_color(rgb));
      }
    } else {
      for (i32 i = 0; i < n; ++i, p += size) records[i] = static_vertex(p, kModelStaticLoaderDefaultVertexColor);
    }
    // Called after the loop, when colors has seen every vertex of the material.
    ModelSetup::decide_vertex_colors(m, is_501_, colors);
    return true;
  }

  void end_of_materials() override { plane_.set_use_strips(true); }

  bool finish_geometry() override {
    plane_.invalidate(Plane::kChangedAll);
    plane_.group_triangles_by_material(false);
    return true;
  }

  bool read_levels() override {
    // With 6 sets in the stream and 4 levels in a plane, kept is 4: sets 0 to 3 become levels,
    // sets 4 and 5 are read and dropped.
    const i32 kept = state_.lod_count < Plane::kLevels ? state_.lod_count : Plane::kLevels;
    // Without materials every set is empty, and the surplus ones hold nothing.
    const i32 sets = st_.material_count > 0 ? state_.lod_count : kept;
    for (state_.lod = 0; state_.lod < sets; ++state_.lod) {
      // Sets past the plane's four levels are read into a plane of their own
      // and dropped, so what follows them is read at its place.
      Plane dropped(plane_, Plane::LikeTag{});
      // Sets count from 0 but levels from 1, so set 0 becomes level 1.
      Plane* level = state_.lod < kept ? plane_.create_lod(state_.lod + 1, nullptr) : &dropped;
      level->init(0, 0, 0, 0);
      level->assign_node_set(&plane_);
      // Room for a strip length per material of this plane; the level has
      // no materials of its own.
      level->add_materials(st_.material_count);
      level->material_count = 0;
      // The level's records follow the materials of the main plane, one strip and one vertex list
      // for each, empty ones included.
      for (i32 j = 0; j < st_.material_count; ++j)
        if (!read_level_record(*level, st_.first_material + j)) return false;
      level->set_use_strips(true);
      level->invalidate(Plane::kChangedAll);
      level->group_triangles_by_material(false);
      // The dropped plane is destroyed at the end of this pass, so it first lets go of the node
      // set it took from plane_.
      if (state_.lod >= kept) level->release_node_set();
    }
    // Gives the number of levels really kept, not the number in the stream, and twice the fourth
    // header bound: 10 is passed as 20.
    if (state_.lod_count > 0) plane_.set_lod_info(u8(kept), 2.0f * st_.bounds[3]);
    return true;
  }

  bool read_level_record(Plane& level, i32 material) {
    const i32 n = in_.get_i32();
    const i32 vc = in_.get_i32();
    // Tested before n + 2 is computed, so that sum cannot overflow.
    if (n < 0 || n > kModelStaticLoaderMaxCount) return false;
    // A strip of n triangles has n + 2 indices of 2 bytes: 10 triangles take 24 bytes. An empty
    // strip takes none, not the 4 bytes the formula would give.
    const size_t strip_bytes = n > 0 ? size_t(n + 2) * 2 : 0;
    if (!in_.fits(vc, kVertexRecord, kModelStaticLoaderMaxCount, strip_bytes) || !plane_vertices_fit(level, vc))
      return false;
    // Added before the strip is read, because read_strip is handed the index of the first new
    // vertex. In the stream the strip still comes before the vertices, hence strip_bytes in the
    // check above.
    const i32 first = level.add_vertices(vc, 31);
    if (!read_strip(level, material, n, vc, first)) return false;
    auto* records = level.vertex_records<PlaneVertex1>() + first;
    for (i32 i = 0; i < vc; ++i) {
      // Level vertices are 32 bytes in version 501 too and carry no colour, so they get the
      // default one.
      const u8* p = in_.in.take_span(kVertexRecord);
      if (!p) return false;
      records[i] = static_vertex(p, kModelStaticLoaderDefaultVertexColor);
    }
    return true;
  }

  StaticLoadState& state_;
};

// Steps over version 0 and 50 level-of-detail sets, which the loader does
// not use; false when they do not fit in the stream.
bool skip_old_levels(ModelStream& in, i32 version, i32 lod_count, i32 material_count) {
  // A version-0 set holds at least its two counts and a count a material,
  // a version-50 set two counts a material (none without materials).
  const size_t set_size = version == 0 ? 8 + size_t(material_count) * 4 : size_t(material_count) * 8;
  // Happens only for version 50 without materials. Such sets take no bytes, so there is nothing to
  // skip, and a huge lod_count does not turn into a long empty loop.
  if (set_size == 0) return true;
  // Bounds the loop by the stream's length: for version 0 with 3 materials a set needs at least 8
  // + 12 = 20 bytes, so 5 sets need 100.
  if (!in.fits(lod_count, set_size)) return false;
  for (i32 k = 0; k < lod_count; ++k) {
    if (version == 0) {
      const i32 uv_count = in.get_i32();
      const i32 vertex_count = in.get_i32();
      // The product is formed in 64 bits: 300 million entries of 8 bytes would overflow 32.
      if (!in.fits(uv_count, 8) || !in.skip(i64(uv_count) * 8)) return false;
      if (!in.fits(vertex_count, kOldVertexRecord) || !in.skip(i64(vertex_count) * kOldVertexRecord)) return false;
    }
    for (i32 j = 0; j < material_count; ++j) {
      const i32 triangle_count = in.get_i32();
      if (version == 0) {
        // A version 0 triangle takes 12 bytes and has no vertex list beside it, as the set's
        // vertices were skipped above. In version 50 it takes 6 bytes, and each material brings
        // its own vertices.
        if (!in.fits(triangle_count, 12) || !in.skip(i64(triangle_count) * 12)) return false;
        continue;
      }
      const i32 vertex_count = in.get_i32();
      if (!in.fits(triangle_count, 6) || !in.skip(i64(triangle_count) * 6)) return false;
      if (!in.fits(vertex_count, kVertexRecord) || !in.skip(i64(vertex_count) * kVertexRecord)) return false;
    }
  }
  return true;
}

}  // namespace

// Returns 1 for a loaded model and 0 for a refused one. The plane is reset with a single node,
// where the skinned loader passes the bone count, and set to format 1 before the stream is looked
// at. Each version's reader goes on just behind the version word.
int Plane::load_static(FileMem& stream, u8 background_textures) {
  init(0, 0, 0, 1);
  set_vertex_format(1, nullptr);
  i32 version;
  {
    ModelStream in(stream);
    if (!in.valid()) return 0;
    version = in.get_i32();
  }
  owner_kind = 4;
  switch (version) {
    case 0:
      return read_static_v0(stream, background_textures);
    case 50:
      return read_static_v50(stream, background_textures);
    case 100:
      return read_static_v100(stream, background_textures);
    case 500:
    case 501:
      return read_static_v500(stream, background_textures, version == 501);
    default:
      return 0;
  }
}

// The first call, in stage kIdle, resets the plane and reads the version. Versions 500 and 501 are
// then read in parts by further calls, the older ones completely in this call.
int Plane::load_static_step(FileMem& stream, StaticLoadState& state, u8 background_textures) {
  // Has to come before init, which would otherwise reset the plane that the earlier steps have
  // been filling.
  if (state.stage != ModelLoadState::kIdle) return read_static_v500_step(stream, state, state.version == 501);
  state.background_textures = background_textures;
  init(0, 0, 0, 1);
  set_vertex_format(1, nullptr);
  {
    ModelStream in(stream);
    if (!in.valid()) return 0;
    state.version = in.get_i32();
    // Behind the version word: 4 for a stream that began at 0.
    state.resume_position = u32(in.pos());
  }
  owner_kind = 4;
  int result;
  switch (state.version) {
    case 0:
      result = read_static_v0(stream, background_textures);
      break;
    case 50:
      result = read_static_v50(stream, background_textures);
      break;
    case 100:
      result = read_static_v100(stream, background_textures);
      break;
    case 500:
    case 501:
      return read_static_v500_step(stream, state, state.version == 501);
    default:
      return 0;
  }
  // The stage was kIdle on entry and is not changed for an old version, so the caller sees a load
  // finished in one call.
  state.result = i8(result);
  state.resume_position = u32(stream.tell());
  return result;
}

// Uses the step reader with a state of its own for this call and timing off, so that the blocking
// and the stepped load share one reading of the format.
int Plane::read_static_v500(FileMem& stream, u8 background_textures, bool is_501) {
  StaticLoadState state;
  state.background_textures = background_textures;
  state.version = is_501 ? 501 : 500;
  ModelStream in(stream);
  if (!in.valid()) return 0;
  return StaticStepReader(*this, in, state, is_501, false).run();
}

int Plane::read_static_v500_step(FileMem& stream, StaticLoadState& state, bool is_501) {
  ModelStream in(stream);
  if (!in.valid()) {
    // Idle with result 0 marks the load as over and refused, so it is not resumed.
    state.stage = ModelLoadState::kIdle;
    state.result = 0;
    return 0;
  }
  return StaticStepReader(*this, in, state, is_501, true).run();
}

int Plane::read_static_v100(FileMem&, u8) { return 0; }

// The stream holds the counts, the materials with their triangles, the textures, the uv table, the
// vertices and the level sets. The triangle lists wait in lists until the vertices are in the
// plane, as in the skinned version 0.
int Plane::read_static_v0(FileMem& stream, u8 background_textures) {
  ModelStream in(stream);
  if (!in.valid()) return 0;
  const i32 material_count = in.get_i32();
  const i32 texture_count = in.get_i32();
  const i32 uv_count = in.get_i32();
  const i32 vertex_count = in.get_i32();
  const i32 lod_count = in.get_i32();
  // lod_count is only tested for its sign here; skip_old_levels later measures it against what is
  // left of the stream.
  if (!in.fits(material_count, kModelStaticLoaderOldMaterialRecord, kModelStaticLoaderMaxCount) ||
      !in.fits(texture_count, 24) || !in.fits(uv_count, 8) || !in.fits(vertex_count, kOldVertexRecord, kMaxVertices) ||
      lod_count < 0)
    return 0;

  const i32 first_material = add_materials(material_count);
  OldTriangleLists lists;
  if (!lists.read_materials(*this, in, first_material, material_count)) return 0;
  ModelSetup setup(*this, nullptr, in, background_textures);
  if (!setup.read_textures_direct(first_material, material_count, texture_count, lists.texture_index.data(), false))
    return 0;
  if (!lists.read_uv_table(in, uv_count)) return 0;
  // The first check counted bytes that materials, textures and uv table have since used up, so the
  // vertices are measured again before they are added.
  if (!in.fits(vertex_count, kOldVertexRecord)) return 0;
  const i32 base = add_vertices(vertex_count, 31);
  auto* records = vertex_records<PlaneVertex1>() + base;
  for (i32 i = 0; i < vertex_count; ++i) {
    const u8* p = in.in.take_span(kOldVertexRecord);
    if (!p) return 0;
    // Position comes first in this version, then the normal, the reverse of the later records. The
    // record has no coordinates, so u and v begin at 0.
    records[i] = PlaneVertex1{{le::f32_at(p), le::f32_at(p + 4), le::f32_at(p + 8)},
                              {le::f32_at(p + 12), le::f32_at(p + 16), le::f32_at(p + 20)},
                              kModelStaticLoaderDefaultVertexColor,
                              0.0f,
                              0.0f};
  }
  if (!lists.place(*this, first_material, base, vertex_count)) return 0;
  // The sets are not used, but one that runs past the end of the stream still refuses the whole
  // model.
  if (!skip_old_levels(in, 0, lod_count, material_count)) return 0;
  invalidate(kChangedAll);
  group_triangles_by_material(false);
  return 1;
}

// Each material brings its own triangles and complete vertices, uv included, so both can be stored
// as they are read. Textures come after all materials, and the level sets last.
int Plane::read_static_v50(FileMem& stream, u8 background_textures) {
  ModelStream in(stream);
  if (!in.valid()) return 0;
  const i32 material_count = in.get_i32();
  const i32 texture_count = in.get_i32();
  const i32 lod_count = in.get_i32();
  if (!in.fits(material_count, kModelStaticLoaderMaterialRecord50, kModelStaticLoaderMaxCount) ||
      !in.fits(texture_count, 24) || lod_count < 0)
    return 0;

  const i32 first_material = add_materials(material_count);
  std::vector<i32> texture_words(static_cast<size_t>(material_count));
  for (i32 j = 0; j < material_count; ++j) {
    PlaneMaterial& m = materials[first_material + j];
    m.init();
    const i32 triangle_count = in.get_i32();
    const i32 vertex_count = in.get_i32();
    // The 40 stands for the colours and the texture word, still unread at this point. With 50
    // triangles the vertices must fit behind 40 + 300 = 340 bytes.
    if (!in.fits(triangle_count, 6, kModelStaticLoaderMaxCount, 40) || !plane_triangles_fit(*this, triangle_count) ||
        !in.fits(vertex_count, kVertexRecord, kMaxVertices, 40 + size_t(triangle_count) * 6) ||
        !plane_vertices_fit(*this, vertex_count))
      return 0;
    if (!read_old_colors(in, m)) return 0;
    texture_words[j] = in.get_i32();
    const i32 first_vertex = add_vertices(vertex_count, 31);
    const i32 first_triangle = add_triangles(triangle_count, 7);
    const u8* tri = in.in.take_span(size_t(triangle_count) * 6);
    if (!tri) return 0;
    for (i32 k = 0; k < triangle_count; ++k) {
      u16 corner[3];
      for (int c = 0; c < 3; ++c) {
        const u16 v = le::u16_at(tri + 6 * k + 2 * c);
        // Corners count within the material: with 24 vertices, 23 is the highest allowed. After
        // the test they are shifted by first_vertex to index the whole plane.
        if (v >= vertex_count) return 0;
        corner[c] = u16(first_vertex + v);
      }
      set_triangle(first_triangle + k, u16(first_material + j), corner[0], corner[1], corner[2]);
    }
    auto* records = vertex_records<PlaneVertex1>() + first_vertex;
    for (i32 i = 0; i < vertex_count; ++i) {
      const u8* p = in.in.take_span(kVertexRecord);
      if (!p) return 0;
      records[i] = static_vertex(p, kModelStaticLoaderDefaultVertexColor);
    }
  }
  // Built only here because it reads on from in, which stands at the textures once the last
  // material's vertices are taken.
  ModelSetup setup(*this, nullptr, in, background_textures);
  if (!setup.read_textures_direct(first_material, material_count, texture_count, texture_words.data(), true)) return 0;
  if (!skip_old_levels(in, 50, lod_count, material_count)) return 0;
  invalidate(kChangedAll);
  group_triangles_by_material(false);
  return 1;
}
