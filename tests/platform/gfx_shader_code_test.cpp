// Byte code checks before translation, and constant tables read from byte
// code whose offsets and sizes come from a file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "platform/gfx/d3dx9.h"
#include "platform/gfx/shader_code.h"
#include "support/test_support.h"

namespace {

// A constant table of one constant "m" (a float rows x cols matrix in `regs`
// registers from c0): header at 0, the entry at 28, the name at 48, the type
// at 56, the default value (when given) at 72.
std::vector<u8> table(u32 type_at, u16 rows, u16 cols, u16 regs, bool with_default) {
  ByteWriter w;
  for (u32 v : {28u, 48u, 0xFFFF0200u, 1u, 28u, 0u, 48u}) w.put_u32(v);
  w.put_u32(48);
  w.put_u16(2);  // float registers
  w.put_u16(0);
  w.put_u16(regs);
  w.put_u16(0);
  w.put_u32(type_at);
  w.put_u32(with_default ? 72 : 0);
  w.put_bytes("m\0\0\0\0\0\0\0", 8);
  for (u16 v : {u16(3), u16(3), rows, cols, u16(1), u16(0)}) w.put_u16(v);
  w.put_u32(0);
  for (u32 i = 0; with_default && i < regs * 4u; ++i) w.put_f32(float(i));
  return w.take();
}

// ps_2_0 code: the table's comment, mov oC0, c0, the end token.
std::vector<u32> shader(const std::vector<u8>& blob) {
  std::vector<u32> code = {0xFFFF0200u, u32((1 + blob.size() / 4) << 16) | 0xFFFEu, 0x42415443u};
  for (size_t i = 0; i + 4 <= blob.size(); i += 4) code.push_back(le::u32_at(&blob[i]));
  for (u32 v : {0x02000001u, 0x800F0800u, 0xA0E40000u, 0x0000FFFFu}) code.push_back(v);
  return code;
}

bool checks(const std::vector<u32>& code, std::string& error) {
  error.clear();
  return plat::gfx::check_shader_code(code.data(), u32(code.size() * 4), error);
}

}  // namespace

TEST(ShaderCode, DamagedCodeAndTablesAreRefusedBeforeTranslation) {
  std::string error;
  const std::vector<u8> good = table(56, 1, 4, 1, true);
  ASSERT_TRUE(checks(shader(good), error)) << error;
  plat::gfx::ShaderCode out;
  EXPECT_TRUE(plat::gfx::translate_shader(shader(good).data(), 0, out, error)) << error;

  struct Case {
    size_t at;  // byte in the table
    u32 value;
    const char* error;
  } cases[] = {
      {0, 27, "damaged constant table header"},         {4, 9999, "damaged constant table text"},
      {12, 1000, "damaged constant table entries"},     {16, 0xFFFFFFF0u, "damaged constant table entries"},
      {28, 0x7FFFFFFF, "damaged constant table entry"}, {40, 0xFFFFFFFCu, "damaged constant table entry"},
      {40, 110, "damaged constant table entry"},        {44, 100, "damaged constant table entry"},
  };
  for (const Case& c : cases) {
    std::vector<u8> bad = good;
    le::put(&bad[c.at], c.value);
    EXPECT_FALSE(checks(shader(bad), error)) << c.at;
    EXPECT_EQ(error, c.error) << c.at;
    EXPECT_FALSE(plat::gfx::translate_shader(shader(bad).data(), 0, out, error)) << c.at;
  }
  // Struct members whose list lies outside the table.
  std::vector<u8> members = good;
  le::put(&members[56 + 10], u16(3));
  le::put(&members[56 + 12], u32(0xFFFFFFF8u));
  EXPECT_FALSE(checks(shader(members), error));

  std::vector<u32> code = shader(good);
  code[0] = 0xFFFF0400u;  // version 4
  EXPECT_FALSE(checks(code, error));
  EXPECT_EQ(error, "unsupported shader version");
  code = shader(good);
  code.pop_back();  // no end token
  EXPECT_FALSE(checks(code, error));
  EXPECT_EQ(error, "malformed shader code");
}

TEST(ShaderCode, EveryCommentIsCheckedWhereverItStands) {
  const std::vector<u32> body = {0x02000001u, 0x800F0800u, 0xA0E40000u};
  // ps_2_0 code: `before`, then `comment` as a comment, `body`, the end token.
  auto code_of = [&](std::vector<u32> before, std::vector<u32> comment) {
    std::vector<u32> code = {0xFFFF0200u};
    code.insert(code.end(), before.begin(), before.end());
    code.push_back(u32(comment.size() << 16) | 0xFFFEu);
    code.insert(code.end(), comment.begin(), comment.end());
    code.insert(code.end(), body.begin(), body.end());
    code.push_back(0x0000FFFFu);
    return code;
  };
  std::vector<u8> bad = table(56, 1, 4, 1, true);
  le::put(&bad[28], u32(0x7FFFFFFF));  // the constant's name lies outside
  std::vector<u32> damaged = {0x42415443u};
  for (size_t i = 0; i + 4 <= bad.size(); i += 4) damaged.push_back(le::u32_at(&bad[i]));
  // A preshader, its blocks as effect files hold them (version, literals).
  const std::vector<u32> preshader = {0x53455250u, 0x46580201u, 0x0002FFFEu, 0x54494C43u, 0u, 0x0000FFFFu};
  const struct {
    std::vector<u32> code;
    const char* error;
  } cases[] = {
      {code_of({0, 0}, damaged), "damaged constant table entry"},
      {code_of(body, damaged), "damaged constant table entry"},
      {code_of({}, preshader), "shader code with a preshader"},
      {code_of({0, 0}, preshader), "shader code with a preshader"},
      // Inside an instruction by its length field, where the translator may
      // still land on it.
      {code_of({0x03000000u, 0x0002FFFEu, 0x53455250u, 0u}, {0x12345678u}), "shader code with a preshader"},
      {code_of({0x8000FFFEu}, {}), "damaged comment"},
  };
  std::string error;
  plat::gfx::ShaderCode out;
  for (const auto& c : cases) {
    EXPECT_FALSE(checks(c.code, error)) << c.error;
    EXPECT_EQ(error, c.error);
    EXPECT_FALSE(plat::gfx::translate_shader(c.code.data(), u32(c.code.size() * 4), out, error)) << c.error;
  }
  // Words after the end token are not the code's: only the checked code is
  // translated.
  std::vector<u32> trailing = code_of({}, {0x12345678u});
  trailing.push_back(0);
  EXPECT_TRUE(plat::gfx::translate_shader(trailing.data(), u32(trailing.size() * 4), out, error)) << error;
}

TEST(ShaderCode, EveryRealShaderPassesTheCheck) {
  const std::string dir = kvtest::corpus_dir();
  if (dir.empty()) GTEST_SKIP() << "no shared corpus";
  int seen = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir + "/d3d9/fna")) {
    if (e.path().extension() != ".bin") continue;
    std::vector<u8> bytes = kvtest::read_file(e.path().string());
    std::vector<u32> code(bytes.size() / 4);
    std::memcpy(code.data(), bytes.data(), code.size() * 4);
    std::string error;
    EXPECT_TRUE(checks(code, error)) << e.path() << ": " << error;
    ++seen;
  }
  EXPECT_GT(seen, 40);
}

TEST(ConstantTable, OffsetsAndSizesStayInsideTheTable) {
  // A type description near the top of the 32-bit range is not followed: the
  // constant gets the plain vector shape.
  std::vector<u32> wild = shader(table(0xFFFFFFF8u, 4, 4, 3, false));
  ID3DXConstantTable* t = nullptr;
  ASSERT_EQ(D3DXGetShaderConstantTable(reinterpret_cast<const DWORD*>(wild.data()), &t), D3D_OK);
  D3DXCONSTANT_DESC d{};
  UINT n = 1;
  ASSERT_EQ(t->GetConstantDesc(t->GetConstantByName(nullptr, "m"), &d, &n), D3D_OK);
  EXPECT_EQ(d.Class, D3DXPC_VECTOR);
  EXPECT_EQ(d.Bytes, 16u);
  t->Release();

  // A 4 x 4 matrix in three registers: its default value holds 48 bytes, and
  // the size given with it says so.
  std::vector<u32> short_default = shader(table(56, 4, 4, 3, true));
  ASSERT_EQ(D3DXGetShaderConstantTable(reinterpret_cast<const DWORD*>(short_default.data()), &t), D3D_OK);
  ASSERT_EQ(t->GetConstantDesc(t->GetConstantByName(nullptr, "m"), &d, &n), D3D_OK);
  EXPECT_EQ(d.Class, D3DXPC_MATRIX_COLUMNS);
  EXPECT_EQ(d.Rows, 4u);
  ASSERT_NE(d.DefaultValue, nullptr);
  EXPECT_EQ(d.Bytes, 48u);
  EXPECT_EQ(static_cast<const float*>(d.DefaultValue)[11], 11.0f);
  t->Release();
  // Without a default value the size is the shape's.
  std::vector<u32> no_default = shader(table(56, 4, 4, 3, false));
  ASSERT_EQ(D3DXGetShaderConstantTable(reinterpret_cast<const DWORD*>(no_default.data()), &t), D3D_OK);
  ASSERT_EQ(t->GetConstantDesc(t->GetConstantByName(nullptr, "m"), &d, &n), D3D_OK);
  EXPECT_EQ(d.Bytes, 64u);
  t->Release();
}
