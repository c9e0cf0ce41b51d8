// The model writer's strips and the model source compiler.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "lib/model_source.h"
#include "lib/model_writer.h"
#include "mesh/model_stream.h"
#include "platform/bytes.h"
#include "support/test_support.h"

namespace {

using kvtools::ModelTriangle;

std::vector<ModelTriangle> decode(const std::vector<u16>& strip) {
  std::vector<ModelTriangle> out;
  if (strip.size() < 3) return out;
  decode_strip(strip.data(), i32(strip.size()) - 2, [&](u16 a, u16 b, u16 c) { out.push_back({a, b, c}); });
  return out;
}

}  // namespace

TEST(ModelWriter, StripsDecodeBackToTheTriangles) {
  const std::vector<std::vector<ModelTriangle>> cases = {
      {},
      {{0, 1, 2}},
      {{0, 1, 2}, {0, 2, 3}},
      {{0, 1, 2}, {2, 1, 3}, {4, 5, 6}},
      {{7, 3, 5}, {1, 2, 0}, {5, 3, 7}, {0, 2, 1}, {9, 8, 6}},
  };
  for (const auto& triangles : cases) EXPECT_EQ(decode(kvtools::strip_from_triangles(triangles)), triangles);
  // Degenerate triangles have no place in a strip.
  EXPECT_TRUE(kvtools::strip_from_triangles({{1, 1, 2}}).empty());
}

TEST(ModelWriter, WritesTheHeaderOfEachKindAndVersion) {
  kvtools::ModelDescription d;
  d.kind = kvtools::ModelKind::skinned;
  d.version = 100;
  d.bone_count = 7;
  EXPECT_EQ(kvtools::write_model(d), (kvtools::Bytes{100, 0, 0, 0, 7, 0, 0, 0}));

  // A static version 0 header: material, texture, uv, vertex and level counts.
  d = {};
  d.version = 0;
  d.materials.resize(1);
  d.materials[0].geometry.vertices.resize(3);
  d.materials[0].geometry.triangles = {{0, 1, 2}};
  const kvtools::Bytes b = kvtools::write_model(d);
  ByteReader r(b);
  EXPECT_EQ(r.take_i32(), 0);
  EXPECT_EQ(r.take_i32(), 1);
  EXPECT_EQ(r.take_i32(), 0);
  EXPECT_EQ(r.take_i32(), 3);
  EXPECT_EQ(r.take_i32(), 3);
  EXPECT_EQ(r.take_i32(), 0);
  // 44-byte material head, one 12-byte triangle, 3 uv pairs, 3 x 24-byte vertices.
  EXPECT_EQ(b.size(), 24u + 44 + 12 + 24 + 72);
}

TEST(ModelSource, BuildsGeometryMaterialsAndLevels) {
  const kvtools::ModelSource s = kvtools::parse_model_source(
      "kind static\n"
      "version 501\n"
      "texture brick.tga\n"
      "material walls   # first\n"
      "uses brick.tga\n"
      "emissive 0.5 0.25 0 1\n"
      "transparency 1\n"
      "box 0 0 0 20 12 20\n"
      "material roof\n"
      "colour 1 0 0\n"
      "quad 0 12 0  0 12 20  20 12 20  20 12 0\n"
      "lod 1\n"
      "material walls\n"
      "box 0 0 0 20 12 20\n",
      ".");
  const kvtools::ModelDescription& d = s.model;
  EXPECT_EQ(d.version, 501);
  ASSERT_EQ(d.materials.size(), 2u);
  EXPECT_EQ(d.materials[0].texture_index, 0);
  EXPECT_EQ(d.materials[0].geometry.vertices.size(), 24u);
  EXPECT_EQ(d.materials[0].geometry.triangles.size(), 12u);
  EXPECT_EQ(d.materials[0].colors[3][1], 0.25f);
  EXPECT_EQ(d.materials[0].blocks.transparency, 1);
  EXPECT_EQ(d.materials[1].geometry.vertices[0].color[1], 0.0f);
  // The roof faces up: z in the game's model space.
  EXPECT_EQ(d.materials[1].geometry.vertices[0].normal[2], 1.0f);
  ASSERT_EQ(d.lods.size(), 1u);
  ASSERT_EQ(d.lods[0].size(), 2u);
  EXPECT_EQ(d.lods[0][0].vertices.size(), 24u);
  EXPECT_TRUE(d.lods[0][1].vertices.empty());
  // Bounds about the box: centre and diagonal.
  EXPECT_FLOAT_EQ(d.bounds[0], 10.0f);
  EXPECT_FLOAT_EQ(d.bounds[1], -10.0f);
  EXPECT_FLOAT_EQ(d.bounds[2], 6.0f);
  EXPECT_FLOAT_EQ(d.bounds[3], std::sqrt(20.0f * 20 + 12 * 12 + 20 * 20));
}

// A flat colour becomes a solid texture carried in the model, named by its
// colour and shared by the materials of that colour, and the material's
// emissive colour goes black so the lit texture is not washed out.
TEST(ModelSource, FlatColoursBecomeSharedSolidTextures) {
  const kvtools::ModelSource s = kvtools::parse_model_source(
      "texture brick.tga\n"
      "material a\n"
      "emissive 0.5 0.5 0.5\n"
      "flat 1 0.5 0\n"
      "material b\n"
      "flat 0.2 0.4 0.6 0.5\n"
      "material c\n"
      "flat 1 0.5 0\n",
      ".");
  const kvtools::ModelDescription& d = s.model;
  ASSERT_EQ(d.textures.size(), 3u);
  EXPECT_EQ(d.textures[1].name, "flatFF8000.tga");
  EXPECT_EQ(d.textures[2].name, "flat33669980.tga");
  EXPECT_EQ(d.materials[0].texture_index, 1);
  EXPECT_EQ(d.materials[1].texture_index, 2);
  EXPECT_EQ(d.materials[2].texture_index, 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(d.materials[0].colors[3][i], 0.0f);
  // Uncompressed TGAs, the first texel blue, green, red (and alpha).
  const kvtools::Bytes& opaque = d.textures[1].image;
  const kvtools::Bytes& blended = d.textures[2].image;
  ASSERT_GT(opaque.size(), 21u);
  ASSERT_GT(blended.size(), 22u);
  EXPECT_EQ(opaque[2], 2);
  EXPECT_EQ(opaque[16], 24);
  EXPECT_EQ(opaque.size(), 18u + 4 * 4 * 3);
  EXPECT_EQ((std::array<u8, 3>{opaque[18], opaque[19], opaque[20]}), (std::array<u8, 3>{0, 128, 255}));
  EXPECT_EQ(blended[16], 32);
  EXPECT_EQ((std::array<u8, 4>{blended[18], blended[19], blended[20], blended[21]}),
            (std::array<u8, 4>{153, 102, 51, 128}));
}

TEST(ModelSource, SkinnedGeometryIsStoredInBoneSpace) {
  const kvtools::ModelSource s = kvtools::parse_model_source(
      "kind skinned\n"
      "bone root - 0 0 0\n"
      "bone arm root 0 10 0\n"
      "material body\n"
      "bind arm\n"
      "tri 1 11 0 0 0  2 11 0 1 0  1 12 0 0 1\n"
      "blend root arm 0.25\n"
      "tri 0 10 0 0 0  1 10 0 1 0  0 11 0 0 1\n",
      ".");
  EXPECT_EQ(s.model.bone_count, 2);
  EXPECT_EQ(s.bone_parents, (std::vector<i32>{-1, 0}));
  const auto& v = s.model.materials[0].geometry.vertices;
  ASSERT_EQ(v[0].influences.size(), 1u);
  EXPECT_EQ(v[0].influences[0].bone, 1);
  EXPECT_EQ(v[0].influences[0].position[2], 1.0f);  // 11 - 10, up along z
  ASSERT_EQ(v[3].influences.size(), 2u);
  EXPECT_EQ(v[3].influences[0].weight, 0.25f);
  EXPECT_EQ(v[3].influences[0].position[2], 10.0f);
  EXPECT_EQ(v[3].influences[1].weight, 0.75f);
  EXPECT_EQ(v[3].influences[1].position[2], 0.0f);
  EXPECT_EQ(s.bone_positions[1], (std::array<float, 3>{0, 0, 10}));
}

// Written with y up and the front toward +z, stored with z up and the front
// toward -y, turned, not mirrored: every face still winds about its outward
// normal, and an explicit sphere's centre turns with the geometry.
TEST(ModelSource, TurnsTheSourceIntoModelSpaceZUpFrontTowardMinusY) {
  const kvtools::ModelSource s = kvtools::parse_model_source(
      "bounds 1 2 3 10\n"
      "material a\n"
      "box 0 0 0 2 4 6\n"
      "cylinder 0 0 0 1 5 6\n",
      ".");
  const kvtools::ModelDescription& d = s.model;
  EXPECT_EQ(d.bounds[0], 1.0f);
  EXPECT_EQ(d.bounds[1], -3.0f);
  EXPECT_EQ(d.bounds[2], 2.0f);
  EXPECT_EQ(d.bounds[3], 10.0f);
  const kvtools::ModelGeometry& g = d.materials[0].geometry;
  float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
  for (size_t i = 0; i < 24; ++i)
    for (int k = 0; k < 3; ++k)
      lo[k] = std::min(lo[k], g.vertices[i].position[k]), hi[k] = std::max(hi[k], g.vertices[i].position[k]);
  EXPECT_EQ(std::vector<float>(lo, lo + 3), (std::vector<float>{0, -6, 0}));  // the front face at y = -6
  EXPECT_EQ(std::vector<float>(hi, hi + 3), (std::vector<float>{2, 0, 4}));   // 4 high
  // The cylinder stands along z.
  for (size_t i = 24; i < g.vertices.size(); ++i)
    EXPECT_TRUE(g.vertices[i].position[2] >= 0 && g.vertices[i].position[2] <= 5);
  for (const kvtools::ModelTriangle& t : g.triangles) {
    const float* a = g.vertices[t[0]].position;
    const float* b = g.vertices[t[1]].position;
    const float* c = g.vertices[t[2]].position;
    const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const float n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    const float* stored = g.vertices[t[0]].normal;
    EXPECT_GT(n[0] * stored[0] + n[1] * stored[1] + n[2] * stored[2], 0.0f);
    // Outward: away from the middle of the shape it belongs to.
    const bool box = t[0] < 24;
    const float mid[3] = {box ? 1.0f : 0.0f, box ? -3.0f : 0.0f, box ? 2.0f : 2.5f};
    const float out[3] = {a[0] + b[0] + c[0] - 3 * mid[0], a[1] + b[1] + c[1] - 3 * mid[1],
                          a[2] + b[2] + c[2] - 3 * mid[2]};
    EXPECT_GT(out[0] * stored[0] + out[1] * stored[1] + out[2] * stored[2], 0.0f);
  }
}

TEST(ModelSource, FaultsNameTheirLine) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"box 0 0 0 1 1 1\n", "line 1: 'box' comes after a 'material' line"},
      {"kind skinned\nmaterial a\nbox 0 0 0 1 1 1\n", "line 3: geometry of a skinned model follows"},
      {"material a\nuses stone\n", "line 2: no texture \"stone\" above"},
      {"version 7\n", "line 1: versions are"},
      {"material a\nwobble\n", "line 2: unknown statement 'wobble'"},
      {"kind skinned\nbone a b 0 0 0\n", "line 2: no bone \"b\" above"},
      {"material a\nflat 1 0\n", "line 2: a flat colour is"},
      {"material a\nflat 0 1.5 0\n", "line 2: 1.5 is outside 0-1"},
  };
  for (const auto& c : cases) {
    try {
      kvtools::parse_model_source(c.text, ".");
      ADD_FAILURE() << c.text;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}
