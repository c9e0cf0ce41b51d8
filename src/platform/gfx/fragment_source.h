#pragma once
// The parsed form of fragment sources (internal to the fragment linker):
// see fragment_linker.h for the language.
#include <map>
#include <string>
#include <vector>

#include "platform/types.h"

namespace plat::gfx::frag {

enum class ConstType : u8 { float4, float4x3, float4x4, int4, boolean };

struct ConstDecl {
  ConstType type = ConstType::float4;
  u32 elements = 1;
  u32 registers() const { return elements * (type == ConstType::float4x3 ? 3 : type == ConstType::float4x4 ? 4 : 1); }
  bool operator==(const ConstDecl&) const = default;
};

// A vertex input by usage (D3DDECLUSAGE value) and usage index.
struct Input {
  u32 usage = 0, index = 0;
  bool operator==(const Input&) const = default;
  bool operator<(const Input& o) const { return usage != o.usage ? usage < o.usage : index < o.index; }
};

struct ValueDecl {
  bool has_input = false;
  Input input;
  bool operator==(const ValueDecl&) const = default;
};

enum class Kind : u8 { value, local, constant, input, output, address, loop };
enum class IndexKind : u8 { none, fixed, a0, aL };

struct Operand {
  Kind kind = Kind::value;
  bool negate = false;
  std::string name;  // value, local or constant name; output register text
  Input input;
  IndexKind index = IndexKind::none;
  u32 offset = 0;       // register within a constant
  std::string swizzle;  // after the '.', or empty
};

struct Instr {
  std::string op;
  bool has_dest = false;
  std::vector<Operand> ops;
  std::string text;  // as written, for messages
};

struct Fragment {
  std::string name;
  std::vector<Instr> code;
  // The declarations of what the fragment uses.
  std::map<std::string, ConstDecl> constants;
  std::map<std::string, ValueDecl> values;
};

struct OpInfo {
  const char* name;
  bool dest;
  u8 sources;
  u8 slots;
  u8 min_major;  // 1: vs_1_1 and up, 2: vs_2_0 only
};
// The vertex shader instruction, or null.
const OpInfo* find_op(const std::string& name);

// Parses preprocessed fragment text. False with `error` set on a fault.
bool parse_fragments(const std::string& text, std::vector<Fragment>& out, std::string& error);

// The usage name of a vertex input for a declaration ("texcoord2").
std::string input_name(const Input& in);

}  // namespace plat::gfx::frag
