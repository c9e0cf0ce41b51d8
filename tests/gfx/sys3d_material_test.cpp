// Material stage setup: blend modes, stage modes and their families, the
// overlay and tint stages, and the filter presets, on a recording device.
#include <algorithm>
#include <memory>

#include "core/game_config.h"
#include "gfx/tex_ctrl_res.h"
#include "gfx/tex_effect_res.h"
#include "sys3d_fixture.h"

using namespace sys3dtest;

namespace {

using RS = RenderStateBlock;
using SS = StageStateBlock;

// Drives one step of the material setup at a time on a started wrapper. The helpers write a
// request, run the step and leave the result to be read in two places: the wrapper's cached
// states, through `rs` and `ss`, and the calls recorded by the device, through `dev()`. The cache
// shows what the wrapper believes is set, the recorder what was really sent, and several tests
// depend on the difference.
class MaterialTest : public Sys3DTest {
 protected:
  void SetUp() override {
    Sys3DTest::SetUp();
    start();
    // -1 stands for no overlay and no tint; a test that wants one gives its stage number.
    s.request.overlay_stage = s.request.tint_stage = -1;
    game_config.shader_switch1 = 0;
  }
  // The global tables only borrow arrays that live on a test's stack and are gone by now, so the
  // pointers are cleared before the wrapper shuts down.
  void TearDown() override {
    tex_effect_res.effects = nullptr;
    tex_effect_res.count = 0;
    tex_ctrl_res.controls = nullptr;
    tex_ctrl_res.count = 0;
    Sys3DTest::TearDown();
  }

  // Runs the blend step alone. The pass kind is then noted as applied, because a repeated mode is
  // skipped only if its pass kind is the same too.
  void blend(u32 mode, i32 pass_kind = 0) {
    s.request.blend_mode = mode;
    s.request.pass_kind = pass_kind;
    s.apply_blend_mode();
    s.applied.pass_kind = pass_kind;
  }
  void stages(u32 mode) {
    s.request.stage_mode = mode;
    s.setup_material_stages();
  }
  u32 rs(int slot) const { return s.render_states.value[slot]; }
  u32 ss(u32 stage, int slot) const { return s.stage_states[stage].value[slot]; }
  const D3DMATRIX& texture_matrix(u32 stage) { return dev()->transforms[D3DTS_TEXTURE0 + stage]; }
};

}  // namespace

// The composed modes hold the source factor in the low four bits and the destination factor in the
// next four. 0x10065 gives source 5, SRCALPHA, and destination 6, INVSRCALPHA; 0x10020 gives
// source 0, ZERO, and destination 2, ONE.
TEST_F(MaterialTest, BlendModesSetTheirRenderStates) {
  struct Case {
    u32 mode;
    u32 lighting, z, z_write, blend, src, dst, alpha_test;
  } cases[] = {
      {0x01, 1, 1, 1, 0, 0, 0, 1},
      {0x0C, 1, 1, 1, 1, D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, 1},
      {0x1B, 0, 0, 0, 1, D3DBLEND_INVDESTALPHA, D3DBLEND_ONE, 0},
      {0x31, 1, 0, 0, 1, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0},
      // 0x10000 + (dest << 4) + source, factors by the blend-factor map
      {0x10000 + (6 << 4) + 5, 0, 1, 0, 1, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0},
      {0x10000 + (2 << 4) + 0, 0, 1, 0, 1, D3DBLEND_ZERO, D3DBLEND_ONE, 0},
  };
  for (const Case& c : cases) {
    // Passing through another mode keeps a case from being skipped as a repeat, and the cache
    // reset after it keeps the previous case's values from satisfying the checks.
    blend(0x2B);  // sets nothing
    s.render_states.reset();
    blend(c.mode);
    EXPECT_EQ(rs(RS::kLighting), c.lighting) << std::hex << c.mode;
    EXPECT_EQ(rs(RS::kZEnable), c.z) << std::hex << c.mode;
    EXPECT_EQ(rs(RS::kZWriteEnable), c.z_write) << std::hex << c.mode;
    EXPECT_EQ(rs(RS::kAlphaBlendEnable), c.blend) << std::hex << c.mode;
    // 0 marks a factor the case does not check; Direct3D's blend factors start at 1, so it cannot
    // be mistaken for one.
    if (c.src) {
      EXPECT_EQ(rs(RS::kSrcBlend), c.src) << std::hex << c.mode;
    }
    if (c.dst) {
      EXPECT_EQ(rs(RS::kDestBlend), c.dst) << std::hex << c.mode;
    }
    EXPECT_EQ(rs(RS::kAlphaTestEnable), c.alpha_test) << std::hex << c.mode;
    EXPECT_EQ(rs(RS::kSpecularEnable), 0u) << std::hex << c.mode;
  }
  // 0x14 wraps stages 0 to 2 and turns the stencil off; 0x1E turns specular on.
  blend(0x14);
  EXPECT_EQ(rs(RS::kStencilEnable), 0u);
  for (u32 st = 0; st < 3; ++st) EXPECT_EQ(ss(st, SS::kAddressV), u32(D3DTADDRESS_WRAP));
  blend(0x1E);
  EXPECT_EQ(rs(RS::kSpecularEnable), 1u);
  EXPECT_EQ(rs(RS::kLocalViewer), 1u);
}

// The blend operation outlives the mode that set it. Left at MAX, the additive mode 0x06 would
// keep the larger of two colours instead of their sum: 0.5 over 0.5 would stay 0.5.
TEST_F(MaterialTest, BlendModeMaxIsUndoneByTheNextMode) {
  blend(0x30);
  EXPECT_EQ(dev()->last_render_state(D3DRS_BLENDOP), DWORD(D3DBLENDOP_MAX));
  EXPECT_EQ(rs(RS::kSrcBlend), u32(D3DBLEND_ONE));
  blend(0x06);
  EXPECT_EQ(dev()->last_render_state(D3DRS_BLENDOP), DWORD(D3DBLENDOP_ADD));
  // The same mode again with the same pass kind does nothing.
  size_t before = dev()->state_calls();
  blend(0x06);
  EXPECT_EQ(dev()->state_calls(), before);
}

// Mode 0x18 has two forms. Without colour write masking it blends with ZERO and ONE, so the result
// is source * 0 + destination * 1 and the target keeps its colour. With masking, blending goes
// off. Alpha blending is switched off beforehand so that the 1 read below must come from the mode.
TEST_F(MaterialTest, BlendMode18DependsOnColourWriteMasking) {
  s.caps.PrimitiveMiscCaps &= ~D3DPMISCCAPS_COLORWRITEENABLE;
  s.set_alpha_blend_enable(0);
  blend(0x18);
  EXPECT_EQ(rs(RS::kAlphaBlendEnable), 1u);
  EXPECT_EQ(rs(RS::kSrcBlend), u32(D3DBLEND_ZERO));
  EXPECT_EQ(rs(RS::kDestBlend), u32(D3DBLEND_ONE));

  // A different mode in between, as a second 0x18 in a row would be skipped and the changed
  // capability never looked at.
  blend(0x00);
  s.caps.PrimitiveMiscCaps |= D3DPMISCCAPS_COLORWRITEENABLE;
  blend(0x18);
  EXPECT_EQ(rs(RS::kAlphaBlendEnable), 0u);
  EXPECT_EQ(rs(RS::kZWriteEnable), 0u);
}

TEST_F(MaterialTest, PassKind2MakesSomeModesAdditive) {
  blend(0x00);
  size_t before = dev()->state_calls();
  // With pass kind 2 this mode sends nothing, so the device keeps the states of mode 0x00, yet it
  // is still noted as applied.
  blend(0x02, 2);
  EXPECT_EQ(dev()->state_calls(), before);
  EXPECT_EQ(s.applied.blend_mode, 0x02u);

  // The same mode number as at the start now adds: source * 1 + destination * 1, tested against
  // depth but not writing it.
  blend(0x00, 2);
  EXPECT_EQ(rs(RS::kAlphaBlendEnable), 1u);
  EXPECT_EQ(rs(RS::kSrcBlend), u32(D3DBLEND_ONE));
  EXPECT_EQ(rs(RS::kDestBlend), u32(D3DBLEND_ONE));
  EXPECT_EQ(rs(RS::kZEnable), 1u);
  EXPECT_EQ(rs(RS::kZWriteEnable), 0u);
  EXPECT_EQ(rs(RS::kLighting), 0u);
}

TEST_F(MaterialTest, BlendStagesFollowTheTextureCount) {
  // The capabilities are edited in place and read anew at each setup. With one texture the chain
  // ends at stage 1; with eight, mode 0x04 fills stages 1 to 3 and ends at 4. A disabled colour
  // operation also stops the stages after it.
  s.caps.MaxSimultaneousTextures = 1;
  stages(0x02);
  EXPECT_EQ(ss(0, SS::kColorOp), u32(D3DTOP_MODULATE));
  EXPECT_EQ(ss(1, SS::kColorOp), u32(D3DTOP_DISABLE));
  EXPECT_EQ(ss(1, SS::kAlphaOp), u32(D3DTOP_DISABLE));

  s.caps.MaxSimultaneousTextures = 8;
  stages(0x04);
  for (u32 st = 1; st < 4; ++st) {
    EXPECT_EQ(ss(st, SS::kColorOp), u32(D3DTOP_BLENDTEXTUREALPHA)) << st;
    EXPECT_EQ(ss(st, SS::kAlphaOp), u32(D3DTOP_ADDSMOOTH)) << st;
  }
  EXPECT_EQ(ss(4, SS::kColorOp), u32(D3DTOP_DISABLE));
}

// Setting up a mode begins by undoing the one before. The order matters: an undo that ran last
// could overwrite what the new mode had just set.
TEST_F(MaterialTest, NextModeUndoesTheOldOneFirst) {
  stages(0x2D);
  for (u32 st = 0; st < 3; ++st) {
    EXPECT_EQ(ss(st, SS::kAddressU), u32(D3DTADDRESS_CLAMP));
    EXPECT_EQ(ss(st, SS::kTexCoordIndex), st);
  }
  size_t mark = dev()->stage_sets.size();
  stages(0x00);
  for (u32 st = 0; st < 3; ++st) {
    EXPECT_EQ(ss(st, SS::kAddressU), u32(D3DTADDRESS_WRAP)) << st;
    EXPECT_EQ(ss(st, SS::kAddressV), u32(D3DTADDRESS_WRAP)) << st;
    EXPECT_EQ(ss(st, SS::kTexCoordIndex), st) << st;
  }
  EXPECT_EQ(ss(0, SS::kColorOp), u32(D3DTOP_SELECTARG2));
  EXPECT_EQ(ss(0, SS::kColorArg2), D3DTA_DIFFUSE);
  EXPECT_EQ(ss(1, SS::kColorOp), u32(D3DTOP_DISABLE));
  // The addresses come back before stage 0 takes the diffuse colour.
  const auto& sets = dev()->stage_sets;
  size_t wrap = 0, color = 0;
  for (size_t i = mark; i < sets.size(); ++i) {
    // The `sampler` flag is needed because the two kinds of state share numbers: D3DSAMP_ADDRESSU
    // and D3DTSS_COLOROP are both 1. Each index keeps the last match after the mark.
    if (sets[i].stage == 0 && sets[i].sampler && sets[i].type == D3DSAMP_ADDRESSU) wrap = i;
    if (sets[i].stage == 0 && !sets[i].sampler && sets[i].type == D3DTSS_COLOROP) color = i;
  }
  EXPECT_LT(wrap, color);
}

TEST_F(MaterialTest, TextureEffectLayersScrollAndTint) {
  auto effect = std::make_unique<TexEffect>();
  TexEffect& e = *effect;
  e.layer_count[1] = 2;
  e.base_alpha[1] = 100;
  for (int l = 0; l < 2; ++l) {
    e.color_op[1][l] = D3DTOP_MODULATE;
    e.color_arg1[1][l] = D3DTA_TEXTURE;
    // The first layer starts from the vertex colour, the second carries on from the result of the
    // first.
    e.color_arg2[1][l] = l ? D3DTA_CURRENT : D3DTA_DIFFUSE;
    e.alpha_op[1][l] = D3DTOP_SELECTARG1;
    e.alpha_arg1[1][l] = D3DTA_TEXTURE;
    e.u_address[1][l] = D3DTADDRESS_WRAP;
    e.v_address[1][l] = D3DTADDRESS_CLAMP;
    e.u_scale[1][l] = e.v_scale[1][l] = 1.0f;
  }
  // Layer 0: a sine of amplitude 1.25 and one cycle a second, at its peak
  // at 250 ms; layer 1 stands still. Layer 1 sends its result to the temporary.
  e.u_curve[1][0] = 1;
  e.u_params[1][0][0] = 1.25f;
  e.u_params[1][0][1] = 1.0f;
  e.result_arg[1][1] = D3DTA_TEMP;
  TexEffect table[2] = {};
  // Effect numbers in a stage mode count from 1, so this entry is number 2. It is a copy: later
  // changes to `e` would not reach the table.
  table[1] = e;
  tex_effect_res.effects = table;
  tex_effect_res.count = 2;
  // The control's clock: (1000 + 250) mod 1000 = 250.
  TexCtrl control{1, "blink", 1000, 250};
  tex_ctrl_res.controls = &control;
  tex_ctrl_res.count = 1;
  shell.on_last_ms = [] { return 1000u; };

  s.request.tex_control = 1;
  // The mode is 0x01010002: variant 1 in the bits from 16 up, effect 2 at the bottom.
  stages(0x01000000 + (1 << 16) + 2);
  // A quarter of the one-second cycle is the sine's peak, 1.25, and only the fraction 0.25 is kept
  // as the shift. With two-component coordinates the third matrix row holds the translation.
  EXPECT_NEAR(texture_matrix(0)._31, 0.25f, 1e-5f);
  EXPECT_FLOAT_EQ(texture_matrix(0)._22, 1.0f);
  EXPECT_EQ(ss(0, SS::kTransformFlags), u32(D3DTTFF_COUNT2));
  EXPECT_EQ(ss(1, SS::kTransformFlags), u32(D3DTTFF_DISABLE));  // no motion, no matrix
  EXPECT_EQ(ss(1, SS::kColorArg2), D3DTA_CURRENT);
  EXPECT_EQ(ss(1, SS::kResultArg), D3DTA_TEMP);
  EXPECT_EQ(ss(0, SS::kResultArg), D3DTA_CURRENT);
  EXPECT_EQ(ss(0, SS::kAddressV), u32(D3DTADDRESS_CLAMP));
  EXPECT_EQ(ss(2, SS::kColorOp), u32(D3DTOP_DISABLE));
  EXPECT_EQ(rs(RS::kAlphaRef), 4u);
  // Without a tint stage the texture factor is white with the variant's alpha.
  EXPECT_EQ(rs(RS::kTextureFactor), 0x64FFFFFFu);
  EXPECT_EQ(s.applied.color, ColorRGBA(255, 255, 255, 100));

  // Numbers outside the table have no layers: stage 0 is turned off.
  for (u32 mode : {0x01000003u, 0x01070002u}) {
    // Mode 0x00 puts stage 0 to use first, so the DISABLE has to come from the bad number. Effect
    // 3 is past the two entries; the other mode asks for variant 7 of effect 2.
    stages(0x00);
    stages(mode);
    EXPECT_EQ(ss(0, SS::kColorOp), u32(D3DTOP_DISABLE)) << std::hex << mode;
  }
  shell.on_last_ms = nullptr;
}

TEST_F(MaterialTest, ShiftedTapsMoveByOneTexel) {
  // The texture size, 256, sits above the low byte, so one texel is 1/256 and tap 3 is shifted by
  // 3/256, along v only. Clamping keeps a shifted tap from reading the opposite edge.
  stages(0x03000000 + (256 << 8) + 3);
  for (u32 k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(texture_matrix(k)._32, float(k) / 256.0f) << k;
    EXPECT_FLOAT_EQ(texture_matrix(k)._31, 0.0f) << k;
    EXPECT_EQ(ss(k, SS::kAddressU), u32(D3DTADDRESS_CLAMP)) << k;
    EXPECT_EQ(ss(k, SS::kTransformFlags), u32(D3DTTFF_COUNT2)) << k;
  }
}

TEST_F(MaterialTest, OverlayAndTintStages) {
  s.request.overlay_stage = 2;
  // The overlay takes two stages, its own and the one after, so the chain ends at 4.
  stages(0x09);
  EXPECT_EQ(ss(2, SS::kColorOp), u32(D3DTOP_BLENDTEXTUREALPHA));
  EXPECT_EQ(ss(2, SS::kMipFilter), u32(D3DTEXF_NONE));
  EXPECT_EQ(ss(3, SS::kColorOp), u32(D3DTOP_ADDSMOOTH));
  EXPECT_EQ(ss(3, SS::kColorArg2), D3DTA_DIFFUSE);
  EXPECT_EQ(ss(4, SS::kColorOp), u32(D3DTOP_DISABLE));
  EXPECT_EQ(s.get_overlay_stage(), 2);

  // A colour request while the tint stage is -1 never reaches the device.
  s.request.overlay_stage = -1;
  // Counts the calls instead of reading the last value, which could not tell a missing call from
  // one that repeats the same factor.
  auto factor_sets = [&] {
    return std::count_if(dev()->render_states.begin(), dev()->render_states.end(),
                         [](const auto& p) { return p.first == D3DRS_TEXTUREFACTOR; });
  };
  auto before = factor_sets();
  s.request.color = ColorRGBA(10, 20, 30, 40);
  stages(0x05);
  EXPECT_EQ(factor_sets(), before);
  EXPECT_EQ(s.request.color, s.applied.color);

  s.request.tint_stage = 2;
  // The setup above left the requested and the applied colour equal, so the request is written
  // again to start from a known value.
  s.request.color = ColorRGBA(10, 20, 30, 40);
  stages(0x06);
  EXPECT_EQ(dev()->last_render_state(D3DRS_TEXTUREFACTOR), ColorRGBA(10, 20, 30, 40).to_d3dcolor());
  EXPECT_EQ(ss(2, SS::kColorOp), u32(D3DTOP_MODULATE));
  EXPECT_EQ(ss(2, SS::kColorArg1), D3DTA_TFACTOR);
  EXPECT_EQ(ss(3, SS::kColorOp), u32(D3DTOP_DISABLE));
  EXPECT_EQ(s.applied.tint_stage, 2);
}

// A mode that wrote its factor to the device behind the cache would leave 0x80808080 cached. The
// second, identical request would then be skipped as unchanged and the device would stay at
// 0xFF0000FF.
TEST_F(MaterialTest, FixedRedFactorGoesThroughTheCache) {
  s.set_texture_factor(0x80808080u);
  stages(0x3F);
  EXPECT_EQ(dev()->last_render_state(D3DRS_TEXTUREFACTOR), 0xFF0000FFu);
  // The cache knows the device's factor, so the old one can be set again.
  s.set_texture_factor(0x80808080u);
  EXPECT_EQ(dev()->last_render_state(D3DRS_TEXTUREFACTOR), 0x80808080u);
}

TEST_F(MaterialTest, FilterPresetRowsReachEveryUsedStage) {
  s.caps.MaxSimultaneousTextures = 1;
  s.request.filter_preset = 2;  // point
  s.apply_filter_preset();
  // With one texture allowed the preset reaches stages 0 and 1, one more than the texture count,
  // and stage 2 keeps its linear filter.
  for (u32 st = 0; st < 2; ++st) {
    EXPECT_EQ(ss(st, SS::kMagFilter), u32(D3DTEXF_POINT)) << st;
    EXPECT_EQ(ss(st, SS::kMipFilter), u32(D3DTEXF_POINT)) << st;
  }
  EXPECT_EQ(ss(2, SS::kMagFilter), u32(D3DTEXF_LINEAR));
  EXPECT_EQ(s.applied.filter_preset, 2u);
  // The no-preset value has no row.
  size_t before = dev()->state_calls();
  s.request.filter_preset = 8;
  s.apply_filter_preset();
  // No state is sent, but the value is still noted as applied, so the note follows the request
  // even when there is nothing to set.
  EXPECT_EQ(dev()->state_calls(), before);
  EXPECT_EQ(s.applied.filter_preset, 8u);
}
