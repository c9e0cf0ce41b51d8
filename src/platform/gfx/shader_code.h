#pragma once
// Shader byte code of the original interface turned into GLSL by MojoShader,
// with what the device needs to feed it: where each constant register lives
// in the GLSL uniform arrays, the samplers and the vertex inputs.
#include <string>
#include <vector>

#include "platform/gfx/ff_shader.h"
#include "platform/types.h"

namespace plat::gfx {

struct ShaderCode {
  bool vertex = false;
  u32 major = 0, minor = 0;
  // The program's text; a pixel shader's lacks its end, which
  // translated_pixel_source adds for the fog and alpha test of a draw.
  std::string glsl;
  std::string pixel_output;  // the colour a pixel shader writes
  // Constant registers in the order of the GLSL arrays: register `reg` and
  // `count` following ones start at array position `pos`.
  struct Range {
    u32 reg, count, pos;
  };
  std::vector<Range> floats, ints, bools;
  u32 float_slots = 0, int_slots = 0, bool_slots = 0;
  std::string float_array, int_array, bool_array;  // GLSL names, empty when unused
  // Constants the code defines itself that must be loaded into arrays used
  // with relative addressing.
  struct Def {
    u32 pos;
    float v[4];
  };
  std::vector<Def> float_defs;
  struct Sampler {
    u32 reg;
    u32 type;  // 0 2D, 1 cube, 2 volume
    std::string name;
  };
  std::vector<Sampler> samplers;
  struct Input {
    u32 usage, index;
    std::string name;
  };
  std::vector<Input> inputs;
};

// Translates byte code of `size` bytes (0: let the parser find the end).
// False with `error` set when MojoShader rejects it.
bool translate_shader(const u32* code, u32 size, ShaderCode& out, std::string& error);
// A translated pixel shader's whole text with the end a draw's fog and
// alpha test ask for.
std::string translated_pixel_source(const ShaderCode& code, const FfPostKey& post);

// Byte size of shader byte code, found by walking its tokens to the end
// token; 0 when the code is malformed within `limit` bytes.
u32 shader_code_size(const u32* code, u32 limit);

// Checks byte code of `size` bytes before anything translates it: a version
// the translator knows, instructions within the code, the end token, and a
// constant table whose offsets all lie inside it. False with `error` set.
bool check_shader_code(const u32* code, u32 size, std::string& error);

}  // namespace plat::gfx
