// Precompiled shader byte code (.pso files), checked as the pixel shader set
// checks it and translated.
#include <cstring>
#include <filesystem>
#include <vector>

#include "fuzz_target.h"
#include "lib/content_build.h"
#include "lib/shader_source.h"
#include "platform/gfx/shader_code.h"

namespace {

// Turns the input into 32-bit words, has shader_code_size check them, and translates only what
// passes; reached marks a successful translation. The seeds are shader sources compiled when the
// seeds are gathered.
void shader_code_run(const u8* data, size_t size) {
  // Only whole words are kept: 10 input bytes give 2 words, and the last 2 bytes are dropped.
  // Copying also gives the code the alignment of u32, which the input pointer need not have.
  std::vector<u32> code(size / 4);
  if (!code.empty()) std::memcpy(code.data(), data, code.size() * 4);
  u32 bytes = u32(code.size() * 4);
  if (code.empty() || plat::gfx::shader_code_size(code.data(), bytes) == 0) return;
  plat::gfx::ShaderCode out;
  std::string error;
  if (plat::gfx::translate_shader(code.data(), bytes, out, error)) kvfuzz::reached();
}

void shader_code_seeds(kvfuzz::Seeds& out) {
  const std::filesystem::path dir = kvfuzz::source_path("content/SHADER");
  for (const char* name : {"blend4.psh", "dot3-v1.psh", "hdr-tonemapping.psh", "clip_at.psh"}) {
    std::string text = kvtools::read_text_file(dir / name);
    out.push_back({std::string(name) + ".pso", kvtools::compile_shader_source(text, name, dir)});
  }
}

const int shader_code_registered = kvfuzz::add_target({"shader_code", shader_code_run, shader_code_seeds, "d3d9/fna"});

}  // namespace
