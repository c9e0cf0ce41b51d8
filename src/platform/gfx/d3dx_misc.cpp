// Buffers, shader assembly, vertex-format helpers and result-code names.
#include <mojoshader.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gfx/com.h"
#include "platform/gfx/d3dx9.h"

namespace plat::gfx {
// Both FVF helpers below depend on this list. D3DXGetFVFVertexSize walks it with no length of its
// own, so the list has to end in an element whose Stream is 0xFF.
bool fvf_elements(DWORD fvf, std::vector<D3DVERTEXELEMENT9>& out);  // direct3d.cpp
}

namespace {

// Byte storage behind ID3DXBuffer. The vector is sized once in the constructor and never resized,
// so the pointer handed out stays valid for as long as the object lives. New buffers start
// zero-filled.
class Buffer final : public plat::gfx::Com<ID3DXBuffer> {
 public:
  explicit Buffer(DWORD size) : data_(size) {}
  void* GetBufferPointer() override { return data_.data(); }
  DWORD GetBufferSize() override { return DWORD(data_.size()); }

 private:
  std::vector<u8> data_;
};

// Copies `size` bytes into a new Buffer that the caller then owns. A zero size skips the copy,
// since `data` may then be null, as it can be for an empty vector.
ID3DXBuffer* make_buffer(const void* data, size_t size) {
  auto* b = new Buffer(DWORD(size));
  if (size) std::memcpy(b->GetBufferPointer(), data, size);
  return b;
}

// The include handler of the assembly in progress: the assembler's callbacks
// carry no context of ours.
thread_local ID3DXInclude* t_include = nullptr;
// The assembler allocates and frees through this pair, so both must stay on the same heap.
// MOJOSHADER_freeParseData also ends up in asm_free.
void* asm_malloc(int bytes, void*) { return std::malloc(size_t(bytes)); }
void asm_free(void* p, void*) { std::free(p); }

// Forwards an include request to the handler in t_include. The assembler expects 1 for success and
// 0 for failure, so the HRESULT is translated, and `*data` and `*bytes` are written only on
// success.
int asm_include_open(MOJOSHADER_includeType type, const char* name, const char* parent, const char** data,
                     unsigned int* bytes, MOJOSHADER_malloc, MOJOSHADER_free, void*) {
  if (!t_include) return 0;
  const void* out = nullptr;
  UINT size = 0;
  HRESULT hr = t_include->Open(type == MOJOSHADER_INCLUDETYPE_SYSTEM ? D3DXINC_SYSTEM : D3DXINC_LOCAL, name, parent,
                               &out, &size);
  if (FAILED(hr)) return 0;
  *data = static_cast<const char*>(out);
  *bytes = size;
  return 1;
}

// Hands the text back to the handler that opened it, because the handler owns that memory and
// asm_free must not touch it.
void asm_include_close(const char* data, MOJOSHADER_malloc, MOJOSHADER_free, void*) {
  if (t_include) t_include->Close(data);
}

}  // namespace

HRESULT D3DXCreateBuffer(DWORD size, ID3DXBuffer** buffer) {
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = new Buffer(size);
  return D3D_OK;
}

namespace plat::gfx {

// Assembles `source` into shader tokens. `errors` is always rewritten, while `code` is touched
// only on success, so a failed call leaves the caller's earlier tokens in place. A null `include`
// leaves both include callbacks unset.
bool assemble_shader(const std::string& source, const std::string& file_name, const std::vector<ShaderSymbol>& symbols,
                     ID3DXInclude* include, std::vector<u32>& code, std::string& errors) {
  std::vector<MOJOSHADER_symbol> syms(symbols.size());
  for (size_t i = 0; i < symbols.size(); ++i) {
    const ShaderSymbol& s = symbols[i];
    MOJOSHADER_symbol& m = syms[i];
    // Zeroing first leaves the fields not set below, such as default values and struct members,
    // null or zero.
    std::memset(&m, 0, sizeof m);
    // Borrowed pointer: `symbols` has to stay alive and unchanged until the assembler returns.
    m.name = s.name.c_str();
    m.register_set = MOJOSHADER_symbolRegisterSet(s.register_set);
    m.register_index = s.register_index;
    m.register_count = s.register_count;
    m.info.parameter_class = MOJOSHADER_symbolClass(s.klass);
    m.info.parameter_type = MOJOSHADER_symbolType(s.type);
    m.info.rows = s.rows;
    m.info.columns = s.columns;
    m.info.elements = s.elements;
  }
  // Saved and restored rather than reset to null, so that an assembly started from inside an
  // include handler on the same thread gives the outer one its handler back.
  ID3DXInclude* previous = t_include;
  t_include = include;
  const MOJOSHADER_parseData* pd = MOJOSHADER_assemble(
      file_name.empty() ? nullptr : file_name.c_str(), source.data(), unsigned(source.size()), nullptr, 0,
      syms.empty() ? nullptr : syms.data(), unsigned(syms.size()), nullptr, 0, include ? asm_include_open : nullptr,
      include ? asm_include_close : nullptr, asm_malloc, asm_free, nullptr);
  t_include = previous;
  // An assembly without errors but also without output counts as a failure too; `errors` is then
  // empty.
  bool ok = pd->error_count == 0 && pd->output && pd->output_len > 0;
  errors.clear();
  for (int i = 0; i < pd->error_count; ++i) {
    const MOJOSHADER_error& e = pd->errors[i];
    if (e.filename) errors += std::string(e.filename) + ":";
    // Negative positions are markers for "no line", so only real ones are printed. A full entry
    // reads like "file:12: message".
    if (e.error_position >= 0) errors += std::to_string(e.error_position) + ": ";
    errors += e.error ? e.error : "error";
    errors += "\n";
  }
  if (ok) {
    // The output length is in bytes and tokens are 32 bits wide: 20 bytes give 5 tokens.
    code.assign(size_t(pd->output_len) / 4, 0);
    std::memcpy(code.data(), pd->output, code.size() * 4);
  }
  // Frees the errors and output read above, so it has to come after both copies.
  MOJOSHADER_freeParseData(pd);
  return ok;
}

}  // namespace plat::gfx

// Puts the macros and source into one text, runs assemble_shader without symbols or a file name,
// and wraps the result in a buffer. Both outputs are nulled first, so on failure `*shader` stays
// null.
HRESULT D3DXAssembleShader(const char* source, UINT length, const D3DXMACRO* defines, ID3DXInclude* include, DWORD,
                           ID3DXBuffer** shader, ID3DXBuffer** errors) {
  if (!source || !shader) return D3DERR_INVALIDCALL;
  *shader = nullptr;
  if (errors) *errors = nullptr;
  std::string text;
  // Macros become definitions ahead of the source.
  for (const D3DXMACRO* m = defines; m && m->Name; ++m)
    text += std::string("#define ") + m->Name + " " + (m->Definition ? m->Definition : "") + "\n";
  // Takes exactly `length` characters, so the source needs no terminating null.
  text.append(source, length);
  std::vector<u32> code;
  std::string err;
  if (!plat::gfx::assemble_shader(text, "", {}, include, code, err)) {
    // The extra byte carries the terminating null, letting callers read the buffer as a C string.
    if (errors) *errors = make_buffer(err.c_str(), err.size() + 1);
    return D3DXERR_INVALIDDATA;
  }
  *shader = make_buffer(code.data(), code.size() * 4);
  return D3D_OK;
}

// Expands an FVF code into the caller's array, which must have room for MAXD3DDECLLENGTH elements.
// Only the elements produced are written; the rest of the array keeps its contents.
HRESULT D3DXDeclaratorFromFVF(DWORD fvf, D3DVERTEXELEMENT9 declarator[MAXD3DDECLLENGTH]) {
  if (!declarator) return D3DERR_INVALIDCALL;
  std::vector<D3DVERTEXELEMENT9> e;
  if (!plat::gfx::fvf_elements(fvf, e) || e.size() > MAXD3DDECLLENGTH) return D3DERR_INVALIDCALL;
  std::memcpy(declarator, e.data(), e.size() * sizeof(D3DVERTEXELEMENT9));
  return D3D_OK;
}

// Bytes taken by one vertex element of the given type. Types not listed count as 0, so they add
// nothing beyond their own offset.
static UINT decl_type_size(u8 type) {
  switch (type) {
    case D3DDECLTYPE_FLOAT1:
    case D3DDECLTYPE_D3DCOLOR:
    case D3DDECLTYPE_UBYTE4:
    case D3DDECLTYPE_UBYTE4N:
    case D3DDECLTYPE_SHORT2:
    case D3DDECLTYPE_SHORT2N:
    case D3DDECLTYPE_USHORT2N:
    case D3DDECLTYPE_UDEC3:
    case D3DDECLTYPE_DEC3N:
    case D3DDECLTYPE_FLOAT16_2:
      return 4;
    case D3DDECLTYPE_FLOAT2:
    case D3DDECLTYPE_SHORT4:
    case D3DDECLTYPE_SHORT4N:
    case D3DDECLTYPE_USHORT4N:
    case D3DDECLTYPE_FLOAT16_4:
      return 8;
    case D3DDECLTYPE_FLOAT3:
      return 12;
    case D3DDECLTYPE_FLOAT4:
      return 16;
    default:
      return 0;
  }
}

// Finds the furthest end of any element in `stream`, so element order does not matter and gaps are
// counted. A FLOAT3 at offset 0 ends at 12 and a D3DCOLOR at offset 12 ends at 16, giving 16. The
// walk stops at Stream 0xFF or after MAXD3DDECLLENGTH elements.
UINT D3DXGetDeclVertexSize(const D3DVERTEXELEMENT9* decl, DWORD stream) {
  if (!decl) return 0;
  UINT size = 0;
  for (UINT i = 0; i < MAXD3DDECLLENGTH && decl[i].Stream != 0xFF; ++i)
    if (decl[i].Stream == stream) size = std::max<UINT>(size, decl[i].Offset + decl_type_size(decl[i].Type));
  return size;
}

// Measures stream 0 of the expanded FVF; a code that cannot be expanded gives 0.
UINT D3DXGetFVFVertexSize(DWORD fvf) {
  std::vector<D3DVERTEXELEMENT9> e;
  if (!plat::gfx::fvf_elements(fvf, e)) return 0;
  return D3DXGetDeclVertexSize(e.data(), 0);
}

// Linear search by value. The strings are literals, so callers must not free them, and a code
// outside the table yields null rather than a placeholder text.
const char* DXGetErrorString9A(HRESULT hr) {
  struct Name {
    HRESULT hr;
    const char* text;
  };
  static const Name names[] = {
      {D3D_OK, "S_OK"},
      {S_FALSE, "S_FALSE"},
      {E_FAIL, "E_FAIL"},
      {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
      {E_INVALIDARG, "E_INVALIDARG"},
      {E_NOTIMPL, "E_NOTIMPL"},
      {E_NOINTERFACE, "E_NOINTERFACE"},
      {D3DERR_WRONGTEXTUREFORMAT, "D3DERR_WRONGTEXTUREFORMAT"},
      {D3DERR_UNSUPPORTEDCOLOROPERATION, "D3DERR_UNSUPPORTEDCOLOROPERATION"},
      {D3DERR_UNSUPPORTEDCOLORARG, "D3DERR_UNSUPPORTEDCOLORARG"},
      {D3DERR_UNSUPPORTEDALPHAOPERATION, "D3DERR_UNSUPPORTEDALPHAOPERATION"},
      {D3DERR_UNSUPPORTEDALPHAARG, "D3DERR_UNSUPPORTEDALPHAARG"},
      {D3DERR_TOOMANYOPERATIONS, "D3DERR_TOOMANYOPERATIONS"},
      {D3DERR_CONFLICTINGTEXTUREFILTER, "D3DERR_CONFLICTINGTEXTUREFILTER"},
      {D3DERR_UNSUPPORTEDFACTORVALUE, "D3DERR_UNSUPPORTEDFACTORVALUE"},
      {D3DERR_CONFLICTINGRENDERSTATE, "D3DERR_CONFLICTINGRENDERSTATE"},
      {D3DERR_UNSUPPORTEDTEXTUREFILTER, "D3DERR_UNSUPPORTEDTEXTUREFILTER"},
      {D3DERR_CONFLICTINGTEXTUREPALETTE, "D3DERR_CONFLICTINGTEXTUREPALETTE"},
      {D3DERR_DRIVERINTERNALERROR, "D3DERR_DRIVERINTERNALERROR"},
      {D3DERR_NOTFOUND, "D3DERR_NOTFOUND"},
      {D3DERR_MOREDATA, "D3DERR_MOREDATA"},
      {D3DERR_DEVICELOST, "D3DERR_DEVICELOST"},
      {D3DERR_DEVICENOTRESET, "D3DERR_DEVICENOTRESET"},
      {D3DERR_NOTAVAILABLE, "D3DERR_NOTAVAILABLE"},
      {D3DERR_OUTOFVIDEOMEMORY, "D3DERR_OUTOFVIDEOMEMORY"},
      {D3DERR_INVALIDDEVICE, "D3DERR_INVALIDDEVICE"},
      {D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL"},
      {D3DERR_DRIVERINVALIDCALL, "D3DERR_DRIVERINVALIDCALL"},
      {D3DERR_WASSTILLDRAWING, "D3DERR_WASSTILLDRAWING"},
      {D3DXERR_INVALIDDATA, "D3DXERR_INVALIDDATA"},
  };
  for (const Name& n : names)
    if (n.hr == hr) return n.text;
  return nullptr;
}

HRESULT D3DXCreateEffectFromFileA(IDirect3DDevice9*, const char*, const D3DXMACRO*, ID3DXInclude*, DWORD,
                                  ID3DXEffectPool*, ID3DXEffect** effect, ID3DXBuffer** errors) {
  if (effect) *effect = nullptr;
  if (errors) *errors = nullptr;
  return E_NOTIMPL;
}
