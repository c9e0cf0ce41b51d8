// Constant tables read from the table comment of shader byte code, and the
// setters that write through them into the device's constant registers.
#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "platform/gfx/com.h"
#include "platform/gfx/d3dx9.h"
#include "platform/gfx/shader_code.h"

namespace plat::gfx {

namespace {

constexpr u32 kCtab = 0x42415443;  // "CTAB"

// One constant, or one element of an array constant. Its address serves as the handle given to
// callers, and desc.Name points into name, so neither may move while the table lives.
struct Const {
  std::string name;
  D3DXCONSTANT_DESC desc{};
  std::vector<u8> defaults;
  std::vector<Const*> elements;  // made on demand
  Const* parent = nullptr;
};

// Keeps its own copy of the table data and turns handles or names into register writes on a
// device. parse() must succeed once, on a fresh object, before the other methods are of use.
class Table final : public Com<ID3DXConstantTable> {
 public:
  bool parse(const u32* code, u32 size_bytes);

  void* GetBufferPointer() override { return blob_.data(); }
  DWORD GetBufferSize() override { return DWORD(blob_.size()); }
  HRESULT GetDesc(D3DXCONSTANTTABLE_DESC* d) override {
    if (!d) return D3DERR_INVALIDCALL;
    // The text belongs to the table and is valid as long as the table is.
    d->Creator = creator_.c_str();
    d->Version = version_;
    d->Constants = UINT(top_.size());
    return D3D_OK;
  }
  HRESULT GetConstantDesc(D3DXHANDLE h, D3DXCONSTANT_DESC* desc, UINT* count) override {
    Const* c = find(h);
    if (!c) return D3DERR_INVALIDCALL;
    if (count) {
      // At most one description is written, however much room the caller announces, and the count
      // comes back as 1.
      if (desc && *count >= 1) *desc = c->desc;
      *count = 1;
    } else if (desc) {
      *desc = c->desc;
    }
    return D3D_OK;
  }
  UINT GetSamplerIndex(D3DXHANDLE h) override {
    Const* c = find(h);
    if (!c || c->desc.RegisterSet != D3DXRS_SAMPLER) return UINT(-1);
    return c->desc.RegisterIndex;
  }
  D3DXHANDLE GetConstant(D3DXHANDLE parent, UINT index) override {
    if (parent) return nullptr;  // no structures are written by our tools
    return index < top_.size() ? handle(top_[index]) : nullptr;
  }
  D3DXHANDLE GetConstantByName(D3DXHANDLE parent, const char* name) override {
    if (parent || !name) return nullptr;
    std::string n(name);
    // "name[index]" selects an element.
    size_t br = n.find('[');
    if (br != std::string::npos && n.back() == ']') {
      Const* c = by_name(n.substr(0, br));
      if (!c) return nullptr;
      // For "lights[2]" the name looked up is "lights", and strtoul stops at the bracket with 2.
      return GetConstantElement(handle(c), UINT(std::strtoul(n.c_str() + br + 1, nullptr, 10)));
    }
    Const* c = by_name(n);
    return c ? handle(c) : nullptr;
  }
  D3DXHANDLE GetConstantElement(D3DXHANDLE h, UINT index) override {
    Const* c = find(h);
    // A constant that is not an array has no elements, not even index 0.
    if (!c || c->desc.Elements <= 1 || index >= c->desc.Elements) return nullptr;
    // The first request builds the elements for the whole array, so later requests return the same
    // handles.
    if (c->elements.empty()) {
      // Three 4x4 matrices on 12 registers give 4 each, and element 2 starts 8 registers after the
      // array. The lower bound of 1 covers arrays with fewer registers than elements.
      UINT per = std::max<UINT>(1, c->desc.RegisterCount / c->desc.Elements);
      for (UINT e = 0; e < c->desc.Elements; ++e) {
        // Growing a deque at its end leaves existing items in place, so c and the handles already
        // given out stay valid here.
        items_.emplace_back();
        Const* el = &items_.back();
        el->name = c->name + "[" + std::to_string(e) + "]";
        el->desc = c->desc;
        // The copied description still points at the array's name; the loop further down sets the
        // element's own.
        el->desc.Name = nullptr;
        el->desc.Elements = 1;
        el->desc.RegisterIndex = c->desc.RegisterIndex + e * per;
        el->desc.RegisterCount = per;
        el->desc.Bytes = c->desc.Bytes / c->desc.Elements;
        el->desc.DefaultValue = nullptr;
        el->parent = c;
        c->elements.push_back(el);
      }
      for (Const* el : c->elements) el->desc.Name = el->name.c_str();
    }
    return handle(c->elements[index]);
  }

  HRESULT SetDefaults(IDirect3DDevice9* device) override {
    if (!device) return D3DERR_INVALIDCALL;
    for (Const* c : top_)
      if (!c->defaults.empty())
        write_raw(device, c, reinterpret_cast<const float*>(c->defaults.data()), UINT(c->defaults.size() / 4));
    return D3D_OK;
  }
  HRESULT SetValue(IDirect3DDevice9* device, D3DXHANDLE h, const void* data, UINT bytes) override {
    Const* c = find(h);
    if (!device || !c || !data) return D3DERR_INVALIDCALL;
    // The constant's declared type decides how the bytes are read. BOOL and INT are four bytes
    // wide like float, and an incomplete last value is dropped by the division.
    if (c->desc.Type == D3DXPT_BOOL || c->desc.Type == D3DXPT_INT) {
      return set_ints(device, c, static_cast<const INT*>(data), bytes / 4, c->desc.Type == D3DXPT_BOOL);
    }
    return write_raw(device, c, static_cast<const float*>(data), bytes / 4);
  }
  HRESULT SetBool(IDirect3DDevice9* d, D3DXHANDLE h, BOOL b) override { return SetBoolArray(d, h, &b, 1); }
  HRESULT SetBoolArray(IDirect3DDevice9* d, D3DXHANDLE h, const BOOL* b, UINT n) override {
    Const* c = find(h);
    if (!d || !c || !b) return D3DERR_INVALIDCALL;
    return set_ints(d, c, b, n, true);
  }
  HRESULT SetInt(IDirect3DDevice9* d, D3DXHANDLE h, INT v) override { return SetIntArray(d, h, &v, 1); }
  HRESULT SetIntArray(IDirect3DDevice9* d, D3DXHANDLE h, const INT* v, UINT n) override {
    Const* c = find(h);
    if (!d || !c || !v) return D3DERR_INVALIDCALL;
    return set_ints(d, c, v, n, false);
  }
  HRESULT SetFloat(IDirect3DDevice9* d, D3DXHANDLE h, float f) override { return SetFloatArray(d, h, &f, 1); }
  HRESULT SetFloatArray(IDirect3DDevice9* d, D3DXHANDLE h, const float* f, UINT n) override {
    Const* c = find(h);
    if (!d || !c || !f) return D3DERR_INVALIDCALL;
    return write_raw(d, c, f, n);
  }
  HRESULT SetVector(IDirect3DDevice9* d, D3DXHANDLE h, const void* v) override { return SetVectorArray(d, h, v, 1); }
  HRESULT SetVectorArray(IDirect3DDevice9* d, D3DXHANDLE h, const void* v, UINT n) override {
    Const* c = find(h);
    if (!d || !c || !v) return D3DERR_INVALIDCALL;
    const float* f = static_cast<const float*>(v);
    // Bool and int constants take just the first component of each vector.
    if (c->desc.RegisterSet != D3DXRS_FLOAT4) {
      std::vector<INT> ints(n);
      for (UINT i = 0; i < n; ++i) ints[i] = INT(f[i * 4]);
      return set_ints(d, c, ints.data(), n, c->desc.Type == D3DXPT_BOOL);
    }
    // One vector per register.
    UINT regs = std::min(n, c->desc.RegisterCount);
    // Four components go out for each register even if the constant declares fewer columns, unlike
    // in write_raw.
    return set_float_regs(d, c->desc.RegisterIndex, f, regs);
  }
  HRESULT SetMatrix(IDirect3DDevice9* d, D3DXHANDLE h, const D3DMATRIX* m) override {
    return SetMatrixArray(d, h, m, 1);
  }
  HRESULT SetMatrixArray(IDirect3DDevice9* d, D3DXHANDLE h, const D3DMATRIX* m, UINT n) override {
    Const* c = find(h);
    if (!d || !c || !m || c->desc.RegisterSet != D3DXRS_FLOAT4) return D3DERR_INVALIDCALL;
    std::vector<float> regs;
    // D3DMATRIX is stored by rows. For a column-ordered constant, register r gets m[0][r] to
    // m[3][r]; otherwise it gets row r as it stands.
    bool columns = c->desc.Class == D3DXPC_MATRIX_COLUMNS;
    // Registers for one matrix. With 3 instead of 4, the fourth column or row is not sent, and the
    // next matrix of an array follows directly.
    UINT per = std::max<UINT>(1, c->desc.RegisterCount / std::max<UINT>(1, c->desc.Elements));
    for (UINT k = 0; k < n; ++k)
      for (UINT r = 0; r < per && r < 4; ++r)
        for (int j = 0; j < 4; ++j) regs.push_back(columns ? m[k].m[j][r] : m[k].m[r][j]);
    // Matrices beyond the constant's registers are cut off, so the registers of a neighbouring
    // constant are not touched.
    UINT count = std::min<UINT>(UINT(regs.size() / 4), c->desc.RegisterCount);
    return set_float_regs(d, c->desc.RegisterIndex, regs.data(), count);
  }
  HRESULT SetMatrixTranspose(IDirect3DDevice9* d, D3DXHANDLE h, const D3DMATRIX* m) override {
    if (!m) return D3DERR_INVALIDCALL;
    D3DMATRIX t;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) t.m[i][j] = m->m[j][i];
    return SetMatrix(d, h, &t);
  }

 private:
  // Selects the vertex or the pixel setters of the device for each write.
  bool vertex_ = false;
  DWORD version_ = 0;
  std::string creator_;
  std::vector<u8> blob_;
  // Owns the constants and the array elements made later. It is a deque because the addresses of
  // its items are handles; a vector would move them when it grows.
  std::deque<Const> items_;
  // Constants in table order, without elements, so that counts and indices match the table.
  std::vector<Const*> top_;

  static D3DXHANDLE handle(Const* c) { return reinterpret_cast<D3DXHANDLE>(c); }
  Const* by_name(const std::string& n) {
    for (Const* c : top_)
      if (c->name == n) return c;
    return nullptr;
  }
  // A handle of ours, or a name.
  Const* find(D3DXHANDLE h) {
    if (!h) return nullptr;
    // The handle is compared by address and not read through. One that matches no item is taken as
    // a zero-terminated name, since a D3DXHANDLE may also be a plain string.
    for (Const& c : items_)
      if (reinterpret_cast<D3DXHANDLE>(&c) == h) return &c;
    return by_name(h);
  }

  HRESULT set_float_regs(IDirect3DDevice9* d, UINT start, const float* f, UINT count) {
    // Nothing to write counts as success, and the device is not called.
    if (count == 0) return D3D_OK;
    return vertex_ ? d->SetVertexShaderConstantF(start, f, count) : d->SetPixelShaderConstantF(start, f, count);
  }

  // Floats spread over the registers by the constant's shape: scalars one a
  // register, vectors and matrix rows their columns a register.
  HRESULT write_raw(IDirect3DDevice9* d, Const* c, const float* f, UINT n) {
    const D3DXCONSTANT_DESC& k = c->desc;
    if (k.RegisterSet == D3DXRS_SAMPLER) return D3DERR_INVALIDCALL;
    // Values for bool or int registers are cut towards zero (2.7 becomes 2) and handed to
    // set_ints.
    if (k.RegisterSet != D3DXRS_FLOAT4) {
      std::vector<INT> ints(n);
      for (UINT i = 0; i < n; ++i) ints[i] = INT(f[i]);
      return set_ints(d, c, ints.data(), n, k.Type == D3DXPT_BOOL);
    }
    // A scalar array uses one register per value: three floats land in the first components of
    // three registers.
    UINT cols = k.Class == D3DXPC_SCALAR ? 1 : std::max<UINT>(1, k.Columns);
    bool by_columns = k.Class == D3DXPC_MATRIX_COLUMNS;
    // Whole registers are sent, so components without a value become 0: three floats for a
    // three-column vector clear the fourth.
    std::vector<float> regs(k.RegisterCount * 4, 0.0f);
    // Counts registers up to the last one filled; those after it keep what the device holds.
    UINT used = 0;
    if (by_columns) {
      UINT rows = std::max<UINT>(1, k.Rows);
      UINT per = std::max<UINT>(1, k.RegisterCount / std::max<UINT>(1, k.Elements));
      for (UINT i = 0; i < n; ++i) {
        // Input comes row by row, but each register holds a column. In a 4x4 matrix, value 6 is
        // row 1, column 2, and goes to register 2, component 1, which is regs[9].
        UINT e = i / (rows * cols), in = i % (rows * cols);
        UINT r = in / cols, col = in % cols;
        UINT reg = e * per + col;
        if (reg >= k.RegisterCount || r >= 4) break;
        regs[reg * 4 + r] = f[i];
        used = std::max(used, reg + 1);
      }
    } else {
      for (UINT i = 0; i < n; ++i) {
        // With three columns, value 4 goes to register 1, component 1.
        UINT reg = i / cols, comp = i % cols;
        if (reg >= k.RegisterCount || comp >= 4) break;
        regs[reg * 4 + comp] = f[i];
        used = std::max(used, reg + 1);
      }
    }
    return set_float_regs(d, k.RegisterIndex, regs.data(), used);
  }

  // Sends integers to whichever register set the constant uses. Bool and int registers take one
  // value each, so the input is capped at RegisterCount; samplers are refused.
  HRESULT set_ints(IDirect3DDevice9* d, Const* c, const INT* v, UINT n, bool as_bool) {
    const D3DXCONSTANT_DESC& k = c->desc;
    UINT count = std::min(n, k.RegisterCount);
    if (count == 0) return D3D_OK;
    if (k.RegisterSet == D3DXRS_BOOL) {
      std::vector<BOOL> b(count);
      for (UINT i = 0; i < count; ++i) b[i] = v[i] != 0;
      return vertex_ ? d->SetVertexShaderConstantB(k.RegisterIndex, b.data(), count)
                     : d->SetPixelShaderConstantB(k.RegisterIndex, b.data(), count);
    }
    if (k.RegisterSet == D3DXRS_INT4) {
      // An int register has four components; the value goes in the first and the rest are 0.
      std::vector<int> regs(count * 4, 0);
      for (UINT i = 0; i < count; ++i) regs[i * 4] = v[i];
      return vertex_ ? d->SetVertexShaderConstantI(k.RegisterIndex, regs.data(), count)
                     : d->SetPixelShaderConstantI(k.RegisterIndex, regs.data(), count);
    }
    if (k.RegisterSet == D3DXRS_FLOAT4) {
      // Passes on n values, not count, because one float register can hold several. write_raw does
      // not come back here, as it calls set_ints just for other register sets.
      std::vector<float> f(n);
      for (UINT i = 0; i < n; ++i) f[i] = as_bool ? (v[i] ? 1.0f : 0.0f) : float(v[i]);
      return write_raw(d, c, f.data(), n);
    }
    return D3DERR_INVALIDCALL;
  }
};

// True when `length` bytes at `offset` lie inside the blob (no sum that
// could wrap).
bool in_blob(const std::vector<u8>& b, u32 offset, u64 length) {
  // The offset is tested first so that the subtraction cannot go below zero. In a blob of 100
  // bytes, offset 90 with length 20 fails, as 20 exceeds 10.
  return offset <= b.size() && length <= b.size() - offset;
}

// Reads a zero-terminated text inside the blob.
bool blob_text(const std::vector<u8>& b, u32 off, std::string& out) {
  if (off >= b.size()) return false;
  const u8* p = b.data() + off;
  // The terminator has to lie inside the blob as well, or the text is refused.
  const u8* e = static_cast<const u8*>(std::memchr(p, 0, b.size() - off));
  if (!e) return false;
  out.assign(reinterpret_cast<const char*>(p), size_t(e - p));
  return true;
}

// Looks through the comments after the version token for the table, copies it, and builds one
// Const per entry. It returns false when there is no table or when its header, entries or names
// reach outside it; the object may then be half filled and is to be released.
bool Table::parse(const u32* code, u32 size) {
  u32 words = size / 4;
  if (words < 2) return false;
  // The upper half of the first token is 0xFFFE for a vertex shader and 0xFFFF for a pixel shader.
  vertex_ = (code[0] & 0xFFFF0000u) == 0xFFFE0000u;
  u32 i = 1;
  while (i < words) {
    u32 tok = code[i];
    if (tok == 0x0000FFFFu) break;
    // A comment token has 0xFFFE in its low half and its length in 32-bit words in bits 16 to 30.
    if ((tok & 0xFFFF) == 0xFFFE) {
      u32 len = (tok >> 16) & 0x7FFF;
      if (u64(i) + 1 + len > words) return false;
      if (len >= 1 && code[i + 1] == kCtab) {
        // Offsets in the table count from the word after the tag, so the copy starts there. The
        // length includes the tag: 32 words leave 31, or 124 bytes.
        const u8* p = reinterpret_cast<const u8*>(code + i + 2);
        blob_.assign(p, p + (len - 1) * 4);
        break;
      }
      // A comment of another kind: step over its token and its contents.
      i += 1 + len;
      continue;
    }
    // The table comes before the first instruction.
    break;
  }
  const std::vector<u8>& b = blob_;
  // The header takes seven 32-bit words. With no table comment found the blob is empty and parsing
  // ends here.
  if (b.size() < 28) return false;
  const u8* head = b.data();
  if (le::u32_at(head) < 28) return false;
  // An unreadable creator text is not an error; it is left empty.
  if (!blob_text(b, le::u32_at(head + 4), creator_)) creator_.clear();
  version_ = le::u32_at(head + 8);
  u32 count = le::u32_at(head + 12), info = le::u32_at(head + 16);
  // Each entry takes 20 bytes. The product is formed in 64 bits, so a large count cannot wrap past
  // the check.
  if (count > 4096 || !in_blob(b, info, u64(count) * 20)) return false;
  for (u32 n = 0; n < count; ++n) {
    const u8* o = b.data() + info + n * 20;
    items_.emplace_back();
    Const& c = items_.back();
    if (!blob_text(b, le::u32_at(o), c.name)) return false;
    D3DXCONSTANT_DESC& d = c.desc;
    d.RegisterSet = D3DXREGISTER_SET(le::u16_at(o + 4));
    d.RegisterIndex = le::u16_at(o + 6);
    d.RegisterCount = le::u16_at(o + 8);
    // Later code branches on the register set, so values outside the four known ones end the
    // parse.
    if (d.RegisterSet > D3DXRS_SAMPLER) return false;
    u32 ti = le::u32_at(o + 12), dv = le::u32_at(o + 16);
    // Without a readable type record the constant is treated as a single vector of four
    // components, with the type taken from its register set.
    if (ti && in_blob(b, ti, 16)) {
      const u8* t = b.data() + ti;
      d.Class = D3DXPARAMETER_CLASS(le::u16_at(t));
      d.Type = D3DXPARAMETER_TYPE(le::u16_at(t + 2));
      d.Rows = le::u16_at(t + 4);
      d.Columns = le::u16_at(t + 6);
      d.Elements = le::u16_at(t + 8);
      d.StructMembers = le::u16_at(t + 10);
    } else {
      d.Class = D3DXPC_VECTOR;
      d.Type = d.RegisterSet == D3DXRS_SAMPLER ? D3DXPT_SAMPLER2D : D3DXPT_FLOAT;
      d.Rows = 1, d.Columns = 4, d.Elements = 1;
    }
    if (d.Elements == 0) d.Elements = 1;
    // Four bytes a component: an array of two 4x4 matrices gives 4 * 4 * 4 * 2 = 128.
    u64 bytes = 4 * u64(std::max<UINT>(1, d.Rows)) * std::max<UINT>(1, d.Columns) * d.Elements;
    if (dv && d.RegisterSet != D3DXRS_SAMPLER) {
      // Defaults are stored as whole registers of 16 bytes, so two registers need 32. If they
      // reach outside the blob, the constant is kept without a default.
      u32 stored = d.RegisterCount * 16;
      if (in_blob(b, dv, stored)) c.defaults.assign(b.begin() + dv, b.begin() + dv + stored);
    }
    // A default value covers only the registers the constant takes: the size
    // reported with it is never more than it holds.
    if (!c.defaults.empty()) bytes = std::min<u64>(bytes, c.defaults.size());
    d.Bytes = UINT(std::min<u64>(bytes, 0xFFFFFFFFu));
    top_.push_back(&c);
  }
  // The descriptions point into each constant's own name and defaults, so neither may be changed
  // after this.
  for (Const* c : top_) {
    c->desc.Name = c->name.c_str();
    c->desc.DefaultValue = c->defaults.empty() ? nullptr : c->defaults.data();
  }
  return true;
}

}  // namespace

}  // namespace plat::gfx

UINT D3DXGetShaderSize(const DWORD* function) { return plat::gfx::shader_code_size(function, 1u << 20); }

HRESULT D3DXGetShaderConstantTable(const DWORD* function, ID3DXConstantTable** table) {
  if (!function || !table) return D3DERR_INVALIDCALL;
  *table = nullptr;
  // The size bounds what parse() may read, and a size of 0 is reported as invalid data before a
  // table is made.
  u32 size = plat::gfx::shader_code_size(function, 1u << 20);
  if (size == 0) return D3DXERR_INVALIDDATA;
  auto* t = new plat::gfx::Table();
  if (!t->parse(function, size)) {
    // The caller's pointer is already null here, so after a failed parse it has nothing to
    // release.
    t->Release();
    return D3DXERR_INVALIDDATA;
  }
  *table = t;
  return D3D_OK;
}
