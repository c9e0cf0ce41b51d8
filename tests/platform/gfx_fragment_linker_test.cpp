// Fragment gathering and linking: shaders linked from fragments draw on the
// headless device, report their constants' registers, and faulty sources or
// links give messages.
#include <map>

#include "gfx_fixture.h"
#include "platform/gfx/fragment_linker.h"

using namespace gfxtest;

namespace {

// BONES is a macro here, replaced by the value that gather() defines, "3" by default. A float4x3
// takes three registers, so the palette then spans 3 x 3 = 9 of them. `pos` starts from the vertex
// position, while `color` has no initial value, so a link that reads $color needs an earlier
// fragment that writes it.
const char kHeader[] =
    "constant wvp float4x4;\n"
    "constant tint float4;\n"
    "constant bones float4x3 BONES;\n"
    "constant counts int4;\n"
    "constant steps float4 4;\n"
    "value pos = in.position;\n"
    "value color;\n";

// In the bodies, @ names a constant, $ a value handed from fragment to fragment, % a temporary of
// one fragment and `in.` a vertex input. Fragments pass results on through $ values, so the order
// of a link list matters: `skin` replaces $pos and must come before write_position, and tint_color
// must come before add_steps, which adds to $color.
const char kFragments[] =
    "#include \"header\"\n"
    "// a comment\n"
    "fragment write_position { m4x4 oPos, $pos, @wvp; }\n"
    "fragment tint_color { mul $color, in.color0, @tint; }\n"
    "fragment write_color { mov oD0, $color; }\n"
    "/* bone A of a skinned vertex: index in texcoord2.x */\n"
    "fragment skin {\n"
    "  mov a0.x, in.texcoord2.x;\n"
    "  m4x3 %p.xyz, in.position, @bones[a0.x];\n"
    "  mov %p.w, in.position.w;\n"
    "  mov $pos, %p;\n"
    "}\n"
    "fragment add_steps {\n"
    "  loop aL, @counts;\n"
    "  add $color, $color, @steps[aL];\n"
    "  endloop;\n"
    "}\n";

// An include reader over named texts.
class MapInclude final : public ID3DXInclude {
 public:
  // These strings own the bytes that Open hands out, so an entry must stay unchanged while a
  // gather reads it.
  std::map<std::string, std::string> files;
  int opened = 0, closed = 0;
  HRESULT Open(D3DXINCLUDE_TYPE, const char* name, const void*, const void** data, UINT* bytes) override {
    auto it = files.find(name);
    // An unknown name fails before the count goes up, so `opened` holds only the opens that need a
    // matching Close.
    if (it == files.end()) return E_FAIL;
    ++opened;
    *data = it->second.data();
    *bytes = UINT(it->second.size());
    return S_OK;
  }
  HRESULT Close(const void*) override {
    ++closed;
    return S_OK;
  }
};

// Takes over the caller's reference: the text is copied first, then the buffer is released, so the
// caller must not touch `b` again. A null buffer gives an empty string.
std::string text_of(ID3DXBuffer* b) {
  std::string s = b ? static_cast<const char*>(b->GetBufferPointer()) : "";
  if (b) b->Release();
  return s;
}

// Gives each test its own linker on the suite's shared device. The usual path is add() to gather
// source and hand it to the linker, link() to turn a list of names into a shader, then table_of()
// and reg() to find where its constants go. Shaders, tables and gathered buffers returned by the
// helpers belong to the test, which has to release them.
class FragmentTest : public SharedGfxTest {
 protected:
  void SetUp() override {
    // Goes first because it sets `dev`, on which the linker is created.
    SharedGfxTest::SetUp();
    include.files["header"] = kHeader;
    ASSERT_EQ(D3DXCreateFragmentLinker(dev, 0x5000, &linker), D3D_OK);
  }
  void TearDown() override {
    if (linker) {
      // Zero shows that the test left no reference to the linker. This must come before the base
      // TearDown, which expects the device's own count to be back at one and then clears `dev`.
      EXPECT_EQ(linker->Release(), 0u);
    }
    SharedGfxTest::TearDown();
  }

  // Gathers `source` with BONES defined; the messages on failure.
  std::string gather(const std::string& source, ID3DXBuffer** out, const char* bones = "3") {
    // A pair of null pointers ends the macro list.
    D3DXMACRO macros[] = {{"BONES", bones}, {nullptr, nullptr}};
    ID3DXBuffer* errors = nullptr;
    *out = nullptr;
    HRESULT hr = D3DXGatherFragments(source.data(), UINT(source.size()), macros, &include, 0, out, &errors);
    // Fragments come back exactly on success and messages exactly on failure. As every add()
    // passes through here, the rule is checked for good sources as well as faulty ones.
    EXPECT_EQ(SUCCEEDED(hr), *out != nullptr);
    EXPECT_EQ(FAILED(hr), errors != nullptr);
    return text_of(errors);
  }
  void add(const std::string& source) {
    ID3DXBuffer* frags = nullptr;
    std::string errors = gather(source, &frags);
    ASSERT_TRUE(frags) << errors;
    EXPECT_EQ(linker->AddFragments(static_cast<const DWORD*>(frags->GetBufferPointer())), D3D_OK);
    // The buffer goes as soon as it is added, so the links that follow run without it.
    frags->Release();
  }
  // Keeps the order of `names`, which is the order in which the fragments are linked. A missing
  // name is reported here by name, before the link fails on its null handle.
  std::vector<D3DXHANDLE> handles(std::initializer_list<const char*> names) {
    std::vector<D3DXHANDLE> h;
    for (const char* n : names) {
      h.push_back(linker->GetFragmentHandleByName(n));
      EXPECT_NE(h.back(), nullptr) << n;
    }
    return h;
  }
  // Links and returns the shader, or the messages in `errors`.
  IDirect3DVertexShader9* link(std::initializer_list<const char*> names, std::string* errors,
                               const char* profile = "vs_2_0") {
    std::vector<D3DXHANDLE> h = handles(names);
    IDirect3DVertexShader9* vs = nullptr;
    ID3DXBuffer* err = nullptr;
    HRESULT hr = linker->LinkVertexShader(profile, 0, h.data(), UINT(h.size()), &vs, &err);
    std::string e = text_of(err);
    if (errors) *errors = e;
    // A shader must come back exactly when the link succeeds. Tests of faults rely on the null
    // result and read the reason from `errors`.
    EXPECT_EQ(SUCCEEDED(hr), vs != nullptr) << e;
    return vs;
  }
  // The constant table of a shader's code.
  ID3DXConstantTable* table_of(IDirect3DVertexShader9* vs) {
    // The first call passes no buffer and only asks for the size in bytes; the code is made of
    // 32-bit words, hence the division by 4.
    UINT size = 0;
    vs->GetFunction(nullptr, &size);
    std::vector<u32> code(size / 4);
    vs->GetFunction(code.data(), &size);
    ID3DXConstantTable* t = nullptr;
    // `code` is gone once this returns, while the caller goes on using the table and releases it
    // at the end.
    EXPECT_EQ(D3DXGetShaderConstantTable(reinterpret_cast<const DWORD*>(code.data()), &t), D3D_OK);
    return t;
  }
  // Gives -1 for a name the table lacks, which is how a test sees that an unused constant was left
  // out.
  int reg(ID3DXConstantTable* t, const char* name) {
    D3DXHANDLE h = t->GetConstantByName(nullptr, name);
    D3DXCONSTANT_DESC d;
    // On entry this tells how many descriptions `d` has room for.
    UINT n = 1;
    if (!h || FAILED(t->GetConstantDesc(h, &d, &n))) return -1;
    return int(d.RegisterIndex);
  }
  // Uploads the first `rows` columns of m, one to a register, because m4x4 and m4x3 take the dot
  // product of the vector with each register. For translation(1, 0, 0) the first register is (1,
  // 0, 0, 1), so x becomes x + 1 when w is 1. `element` steps through an array by whole matrices:
  // element 1 with 3 rows starts 3 registers on.
  void set_matrix(ID3DXConstantTable* t, const char* name, const D3DMATRIX& m, u32 rows = 4, u32 element = 0) {
    float r[16];  // transposed: each register one column of m
    for (u32 i = 0; i < 4; ++i)
      for (u32 j = 0; j < 4; ++j) r[i * 4 + j] = m.m[j][i];
    dev->SetVertexShaderConstantF(UINT(reg(t, name)) + element * rows, r, rows);
  }

  MapInclude include;
  ID3DXFragmentLinker* linker = nullptr;
};

// Vectors are rows here, so the offset sits in the fourth row of the matrix.
D3DMATRIX translation(float x, float y, float z) {
  D3DMATRIX m = identity();
  m._41 = x, m._42 = y, m._43 = z;
  return m;
}

}  // namespace

TEST_F(FragmentTest, LinkedShaderDrawsAndNamesItsConstants) {
  add(kFragments);
  // kFragments has one include directive, so one gather opens one text and has to close it again.
  EXPECT_EQ(include.opened, 1);
  EXPECT_EQ(include.closed, 1);
  EXPECT_EQ(linker->GetNumberOfFragments(), 5u);
  EXPECT_EQ(linker->GetFragmentHandleByName("WRITE_COLOR"), nullptr);  // exact names
  EXPECT_STREQ(linker->GetFragmentHandleByIndex(0), "write_position");

  IDirect3DVertexShader9* vs = link({"write_position", "tint_color", "write_color"}, nullptr);
  ASSERT_TRUE(vs);
  ID3DXConstantTable* t = table_of(vs);
  // Only the constants the linked fragments use are in the table.
  D3DXCONSTANTTABLE_DESC td;
  t->GetDesc(&td);
  EXPECT_EQ(td.Constants, 2u);
  EXPECT_EQ(reg(t, "bones"), -1);
  int wvp = reg(t, "wvp"), tint = reg(t, "tint");
  ASSERT_GE(wvp, 0);
  ASSERT_GE(tint, 0);
  // The linker may place either constant first: wvp covers four registers and tint one.
  EXPECT_TRUE(tint >= wvp + 4 || wvp >= tint + 1);  // no overlap

  set_matrix(t, "wvp", ortho(2, 2, 0, 10));
  // tint_color multiplies the vertex colour by this: 200 x 0.5 = 100 (0x64), 100 x 1 = 100 (0x64)
  // and 255 x 0 = 0, which gives the expected 0x646400.
  float half[4] = {0.5f, 1.0f, 0.0f, 1.0f};
  dev->SetVertexShaderConstantF(UINT(tint), half, 1);
  dev->SetVertexShader(vs);
  // The test binds no pixel shader, so stage 0 has to pass the diffuse colour through for the
  // pixel to show what the fragments wrote to oD0.
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  clear(0);
  world_quad(3.0f, D3DCOLOR_XRGB(200, 100, 255));
  EXPECT_COLOR(rgb(32, 32), 0x646400u);
  // Unbinds the shader before the test gives up its reference, so that the shared device does not
  // go on drawing with it.
  dev->SetVertexShader(nullptr);
  t->Release();
  vs->Release();
}

TEST_F(FragmentTest, RelativeAddressingPicksTheBoneInBothProfiles) {
  add(kFragments);
  struct SkinVertex {
    float x, y, z;
    float bone[2];
    D3DCOLOR color;
  };
  // The offsets follow SkinVertex: 12 bytes of position, then 8 bytes of bone data, then the
  // colour at 20. Usage index 2 is what ties the bone data to in.texcoord2 in `skin`.
  const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
                                        {0, 12, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 2},
                                        {0, 20, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
                                        D3DDECL_END()};
  IDirect3DVertexDeclaration9* decl = nullptr;
  ASSERT_EQ(dev->CreateVertexDeclaration(elements, &decl), D3D_OK);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  for (const char* profile : {"vs_1_1", "vs_2_0"}) {
    SCOPED_TRACE(profile);
    IDirect3DVertexShader9* vs = link({"skin", "write_position", "tint_color", "write_color"}, nullptr, profile);
    ASSERT_TRUE(vs);
    ID3DXConstantTable* t = table_of(vs);
    // Bone 1 (registers 3 to 5 of the palette) moves the quad right by 1.
    set_matrix(t, "wvp", ortho(2, 2, 0, 10));
    // Bone 0 is the identity, so if the index were ignored the quad would stay in the left half
    // and the check at (16, 32) would fail.
    set_matrix(t, "bones", identity(), 3, 0);
    set_matrix(t, "bones", translation(1, 0, 0), 3, 1);
    float white[4] = {1, 1, 1, 1};
    dev->SetVertexShaderConstantF(UINT(reg(t, "tint")), white, 1);
    dev->SetVertexShader(vs);
    dev->SetVertexDeclaration(decl);
    const D3DCOLOR c = D3DCOLOR_XRGB(0, 255, 0);
    // The index counts registers, not bones: bone 1 of three registers each is 3. The quad spans x
    // from -1 to 0, and the bone moves it to 0 to 1, which is pixel columns 32 to 63.
    SkinVertex v[4] = {{-1, 1, 3, {3, 0}, c}, {0, 1, 3, {3, 0}, c}, {-1, -1, 3, {3, 0}, c}, {0, -1, 3, {3, 0}, c}};
    clear(0);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(SkinVertex)), D3D_OK);
    EXPECT_EQ(rgb(16, 32), 0u);  // the left half stays empty
    EXPECT_COLOR(rgb(48, 32), 0x00FF00u);
    dev->SetVertexShader(nullptr);
    t->Release();
    vs->Release();
  }
  decl->Release();
}

TEST_F(FragmentTest, LoopsOverIntegerCountedConstants) {
  add(kFragments);
  IDirect3DVertexShader9* vs = link({"write_position", "tint_color", "add_steps", "write_color"}, nullptr);
  ASSERT_TRUE(vs);
  ID3DXConstantTable* t = table_of(vs);
  set_matrix(t, "wvp", ortho(2, 2, 0, 10));
  // A zero tint makes $color start at 0 whatever the vertex colour is, so the pixel shows the sum
  // of the steps alone: 0.25 red (0x40) and 0.5 blue (0x80).
  float zero[4] = {0, 0, 0, 0}, steps[8] = {0.25f, 0, 0, 0, 0, 0, 0.5f, 0};
  dev->SetVertexShaderConstantF(UINT(reg(t, "tint")), zero, 1);
  dev->SetVertexShaderConstantF(UINT(reg(t, "steps")), steps, 2);
  // Count 2, start 0, step 1: aL takes 0 and then 1, so only the two steps uploaded above are
  // read.
  int counts[4] = {2, 0, 1, 0};
  dev->SetVertexShaderConstantI(UINT(reg(t, "counts")), counts, 1);
  dev->SetVertexShader(vs);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  clear(0);
  world_quad(3.0f, 0xFFFFFFFF);
  EXPECT_COLOR(rgb(32, 32), 0x400080u);
  dev->SetVertexShader(nullptr);
  t->Release();
  vs->Release();
}

TEST_F(FragmentTest, ValuesShareRegistersOnlyWhileAlive) {
  // Eleven values and $color alive at once fit the twelve temporaries; one
  // more fragment temporary among them does not. A value dies after its
  // last reader, so a chain of thirty short-lived values fits too.
  std::string src = kFragments;
  std::string make = "fragment make {", use = "fragment use {", chain;
  for (int i = 0; i < 11; ++i) {
    src += "value v" + std::to_string(i) + ";\n";
    // `make` writes all eleven values before `use` reads any of them, which keeps them alive
    // across every fragment linked in between.
    make += " mov $v" + std::to_string(i) + ", in.color0;";
    use += " add $color, $color, $v" + std::to_string(i) + ";";
  }
  for (int i = 0; i < 30; ++i) {
    src += "value w" + std::to_string(i) + ";\n";
    // Each link of the chain reads the value before it and writes its own, so no more than two are
    // alive at a time. The first one reads the vertex colour instead.
    chain += "fragment chain" + std::to_string(i) + " { mov $w" + std::to_string(i) + ", " +
             (i ? "$w" + std::to_string(i - 1) : std::string("in.color0")) + "; }\n";
  }
  src += make + " }\n" + use + " }\n" + chain +
         "fragment start { mov $color, in.color0; }\n"
         "fragment one_more { mov %extra, in.color0; add $color, $color, %extra; }\n"
         "fragment end_chain { mov $color, $w29; }\n";
  add(src);
  std::string errors;
  IDirect3DVertexShader9* vs = link({"write_position", "make", "start", "use", "write_color"}, &errors);
  EXPECT_TRUE(vs) << errors;
  if (vs) vs->Release();
  // Between `start` and `use`, eleven values and $color already fill twelve registers, so %extra
  // would be the thirteenth. The message has to name the fragment that asks for it.
  EXPECT_EQ(link({"write_position", "make", "start", "one_more", "use", "write_color"}, &errors), nullptr);
  EXPECT_NE(errors.find("more than 12 temporary registers at fragment one_more"), std::string::npos) << errors;

  std::vector<D3DXHANDLE> h = handles({"write_position"});
  for (int i = 0; i < 30; ++i) h.push_back(linker->GetFragmentHandleByName(("chain" + std::to_string(i)).c_str()));
  h.push_back(linker->GetFragmentHandleByName("end_chain"));
  h.push_back(linker->GetFragmentHandleByName("write_color"));
  ID3DXBuffer *code = nullptr, *err = nullptr;
  EXPECT_EQ(linker->LinkShader("vs_1_1", 0, h.data(), UINT(h.size()), &code, &err), D3D_OK) << text_of(err);
  if (code) code->Release();
}

TEST_F(FragmentTest, GatheringFaultsAreReported) {
  struct Case {
    const char* source;
    const char* message;
  } cases[] = {
      {"fragment f { mov oD0, @nothing; }", "undeclared constant @nothing"},
      {"fragment f { mov oD0, $nothing; }", "undeclared value $nothing"},
      {"fragment f { mov oD0, c4; }", "register c4 by number"},
      {"fragment f { frob oD0, in.color; }", "unknown instruction 'frob'"},
      {"fragment f { mov oD0, %t; }", "%t is read before it is written"},
      {"fragment f { mov oD0; }", "mov takes 2 operands"},
      {"fragment f { mov in.color, in.normal; }", "cannot write there"},
      {"fragment f { mov oD0, in.texcoord9; }", "unknown input usage 'texcoord9'"},
      {"fragment f { mov oD0, in.texcoord99999999999999999999; }",
       "unknown input usage 'texcoord99999999999999999999'"},
      {"fragment f { mov oD0.q, in.color; }", "bad swizzle"},
      {"constant c float4 2; fragment f { mov oD0, @c[2]; }", "past the end of @c"},
      {"constant c float4; constant c float4x4;", "declared twice differently"},
      {"fragment f { } fragment f { }", "defined twice"},
      {"fragment f { mov oD0, in.color0;", "missing '}'"},
      {"#include \"missing\"\nfragment f { }", "cannot open the include \"missing\""},
      {"#error stop here\n", "stop here"},
  };
  for (const Case& c : cases) {
    // A fresh pointer for each case, since a source that gathers against expectation has its
    // buffer released below.
    ID3DXBuffer* out = nullptr;
    std::string errors = gather(c.source, &out);
    EXPECT_EQ(out, nullptr) << c.source;
    if (out) out->Release();
    EXPECT_NE(errors.find(c.message), std::string::npos) << c.source << " gave: " << errors;
  }
  // Without an include reader every include fails.
  const char src[] = "#include \"header\"\n";
  ID3DXBuffer *out = nullptr, *errors = nullptr;
  // The length leaves out the closing zero of the array.
  EXPECT_EQ(D3DXGatherFragments(src, sizeof src - 1, nullptr, nullptr, 0, &out, &errors), D3DXERR_INVALIDDATA);
  EXPECT_NE(text_of(errors), "");
}

TEST_F(FragmentTest, LinkingFaultsAreReported) {
  // These fragments gather without a fault, because what is wrong with them shows only in a link:
  // a value that nobody writes, an instruction the profile lacks, or 200 + 100 = 300 constant
  // registers.
  add(std::string(kFragments) +
      "value unset;\n"
      "fragment read_unset { mov oD0, $unset; }\n"
      "fragment pow_color { pow $color, in.color0.x, in.color0.y; }\n"
      "constant big float4 200;\n"
      "constant big2 float4 100;\n"
      "fragment use_big { add $color, @big[199], @big2[99]; }\n");
  // Another record with its own view of tint.
  add("constant tint float4x4;\nfragment other_tint { mov oD1, @tint[1]; }\n");
  struct Case {
    std::initializer_list<const char*> names;
    const char* profile;
    const char* message;
  } cases[] = {
      {{"write_position", "read_unset"}, "vs_2_0", "reads $unset before any fragment writes it"},
      {{"write_color"}, "vs_2_0", "reads $color before any fragment writes it"},
      {{"tint_color", "other_tint"}, "vs_2_0", "declared differently in fragments tint_color and other_tint"},
      {{"write_position", "add_steps"}, "vs_1_1", "not in vs_1_1"},
      {{"write_position", "pow_color"}, "vs_1_1", "pow is not in vs_1_1"},
      {{"write_position", "use_big"}, "vs_2_0", "more than the 256"},
      {{"write_position"}, "ps_2_0", "unsupported profile"},
  };
  for (const Case& c : cases) {
    std::string errors;
    IDirect3DVertexShader9* vs = link(c.names, &errors, c.profile);
    EXPECT_EQ(vs, nullptr) << c.message;
    if (vs) vs->Release();
    // Only part of the text has to match, so a link may report other faults beside the expected
    // one.
    EXPECT_NE(errors.find(c.message), std::string::npos) << c.message << " gave: " << errors;
  }
  // A handle of another linker, and the same link under the other profile
  // (linked code is cached by profile and list).
  D3DXHANDLE bad[] = {"write_position"};
  IDirect3DVertexShader9* vs = nullptr;
  ID3DXBuffer* err = nullptr;
  EXPECT_EQ(linker->LinkVertexShader("vs_2_0", 0, bad, 1, &vs, &err), D3DERR_INVALIDCALL);
  EXPECT_NE(text_of(err).find("no fragment of this linker"), std::string::npos);
  // The same list failed under vs_1_1 above because of pow. It has to link here, so the earlier
  // result must not be reused across profiles.
  vs = link({"write_position", "pow_color"}, nullptr, "vs_2_0");
  EXPECT_TRUE(vs);
  if (vs) vs->Release();
}

TEST_F(FragmentTest, BuffersWithKnownFragmentsAreRefusedWhole) {
  add(kFragments);
  ID3DXBuffer* again = nullptr;
  // The buffer is valid in itself and mixes a new fragment with a known one, so the refusal can
  // only come from the linker's own list.
  gather("#include \"header\"\nfragment fresh { }\nfragment write_color { }\n", &again);
  ASSERT_TRUE(again);
  EXPECT_EQ(linker->AddFragments(static_cast<const DWORD*>(again->GetBufferPointer())), D3DERR_INVALIDCALL);
  // `fresh` stands before the clash in the source, so finding it here would mean that the buffer
  // was added in part.
  EXPECT_EQ(linker->GetFragmentHandleByName("fresh"), nullptr);
  again->Release();
  const DWORD junk[4] = {1, 2, 3, 4};
  EXPECT_EQ(linker->AddFragments(junk), D3DERR_INVALIDCALL);
  EXPECT_EQ(linker->GetNumberOfFragments(), 5u);
}
