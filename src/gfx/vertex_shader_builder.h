#pragma once
// Vertex shaders for the render states the fixed-function pipeline cannot
// draw (bone palettes, dot3, scattering, shadow maps, fog to a texture
// coordinate, cel shading), linked from named fragments of the fragment
// archive and cached with their declarations and constant registers.
//
// So far: the fragment library, the constant registers of a linked shader,
// constant writes and the scattering constants. The device wrapper hands
// in its device and capabilities.
#include "gfx/scattering_params.h"
#include "gfx/vertex_shader_constants.h"
#include "platform/gfx/fragment_linker.h"

struct VertexFormatInfo;  // the device wrapper's record of a vertex format
class View3D;

// Render option bits.
enum : u32 {
  VSF_DOT3 = 0x1,
  VSF_FOG_VERTEX = 0x2,
  VSF_FOG_LINEAR_TEX = 0x4,
  VSF_FOG_HEIGHT_TEX = 0x8,
  VSF_SCATTERING = 0x40,
  VSF_SHADER = 0x100,
  VSF_CEL_SHADE = 0x200,
  VSF_SCATTERING_FOG = 0x800,
  VSF_FORCE_SPECULAR = 0x1000,
  VSF_RENDER_SHADOW_MAP = 0x2000,
  VSF_APPLY_SHADOW_MAP = 0x4000,
  VSF_NO_SHADER = 0x10000,
};

// One linked shader; the same layout is the cache's lookup key.
struct VertexShaderEntry {
  const VertexFormatInfo* format = nullptr;
  u32 options = 0;
  u32 fog_stage = 0;
  IDirect3DVertexShader9* shader = nullptr;
  IDirect3DVertexDeclaration9* declaration = nullptr;
  i32 registers[VSC_COUNT];  // first register of each constant, -1 when absent
  u8 lighting = 0, point = 0, directional = 0, spot = 0, specular = 0;
  u32 shade_mode = 0;
  u32 ambient_source = 0;
  i32 index = 0;
  u32 texcoord_index[8] = {};
  u32 transform_flags[8] = {};
};

class VertexShaderBuilder {
 public:
  static constexpr const char* kFragmentRecords[11] = {
      "DEFAULT", "FOG", "H_SKIN", "H_BLEND", "LIGHT", "SCATTER",
      "XFORM",   "CLIP_P", "CELSHADE", "MORPH", "SM"};
  static constexpr UINT kLinkerCache = 0x5000;

  // Sizes the constant table and the bone palette from the capabilities.
  VertexShaderBuilder(IDirect3DDevice9* device, const D3DCAPS9& caps);
  ~VertexShaderBuilder();
  VertexShaderBuilder(const VertexShaderBuilder&) = delete;
  VertexShaderBuilder& operator=(const VertexShaderBuilder&) = delete;

  // Releases every shader, declaration and entry and the linker; the next
  // build loads the fragment library again.
  void reset();

  // Reads SHADER\vs20.res (SHADER\vs11.res on version 1 devices) and adds
  // the fragments of its records to a new linker. A record that is missing
  // or whose source does not gather is fatal.
  void load_fragments();

  // Fills the entry's registers from its shader's constant table.
  void map_constants(VertexShaderEntry* entry);

  // Writes `count` registers from register `first` of the constant (null
  // entry: the current one), cut to the constant's register count.
  void set_constant(VertexShaderEntry* entry, u32 id, i32 first, i32 count, const void* data);

  void set_dot3_light(i32 index) { dot3_light_index = index; }

  // A copy of the block; its constants are sent again.
  void set_scattering_params(const ScatteringParams* params);
  ScatteringParams* scattering_params() { return &scattering; }
  // Sends the scattering constants when the block changed.
  void set_scattering_constants(VertexShaderEntry* entry);

  View3D* shadow_view = nullptr;
  VertexShaderEntry** entries = nullptr;
  i32 capacity = 0;
  i32 count = 0;
  u32 dirty = 0;
  VertexShaderEntry* current = nullptr;
  i32 dot3_light_index = -1;
  ID3DXFragmentLinker* linker = nullptr;
  ScatteringParams scattering;

  // Of the device wrapper: its device, the vertex shader major version and
  // the largest bone palette a shader-skinned model may use.
  IDirect3DDevice9* device;
  u32 vs_major = 0;
  i32 hardware_bone_limit = 0;

 private:
  void release_all();
};
