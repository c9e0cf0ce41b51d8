// Shaders from assembly text through MojoShader, their constants and
// constant tables, mixed with the fixed-function stages.
#include "gfx_fixture.h"

using namespace gfxtest;
using plat::gfx::ShaderSymbol;

namespace {

std::vector<u32> assemble(const std::string& src, const std::vector<ShaderSymbol>& syms = {}) {
  std::vector<u32> code;
  std::string err;
  EXPECT_TRUE(plat::gfx::assemble_shader(src, "test", syms, nullptr, code, err)) << err;
  return code;
}

ShaderSymbol sym(const char* name, D3DXREGISTER_SET set, u32 index, u32 count, D3DXPARAMETER_CLASS klass, u32 columns,
                 u32 elements = 1) {
  ShaderSymbol s;
  s.name = name;
  s.register_set = set;
  s.register_index = index;
  s.register_count = count;
  s.klass = klass;
  s.type = set == D3DXRS_BOOL ? D3DXPT_BOOL : set == D3DXRS_SAMPLER ? D3DXPT_SAMPLER2D : D3DXPT_FLOAT;
  s.columns = columns;
  s.elements = elements;
  return s;
}

}  // namespace

TEST_F(GfxTest, PixelShaderFromTextWithConstantTable) {
  // Texture times a tint, plus the third of a small weight array.
  std::vector<u32> code = assemble(
      "ps_2_0\n"
      "dcl t0.xy\n"
      "dcl_2d s0\n"
      "texld r0, t0, s0\n"
      "mul r0, r0, c0\n"
      "add r0.x, r0.x, c3.x\n"
      "mov oC0, r0\n",
      {sym("tint", D3DXRS_FLOAT4, 0, 1, D3DXPC_VECTOR, 4), sym("weights", D3DXRS_FLOAT4, 1, 3, D3DXPC_SCALAR, 1, 3),
       sym("tex", D3DXRS_SAMPLER, 0, 1, D3DXPC_OBJECT, 1)});
  IDirect3DPixelShader9* ps = nullptr;
  ASSERT_EQ(dev->CreatePixelShader(reinterpret_cast<const DWORD*>(code.data()), &ps), D3D_OK);
  ID3DXConstantTable* table = nullptr;
  ASSERT_EQ(D3DXGetShaderConstantTable(reinterpret_cast<const DWORD*>(code.data()), &table), D3D_OK);
  D3DXCONSTANTTABLE_DESC td;
  table->GetDesc(&td);
  EXPECT_EQ(td.Constants, 3u);
  D3DXHANDLE tint = table->GetConstantByName(nullptr, "tint");
  ASSERT_NE(tint, nullptr);
  EXPECT_EQ(table->GetConstantByName(nullptr, "TINT"), nullptr);  // names are exact
  EXPECT_EQ(table->GetSamplerIndex(table->GetConstantByName(nullptr, "tex")), 0u);
  D3DXCONSTANT_DESC cd;
  UINT n = 1;
  ASSERT_EQ(table->GetConstantDesc(table->GetConstantByName(nullptr, "weights"), &cd, &n), D3D_OK);
  EXPECT_EQ(cd.RegisterIndex, 1u);
  EXPECT_EQ(cd.RegisterSet, D3DXRS_FLOAT4);

  float tint_v[4] = {0.5f, 1.0f, 0.0f, 1.0f};
  ASSERT_EQ(table->SetVector(dev, tint, tint_v), D3D_OK);
  float w[3] = {0.0f, 0.0f, 0.25f};  // one register each: c3.x = 0.25
  ASSERT_EQ(table->SetFloatArray(dev, "weights", w, 3), D3D_OK);
  float c3[4];
  dev->GetPixelShaderConstantF(3, c3, 1);
  EXPECT_EQ(c3[0], 0.25f);

  IDirect3DTexture9* t = solid(D3DCOLOR_XRGB(128, 200, 255));
  dev->SetTexture(0, t);
  dev->SetPixelShader(ps);
  clear(0);
  full_quad(0xFFFFFFFF);
  // (0.5 * 0.502 + 0.25, 0.784, 0) with the fixed-function vertex stage feeding t0.
  EXPECT_COLOR(rgb(32, 32), 0x80C800u);

  // Alpha test still applies after a pixel shader.
  dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  dev->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_LESS);
  dev->SetRenderState(D3DRS_ALPHAREF, 10);
  clear(D3DCOLOR_XRGB(1, 2, 3));
  full_quad(0xFFFFFFFF);
  EXPECT_EQ(rgb(32, 32), 0x010203u);
  dev->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);

  // Back to the fixed-function stages.
  dev->SetPixelShader(nullptr);
  full_quad(0xFFFFFFFF);
  EXPECT_COLOR(rgb(32, 32), 0x80C8FFu);
  table->Release();
  ps->Release();
  t->Release();
}

TEST_F(GfxTest, VertexShaderWithLoopFeedsFixedFunctionPixels) {
  // Position through a matrix in c0..c3, colour summed in a loop of i0.x
  // steps of c4 (the integer constants drive the loop count).
  std::vector<u32> code = assemble(
      "vs_2_0\n"
      "dcl_position v0\n"
      "dcl_color v1\n"
      "m4x4 oPos, v0, c0\n"
      "mov r0, c5\n"
      "rep i0\n"
      "add r0, r0, c4\n"
      "endrep\n"
      "mov oD0, r0\n");
  IDirect3DVertexShader9* vs = nullptr;
  ASSERT_EQ(dev->CreateVertexShader(reinterpret_cast<const DWORD*>(code.data()), &vs), D3D_OK);
  UINT size = 0;
  vs->GetFunction(nullptr, &size);
  EXPECT_EQ(size, code.size() * 4);
  // The transposed orthographic projection (the shader multiplies by rows).
  D3DMATRIX p = ortho(2, 2, 0, 10);
  float rows[16];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) rows[r * 4 + c] = p.m[c][r];
  dev->SetVertexShaderConstantF(0, rows, 4);
  float step[4] = {0.25f, 0.0f, 0.125f, 1.0f}, base[4] = {0, 0, 0, 1};
  dev->SetVertexShaderConstantF(4, step, 1);
  dev->SetVertexShaderConstantF(5, base, 1);
  int loops[4] = {2, 0, 1, 0};
  dev->SetVertexShaderConstantI(0, loops, 1);
  dev->SetVertexShader(vs);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  clear(0);
  world_quad(3.0f, 0xFFFFFFFF);
  EXPECT_COLOR(rgb(32, 32), 0x800040u);  // two steps: (0.5, 0, 0.25)
  EXPECT_COLOR(rgb(1, 1), 0x800040u);    // the quad covers the whole view
  dev->SetVertexShader(nullptr);
  vs->Release();
}

TEST_F(GfxTest, BadShaderCodeIsRefused) {
  IDirect3DPixelShader9* ps = nullptr;
  const DWORD junk[4] = {0x12345678, 0, 0, 0};
  EXPECT_EQ(dev->CreatePixelShader(junk, &ps), D3DERR_INVALIDCALL);
  EXPECT_EQ(ps, nullptr);
  // A vertex shader's code is no pixel shader.
  std::vector<u32> vs = assemble("vs_2_0\ndcl_position v0\nmov oPos, v0\n");
  EXPECT_EQ(dev->CreatePixelShader(reinterpret_cast<const DWORD*>(vs.data()), &ps), D3DERR_INVALIDCALL);
  ID3DXConstantTable* table = nullptr;
  EXPECT_EQ(D3DXGetShaderConstantTable(reinterpret_cast<const DWORD*>(vs.data()), &table),
            D3DXERR_INVALIDDATA);  // no table in this code
  // Assembly errors come back as text.
  ID3DXBuffer *out = nullptr, *errors = nullptr;
  const char src[] = "ps_2_0\nfrobnicate r0\n";
  EXPECT_TRUE(FAILED(D3DXAssembleShader(src, sizeof src - 1, nullptr, nullptr, 0, &out, &errors)));
  ASSERT_NE(errors, nullptr);
  EXPECT_GT(errors->GetBufferSize(), 1u);
  errors->Release();
}
