// Stage and shader selection: the normalised request, the one comparison
// that decides whether anything is applied, the shader owners, the draw
// options, the filter presets and the per-stage transform curves.
#include <unistd.h>

#include <bit>
#include <climits>

#include "core/game_config.h"
#include "gfx/tex_curve.h"
#include "gfx/tex_effect_res.h"
#include "gfx/pixel_shader_set.h"
#include "lib/shader_source.h"
#include "sys3d_fixture.h"
#include "vertex_shader_fixture.h"

using namespace sys3dtest;

namespace {

class SelectTest : public Sys3DTest {
 protected:
  void SetUp() override {
    Sys3DTest::SetUp();
    // The vertex shader builder links what a request needs from the demo
    // fragment archives.
    vstest::write_demo_archives();
    start();
    game_config.shader_switch1 = 1;
  }
  void TearDown() override {
    game_config.shader_switch1 = 0;
    tex_effect_res.effects = nullptr;
    tex_effect_res.count = 0;
    Sys3DTest::TearDown();
  }
  void request(u32 blend, u32 stage, u32 flags, i8 format = 0) {
    s.set_current_vertex_format(format);
    s.set_blend_mode(blend);
    s.set_stage_mode(stage);
    s.set_material_flags(flags);
  }
};

}  // namespace

TEST_F(SelectTest, StageModesChooseTheOverlayAndTintStages) {
  TexEffect effects[1] = {};
  effects[0].layer_count[2] = 3;
  tex_effect_res.effects = effects;
  tex_effect_res.count = 1;

  struct Case {
    u32 stage_mode, flags, textures;
    u8 cube_switch;
    i32 overlay, tint;
    u32 flags_after;
  } cases[] = {
      {14, 0x8C, 4, 1, 2, 1, 0x8C},
      {14, 0x8C, 4, 0, 2, -1, 0x0C},  // cube maps off: no tint
      {4, 0x0C, 4, 1, -1, -1, 0x00},  // overlay 4 needs five textures
      {4, 0x0C, 8, 1, 4, -1, 0x0C},
      // The overlay needs both bits; either alone asks the vertex shader
      // for fog into a texture set and stays.
      {2, 0x04, 8, 1, -1, -1, 0x04},
      {2, 0x08, 8, 1, -1, -1, 0x08},
      {56, 0x0C, 8, 1, -1, -1, 0x00},  // a refused overlay takes both away
      {56, 0x8C, 8, 1, -1, 4, 0x80},
      {38, 0x00, 8, 1, -1, 2, 0x80},  // adds the tint flag
      {22, 0x4E, 8, 1, -1, -1, 0x40},
      {0x10003, 0x8C, 8, 1, -1, 1, 0x80},
      {0x20003, 0x8C, 8, 1, 1, 1, 0x8C},
      // texture effects: the stage after the variant's layers, never a tint
      {0x01020001, 0x8C, 8, 1, 3, -1, 0x0C},
      {0x01020002, 0x8C, 8, 1, -1, -1, 0x00},  // no such effect
  };
  for (const Case& c : cases) {
    s.caps.MaxSimultaneousTextures = c.textures;
    game_config.shader_switch1 = c.cube_switch;
    request(2, c.stage_mode, c.flags);
    s.dirty = 1;  // a changed setting alone leaves the request as it is
    s.apply_material();
    EXPECT_EQ(s.applied.overlay_stage, c.overlay) << std::hex << c.stage_mode;
    EXPECT_EQ(s.applied.tint_stage, c.tint) << std::hex << c.stage_mode;
    EXPECT_EQ(s.applied.flags, c.flags_after) << std::hex << c.stage_mode;
  }
}

TEST_F(SelectTest, BumpRequestsNeedTheDevice) {
  // A device without vertex shaders: no shader takes the stages over, so
  // the applied stage mode stays what the selection made it.
  s.deinit();
  auto no_vertex_shaders = [](D3DCAPS9& caps) { caps.VertexShaderVersion = 0; };
  fake->edit_adapter_caps = no_vertex_shaders;
  fake->edit_device_caps = no_vertex_shaders;
  start();
  ASSERT_EQ(s.vertex_shaders, nullptr);
  s.use_dot3_bump = 0;
  request(21, 47, 0x1, 5);
  s.apply_material();
  EXPECT_EQ(s.applied.blend_mode, 10u);
  EXPECT_EQ(s.applied.stage_mode, 1u);
  EXPECT_EQ(s.applied.flags, 0u);

  s.use_dot3_bump = 1;
  request(21, 47, 0x8D, 5);
  s.apply_material();
  EXPECT_EQ(s.applied.blend_mode, 21u);
  EXPECT_EQ(s.applied.stage_mode, 47u);
  EXPECT_EQ(s.applied.overlay_stage, 4);
  EXPECT_EQ(s.applied.tint_stage, 4);
  EXPECT_EQ(s.bump_path, 1);
}

TEST_F(SelectTest, IdenticalRequestsApplyOnce) {
  request(2, 5, 0);
  s.apply_material();
  EXPECT_EQ(s.dirty, 0u);
  EXPECT_EQ(s.applied.vertex_format, 0);
  EXPECT_EQ(dev()->last_fvf, vertex_format_info(0)->fvf);
  size_t states = dev()->state_calls();
  u32 shader_sets = dev()->vertex_shader_sets;
  request(2, 5, 0);
  s.apply_material();
  EXPECT_EQ(dev()->state_calls(), states);
  EXPECT_EQ(dev()->vertex_shader_sets, shader_sets + 1);  // the shaders are bound every time

  // A change and its undo before the draw still compare equal: nothing applied.
  s.set_blend_mode(3);
  s.set_blend_mode(2);
  ASSERT_EQ(s.dirty, 1u);
  s.apply_material();
  EXPECT_EQ(dev()->state_calls(), states);
  EXPECT_EQ(s.dirty, 0u);
}

TEST_F(SelectTest, DrawOptions) {
  struct Case {
    i32 options;
    u32 mirrored, cull, alpha_ref, ambient;
    float bias;
  } cases[] = {
      {0x0030, 0, D3DCULL_CW, 128, D3DMCS_MATERIAL, -0.00003f}, {0x1101, 0, D3DCULL_CCW, 4, D3DMCS_COLOR1, 0.0f},
      {0x2082, 0, D3DCULL_NONE, 128, D3DMCS_COLOR2, -0.00008f}, {0x0000, 1, D3DCULL_CCW, 128, D3DMCS_MATERIAL, 0.0f},
      {0x0001, 1, D3DCULL_CW, 128, D3DMCS_MATERIAL, 0.0f},
  };
  for (const Case& c : cases) {
    s.mirrored = c.mirrored;
    s.set_draw_options(c.options);
    s.apply_draw_options();
    const u32* rs = s.render_states.value;
    EXPECT_EQ(rs[RenderStateBlock::kCullMode], c.cull) << std::hex << c.options;
    EXPECT_EQ(rs[RenderStateBlock::kAlphaRef], c.alpha_ref) << std::hex << c.options;
    EXPECT_EQ(rs[RenderStateBlock::kAmbientMaterialSource], c.ambient) << std::hex << c.options;
    EXPECT_FLOAT_EQ(std::bit_cast<float>(rs[RenderStateBlock::kDepthBias]), c.bias) << std::hex << c.options;
    s.set_draw_options(-1);
    s.apply_draw_options();
  }
  // A bias level above 8 keeps the bias there is.
  s.set_draw_options(0x0030);
  s.apply_draw_options();
  s.set_draw_options(0x00F0);
  s.apply_draw_options();
  EXPECT_FLOAT_EQ(std::bit_cast<float>(s.render_states.value[RenderStateBlock::kDepthBias]), -0.00003f);
}

TEST_F(SelectTest, ShadersSwitchOnlyWhenTheirIdsChange) {
  // Two pixel shaders in a folder of this test, beside the demo fragment
  // archives.
  char home[PATH_MAX];
  ASSERT_NE(getcwd(home, sizeof home), nullptr);
  ASSERT_EQ(chdir(kvtest::fresh_dir("select_shaders").c_str()), 0);
  vstest::write_demo_archives();
  for (const char* file : {"SHADER/pastmood.pso", "SHADER/shadowmi/shmfr.pso"})
    kvtest::write_file(file, kvtools::compile_shader_source("ps_2_0\nmov oC0, c0\n", "test.psh", "."));
  ASSERT_NE(s.vertex_shaders, nullptr);
  ASSERT_NE(s.pixel_shaders, nullptr);

  // A vertex shader the request asks for and the past-mood pixel shader.
  request(2, 2, 0x80 | VSF_SHADER | PixelShaderSet::kPastMood);
  s.apply_material();
  s.apply_material();
  // The ids are those of the entries the owners give for the applied state
  // and the run's stage mode (a vertex-shaded run leaves the applied one
  // marked for set-up again).
  auto pixel_id = [&] {
    const PixelShaderEntry* e =
        s.pixel_shaders->select(s.applied.vertex_format, 0, s.request.stage_mode, s.applied.flags);
    return e ? e->id : -1;
  };
  ASSERT_NE(s.vertex_shaders->current, nullptr);
  EXPECT_EQ(s.applied_vs_id, s.vertex_shaders->current->serial);
  const i32 past_mood = pixel_id();
  EXPECT_NE(past_mood, -1);
  EXPECT_EQ(s.applied_ps_id, past_mood);
  EXPECT_EQ(s.vs_switches, 1u);
  EXPECT_EQ(s.ps_switches, 1u);
  EXPECT_EQ(s.used_vertex_shader, 1);

  // The shadow-receiver pass draws with z and without blending.
  s.set_alpha_blend_enable(1);
  request(2, 2, 0x2000);
  s.apply_material();
  EXPECT_EQ(s.applied_ps_id, pixel_id());
  EXPECT_NE(s.applied_ps_id, past_mood);
  EXPECT_EQ(s.ps_switches, 2u);
  EXPECT_EQ(s.render_states.value[RenderStateBlock::kZWriteEnable], 1u);
  EXPECT_EQ(s.render_states.value[RenderStateBlock::kAlphaBlendEnable], 0u);
  ASSERT_EQ(chdir(home), 0);

  // No shader: the fixed-function path with the format's vertex description.
  request(2, 2, 0, 1);
  s.apply_material();
  EXPECT_EQ(s.applied_vs_id, -1);
  EXPECT_EQ(s.applied_ps_id, -1);
  EXPECT_EQ(s.used_vertex_shader, 0);
  EXPECT_EQ(dev()->last_fvf, vertex_format_info(1)->fvf);

  // Entering and leaving the blended format switches vertex blending.
  request(2, 2, 0, 8);
  s.apply_material();
  EXPECT_EQ(dev()->last_render_state(D3DRS_VERTEXBLEND), DWORD(D3DVBF_1WEIGHTS));
  request(2, 2, 0, 1);
  s.apply_material();
  EXPECT_EQ(dev()->last_render_state(D3DRS_VERTEXBLEND), DWORD(D3DVBF_DISABLE));
}

TEST_F(SelectTest, FilterPresetsFollowTheDeviceFilters) {
  s.caps.TextureFilterCaps = D3DPTFILTERCAPS_MAGFANISOTROPIC | D3DPTFILTERCAPS_MINFPYRAMIDALQUAD;
  s.caps.MaxSimultaneousTextures = 4;
  s.init_filter_presets();
  FilterStateBlock p4 = s.get_filter_preset_entry(7, 4);
  EXPECT_EQ(p4.mag_filter, u32(D3DTEXF_ANISOTROPIC));
  EXPECT_EQ(p4.min_filter, u32(D3DTEXF_LINEAR));
  EXPECT_EQ(p4.max_anisotropy, 4u);
  FilterStateBlock p5 = s.get_filter_preset_entry(0, 5);
  EXPECT_EQ(p5.mag_filter, u32(D3DTEXF_LINEAR));
  EXPECT_EQ(p5.min_filter, u32(D3DTEXF_PYRAMIDALQUAD));
  EXPECT_EQ(s.get_filter_preset_entry(0, 6).min_filter, u32(D3DTEXF_LINEAR));
  EXPECT_EQ(s.get_filter_preset_entry(0, 0), (FilterStateBlock{2, 2, 2, 1}));
  EXPECT_EQ(s.get_filter_preset_entry(8, 0), FilterStateBlock{});

  // A changed entry makes the next draw send the filters again.
  request(2, 2, 0);
  s.set_filter_preset(0);
  s.apply_material();
  ASSERT_EQ(s.applied.filter_preset, 0u);
  s.set_filter_preset_entry(1, 0, D3DTEXF_GAUSSIANQUAD, D3DTEXF_POINT, D3DTEXF_NONE, 1);
  EXPECT_EQ(s.get_filter_preset_entry(1, 0), (FilterStateBlock{2, 1, 0, 1}));
  EXPECT_EQ(s.applied.filter_preset, 8u);
  s.apply_material();
  EXPECT_EQ(s.stage_states[1].value[StageStateBlock::kMinFilter], u32(D3DTEXF_POINT));
  s.set_filter_preset_entry(1, 0, D3DTEXF_LINEAR, D3DTEXF_POINT, D3DTEXF_NONE, 1);
  EXPECT_EQ(s.applied.filter_preset, 0u);  // the same entry again
}

TEST_F(SelectTest, MaterialFlagFilter) {
  struct Case {
    u32 blend, in, out;
  } cases[] = {{26, 0x82E, 0x820}, {2, 0x82E, 0x800}, {2, 0x2E, 0xE}, {26, 0x20, 0x20}};
  for (const Case& c : cases) {
    s.request.blend_mode = c.blend;
    EXPECT_EQ(s.filter_material_flags(c.in), c.out) << std::hex << c.in;
  }
}

TEST_F(SelectTest, StageTransformCurvesAreBoundAndCleared) {
  shell.on_game_ms = [] { return 700u; };
  TexCurveLinear curve(0, 0, 1, 1000);
  TexTransform scroll(&curve, nullptr);
  scroll.address_u = D3DTADDRESS_MIRROR;
  request(2, 2, 0);
  s.apply_material();

  s.set_stage_transform_curve(1, &scroll);
  EXPECT_EQ(s.dirty, 1u);
  s.set_tex_tran_arg(200);
  s.request_transform_flags(3, D3DTTFF_COUNT3);
  s.apply_material();
  EXPECT_EQ(s.bound_transforms[1], &scroll);
  EXPECT_FLOAT_EQ(dev()->transforms[D3DTS_TEXTURE0 + 1]._31, 0.5f);  // 700 - 200 ms
  EXPECT_EQ(s.stage_states[1].value[StageStateBlock::kAddressU], u32(D3DTADDRESS_MIRROR));
  EXPECT_EQ(s.stage_states[1].value[StageStateBlock::kTransformFlags], u32(D3DTTFF_COUNT2));
  EXPECT_EQ(s.stage_states[3].value[StageStateBlock::kTransformFlags], u32(D3DTTFF_COUNT3));
  EXPECT_EQ(s.transform_time, 0u);

  s.set_stage_transform_curve(1, nullptr);
  s.apply_material();
  EXPECT_EQ(s.bound_transforms[1], nullptr);
  EXPECT_EQ(s.stage_states[1].value[StageStateBlock::kAddressU], u32(D3DTADDRESS_WRAP));
  EXPECT_EQ(s.stage_states[1].value[StageStateBlock::kTransformFlags], u32(D3DTTFF_DISABLE));
  EXPECT_FLOAT_EQ(dev()->transforms[D3DTS_TEXTURE0 + 1]._31, 0.0f);
}
