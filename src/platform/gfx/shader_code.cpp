#include "platform/gfx/shader_code.h"

#include <mojoshader.h>

#include <cstring>
#include <sstream>

#include "platform/bytes.h"
#include "platform/gfx/ff_shader.h"

namespace plat::gfx {

namespace {

constexpr u32 kCommentToken = 0xFFFE, kEndToken = 0x0000FFFF;
constexpr u32 kConstantTableId = 0x42415443;  // "CTAB"
constexpr u32 kPreshaderId = 0x53455250;      // "PRES"

// Words the token at `i` spans after itself: a comment's length, an
// instruction's length field from version 2 on; version 1 instructions carry
// none, so their parameter tokens (high bit set) are counted.
u32 shader_token_length(const u32* code, u32 i, u32 words, u32 major) {
  const u32 tok = code[i];
  if ((tok & 0xFFFF) == kCommentToken) return (tok >> 16) & 0x7FFF;
  if (major >= 2) return (tok >> 24) & 0x0F;
  u32 len = 0;
  while (i + 1 + len < words && (code[i + 1 + len] & 0x80000000u)) ++len;
  return len;
}

}  // namespace

u32 shader_code_size(const u32* code, u32 limit) {
  if (!code || limit < 8) return 0;
  u32 version = code[0];
  if ((version & 0xFFFE0000u) != 0xFFFE0000u) return 0;
  u32 major = (version >> 8) & 0xFF;
  u32 words = limit / 4;
  u32 i = 1;
  while (i < words) {
    if (code[i] == kEndToken) return (i + 1) * 4;
    i += 1 + shader_token_length(code, i, words, major);
  }
  return 0;
}

namespace {

// The constant table of a comment: every offset the translator follows lies
// inside it (names ending inside it, type descriptions, struct members to a
// bounded depth).
class TableCheck {
 public:
  TableCheck(const u8* blob, u32 size) : b_(blob), n_(size) {}

  bool check(std::string& error) {
    if (n_ < 28 || le::u32_at(b_) != 28) return bad(error, "constant table header");
    if (!text(le::u32_at(b_ + 4)) || !text(le::u32_at(b_ + 24))) return bad(error, "constant table text");
    u32 count = le::u32_at(b_ + 12), info = le::u32_at(b_ + 16);
    if (count > 4096 || !fits(info, u64(count) * 20)) return bad(error, "constant table entries");
    for (u32 i = 0; i < count; ++i) {
      const u8* c = b_ + info + i * 20;
      // A default value holds the constant's registers, 16 bytes each.
      const u32 defaults = le::u32_at(c + 16);
      if (!text(le::u32_at(c)) || !type(le::u32_at(c + 12), 0) ||
          (defaults != 0 && !fits(defaults, u64(le::u16_at(c + 8)) * 16)))
        return bad(error, "constant table entry");
    }
    return true;
  }

 private:
  static bool bad(std::string& error, const char* what) {
    error = std::string("damaged ") + what;
    return false;
  }
  bool fits(u32 offset, u64 length) const { return offset <= n_ && length <= n_ - offset; }
  bool text(u32 offset) const { return offset < n_ && std::memchr(b_ + offset, 0, n_ - offset); }
  bool type(u32 offset, int depth) const {
    if (depth > 8 || !fits(offset, 16)) return false;
    const u8* t = b_ + offset;
    u32 members = le::u16_at(t + 10), list = le::u32_at(t + 12);
    if (members == 0) return true;
    if (!fits(list, u64(members) * 8)) return false;
    for (u32 m = 0; m < members; ++m) {
      const u8* e = b_ + list + m * 8;
      if (!text(le::u32_at(e)) || !type(le::u32_at(e + 4), depth + 1)) return false;
    }
    return true;
  }

  const u8* b_;
  u32 n_;
};

// Finds "uniform <type> <name>[<n>];" and returns the name.
std::string find_array(const std::string& text, const char* type) {
  std::string key = std::string("uniform ") + type + " ";
  size_t p = text.find(key);
  if (p == std::string::npos) return {};
  p += key.size();
  size_t e = text.find('[', p);
  if (e == std::string::npos) return {};
  return text.substr(p, e - p);
}

void replace_all(std::string& s, const std::string& from, const std::string& to) {
  size_t p = 0;
  while ((p = s.find(from, p)) != std::string::npos) {
    s.replace(p, from.size(), to);
    p += to.size();
  }
}

// The name a "#define <macro> <name>" line gives, or empty.
std::string define_target(const std::string& text, const std::string& macro) {
  std::string key = "#define " + macro + " ";
  size_t p = text.find(key);
  if (p == std::string::npos) return {};
  p += key.size();
  size_t e = text.find('\n', p);
  return text.substr(p, e - p);
}

}  // namespace

bool check_shader_code(const u32* code, u32 size, std::string& error) {
  u32 end = shader_code_size(code, size);
  if (end == 0) {
    error = "malformed shader code";
    return false;
  }
  u32 major = (code[0] >> 8) & 0xFF;
  if (major < 1 || major > 3) {
    error = "unsupported shader version";
    return false;
  }
  // The token walk up to the end token holds together.
  const u32 words = end / 4;
  for (u32 i = 1; i + 1 < words; i += 1 + shader_token_length(code, i, words, major)) {
    if ((code[i] & 0xFFFF) == kCommentToken && (code[i] & 0x80000000u)) {
      error = "damaged comment";
      return false;
    }
  }
  // Every word that opens a comment of a constant table or a preshader,
  // on the walk or off it: the translator steps over a bad instruction by
  // its own count and reads such a comment wherever it lands. A preshader
  // belongs to effect files only, and the translator's reader of one does
  // not survive a damaged one.
  for (u32 i = 1; i + 1 < words; ++i) {
    if ((code[i] & 0xFFFF) != kCommentToken) continue;
    if (code[i + 1] == kPreshaderId) {
      error = "shader code with a preshader";
      return false;
    }
    if (code[i + 1] == kConstantTableId) {
      const u32 len = (code[i] >> 16) & 0x7FFF;
      if (len < 1 || len > words - 1 - i - 1) {
        error = "damaged constant table header";
        return false;
      }
      TableCheck table(reinterpret_cast<const u8*>(code + i + 2), (len - 1) * 4);
      if (!table.check(error)) return false;
    }
  }
  return true;
}

bool translate_shader(const u32* code, u32 size, ShaderCode& out, std::string& error) {
  if (size == 0) size = shader_code_size(code, 1u << 20);
  if (size == 0 || !check_shader_code(code, size, error)) {
    if (error.empty()) error = "malformed shader code";
    return false;
  }
  // Only the checked code: the translator reads on past an end token.
  size = shader_code_size(code, size);
  const MOJOSHADER_parseData* pd =
      MOJOSHADER_parse(MOJOSHADER_PROFILE_GLSL120, "main", reinterpret_cast<const u8*>(code), size, nullptr, 0, nullptr,
                       0, nullptr, nullptr, nullptr);
  if (pd->error_count > 0 || !pd->output) {
    error = pd->error_count ? pd->errors[0].error : "shader translation failed";
    MOJOSHADER_freeParseData(pd);
    return false;
  }
  out = ShaderCode();
  out.vertex = pd->shader_type == MOJOSHADER_TYPE_VERTEX;
  out.major = u32(pd->major_ver);
  out.minor = u32(pd->minor_ver);
  std::string text(pd->output, size_t(pd->output_len));

  // Register ranges, in the order MojoShader packs them into its arrays.
  for (int i = 0; i < pd->uniform_count; ++i) {
    const MOJOSHADER_uniform& u = pd->uniforms[i];
    u32 count = u.array_count > 0 ? u32(u.array_count) : 1;
    std::vector<ShaderCode::Range>* list = nullptr;
    u32* slots = nullptr;
    if (u.type == MOJOSHADER_UNIFORM_FLOAT) list = &out.floats, slots = &out.float_slots;
    if (u.type == MOJOSHADER_UNIFORM_INT) list = &out.ints, slots = &out.int_slots;
    if (u.type == MOJOSHADER_UNIFORM_BOOL) list = &out.bools, slots = &out.bool_slots;
    if (!list) continue;
    if (u.constant) {
      // Loaded once from the code's own definitions.
      for (int c = 0; c < pd->constant_count; ++c) {
        const MOJOSHADER_constant& k = pd->constants[c];
        if (k.type == MOJOSHADER_UNIFORM_FLOAT && k.index >= u.index && k.index < u.index + int(count)) {
          ShaderCode::Def d;
          d.pos = *slots + u32(k.index - u.index);
          std::memcpy(d.v, k.value.f, sizeof d.v);
          out.float_defs.push_back(d);
        }
      }
    } else {
      list->push_back({u32(u.index), count, *slots});
    }
    *slots += count;
  }
  for (int i = 0; i < pd->sampler_count; ++i) {
    const MOJOSHADER_sampler& s = pd->samplers[i];
    out.samplers.push_back({u32(s.index),
                            u32(s.type == MOJOSHADER_SAMPLER_CUBE     ? 1
                                : s.type == MOJOSHADER_SAMPLER_VOLUME ? 2
                                                                      : 0),
                            s.name ? s.name : ""});
  }
  if (out.vertex) {
    for (int i = 0; i < pd->attribute_count; ++i) {
      const MOJOSHADER_attribute& a = pd->attributes[i];
      out.inputs.push_back({u32(a.usage), u32(a.index), a.name ? a.name : ""});
    }
  }
  const char* prefix = out.vertex ? "vs" : "ps";
  out.float_array = find_array(text, "vec4");
  out.int_array = find_array(text, "ivec4");
  out.bool_array = find_array(text, "bool");
  (void)prefix;

  // Our code runs after the translated main: rename it.
  if (text.find("void main()") == std::string::npos) {
    error = "translated shader has no main";
    MOJOSHADER_freeParseData(pd);
    return false;
  }
  replace_all(text, "void main()", "void kv_shader_main()");
  // A loop's end count is read from a uniform, which GLSL does not accept
  // as a constant's initializer.
  replace_all(text, "const int aLend", "int aLend");

  std::ostringstream tail;
  if (out.vertex) {
    // A point-size output comes out with a stray suffix in this generator.
    replace_all(text, "gl_PointSize2", "gl_PointSize");
    // The fog output becomes a plain variable that feeds the fixed varying.
    std::string fog = define_target(text, "vs_oFog");
    if (!fog.empty() && fog.rfind("gl_", 0) != 0) replace_all(text, "varying float " + fog + ";", "float " + fog + ";");
    tail << post_vertex_declarations() << "uniform vec4 kv_fog_vertex;\n"
         << "void main() {\n  kv_shader_main();\n  vec4 kv_p = gl_Position;\n"
         << "  gl_ClipVertex = kv_p;\n";
    if (!fog.empty())
      tail << "  gl_FogFragCoord = (kv_fog_vertex.x == 4.0) ? kv_p.w : " << fog << ";\n";
    else
      tail << "  gl_FogFragCoord = (kv_fog_vertex.x == 4.0) ? kv_p.w : 1.0;\n";
    tail << post_vertex_code("kv_p") << "}\n";
  } else {
    bool mrt = text.find("gl_FragData") != std::string::npos;
    out.pixel_output = mrt ? "gl_FragData[0]" : "gl_FragColor";
  }
  out.glsl = text + tail.str();
  MOJOSHADER_freeParseData(pd);
  return true;
}

std::string translated_pixel_source(const ShaderCode& code, const FfPostKey& post) {
  const std::string& out0 = code.pixel_output;
  return code.glsl + post_pixel_declarations() + "void main() {\n  kv_shader_main();\n  vec4 color = " + out0 + ";\n" +
         post_pixel_code("color", post) + "  " + out0 + " = color;\n}\n";
}

}  // namespace plat::gfx
