// Skinned model streams: the vertex format choice, influences in the skin
// and in the shader records, the old versions, the step form and
// malformed streams.
#include <gtest/gtest.h>

#include "model_test_util.h"

using namespace modeltest;

namespace {

// Builds skinned model streams in memory, loads them into a Plane and a Skin in one call or in
// steps, and compares the outcome with numbers worked out from the description. Each test edits
// the result of skinned_model and serialises it with write_model. The loader's choice of vertex
// format depends on the global sys3d, so tests set that before loading; caps_ captures the values
// when the fixture is built and puts them back when it goes. TearDown compares block counts after
// the test body's planes and skins are destroyed, so a leaking load fails its test even when its
// result is right.
class SkinnedLoader : public ::testing::Test {
 protected:
  void SetUp() override { blocks_ = mem.block_count(); }
  void TearDown() override { EXPECT_EQ(mem.block_count(), blocks_); }
  Caps caps_;
  u32 blocks_ = 0;
};

// Changes the global sys3d and restores nothing itself, so callers need a fixture that holds a
// Caps. It takes effect for loads made after the call.
void hardware_skinning(u32 on, i32 palette) {
  sys3d.use_hardware_skinning = on;
  sys3d.hardware_bone_limit = palette;
}

}  // namespace

// Format 7 needs the caller's permission, the device switch and a bone count from 1 up to the
// palette size, which is itself held to 40. With a palette of 60 the limit stays 40, so 50 bones
// fall back to format 1.
TEST_F(SkinnedLoader, ChoosesShaderSkinningOnlyForBonesThePaletteHolds) {
  const struct {
    u8 allow;
    u32 hardware;
    i32 palette, bones;
    u8 format;
  } cases[] = {
      {1, 1, 40, 0, 1},  {1, 1, 40, 1, 7},  {1, 1, 40, 40, 7},
      {1, 1, 40, 41, 1}, {1, 1, 60, 50, 1},  // the palette never passes 40
      {1, 1, 20, 21, 1}, {0, 1, 40, 5, 1},  {1, 0, 40, 5, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bones);
    hardware_skinning(c.hardware, c.palette);
    // skinned_model takes vertex indices modulo the bone count, so 0 would divide by zero. The
    // case without bones is built with one bone, then has its count set to 0 and its influences
    // removed.
    ModelDescription d = skinned_model(500, c.bones > 0 ? c.bones : 1);
    d.bone_count = c.bones;
    if (c.bones == 0)
      for (ModelMaterial& m : d.materials)
        for (ModelVertex& v : m.geometry.vertices) v.influences.clear();
    Plane p(1, 0);
    Skin skin;
    ASSERT_EQ(load_skinned(p, skin, kvtools::write_model(d), c.allow), 1);
    EXPECT_EQ(p.vertex_format, c.format);
    EXPECT_EQ(p.node_count, c.bones);
    EXPECT_EQ(p.owner_kind, 4u);
  }
}

TEST_F(SkinnedLoader, ShaderRecordsTakeTheFirstTwoNormalisedInfluences) {
  hardware_skinning(1, 40);
  // Three influences per vertex: vertex n is bound to bones n, n + 1 and n + 2 with weights 1, 2
  // and 3.
  ModelDescription d = skinned_model(501, 20, 1, 3);
  d.materials[0].geometry.vertices[0].color[0] = 0.0f;
  const Bytes bytes = kvtools::write_model(d);
  Plane p(1, 0);
  Skin skin;
  ASSERT_EQ(load_skinned(p, skin, bytes, 1), 1);
  // Must hold before the records are read as PlaneVertex7 below, because the cast does not check
  // the format.
  ASSERT_EQ(p.vertex_format, 7);
  const SkinVertex& sv = skin.vertices[1];
  ASSERT_EQ(sv.influence_count, 3);
  EXPECT_FLOAT_EQ(sv.influences[2].weight, 0.5f);  // weights 1, 2, 3 of 6
  const PlaneVertex7& r = p.vertex_records<PlaneVertex7>()[1];
  // Records store the bone number times three, so bones 1 and 2 of vertex 1 become 3 and 6.
  EXPECT_EQ(r.bone_a3, 3);  // bone 1
  EXPECT_EQ(r.bone_b3, 6);
  EXPECT_FLOAT_EQ(r.weight_a, 1.0f / 6);
  // The two weights keep their share of all three influences and are not scaled up again: 1/6 +
  // 2/6 gives 0.5, not 1.
  EXPECT_FLOAT_EQ(r.weight_b, 2.0f / 6);
  EXPECT_EQ(r.position_b.x, 1.0f);  // bone-space positions of the second influence
  EXPECT_EQ(r.color, 0xFFFFFFFFu);
  // Vertex 0 had its red set to 0 above. That one vertex that is not white is also why the
  // material carries flag 0x1000.
  EXPECT_EQ(p.vertex_records<PlaneVertex7>()[0].color, 0xFF00FFFFu);
  EXPECT_EQ(p.materials[0].flags & 0x1000, 0x1000u);

  // Skinned on the processor, a vertex keeps its first two influences, and
  // the skin places the vertices.
  hardware_skinning(0, 40);
  Plane q(1, 0);
  Skin soft;
  // Same bytes and same permission as before, so the device switch alone causes the change of
  // format.
  ASSERT_EQ(load_skinned(q, soft, bytes, 1), 1);
  ASSERT_EQ(q.vertex_format, 1);
  // Here the weights are normalised over the two that are kept, 1/3 and 2/3, unlike the sixths in
  // the shader records.
  EXPECT_EQ(soft.vertices[1].influence_count, 2);
  const PlaneVertex1& v = q.vertex_records<PlaneVertex1>()[2];
  // Bones at rest: (1/3) x p + (2/3) x (p + 1) for vertex 2 at (1, 0, 1).
  EXPECT_FLOAT_EQ(v.position.x, 1.0f + 2.0f / 3);
  EXPECT_EQ(q.transform_baked, 1u);
}

TEST_F(SkinnedLoader, Version500TakesColoursAndBoundsFromTheStream) {
  ModelDescription d = skinned_model(500, 2, 2);
  d.bounds[0] = 1, d.bounds[1] = 2, d.bounds[2] = 3, d.bounds[3] = 8;
  Plane p(1, 0);
  Skin skin;
  ASSERT_EQ(load_skinned(p, skin, kvtools::write_model(d)), 1);
  // Version 500 always ends with the default ambient colour.
  EXPECT_EQ(p.materials[1].ambient, kDefaultMaterialColor);
  // Material 1 stores 0.2, 0.3, 0.4 and 0.5 in its second colour slot. Times 255 with the fraction
  // dropped, that is 51, 76, 102 and 127.
  EXPECT_EQ(p.materials[1].diffuse, ColorRGBA(51, 76, 102, 127));
  EXPECT_EQ(p.materials[1].specular, ColorRGBA(76, 102, 127, 153));
  EXPECT_EQ(skin.bounds_set, 1u);
  EXPECT_EQ(skin.bound_center[2], 3.0f);
  // The fourth bounds value is halved: 8 in the stream gives radius 4.
  EXPECT_EQ(skin.bound_radius, 4.0f);
  EXPECT_EQ(p.use_strips, 1);
  EXPECT_EQ(p.strip_lengths[1], 6);
}

TEST_F(SkinnedLoader, OldVersionsUseThePositionAsTheNormal) {
  for (i32 version : {0, 50}) {
    SCOPED_TRACE(version);
    ModelDescription d = skinned_model(version, 4, 2, 2);
    d.materials[1].geometry.vertices[2].uv[0] = 0.25f;
    const Bytes bytes = kvtools::write_model(d);
    Plane p(1, 0);
    Skin skin;
    Stream s(bytes);
    ASSERT_EQ(p.load_skinned(s.file, skin, 0, 0), 1);
    EXPECT_EQ(s.file.tell(), i32(bytes.size()));
    ASSERT_EQ(skin.vertices.size(), 8);
    // Vertex 6 is vertex 2 of the second quad, at x = 1. Its second influence is shifted by 1, so
    // x is 2, and the normal repeats that although the description holds (0, 1, 0).
    const SkinInfluence& in = skin.vertices[6].influences[1];
    EXPECT_EQ(in.point.x, 2.0f);
    EXPECT_EQ(in.normal.x, in.point.x);
    EXPECT_EQ(p.vertex_records<PlaneVertex1>()[6].u, 0.25f);
    EXPECT_EQ(triangles_of(p).back(), (std::array<u16, 3>{4, 6, 7}));
    EXPECT_GT(skin.bound_radius, 0.0f);
    EXPECT_EQ(p.has_strips, 0);
  }
}

TEST_F(SkinnedLoader, TheBlockListEndsAtIdFour) {
  ModelDescription d = skinned_model(500, 1);
  d.materials[0].blocks.transparency = 0;
  d.end_block = 4;
  // Filler after the end id. The file position checked below shows that none of these 40 bytes was
  // consumed.
  d.trailer = Bytes(40, 0xEE);
  Plane p(1, 0);
  Skin skin;
  const Bytes bytes = kvtools::write_model(d);
  Stream s(bytes);
  ASSERT_EQ(p.load_skinned(s.file, skin, 0, 0), 1);
  EXPECT_EQ(s.file.tell(), s.file.size() - 40);
  EXPECT_EQ(p.materials[0].pass, 2u);
}

TEST_F(SkinnedLoader, MalformedStreamsAreRefused) {
  struct Case {
    const char* what;
    void (*edit)(ModelDescription&);
  };
  // Edits that set a count change only the number written to the stream; the vectors behind it
  // keep their real size, so count and data disagree.
  const Case cases[] = {
      {"bone 30 of 20", [](ModelDescription& d) { d.materials[0].geometry.vertices[1].influences[0].bone = 30; }},
      {"negative bone", [](ModelDescription& d) { d.materials[0].geometry.vertices[1].influences[0].bone = -1; }},
      {"bone count 300", [](ModelDescription& d) { d.bone_count = 300; }},
      {"negative bone count", [](ModelDescription& d) { d.bone_count = -2; }},
      {"negative reference count", [](ModelDescription& d) { d.materials[0].geometry.vertices[0].ref_count = -1; }},
      {"influences past the end",
       [](ModelDescription& d) { d.materials[0].geometry.vertices[3].influence_count = 100000; }},
      {"negative influence count",
       [](ModelDescription& d) { d.materials[0].geometry.vertices[2].influence_count = -1; }},
      {"negative material count", [](ModelDescription& d) { d.material_count = -1; }},
  };
  for (i32 version : {0, 50, 500}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " in version " + std::to_string(version));
      // Rebuilt for every pair of version and case, since the edit changes the description in
      // place.
      ModelDescription d = skinned_model(version, 20);
      c.edit(d);
      Plane p(1, 0);
      Skin skin;
      EXPECT_EQ(load_skinned(p, skin, kvtools::write_model(d)), 0);
    }
  }
}

TEST_F(SkinnedLoader, StepsGiveTheBlockingFormsPlaneAndSkin) {
  // With a budget of -1 a step call gives up after each piece of work, which exercises every point
  // where the load can resume.
  Budget every_piece(-1);
  hardware_skinning(0, 40);
  ModelDescription d = skinned_model(501, 8, 2, 3);
  d.materials[1].blocks.specular = kvtools::ModelBlocks::Specular{0, 0};
  const Bytes bytes = kvtools::write_model(d);
  Plane blocking(1, 0);
  Skin blocking_skin;
  ASSERT_EQ(load_skinned(blocking, blocking_skin, bytes), 1);

  Plane stepped(1, 0);
  Skin skin;
  SkinnedLoadState state;
  {
    Stream s(bytes);
    // -1 means unfinished. The file is closed after this call, so everything needed to go on must
    // be in the state, the plane and the skin.
    EXPECT_EQ(stepped.load_skinned_step(s.file, skin, state, 0, 0), -1);
  }
  EXPECT_EQ(state.stage, 1);
  EXPECT_EQ(state.resume_position, 36u);  // after version, bones, counts and bounds
  run_steps(bytes, state, [&](FileMem& f) { stepped.load_skinned_step(f, skin, state, 0, 0); });
  EXPECT_EQ(state.result, 1);
  EXPECT_EQ(state.resume_position, u32(bytes.size()));
  expect_same_plane(stepped, blocking);
  ASSERT_EQ(skin.vertices.size(), blocking_skin.vertices.size());
  // Compares whole SkinVertex objects, so influence slots that are not in use must match as well.
  // The sizes are asserted first to keep the comparison inside both arrays.
  EXPECT_EQ(std::memcmp(skin.vertices.data(), blocking_skin.vertices.data(),
                        sizeof(SkinVertex) * size_t(skin.vertices.size())),
            0);

  // A stream cut inside a material colour ends the load, failed.
  state.reset();
  // 36 bytes of header, 8 for the material's two counts, then 20 of its colours: the cut falls
  // after the first float of the second colour.
  const Bytes cut(bytes.begin(), bytes.begin() + 36 + 8 + 20);
  run_steps(cut, state, [&](FileMem& f) { stepped.load_skinned_step(f, skin, state, 0, 0); });
  // The stage returns to 0 after success and failure alike; only the result tells them apart.
  EXPECT_EQ(state.stage, 0);
  EXPECT_EQ(state.result, 0);

  // Old versions finish in the first call.
  state.reset();
  const Bytes old = kvtools::write_model(skinned_model(0, 2));
  Stream s(old);
  EXPECT_EQ(stepped.load_skinned_step(s.file, skin, state, 0, 0), 1);
  EXPECT_EQ(state.stage, 0);
  EXPECT_EQ(state.result, 1);
}
