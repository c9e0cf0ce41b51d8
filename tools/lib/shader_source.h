#pragma once
// Our shader sources: shader assembly text (ps_2_0 / vs_2_0 ...) with
// constant-table lines and includes, compiled into the byte code the game
// loads (.pso for pixel shaders, .vso for vertex shaders).
//
// A constant-table line names a constant of the code's table:
//   // @const <name> <register> [<count>] [<type>]
// register: c<n> (float registers), i<n> (integer), b<n> (boolean), s<n>
// (sampler); count: registers used (default 1); type: float4 (default for
// c), float (one float a register, arrays of scalars), float4x4 (a matrix of
// four rows a register each), int4, bool, sampler2d, samplercube.
// `#include "name"` reads a file beside the source.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/types.h"

namespace kvtools {

// Compiles `text`; includes are looked up in `include_dir`. Throws
// std::runtime_error with the assembler's messages on failure.
std::vector<u8> compile_shader_source(const std::string& text, const std::string& name,
                                      const std::filesystem::path& include_dir);

// True when the code's first token says it is a pixel shader.
bool is_pixel_shader_code(const std::vector<u8>& code);

}  // namespace kvtools
