// The vertex shader builder: its life with the device, the shader cache and
// its key, fragment selection, declarations, the fragment library and the
// constant registers of a linked shader. The constant writers are in
// vertex_shader_constants.cpp, the scattering ones in scattering_params.cpp.
#include "gfx/vertex_shader_builder.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/game_config.h"
#include "core/err.h"
#include "core/res_lx.h"
#include "gfx/shader_include.h"
#include "gfx/sys3d.h"

namespace {

constexpr u32 kFvfPosition = 0x2;  // untransformed position
constexpr u32 kFvfPointSize = 0x20;
constexpr u32 kFvfDiffuse = 0x40;
constexpr u32 kFvfSpecular = 0x80;
constexpr u32 kGeneratedCoordinates = 0x70000;  // the camera-space generation bits

// 0 is D3DTTFF_DISABLE; all ones counts the same, so a stage with either value gets the plain
// coordinate fragment and not the transformed one.
bool untransformed(u32 flags) { return flags == 0 || flags == 0xFFFFFFFFu; }

// The shade modes that get the cube mapping block at the end of select_fragments: 14 to 18 and 55.
bool cube_mapped(u32 shade_mode) { return (shade_mode >= 14 && shade_mode <= 18) || shade_mode == 55; }

}  // namespace

// ---- life with the device ----

VertexShaderBuilder::VertexShaderBuilder(Sys3D& o) : owner(o) {
  // The caps word keeps the major version in bits 8 to 15: 0xFFFE0200 gives 2.
  const u32 major = (owner.caps.VertexShaderVersion >> 8) & 0xFF;
  u32 bones = 40;
  if (major == 1) {
    // What the palette may take after the 18 registers the other constants
    // of a skinned shader need.
    const u32 n = owner.caps.MaxVertexShaderConst;
    // A bone takes three registers, so 96 constants give (96 - 18) / 3 = 26 bones. The test for 18
    // keeps the unsigned subtraction from wrapping on a smaller count.
    bones = n >= 18 ? (n - 18) / 3 : 0;
    if (bones > 40) bones = 40;
  }
  // This has to run before the next line, which takes the bone limit back from the sized table.
  // load_fragments later compiles that limit into the fragments as MAX_BONE_COUNT, so table, limit
  // and shaders agree on the palette size.
  size_vertex_shader_constants(major, bones);
  owner.hardware_bone_limit = i32(vertex_shader_constants[VSC_HARDWARE_BONE_MATRIX].count / 3);
}

VertexShaderBuilder::~VertexShaderBuilder() { release_all(); }

// The builder owns the entries and holds one reference on each shader, declaration and the linker.
// Entry pointers handed out by get_shader are dead after this. Dropping the linker makes the next
// build load the fragment library again, and last_serial_ keeps counting, so serials are not
// reused afterwards.
void VertexShaderBuilder::release_all() {
  for (VertexShaderEntry* e : entries) {
    if (!e) continue;
    if (e->shader) e->shader->Release();
    if (e->declaration) e->declaration->Release();
    delete e;
  }
  entries.release();
  current = nullptr;
  if (linker) linker->Release();
  linker = nullptr;
}

// Leaves an empty cache that needs no further setup: the next get_shader finds nothing, and build
// reloads the fragments because the linker is null.
void VertexShaderBuilder::reset() { release_all(); }

// ---- the cache ----

bool VertexShaderBuilder::needs_shader(u8 format, u32, u32, u32, u32 options, const StageStateBlock*) const {
  // This option wins over all the others, even for format 7.
  if (options & VSF_NO_SHADER) return false;
  constexpr u32 kShaderBits = VSF_DOT3 | VSF_SCATTERING | VSF_SHADER | VSF_CEL_SHADE | VSF_SCATTERING_FOG |
                              VSF_FORCE_SPECULAR | VSF_RENDER_SHADOW_MAP | VSF_APPLY_SHADOW_MAP;
  // Format 7 asks for a shader with no option set; format 8 gets one only through the options. The
  // other parameters do not take part in the decision.
  return (options & kShaderBits) != 0 || fog_texture_option(options) != 0 || format == 7;
}

// Builds a key from the arguments and the eight stages, lets find complete it and look it up, and
// has build make what is missing. On a null result `current` stays as it was, except that a failed
// build changes nothing in the cache either. The returned entry belongs to the cache and lives
// until its slot is replaced or release_all runs.
VertexShaderEntry* VertexShaderBuilder::get_shader(u8 format, u32 effect, u32 shade_mode, u32 ambient_source,
                                                   u32 options, const StageStateBlock* stages) {
  // 255 is the device wrapper's "no format yet".
  if (format >= kVertexFormatCount || !stages) return nullptr;
  const VertexFormatInfo* info = vertex_format_info(i8(format));
  if (!needs_shader(format, effect, shade_mode, ambient_source, options, stages)) return nullptr;
  VertexShaderEntry key;
  key.format = info;
  key.options = options;
  // Compared by find, and read by select_fragments to choose the coordinate the fog texture
  // fragments write: 1 for the value 1, otherwise 2.
  key.fog_stage = owner.get_caps_word();
  key.shade_mode = shade_mode;
  key.ambient_source = ambient_source;
  for (int s = 0; s < 8; ++s) {
    key.texcoord_index[s] = stages[s].value[StageStateBlock::kTexCoordIndex];
    key.transform_flags[s] = stages[s].value[StageStateBlock::kTransformFlags];
  }
  // A positive result is a 1-based place. A negative one names an entry to replace: -3 becomes
  // slot 3 for build, which is entries[2]. 0 means no entry fits, and build appends.
  int r = find(&key);
  if (r <= 0) r = build(&key, -r);
  if (r == 0) return nullptr;
  current = entries[r - 1];
  return current;
}

bool VertexShaderBuilder::slot_light(u32 slot, D3DLIGHT9& out) const {
  if (slot >= Sys3D::kMaxLights || !owner.light_slots[slot] || !owner.device) return false;
  return SUCCEEDED(owner.device->GetLight(slot, &out));
}

// Gives 0 without a device. For the material source states 0 is D3DMCS_MATERIAL, so
// select_fragments then takes the material branches.
DWORD VertexShaderBuilder::render_state(D3DRENDERSTATETYPE state) const {
  DWORD v = 0;
  if (owner.device) owner.device->GetRenderState(state, &v);
  return v;
}

// Besides searching, this writes the lighting, specular, point, directional and spot flags into
// the key. build copies them, so it has to run after this on the same key. The result is a 1-based
// place, the negated place of an entry to replace, or 0.
int VertexShaderBuilder::find(VertexShaderEntry* key) {
  const u32 o = key->options;
  const u8 f = key->format->id;
  const u32 lighting_state = owner.render_states.value[RenderStateBlock::kLighting];
  bool lighting, specular;
  // The first matching case decides, so the order matters: scattering together with
  // VSF_FORCE_SPECULAR still gives no specular. Scattering and prelit formats ignore the lighting
  // render state.
  if ((o & VSF_SCATTERING) || key->format->prelit) {
    lighting = specular = false;
  } else if ((o & VSF_DOT3) && f == 5) {
    // Format 5 with DOT3 is lit even while the lighting state is off.
    lighting = true, specular = false;
  } else if (o & VSF_RENDER_SHADOW_MAP) {
    lighting = specular = false;
  } else if (o & VSF_FORCE_SPECULAR) {
    // Only specular is forced; lighting still follows the state. With lighting off the entry is
    // unlit, yet its specular flag still chooses the specular coordinate fragment.
    lighting = lighting_state != 0, specular = true;
  } else {
    lighting = lighting_state != 0;
    specular = owner.render_states.value[RenderStateBlock::kSpecularEnable] != 0;
  }
  bool point = false, directional = false, spot = false;
  if (lighting) {
    // Records only which types of light are present, not how many, so two point lights and one
    // give the same key. Slots without a light are passed over.
    for (u32 i = 0; i < owner.lights_in_use && i < Sys3D::kMaxLights; ++i) {
      D3DLIGHT9 l;
      if (!slot_light(i, l)) continue;
      if (l.Type == D3DLIGHT_POINT) point = true;
      if (l.Type == D3DLIGHT_SPOT) spot = true;
      if (l.Type == D3DLIGHT_DIRECTIONAL) directional = true;
    }
  }
  // Version 1 palettes leave no room for these.
  if ((f == 7 || f == 8) && ((owner.caps.VertexShaderVersion >> 8) & 0xFF) == 1) spot = specular = false;
  key->lighting = lighting, key->specular = specular;
  key->point = point, key->directional = directional, key->spot = spot;

  const bool shadow = (o & (VSF_RENDER_SHADOW_MAP | VSF_APPLY_SHADOW_MAP)) != 0;
  for (i32 i = 0; i < entries.size(); ++i) {
    const VertexShaderEntry* e = entries[i];
    // These must match exactly. Of ambient_source only bits 12 to 15 count, the same four that
    // select_fragments reads, so values differing elsewhere share an entry. The directional flag
    // is strict, unlike point and spot below.
    if ((e->ambient_source & 0xF000) != (key->ambient_source & 0xF000) || e->format != key->format || e->options != o ||
        e->fog_stage != key->fog_stage || e->lighting != key->lighting || e->specular != key->specular ||
        e->directional != key->directional)
      continue;
    // An entry with lights the key does not need is usable; the light loops
    // run as often as there are lights.
    const bool lacks = (e->point != key->point && !e->point) || (e->spot != key->spot && !e->spot);
    const bool same_stages = std::memcmp(e->texcoord_index, key->texcoord_index, sizeof key->texcoord_index) == 0 &&
                             std::memcmp(e->transform_flags, key->transform_flags, sizeof key->transform_flags) == 0;
    if (e->shade_mode == key->shade_mode) {
      // The entry is given up for one built from this key: at i = 2 without the point light the
      // key needs, the result is -3. This comes before the stage comparison, so differing stages
      // do not prevent it.
      if (lacks) return -(i + 1);
      if (same_stages) return i + 1;
      continue;
    }
    const u32 sm = key->shade_mode;
    // An entry made for another shade mode may still serve, but not for key modes 14, 15 and 16 or
    // for either shadow map option; those share only on an equal mode.
    if (sm == 14 || sm == 15 || sm == 16 || shadow) continue;
    if (lacks) return -(i + 1);
    // With scattering fog the shade mode picks the coordinate fragments (27, 28, 29 and 54 each
    // have their own), so an entry of another mode would write different coordinates.
    if (o & VSF_SCATTERING_FOG) continue;
    if (same_stages) return i + 1;
  }
  return 0;
}

// Links a shader for a key completed by find and stores it: slot 0 appends, slot n replaces
// entries[n - 1]. Returns the 1-based place, or 0 when linking fails, in which case the cache is
// unchanged.
int VertexShaderBuilder::build(const VertexShaderEntry* key, int slot) {
  if (!linker) load_fragments();
  // The list first: a fragment the library lacks stops here, before
  // anything is allocated.
  D3DXHANDLE handles[kMaxFragments];
  const int n = select_fragments(handles, key);

  auto* e = new (std::nothrow) VertexShaderEntry;
  if (!e) err.out_of_memory();
  e->format = key->format;
  e->options = key->options;
  e->fog_stage = key->fog_stage;
  e->lighting = key->lighting, e->point = key->point, e->directional = key->directional;
  e->spot = key->spot, e->specular = key->specular;
  e->shade_mode = key->shade_mode;
  e->ambient_source = key->ambient_source;
  std::memcpy(e->texcoord_index, key->texcoord_index, sizeof e->texcoord_index);
  std::memcpy(e->transform_flags, key->transform_flags, sizeof e->transform_flags);
  e->shader = nullptr;
  create_declaration(&e->declaration, e->format);

  const char* profile = ((owner.caps.VertexShaderVersion >> 8) & 0xFF) >= 2 ? "vs_2_0" : "vs_1_1";
  ID3DXBuffer* errors = nullptr;
  HRESULT hr = linker->LinkVertexShader(profile, 0, handles, UINT(n), &e->shader, &errors);
  // A message buffer counts as failure even when the link call succeeded.
  if (errors || FAILED(hr) || !e->shader) {
    if (e->shader) e->shader->Release();
    if (e->declaration) e->declaration->Release();
    delete e;
    if (errors) {
      // The text is copied so that the D3DX buffer can be released before the fatal report, which
      // may not come back here.
      std::string text(static_cast<const char*>(errors->GetBufferPointer()), errors->GetBufferSize());
      errors->Release();
      err.fatal("%s", text.c_str());
    }
    return 0;
  }
  map_constants(e);
  // Gives a replacement a different serial from the entry it displaces, although both have the
  // same index.
  e->serial = ++last_serial_;

  if (slot == 0) {
    e->index = entries.size();
    entries.push_back(e);
    return entries.size();
  }
  // The old entry goes only now that the new one is linked. `current` must not be left pointing at
  // it, and neither may a pointer kept from an earlier get_shader; get_shader sets `current` to
  // the new entry on return.
  VertexShaderEntry* old = entries[slot - 1];
  if (old->shader) old->shader->Release();
  if (old->declaration) old->declaration->Release();
  if (current == old) current = nullptr;
  delete old;
  e->index = slot - 1;
  entries[slot - 1] = e;
  return slot;
}

// ---- fragment selection ----

namespace {

// The fragment list being made, with the three markers of what has been
// computed so far.
struct FragmentList {
  ID3DXFragmentLinker* linker;
  D3DXHANDLE* handles;
  int n = 0;
  bool p = false, nrm = false, eye = false;

  // Looks a fragment up by name and appends its handle. A name the library lacks is fatal, so the
  // strings here must match the fragment library exactly.
  void add(const char* name) {
    D3DXHANDLE h = linker->GetFragmentHandleByName(name);
    if (!h) err.fatal("The vertex shader fragment %s is missing from the fragment library.", name);
    // The last place in the array is kept free for the null that select_fragments writes after the
    // list.
    if (n >= VertexShaderBuilder::kMaxFragments - 1)
      err.fatal("A vertex shader needs more than %d fragments.", VertexShaderBuilder::kMaxFragments - 1);
    handles[n++] = h;
  }
  // Adds the fragment only when the marker is clear. Branches that call add directly must set the
  // marker themselves, or a later call here repeats the work.
  void position() {
    if (!p) add("calculate_objectspace_position");
    p = true;
  }
  void normal() {
    if (!nrm) add("calculate_objectspace_normal");
    nrm = true;
  }
  void eye_vector() {
    if (!eye) add("create_normalized_eye_to_vertex");
    eye = true;
  }
};

}  // namespace

// Fills `handles` with the fragments for an entry, in the order they are passed to the linker,
// ends them with a null and returns the count without it. The sections follow position, texture
// coordinates, shadow map, lighting, colours, fog, then DOT3 and cube mapping. The p, nrm and eye
// markers carry from one section to the next, so moving a section changes what later ones add.
int VertexShaderBuilder::select_fragments(D3DXHANDLE* handles, const VertexShaderEntry* e) {
  if (!linker) load_fragments();
  FragmentList l{linker, handles};
  const u32 o = e->options;
  const u8 f = e->format->id;
  const u32 fvf = e->format->fvf;
  const bool prelit = e->format->prelit != 0;
  const u32 sm = e->shade_mode;
  const bool apply_map = (o & VSF_APPLY_SHADOW_MAP) != 0;
  const bool dot3 = (o & VSF_DOT3) && f == 5;
  // Without a shadow view the depth is taken to be written by the shader, so the depth fragments
  // are added.
  const bool hardware_depth = shadow_view && shadow_view->hardware_depth;
  auto smpick = [&] {
    l.add("write_smpick5");
    l.add("write_smpick4");
  };

  // A shadow map pass has a complete list of its own and returns early; lighting, colours and fog
  // are not reached.
  if (o & VSF_RENDER_SHADOW_MAP) {
    if (f == 7) {
      l.add("calculate_skin_vertex_render_shadow_map");
    } else if (f == 8) {
      l.add("calculate_blend_vertex_render_shadow_map");
    } else if (fvf & kFvfPosition) {
      l.add("transform_and_write_proj_light");
      // Coordinate 0 is written only for modes with none of the mask bits: mode 4 passes, while
      // mode 22 (0x16 & 0x33 = 0x12) does not.
      if (!(sm & 0x33)) l.add("write_default_texture_coordinate_0");
      if (!hardware_depth) l.add("transform_and_write_object_normal");
    }
    if (!hardware_depth) {
      l.add("clear_smpick4");
      l.add("generate_rcp_proj_light");
      l.add("compute_depth_and_write_smpick4_x");
      l.add("sub_slope_depth_bias_smpick4_x");
      l.add("write_smpick4");
    }
    l.add("write_proj_light");
    handles[l.n] = nullptr;
    return l.n;
  }

  // Position.
  if (f == 7) {
    l.add(apply_map ? "calculate_skin_vertex_apply_shadow_map" : "calculate_skin_vertex");
    // The skinning fragment stands in for both object-space fragments, so later position() and
    // normal() calls add nothing for this format.
    l.p = l.nrm = true;
  } else if (f == 8) {
    // A normal pass needs the blended position too, or the shader would
    // never write one.
    l.add(apply_map ? "calculate_blend_vertex_apply_shadow_map" : "calculate_blend_vertex");
    l.p = l.nrm = true;
  } else if (fvf & kFvfPosition) {
    l.add("transform_and_write_position");
    if (apply_map) {
      l.add("transform_and_write_proj_light");
      l.add("transform_and_write_object_normal");
    }
  } else {
    // Pretransformed vertices (D3DFVF_XYZRHW, 0x4) lack the 0x2 bit and come here.
    l.add("write_untransformed_position");
  }
  if (fvf & kFvfPointSize) l.add("write_vertex_psize");
  if (fog_texture_option(o)) l.add("clear_texture_coordinates");

  // Texture coordinates.
  auto generic = [&] {
    // Handles stages that read another stage's coordinate set. Stage 1 with index 0 gives
    // write_custom_texture_coordinate_1_from_0 when its transform flags are 0, and the
    // custom_transformed name when they are 2.
    char name[128];
    for (int s = 0; s < 8; ++s) {
      const u32 t = e->texcoord_index[s];
      // Skips stages with generated coordinates and those that use their own set, which the second
      // loop covers.
      if ((t & kGeneratedCoordinates) || t == u32(s) || t == 0xFFFFFFFFu) continue;
      std::snprintf(name, sizeof name,
                    untransformed(e->transform_flags[s]) ? "write_custom_texture_coordinate_%d_from_%d"
                                                         : "write_custom_transformed_texture_coordinate_%d_from_%d",
                    s, int(t));
      l.add(name);
    }
    // One fragment for each set the format carries, at most eight: two sets without transforms
    // give write_default_texture_coordinate_0 and _1.
    for (u32 t = 0; t < e->format->tex_coord_sets && t < 8; ++t) {
      std::snprintf(name, sizeof name,
                    untransformed(e->transform_flags[t]) ? "write_default_texture_coordinate_%u"
                                                         : "write_transformed_texture_coordinate_%u",
                    t);
      l.add(name);
    }
  };
  if (o & VSF_SCATTERING_FOG) {
    switch (sm) {
      case 27:
        l.add("write_stage_scattering_texture_blend_coordinates");
        break;
      case 28:
        l.add("write_stage_scattering_lightmap_coordinates");
        break;
      case 29:
        l.add("write_stage_scattering_texture_blend_lightmap_coordinates");
        break;
      case 54:
        l.add("write_default_texture_coordinate_0");
        l.add("write_transformed_camera_pos_to_texture_coordinate_1");
        break;
      default:
        generic();
        break;
    }
  } else if (e->specular) {
    l.add("write_stage_specular_coordinates");
  } else if (sm == 24) {
    l.add("write_stage_scattering_texture_blend_coordinates");
  } else if (f == 7 && sm >= 14 && sm <= 18) {
    l.normal();
    l.eye_vector();
    l.add("calculate_cube_mapping_texture_coordinates");
    l.add("write_cube_mapping_texture_coordinates_1");
    l.add("write_default_texture_coordinate_0");
  } else if (sm == 54) {
    l.add("write_default_texture_coordinate_0");
    l.add("write_transformed_camera_pos_to_texture_coordinate_1");
  } else {
    generic();
  }

  if (apply_map) {
    l.add("generate_rcp_proj_light");
    l.add("clear_smpick5");
    l.add("clear_smpick4");
    if (!hardware_depth) l.add("compute_depth_and_write_smpick4_x");
    l.add("compute_texture_coordinates_and_write_smpick5");
    l.add("compute_falloff_and_write_smpick4_y");
  }

  // Lighting.
  if (o & VSF_SCATTERING) {
    l.add("calculate_objectspace_position");
    l.p = true;
    l.add("transform_to_eyespace");
    l.eye_vector();
    l.add(apply_map ? "scattering_to_shadow" : "scattering");
  } else if (!prelit) {
    if (!e->lighting) {
      l.add("set_default_diffuse_color");
      l.add("set_default_specular_color");
    } else {
      l.add("clear_diffuse_color");
      l.add("clear_specular_color");
      // Formats 7 and 8 already have position and normal from their blending fragments.
      if (f != 7 && f != 8) {
        l.add("calculate_objectspace_position");
        l.add("calculate_objectspace_normal");
        l.p = l.nrm = true;
      }
      if (e->specular) {
        l.add("transform_normal_to_eyespace");
        l.eye_vector();
        // Each type is added once however many lights there are.
        if (e->point) l.add("add_point_light");
        if (e->directional) l.add("add_directional_light");
        if (e->spot) l.add("add_spot_light");
      } else {
        if (o & VSF_SCATTERING_FOG) {
          l.add("transform_normal_to_eyespace");
          l.eye_vector();
        }
        // The special variants need both the configuration switch and scattering fog. Spot lights
        // have no such variant and use the plain one.
        const bool special = game_config.vertex_shader_switch && (o & VSF_SCATTERING_FOG);
        if (e->directional) l.add(special ? "add_directional_light_special" : "add_directional_light_no_specular");
        if (e->point) l.add(special ? "add_point_light_special" : "add_point_light_no_specular");
        if (e->spot) l.add("add_spot_light_no_specular");
      }
      if (dot3) l.add("calculate_dot3_light");
    }
  }

  // Colours.
  const DWORD color_vertex = render_state(D3DRS_COLORVERTEX);
  if (o & VSF_SCATTERING) {
    // The scattering fragment wrote them.
  } else if (o & VSF_CEL_SHADE) {
    l.add("write_vertex_diffuse_color");
    l.add("write_cel_shade_texture_coordinate");
  } else if (prelit) {
    l.add("write_vertex_diffuse_color");
    l.add("write_vertex_specular_color");
  } else if (e->lighting) {
    // These two modes take the material's ambient whatever ambient_source says.
    if (sm == 22 || sm == 27) {
      l.add("calculate_world_ambient_with_material");
    } else {
      // The ambient source sits in bits 12 to 15: 0x1000 gives case 1, the first vertex colour.
      // Values above 2 clear the ambient.
      switch ((e->ambient_source >> 12) & 0xF) {
        case 0:
          l.add("calculate_world_ambient_with_material");
          break;
        case 1:
          l.add("calculate_world_ambient_with_vertex_color_1");
          break;
        case 2:
          l.add("calculate_world_ambient_with_vertex_color_2");
          break;
        default:
          l.add("clear_world_ambient");
          break;
      }
    }
    if (render_state(D3DRS_DIFFUSEMATERIALSOURCE) == D3DMCS_MATERIAL) {
      l.add("write_diffuse_color_with_material_diffuse");
    } else if (dot3) {
      l.add("write_diffuse_color_with_vertex_diffuse");
      l.add("write_diffuse_color_to_T6");
      if (apply_map) smpick();
    } else if ((fvf & kFvfDiffuse) || f == 7 || f == 8) {
      l.add("write_diffuse_color_with_vertex_diffuse");
      if (apply_map) smpick();
    } else {
      l.add("write_diffuse_color");
    }
    if (dot3)
      l.add("write_specular_color");
    else if (render_state(D3DRS_SPECULARMATERIALSOURCE) == D3DMCS_MATERIAL)
      l.add("write_specular_color_with_material_specular");
    else
      l.add((fvf & kFvfSpecular) ? "write_specular_color_with_vertex_specular" : "write_specular_color");
  } else if (sm == 54) {
    l.add("write_diffuse_color_with_vertex_diffuse_without_ambient");
    if (apply_map) smpick();
  } else {
    if (apply_map) smpick();
    // Unlit vertices take their own diffuse colour only while D3DRS_COLORVERTEX is on.
    if (color_vertex) {
      l.add("write_diffuse_color_with_vertex_diffuse_without_ambient");
    } else {
      l.add("clear_world_ambient");
      l.add("write_diffuse_color");
    }
  }

  // Skinned shaders clip themselves on devices without user clip planes.
  if (f == 7 && owner.caps.MaxUserClipPlanes == 0 && ((owner.caps.PixelShaderVersion >> 8) & 0xFF) >= 1)
    l.add("clip_plane_fragment");

  // Fog.
  const char* fog_coordinate =
      e->fog_stage == 1 ? "write_fog_to_texture_coordinate_1" : "write_fog_to_texture_coordinate_2";
  // At most one kind of fog is added; the first match wins, so scattering fog overrides vertex fog
  // and both texture fogs.
  if (o & VSF_SCATTERING_FOG) {
    l.add("calculate_objectspace_position");
    l.p = true;
    l.add("transform_to_eyespace");
    l.eye_vector();
    l.add("scattering_fog");
  } else if (o & VSF_FOG_VERTEX) {
    l.position();
    l.eye_vector();
    l.add("calculate_linear_normal_fog_factor");
    l.add("write_d3d_fog_factor");
  } else if (fog_texture_option(o) == VSF_FOG_LINEAR_TEX) {
    l.add("transform_to_eyespace");
    l.eye_vector();
    l.add("calculate_linear_normal_fog_factor");
    l.add(fog_coordinate);
  } else if (fog_texture_option(o) == VSF_FOG_HEIGHT_TEX) {
    l.add("transform_to_eyespace");
    l.eye_vector();
    l.add("calculate_objectspace_position");  // the marker stays as it was
    l.add("calculate_height_fog_factor");
    l.add(fog_coordinate);
  }

  // Uses texture coordinates 2 and 3. The calls through the markers add position, eye vector and
  // normal only where an earlier section has not.
  if (dot3) {
    l.position();
    l.eye_vector();
    l.add("transform_normalized_eye_to_texture_space");
    l.add("write_texture_space_normalized_eye_to_texture_coordinates_2");
    l.normal();
    l.add("calculate_cube_mapping_texture_coordinates");
    l.add("write_cube_mapping_texture_coordinates_3");
  }

  if (cube_mapped(sm)) {
    l.position();
    l.normal();
    l.eye_vector();
    l.add("calculate_cube_mapping_texture_coordinates");
    l.add("write_cube_mapping_texture_coordinates_1");
  }

  handles[l.n] = nullptr;
  return l.n;
}

// ---- declarations ----

void VertexShaderBuilder::create_declaration(IDirect3DVertexDeclaration9** out, const VertexFormatInfo* format) {
  *out = nullptr;
  // The caller gets null without a device, and also when the FVF cannot be converted or the device
  // refuses the declaration; build goes on linking in those cases.
  if (!owner.device) return;
  constexpr BYTE F2 = D3DDECLTYPE_FLOAT2, F3 = D3DDECLTYPE_FLOAT3, C = D3DDECLTYPE_D3DCOLOR;
  constexpr BYTE S2 = D3DDECLTYPE_SHORT2, M = D3DDECLMETHOD_DEFAULT;
  // Offsets are the running sum of the element sizes: the normal ends at 24, the four-byte colour
  // at 28, the coordinate pair at 36, and three FLOAT3 sets bring the vertex to 72 bytes. Changing
  // one element moves those after it.
  static const D3DVERTEXELEMENT9 kFormat5[] = {
      {0, 0, F3, M, D3DDECLUSAGE_POSITION, 0},  {0, 12, F3, M, D3DDECLUSAGE_NORMAL, 0},
      {0, 24, C, M, D3DDECLUSAGE_COLOR, 0},     {0, 28, F2, M, D3DDECLUSAGE_TEXCOORD, 0},
      {0, 36, F3, M, D3DDECLUSAGE_TEXCOORD, 1}, {0, 48, F3, M, D3DDECLUSAGE_TEXCOORD, 2},
      {0, 60, F3, M, D3DDECLUSAGE_TEXCOORD, 3}, D3DDECL_END()};
  // Also 72 bytes: the SHORT2 at 48 takes four, the pair at 52 eight, the colour at 60 four and
  // the last pair at 64 eight.
  static const D3DVERTEXELEMENT9 kFormat7[] = {{0, 0, F3, M, D3DDECLUSAGE_POSITION, 0},
                                               {0, 12, F3, M, D3DDECLUSAGE_BLENDWEIGHT, 0},
                                               {0, 24, F3, M, D3DDECLUSAGE_NORMAL, 0},
                                               {0, 36, F3, M, D3DDECLUSAGE_TEXCOORD, 1},
                                               {0, 48, S2, M, D3DDECLUSAGE_TEXCOORD, 2},
                                               {0, 52, F2, M, D3DDECLUSAGE_TEXCOORD, 3},
                                               {0, 60, C, M, D3DDECLUSAGE_COLOR, 0},
                                               {0, 64, F2, M, D3DDECLUSAGE_TEXCOORD, 0},
                                               D3DDECL_END()};
  const D3DVERTEXELEMENT9* elements = nullptr;
  // Declared outside the branches because `elements` may point into it until the declaration is
  // created.
  D3DVERTEXELEMENT9 from_fvf[MAXD3DDECLLENGTH];
  if (format->id == 5) {
    elements = kFormat5;
  } else if (format->id == 7) {
    elements = kFormat7;
  } else {
    if (FAILED(D3DXDeclaratorFromFVF(format->fvf, from_fvf))) return;
    elements = from_fvf;
  }
  if (FAILED(owner.device->CreateVertexDeclaration(elements, out))) *out = nullptr;
}

// ---- the fragment library ----

namespace {

// Keeps the archive current for the includes while the library loads, also
// when a fatal report leaves early.
struct CurrentArchive {
  explicit CurrentArchive(ResLx* a) { fragment_archive = a; }
  ~CurrentArchive() { fragment_archive = nullptr; }
};

}  // namespace

// Gathers the records of kFragmentRecords into a new linker, replacing the one held. The
// constructor must have set hardware_bone_limit first, since it is compiled in.
void VertexShaderBuilder::load_fragments() {
  if (linker) linker->Release();
  linker = nullptr;
  D3DXCreateFragmentLinker(owner.device, kLinkerCache, &linker);
  const u32 major = (owner.caps.VertexShaderVersion >> 8) & 0xFF;
  const char* path = major >= 2 ? "SHADER\\vs20.res" : "SHADER\\vs11.res";
  ResLx archive;
  archive.open(path, 1, 0);
  ShaderInclude include;
  // Declared after the archive, so it is destroyed first and fragment_archive is null before the
  // archive object goes.
  CurrentArchive current_archive(&archive);
  // The macro table keeps a pointer into this string, so it must outlive the loop.
  std::string bones = std::to_string(owner.hardware_bone_limit);
  const D3DXMACRO macros[] = {{"MAX_BONE_COUNT", bones.c_str()}, {nullptr, nullptr}};
  for (const char* name : kFragmentRecords) {
    i32 n = archive.find(name);
    // Record numbers start at 1; 0 means not found.
    if (n == 0) err.fatal("Fragment record %s is missing from %s.", name, path);
    const u8* data = archive.read(n);
    ID3DXBuffer *fragments = nullptr, *errors = nullptr;
    HRESULT hr = D3DXGatherFragments(reinterpret_cast<const char*>(data), archive.rec_size(n), macros, &include, 0,
                                     &fragments, &errors);
    if (errors) {
      std::string text(static_cast<const char*>(errors->GetBufferPointer()), errors->GetBufferSize());
      errors->Release();
      if (fragments) fragments->Release();
      err.fatal("Error in %s, record %s:\n%s", path, name, text.c_str());
    }
    // A record that fails without a message is passed over. Its fragments are then absent, which
    // shows as a fatal report in FragmentList::add once a shader asks for one.
    if (FAILED(hr) || !fragments) continue;
    linker->AddFragments(static_cast<const DWORD*>(fragments->GetBufferPointer()));
    fragments->Release();
  }
  archive.close();
}

// Finds the register of every known constant in the linked shader by name. The registers start at
// -1, which remains for constants the shader does not have, and for all of them when the code or
// its table cannot be read.
void VertexShaderBuilder::map_constants(VertexShaderEntry* entry) {
  for (i32& r : entry->registers) r = -1;
  if (!entry->shader) return;
  UINT size = 0;
  // The first call, without a buffer, only asks for the size in bytes; the second fills the
  // buffer, which is counted in four-byte words.
  if (FAILED(entry->shader->GetFunction(nullptr, &size)) || size < 4) return;
  std::vector<DWORD> code(size / 4);
  if (FAILED(entry->shader->GetFunction(code.data(), &size))) return;
  ID3DXConstantTable* table = nullptr;
  if (FAILED(D3DXGetShaderConstantTable(code.data(), &table))) return;
  for (u32 id = 0; id < VSC_COUNT; ++id) {
    D3DXHANDLE h = table->GetConstantByName(nullptr, vertex_shader_constants[id].name);
    D3DXCONSTANT_DESC desc;
    UINT n = 1;
    if (h && SUCCEEDED(table->GetConstantDesc(h, &desc, &n))) entry->registers[id] = i32(desc.RegisterIndex);
  }
  table->Release();
}
