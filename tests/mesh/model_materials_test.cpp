// The material set-up of model streams: texture records and the extension
// blocks, with textures the texture manager already holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/err.h"
#include "gfx/texture_2d.h"
#include "gfx/texture_fixture.h"
#include "gfx/texture_manager.h"
#include "lib/texture_source.h"
#include "model_test_util.h"
#include "support/test_support.h"

using namespace modeltest;
using Blocks = kvtools::ModelBlocks;

namespace {

// Textures held by the texture manager under their names, given back at the
// end of the test.
class MaterialSetup : public ::testing::Test {
 protected:
  // The manager and sys3d are global, so each test starts from a known state: parking off, its old
  // value kept for TearDown, and the optional features off. A test that needs cube maps, bump
  // mapping or vertex shaders switches them on itself, before it loads.
  void SetUp() override {
    parking_ = texture_manager.parking;
    texture_manager.parking = 0;
    // The manager's lists stay once made; make them before counting blocks.
    texture_manager.release_texture(hold("warm"));
    // hold() noted the warm-up texture, which has just been released. Without this line TearDown
    // would release it a second time.
    held_.clear();
    // TearDown compares against this number, so a block that a test leaves behind makes it fail.
    blocks_ = mem.block_count();
    sys3d.use_cube_maps = 0;
    sys3d.use_dot3_bump = 0;
    sys3d.use_vertex_shaders = 0;
  }
  // The planes are locals of the test bodies and have given their references back by now, so the
  // releases here drop the last ones and the named list must be empty. The skin is a member and
  // outlives the test body, so it has to be cleared before the blocks are counted.
  void TearDown() override {
    for (Texture* t : held_) texture_manager.release_texture(t);
    EXPECT_EQ(texture_manager.named.size(), 0);
    skin_.clear();
    EXPECT_EQ(mem.block_count(), blocks_);
    texture_manager.parking = parking_;
  }
  // The reference that comes with the new texture belongs to held_ and is released in TearDown.
  // The two cached values are written directly, so a test can choose what the loader learns about
  // a texture without giving it an image.
  Texture* hold(const char* name, i32 alpha_bits = 8, i32 transparency = 0) {
    Texture2D* t = texture_manager.new_texture2d();
    t->set_name(name);
    t->alpha_bits_cache = alpha_bits;
    t->transparency_cache = transparency;
    held_.push_back(t);
    return t;
  }
  // A model with textures "t0" .. "t3" in its table (held by the manager)
  // and `materials` quads using t0.
  ModelDescription with_textures(ModelKind kind, int materials) {
    ModelDescription d =
        kind == ModelKind::static_model ? static_model(500, materials) : skinned_model(500, 2, materials);
    for (int i = 0; i < 4; ++i) {
      const std::string name = "t" + std::to_string(i);
      // Textures held by an earlier call are reused, since tests call this once per case in a
      // loop. table_ then keeps the pointers from the first call, and they stay valid until
      // TearDown.
      if (!texture_manager.find_texture(name.c_str())) table_[i] = hold(name.c_str());
      d.textures.push_back({name + ".bmp", {}, {}});
    }
    for (ModelMaterial& m : d.materials) m.texture_index = 0;
    return d;
  }
  // The model is written to bytes first, so each load goes through the stream reader. Skinned
  // models share the member skin_, static ones leave it alone.
  int load(Plane& p, const ModelDescription& d) {
    if (d.kind == ModelKind::skinned) return load_skinned(p, skin_, kvtools::write_model(d));
    return load_static(p, kvtools::write_model(d));
  }

  Texture* table_[4] = {};
  Skin skin_;
  Caps caps_;

 private:
  std::vector<Texture*> held_;
  u32 blocks_ = 0;
  u32 parking_ = 0;
};

}  // namespace

TEST_F(MaterialSetup, TextureRecordsFindHeldTexturesAndCutTheirNames) {
  Texture* held = hold("brick");
  Texture* long_name = hold("abcdefghijklmnopqrst");  // 20 bytes, no terminator in the stream
  ModelDescription d = static_model(500, 3);
  // The first name loses its extension and matches "brick"; its five image bytes are no picture,
  // but they do no harm because the texture is already held. If they were not stepped over
  // exactly, the second record would be read from the wrong place. The second name fills its whole
  // field, so the reader has to end it itself. The third matches nothing.
  d.textures = {{"brick.tga", {9, 9, 9, 9, 9}, {}}, {"abcdefghijklmnopqrst", {}, {}}, {"nowhere", {}, {}}};
  d.materials[0].texture_index = 0;
  d.materials[1].texture_index = 1;
  // The table has three records, so 99 is out of range. Such a material is left without a texture
  // and the load still succeeds.
  d.materials[2].texture_index = 99;
  Plane p(1, 0);
  const Bytes bytes = kvtools::write_model(d);
  ASSERT_EQ(load_static(p, bytes), 1);
  EXPECT_EQ(p.materials[0].textures[0], held);  // its image bytes stepped over
  EXPECT_EQ(p.materials[1].textures[0], long_name);
  EXPECT_EQ(p.materials[2].textures[0], nullptr);
  EXPECT_EQ(held->ref_count, 2);  // the manager's and the material's
}

TEST_F(MaterialSetup, TransparencyBlock) {
  const struct {
    i32 t;
    i32 alpha_bits;
    // The `flags` value is compared under the mask 0x100 only; other flag bits are not looked at.
    u32 pass, effect, shade, flags;
  } cases[] = {
      {-1, 8, 1, 0, 1, 0},            // only the value is stored
      {1, 8, 1, 1, 0x20000, 0},       // alpha test
      {0, 1, 1, 1, 0x20000, 0},       // a one-bit alpha texture tests too
      {5, 8, 2, 10, 0x20000, 0x100},  // blended
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    ModelDescription d = with_textures(ModelKind::static_model, 1);
    // Set anew for each case, because t0 is the same texture object throughout the loop and would
    // keep the one-bit value of the third case.
    table_[0]->alpha_bits_cache = c.alpha_bits;
    d.materials[0].blocks.transparency = c.t;
    Plane p(1, 0);
    ASSERT_EQ(load(p, d), 1);
    const PlaneMaterial& m = p.materials[0];
    // The field is 16 bits wide and unsigned, so the -1 of the first case is read back as 65535.
    EXPECT_EQ(m.transparency, u16(c.t));
    EXPECT_EQ(m.pass, c.pass);
    EXPECT_EQ(m.effect, c.effect);
    EXPECT_EQ(m.shade_mode, c.shade);
    EXPECT_EQ(m.flags & 0x100, c.flags);
  }
}

TEST_F(MaterialSetup, SpecularBlock) {
  ModelDescription d = with_textures(ModelKind::static_model, 3);
  d.materials[0].blocks.specular = Blocks::Specular{-1, 1};  // only the flag bits
  d.materials[1].blocks.specular = Blocks::Specular{0, 0};
  // The specular step builds on what the transparency block has already set: from effect 0 it goes
  // to 30, as in material 1, but from the blended effect 10 it goes to 31.
  d.materials[2].blocks.transparency = 5;  // effect 10 becomes 31
  d.materials[2].blocks.specular = Blocks::Specular{3, 0};
  Plane p(1, 0);
  ASSERT_EQ(load(p, d), 1);
  EXPECT_EQ(p.materials[0].flags, 2u);
  // A first value of -1 leaves the shade mode at 1, the value a material without blocks has.
  EXPECT_EQ(p.materials[0].shade_mode, 1u);
  const PlaneMaterial& m = p.materials[1];
  EXPECT_EQ(m.shade_mode, 19u);
  EXPECT_EQ(m.effect, 30u);
  EXPECT_EQ(m.power, 32.0f);
  EXPECT_EQ(m.specular, ColorRGBA(255, 255, 255, 200));
  // Both further stages hold t0, which is also the texture of stage 0.
  EXPECT_EQ(m.textures[1], table_[0]);
  EXPECT_EQ(m.textures[2], table_[0]);
  EXPECT_EQ(p.materials[2].effect, 31u);

  // The skinned kind raises the power instead.
  ModelDescription s = with_textures(ModelKind::skinned, 1);
  s.materials[0].blocks.specular = Blocks::Specular{0, 0};
  Plane q(1, 0);
  ASSERT_EQ(load(q, s), 1);
  // The same block gives a static model a power of 32, so the loader's kind matters here and not
  // the block's content.
  EXPECT_EQ(q.materials[0].power, 50.0f);
}

// Four materials cover the block with no texture, with a second texture, with both a second
// texture and a reflection, and with a reflection only. Each runs with cube maps off and on, since
// the reflection is only set up when they are on.
TEST_F(MaterialSetup, SecondTextureReflectionAndDuplicateBlocks) {
  Texture* mirror = hold("mirror");
  for (u32 cubes : {0u, 1u}) {
    SCOPED_TRACE(cubes);
    sys3d.use_cube_maps = cubes;
    ModelDescription d = with_textures(ModelKind::skinned, 4);
    d.materials[0].blocks.second_texture = Blocks::SecondTexture{0, 0, ""};
    // The first number counts from one: 2 is stored as index 1, which is t1, and 0 is stored as
    // -1, meaning no second texture.
    d.materials[1].blocks.second_texture = Blocks::SecondTexture{2, 0, ""};
    // The extension is cut before the look-up, so "mirror.dds" finds the texture held as "mirror".
    d.materials[2].blocks.second_texture = Blocks::SecondTexture{2, 1, "mirror.dds"};
    d.materials[3].blocks.second_texture = Blocks::SecondTexture{0, 1, "mirror"};
    // The duplicate block after it is read at its place either way.
    d.materials[3].blocks.duplicate = 1;
    d.materials[1].blocks.duplicate = 1;
    Plane p(1, 0);
    ASSERT_EQ(load(p, d), 1);
    // The lowest bit is set by the block's presence, even though this one names no second texture
    // and the shade mode stays as it was.
    EXPECT_EQ(p.materials[0].mat_flags & 1, 1);
    EXPECT_EQ(p.materials[0].second_texture, -1);
    EXPECT_EQ(p.materials[0].shade_mode, 1u);
    EXPECT_EQ(p.materials[1].second_texture, 1);
    EXPECT_EQ(p.materials[1].shade_mode, 38u);  // 20, then the stage-0 duplicate
    EXPECT_EQ(p.materials[1].textures[2], table_[0]);
    EXPECT_EQ(p.materials[1].tint, kWhiteColor);
    EXPECT_TRUE(p.flag_bit4());
    const PlaneMaterial& reflecting = p.materials[2];
    // Both bits are set with cube maps off as well. Only the shade mode and the texture stages
    // fall back, so these bits alone do not tell whether a reflection is drawn.
    EXPECT_EQ(reflecting.mat_flags & 3, 3);
    EXPECT_EQ(reflecting.shade_mode, cubes ? 16u : 20u);
    // With cube maps the mirror takes stage 1 and pushes the second texture to stage 4. Without
    // them the second texture keeps stage 1 and stage 4 stays empty.
    EXPECT_EQ(reflecting.textures[1], cubes ? mirror : table_[1]);
    EXPECT_EQ(reflecting.textures[4], cubes ? table_[1] : nullptr);
    // With cube maps off the reflection is dropped, and what remains is a plain duplicate, which
    // ends at 38 just as material 1 does.
    EXPECT_EQ(p.materials[3].shade_mode, cubes ? 15u : 38u);  // 14 with the duplicate is 15
  }
}

TEST_F(MaterialSetup, NormalMapBlockSwitchesTheFormatOnce) {
  sys3d.use_vertex_shaders = 1;
  // The second value is the index of the normal map, 1 for t1. Indexes in this block count from
  // zero and -1 means none, unlike the second-texture block, where 0 means none.
  const std::array<i32, 8> normal_mapped{0, 1, 1, -1, -1, 0, -1, -1};  // specular in the normal's alpha
  // The sixth value asks for a reflection, and the last two are table indexes: 3 puts t3 on stage
  // 2 and 2 puts t2 on stage 1.
  const std::array<i32, 8> reflection_only{0, -1, 0, -1, -1, 1, 3, 2};
  for (u32 bump : {1u, 0u}) {
    SCOPED_TRACE(bump);
    sys3d.use_dot3_bump = bump;
    sys3d.use_cube_maps = 1;
    ModelDescription d = with_textures(ModelKind::static_model, 3);
    d.materials[0].blocks.normal_map = normal_mapped;
    d.materials[1].blocks.normal_map = normal_mapped;
    d.materials[2].blocks.normal_map = reflection_only;
    Plane p(1, 0);
    ASSERT_EQ(load(p, d), 1);
    if (bump) {
      // Two materials carry a normal map, but the vertex format belongs to the whole plane. The
      // first one moves it from 1 to 5, and the second must find it converted and leave the
      // vertices alone.
      EXPECT_EQ(p.vertex_format, 5);
      EXPECT_TRUE(p.tangent_lighting());
      for (int j : {0, 1}) {
        EXPECT_EQ(p.materials[j].shade_mode, 48u);
        EXPECT_EQ(p.materials[j].effect, 20u);
        EXPECT_EQ(p.materials[j].textures[1], table_[1]);
        EXPECT_EQ(p.materials[j].specular, ColorRGBA(238, 238, 238, 255));
      }
      // The plane is in format 5 by the time the reflection-only material comes.
      EXPECT_EQ(p.materials[2].shade_mode, 1u);
    } else {
      // With bump mapping off the normal-map entries change neither the format nor the shade mode,
      // and because the plane is still in format 1 the reflection-only material gets its two
      // textures.
      EXPECT_EQ(p.vertex_format, 1);
      EXPECT_EQ(p.materials[0].shade_mode, 1u);
      EXPECT_EQ(p.materials[2].shade_mode, 14u);
      EXPECT_EQ(p.materials[2].textures[1], table_[2]);
      EXPECT_EQ(p.materials[2].textures[2], table_[3]);
    }
  }
}

TEST_F(MaterialSetup, LightMapsOnlyForMaterialsWithoutANormalMap) {
  sys3d.use_vertex_shaders = 1;
  sys3d.use_dot3_bump = 1;
  // No record of the model names this texture. The loader finds it by adding "_L" to the name of
  // the base texture t0.
  Texture* light = hold("t0_L");
  ModelDescription d = with_textures(ModelKind::static_model, 2);
  // The block is there but its normal-map index is -1, so this material may take a light map.
  d.materials[0].blocks.normal_map = std::array<i32, 8>{0, -1, 0, -1, -1, 0, -1, -1};
  d.materials[0].blocks.duplicate = 1;
  d.materials[1].blocks.normal_map = std::array<i32, 8>{1, 1, 0, -1, -1, 0, -1, -1};  // translucent, normal map
  Plane p(1, 0);
  ASSERT_EQ(load(p, d), 1);
  const PlaneMaterial& m = p.materials[0];
  EXPECT_EQ(m.shade_mode, 12u);
  EXPECT_EQ(m.textures[1], light);
  // The mask is 4 + 8 + 16, in the order of the words that follow.
  EXPECT_EQ(m.mat_flags & 0x1C, 0x1C);  // duplicate, third pass, light map
  EXPECT_EQ(p.flags2, 3);
  EXPECT_EQ(p.materials[1].shade_mode, 47u);
  EXPECT_EQ(p.materials[1].effect, 21u);
  EXPECT_EQ(p.materials[1].pass, 2u);
  // This material also uses t0, whose light map is held, so it is the normal map that keeps the
  // bit clear.
  EXPECT_EQ(p.materials[1].mat_flags & 0x10, 0);
}

// All three features are on, because with bump mapping off the loader passes over normal-map
// entries and the first two cases would load without complaint.
TEST_F(MaterialSetup, UnsupportedNormalMapCombinationsAreFatal) {
  sys3d.use_vertex_shaders = 1;
  sys3d.use_dot3_bump = 1;
  sys3d.use_cube_maps = 1;
  const struct {
    // Each entry differs from a supported one in one respect: the fifth value names a separate
    // specular colour texture, the fourth a separate specular mask, and in the last case a
    // reflection is asked for while the seventh value, its map, is -1.
    std::array<i32, 8> entry;
    const char* message;
  } cases[] = {
      {{0, 1, 1, -1, 2, 0, -1, -1}, "not support specular color standalone texture"},
      {{0, 1, 0, 2, -1, 0, -1, -1}, "not support specular mask standalone texture"},
      {{0, -1, 0, -1, -1, 1, -1, 1}, "No reflection map assigned!"},
  };
  for (const auto& c : cases) {
    ModelDescription d = with_textures(ModelKind::static_model, 1);
    d.materials[0].blocks.normal_map = c.entry;
    Plane p(1, 0);
    EXPECT_FATAL(load(p, d), c.message);
  }
}

TEST_F(MaterialSetup, ThirdPassEffectAndFlatNormalBlocks) {
  ModelDescription d = with_textures(ModelKind::static_model, 3);
  d.materials[0].blocks.third_pass = Blocks::ThirdPass{1, 1};
  d.materials[1].blocks.third_pass = Blocks::ThirdPass{1, 0};  // both must be set
  // The last value moves the effect from 11 to 12, as materials 0 and 1 show. A first value of -1
  // switches the block off, so material 2 keeps effect 0 although its other values are set.
  d.materials[0].blocks.effect = Blocks::Effect{0, 1, 1};
  d.materials[1].blocks.effect = Blocks::Effect{0, 1, 0};
  d.materials[2].blocks.effect = Blocks::Effect{-1, 1, 1};
  d.flat_normals = 1;
  // Gives the normals an x part that the flat-normals block has to remove; without it the check on
  // x at the end would prove nothing.
  for (ModelVertex& v : d.materials[2].geometry.vertices) v.normal[0] = 1;
  Plane p(1, 0);
  ASSERT_EQ(load(p, d), 1);
  EXPECT_EQ(p.materials[0].shade_mode, 56u);
  EXPECT_EQ(p.materials[0].pass, 3u);
  EXPECT_EQ(p.materials[0].mat_flags & 8, 8);
  // One material with a third pass is enough to mark the whole plane.
  EXPECT_EQ(p.flags2 & 1, 1);
  EXPECT_EQ(p.materials[1].pass, 1u);
  EXPECT_EQ(p.materials[0].effect, 12u);
  EXPECT_EQ(p.materials[1].effect, 11u);
  EXPECT_EQ(p.materials[2].effect, 0u);
  // With four vertices to a quad, material 2 owns records 8 to 11, so record 9 is one of those
  // whose normal was changed above.
  const PlaneVertex1& v = p.vertex_records<PlaneVertex1>()[9];
  EXPECT_EQ(v.normal.x, 0.0f);
  EXPECT_EQ(v.normal.z, 1.0f);
}

TEST_F(MaterialSetup, OldVersionsBlendTexturesWithTransparentTexels) {
  Texture* glass = hold("glass", 8, 1);
  // Version 50 has the loader look at the texture itself: `glass` is held with its transparency
  // value at 1, and that alone makes a material blended. The result is the pass, effect and shade
  // mode that a transparency block of 5 gives in version 500.
  ModelDescription d = static_model(50, 2);
  d.textures = {{"glass", {}, {}}};
  d.materials[0].texture_index = 0;
  d.materials[1].texture_index = 0;
  // The second material has the same texture but opts out, so it stays in pass 1.
  d.materials[1].skip_transparency_test = true;
  Plane p(1, 0);
  ASSERT_EQ(load(p, d), 1);
  EXPECT_EQ(p.materials[0].textures[0], glass);
  EXPECT_EQ(p.materials[0].pass, 2u);
  EXPECT_EQ(p.materials[0].effect, 10u);
  EXPECT_EQ(p.materials[0].shade_mode, 0x20000u);
  EXPECT_EQ(p.materials[1].textures[0], glass);
  EXPECT_EQ(p.materials[1].pass, 1u);
  // The three are the test's own reference and one for each of the two materials.
  EXPECT_EQ(glass->ref_count, 3);  // the loader's own went back
}

// Embedded images become named textures of the manager.
class EmbeddedImages : public textest::DeviceSuite {};

TEST_F(EmbeddedImages, BecomeNamedTexturesAndRefuseToDecodeQuietly) {
  const Bytes tga = kvtools::encode_texture(kvtools::parse_texture_source("size 4 4\nfill 10 20 30\n"), ".TGA");
  ModelDescription d = skinned_model(500, 1, 2);
  // Four bytes that are no image stand in the second record. The load must still return 1 and
  // leave only that material without a texture.
  d.textures = {{"painted.tga", tga, {}}, {"broken", {1, 2, 3, 4}, {}}};
  d.materials[0].texture_index = 0;
  d.materials[1].texture_index = 1;
  Plane p(1, 0);
  Skin skin;
  ASSERT_EQ(load_skinned(p, skin, kvtools::write_model(d)), 1);
  Texture* t = p.materials[0].textures[0];
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->name, "painted");
  EXPECT_EQ(t->kind, Texture::kKind2D);
  EXPECT_EQ(t->width, 4u);
  EXPECT_EQ(t, texture_manager.find_texture("painted"));
  EXPECT_EQ(p.materials[1].textures[0], nullptr);
  // The plane's material held the last reference, so freeing the plane also removes the name from
  // the manager.
  p.free_all();
  EXPECT_EQ(texture_manager.find_texture("painted"), nullptr);
}
