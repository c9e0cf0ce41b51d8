#include "gfx/vertex_shader_builder.h"

#include <string>
#include <vector>

#include "core/err.h"
#include "core/res_lx.h"
#include "gfx/shader_include.h"
#include "platform/math/mtk.h"

VertexShaderBuilder::VertexShaderBuilder(IDirect3DDevice9* d, const D3DCAPS9& caps) : device(d) {
  vs_major = (caps.VertexShaderVersion >> 8) & 0xFF;
  u32 bones = 40;
  if (vs_major == 1) {
    // What the palette may take after the 18 registers the other constants
    // of a skinned shader need.
    bones = caps.MaxVertexShaderConst >= 18 ? (caps.MaxVertexShaderConst - 18) / 3 : 0;
    if (bones > 40) bones = 40;
  }
  size_vertex_shader_constants(vs_major, bones);
  hardware_bone_limit = i32(vertex_shader_constants[VSC_HARDWARE_BONE_MATRIX].count / 3);
}

VertexShaderBuilder::~VertexShaderBuilder() { release_all(); }

void VertexShaderBuilder::release_all() {
  for (i32 i = 0; i < count; ++i) {
    VertexShaderEntry* e = entries[i];
    if (!e) continue;
    if (e->shader) e->shader->Release();
    if (e->declaration) e->declaration->Release();
    delete e;
  }
  delete[] entries;
  entries = nullptr;
  capacity = 0;
  count = 0;
  current = nullptr;
  if (linker) linker->Release();
  linker = nullptr;
}

void VertexShaderBuilder::reset() { release_all(); }

namespace {

// Keeps the archive current for the includes while the library loads, also
// when a fatal report leaves early.
struct CurrentArchive {
  explicit CurrentArchive(ResLx* a) { fragment_archive = a; }
  ~CurrentArchive() { fragment_archive = nullptr; }
};

}  // namespace

void VertexShaderBuilder::load_fragments() {
  if (linker) linker->Release();
  linker = nullptr;
  D3DXCreateFragmentLinker(device, kLinkerCache, &linker);
  const char* path = vs_major >= 2 ? "SHADER\\vs20.res" : "SHADER\\vs11.res";
  ResLx archive;
  archive.open(path, 1, 0);
  ShaderInclude include;
  CurrentArchive current_archive(&archive);
  std::string bones = std::to_string(hardware_bone_limit);
  const D3DXMACRO macros[] = {{"MAX_BONE_COUNT", bones.c_str()}, {nullptr, nullptr}};
  for (const char* name : kFragmentRecords) {
    i32 n = archive.find(name);
    if (n == 0) err.fatal("Fragment record %s is missing from %s.", name, path);
    const u8* data = archive.read(n);
    ID3DXBuffer *fragments = nullptr, *errors = nullptr;
    HRESULT hr = D3DXGatherFragments(reinterpret_cast<const char*>(data), archive.rec_size(n),
                                     macros, &include, 0, &fragments, &errors);
    if (errors) {
      std::string text(static_cast<const char*>(errors->GetBufferPointer()),
                       errors->GetBufferSize());
      errors->Release();
      if (fragments) fragments->Release();
      err.fatal("%s", text.c_str());
    }
    if (FAILED(hr) || !fragments) continue;
    linker->AddFragments(static_cast<const DWORD*>(fragments->GetBufferPointer()));
    fragments->Release();
  }
  archive.close();
}

void VertexShaderBuilder::map_constants(VertexShaderEntry* entry) {
  for (i32& r : entry->registers) r = -1;
  if (!entry->shader) return;
  UINT size = 0;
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

void VertexShaderBuilder::set_constant(VertexShaderEntry* entry, u32 id, i32 first, i32 n,
                                       const void* data) {
  if (!entry) entry = current;
  if (!entry || id >= VSC_COUNT || first < 0 || n <= 0) return;
  const VertexShaderConstant& c = vertex_shader_constants[id];
  i32 r = entry->registers[id];
  if (r == -1 || first >= i32(c.count)) return;
  if (first + n > i32(c.count)) n = i32(c.count) - first;
  UINT start = UINT(r + first);
  switch (c.kind) {
    case 1: device->SetVertexShaderConstantB(start, static_cast<const BOOL*>(data), UINT(n)); break;
    case 2: device->SetVertexShaderConstantI(start, static_cast<const int*>(data), UINT(n)); break;
    default: device->SetVertexShaderConstantF(start, static_cast<const float*>(data), UINT(n)); break;
  }
}

void VertexShaderBuilder::set_scattering_params(const ScatteringParams* params) {
  scattering = *params;
  dirty |= 0x1;
}

void VertexShaderBuilder::set_scattering_constants(VertexShaderEntry* entry) {
  if (!(dirty & 0x1)) return;
  const ScatteringParams& s = scattering;
  auto send = [&](u32 id, float x, float y, float z, float w) {
    const float v[4] = {x, y, z, w};
    set_constant(entry, id, 0, 1, v);
  };
  D3DVECTOR to_sun{-s.sun_direction[0], -s.sun_direction[1], -s.sun_direction[2]};
  vector_normalize(to_sun);
  send(VSC_SUN_DIRECTION, to_sun.x, to_sun.y, to_sun.z, 0);
  send(VSC_SUN_COLOR, s.sun_color.r, s.sun_color.g, s.sun_color.b, s.sun_color.a);
  float g = s.hg_g;
  send(VSC_F_HG, 1 - g * g, 1 + g, 2 * g, 0);
  float rs = 100 * s.rayleigh_scale, ms = 100 * s.mie_scale;
  float t[3];
  for (int i = 0; i < 3; ++i)
    t[i] = rs * s.beta_rayleigh[i] + ms * (s.beta_mie_1[i] + s.beta_mie_2[i]);
  send(VSC_BETA1_PLUS_BETA2, t[0] * s.distance_scale, t[1] * s.distance_scale,
       t[2] * s.distance_scale, 0);
  send(VSC_ONE_OVER_BETA1_PLUS_BETA2, 1 / t[0], 1 / t[1], 1 / t[2], 0);
  // 100 x 3 / (16 pi) and 100 / (4 pi): the phase functions' factors.
  float r1 = 5.9683104f * s.rayleigh_scale, m1 = 7.957747f * s.mie_scale;
  send(VSC_BETA_DASH_1, r1 * s.beta_rayleigh[0], r1 * s.beta_rayleigh[1], r1 * s.beta_rayleigh[2], 0);
  send(VSC_BETA_DASH_2, m1 * s.beta_mie_1[0], m1 * s.beta_mie_1[1], m1 * s.beta_mie_1[2], 0);
  const float* f = s.floats();
  send(VSC_TERRAIN_REFLECTANCE, f[0], f[1], f[2], f[3]);
  send(VSC_TERM_MULTPLIERS, 0, s.term_multiplier, 0, 0);
  send(VSC_SCATTERING_FOG_CONSTANT, 8000.0f, 0, 0, 0);
  dirty &= ~0x1u;
}
