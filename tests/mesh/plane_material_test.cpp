/*
 * Checks how a plane's material compares, copies, stores and releases itself. A material holds two
 * kinds of resource: counted texture references, and a block of stage start times that exists only
 * once a time has been set. The tests therefore follow reference counts and memory blocks as well
 * as field values. Materials are initialised before their setters are used and released by hand
 * where they hold a block or references, and equality takes the block itself into account, so some
 * tests set it aside before comparing.
 */
#include "mesh/plane_material.h"

#include <gtest/gtest.h>

#include "core/mem.h"
#include "mesh/plane.h"
#include "mesh_test_util.h"

namespace {

// Returning by value is fine here because a material fresh from init holds no texture reference
// and no block that two copies would share.
PlaneMaterial fresh() {
  PlaneMaterial m;
  m.init();
  return m;
}

}  // namespace

TEST(PlaneMaterial, DefaultsAndEquality) {
  PlaneMaterial a = fresh(), b = fresh();
  EXPECT_EQ(a.diffuse, ColorRGBA(240, 240, 240, 255));
  EXPECT_EQ(a.tint, ColorRGBA(255, 255, 255, 255));
  EXPECT_EQ(a.power, 32.0f);
  EXPECT_EQ(a.shade_mode, 1u);
  EXPECT_EQ(a.pass, 1u);
  EXPECT_EQ(a.emissive, ColorRGBA(0, 0, 0, 0));
  EXPECT_TRUE(a.equals(b));

  // A start-time block makes them differ even with the same times.
  b.set_stage_start_time(0, 0);
  EXPECT_TRUE(a.differs(b));
  EXPECT_EQ(b.stage_start_time(0), 0u);
  b.set_stage_start_time(3, 99);
  EXPECT_EQ(b.stage_start_time(3), 99u);
  // Without a block the start times read as 0; asking for one does not create the block.
  EXPECT_EQ(a.stage_start_time(3), 0u);
  // release frees the block and clears its pointer, so the two are equal again.
  b.release();
  EXPECT_TRUE(a.equals(b));

  // Each field takes part, the floats by their bits.
  PlaneMaterial c = fresh();
  // As floats -0.0f and 0.0f compare equal, but their sign bits differ, so only a compare by bits
  // tells them apart.
  c.power = -0.0f;
  PlaneMaterial d = fresh();
  d.power = 0.0f;
  EXPECT_FALSE(c.equals(d));
  c = fresh();
  c.mat_flags = 1;
  EXPECT_FALSE(c.equals(a));
}

TEST(PlaneMaterial, TextureReferencesAreCounted) {
  meshtest::TextureCounter counter;
  Texture* t0 = counter.texture(0);
  Texture* t1 = counter.texture(1);
  PlaneMaterial a = fresh();
  a.set_texture(2, t0);
  a.set_texture(2, t0);  // again: still one reference
  EXPECT_EQ(counter.refs[t0], 1);
  // Replacing a texture drops the old reference and takes one on the new texture.
  a.set_texture(2, t1);
  EXPECT_EQ(counter.refs[t0], 0);
  EXPECT_EQ(counter.refs[t1], 1);

  PlaneMaterial b = fresh();
  b.set_texture(0, t0);
  b.assign(a);  // stage 0 empties, stage 2 gains t1
  EXPECT_EQ(counter.refs[t0], 0);
  EXPECT_EQ(counter.refs[t1], 2);
  EXPECT_TRUE(b.equals(a));
  a.release();
  b.release();
  EXPECT_EQ(counter.refs[t1], 0);
  // release also clears the pointers, so a second release has nothing left to drop.
  EXPECT_EQ(a.textures[2], nullptr);
}

TEST(PlaneMaterial, AssignCopiesSettingsAndOwnStartTimes) {
  // The count is compared again at the end, so a block that assign leaves behind shows up there.
  const u32 blocks = mem.block_count();
  PlaneMaterial src = fresh();
  src.diffuse = {1, 0, 0, 0}, src.ambient = {2, 0, 0, 0}, src.specular = {3, 0, 0, 0};
  src.emissive = {4, 0, 0, 0}, src.power = 5;
  src.set_reflection({6, 0, 0, 0}, 0.5f);
  src.shade_mode = 7, src.effect = 8, src.effect_arg = 9, src.pass = 2, src.flags = 10, src.tint = {11, 0, 0, 0};
  src.tex_effect_id = 12, src.transparency = 13, src.second_texture = -1;
  src.mat_flags = 0xFF;
  src.set_stage_start_time(4, 500);

  PlaneMaterial dst = fresh();
  dst.mat_flags = 0x00;
  dst.assign(src);
  // 0x1C is 0x04 + 0x08 + 0x10; the other five bits of the source's 0xFF stay behind.
  EXPECT_EQ(dst.mat_flags, 0x1C);  // only bits 2, 3 and 4 come along
  dst.mat_flags = src.mat_flags;
  // assign copies the times into a block of dst's own, so that each material can free its block.
  EXPECT_NE(dst.stage_start_times, src.stage_start_times);
  EXPECT_EQ(dst.stage_start_time(4), 500u);
  // Kept so that it can be put back after the compare. Otherwise src's block would be freed
  // through both materials and dst's own would be lost.
  u32* own = dst.stage_start_times;
  dst.stage_start_times = src.stage_start_times;  // compare the rest field by field
  EXPECT_TRUE(dst.equals(src));
  dst.stage_start_times = own;

  // From a material without a block, the block goes.
  dst.assign(fresh());
  EXPECT_EQ(dst.stage_start_times, nullptr);
  // dst has neither a block nor textures by now, so only src still has something to free.
  src.release();
  EXPECT_EQ(mem.block_count(), blocks);
}

TEST(PlaneMaterial, SettersTouchOnlyTheirFields) {
  PlaneMaterial m = fresh();
  // Starting with every bit set makes visible which ones set_ambient clears: bits 12 to 15.
  m.flags = 0xFFFFFFFFu;
  m.set_ambient({0x44, 0x33, 0x22, 0x11});
  EXPECT_EQ(m.ambient, ColorRGBA(0x44, 0x33, 0x22, 0x11));
  EXPECT_EQ(m.flags, 0xFFFF0FFFu);  // the ambient source bits cleared
  m.set_specular({5, 0, 0, 0}, 8.0f);
  EXPECT_EQ(m.specular, ColorRGBA(5, 0, 0, 0));
  EXPECT_EQ(m.power, 8.0f);
  m.set_mat_flag_bit3(true);
  EXPECT_EQ(m.mat_flags, 0x08);
  m.set_mat_flag_bit3(false);
  EXPECT_EQ(m.mat_flags, 0);
}

TEST(PlaneMaterial, DeviceMaterialFromColourBytes) {
  D3DMATERIAL9 d;
  fresh().to_d3d_material(&d);
  // Each byte is scaled by 1/255, so the default 240 becomes 0.941.
  EXPECT_NEAR(d.Diffuse.r, 0.941f, 1e-3);
  EXPECT_NEAR(d.Ambient.g, 0.941f, 1e-3);
  EXPECT_NEAR(d.Specular.b, 0.941f, 1e-3);
  EXPECT_FLOAT_EQ(d.Diffuse.a, 1.0f);
  EXPECT_EQ(d.Emissive.r, 0.0f);
  EXPECT_EQ(d.Emissive.a, 0.0f);
  EXPECT_EQ(d.Power, 32.0f);

  // Bytes in memory order become red, green, blue and alpha.
  PlaneMaterial m = fresh();
  m.diffuse = {1, 2, 3, 4};
  m.to_d3d_material(&d);
  EXPECT_FLOAT_EQ(d.Diffuse.r, 1 * 0.003921569f);
  EXPECT_FLOAT_EQ(d.Diffuse.a, 4 * 0.003921569f);
}

TEST(PlaneMaterial, EnvironmentOption) {
  PlaneMaterial m = fresh();
  EXPECT_EQ(m.environment_option(true), 0u);
  m.effect = 31;
  EXPECT_EQ(m.environment_option(true), 0x1000u);
  EXPECT_EQ(m.environment_option(false), 0u);
  // The effect is reset so that shade mode 14 has to give the option by itself.
  m.effect = 0;
  m.shade_mode = 14;
  EXPECT_EQ(m.environment_option(true), 0x1000u);
}

TEST(PlaneMaterial, StoredImageHoldsTheFieldsAtTheirOffsets) {
  meshtest::TextureCounter counter;
  PlaneMaterial m = fresh();
  m.diffuse = {0x11, 0x22, 0x33, 0x44};
  m.power = 2.0f;
  m.pass = 2;
  m.second_texture = -1;
  m.mat_flags = 0x9A;
  m.set_texture(1, counter.texture(0));
  m.set_stage_start_time(0, 5);

  // One byte more than the image needs, with a marker in it that shows a write past the end.
  u8 image[PlaneMaterial::kStoredSize + 1];
  image[PlaneMaterial::kStoredSize] = 0x5A;
  m.store(image);
  EXPECT_EQ(image[PlaneMaterial::kStoredSize], 0x5A);  // exactly 83 bytes
  EXPECT_EQ(image[0], 0x11);
  EXPECT_EQ(image[3], 0x44);
  // The float 2.0 is 0x40000000, and in little-endian order its top byte is the last of bytes 16
  // to 19.
  EXPECT_EQ(image[19], 0x40);  // 2.0f
  EXPECT_EQ(image[68], 2);
  EXPECT_EQ(image[80], 0xFF);
  EXPECT_EQ(image[81], 0xFF);
  EXPECT_EQ(image[82], 0x9A);
  // Bytes 36 to 55 are five four-byte texture slots and 72 to 75 the slot of the start times. They
  // are zero although m has both, since a pointer means nothing once it is read back.
  for (int i = 36; i < 56; ++i) EXPECT_EQ(image[i], 0) << i;  // no pointers stored
  for (int i = 72; i < 76; ++i) EXPECT_EQ(image[i], 0) << i;

  // No init here: load has to fill in each field by itself, which the compare below confirms.
  PlaneMaterial back;
  back.load(image);
  EXPECT_EQ(back.textures[1], nullptr);
  EXPECT_EQ(back.stage_start_times, nullptr);
  back.set_texture(1, counter.texture(0));
  // The image has no start times, so m's block is set aside for the compare and put back before
  // release, which frees it.
  const u32* times = m.stage_start_times;
  m.stage_start_times = nullptr;
  EXPECT_TRUE(back.equals(m));
  m.stage_start_times = const_cast<u32*>(times);
  m.release();
  back.release();
}

TEST(PlaneMaterial, PlaneCopiesMaterials) {
  meshtest::TextureCounter counter;
  Plane a(1, 0), b(1, 0);
  a.init(0, 0, 3, 1);
  a.materials[2].set_texture(0, counter.texture(0));
  // b starts with fewer materials than a and a texture of its own, so the copy has to grow the
  // array and drop the old reference.
  b.init(0, 0, 1, 1);
  b.materials[0].set_texture(0, counter.texture(1));
  b.copy_materials(a);
  EXPECT_EQ(b.material_count, 3);
  EXPECT_TRUE(b.materials[2].equals(a.materials[2]));
  EXPECT_EQ(counter.refs[counter.texture(0)], 2);
  EXPECT_EQ(counter.refs[counter.texture(1)], 0);
}
