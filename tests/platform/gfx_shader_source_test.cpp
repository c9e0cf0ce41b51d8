// Our shader sources compile into byte code whose constant table carries the
// declared names, with includes read beside the source.
#include "gfx_fixture.h"
#include "lib/shader_source.h"
#include "support/test_support.h"

using namespace gfxtest;

TEST_F(GfxTest, ShaderSourceWithConstantsAndIncludeDraws) {
  std::string dir = kvtest::fresh_dir("shaders");
  kvtest::write_text(dir + "/common.shi", "def c7, 0, 0, 0, 1\n");
  // HBloomWeights takes three registers, c1 to c3, so the next free one for tint is c4. The
  // included c7 is (0, 0, 0, 1): tint's own alpha is 0, so the add is what brings the output alpha
  // to 1.
  const char* src =
      "// A tinted flat colour.\n"
      "ps_2_0\n"
      "// @const fExposure c0 float\n"
      "// @const HBloomWeights c1 3 float\n"
      "// @const tint c4\n"
      "#include \"common.shi\"\n"
      "mul r0, c4, c0.x\n"
      "add r0, r0, c7\n"
      "mov oC0, r0\n";
  std::vector<u8> code = kvtools::compile_shader_source(src, "tint.psh", dir);
  EXPECT_TRUE(kvtools::is_pixel_shader_code(code));
  const DWORD* fn = reinterpret_cast<const DWORD*>(code.data());
  ID3DXConstantTable* table = nullptr;
  ASSERT_EQ(D3DXGetShaderConstantTable(fn, &table), D3D_OK);
  D3DXCONSTANT_DESC d;
  // GetConstantDesc reads n as the room in d and writes back how many descriptions it filled, so
  // it has to start at 1.
  UINT n = 1;
  ASSERT_EQ(table->GetConstantDesc(table->GetConstantByName(nullptr, "HBloomWeights"), &d, &n), D3D_OK);
  EXPECT_EQ(d.RegisterIndex, 1u);
  EXPECT_EQ(d.RegisterCount, 3u);
  EXPECT_EQ(d.Class, D3DXPC_SCALAR);
  EXPECT_EQ(d.Elements, 3u);
  // An element handle addresses one register of the array.
  D3DXHANDLE second = table->GetConstantByName(nullptr, "HBloomWeights[2]");
  ASSERT_NE(second, nullptr);
  table->GetConstantDesc(second, &d, &n);
  // First register 1 plus element 2.
  EXPECT_EQ(d.RegisterIndex, 3u);

  IDirect3DPixelShader9* ps = nullptr;
  ASSERT_EQ(dev->CreatePixelShader(fn, &ps), D3D_OK);
  table->SetFloat(dev, "fExposure", 0.5f);
  float tint[4] = {1.0f, 0.5f, 0.0f, 0.0f};
  table->SetVector(dev, "tint", tint);
  dev->SetPixelShader(ps);
  clear(0);
  full_quad(0xFFFFFFFF);
  // The tint times the exposure of 0.5 is (0.5, 0.25, 0), which rounds to 0x80, 0x40, 0x00.
  EXPECT_COLOR(rgb(32, 32), 0x804000u);
  dev->SetPixelShader(nullptr);
  ps->Release();
  table->Release();
}

TEST(GfxShaderSource, ErrorsNameTheProblem) {
  std::string dir = kvtest::fresh_dir("bad_shaders");
  // Gives the text of the runtime_error, or an empty string when the source compiles; any other
  // exception type escapes and fails the test.
  auto message = [&](const std::string& src) {
    try {
      kvtools::compile_shader_source(src, "bad.psh", dir);
    } catch (const std::runtime_error& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  // The register q3 stands on the second source line. An empty message fails here too, since find
  // then returns npos.
  EXPECT_NE(message("ps_2_0\n// @const x q3\nmov oC0, c0\n").find("line 2"), std::string::npos);
  EXPECT_FALSE(message("ps_2_0\nnot_an_instruction r0\n").empty());
  // Includes cannot leave the source folder.
  EXPECT_FALSE(message("ps_2_0\n#include \"../../etc/passwd\"\nmov oC0, c0\n").empty());
}
