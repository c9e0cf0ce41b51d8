/*
 * Turns shader assembly text into byte code. The constant lines are first lifted out of the text
 * and parsed into symbols, then the remaining source goes to the assembler together with those
 * symbols and an include handler for one folder. Parse errors and assembler errors both leave as
 * exceptions.
 */
#include "lib/shader_source.h"

#include <cstring>
#include <sstream>
#include <stdexcept>

#include "lib/content_build.h"
#include "platform/gfx/d3dx9.h"

namespace kvtools {

namespace {

// Serves includes from one folder, keeping each file's text until closed.
class FolderInclude final : public ID3DXInclude {
 public:
  explicit FolderInclude(std::filesystem::path dir) : dir_(std::move(dir)) {}
  // Names are resolved against the one folder, whichever file asks, so an include within an
  // include is looked up there too.
  HRESULT Open(D3DXINCLUDE_TYPE, const char* name, const void*, const void** data, UINT* bytes) override {
    std::filesystem::path p = dir_ / name;
    // Includes stay inside the source folder.
    std::filesystem::path rel = std::filesystem::relative(p, dir_);
    // A relative path starting with two dots leads out of the folder; it fails the same way as a
    // missing file.
    if (rel.empty() || rel.native().rfind("..", 0) == 0 || !std::filesystem::is_regular_file(p)) return E_FAIL;
    texts_.push_back(read_text_file(p));
    *data = texts_.back().data();
    *bytes = UINT(texts_.back().size());
    return S_OK;
  }
  // Nothing is released here; the texts stay in texts_ until the handler is destroyed.
  HRESULT Close(const void*) override { return S_OK; }

 private:
  std::filesystem::path dir_;
  std::vector<std::string> texts_;
};

plat::gfx::ShaderSymbol parse_const(const std::string& line, int line_no) {
  std::istringstream in(line);
  std::string name, reg, a, b;
  in >> name >> reg >> a >> b;
  auto fail = [&](const char* why) {
    throw std::runtime_error("line " + std::to_string(line_no) + ": @const: " + why);
  };
  if (name.empty() || reg.size() < 2) fail("needs a name and a register");
  plat::gfx::ShaderSymbol s;
  s.name = name;
  char kind = char(std::tolower(static_cast<unsigned char>(reg[0])));
  char* end = nullptr;
  unsigned long index = std::strtoul(reg.c_str() + 1, &end, 10);
  // Parsing must reach the end of the word: c12 gives index 12, while c1x stops at the x and
  // fails.
  if (*end) fail("bad register");
  s.register_index = u32(index);
  std::string count_text, type;
  // The count may be left out, so a third word starting with a digit is the count and anything
  // else is the type.
  if (!a.empty() && std::isdigit(static_cast<unsigned char>(a[0]))) {
    count_text = a;
    type = b;
  } else {
    type = a;
  }
  u32 count = count_text.empty() ? 1 : u32(std::strtoul(count_text.c_str(), nullptr, 10));
  if (count == 0 || count > 256) fail("bad register count");
  s.register_count = count;
  switch (kind) {
    case 'c':
      s.register_set = D3DXRS_FLOAT4;
      if (type.empty() || type == "float4") {
        s.klass = D3DXPC_VECTOR, s.type = D3DXPT_FLOAT, s.columns = 4, s.elements = count;
      } else if (type == "float") {
        s.klass = D3DXPC_SCALAR, s.type = D3DXPT_FLOAT, s.columns = 1, s.elements = count;
      } else if (type == "float4x4") {
        // The count is in registers, not matrices: 8 registers make 2 elements, and leaving the
        // count out means 1, which fails here.
        if (count % 4) fail("a matrix takes four registers");
        s.klass = D3DXPC_MATRIX_ROWS, s.type = D3DXPT_FLOAT, s.rows = 4, s.columns = 4;
        s.elements = count / 4;
      } else if (type == "bool") {
        s.klass = D3DXPC_SCALAR, s.type = D3DXPT_BOOL, s.columns = 1, s.elements = count;
      } else {
        fail("unknown type for a float register");
      }
      break;
    // For i and b registers the type word is not looked at; the register letter settles the type.
    case 'i':
      s.register_set = D3DXRS_INT4;
      s.klass = D3DXPC_VECTOR, s.type = D3DXPT_INT, s.columns = 4, s.elements = count;
      break;
    case 'b':
      s.register_set = D3DXRS_BOOL;
      s.klass = D3DXPC_SCALAR, s.type = D3DXPT_BOOL, s.columns = 1, s.elements = count;
      break;
    case 's':
      s.register_set = D3DXRS_SAMPLER;
      s.klass = D3DXPC_OBJECT;
      // Any type word other than samplercube, or none, means a 2D sampler.
      s.type = type == "samplercube" ? D3DXPT_SAMPLERCUBE : D3DXPT_SAMPLER2D;
      s.columns = 1, s.elements = count;
      break;
    default:
      fail("register must be c, i, b or s");
  }
  if (s.elements <= 1) s.elements = 1;
  return s;
}

}  // namespace

std::vector<u8> compile_shader_source(const std::string& text, const std::string& name,
                                      const std::filesystem::path& include_dir) {
  std::vector<plat::gfx::ShaderSymbol> symbols;
  std::string source;
  std::istringstream lines(text);
  std::string line;
  int line_no = 0;
  while (std::getline(lines, line)) {
    ++line_no;
    // Drops the CR of CR LF sources, so both kinds of line end give the same text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t p = line.find_first_not_of(" \t");
    std::string rest = p == std::string::npos ? "" : line.substr(p);
    const char* markers[] = {"// @const", "; @const"};
    bool directive = false;
    for (const char* m : markers) {
      // The marker must open the line after its indent, with exactly one blank before @const. Just
      // the main text is scanned here, not the included files.
      if (rest.rfind(m, 0) == 0) {
        symbols.push_back(parse_const(rest.substr(std::strlen(m)), line_no));
        directive = true;
      }
    }
    source += directive ? "\n" : line + "\n";  // blank keeps line numbers
  }
  FolderInclude include(include_dir);
  std::vector<u32> code;
  std::string errors;
  if (!plat::gfx::assemble_shader(source, name, symbols, &include, code, errors))
    throw std::runtime_error(errors.empty() ? "assembly failed" : errors);
  // Each code token is four bytes, copied in the machine's own byte order.
  std::vector<u8> bytes(code.size() * 4);
  std::memcpy(bytes.data(), code.data(), bytes.size());
  return bytes;
}

bool is_pixel_shader_code(const std::vector<u8>& code) {
  // On a little-endian machine the high half of the version token lies in bytes 2 and 3: ps_2_0 is
  // 0xFFFF0200, while vs_2_0 is 0xFFFE0200 and has 0xFE in byte 2. Code shorter than one token
  // gives false.
  return code.size() >= 4 && code[2] == 0xFF && code[3] == 0xFF;
}

}  // namespace kvtools
