#pragma once
// The preprocessor of fragment sources (internal to the fragment linker).
// Fragment sources are data files, so it is our own and bounded: it knows
// what the format uses and refuses everything else with a message.
//
//   // and /* */ comments; a backslash at a line's end joins the next line
//   #include "NAME" or <NAME>     through the gathering call's include reader
//   #define NAME text             #define NAME(A, B) text with A and B
//   #undef NAME
//   #if EXPR  #ifdef NAME  #ifndef NAME  #elif EXPR  #else  #endif
//   #error text
//
// Macros expand in the text between directives (a call may span lines) and
// in #if expressions, where `defined NAME` and `defined(NAME)` test a name,
// other names count as 0, and integers combine with the C operators. A
// macro is not expanded again inside its own expansion. There are no '#'
// or '##' operators.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/types.h"

struct ID3DXInclude;

namespace plat::gfx::frag {

struct PreprocessLimits {
  u32 include_depth = 16;
  u32 condition_depth = 64;
  u32 call_depth = 64;     // macro calls in macro arguments
  u32 expansions = 20000;  // macro expansions in all
  u64 tokens = 200000;     // tokens the expansions make in all
  size_t output_bytes = 1 << 20;
};

// Preprocesses `text`; `defines` are macros given by the caller (name and
// text). False with `errors` set ("NAME(line): message", NAME being an
// include's name or "source") at the first fault.
bool preprocess_fragments(std::string_view text, const std::vector<std::pair<std::string, std::string>>& defines,
                          ID3DXInclude* include, std::string& out, std::string& errors,
                          const PreprocessLimits& limits = {});

}  // namespace plat::gfx::frag
