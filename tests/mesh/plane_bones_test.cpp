// Plane bone adjustment, texture-transform stages and the material mode
// switches (translucency, a model's own modes, environment textures).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "gfx/sys3d.h"
#include "gfx/tex_tran_res.h"
#include "gfx/texture_2d.h"
#include "gfx/texture_manager.h"
#include "mesh/plane.h"
#include "mesh_test_util.h"

using namespace meshtest;

namespace {

float diag(const TransformNode& n, int i) { return n.local.m[i][i]; }

// Three bones, each the child of the one before.
void chain(Plane& p) {
  p.init(3, 1, 1, 3);
  p.bones[1].set_parent(&p.bones[0]);
  p.bones[2].set_parent(&p.bones[1]);
}

}  // namespace

TEST(PlaneBones, FirstAdjustmentLinksEveryChainWithUnitScales) {
  Plane p(1, 0);
  chain(p);
  p.set_bone_translation(1, 0, 0, 5);
  ASSERT_EQ(p.adjust_linked, 1u);
  EXPECT_EQ(p.bone_adjust[0].parent, nullptr);
  EXPECT_EQ(p.bone_adjust[1].parent, &p.bone_counter[0]);
  EXPECT_EQ(p.bone_adjust[2].parent, &p.bone_counter[1]);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(p.bones[i].parent, &p.bone_adjust[i]);
    EXPECT_EQ(p.bone_counter[i].parent, &p.bones[i]);
    EXPECT_EQ(p.bone_counter[i].inherit_mode, 2);
    EXPECT_EQ(p.bones[i].first_child, &p.bone_counter[i]);
    EXPECT_EQ(p.bones[i].first_child, p.bones[i].last_child);  // the children moved under the counter
    for (int a = 0; a < 3; ++a) EXPECT_EQ(diag(p.bone_adjust[i], a), 1.0f);
  }
  EXPECT_EQ(p.bone_adjust[1].local._43, 5.0f);
  EXPECT_EQ(p.bone_adjust[0].local._43, 0.0f);
  // Linking happens once: a second adjustment keeps the tree.
  p.set_bone_translation(2, 1, 0, 0);
  EXPECT_EQ(p.bone_adjust[2].parent, &p.bone_counter[1]);
  EXPECT_EQ(p.bones[2].parent, &p.bone_adjust[2]);
}

TEST(PlaneBones, ScaleAndItsCounter) {
  Plane p(1, 0);
  chain(p);
  struct Case {
    float s[3];
    bool counter;
    float undo[3];
    i32 inherit;
  } cases[] = {
      {{2, 4, 0.5f}, true, {0.5f, 0.25f, 2}, 2},
      {{2, 4, 0.5f}, false, {1, 1, 1}, 0},
      {{0, 1, 2}, true, {0, 1, 0.5f}, 2},  // a zero scale counters with 0, not infinity
  };
  for (const Case& c : cases) {
    p.set_bone_scale(1, c.s[0], c.s[1], c.s[2], c.counter);
    for (int a = 0; a < 3; ++a) {
      EXPECT_EQ(diag(p.bone_adjust[1], a), c.s[a]);
      EXPECT_EQ(diag(p.bone_counter[1], a), c.undo[a]);
    }
    EXPECT_EQ(p.bone_counter[1].inherit_mode, c.inherit);
  }
  // Bones outside the nodes are ignored, before and after linking.
  Plane fresh(1, 0);
  chain(fresh);
  fresh.set_bone_scale(3, 2, 2, 2, true);
  fresh.set_bone_rotation(-1, 1, 1, 1);
  EXPECT_EQ(fresh.adjust_linked, 0u);
}

TEST(PlaneBones, RotationKeepsTheBoneScale) {
  Plane p(1, 0);
  chain(p);
  p.set_bone_scale(0, 2, 3, 4, true);
  p.set_bone_rotation(0, 0, 0, std::numbers::pi_v<float> / 2);
  const Matrix4& m = p.bone_adjust[0].local;
  // Scale first, then a quarter turn about z: x goes to y.
  EXPECT_NEAR(m._11, 0, 1e-5);
  EXPECT_NEAR(m._12, 2, 1e-5);
  EXPECT_NEAR(m._21, -3, 1e-5);
  EXPECT_NEAR(m._33, 4, 1e-5);
  // A later scale keeps the turn.
  p.set_bone_scale(0, 1, 1, 1, true);
  EXPECT_NEAR(m._12, 1, 1e-5);
  EXPECT_NEAR(m._21, -1, 1e-5);
}

TEST(PlaneBones, TranslucencyAndBack) {
  Plane p(1, 0);
  fill_plane(p, 3, 1, 4);
  struct Start {
    u32 shade_mode, effect;
  } starts[] = {{56, 0}, {14, 20}, {3, 0x10005}, {1, 7}};
  for (int m = 0; m < 4; ++m) {
    p.materials[m].shade_mode = starts[m].shade_mode;
    p.materials[m].effect = starts[m].effect;
    p.materials[m].mat_flags = 0x18;
    p.materials[m].flags = 0xF0F;
  }
  Plane model(p, false);  // the model's own modes
  Plane* sub = p.create_lod(1, nullptr);
  sub->init(3, 1, 1, 0);
  p.set_color(ColorRGBA(10, 20, 30, 255));
  p.make_translucent(100);
  EXPECT_EQ(p.color, ColorRGBA(10, 20, 30, 100));
  EXPECT_TRUE(p.flag_bit4());
  struct Expect {
    u32 shade_mode, effect, pass, flags;
    u8 mat_flags;
  } expect[] = {
      {56, 0, 1, 0xF0F, 0x18},       // shade mode 56 is left alone
      {1, 21, 2, 0x10F, 0x10},       // 20 stays additive
      {3, 0x10005, 1, 0xF0F, 0x18},  // an effect word of kind 1 is left alone
      {1, 10, 2, 0x10F, 0x10},
  };
  for (int m = 0; m < 4; ++m) {
    const PlaneMaterial& mat = p.materials[m];
    EXPECT_EQ(mat.shade_mode, expect[m].shade_mode) << m;
    EXPECT_EQ(mat.effect, expect[m].effect) << m;
    EXPECT_EQ(mat.pass, expect[m].pass) << m;
    EXPECT_EQ(mat.flags, expect[m].flags) << m;
    EXPECT_EQ(mat.mat_flags, expect[m].mat_flags) << m;
  }
  EXPECT_EQ(p.opaque_state, 0);
  EXPECT_EQ(sub->materials[0].pass, 2u);

  model.flags2 = Plane::kFlags2SecondPass;
  p.copy_material_modes(model, false);
  EXPECT_EQ(p.color.a, 255);
  EXPECT_TRUE(p.flag_bit4());  // the model's second-pass bit decides
  EXPECT_TRUE(p.flags2_bit0());
  for (int m = 0; m < 4; ++m) {
    EXPECT_EQ(p.materials[m].shade_mode, starts[m].shade_mode);
    EXPECT_EQ(p.materials[m].pass, 1u);
    EXPECT_EQ(p.materials[m].mat_flags & 0x08, 0x08);
  }
  EXPECT_EQ(p.opaque_state, 1);
  // Another count of materials: all take the model's first.
  EXPECT_EQ(sub->materials[0].shade_mode, 56u);

  // Light-mapped shade modes join pass 3 only with the light-map bit.
  Plane lit(1, 0);
  fill_plane(lit, 3, 1, 2);
  lit.materials[0].shade_mode = 12, lit.materials[0].mat_flags = 0x08;
  lit.materials[1].shade_mode = 12, lit.materials[1].mat_flags = 0x18;
  Plane target(1, 0);
  fill_plane(target, 3, 1, 2);
  target.copy_material_modes(lit, true);
  EXPECT_FALSE(target.materials[0].mat_flags & 0x08);
  EXPECT_TRUE(target.materials[1].mat_flags & 0x08);
}

TEST(PlaneBones, TextureTransformLookedUpOnceAndAppliedByMaterial) {
  const char* belt =
      "[HEADER]\r\nVersion 1.0\r\n[MODEL]\r\nName belt\r\nKind Dynamic\r\n"
      "[CURVE]\r\n{ LINEAR 0 0 1 1000 }\r\n[/CURVE]\r\n"
      "[ANIMUV]\r\n{ 1 3 0 0 }\r\n{ 2 0 0 0 }\r\n[/ANIMUV]\r\n";
  Plane p(1, 0);
  fill_plane(p, 3, 1);
  p.find_tex_tran("belt", 1);
  EXPECT_EQ(p.tex_tran, -1);  // nothing loaded yet
  tex_tran_res.read_description(belt, u32(std::strlen(belt)), "belt.TTI");
  tex_tran_res.build_indices();
  p.find_tex_tran("belt", 1);
  EXPECT_EQ(p.tex_tran, -1);  // not searched again

  Plane q(1, 0);
  q.find_tex_tran("belt", 1);
  EXPECT_EQ(q.tex_tran, 0);  // without materials nothing is looked up
  fill_plane(q, 3, 1);
  q.find_tex_tran("", 1);
  EXPECT_EQ(q.tex_tran, 0);
  q.find_tex_tran("BELT", 1);
  ASSERT_EQ(q.tex_tran, 1);

  q.tex_tran_arg = 1234;
  sys3d.set_stage_transform_curve(5, reinterpret_cast<TexTransform*>(&q));  // a stale request
  q.apply_tex_tran(1);
  const TexAnimUV* anim = tex_tran_res.anim(1);
  EXPECT_EQ(sys3d.requested_transforms[3], anim->entries[0]);
  EXPECT_EQ(sys3d.requested_transforms[0], nullptr);
  EXPECT_EQ(sys3d.requested_transforms[5], nullptr);
  EXPECT_EQ(sys3d.transform_time, 1234u);
  q.apply_tex_tran(-1);
  EXPECT_EQ(sys3d.requested_transforms[3], nullptr);
  EXPECT_EQ(sys3d.transform_time, 0u);
  tex_tran_res.deinit();
  sys3d.dirty = 0;
}

TEST(PlaneBones, EnvironmentTexturesGoToTheirShadeModesStage) {
  Texture2D* cube = texture_manager.new_texture2d();
  cube->set_name("envmap");
  texture_manager.use_stamp = 77;
  Plane plain(1, 0);
  fill_plane(plain, 3, 1, 2);
  plain.set_reflection_textures("envmap");
  EXPECT_NE(cube->last_use, 77);  // no environment material: nothing fetched

  Plane p(1, 0);
  fill_plane(p, 3, 1, 3);
  p.materials[0].shade_mode = 15;
  p.materials[1].shade_mode = 50;
  p.materials[2].shade_mode = 3;
  p.set_reflection_textures("envmap");
  EXPECT_EQ(p.materials[0].textures[1], cube);
  EXPECT_EQ(p.materials[1].textures[2], cube);
  for (Texture* t : p.materials[2].textures) EXPECT_EQ(t, nullptr);
  EXPECT_EQ(cube->ref_count, 3);  // the test's and one per material
  p.free_all();
  texture_manager.use_stamp = 0;
  texture_manager.deinit();
}
