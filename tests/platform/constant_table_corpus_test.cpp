// The compiled shaders of the shared corpus through the constant-table
// reader: every constant with its name, register set, index, count and
// shape as the table holds it, checked against the shader translator's own
// reading of the table and, for a few shaders, against known values.
// Skipped without the corpus.
#include <gtest/gtest.h>
#include <mojoshader.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/gfx/d3dx9.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Gives an empty list when there is no corpus or it lacks the d3d9 folder, which the test turns
// into a skip. Directory iteration has no fixed order, so the paths are sorted to make runs
// comparable.
std::vector<fs::path> shader_files() {
  std::vector<fs::path> out;
  const std::string corpus = kvtest::corpus_dir();
  if (corpus.empty() || !fs::is_directory(corpus + "/d3d9")) return out;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(corpus + "/d3d9"))
    if (e.is_regular_file() && e.path().extension() == ".bin") out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

// Builds each word from four bytes, lowest first, whatever the byte order of the host: 00 02 FF FF
// becomes 0xFFFF0200. The division drops up to three bytes left over at the end.
std::vector<DWORD> words_of(const fs::path& path) {
  const std::vector<u8> bytes = kvtest::read_file(path.string());
  std::vector<DWORD> words(bytes.size() / 4);
  for (size_t i = 0; i < words.size(); ++i)
    words[i] = DWORD(bytes[i * 4]) | DWORD(bytes[i * 4 + 1]) << 8 | DWORD(bytes[i * 4 + 2]) << 16 |
               DWORD(bytes[i * 4 + 3]) << 24;
  return words;
}

// One expected constant. The index and count are in registers, while rows and columns give the
// declared shape, so the count can be smaller than the shape suggests.
struct Known {
  const char* name;
  D3DXREGISTER_SET set;
  UINT index, count;
  D3DXPARAMETER_CLASS klass;
  UINT rows, columns;
};

// Constants as the tables of these shaders hold them.
const std::map<std::string, std::vector<Known>> kKnown = {
    {"fna_SpriteEffect_00_ps_2_0.bin", {{"TextureSampler", D3DXRS_SAMPLER, 0, 1, D3DXPC_OBJECT, 1, 1}}},
    {"fna_SpriteEffect_01_vs_2_0.bin", {{"MatrixTransform", D3DXRS_FLOAT4, 0, 4, D3DXPC_MATRIX_COLUMNS, 4, 4}}},
    {"fna_DualTextureEffect_00_ps_2_0.bin",
     {{"FogColor", D3DXRS_FLOAT4, 0, 1, D3DXPC_VECTOR, 1, 3},
      {"TextureSampler", D3DXRS_SAMPLER, 0, 1, D3DXPC_OBJECT, 1, 1},
      {"Texture2Sampler", D3DXRS_SAMPLER, 1, 1, D3DXPC_OBJECT, 1, 1}}},
    // A 4 x 4 matrix that the compiler keeps in three registers.
    {"fna_BasicEffect_18_vs_2_0.bin",
     {{"SpecularPower", D3DXRS_FLOAT4, 3, 1, D3DXPC_SCALAR, 1, 1},
      {"WorldViewProj", D3DXRS_FLOAT4, 15, 4, D3DXPC_MATRIX_COLUMNS, 4, 4},
      {"World", D3DXRS_FLOAT4, 19, 3, D3DXPC_MATRIX_COLUMNS, 4, 4},
      {"WorldInverseTranspose", D3DXRS_FLOAT4, 23, 3, D3DXPC_MATRIX_COLUMNS, 3, 3}}},
};

}  // namespace

TEST(ConstantTableCorpus, EveryCompiledShader) {
  const std::vector<fs::path> files = shader_files();
  if (files.empty()) GTEST_SKIP() << "no compiled shaders in the corpus";
  // Counts the files that have an entry in the table of known values. The check after the loop
  // fails if one of them was absent, which would otherwise pass unnoticed. Files match by name
  // without their folder, so a second file of the same name would count again.
  size_t known_seen = 0;
  for (const fs::path& path : files) {
    const std::string file = path.filename().string();
    SCOPED_TRACE(file);
    const std::vector<DWORD> code = words_of(path);
    ASSERT_GE(code.size(), 2u);
    // The size is worked out from the code itself, so it has to agree with the length of the file.
    EXPECT_EQ(D3DXGetShaderSize(code.data()), code.size() * 4);

    ID3DXConstantTable* table = nullptr;
    ASSERT_EQ(D3DXGetShaderConstantTable(code.data(), &table), D3D_OK);
    D3DXCONSTANTTABLE_DESC td{};
    ASSERT_EQ(table->GetDesc(&td), D3D_OK);
    EXPECT_EQ(td.Version, code[0]);
    EXPECT_NE(td.Creator, nullptr);
    // The check above does not stop the test on a null pointer, and a string cannot be built from
    // one, hence the fallback to an empty text.
    EXPECT_GT(std::string(td.Creator ? td.Creator : "").size(), 0u);

    // The translator's reading of the same table.
    const MOJOSHADER_parseData* pd =
        MOJOSHADER_parse(MOJOSHADER_PROFILE_GLSL120, "main", reinterpret_cast<const unsigned char*>(code.data()),
                         unsigned(code.size() * 4), nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr);
    // The message is evaluated only when the check fails, so the first error is read only if there
    // is one.
    ASSERT_EQ(pd->error_count, 0) << pd->errors[0].error;
    // The loop uses one index for both readings, so the counts must agree first. It also requires
    // both to list the constants in the same order.
    ASSERT_EQ(td.Constants, UINT(pd->symbol_count));
    for (UINT i = 0; i < td.Constants; ++i) {
      const MOJOSHADER_symbol& sym = pd->symbols[i];
      SCOPED_TRACE(sym.name);
      D3DXHANDLE h = table->GetConstant(nullptr, i);
      ASSERT_NE(h, nullptr);
      // Looking up by name and by position must lead to the same handle.
      EXPECT_EQ(table->GetConstantByName(nullptr, sym.name), h);
      D3DXCONSTANT_DESC d{};
      // On input this is the room in the description array, here a single element.
      UINT one = 1;
      ASSERT_EQ(table->GetConstantDesc(h, &d, &one), D3D_OK);
      EXPECT_STREQ(d.Name, sym.name);
      // The two libraries declare separate enum types with matching numbers, so both sides are
      // compared as plain integers.
      EXPECT_EQ(UINT(d.RegisterSet), UINT(sym.register_set));
      EXPECT_EQ(d.RegisterIndex, sym.register_index);
      EXPECT_EQ(d.RegisterCount, sym.register_count);
      EXPECT_EQ(UINT(d.Class), UINT(sym.info.parameter_class));
      EXPECT_EQ(UINT(d.Type), UINT(sym.info.parameter_type));
      EXPECT_EQ(d.Rows, sym.info.rows);
      EXPECT_EQ(d.Columns, sym.info.columns);
      // An element count of 0 from the translator is raised to 1, since the constant table reports
      // one element for a constant that is not an array.
      EXPECT_EQ(d.Elements, std::max(1u, sym.info.elements));
      // A sampler's index is its register; a constant of another register set gives -1 as an
      // unsigned value, that is 0xFFFFFFFF.
      EXPECT_EQ(table->GetSamplerIndex(h), d.RegisterSet == D3DXRS_SAMPLER ? d.RegisterIndex : UINT(-1));
    }
    MOJOSHADER_freeParseData(pd);

    if (auto k = kKnown.find(file); k != kKnown.end()) {
      ++known_seen;
      for (const Known& c : k->second) {
        SCOPED_TRACE(c.name);
        D3DXCONSTANT_DESC d{};
        // The name must be found in the table, and here the description is fetched without a count
        // argument.
        ASSERT_EQ(table->GetConstantDesc(table->GetConstantByName(nullptr, c.name), &d, nullptr), D3D_OK);
        EXPECT_EQ(d.RegisterSet, c.set);
        EXPECT_EQ(d.RegisterIndex, c.index);
        EXPECT_EQ(d.RegisterCount, c.count);
        EXPECT_EQ(d.Class, c.klass);
        EXPECT_EQ(d.Rows, c.rows);
        EXPECT_EQ(d.Columns, c.columns);
      }
    }
    // Release returns the references left, so 0 shows that the caller held the only one and that
    // none of the calls above added another.
    EXPECT_EQ(table->Release(), 0u);
  }
  EXPECT_EQ(known_seen, kKnown.size());
}
