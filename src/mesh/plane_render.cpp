// Plane drawing: the steps every drawing entry shares and the whole-plane
// path. All device state goes through the device wrapper: world, view and
// projection through its matrix caches (flagged to the vertex shader
// builder), material state through its pending request.
#include <cstring>

#include "core/err.h"
#include "core/game_config.h"
#include "gfx/sys3d.h"
#include "gfx/seams/gfx_shell_seam.h"
#include "gfx/vertex_shader_builder.h"
#include "mesh/plane_draw.h"
#include "mesh/plane_tex_effect.h"
#include "mesh/plane_vertex.h"

namespace {

constexpr u32 kTexCoordCameraPosition = 0x20000;  // D3DTSS_TCI_CAMERASPACEPOSITION
constexpr u32 kProjectedCount4 = 0x104;           // D3DTTFF_COUNT4 | D3DTTFF_PROJECTED
constexpr u32 kFogBits = 0x2 | 0x800;             // device fog, shader fog
constexpr u32 kShadowCasterOption = 0x2000;       // drawing a shadow map: no fog

// Bits are OR-ed in, so several changes before one draw all stay marked; without a shader builder
// there is nothing to mark.
void flag_dirty(u32 bits) {
  if (VertexShaderBuilder* b = sys3d.vertex_shaders) b->dirty |= bits;
}

void set_transform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX& m) {
  if (sys3d.device) sys3d.device->SetTransform(state, &m);
}

}  // namespace

// Both buffers must be filled and the device present before this call. A refused buffer is fatal,
// so no draw follows with half the geometry bound.
void bind_plane_buffers(Plane& p) {
  IDirect3DDevice9* d = sys3d.device;
  HRESULT hr = d->SetStreamSource(0, p.vertex_buffer, 0, plane_vertex_size(p.vertex_format));
  if (FAILED(hr)) err.fatal("Cannot set vertex buffer (%s)", Sys3D::error_text(hr));
  hr = d->SetIndices(p.index_buffer);
  if (FAILED(hr)) err.fatal("Cannot set index buffer (%s)", Sys3D::error_text(hr));
  sys3d.set_current_vertex_format(i8(p.vertex_format));
}

// Sorts the entries of whichever plane owns the arrays, so that each material forms one stretch
// and a run number can address it. It has to come before borrow_geometry(), which copies the array
// pointers and the run table as they stand at that moment.
void group_for_runs(Plane& p) {
  Plane& g = p.shares_geometry && p.geometry_source ? *p.geometry_source : p;
  // An existing run table means the grouping is done. Above 65535 triangles the plane stays
  // ungrouped, and run_start() and run_end() scan the entries instead.
  if (g.material_count < 2 || g.triangle_count < 2 || g.material_run_ends || g.triangle_count > 0xFFFF) return;
  for (i32 t = 0; t < g.triangle_count; ++t)
    if (g.triangle_materials[t] >= g.material_count) return;  // drawn run by run by the scan rule
  g.group_triangles_by_material(true);
  // The entries moved: the buffers are filled again.
  g.invalidate(Plane::kChangedTriangles);
  // The drawing entries go on to update only the plane being drawn, so a source regrouped here has
  // its buffers refilled at once.
  if (&g != &p) g.update_hardware_buffers();
}

// ---------------------------------------------------------------------------
// The call's state

PlaneDrawCall::PlaneDrawCall(Plane& plane, View3D* v) : p(plane), view(v), seam(mesh_scene_seam()) {
  if (view) seam.view_data(view, data);
  table_materials = p.material_count;
}

// The entries return early at many points and rely on this to undo what they set up: borrowed
// arrays go back, the default material is released if it was built, and suspended lights resume.
PlaneDrawCall::~PlaneDrawCall() {
  give_back_geometry();
  if (defaults_ready) defaults.release();
  resume_lights();
}

// Outside a shadow map pass this lets the plane through untouched. Inside one it needs 0 <
// detail_min_a <= lod_near: with lod_near 3, a value of 2 passes while 0 and 4 do not. A false
// result has suspended nothing, and the entry must return without drawing.
bool PlaneDrawCall::shadow_gate() {
  if (!data.shadow_map_pass) return true;
  // Only planes of enough detail cast shadows at the configured detail.
  if (!(p.detail_min_a > 0 && i64(p.detail_min_a) <= i64(game_config.lod_near))) return false;
  seam.suspend_lights(view);
  lights_suspended = true;
  return true;
}

// The flag is cleared on the first call, so lod_plane() and the destructor can both call this and
// the lights resume once.
void PlaneDrawCall::resume_lights() {
  if (!lights_suspended) return;
  lights_suspended = false;
  seam.resume_lights(view);
}

// draw() issues triangle lists, not strips, so the strip index buffer is let go. The entries that
// use this call update_hardware_buffers() afterwards, before anything is bound.
void PlaneDrawCall::drop_strips() {
  if (!p.use_strips) return;
  p.use_strips = 0;
  safe_release(p.index_buffer);
}

Plane* PlaneDrawCall::lod_plane() {
  if (p.lod_count == 0) return nullptr;
  // Mode 0 lets the plane choose from the view data, mode 1 takes the level given there, and other
  // modes yield 0. Level 0 or below means this plane draws itself, reported as null.
  i32 level = data.lod_mode == 0 ? p.select_lod(data) : data.lod_mode == 1 ? data.lod_level : 0;
  if (level <= 0) return nullptr;
  Plane* sub = p.find_lod(&level, true);
  // The detail plane's own drawing call passes the shadow gate again and suspends the lights
  // itself, so this call's suspension has to end first.
  if (sub) resume_lights();
  return sub;
}

// Runs for baked planes in pass 1 that want tangent lighting. The flag records that tangents
// exist, so later draws skip the work.
void PlaneDrawCall::tangents(int blend_pass) {
  if (blend_pass != 1 || !p.transform_baked) return;
  if (!(p.flags & Plane::kFlagTangentLighting) || (p.flags & Plane::kFlagTangents)) return;
  p.flags |= Plane::kFlagTangents;
  p.compute_tangents();
}

// Pointers and counts are swapped in, not copied arrays: until give_back_geometry() the plane
// reads its source's memory and must not free it. The borrowed test matters because a second
// borrow would save the source's pointers as the plane's own.
void PlaneDrawCall::borrow_geometry() {
  if (!p.shares_geometry || !p.geometry_source || borrowed) return;
  own_ = Own{p.vertex_count,  p.triangle_count, p.triangles,         p.triangle_materials,    p.strip_index_total,
             p.strip_lengths, p.strip_size,     p.material_run_ends, p.material_vertex_ranges};
  const Plane& g = *p.geometry_source;
  p.vertex_count = g.vertex_count;
  p.triangle_count = g.triangle_count;
  p.triangles = g.triangles;
  p.triangle_materials = g.triangle_materials;
  p.strip_index_total = g.strip_index_total;
  p.strip_lengths = g.strip_lengths;
  p.strip_size = g.strip_size;
  p.material_run_ends = g.material_run_ends;
  p.material_vertex_ranges = g.material_vertex_ranges;
  // The source's tables have one entry per material of the source.
  table_materials = g.material_count < p.material_count ? g.material_count : p.material_count;
  borrowed = true;
}

void PlaneDrawCall::give_back_geometry() {
  if (!borrowed) return;
  // The sharing plane's own (empty) arrays come back, so nothing it holds
  // is lost or left dangling.
  p.vertex_count = own_.vertex_count;
  p.triangle_count = own_.triangle_count;
  p.triangles = own_.triangles;
  p.triangle_materials = own_.triangle_materials;
  p.strip_index_total = own_.strip_index_total;
  p.strip_lengths = own_.strip_lengths;
  p.strip_size = own_.strip_size;
  p.material_run_ends = own_.material_run_ends;
  p.material_vertex_ranges = own_.material_vertex_ranges;
  // The tables are the plane's own again, so in_tables() goes by its own material count.
  table_materials = p.material_count;
  borrowed = false;
}

// ---------------------------------------------------------------------------
// Transforms and geometry

void PlaneDrawCall::set_world(bool interface_space, bool second_world) {
  Sys3D& d = sys3d;
  const Matrix4& bone = p.bones ? p.bones[0].world_matrix() : identity_matrix;
  // Boneless and baked vertices already stand in world space and take the identity; the others are
  // placed by the first bone.
  if (!p.bones || p.transform_baked) {
    // Kind 1 means the identity is already on the device, so sending it again is skipped. The bone
    // branch sends its matrix each time, since the next plane's bone may differ.
    if (d.world_kind != 1) {
      d.world_kind = 1;
      flag_dirty(VertexShaderBuilder::kDirtyWorld);
      d.world_cache = identity_matrix;
      set_transform(D3DTS_WORLD, identity_matrix);
    }
    // Without bones the vertices are simply in the world.
    d.object_world = bone;
  } else {
    d.world_kind = 2;
    flag_dirty(VertexShaderBuilder::kDirtyWorld);
    d.world_cache = bone;
    set_transform(D3DTS_WORLD, d.world_cache);
    // This replaces the device's projection and view, not just the world matrix. render() puts the
    // view's own matrices back with restore_view_matrices() once its runs are drawn.
    if (interface_space && p.owner_kind == 6) {
      // Interface planes are measured in the interface view's units.
      Matrix4 projection = identity_matrix, camera = identity_matrix;
      seam.interface_scale(projection._11, projection._22, camera._22);
      d.projection_matrix = projection;
      set_transform(D3DTS_PROJECTION, projection);
      flag_dirty(VertexShaderBuilder::kDirtyProjection);
      d.view_matrix = camera;
      set_transform(D3DTS_VIEW, camera);
      flag_dirty(VertexShaderBuilder::kDirtyView);
      d.set_z_enable(1);
      d.set_z_write_enable(1);
    }
    d.object_world = d.world_cache;
  }
  // Flagged even when the device matrix was left alone, because object_world may have changed with
  // the plane.
  flag_dirty(VertexShaderBuilder::kDirtyWorld);
  // The second matrix matters for format 8 on devices that blend at least two. A plane with fewer
  // than two nodes gets the identity there, so no other plane's matrix is left in place.
  if (second_world && p.vertex_format == 8 && d.caps.MaxVertexBlendMatrices >= 2)
    set_transform(D3DTS_WORLD1, p.bones && p.node_count >= 2 ? p.bones[1].world_matrix() : identity_matrix);
}

// Each matrix is replaced only if the seam supplies one. Cache, device and dirty flag change
// together, or the shader constants would disagree with the device.
void PlaneDrawCall::restore_view_matrices() {
  Matrix4 m;
  if (seam.projection_matrix(view, m)) {
    sys3d.projection_matrix = m;
    set_transform(D3DTS_PROJECTION, m);
    flag_dirty(VertexShaderBuilder::kDirtyProjection);
  }
  if (seam.view_matrix(view, m)) {
    sys3d.view_matrix = m;
    set_transform(D3DTS_VIEW, m);
    flag_dirty(VertexShaderBuilder::kDirtyView);
  }
}

void PlaneDrawCall::borrow_buffers() {
  if (!p.shares_geometry || !p.geometry_source || (p.vertex_buffer && p.index_buffer)) return;
  Plane& src = *p.geometry_source;
  // A model plane that was never drawn itself has no buffers yet.
  if (!src.draw_from_memory && (!src.vertex_buffer || !src.index_buffer)) src.update_hardware_buffers();
  // Only a missing buffer is taken from the source. Each gets its own reference, so this plane can
  // release it later without taking away the source's.
  if (!p.vertex_buffer && src.vertex_buffer) {
    p.vertex_buffer = src.vertex_buffer;
    p.vertex_buffer->AddRef();
  }
  if (!p.index_buffer && src.index_buffer) {
    p.index_buffer = src.index_buffer;
    p.index_buffer->AddRef();
  }
  // A device loss must drop the borrowed references too.
  if (p.vertex_buffer || p.index_buffer) p.link_device();
}

// False means there is nothing to draw from, and the entry must skip its runs.
bool PlaneDrawCall::bind_geometry() {
  if (from_memory()) {
    // The vertex data is not among the fields borrow_geometry() swaps, so the source plane is read
    // directly.
    const Plane& src = p.shares_geometry && p.geometry_source ? *p.geometry_source : p;
    sys3d.append_vertices(i8(src.vertex_format), src.get_vertex_data(), u32(src.vertex_count));
    sys3d.append_indices(src.triangles, u32(src.triangle_count) * 3, 0);
    return true;
  }
  if (p.draw_from_memory != 0) return false;
  borrow_buffers();
  bind_plane_buffers(p);
  return true;
}

void PlaneDrawCall::stencil_reference() {
  const u32 bits = sys3d.stencil_bits;
  if (bits < 4 || !seam.stencil_marking(view)) return;
  // The mark is the highest stencil bit: with 8 bits a flagged plane writes reference 1 << 7 =
  // 128, an unflagged one 0.
  sys3d.set_render_state(D3DRS_STENCILREF, p.get_render_flag() ? 1u << (bits - 1) : 0u);
}

// ---------------------------------------------------------------------------
// Runs

i32 PlaneDrawCall::run_end(i32 t, u32 m) const {
  // With a single triangle or material the whole plane is one run.
  if (p.triangle_count < 2 || p.material_count < 2) return p.triangle_count;
  if (p.material_run_ends && in_tables(m)) {
    // A stale entry would never move the loop on.
    const i32 e = p.material_run_ends[m];
    if (e > t && e <= p.triangle_count) return e;
  }
  // Scans for the first entry of another material: with materials 0 0 1 1 1 and t = 2 it stops at
  // 5. The result is at least t + 1, which keeps the callers' loops moving.
  i32 e = t + 1;
  while (e < p.triangle_count && p.triangle_materials[e] == m) ++e;
  return e;
}

i32 PlaneDrawCall::run_start(i32 g) const {
  if (g <= 0) return 0;
  // A run begins where the one before it ends: with run ends 4 and 9, run 1 starts at entry 4.
  if (p.material_run_ends && in_tables(u32(g - 1))) return p.material_run_ends[g - 1];
  // Ungrouped: where the material's first entry stands.
  for (i32 t = 0; t < p.triangle_count; ++t)
    if (p.triangle_materials[t] == u32(g)) return t;
  // A material without entries gives the entry count, one past the last valid index, which the
  // caller must test before reading an entry.
  return p.triangle_count;
}

// Both bounds are inclusive. The table holds pairs, so material 3 reads slots 6 and 7; without a
// table the range is the whole vertex array.
void PlaneDrawCall::vertex_range(u32 m, i32& lo, i32& hi) const {
  lo = 0;
  hi = p.vertex_count - 1;
  if (p.material_vertex_ranges && in_tables(m)) {
    lo = p.material_vertex_ranges[m * 2];
    hi = p.material_vertex_ranges[m * 2 + 1];
  }
}

bool PlaneDrawCall::pass_ok(const PlaneMaterial& m, int blend_pass) {
  return m.pass == u32(blend_pass) || (blend_pass == 3 && m.joins_pass3());
}

// A null array or an index past the plane's materials yields one shared default, built on first
// need. The reference is good only while this call object lives, as the destructor releases it.
PlaneMaterial& PlaneDrawCall::material(PlaneMaterial* array, u32 m) {
  if (array && m < u32(p.material_count)) return array[m];
  if (!defaults_ready) {
    defaults.init();
    defaults_ready = true;
  }
  return defaults;
}

// ---------------------------------------------------------------------------
// Run set-up

void PlaneDrawCall::send_material(const PlaneMaterial& m) {
  D3DMATERIAL9 dm;
  m.to_d3d_material(&dm);
  sys3d.device->SetMaterial(&dm);
}

// Empty stages are set to null as well, so no texture of the previous run stays bound.
void PlaneDrawCall::set_textures(const PlaneMaterial& m) {
  for (u32 s = 0; s < PlaneMaterial::kStages; ++s)
    sys3d.set_texture(s, m.textures[s] ? m.textures[s]->base_texture : nullptr);
}

void PlaneDrawCall::request_state(const PlaneMaterial& m, u32 base_options) {
  Sys3D& d = sys3d;
  d.set_blend_mode(m.effect);
  d.set_stage_mode(m.shade_mode);
  // The low 16 bits are read as signed, so 0xFFFF arrives as -1.
  d.set_tex_control(i32(i16(m.tex_effect_id)));
  d.set_filter_preset(m.effect_arg);
  // Without the plane's colour switch the last tint stays pending.
  if (p.flags & Plane::kFlagBit4) {
    const ColorRGBA c = p.color, t = m.tint;
    // Each channel is a product scaled back to 0..255: 128 with 128 gives 16384 / 255 = 64, and
    // 255 leaves the other factor unchanged.
    d.set_material_color(ColorRGBA(u8(c.r * t.r / 255), u8(c.g * t.g / 255), u8(c.b * t.b / 255), u8(c.a * t.a / 255)));
  }
  d.set_material_flags(d.filter_material_flags(base_options | m.environment_option(data.environment_mapping)));
  d.set_draw_options(i32(m.flags));
  d.set_pass_kind(data.target_pass);
  d.set_object_specular((p.flags2 & Plane::kFlags2LightMap) && (m.mat_flags & PlaneMaterial::kMatFlagLightMap));
}

void PlaneDrawCall::set_scattering_distance(const PlaneMaterial& m) {
  VertexShaderBuilder* b = sys3d.vertex_shaders;
  if (!b) return;
  // Shade mode 33 scales with the view's far distance, so 5000 gives 2.5; other modes use 1.
  const float v = m.shade_mode == 33 ? data.far_distance / 2000.0f : 1.0f;
  ScatteringParams* s = b->scattering_params();
  if (s->distance_scale == v) return;
  s->distance_scale = v;
  // The scattering constants carry the scale: they are sent again.
  b->dirty |= VertexShaderBuilder::kDirtyScattering;
}

void PlaneDrawCall::step_effects(PlaneMaterial& own, bool clock_rule) {
  // The top byte must be 1 and the low 16 bits must name an effect: 0x01020005 is variant 2 of
  // effect 5, while 0x01020000 names none.
  if ((own.shade_mode & 0xFF000000u) != 0x01000000u || (own.shade_mode & 0xFFFF) == 0) return;
  const u32 clock = gfx_shell_seam().last_ms();
  // The clock rule computes the frame from the time itself; the elapsed rule moves on from the
  // frame shown once its duration has passed.
  if (clock_rule)
    step_effect_frames_clock(own, p.surface_mode, clock);
  else
    step_effect_frames_elapsed(own, p.surface_mode, clock);
  // For surface mode 2 the plane's centre is also moved into camera space and stored with its y
  // negated.
  if (p.surface_mode == 2) {
    Matrix4 camera;
    seam.camera_matrix(view, camera);
    Vector3 c(p.center[0], p.center[1], p.center[2]);
    point_transform(c, camera);
    sys3d.water_point[0] = c.x;
    sys3d.water_point[1] = -c.y;
    sys3d.water_point[2] = c.z;
  }
}

// A result of -1 means no reflection, and begin_reflection() and end_reflection() then do nothing.
// The index test here is what lets them read texture_matrices without one.
i32 PlaneDrawCall::reflection_stage(const PlaneMaterial& m, u32 index) const {
  const u8 mode = game_config.water_detail;
  if ((mode != 2 && mode != 3) || !(m.reflection_level > 0) || !p.material_tags) return -1;
  if (index >= u32(p.material_count)) return -1;
  const i32 s = p.material_tags[index];
  return s < 0 ? -1 : s;
}

void PlaneDrawCall::begin_reflection(i32 stage, u32 index) {
  if (stage < 0) return;
  // Direct3D 9 has texture matrices for stages 0 to 7 only.
  if (stage <= 7) set_transform(D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0 + stage), p.texture_matrices[index]);
  sys3d.request_transform_flags(u32(stage), kProjectedCount4);
  // The low bits keep the coordinate set and the high bit selects camera-space positions: stage 2
  // sends 0x20002.
  sys3d.set_texcoord_index(u32(stage), u32(stage) | kTexCoordCameraPosition);
}

// Must follow the draw, or the next run using this stage would get projected camera positions in
// place of its own coordinates.
void PlaneDrawCall::end_reflection(i32 stage) {
  if (stage < 0) return;
  if (stage <= 7) set_transform(D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0 + stage), identity_matrix);
  sys3d.request_transform_flags(u32(stage), 0);
  sys3d.set_texcoord_index(u32(stage), u32(stage));
}

void PlaneDrawCall::apply_fog() {
  // These are the applied flags, so apply_material() has to run first. Flags 0x2802 hold both fog
  // bits and the shadow caster bit, and fog goes off.
  const u32 o = sys3d.applied.flags;
  const bool fogged = (o & kFogBits) || fog_texture_option(o);
  if (fogged && !(o & kShadowCasterOption))
    seam.apply_fog(view, sys3d.get_caps_word());
  else
    seam.disable_fog(view);
}

void PlaneDrawCall::upload_bones() {
  if (p.vertex_format == 7) p.upload_bone_matrices();
}

void PlaneDrawCall::blend_constants() {
  VertexShaderBuilder* b = sys3d.vertex_shaders;
  if (p.vertex_format != 8 || !b || !(data.shadow_map_pass || data.shadow_receive_pass)) return;
  for (u32 k = 0; k < 2; ++k) {
    // A plane of one node blends with the identity.
    const Matrix4& world = p.bones && k < p.node_count ? p.bones[k].world_matrix() : identity_matrix;
    Matrix4 t;
    // The transposed copy is what goes to the shader; the bone's own matrix stays as it is.
    matrix_transpose(t, world);
    b->set_constant(nullptr, VSC_VERTEX_BLEND_MATRIX_0 + k, 0, 3, &t);
  }
}

// Entries run from t up to but not including end, while vertices lo to hi are inclusive. With t =
// 10, end = 14, lo = 20 and hi = 49 the device gets start index 30, 4 triangles and 30 vertices.
void PlaneDrawCall::draw(i32 t, i32 end, i32 lo, i32 hi) {
  if (end <= t) return;
  Sys3D& d = sys3d;
  if (!from_memory()) {
    d.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, UINT(lo), UINT(hi - lo + 1), UINT(3 * t), UINT(end - t));
    d.add_stat(0, u32(end - t));
    return;
  }
  if (!p.mixed_primitives) {
    d.draw_indexed_primitive(Plane::kTriangleList, u32(3 * t), u32(end - t));
    return;
  }
  // Stretches of one primitive kind.
  for (i32 i = t; i < end;) {
    const u32 kind = Plane::primitive_type(p.triangles, i);
    i32 j = i + 1;
    while (j < end && Plane::primitive_type(p.triangles, j) == kind) ++j;
    if (kind == Plane::kPointList) {
      // Points whose vertices follow each other go in one call.
      for (i32 a = i; a < j;) {
        // A point uses the first of its entry's three indices: 5 6 7 9 becomes one call for three
        // points from 5 and another for one point at 9.
        i32 b = a + 1;
        while (b < j && p.triangles[size_t(b) * 3] == p.triangles[size_t(b - 1) * 3] + 1) ++b;
        d.draw_primitive(Plane::kPointList, p.triangles[size_t(a) * 3], u32(b - a));
        a = b;
      }
    } else if (kind == Plane::kLineList) {
      // An entry takes three index slots but a line reads two, so neighbouring lines cannot share
      // one call.
      for (i32 e = i; e < j; ++e) d.draw_indexed_primitive(Plane::kLineList, u32(3 * e), 1);
    } else {
      d.draw_indexed_primitive(Plane::kTriangleList, u32(3 * i), u32(j - i));
    }
    i = j;
  }
}

// look supplies the material state and own the textures and effect frames; they differ only under
// an override. The order is fixed: requests first, then apply_material(), then the fog that reads
// the applied flags, then the draw, and last the reflection reset.
void PlaneDrawCall::full_run(const PlaneMaterial& look, PlaneMaterial& own, u32 index, i32 tex_tran_pass,
                             u32 base_options, const RunStyle& style, i32 t, i32 end, i32 lo, i32 hi) {
  send_material(look);
  set_textures(own);
  request_state(look, base_options);
  p.apply_tex_tran(tex_tran_pass);
  if (style.scattering) set_scattering_distance(look);
  // A stepped frame is bound from the next draw on.
  step_effects(own, style.clock_rule);
  const i32 stage = reflection_stage(look, index);
  begin_reflection(stage, index);
  sys3d.apply_material();
  bool setup = true;
  if (style.setup) {
    // If applying the material changed the vertex shader since the entry began, fog and bones must
    // be sent again even though the caller asked for no set-up. Without a setup pointer they are
    // sent for each run.
    if (sys3d.applied_vs_id != style.shader_at_call) *style.setup = 1;
    setup = *style.setup != 0;
  }
  if (style.reflection_again && stage >= 0) {
    // The stage set-up may have replaced the coordinate states.
    if (stage <= 7) set_transform(D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0 + stage), p.texture_matrices[index]);
    sys3d.set_texcoord_index(u32(stage), u32(stage) | kTexCoordCameraPosition);
  }
  if (setup) apply_fog();
  seam.apply_clip_planes(view);
  if (setup) upload_bones();
  blend_constants();
  draw(t, end, lo, hi);
  end_reflection(stage);
}

// ---------------------------------------------------------------------------
// The whole-plane path

void Plane::render(View3D* view, int blend_pass, int, PlaneMaterial** material_array) {
  if (blend_pass == 2 && opaque_state == 1) return;
  if (!uses_pass(blend_pass) || !sys3d.device) return;
  PlaneDrawCall call(*this, view);
  if (flags2 & kFlags2SecondPass) call.seam.add_second_pass_plane(view);
  if (!call.shadow_gate()) return;
  call.drop_strips();
  if (Plane* sub = call.lod_plane()) {
    // The null array makes the detail plane draw with its own materials, since the caller's array
    // belongs to this plane.
    sub->render(view, blend_pass, 0, nullptr);
    return;
  }
  update_hardware_buffers();
  call.tangents(blend_pass);
  PlaneMaterial* array = material_array ? *material_array : materials;
  call.borrow_geometry();
  call.set_world(true, true);
  if (call.bind_geometry()) {
    call.stencil_reference();
    const u32 base = render_options(call.data) | call.data.render_options;
    const PlaneDrawCall::RunStyle style;
    // Walks run by run. A run whose material belongs to another pass is stepped over but still
    // moves t on.
    for (i32 t = 0; t < triangle_count;) {
      const u32 m = triangle_materials[t];
      const i32 end = call.run_end(t, m);
      i32 lo, hi;
      call.vertex_range(m, lo, hi);
      PlaneMaterial& mat = call.material(array, m);
      if (PlaneDrawCall::pass_ok(mat, blend_pass)) call.full_run(mat, mat, m, i32(m), base, style, t, end, lo, hi);
      t = end;
    }
  }
  if (bones && owner_kind == 6) call.restore_view_matrices();
}

// Draws the first copies out of of equal copies packed into each run, without choosing a detail
// plane.
void Plane::render_copies(View3D* view, int blend_pass, i32 copies, i32 of) {
  if (blend_pass == 2 && opaque_state == 1) return;
  if (!uses_pass(blend_pass) || !sys3d.device || copies <= 0 || of <= 0) return;
  PlaneDrawCall call(*this, view);
  if (flags2 & kFlags2SecondPass) call.seam.add_second_pass_plane(view);
  if (!call.shadow_gate()) return;
  call.drop_strips();
  update_hardware_buffers();
  call.set_world(true, true);
  if (!call.bind_geometry()) return;
  call.stencil_reference();
  const u32 base = render_options(call.data) | call.data.render_options;
  const PlaneDrawCall::RunStyle style;
  for (i32 t = 0; t < triangle_count;) {
    const u32 m = triangle_materials[t];
    const i32 end = call.run_end(t, m);
    // A run holds the copies one after another, each the same length.
    const i32 drawn = t + i32(i64(end - t) * copies / of);
    i32 lo, hi;
    call.vertex_range(m, lo, hi);
    if (hi > vertex_count - 1) hi = vertex_count - 1;
    PlaneMaterial& mat = call.material(materials, m);
    if (PlaneDrawCall::pass_ok(mat, blend_pass)) call.full_run(mat, mat, m, i32(m), base, style, t, drawn, lo, hi);
    // Moves to the run's full end, past the copies left out.
    t = end;
  }
}
