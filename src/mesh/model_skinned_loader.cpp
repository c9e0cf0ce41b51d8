// Plane: loading of skinned model streams (".AM1") into a plane and the
// skin that deforms it, blocking and in steps.
#include <cstring>
#include <vector>

#include "core/file.h"
#include "gfx/sys3d.h"
#include "mesh/model_load_state.h"
#include "mesh/model_materials.h"
#include "mesh/model_old_format.h"
#include "mesh/model_step_reader.h"
#include "mesh/model_stream.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "mesh/skin.h"

namespace {

constexpr u32 kDefaultVertexColor = default_material_color;
constexpr i32 kModelSkinnedLoaderMaxCount = 0xFFFF;
constexpr i32 kMaxBones = 255;  // the plane keeps its node count in a byte
// Upper bound on the bones of a shader-skinned model; choose_format lowers it further to what the
// hardware allows.
constexpr i32 kPaletteLimit = 40;
// 4 + 4 + 12 + 12 bytes.
constexpr size_t kInfluence500 = 32;  // bone, weight, position, normal
constexpr size_t kInfluenceOld = 20;  // bone, weight and position in some order
constexpr size_t kOldMaterialRecord = 4 + 36 + 4;
// Two counts (8), the colours (36) and the texture index (4), the order in which read_skinned_v50
// takes them.
constexpr size_t kMaterialRecord50 = 8 + 36 + 4;

// Vertex format 7 (two bones, skinned by the vertex shader) or 1 (skinned
// on the processor).
u8 choose_format(u8 allow_hardware_skinning, i32 bone_count) {
  // The smaller of the two limits counts. With a hardware limit of 30, a model of 35 bones gets
  // format 1; with a limit of 96 the palette is still 40, so 41 bones get format 1 as well. A
  // model without bones also takes format 1.
  i32 palette = sys3d.hardware_bone_limit < kPaletteLimit ? sys3d.hardware_bone_limit : kPaletteLimit;
  const bool hardware = allow_hardware_skinning && sys3d.use_hardware_skinning;
  return hardware && bone_count >= 1 && bone_count <= palette ? 7 : 1;
}

// The plane record of a skinned vertex: in format 7 the first two
// influences of the (normalised) skin vertex; in format 1 colour and
// coordinates, the position and normal waiting for the skin.
void write_plane_record(Plane& plane, i32 index, const SkinVertex& sv, u32 color, float u, float v) {
  if (plane.vertex_format == 7) {
    // Zero-filled, so a vertex with fewer than two influences leaves weight 0 in the unused
    // places.
    PlaneVertex7 r{};
    const SkinInfluence* in = sv.influences;
    if (sv.influence_count > 0) {
      r.position_a = in[0].point, r.normal_a = in[0].normal;
      // The record holds three times the bone number: bone 5 is stored as 15. The highest bone,
      // 254, gives 762, which needs the 16 bits.
      r.bone_a3 = u16(in[0].bone * 3), r.weight_a = in[0].weight;
    }
    if (sv.influence_count > 1) {
      r.position_b = in[1].point, r.normal_b = in[1].normal;
      r.bone_b3 = u16(in[1].bone * 3), r.weight_b = in[1].weight;
    }
    r.color = color, r.u = u, r.v = v;
    plane.vertex_records<PlaneVertex7>()[index] = r;
    return;
  }
  plane.vertex_records<PlaneVertex1>()[index] = PlaneVertex1{{0, 0, 0}, {0, 0, 0}, color, u, v};
}

// The influence and reference counts of a vertex record: not negative, and
// their records fit in what is left.
bool counts_fit(const ModelStream& in, i32 influences, i32 refs, size_t influence_size) {
  // Both signs are tested first, because a negative refs cast to size_t would become a huge size.
  // For 2 influences of 32 bytes and 3 references, 64 + 12 = 76 bytes must be left.
  return influences >= 0 && refs >= 0 && in.fits(influences, influence_size, 0x7FFFFFFF, size_t(refs) * 4);
}

// Supplies the skinned parts of a version 500 or 501 load to ModelStepReader. A new object is
// built for every call of the loader, so whatever must outlast a step is kept in the
// SkinnedLoadState, the plane or the skin, not here.
class SkinnedStepReader final : public ModelStepReader {
 public:
  SkinnedStepReader(Plane& plane, Skin& skin, ModelStream& stream, SkinnedLoadState& state, bool is_501, bool timed)
      : ModelStepReader(plane, &skin, stream, state, is_501, timed), skin_ref_(skin), state_(state) {}

 private:
  // Four colours of 16 bytes, as read_material_colors takes them.
  size_t color_bytes() const override { return 64; }
  // The least a vertex can take: coordinates (8) and two counts (8), plus three colour floats (12)
  // in version 501. Influences and references come on top, so counts_fit checks them for each
  // vertex.
  size_t vertex_record_size() const override { return is_501_ ? 28 : 16; }
  ModelSetup::TextureRule texture_rule() const override { return ModelSetup::TextureRule::kSkinned500; }
  bool static_kind() const override { return false; }

  void after_body_header() override {
    skin_ref_.bound_center[0] = st_.bounds[0];
    skin_ref_.bound_center[1] = st_.bounds[1];
    skin_ref_.bound_center[2] = st_.bounds[2];
    // The fourth header value is halved to give the radius: 10 becomes 5.
    skin_ref_.bound_radius = st_.bounds[3] / 2;
    skin_ref_.bounds_set = 1;
  }

  // All four colours are read though the last is not used, so that the stream stands at the data
  // behind them.
  bool read_material_colors(PlaneMaterial& m) override {
    ColorRGBA c[4];
    for (ColorRGBA& colour : c)
      if (!in_.get_color4(colour)) return false;
    m.set_ambient(c[0]);
    m.diffuse = c[1];
    m.set_specular(c[2], 32.0f);
    return true;
  }

  // The index goes into the load state because the vertices may be read in a later step, by
  // another reader object.
  void added_vertices(i32 count) override { state_.first_skin_vertex = skin_ref_.add_vertices(count); }

  // Plane vertex first_vertex + i and skin vertex first_skin_vertex + i describe the same vertex,
  // so both ranges must be filled in step. Returning false refuses the model.
  bool read_material_vertices(PlaneMaterial& m) override {
    VertexColorVariation colors;
    for (i32 i = 0; i < st_.vertex_count; ++i) {
      const i32 record = state_.first_skin_vertex + i;
      const float u = in_.get_f32(), v = in_.get_f32();
      u32 color = kDefaultVertexColor;
      if (is_501_) {
        // Initialisers in braces are evaluated from left to right, so the three reads take red,
        // green and blue in stream order. As arguments of a function call their order would not be
        // fixed.
        const float rgb[3] = {in_.get_f32(), in_.get_f32(), in_.get_f32()};
        colors.add(rgb);
        // Alpha is always full: colour bytes FF, 80 and 00 give 0xFFFF8000.
        color = 0xFF000000u | u32(model_color_byte(rgb[0])) << 16 | u32(model_color_byte(rgb[1])) << 8 |
                u32(model_color_byte(rgb[2]));
      }
      // Here the reference count comes before the influence count, the reverse of version 0. The
      // references themselves are not used, only stepped over.
      const i32 refs = in_.get_i32();
      const i32 influences = in_.get_i32();
      if (!counts_fit(in_, influences, refs, kInfluence500) || !in_.skip(i64(refs) * 4)) return false;
      // Skinning on the processor keeps two bones a vertex; the shader path
      // keeps what the skin vertex holds.
      const i32 kept = plane_.vertex_format == 7 ? influences : 2;
      // Influences beyond the kept ones are still read in full and their bones checked, as the
      // next vertex begins behind them.
      for (i32 k = 0; k < influences; ++k) {
        const i32 bone = in_.get_i32();
        const float weight = in_.get_f32();
        const D3DVECTOR position{in_.get_f32(), in_.get_f32(), in_.get_f32()};
        const D3DVECTOR normal{in_.get_f32(), in_.get_f32(), in_.get_f32()};
        // node_count is the bone count from the stream's header, which the load functions gave to
        // init.
        if (bone < 0 || bone >= plane_.node_count) return false;
        if (k < kept) skin_ref_.add_influence(record, bone, position, normal, weight);
      }
      // Must come before write_plane_record, which copies the weights into a format 7 record.
      skin_ref_.normalize_vertex(record);
      write_plane_record(plane_, st_.first_vertex + i, skin_ref_.vertices[record], color, u, v);
    }
    ModelSetup::decide_vertex_colors(m, is_501_, colors);
    return true;
  }

  void end_of_materials() override {
    model_poll_input();
    // The skin fills in the positions and normals that format 1 records left at zero, so this has
    // to wait until the vertices of all materials are in. Format 7 records already carry theirs.
    if (plane_.vertex_format != 7) skin_ref_.deform(&plane_);
    model_poll_input();
    plane_.set_use_strips(true);
  }

  void finish_load() override {
    plane_.invalidate(Plane::kChangedAll);
    plane_.group_triangles_by_material(false);
  }

  Skin& skin_ref_;
  // The same state the base class is given, kept under its own type to reach first_skin_vertex.
  SkinnedLoadState& state_;
};

// Reads one influence of the old layouts; false for a bone outside the
// skeleton.
bool add_old_influence(ModelStream& in, Skin& skin, i32 record, i32 bone_count, bool weight_last) {
  const i32 bone = in.get_i32();
  // Version 50 stores bone, weight, position; version 0 stores bone, position, weight. The weight
  // is therefore read on one side of the position or the other, and the 0 is only a placeholder
  // until then.
  float weight = weight_last ? 0.0f : in.get_f32();
  const D3DVECTOR position{in.get_f32(), in.get_f32(), in.get_f32()};
  if (weight_last) weight = in.get_f32();
  if (bone < 0 || bone >= bone_count) return false;
  // No normals in these versions: the position stands in for one.
  skin.add_influence(record, bone, position, position, weight);
  return true;
}

}  // namespace

// Returns 1 for a loaded model and 0 for a refused one. The header is read through a ModelStream
// in a scope of its own, which is gone before the version's reader opens another on the same
// stream, behind the two header words.
int Plane::load_skinned(FileMem& stream, Skin& skin, u8 allow_hardware_skinning, u8 background_textures) {
  i32 version, bone_count;
  {
    ModelStream in(stream);
    if (!in.valid()) return 0;
    version = in.get_i32();
    bone_count = in.get_i32();
  }
  const bool bones_ok = bone_count >= 0 && bone_count <= kMaxBones;
  // The count is checked before it is narrowed to a byte, where 256 would become 0. A bad count
  // still goes through init, with no bones, and through skin.clear before the model is refused.
  init(0, 0, 0, bones_ok ? u8(bone_count) : 0);
  set_vertex_format(choose_format(allow_hardware_skinning, bone_count), nullptr);
  skin.clear();
  owner_kind = 4;
  if (!bones_ok) return 0;
  switch (version) {
    case 0:
      return read_skinned_v0(stream, skin, background_textures);
    case 50:
      return read_skinned_v50(stream, skin, background_textures);
    case 100:
      return read_skinned_v100(stream, skin, background_textures);
    case 500:
    case 501:
      return read_skinned_v500(stream, skin, background_textures, version == 501);
    default:
      return 0;
  }
}

// The first call, in stage kIdle, reads the header and prepares plane and skin; later calls go
// straight to the step reader and must not repeat that. Only versions 500 and 501 are read in
// parts, the older ones are done within the first call.
int Plane::load_skinned_step(FileMem& stream, Skin& skin, SkinnedLoadState& state, u8 allow_hardware_skinning,
                             u8 background_textures) {
  if (state.stage != ModelLoadState::kIdle) return read_skinned_v500_step(stream, skin, state, state.version == 501);
  // Only the options of the first call count, as later calls return above and work from the state.
  state.allow_hardware_skinning = allow_hardware_skinning;
  state.background_textures = background_textures;
  {
    ModelStream in(stream);
    if (!in.valid()) return 0;
    state.version = in.get_i32();
    state.bone_count = in.get_i32();
    // Behind version and bone count: 8 for a stream that began at 0.
    state.resume_position = u32(in.pos());
  }
  const bool bones_ok = state.bone_count >= 0 && state.bone_count <= kMaxBones;
  init(0, 0, 0, bones_ok ? u8(state.bone_count) : 0);
  set_vertex_format(choose_format(allow_hardware_skinning, state.bone_count), nullptr);
  skin.clear();
  owner_kind = 4;
  // This return, like the one for an unknown version, leaves state.result as it was;
  // ModelSet::run_reader records the refusal.
  if (!bones_ok) return 0;
  int result;
  switch (state.version) {
    case 0:
      result = read_skinned_v0(stream, skin, background_textures);
      break;
    case 50:
      result = read_skinned_v50(stream, skin, background_textures);
      break;
    case 100:
      result = read_skinned_v100(stream, skin, background_textures);
      break;
    case 500:
    case 501:
      return read_skinned_v500_step(stream, skin, state, state.version == 501);
    default:
      return 0;
  }
  state.result = i8(result);
  state.resume_position = u32(stream.tell());
  return result;
}

// The blocking load runs the same reader as the step load, with a state that lives for this call
// only and with timing off. The stream must stand just behind the bone count.
int Plane::read_skinned_v500(FileMem& stream, Skin& skin, u8 background_textures, bool is_501) {
  SkinnedLoadState state;
  state.background_textures = background_textures;
  state.version = is_501 ? 501 : 500;
  ModelStream in(stream);
  if (!in.valid()) return 0;
  return SkinnedStepReader(*this, skin, in, state, is_501, false).run();
}

int Plane::read_skinned_v500_step(FileMem& stream, Skin& skin, SkinnedLoadState& state, bool is_501) {
  ModelStream in(stream);
  if (!in.valid()) {
    // Idle with result 0 marks a load that is over and refused, not one to be resumed.
    state.stage = ModelLoadState::kIdle;
    state.result = 0;
    return 0;
  }
  return SkinnedStepReader(*this, skin, in, state, is_501, true).run();
}

int Plane::read_skinned_v100(FileMem&, Skin&, u8) { return 0; }

// The stream holds the three counts, then for each material its colours, triangles and vertices,
// and the textures last. The texture indices are therefore collected on the way and used only at
// the end.
int Plane::read_skinned_v50(FileMem& stream, Skin& skin, u8 background_textures) {
  ModelStream in(stream);
  if (!in.valid()) return 0;
  const i32 bone_count = node_count;
  const i32 material_count = in.get_i32();
  const i32 texture_count = in.get_i32();
  in.get_i32();  // reserved
  // Tested before the counts size the materials and the vector.
  if (!in.fits(material_count, kMaterialRecord50, kModelSkinnedLoaderMaxCount) || !in.fits(texture_count, 24)) return 0;

  const i32 first_material = add_materials(material_count);
  std::vector<i32> texture_index(static_cast<size_t>(material_count));
  for (i32 j = 0; j < material_count; ++j) {
    PlaneMaterial& m = materials[first_material + j];
    m.init();
    // The 40 in the checks below is what still lies between these counts and the triangles: 36
    // bytes of colours and the texture index. With 100 triangles the vertices must fit behind 40 +
    // 600 = 640 bytes.
    const i32 triangle_count = in.get_i32();
    const i32 vertex_count = in.get_i32();
    // A vertex record holds at least its coordinates and two counts.
    if (!in.fits(triangle_count, 6, kModelSkinnedLoaderMaxCount, 40) || !plane_triangles_fit(*this, triangle_count) ||
        !in.fits(vertex_count, 16, kMaxVertices, 40 + size_t(triangle_count) * 6) ||
        !plane_vertices_fit(*this, vertex_count))
      return 0;
    if (!read_old_colors(in, m)) return 0;
    texture_index[j] = in.get_i32();
    const i32 first_vertex = add_vertices(vertex_count, 31);
    const i32 first_triangle = add_triangles(triangle_count, 7);
    const i32 first_skin = skin.add_vertices(vertex_count);
    const u8* tri = in.in.take_span(size_t(triangle_count) * 6);
    if (!tri) return 0;
    for (i32 k = 0; k < triangle_count; ++k) {
      u16 corner[3];
      for (int c = 0; c < 3; ++c) {
        const u16 v = le::u16_at(tri + 6 * k + 2 * c);
        // Corners count from the material's own first vertex, so they are tested against its
        // vertex count and then shifted: with first_vertex 200, corner 7 becomes 207.
        if (v >= vertex_count) return 0;
        corner[c] = u16(first_vertex + v);
      }
      set_triangle(first_triangle + k, u16(first_material + j), corner[0], corner[1], corner[2]);
    }
    for (i32 i = 0; i < vertex_count; ++i) {
      const float u = in.get_f32(), v = in.get_f32();
      // References first, as in version 500, and stepped over before the influences are read.
      const i32 refs = in.get_i32();
      const i32 influences = in.get_i32();
      if (!counts_fit(in, influences, refs, kInfluenceOld) || !in.skip(i64(refs) * 4)) return 0;
      for (i32 k = 0; k < influences; ++k)
        if (!add_old_influence(in, skin, first_skin + i, bone_count, false)) return 0;
      skin.normalize_vertex(first_skin + i);
      write_plane_record(*this, first_vertex + i, skin.vertices[first_skin + i], kDefaultVertexColor, u, v);
    }
  }
  // Once for the whole plane, after the last material, because only then are all skin vertices
  // there.
  if (vertex_format != 7) skin.deform(this);
  ModelSetup setup(*this, &skin, in, background_textures);
  if (!setup.read_textures_direct(first_material, material_count, texture_count, texture_index.data(), false)) return 0;
  // The old versions bring no bounds in their header, unlike 500, so they are worked out from the
  // skin.
  skin.compute_bounds();
  invalidate(kChangedAll);
  group_triangles_by_material(false);
  return 1;
}

// All materials share one vertex list and one uv table. The stream order is materials, textures,
// uv table, vertices, so the triangle lists are held in OldTriangleLists and placed only after the
// vertices are in the plane.
int Plane::read_skinned_v0(FileMem& stream, Skin& skin, u8 background_textures) {
  ModelStream in(stream);
  if (!in.valid()) return 0;
  const i32 bone_count = node_count;
  const i32 material_count = in.get_i32();
  const i32 texture_count = in.get_i32();
  const i32 vertex_count = in.get_i32();
  const i32 uv_count = in.get_i32();
  in.get_i32();  // reserved
  // A vertex record holds at least its two counts.
  if (!in.fits(material_count, kOldMaterialRecord, kModelSkinnedLoaderMaxCount) || !in.fits(texture_count, 24) ||
      !in.fits(uv_count, 8) || !in.fits(vertex_count, 8, kMaxVertices))
    return 0;

  const i32 first_material = add_materials(material_count);
  OldTriangleLists lists;
  if (!lists.read_materials(*this, in, first_material, material_count)) return 0;
  ModelSetup setup(*this, &skin, in, background_textures);
  if (!setup.read_textures_direct(first_material, material_count, texture_count, lists.texture_index.data(), false))
    return 0;
  if (!lists.read_uv_table(in, uv_count)) return 0;

  // Checked again because materials, textures and uv table have used up part of the stream since
  // the first test.
  if (!in.fits(vertex_count, 8)) return 0;
  const i32 base = add_vertices(vertex_count, 31);
  const i32 first_skin = skin.add_vertices(vertex_count);
  for (i32 i = 0; i < vertex_count; ++i) {
    // Influences come first here, and the references lie behind the influence records, so they are
    // skipped at the end of the pass.
    const i32 influences = in.get_i32();
    const i32 refs = in.get_i32();
    if (!counts_fit(in, influences, refs, kInfluenceOld)) return 0;
    for (i32 k = 0; k < influences; ++k)
      if (!add_old_influence(in, skin, first_skin + i, bone_count, true)) return 0;
    skin.normalize_vertex(first_skin + i);
    if (!in.skip(i64(refs) * 4)) return 0;
  }
  // Runs after normalisation, so format 7 records get the final weights. The coordinates start at
  // 0, as a version 0 vertex has none of its own; they are in the table held by lists.
  for (i32 i = 0; i < vertex_count; ++i)
    write_plane_record(*this, base + i, skin.vertices[first_skin + i], kDefaultVertexColor, 0.0f, 0.0f);
  if (!lists.place(*this, first_material, base, vertex_count)) return 0;
  skin.compute_bounds();
  invalidate(kChangedAll);
  group_triangles_by_material(false);
  return 1;
}
