/*
 * Holds a pass shader's parameter names and handles in one block of records, and maps a pass
 * number to its parameter set and shader file. A set's init goes through name_params, which
 * allocates the block and fills it; get and find then return pointers into that block. The two
 * switches accept the same pass numbers and must stay in step.
 */
#include "gfx/shader_param_set.h"

#include <cstring>

#include "core/mem.h"

// A null text gives an empty name. A 40-character text keeps its first 32 with the terminator at
// index 32, so find no longer matches the full text.
void ShaderParam::set_name(const char* text) {
  size_t n = text ? std::strlen(text) : 0;
  if (n > kNameSize - 1) n = kNameSize - 1;
  if (n) std::memcpy(name, text, n);
  name[n] = 0;
}

void ShaderParamSet::allocate(i32 n) {
  // A second allocation replaces the first rather than losing it.
  if (params) MEM_DEL(params);
  params = nullptr;
  count = n > 0 ? n : 0;
  // No constructor runs on these records; name_params writes both the name and the handle.
  if (count) params = static_cast<ShaderParam*>(MEM_ADD(u32(sizeof(ShaderParam) * count)));
}

void ShaderParamSet::clear() {
  if (params) MEM_DEL(params);
  params = nullptr;
  count = 0;
  if (table) table->Release();
  table = nullptr;
}

ShaderParam* ShaderParamSet::get(i32 index) {
  if (index < 0 || index >= count) return nullptr;
  return &params[index];
}

ShaderParam* ShaderParamSet::find(const char* name) {
  if (!name) return nullptr;
  for (i32 i = 0; i < count; ++i)
    if (std::strcmp(params[i].name, name) == 0) return &params[i];
  return nullptr;
}

// Naming again frees the old block, so pointers from get or find become invalid and the handles
// must be looked up again.
void ShaderParamSet::name_params(std::initializer_list<const char*> names) {
  allocate(i32(names.size()));
  i32 i = 0;
  for (const char* n : names) {
    params[i].set_name(n);
    params[i].handle = nullptr;
    ++i;
  }
}

ShaderParamSet* new_hdr_pass_params(i32 pass) {
  switch (pass) {
    case 2:
      return new BrightPassParams;
    case 3:
      return new DownSample2Params;
    case 4:
      return new HBloomParams;
    case 5:
      return new VBloomParams;
    case 7:
      return new LumParams;
    case 8:
      return new DSParams;
    case 9:
      return new AdaptParams;
    case 10:
      return new ToneMapParams;
    default:
      return nullptr;
  }
}

const char* hdr_pass_file(i32 pass) {
  switch (pass) {
    case 2:
      return "SHADER\\hdr-brightpass-0.pso";
    case 3:
      return "SHADER\\hdr-brightpass-1.pso";
    case 4:
      return "SHADER\\hdr-brightpass-2.pso";
    case 5:
      return "SHADER\\hdr-brightpass-3.pso";
    case 7:
      return "SHADER\\hdr-luminance-1.pso";
    case 8:
      return "SHADER\\hdr-luminance-2.pso";
    case 9:
      return "SHADER\\hdr-luminance-3.pso";
    case 10:
      return "SHADER\\hdr-tonemapping.pso";
    default:
      return nullptr;
  }
}
