// Gathering fragment sources and linking fragments into vertex shaders.
#include "platform/gfx/com.h"
#include "platform/gfx/fragment_linker.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <list>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gfx/fragment_preprocessor.h"
#include "platform/gfx/fragment_source.h"

namespace plat::gfx::frag {
namespace {

// The first two words of a gathered buffer. D3DXGatherFragments writes them and AddFragments
// refuses any others, so raise the version if the layout after them changes.
constexpr u32 kMagic = 0x4746564B;  // "KVFG"
constexpr u32 kVersion = 1;
// The register file of vs_2_0: r0 to r11 for temporaries, and 16 each of integer constants,
// boolean constants and vertex inputs.
constexpr u32 kTemps = 12;
constexpr u32 kIntConsts = 16, kBoolConsts = 16, kInputs = 16;

// Copies the closing zero too, so the receiver can read the buffer as a C string. The caller owns
// the returned reference.
ID3DXBuffer* text_buffer(const std::string& text) {
  ID3DXBuffer* b = nullptr;
  D3DXCreateBuffer(DWORD(text.size() + 1), &b);
  std::memcpy(b->GetBufferPointer(), text.c_str(), text.size() + 1);
  return b;
}

// ---- linking --------------------------------------------------------------

struct Link {
  // State of a single link, used for one call of run. It holds a reference to the caller's
  // fragment list, so that list must outlive it. Each step reads what earlier ones stored: merged
  // declarations, then constant registers, then temporaries, then text.
  Link(const std::vector<const Fragment*>& f, u32 m, u32 limit) : frags(f), major(m), float_limit(limit) {}
  const std::vector<const Fragment*>& frags;
  u32 major;
  u32 float_limit;
  std::string error;

  // One constant shared by all fragments that use its name. first is the fragment that used it
  // first, kept to name both sides of a conflict.
  struct ConstAlloc {
    ConstDecl decl;
    u32 reg = 0;
    const Fragment* first = nullptr;
  };
  // The map sorts by name, so this list is what preserves the order of first use for allocation.
  std::vector<std::string> const_order;
  std::map<std::string, ConstAlloc> consts;
  std::map<Input, u32> inputs;
  // The position in this list is the register number, so input_order and inputs must grow
  // together, as input_reg does.
  std::vector<Input> input_order;
  std::map<std::string, ValueDecl> values;

  // Per fragment: the register of each value and local ("r3" or "v1"), and
  // the values read from their input and written in the same fragment.
  struct FragRegs {
    std::map<std::string, std::string> value_reg, local_reg;
    std::vector<std::pair<std::string, std::string>> init;  // temp, input
  };
  std::vector<FragRegs> regs;

  // Returns false so that a step can record its message and stop in one statement.
  bool fail(const std::string& e) {
    error = e;
    return false;
  }

  // Gives each distinct input the next v register on first request and the same one after that:
  // the third new input becomes v2. Going past 16 is not refused here; run checks the total once
  // the text is complete.
  u32 input_reg(const Input& in) {
    auto it = inputs.find(in);
    if (it != inputs.end()) return it->second;
    u32 r = u32(input_order.size());
    inputs[in] = r;
    input_order.push_back(in);
    return r;
  }

  // Tests what the chosen profile allows before any registers are handed out. This is where the
  // vs_1_1 limits are kept, because emit writes vs_2_0 for both profiles.
  bool check_rules() {
    u32 slots = 0;
    for (const Fragment* f : frags) {
      for (const Instr& in : f->code) {
        const OpInfo* op = find_op(in.op);
        // Loading the address register is allowed whatever the operation's minimum version, since
        // emit writes every such load as mova.
        bool address_load = in.has_dest && in.ops[0].kind == Kind::address;
        if (op->min_major > major && !address_load)
          return fail("fragment " + f->name + ": " + in.op + " is not in vs_1_1: " + in.text);
        for (const Operand& o : in.ops) {
          if (major < 2 && (o.kind == Kind::loop || o.index == IndexKind::aL))
            return fail("fragment " + f->name + ": vs_1_1 has no loop counter: " + in.text);
          if (major < 2 && o.kind == Kind::constant && (o.index == IndexKind::none || o.index == IndexKind::fixed)) {
            ConstType t = f->constants.at(o.name).type;
            if (t == ConstType::int4 || t == ConstType::boolean)
              return fail("fragment " + f->name + ": vs_1_1 has no integer or boolean constants: " + in.text);
          }
        }
        slots += op->slots;
      }
    }
    // The total covers all linked fragments together. Exactly 128 or 256 slots still passes.
    u32 limit = major < 2 ? 128 : 256;
    if (slots > limit)
      return fail("the fragments take " + std::to_string(slots) + " instruction slots, more than the " +
                  std::to_string(limit) + " of vs_" + (major < 2 ? "1_1" : "2_0"));
    return true;
  }

  bool merge_declarations() {
    // Remembers which fragment declared each value first, only for the conflict message.
    std::map<std::string, const Fragment*> value_owner;
    for (const Fragment* f : frags) {
      // Constants in order of first use, so allocation follows the code.
      for (const Instr& in : f->code)
        for (const Operand& o : in.ops) {
          // Only constants that some instruction uses are collected, so one that is declared but
          // unused takes no register.
          if (o.kind != Kind::constant) continue;
          const ConstDecl& d = f->constants.at(o.name);
          auto it = consts.find(o.name);
          if (it == consts.end()) {
            consts[o.name] = {d, 0, f};
            const_order.push_back(o.name);
          } else if (!(it->second.decl == d)) {
            return fail("constant " + o.name + " is declared differently in fragments " + it->second.first->name +
                        " and " + f->name);
          }
        }
      // Values are matched by name across fragments: this is how one fragment passes a result to
      // another, and why their declarations must agree.
      for (const auto& [name, d] : f->values) {
        auto it = values.find(name);
        if (it == values.end()) {
          values[name] = d;
          value_owner[name] = f;
        } else if (!(it->second == d)) {
          return fail("value " + name + " is declared differently in fragments " + value_owner[name]->name + " and " +
                      f->name);
        }
      }
    }
    return true;
  }

  bool allocate_constants(std::vector<ShaderSymbol>& symbols) {
    // Float, integer and boolean registers are numbered separately, each from 0. If the first
    // float constant takes 4 registers, the next float one starts at c4, while the first integer
    // one is still i0.
    u32 next_f = 0, next_i = 0, next_b = 0;
    for (const std::string& name : const_order) {
      ConstAlloc& c = consts[name];
      ShaderSymbol s;
      s.name = name;
      s.register_count = c.decl.registers();
      s.elements = c.decl.elements;
      switch (c.decl.type) {
        case ConstType::float4:
          s.register_set = D3DXRS_FLOAT4, s.klass = D3DXPC_VECTOR, s.rows = 1, s.columns = 4;
          break;
        case ConstType::float4x3:
          s.register_set = D3DXRS_FLOAT4, s.klass = D3DXPC_MATRIX_COLUMNS, s.rows = 4, s.columns = 3;
          break;
        case ConstType::float4x4:
          s.register_set = D3DXRS_FLOAT4, s.klass = D3DXPC_MATRIX_COLUMNS, s.rows = 4, s.columns = 4;
          break;
        case ConstType::int4:
          s.register_set = D3DXRS_INT4, s.klass = D3DXPC_VECTOR, s.type = D3DXPT_INT;
          s.rows = 1, s.columns = 4;
          break;
        case ConstType::boolean:
          s.register_set = D3DXRS_BOOL, s.klass = D3DXPC_SCALAR, s.type = D3DXPT_BOOL;
          s.rows = 1, s.columns = 1;
          break;
      }
      u32& next = s.register_set == D3DXRS_FLOAT4 ? next_f : s.register_set == D3DXRS_INT4 ? next_i : next_b;
      // The same index goes into the allocation, which operand_text reads, and into the symbol
      // handed to the assembler, so code and symbols agree.
      c.reg = s.register_index = next;
      next += s.register_count;
      symbols.push_back(s);
    }
    // Checked after the loop so that the message can give the full number of registers needed.
    if (next_f > float_limit)
      return fail("the fragments use " + std::to_string(next_f) + " constant registers, more than the " +
                  std::to_string(float_limit) + " of the device");
    if (next_i > kIntConsts || next_b > kBoolConsts)
      return fail("the fragments use more than 16 integer or boolean constants");
    return true;
  }

  // Values live from the fragment that first writes them to the last that
  // reads them; each fragment's own temporaries take what is free.
  bool allocate_temps() {
    size_t n = frags.size();
    regs.assign(n, {});
    // Indices of the fragments that first write and last use a value. Only values needing a
    // temporary get an entry.
    struct Life {
      int start = -1, last = -1;
    };
    std::map<std::string, Life> life;
    std::map<std::string, bool> written;
    // Per fragment: values that read their input (no temporary needed).
    std::vector<std::map<std::string, u32>> from_input(n);
    for (size_t k = 0; k < n; ++k) {
      const Fragment* f = frags[k];
      // Per value: read before written here (0) or written first (1).
      // Sources come before the destination within an instruction.
      std::map<std::string, int> first;
      std::set<std::string> writes;
      for (const Instr& in : f->code) {
        // Operand 0 is the destination when there is one, so sources start at 1. Since emplace
        // keeps the first entry, an instruction that reads and writes the same value counts as
        // reading it first.
        for (size_t i = in.has_dest ? 1 : 0; i < in.ops.size(); ++i)
          if (in.ops[i].kind == Kind::value) first.emplace(in.ops[i].name, 0);
        if (in.has_dest && in.ops[0].kind == Kind::value) {
          first.emplace(in.ops[0].name, 1);
          writes.insert(in.ops[0].name);
        }
      }
      for (const auto& [name, order] : first) {
        const ValueDecl& d = values[name];
        // Until some fragment writes the value, a read can only be served by the vertex input it
        // declares. Once written, later fragments use the temporary.
        if (!written[name]) {
          if (order == 0) {
            if (!d.has_input) return fail("fragment " + f->name + " reads $" + name + " before any fragment writes it");
            u32 v = input_reg(d.input);
            // Read but not written here, so the instructions can use the v register directly, and
            // no temporary is held.
            if (!writes.count(name)) {
              from_input[k][name] = v;
              continue;
            }
            // Read and then written in the same fragment: inputs are read-only, so a temporary
            // must first be loaded from the input. The value's name stands in for the register
            // until the sweep has chosen one.
            regs[k].init.push_back({name, "v" + std::to_string(v)});
          }
          if (writes.count(name)) {
            written[name] = true;
            life[name].start = int(k);
          }
        }
        // Fragments are visited in order, so the last assignment is the latest use.
        life[name].last = int(k);
      }
    }
    // Sweep the fragments in order.
    std::vector<std::string> owner(kTemps);
    std::map<std::string, u32> value_reg;
    for (size_t k = 0; k < n; ++k) {
      // A register is freed only once its value's last fragment has passed. A value used in
      // fragments 0 to 2 blocks its register until fragment 3.
      for (u32 r = 0; r < kTemps; ++r)
        if (!owner[r].empty() && life[owner[r]].last < int(k)) owner[r].clear();
      // Shared values are placed before the fragment's own temporaries, each in the lowest free
      // register, so a local can't take a register that a value starting here needs.
      for (auto& [name, l] : life) {
        if (l.start != int(k)) continue;
        u32 r = 0;
        while (r < kTemps && !owner[r].empty()) ++r;
        if (r == kTemps) return too_many(k);
        owner[r] = name;
        value_reg[name] = r;
      }
      const Fragment* f = frags[k];
      // A copy that lasts for this fragment only: locals are marked here and not in owner, so the
      // next fragment can reuse their registers.
      std::vector<bool> used(kTemps);
      for (u32 r = 0; r < kTemps; ++r) used[r] = !owner[r].empty();
      for (const Instr& in : f->code)
        for (const Operand& o : in.ops) {
          if (o.kind == Kind::local && !regs[k].local_reg.count(o.name)) {
            u32 r = 0;
            while (r < kTemps && used[r]) ++r;
            if (r == kTemps) return too_many(k);
            used[r] = true;
            regs[k].local_reg[o.name] = "r" + std::to_string(r);
          } else if (o.kind == Kind::value && !regs[k].value_reg.count(o.name)) {
            auto in_it = from_input[k].find(o.name);
            regs[k].value_reg[o.name] = in_it != from_input[k].end() ? "v" + std::to_string(in_it->second)
                                                                     : "r" + std::to_string(value_reg[o.name]);
          }
        }
      // Every value now has its register, so the names stored earlier are replaced by the register
      // text that emit prints.
      for (auto& [name, input] : regs[k].init) name = regs[k].value_reg[name];
    }
    return true;
  }

  bool too_many(size_t k) {
    return fail("the fragments need more than 12 temporary registers at fragment " + frags[k]->name);
  }

  // Writes one operand as assembly, with registers from the earlier steps. An input not seen
  // before gets its v register here.
  std::string operand_text(size_t k, const Instr& in, size_t i) {
    const Operand& o = in.ops[i];
    std::string s = o.negate ? "-" : "";
    switch (o.kind) {
      case Kind::value:
        s += regs[k].value_reg[o.name];
        break;
      case Kind::local:
        s += regs[k].local_reg[o.name];
        break;
      case Kind::input:
        s += "v" + std::to_string(input_reg(o.input));
        break;
      case Kind::output:
      case Kind::address:
      case Kind::loop:
        s += o.name;
        break;
      case Kind::constant: {
        const ConstAlloc& c = consts[o.name];
        char set = c.decl.type == ConstType::int4 ? 'i' : c.decl.type == ConstType::boolean ? 'b' : 'c';
        // The offset within the constant is added to its base. With base 8 and offset 2, a plain
        // operand reads c10 and one indexed by a0 reads c[a0.x + 10].
        u32 reg = c.reg + o.offset;
        if (o.index == IndexKind::a0)
          s += std::string(1, set) + "[a0.x + " + std::to_string(reg) + "]";
        else if (o.index == IndexKind::aL)
          s += std::string(1, set) + "[aL + " + std::to_string(reg) + "]";
        else
          s += set + std::to_string(reg);
        break;
      }
    }
    if (!o.swizzle.empty()) s += "." + o.swizzle;
    return s;
  }

  // Assembly text; `origin` receives, per line, what it came from.
  std::string emit(std::vector<std::string>& origin) {
    std::string text;
    // Adds one text line and one origin entry together. run looks origins up by line number, so
    // each entry of l must be a single line.
    auto line = [&](const std::string& l, const std::string& from) {
      text += l + "\n";
      origin.push_back(from);
    };
    // Written for vs_1_1 as well, so the assembler sees one syntax for both profiles.
    line("vs_2_0", "");
    // Inputs first met in the code get their registers while emitting, so
    // emit the body first and put the declarations in front.
    std::string body;
    std::vector<std::string> body_origin;
    for (size_t k = 0; k < frags.size(); ++k) {
      const Fragment* f = frags[k];
      // These copies must come before the fragment's first instruction, which may already read the
      // temporary.
      for (const auto& [temp, input] : regs[k].init) {
        body += "mov " + temp + ", " + input + "\n";
        body_origin.push_back("fragment " + f->name);
      }
      for (const Instr& in : f->code) {
        bool address_load = in.has_dest && in.ops[0].kind == Kind::address;
        // vs_2_0 loads a0 with mova, so a fragment's older mov form is replaced here.
        std::string l = address_load ? "mova" : in.op;
        for (size_t i = 0; i < in.ops.size(); ++i) l += (i ? ", " : " ") + operand_text(k, in, i);
        body += l + "\n";
        body_origin.push_back("fragment " + f->name + ": " + in.text);
      }
    }
    for (size_t r = 0; r < input_order.size(); ++r)
      line("dcl_" + input_name(input_order[r]) + " v" + std::to_string(r), "");
    text += body;
    // Appended in the same order as the body text, after the version and dcl lines, to keep line
    // numbers matched.
    origin.insert(origin.end(), body_origin.begin(), body_origin.end());
    return text;
  }

  bool run(std::vector<u32>& code) {
    // The order matters: temporaries need the merged value declarations, and emit needs every
    // register except those of inputs read directly.
    if (!check_rules() || !merge_declarations()) return false;
    std::vector<ShaderSymbol> symbols;
    if (!allocate_constants(symbols) || !allocate_temps()) return false;
    std::vector<std::string> origin;
    std::string text = emit(origin);
    // Only now is the number of inputs final, because emit may have added some.
    if (input_order.size() > kInputs) return fail("the fragments read more than 16 vertex inputs");
    std::string errors;
    if (assemble_shader(text, "link", symbols, nullptr, code, errors)) return true;
    // Point each message at the fragment line it came from.
    std::string out;
    size_t pos = 0;
    while (pos < errors.size()) {
      size_t eol = errors.find('\n', pos);
      std::string l = errors.substr(pos, eol == std::string::npos ? std::string::npos : eol - pos);
      pos = eol == std::string::npos ? errors.size() : eol + 1;
      if (l.rfind("link:", 0) == 0) {
        size_t colon = l.find(':', 5);
        u32 n = u32(std::strtoul(l.c_str() + 5, nullptr, 10));
        // Assembler lines count from 1. With two dcl lines, an error at link:4: belongs to
        // origin[3], the first body line. Version and dcl lines have an empty origin and keep the
        // assembler's own wording.
        if (colon != std::string::npos && n >= 1 && n <= origin.size() && !origin[n - 1].empty())
          l = origin[n - 1] + ":" + l.substr(colon + 1);
      }
      out += l + "\n";
    }
    return fail(out);
  }
};

// Holds the fragments added so far and links chosen ones by handle. Results are kept in a cache of
// shader code limited by size in bytes.
class FragmentLinker final : public Com<ID3DXFragmentLinker> {
 public:
  FragmentLinker(IDirect3DDevice9* device, UINT cache_size) : device_(device), cache_limit_(cache_size) {
    // The reference is held for the linker's lifetime and dropped in the destructor.
    device_->AddRef();
    D3DCAPS9 caps{};
    device_->GetDeviceCaps(&caps);
    // Never more than 256 float constants, even if the device reports more.
    float_limit_ = std::min<u32>(caps.MaxVertexShaderConst, 256);
  }
  ~FragmentLinker() override { device_->Release(); }

  HRESULT GetDevice(IDirect3DDevice9** device) override {
    if (!device) return D3DERR_INVALIDCALL;
    device_->AddRef();
    *device = device_;
    return D3D_OK;
  }
  UINT GetNumberOfFragments() override { return UINT(frags_.size()); }
  D3DXHANDLE GetFragmentHandleByIndex(UINT index) override {
    // A handle is the address of the stored name. It can be read as text, but link looks up the
    // pointer itself, so an equal string at another address is not a valid handle.
    return index < frags_.size() ? frags_[index].name.c_str() : nullptr;
  }
  D3DXHANDLE GetFragmentHandleByName(const char* name) override {
    if (!name) return nullptr;
    auto it = by_name_.find(name);
    return it == by_name_.end() ? nullptr : it->second->name.c_str();
  }

  HRESULT AddFragments(const DWORD* data) override {
    // The third word is the text's length in bytes, at most 64 MiB, and the text starts right
    // after it.
    if (!data || data[0] != kMagic || data[1] != kVersion || data[2] > (64u << 20)) return D3DERR_INVALIDCALL;
    const char* text = reinterpret_cast<const char*>(data + 3);
    std::vector<Fragment> parsed;
    std::string error;
    if (!parse_fragments(std::string(text, data[2]), parsed, error)) return D3DERR_INVALIDCALL;
    // All names are tested before any fragment is stored, so a clash with an earlier one leaves
    // the linker unchanged.
    for (const Fragment& f : parsed)
      if (by_name_.count(f.name)) return D3DERR_INVALIDCALL;
    for (Fragment& f : parsed) {
      frags_.push_back(std::move(f));
      // Pointers are taken after the move into frags_, since handles must be addresses inside the
      // stored object.
      Fragment* p = &frags_.back();
      by_name_[p->name] = p;
      by_handle_[p->name.c_str()] = p;
    }
    return D3D_OK;
  }

  HRESULT LinkShader(const char* profile, DWORD, const D3DXHANDLE* handles, UINT count, ID3DXBuffer** out,
                     ID3DXBuffer** errors) override {
    if (errors) *errors = nullptr;
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    std::vector<u32> code;
    HRESULT hr = link(profile, handles, count, code, errors);
    if (FAILED(hr)) return hr;
    // code counts 32-bit words while buffers are sized in bytes, hence the factor of 4.
    D3DXCreateBuffer(DWORD(code.size() * 4), out);
    std::memcpy((*out)->GetBufferPointer(), code.data(), code.size() * 4);
    return D3D_OK;
  }

  HRESULT LinkVertexShader(const char* profile, DWORD, const D3DXHANDLE* handles, UINT count,
                           IDirect3DVertexShader9** shader, ID3DXBuffer** errors) override {
    if (errors) *errors = nullptr;
    if (!shader) return D3DERR_INVALIDCALL;
    *shader = nullptr;
    std::vector<u32> code;
    HRESULT hr = link(profile, handles, count, code, errors);
    if (FAILED(hr)) return hr;
    // If the device refuses the code, its result is returned as it is and errors stays null.
    return device_->CreateVertexShader(reinterpret_cast<const DWORD*>(code.data()), shader);
  }

  HRESULT ClearCache() override {
    cache_.clear();
    cache_bytes_ = 0;
    return D3D_OK;
  }

 private:
  // Shared by both public link calls. Checks the profile and handles, tries the cache, and only
  // then runs a Link. On refusal the message goes to errors if the caller asked for it.
  HRESULT link(const char* profile, const D3DXHANDLE* handles, UINT count, std::vector<u32>& code,
               ID3DXBuffer** errors) {
    auto refuse = [&](HRESULT hr, const std::string& msg) {
      if (errors) *errors = text_buffer(msg);
      return hr;
    };
    u32 major = 0;
    if (profile && std::strcmp(profile, "vs_1_1") == 0)
      major = 1;
    else if (profile && std::strcmp(profile, "vs_2_0") == 0)
      major = 2;
    else
      return refuse(D3DERR_INVALIDCALL, std::string("unsupported profile ") + (profile ? profile : "(none)"));
    if (!handles || count == 0) return refuse(D3DERR_INVALIDCALL, "no fragments to link");
    std::vector<const Fragment*> list;
    // The key is the profile and the fragment names in link order, so the same fragments in
    // another order form a separate entry. Names are unique within the linker, so fragments added
    // later can't make a key stale.
    std::string key(profile);
    for (UINT i = 0; i < count; ++i) {
      auto it = by_handle_.find(handles[i]);
      if (it == by_handle_.end())
        return refuse(D3DERR_INVALIDCALL, "fragment handle " + std::to_string(i) + " is no fragment of this linker");
      list.push_back(it->second);
      key += "," + it->second->name;
    }
    for (auto it = cache_.begin(); it != cache_.end(); ++it)
      if (it->first == key) {
        code = it->second;
        cache_.splice(cache_.begin(), cache_, it);  // most recently used first
        return D3D_OK;
      }
    Link l(list, major, float_limit_);
    if (!l.run(code)) return refuse(E_FAIL, l.error);
    // Failed links are not remembered and run again in full next time.
    remember(key, code);
    return D3D_OK;
  }

  void remember(const std::string& key, const std::vector<u32>& code) {
    size_t bytes = code.size() * 4;
    // Code larger than the whole cache is skipped. That also means the loop below stops before it
    // evicts the entry just added.
    if (bytes > cache_limit_) return;
    cache_.emplace_front(key, code);
    cache_bytes_ += bytes;
    // Drops the least recently used from the back. With a limit of 1000 and entries of 600 and
    // 300, adding 400 makes 1300; removing the 300 at the back leaves 1000, which fits.
    while (cache_bytes_ > cache_limit_) {
      cache_bytes_ -= cache_.back().second.size() * 4;
      cache_.pop_back();
    }
  }

  IDirect3DDevice9* device_;
  u32 cache_limit_;
  u32 float_limit_ = 256;
  // A deque, because push_back leaves existing elements where they are. In a vector, growth would
  // move the names and break the handles and both maps.
  std::deque<Fragment> frags_;
  std::map<std::string, Fragment*> by_name_;
  std::unordered_map<const char*, Fragment*> by_handle_;
  std::list<std::pair<std::string, std::vector<u32>>> cache_;
  size_t cache_bytes_ = 0;
};

}  // namespace
}  // namespace plat::gfx::frag

// cache_size is in bytes of shader code; 0 means that every link is done afresh.
HRESULT D3DXCreateFragmentLinker(IDirect3DDevice9* device, UINT cache_size, ID3DXFragmentLinker** linker) {
  if (!device || !linker) return D3DERR_INVALIDCALL;
  *linker = new plat::gfx::frag::FragmentLinker(device, cache_size);
  return D3D_OK;
}

HRESULT D3DXGatherFragments(const char* data, UINT length, const D3DXMACRO* defines, ID3DXInclude* include, DWORD,
                            ID3DXBuffer** fragments, ID3DXBuffer** errors) {
  using namespace plat::gfx::frag;
  if (errors) *errors = nullptr;
  if (!data || !fragments) return D3DERR_INVALIDCALL;
  *fragments = nullptr;
  std::string text, messages;
  std::vector<Fragment> parsed;
  std::vector<std::pair<std::string, std::string>> macros;
  // The array ends at an entry with a null Name. A macro without a definition is passed on as
  // empty text.
  for (const D3DXMACRO* m = defines; m && m->Name; ++m)
    macros.emplace_back(m->Name, m->Definition ? m->Definition : "");
  // Parsing here only checks the text, so errors show up when gathering; the parsed fragments are
  // then dropped. The stored text is already preprocessed, so AddFragments needs no macros or
  // includes.
  if (!preprocess_fragments(std::string_view(data, length), macros, include, text, messages) ||
      !parse_fragments(text, parsed, messages)) {
    if (errors) *errors = text_buffer(messages);
    return D3DXERR_INVALIDDATA;
  }
  // The buffer keeps the checked text; the linker reads it again.
  u32 words = 3 + u32((text.size() + 4) / 4);
  D3DXCreateBuffer(words * 4, fragments);
  auto* p = static_cast<u32*>((*fragments)->GetBufferPointer());
  std::memset(p, 0, words * 4);
  p[0] = kMagic;
  p[1] = kVersion;
  p[2] = u32(text.size());
  std::memcpy(p + 3, text.data(), text.size());
  return D3D_OK;
}
