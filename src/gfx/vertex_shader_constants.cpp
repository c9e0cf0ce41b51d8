/*
 * Decides what goes into the registers of a linked vertex shader and writes it to the device. A
 * table gives each constant its register kind and size, and the register map of a shader entry
 * gives its place, so a value the shader does not use is dropped in the one low-level writer. A
 * run goes through apply_constants, which calls the group writers in turn: material, transforms
 * and shadows, scattering, dot3, lights, fog and blend matrices. They share the dirty bits, which
 * let an unchanged group be skipped while the same shader stays in use. The table has to be sized
 * for the device before constants are sent, because the writer cuts to its counts.
 */
#include "gfx/vertex_shader_constants.h"

#include <array>

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "core/game_config.h"
#include "core/err.h"
#include "gfx/color_rgba.h"
#include "gfx/matrix4.h"
#include "gfx/sys3d.h"
#include "gfx/vertex_shader_builder.h"
#include "platform/math/mtk.h"

namespace {
// The columns are id, name in the shader source, register kind and register count. Lookups index
// the table by id and do not search the first column, so a row must stand at the position of its
// id. Kind 2 goes to the integer registers and kind 3 to the float registers. The 120 registers of
// the bone palette hold 40 bones of three registers.
constexpr VertexShaderConstant kFull[VSC_COUNT] = {
    {0, "constant_values", 3, 1},
    {1, "worldviewproj", 3, 4},
    {2, "worldviewprojLight", 3, 4},
    {3, "world", 3, 3},
    {4, "model_to_world", 3, 3},
    {5, "eye", 3, 1},
    {6, "material_ambient", 3, 1},
    {7, "material_diffuse", 3, 1},
    {8, "worldview", 3, 3},
    {9, "worldviewit", 3, 3},
    {10, "material_specular", 3, 1},
    {11, "material_emissive", 3, 1},
    {12, "material_specular_power", 3, 1},
    {13, "hardware_bone_matrix", 3, 120},
    {14, "vertex_blend_matrix_0", 3, 3},
    {15, "vertex_blend_matrix_1", 3, 3},
    {16, "account_point_light", 2, 1},
    {17, "account_directional_light", 2, 1},
    {18, "account_spot_light", 2, 1},
    {19, "fog_constant", 3, 1},
    {20, "ambient_light_color", 3, 1},
    {21, "point_light_position", 3, 8},
    {22, "point_light_attenuation", 3, 8},
    {23, "point_light_ambient", 3, 8},
    {24, "point_light_diffuse", 3, 8},
    {25, "point_light_specular", 3, 8},
    {26, "directional_light_direction", 3, 4},
    {27, "directional_light_ambient", 3, 4},
    {28, "directional_light_diffuse", 3, 4},
    {29, "directional_light_specular", 3, 4},
    {30, "spot_light_position", 3, 2},
    {31, "spot_light_direction", 3, 2},
    {32, "spot_light_attenuation", 3, 2},
    {33, "spot_light_ambient", 3, 2},
    {34, "spot_light_diffuse", 3, 2},
    {35, "spot_light_specular", 3, 2},
    {36, "spot_light_falloff", 3, 2},
    {37, "dot3_light_direction", 3, 2},
    {38, "dot3_light_diffuse", 3, 2},
    {39, "shadow_map_directional_light_diffuse", 3, 4},
    {40, "shadow_map_directional_light_specular", 3, 4},
    {41, "shadow_map_directional_light_direction", 3, 4},
    {42, "sun_direction", 3, 1},
    {43, "sun_color", 3, 1},
    {44, "f_hg", 3, 1},
    {45, "beta1_plus_beta2", 3, 1},
    {46, "one_over_beta1_plus_beta2", 3, 1},
    {47, "beta_dash_1", 3, 1},
    {48, "beta_dash_2", 3, 1},
    {49, "terrain_reflectance", 3, 1},
    {50, "term_multpliers", 3, 1},
    {51, "texture_coordinate_transformation1_1", 3, 1},
    {52, "texture_coordinate_transformation1_2", 3, 1},
    {53, "texture_transform_0", 3, 4},
    {54, "texture_transform_1", 3, 4},
    {55, "texture_transform_2", 3, 4},
    {56, "texture_transform_3", 3, 4},
    {57, "texture_transform_4", 3, 4},
    {58, "texture_transform_5", 3, 4},
    {59, "texture_transform_6", 3, 4},
    {60, "texture_transform_7", 3, 4},
    {61, "clip_plane", 3, 1},
    {62, "scattering_fog_constant", 3, 1},
    {63, "cube_mapping_texture_transformation", 3, 3},
    {64, "constant_values2", 3, 1},
    {65, "shadow_slope_bias", 3, 1},
};
}  // namespace

// The live table starts full-size; the builder shrinks it for version-1 devices.
std::array<VertexShaderConstant, VSC_COUNT> vertex_shader_constants = std::to_array(kFull);

// Sets the counts that depend on the shader version. Other constants keep their full size, the
// dot3 and shadow map lights included. Counts for later versions come from kFull and not from the
// live table, so a second call can also enlarge what an earlier one had cut.
void size_vertex_shader_constants(u32 vs_major, u32 bones) {
  // The loop relies on the point, directional and spot light ids forming one unbroken range; a
  // constant inserted between them would be cut to one register too.
  for (u32 id = VSC_POINT_LIGHT_POSITION; id <= VSC_SPOT_LIGHT_FALLOFF; ++id)
    vertex_shader_constants[id].count = vs_major == 1 ? 1 : kFull[id].count;
  // A bone takes three registers: a version 1 device with 20 bones gets a palette of 60.
  vertex_shader_constants[VSC_HARDWARE_BONE_MATRIX].count =
      vs_major == 1 ? u16(bones * 3) : kFull[VSC_HARDWARE_BONE_MATRIX].count;
}

// ---- the builder's constant writers ----

namespace {

// These formats use an identity world matrix in the transform and shadow constants and are the
// ones that get the clip plane constant. Format 8 also takes the two blend matrices.
bool skinned(const VertexShaderEntry* e) { return e->format->id == 7 || e->format->id == 8; }

// Returns a turned copy, so the owner's matrices stay as they are. Its rows are the columns of the
// source: three of them carry a whole affine matrix, translation in the w parts, while a
// projection needs the fourth.
D3DMATRIX transposed(const D3DMATRIX& m) {
  D3DMATRIX t;
  matrix_transpose(t, m);
  return t;
}

}  // namespace

// Compares instead of subtracting, since a difference such as 0.25 would become 0 as an int and
// count as a tie.
int compare_light_key_ascending(const void* a, const void* b) {
  const float x = static_cast<const LightKey*>(a)->key, y = static_cast<const LightKey*>(b)->key;
  return x < y ? -1 : x > y ? 1 : 0;
}

int compare_light_key_descending(const void* a, const void* b) { return compare_light_key_ascending(b, a); }

// All constant writes of this file end here. The registers belong to the device and not to the
// shader, so the entry must be the one drawn next. An absent constant, a bad range or a missing
// device makes the call do nothing, which lets callers send without asking first.
void VertexShaderBuilder::set_constant(VertexShaderEntry* entry, u32 id, i32 first, i32 n, const void* data) {
  if (!entry) entry = current;
  if (!entry || id >= VSC_COUNT || first < 0 || n <= 0 || !owner.device) return;
  const VertexShaderConstant& c = vertex_shader_constants[id];
  const i32 r = entry->registers[id];
  if (r == -1 || first >= i32(c.count)) return;
  // With a count of 4, first 3 and n 2 the write is cut to one register, so it cannot run into the
  // constant placed behind this one.
  if (first + n > i32(c.count)) n = i32(c.count) - first;
  const UINT start = UINT(r + first);
  IDirect3DDevice9* d = owner.device;
  switch (c.kind) {
    case 1:
      d->SetVertexShaderConstantB(start, static_cast<const BOOL*>(data), UINT(n));
      break;
    case 2:
      d->SetVertexShaderConstantI(start, static_cast<const int*>(data), UINT(n));
      break;
    default:
      d->SetVertexShaderConstantF(start, static_cast<const float*>(data), UINT(n));
      break;
  }
}

void VertexShaderBuilder::send(VertexShaderEntry* entry, u32 id, i32 first, float x, float y, float z, float w) {
  const float v[4] = {x, y, z, w};
  set_constant(entry, id, first, 1, v);
}

// The first `rows` rows of an already transposed matrix.
void VertexShaderBuilder::send_matrix(VertexShaderEntry* entry, u32 id, const D3DMATRIX& t, i32 rows) {
  set_constant(entry, id, 0, rows, &t.m[0][0]);
}

// Run this after the render states, material, transforms and lights of the run are set, because
// several groups are read back from the owner or the device here.
void VertexShaderBuilder::apply_constants(VertexShaderEntry* entry) {
  if (!entry) return;
  // Another shader keeps its constants in other registers: what the clean
  // groups sent before is not where this one reads.
  if (entry->serial != constants_for_) {
    constants_for_ = entry->serial;
    // Point lights need no bit in this list: their values are sent whenever lights are gathered.
    dirty |= kDirtyScattering | kDirtyAmbient | kDirtyDirectional | kDirtyView | kDirtyWorld | kDirtyFog;
  }
  const u8 f = entry->format->id;
  if (skinned(entry)) set_clip_plane_constant(entry);
  switch (entry->shade_mode) {
    case 9:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
    case 46:
    case 47:
    case 48:
    case 49:
    case 50:
    case 55: {
      // Used as three dot products, these rows turn (x, y, z) into (y, -z, -x).
      const float rows[12] = {0, 1, 0, 0, 0, 0, -1, 0, -1, 0, 0, 0};
      set_constant(entry, VSC_CUBE_MAPPING_TEXTURE_TRANSFORMATION, 0, 3, rows);
      break;
    }
    default:
      break;
  }
  set_material_constants(entry);
  set_transform_constants(entry);
  if (entry->options & (VSF_SCATTERING | VSF_SCATTERING_FOG)) set_scattering_constants(entry);
  if (f == 5) set_dot3_constants(entry);
  if (entry->lighting) set_light_constants(entry);
  // The bit is cleared only when the values were sent, so a run without fog leaves it set for a
  // later one.
  if ((entry->options & (VSF_FOG_VERTEX | VSF_SCATTERING_FOG)) && (dirty & kDirtyFog)) {
    // The render state holds the bits of a float in an integer word, so they are reinterpreted and
    // not converted.
    const float s = std::bit_cast<float>(u32(render_state(D3DRS_FOGSTART)));
    const float e = std::bit_cast<float>(u32(render_state(D3DRS_FOGEND)));
    // The last two values give the fog share as distance * z + w. With start 10 and end 110 they
    // are 0.01 and -0.1, so a distance of 60 gives 0.5.
    send(entry, VSC_FOG_CONSTANT, 0, s, e, 1 / (e - s), -s / (e - s));
    dirty &= ~kDirtyFog;
  }
  if (f == 8 && !(entry->options & (VSF_RENDER_SHADOW_MAP | VSF_APPLY_SHADOW_MAP))) set_blend_matrices(entry);
  // These bits go last because the light constants, sent after the transforms, still test the view
  // bit.
  dirty &= ~(kDirtyView | kDirtyProjection | kDirtyWorld);
}

// Has no dirty bit: the material is read back from the device and sent for every run.
void VertexShaderBuilder::set_material_constants(VertexShaderEntry* entry) {
  send(entry, VSC_CONSTANT_VALUES, 0, 0.0f, 0.5f, 1.0f, std::bit_cast<float>(0x3FB8AA3Bu));
  send(entry, VSC_CONSTANT_VALUES2, 0, 2.0f, 0, 0, 0);
  D3DMATERIAL9 m{};
  if (owner.device) owner.device->GetMaterial(&m);
  auto color = [&](u32 id, const D3DCOLORVALUE& c) { send(entry, id, 0, c.r, c.g, c.b, c.a); };
  color(VSC_MATERIAL_AMBIENT, m.Ambient);
  color(VSC_MATERIAL_DIFFUSE, m.Diffuse);
  color(VSC_MATERIAL_SPECULAR, m.Specular);
  color(VSC_MATERIAL_EMISSIVE, m.Emissive);
  // The power fills all four components, so the shader may read it from any of them.
  send(entry, VSC_MATERIAL_SPECULAR_POWER, 0, m.Power, m.Power, m.Power, m.Power);
}

// Matrices follow the row vector order, world * view * projection, and most are transposed on
// their way out so that a register holds one column.
void VertexShaderBuilder::set_transform_constants(VertexShaderEntry* entry) {
  const D3DMATRIX& v = owner.view_matrix;
  if (dirty & kDirtyWorld) {
    // Skinned and blended vertices arrive in world space.
    const D3DMATRIX w = skinned(entry) ? D3DMATRIX(identity_matrix) : owner.world_cache;
    D3DMATRIX wv = v, wvp, wvi = identity_matrix;  // identity when it has no inverse
    if (!skinned(entry)) matrix_multiply(wv, w, v);
    matrix_multiply(wvp, wv, owner.projection_matrix);
    matrix_inverse(wvi, wv);
    send_matrix(entry, VSC_WORLDVIEWPROJ, transposed(wvp), 4);
    send_matrix(entry, VSC_WORLDVIEW, transposed(wv), 3);
    send_matrix(entry, VSC_WORLD, transposed(w), 3);
    // Unlike the world constant above, this one carries the object's matrix for skinned runs too.
    send_matrix(entry, VSC_MODEL_TO_WORLD, transposed(owner.object_world), 3);
    send_matrix(entry, VSC_WORLDVIEWIT, transposed(wvi), 3);
  }
  if (dirty & kDirtyView) {
    // The inverse of the view places the camera in the world, so its translation is the eye point:
    // a view that only moves by (0, 0, 5) gives (0, 0, -5).
    D3DMATRIX camera = identity_matrix;
    matrix_inverse(camera, v);
    D3DVECTOR eye;
    matrix_get_translation(eye, camera);
    send(entry, VSC_EYE, 0, eye.x, eye.y, eye.z, 1);
  }
  for (u32 s = 0; s < 8; ++s) {
    // A stage without a transform sends identity, so no matrix of an earlier run stays in its
    // registers.
    D3DMATRIX m = identity_matrix;
    const u32 flags = owner.stage_states[s].value[StageStateBlock::kTransformFlags];
    if (flags != 0 && flags != 0xFFFFFFFFu && owner.device) {
      owner.device->GetTransform(D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0 + s), &m);
      // Texture matrices go out in the device's own row order, unlike those above; shade mode 54
      // is the one that gets them turned.
      if (entry->shade_mode == 54) matrix_transpose(m);
    }
    send_matrix(entry, VSC_TEXTURE_TRANSFORM_0 + s, m, 4);
  }
  // The shader computes every coordinate itself.
  for (u32 s = 0; s < 6; ++s) {
    owner.set_texcoord_index(s, s);
    owner.set_transform_flags(s, 0);
  }
  owner.mark_material_stages_changed();
  set_shadow_constants(entry);
}

// Sends nothing until the shadow view is ready. With both shadow options set, rendering the map
// wins, since that branch returns.
void VertexShaderBuilder::set_shadow_constants(VertexShaderEntry* entry) {
  const u32 o = entry->options;
  if (!shadow_view || !(o & (VSF_RENDER_SHADOW_MAP | VSF_APPLY_SHADOW_MAP)) || !shadow_view->ready) return;
  const D3DMATRIX b = skinned(entry) ? D3DMATRIX(identity_matrix) : owner.world_cache;
  auto light_matrix = [&](const ShaderLight& light) {
    D3DMATRIX m;
    matrix_multiply(m, b, light.shadow_view);
    matrix_multiply(m, light.shadow_projection);
    send_matrix(entry, VSC_WORLDVIEWPROJLIGHT, transposed(m), 4);
  };
  auto direction = [&](const D3DLIGHT9& l) {
    send(entry, VSC_SHADOW_MAP_DIRECTIONAL_LIGHT_DIRECTION, 0, l.Direction.x, l.Direction.y, l.Direction.z, 0);
  };
  const std::vector<ShaderLight>& lights = shadow_view->lights;
  if (o & VSF_RENDER_SHADOW_MAP) {
    if (lights.empty()) return;
    // The first light marked as rendering its shadow is taken; when none is marked, the last of
    // the list stands in.
    const ShaderLight* light = &lights.back();
    for (const ShaderLight& l : lights) {
      if (l.renders_shadow) {
        light = &l;
        break;
      }
    }
    light_matrix(*light);
    const D3DMATRIX& lp = light->shadow_projection;
    const u32 width = light->shadow_map_width;
    // For an orthographic projection 2 / _11 is the width it covers. Divided by the map width it
    // is the size of one texel, and _33 turns that into depth. With _11 = 0.02, 1000 texels and
    // _33 = 0.01: 100 units, 0.1 per texel, bias 0.001. A width of 0 gives no bias instead of a
    // division by zero.
    const float bias = width ? (2 / lp._11) / float(width) * lp._33 : 0.0f;
    send(entry, VSC_SHADOW_SLOPE_BIAS, 0, bias, bias, 0.001f, 0);
    direction(light->record);
    return;
  }
  // Each light writes the first register of the same constants, so with several casting lights the
  // values of the last one stay.
  for (const ShaderLight& light : lights) {
    if (!light.casts_shadow || light.skip_shadow) continue;
    light_matrix(light);
    const D3DCOLORVALUE& d = light.record.Diffuse;
    const D3DCOLORVALUE& s = light.record.Specular;
    send(entry, VSC_SHADOW_MAP_DIRECTIONAL_LIGHT_DIFFUSE, 0, d.r, d.g, d.b, d.a);
    send(entry, VSC_SHADOW_MAP_DIRECTIONAL_LIGHT_SPECULAR, 0, s.r, s.g, s.b, s.a);
    direction(light.record);
  }
}

// Gathers the owner's lights, orders them and sends them with their counts. Prelit formats and
// runs with lighting off skip all that and get the ambient colour alone.
void VertexShaderBuilder::set_light_constants(VertexShaderEntry* entry) {
  const bool gather = !entry->format->prelit && owner.render_states.value[RenderStateBlock::kLighting] != 0;
  if (gather) {
    D3DVECTOR object, z;
    matrix_get_translation(object, owner.world_cache);
    matrix_get_z_axis(z, owner.view_matrix);
    LightKey points[Sys3D::kMaxLights], directionals[Sys3D::kMaxLights];
    int np = 0, nd = 0;
    for (u32 i = 0; i < owner.lights_in_use && i < Sys3D::kMaxLights; ++i) {
      D3DLIGHT9 l;
      if (!slot_light(i, l)) continue;
      if (l.Type == D3DLIGHT_POINT) {
        const D3DVECTOR d{object.x - l.Position.x, object.y - l.Position.y, object.z - l.Position.z};
        // The squared distance gives the same order as the distance and saves the root.
        points[np++] = {i32(i), length_sq(d)};
      } else if (l.Type == D3DLIGHT_DIRECTIONAL && (dirty & (kDirtyDirectional | kDirtyView))) {
        directionals[nd++] = {i32(i), dot_product(l.Direction, z)};
      }
    }
    // Nearest first decides who survives when the shader has room for fewer. Keys 25, 4 and 81
    // become 4, 25, 81, and on a version 1 device only the light with key 4 is kept.
    if (np > 1) std::qsort(points, size_t(np), sizeof *points, compare_light_key_ascending);
    if (nd > 1 && (dirty & kDirtyDirectional))
      std::qsort(directionals, size_t(nd), sizeof *directionals, compare_light_key_descending);

    // The loop needs no limit of its own, because set_constant drops a register index past the
    // constant's count. The order depends on the object's position, so the values are sent for
    // each run.
    for (int k = 0; k < np; ++k) {
      D3DLIGHT9 l;
      slot_light(u32(points[k].slot), l);
      send(entry, VSC_POINT_LIGHT_POSITION, k, l.Position.x, l.Position.y, l.Position.z, 1);
      send(entry, VSC_POINT_LIGHT_ATTENUATION, k, l.Attenuation0, l.Attenuation1, l.Attenuation2, l.Range);
      send(entry, VSC_POINT_LIGHT_DIFFUSE, k, l.Diffuse.r, l.Diffuse.g, l.Diffuse.b, l.Diffuse.a);
      send(entry, VSC_POINT_LIGHT_SPECULAR, k, l.Specular.r, l.Specular.g, l.Specular.b, l.Specular.a);
    }
    // With the dot3 option the dot3 light's diffuse share reaches the
    // surface through the bump stages instead.
    const bool dot3_share =
        game_config.shader_switch1 && (entry->options & VSF_DOT3) && entry->format->id == 5 && dot3_light_index != -1;
    for (int k = 0; k < nd; ++k) {
      D3DLIGHT9 l;
      slot_light(u32(directionals[k].slot), l);
      // Only the local copy is darkened: the owner's record keeps its colour, and the light's
      // specular part is still sent.
      if (dot3_share && directionals[k].slot == dot3_light_index) l.Diffuse.r = l.Diffuse.g = l.Diffuse.b = 0;
      send(entry, VSC_DIRECTIONAL_LIGHT_DIRECTION, k, l.Direction.x, l.Direction.y, l.Direction.z, 0);
      send(entry, VSC_DIRECTIONAL_LIGHT_DIFFUSE, k, l.Diffuse.r, l.Diffuse.g, l.Diffuse.b, l.Diffuse.a);
      send(entry, VSC_DIRECTIONAL_LIGHT_SPECULAR, k, l.Specular.r, l.Specular.g, l.Specular.b, l.Specular.a);
    }
    auto account = [&](u32 id, int lights, u32 capacity_id) {
      // An integer register for a shader loop holds the number of rounds, the start index and the
      // step. Eleven point lights with room for 8 give {8, 0, 1, 0}, so the loop stays within the
      // registers that were filled.
      const int loop[4] = {std::min(lights, int(vertex_shader_constants[capacity_id].count)), 0, 1, 0};
      set_constant(entry, id, 0, 1, loop);
    };
    account(VSC_ACCOUNT_POINT_LIGHT, np, VSC_POINT_LIGHT_POSITION);
    // Without the bit the directional lights may not have been gathered, and sending nd = 0 would
    // switch off lights whose values are still in the registers.
    if (dirty & kDirtyDirectional) account(VSC_ACCOUNT_DIRECTIONAL_LIGHT, nd, VSC_DIRECTIONAL_LIGHT_DIRECTION);
    // Spot lights are not gathered above, so their loop is told to run zero times.
    account(VSC_ACCOUNT_SPOT_LIGHT, 0, VSC_SPOT_LIGHT_POSITION);
    // Clears the attenuation and range an earlier run may have left in the first point light.
    if (np == 0) send(entry, VSC_POINT_LIGHT_ATTENUATION, 0, 0, 0, 0, 0);
  }
  if (dirty & kDirtyAmbient) {
    ColorRGBA ambient;
    ambient.set_value(u32(render_state(D3DRS_AMBIENT)));
    float c[4];
    ambient.to_float4(c);
    send(entry, VSC_AMBIENT_LIGHT_COLOR, 0, c[0], c[1], c[2], 0);
  }
  dirty &= ~(kDirtyAmbient | kDirtyDirectional | kDirtySpot | kDirtyPoint);
}

// The dot3 light of the shadow view comes before the one chosen by index. With neither, the
// registers keep what they held.
void VertexShaderBuilder::set_dot3_constants(VertexShaderEntry* entry) {
  D3DLIGHT9 l;
  const D3DLIGHT9* record = nullptr;
  if (shadow_view && shadow_view->has_dot3_light) record = &shadow_view->dot3_light;
  if (!record && dot3_light_index >= 0 && slot_light(u32(dot3_light_index), l)) record = &l;
  if (!record) {
    if (!dot3_message_shown) {
      dot3_message_shown = true;
      err.message("No Dot3 light assigned for dot3 vertex!");
    }
    return;
  }
  // The direction is negated to point from the surface towards the light: a light shining along
  // (0, -1, 0) is sent as (0, 1, 0).
  send(entry, VSC_DOT3_LIGHT_DIRECTION, 0, -record->Direction.x, -record->Direction.y, -record->Direction.z, 0);
  send(entry, VSC_DOT3_LIGHT_DIFFUSE, 0, record->Diffuse.r, record->Diffuse.g, record->Diffuse.b, 1.0f);
}

void VertexShaderBuilder::set_clip_plane_constant(VertexShaderEntry* entry) {
  // The constant is for devices that have pixel shaders but no user clip planes of their own. The
  // major version is in bits 8 to 15 of the version word, so 0xFFFF0200 gives 2.
  if (owner.caps.MaxUserClipPlanes != 0 || ((owner.caps.PixelShaderVersion >> 8) & 0xFF) == 0) return;
  const DWORD enabled = render_state(D3DRS_CLIPPLANEENABLE);
  float plane[4] = {0, 0, 0, 0};
  for (DWORD i = 0; i < 6; ++i)
    if (enabled & (1u << i)) {
      // Only the lowest enabled plane is used. With none enabled the zeros are sent, which
      // replaces a plane left from an earlier run.
      if (owner.device) owner.device->GetClipPlane(i, plane);
      break;
    }
  set_constant(entry, VSC_CLIP_PLANE, 0, 1, plane);
}

// The blend matrices of a blended mesh outside the shadow passes, where the
// drawing code loads them itself: the two world transforms it set.
void VertexShaderBuilder::set_blend_matrices(VertexShaderEntry* entry) {
  // Both matrices are read back from the device, so the drawing code must have set them before
  // apply_constants runs.
  if (!owner.device) return;
  D3DMATRIX m;
  owner.device->GetTransform(D3DTS_WORLD, &m);
  send_matrix(entry, VSC_VERTEX_BLEND_MATRIX_0, transposed(m), 3);
  owner.device->GetTransform(D3DTS_WORLD1, &m);
  send_matrix(entry, VSC_VERTEX_BLEND_MATRIX_1, transposed(m), 3);
}
