#pragma once
// Vertex shaders for the render states the fixed-function pipeline cannot
// draw (bone palettes, dot3, scattering, shadow maps, fog to a texture
// coordinate, cel shading), linked from named fragments of the fragment
// archive and cached with their declarations and constant registers.
//
// One builder exists, owned by the device wrapper: Sys3D makes it when the
// device has vertex shaders, asks it for the shader of each material run
// and then for that shader's constants. The drawing code writes bone and
// blend matrices with set_constant on the current entry.
#include "core/heap_array.h"
#include "gfx/format_tables.h"
#include "gfx/scattering_params.h"
#include "gfx/shader_scene.h"
#include "gfx/vertex_shader_constants.h"
#include "platform/gfx/fragment_linker.h"

class Sys3D;
struct StageStateBlock;
extern Sys3D sys3d;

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

// The fog-to-texture bit of an option word: 0x4 or 0x8 alone. Both together
// are the device wrapper's overlay request, which asks for no fog.
constexpr u32 fog_texture_option(u32 options) {
  const u32 bits = options & (VSF_FOG_LINEAR_TEX | VSF_FOG_HEIGHT_TEX);
  return bits == (VSF_FOG_LINEAR_TEX | VSF_FOG_HEIGHT_TEX) ? 0 : bits;
}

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
  u32 ambient_source = 0;  // bits 12 to 15: 0 material, 1 and 2 vertex colours, else none
  i32 index = 0;
  u32 texcoord_index[8] = {};
  u32 transform_flags[8] = {};
  // Distinct for every linked shader, also when a slot is rebuilt in place
  // or the cache starts again after a reset: the device wrapper binds when
  // it changes.
  i32 serial = 0;
};

// The light ordering records of the light constants and their orders for
// the standard quick sort.
struct LightKey {
  i32 slot;
  float key;
};
int compare_light_key_ascending(const void* a, const void* b);
int compare_light_key_descending(const void* a, const void* b);

class VertexShaderBuilder {
 public:
  static constexpr const char* kFragmentRecords[11] = {"DEFAULT", "FOG",    "H_SKIN",   "H_BLEND", "LIGHT", "SCATTER",
                                                       "XFORM",   "CLIP_P", "CELSHADE", "MORPH",   "SM"};
  static constexpr UINT kLinkerCache = 0x5000;
  static constexpr int kMaxFragments = 256;

  // Bits of `dirty`, the constant groups to send again; other modules OR
  // them in when what a group is made of changes.
  static constexpr u32 kDirtyScattering = 0x1;   // set_scattering_params
  static constexpr u32 kDirtyAmbient = 0x2;      // the ambient light
  static constexpr u32 kDirtyDirectional = 0x4;  // a directional light was set
  static constexpr u32 kDirtySpot = 0x8;         // a spot light was set
  static constexpr u32 kDirtyPoint = 0x10;       // a point light was set
  static constexpr u32 kDirtyView = 0x40;        // the view matrix
  static constexpr u32 kDirtyProjection = 0x80;  // the projection
  static constexpr u32 kDirtyWorld = 0x100;      // the world matrix
  static constexpr u32 kDirtyFog = 0x200;        // the fog settings

  // Sizes the constant table and the bone palette from the owner's
  // capabilities and writes the owner's hardware bone limit.
  explicit VertexShaderBuilder(Sys3D& owner = sys3d);
  ~VertexShaderBuilder();
  VertexShaderBuilder(const VertexShaderBuilder&) = delete;
  VertexShaderBuilder& operator=(const VertexShaderBuilder&) = delete;

  // Releases every shader, declaration and entry and the linker; the next
  // build loads the fragment library again.
  void reset();

  // The shader of a material run, which also becomes `current`; null when
  // the run is drawn with the fixed-function pipeline (no shader needed, an
  // unknown format, or a link that failed without a message). `effect` is
  // not used; `stages` are the owner's eight stage blocks.
  VertexShaderEntry* get_shader(u8 format, u32 effect, u32 shade_mode, u32 ambient_source, u32 options,
                                const StageStateBlock* stages);
  bool needs_shader(u8 format, u32 effect, u32 shade_mode, u32 ambient_source, u32 options,
                    const StageStateBlock* stages) const;
  // Completes the key's lighting words; then i + 1 for a usable entry i, 0
  // to append, -(i + 1) to rebuild entry i in place.
  int find(VertexShaderEntry* key);
  // Links the key's shader into a new entry (slot 0 appends, n replaces
  // entry n - 1); its 1-based position, or 0 when linking failed. Link
  // messages are fatal.
  int build(const VertexShaderEntry* key, int slot);
  // The fragment handles of the entry in link order and a null handle
  // after them (room for kMaxFragments); returns their number. A fragment
  // the library lacks is fatal.
  int select_fragments(D3DXHANDLE* handles, const VertexShaderEntry* entry);
  void create_declaration(IDirect3DVertexDeclaration9** out, const VertexFormatInfo* format);

  // Reads SHADER\vs20.res (SHADER\vs11.res on version 1 devices) and adds
  // the fragments of its records to a new linker. A record that is missing
  // or whose source does not gather is fatal.
  void load_fragments();

  // Fills the entry's registers from its shader's constant table.
  void map_constants(VertexShaderEntry* entry);

  // Writes `count` registers from register `first` of the constant (null
  // entry: the current one), cut to the constant's register count.
  void set_constant(VertexShaderEntry* entry, u32 id, i32 first, i32 count, const void* data);
  // The constants of a run, before it is drawn.
  void apply_constants(VertexShaderEntry* entry);
  void set_material_constants(VertexShaderEntry* entry);
  void set_transform_constants(VertexShaderEntry* entry);
  void set_light_constants(VertexShaderEntry* entry);
  void set_clip_plane_constant(VertexShaderEntry* entry);

  void set_dot3_light(i32 index) { dot3_light_index = index; }

  // A copy of the block; its constants are sent again.
  void set_scattering_params(const ScatteringParams* params);
  ScatteringParams* scattering_params() { return &scattering; }
  // Sends the scattering constants when the block changed.
  void set_scattering_constants(VertexShaderEntry* entry);

  // The view the scene is drawing shadows for, handed down with its lights.
  const ShaderView* shadow_view = nullptr;
  HeapArray<VertexShaderEntry*> entries{8};  // owned; an entry's index is its position
  u32 dirty = 0;
  VertexShaderEntry* current = nullptr;
  i32 dot3_light_index = -1;
  ID3DXFragmentLinker* linker = nullptr;
  ScatteringParams scattering;

  Sys3D& owner;

  // The missing-dot3-light message is shown once a run of the program.
  static inline bool dot3_message_shown = false;

 private:
  void release_all();
  void send(VertexShaderEntry* entry, u32 id, i32 first, float x, float y, float z, float w);
  void send_matrix(VertexShaderEntry* entry, u32 id, const D3DMATRIX& transposed, i32 rows);
  void set_dot3_constants(VertexShaderEntry* entry);
  void set_shadow_constants(VertexShaderEntry* entry);
  void set_blend_matrices(VertexShaderEntry* entry);
  // The device record of the light in a slot of the owner's light table.
  bool slot_light(u32 slot, D3DLIGHT9& out) const;
  DWORD render_state(D3DRENDERSTATETYPE state) const;

  i32 last_serial_ = 0;    // of the newest link
  i32 constants_for_ = 0;  // serial of the entry the constant groups were last sent for
};
