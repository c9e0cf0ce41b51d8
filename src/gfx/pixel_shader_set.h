#pragma once
// The engine's pixel shaders: precompiled .pso files in "SHADER\" (and, for
// the shadow shaders, its subfolders "shadowmf/" for the floating-point
// shadow map and "shadowmi/" for the other). The set decides which shader
// file a material request needs, loads and creates each the first time it
// is asked for and keeps it until release_all (before every device reset
// and when the shader settings change). After the device wrapper has bound
// a shader, set_constants feeds it its colours, weights, light colour,
// shadow textures and the high-dynamic-range pass values.
//
// The device wrapper makes the set when the device has pixel shaders. What
// the constants read of the scene the scene hands down in the records of
// shader_scene.h.
#include "core/heap_array.h"
#include "gfx/shader_scene.h"
#include "platform/gfx/d3dx9.h"

class Sys3D;
class ShaderParamSet;

// Shader classes: which family of files a request needs.
enum PixelShaderClass : u32 {
  PSC_NONE = 0,
  PSC_CLIP = 1,             // user clip planes done in the shader
  PSC_GLOW = 2,             // stage modes with top byte 3
  PSC_GLOW_BOUND = 3,       // stage mode 31
  PSC_GLOW_CLIP = 4,        // stage mode 32
  PSC_SHADOW_RECEIVER = 6,  // material flag 0x2000
  PSC_SHADOWED = 7,         // flag 0x4000 on classes 0, 10, 11, 12
  PSC_BLEND4 = 8,           // stage modes 34 to 37
  PSC_HDR = 9,              // flag 0x8000: by the chain's current pass
  PSC_DOT3 = 10,            // dot-product bump, stage modes 46 to 50
  PSC_CUBE_MAP = 11,        // stage modes 14 to 18
  PSC_CUBE_MAP_SPECULAR = 12,
  PSC_LIGHTMAP = 13,       // stage modes 12 and 13 (no request leads here)
  PSC_OBJECT_GLOW = 14,    // stage modes 58 and 59
  PSC_SHADOW_ONLY = 15,    // stage mode 61
  PSC_PAST_MOOD = 16,      // flag 0x20000
  PSC_BLACK_WHITE = 17,    // flag 0x40000
  PSC_SOFT_SHADOWED = 18,  // flag 0x4000 on classes 11 and 12 at shadow setting 4
};

struct PixelShaderEntry {
  u32 stage_mode = 0;  // as the class chose it
  u32 klass = 0;
  i32 id = 0;  // position in the set; the device wrapper compares ids
  IDirect3DPixelShader9* shader = nullptr;
  ID3DXConstantTable* table = nullptr;  // shaders without a parameter set
  ShaderParamSet* params = nullptr;     // the high-dynamic-range pass shaders

  // Keeps the set, names its parameters, takes the code's constant table
  // into it (setting the table's defaults on the device) and stores the
  // handle of every non-sampler constant that has a parameter of its name.
  void bind_parameters(const DWORD* code, ShaderParamSet* set, IDirect3DDevice9* device);
};

class PixelShaderSet {
 public:
  // Material flags the selection reads.
  static constexpr u32 kShadowReceiver = 0x2000;
  static constexpr u32 kShadowed = 0x4000;
  static constexpr u32 kHdrPass = 0x8000;
  static constexpr u32 kNoShader = 0x10000;
  static constexpr u32 kPastMood = 0x20000;
  static constexpr u32 kBlackWhite = 0x40000;
  static constexpr size_t kNameSize = 96;

  explicit PixelShaderSet(Sys3D& device) : sys(&device) {}
  ~PixelShaderSet() { release_all(); }
  PixelShaderSet(const PixelShaderSet&) = delete;
  PixelShaderSet& operator=(const PixelShaderSet&) = delete;

  // The entry a request needs, loading its shader on first use; null for the
  // fixed-function pipeline (also when the file is missing or rejected,
  // which is not remembered). The blend mode is not used.
  PixelShaderEntry* select(u8 vertex_format, u32 blend_mode, u32 stage_mode, u32 flags);
  // Releases every entry; ids start at 0 again. The chain's table of pass
  // shaders is forgotten with them.
  void release_all();
  // The configuration's shader settings changed: every shader goes, and the
  // device wrapper forgets the id it bound, since ids restart at 0.
  void take_settings();
  // The constants of the entry's shader for the current draw (pixel_shader_
  // constants.cpp); `tint` is material flag 0x80. A null entry does nothing.
  void set_constants(const PixelShaderEntry* entry, bool tint);

  // Selection steps. The class a request needs (0: none), with the stage
  // mode turned into the one the class is made for.
  u32 choose_class(u8 vertex_format, u32& stage_mode, u32 flags) const;
  // The file of a class and stage mode ("SHADER\" ...); false when there is
  // none. `hdr_pass` is the chain's pass for class 9.
  bool file_name(u32 klass, u32 stage_mode, i32 hdr_pass, char* out, size_t size) const;
  // "shadowmf/" or "shadowmi/".
  const char* shadow_folder() const;

  HeapArray<PixelShaderEntry*> entries{2};  // owned; an entry's id is its position
  // Handed down by the scene: its chain, its glow blur arrays, and the view
  // of a shadow pass.
  HdrPassState* hdr = nullptr;
  const GlowBlurArrays* glow = nullptr;
  const ShaderView* current_view = nullptr;
  Sys3D* sys;

 private:
  PixelShaderEntry* load(u32 klass, u32 stage_mode, i32 hdr_pass, const char* file);
  void dot3_light_diffuse(float out[4]) const;
  void bind_shadow_maps(const PixelShaderEntry& entry) const;
};

// Whether a stage mode lies in lo..hi.
constexpr bool mode_in_range(u32 v, u32 lo, u32 hi) { return v >= lo && v <= hi; }

// The glow scale of the glow shader's weights; nothing changes it.
float glow_scale();
