// Constant tables in the comments of shader byte code, read as a caller
// reads them: every constant's description and default value, elements and
// names.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_target.h"
#include "lib/shader_source.h"
#include "platform/gfx/d3dx9.h"
#include "platform/gfx/shader_code.h"

namespace {

void constant_table_run(const u8* data, size_t size) {
  std::vector<DWORD> code(size / 4);
  if (!code.empty()) std::memcpy(code.data(), data, code.size() * 4);
  // The loaders take only code that ends within its file.
  if (code.empty() || plat::gfx::shader_code_size(code.data(), u32(code.size() * 4)) == 0) return;
  ID3DXConstantTable* table = nullptr;
  if (FAILED(D3DXGetShaderConstantTable(code.data(), &table)) || !table) return;
  D3DXCONSTANTTABLE_DESC desc{};
  table->GetDesc(&desc);
  for (UINT i = 0; i < desc.Constants && i < 512; ++i) {
    D3DXHANDLE h = table->GetConstant(nullptr, i);
    D3DXCONSTANT_DESC c{};
    UINT n = 1;
    if (!h || FAILED(table->GetConstantDesc(h, &c, &n))) continue;
    // A caller may read the default value for the size reported with it.
    if (c.DefaultValue && c.Bytes) {
      std::vector<u8> copy(c.Bytes);
      std::memcpy(copy.data(), c.DefaultValue, c.Bytes);
    }
    table->GetSamplerIndex(h);
    if (c.Name) {
      table->GetConstantByName(nullptr, c.Name);
      table->GetConstantByName(nullptr, (std::string(c.Name) + "[1]").c_str());
    }
    for (UINT e = 0; e < c.Elements && e < 8; ++e) {
      D3DXHANDLE el = table->GetConstantElement(h, e);
      if (el) table->GetConstantDesc(el, &c, &n);
    }
  }
  table->Release();
  kvfuzz::reached();
}

void constant_table_seeds(kvfuzz::Seeds& out) {
  const char* source =
      "// @const tint c0\n"
      "// @const glow c1 4 float4x4\n"
      "// @const ramp c5 2 float\n"
      "// @const picture s0 1 sampler2d\n"
      "ps_2_0\n"
      "def c7, 0.5, 0.25, 1, 0\n"
      "dcl t0.xy\n"
      "dcl_2d s0\n"
      "texld r0, t0, s0\n"
      "mul r0, r0, c0\n"
      "add r0, r0, c7\n"
      "mov oC0, r0\n";
  std::vector<u8> code = kvtools::compile_shader_source(source, "seed.psh", kvfuzz::source_path("content/SHADER"));
  out.push_back({"ps20.pso", code});
}

const int constant_table_registered =
    kvfuzz::add_target({"constant_table", constant_table_run, constant_table_seeds, "d3d9/fna"});

}  // namespace
