// The HDR chain: device check, texture sizes, kernel and offsets, resizing,
// the passes a frame runs and its fall-back to the plain frame.
#include <unistd.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <string>

#include "effects_fixture.h"
#include "mesh/plane.h"
#include "scene/effect_passes.h"
#include "gfx/pixel_shader_set.h"
#include "scene/gfx_scene_link.h"
#include "scene/hdr_effect.h"
#include "scene/render_target.h"
#include "scene/scene_link.h"
#include "scene/view3d.h"
#include "support/test_support.h"

using namespace scenetest;

namespace {

i32 background_calls = 0;
void count_passes(View3D*, u8*) { ++background_calls; }

class HdrTest : public EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    dev->GetDisplayMode(0, &mode);
    // The platform's own formats: the scene device's fake offers only the
    // back-buffer format.
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    ASSERT_TRUE(hdr.check_device(d3d, sys3d.caps, mode.Format));
    sys3d.hdr_usable = 1;
    hdr.init();
    background_calls = 0;
    view.set_background_hook(count_passes);
  }
  void TearDown() override {
    hdr.release();
    if (d3d) d3d->Release();
    EffectsTest::TearDown();
  }
  // Builds the chain for the current back buffer without drawing.
  void build() { hdr.render(nullptr, 0); }

  HdrEffect hdr;
  IDirect3D9* d3d = nullptr;
  D3DDISPLAYMODE mode{};
};

}  // namespace

TEST_F(HdrTest, DeviceCheckPicksFloatFormats) {
  EXPECT_EQ(hdr.target_format, hdr.filter_format);
  EXPECT_TRUE(hdr.target_format == D3DFMT_A32B32G32R32F || hdr.target_format == D3DFMT_A16B16G16R16F);
  EXPECT_TRUE(hdr.luminance_format == D3DFMT_G32R32F || hdr.luminance_format == D3DFMT_G16R16F);
  D3DCAPS9 caps = sys3d.caps;
  caps.PixelShaderVersion = D3DPS_VERSION(1, 4);
  EXPECT_FALSE(hdr.check_device(d3d, caps, mode.Format));
}

TEST_F(HdrTest, TexturesFollowTheBackBufferInMultiplesOfEight) {
  struct Case {
    u32 w, h, scene_w, scene_h, bright_w, bright_h, blur_w, blur_h;
  };
  for (const Case& c : {Case{1024, 768, 1024, 768, 512, 384, 128, 96}, Case{1366, 768, 1360, 768, 680, 384, 170, 96}}) {
    hdr.release();
    hdr.init();
    fake_back_buffer_size(c.w, c.h);
    build();
    ASSERT_EQ(hdr.state, 2u);
    EXPECT_EQ(hdr.scene_tex->width, c.scene_w);
    EXPECT_EQ(hdr.scene_tex->height, c.scene_h);
    EXPECT_EQ(hdr.bright_pass_tex->width, c.bright_w);
    EXPECT_EQ(hdr.bright_pass_tex->height, c.bright_h);
    EXPECT_EQ(hdr.v_blur_tex->width, c.blur_w);
    EXPECT_EQ(hdr.down_sample_tex->height, c.blur_h);
    EXPECT_EQ(hdr.luminance_tex[5]->width, 243u);
    EXPECT_EQ(hdr.adapted_tex->width, 1u);
  }
}

TEST_F(HdrTest, KernelAndOffsetsOfAKnownSize) {
  fake_back_buffer_size(1024, 768);
  build();
  const HdrPassState& p = hdr.pass_state;
  const float weights[9] = {0.0913f, 0.1285f, 0.1641f, 0.1900f, 0.1995f, 0.1900f, 0.1641f, 0.1285f, 0.0913f};
  for (int i = 0; i < 9; ++i) {
    EXPECT_NEAR(p.hbloom_weights[i], weights[i], 1e-4f) << i;
    EXPECT_FLOAT_EQ(p.vbloom_weights[i], p.hbloom_weights[i]) << i;
    EXPECT_FLOAT_EQ(p.hbloom_offsets[i], float(i - 4) / 128) << i;
    EXPECT_FLOAT_EQ(p.vbloom_offsets[i], float(i - 4) / 96) << i;
  }
  EXPECT_FLOAT_EQ(p.downsample_offsets[0][0], -0.5f / 1024);
  EXPECT_FLOAT_EQ(p.downsample_offsets[0][1], 0.5f / 768);
  EXPECT_FLOAT_EQ(p.downsample_offsets[3][0], 0.5f / 1024);
  EXPECT_FLOAT_EQ(p.downsample_offsets[3][1], -0.5f / 768);
  // The 4 x 4 block of the bright pass (512 x 384), outer loop along x.
  EXPECT_FLOAT_EQ(p.downsample_offsets2[0][0], -1.5f / 512);
  EXPECT_FLOAT_EQ(p.downsample_offsets2[0][1], -1.5f / 384);
  EXPECT_FLOAT_EQ(p.downsample_offsets2[1][1], -0.5f / 384);
  EXPECT_FLOAT_EQ(p.downsample_offsets2[15][0], 1.5f / 512);
  // 3 x 3 blocks of each luminance side.
  EXPECT_FLOAT_EQ(p.level_offsets[1][0][0], -1.0f / 3);
  EXPECT_FLOAT_EQ(p.level_offsets[1][8][1], 1.0f / 3);
  EXPECT_FLOAT_EQ(p.level_offsets[5][5][1], 1.0f / 243);
  EXPECT_EQ(p.level_offsets[1][4][0], 0.0f);
  // Recomputed with a new scalar.
  hdr.set_gaussian_scalar(0.8f, 1);
  EXPECT_NEAR(p.hbloom_weights[4], 0.3989f, 1e-4f);
}

TEST_F(HdrTest, ResizeKeepsTheChainForTheSameSize) {
  build();
  DynamicTexture* scene = hdr.scene_tex;
  hdr.check_resize();
  EXPECT_EQ(hdr.state, 2u);
  EXPECT_EQ(hdr.scene_tex, scene);

  fake_back_buffer_size(800, 600);
  hdr.check_resize();
  EXPECT_EQ(hdr.state, 1u);
  EXPECT_EQ(hdr.scene_tex, nullptr);
  build();
  EXPECT_EQ(hdr.scene_tex->width, 800u);
}

TEST_F(HdrTest, FramePassesFollowTheSwitches) {
  view.set_clear(1, 1, 0xFF000000u);
  hdr.set_bloom(1);
  hdr.render(&view, 0);
  ASSERT_EQ(hdr.state, 2u);
  EXPECT_EQ(background_calls, 1);  // the scene once, into the chain
  EXPECT_EQ(hdr.pass(), 0u);
  const HdrQuad* tone = hdr.get_quad(i32(hdr.scene_tex->width), i32(hdr.scene_tex->height));
  const PlaneMaterial& m = tone->plane->materials[0];
  EXPECT_EQ(m.textures[0], hdr.scene_tex);
  EXPECT_EQ(m.textures[1], hdr.adapted_tex);
  EXPECT_EQ(m.textures[2], hdr.v_blur_tex);
  EXPECT_EQ(m.shade_mode, 45u);
  // Nine quad sizes at most: full, half, eighth and the six sides.
  EXPECT_LE(hdr.quad_count, 9);

  // The adapted textures change roles every frame.
  DynamicTexture* adapted = hdr.adapted_tex;
  hdr.render(&view, 0);
  EXPECT_EQ(hdr.previous_adapted_tex, adapted);

  // Bloom off: passes 2 to 5 leave their textures alone, no stage 2.
  float before[4], after[4];
  const D3DRECT all{0, 0, i32(hdr.v_blur_tex->width), i32(hdr.v_blur_tex->height)};
  IDirect3DSurface9* blur = nullptr;
  hdr.v_blur_tex->texture->GetSurfaceLevel(0, &blur);
  fill(blur, &all, 0xFF336699u);
  blur->Release();
  EffectsTest::texel(hdr.v_blur_tex, 3, 3, before);
  hdr.set_bloom(0);
  hdr.render(&view, 0);
  EffectsTest::texel(hdr.v_blur_tex, 3, 3, after);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(after[c], before[c]) << c;
  EXPECT_EQ(m.textures[2], nullptr);

  // Adaptation off: the constant grey.
  hdr.adaptation = 0;
  hdr.render(&view, 0);
  EXPECT_EQ(m.textures[1], hdr.fixed_luminance_tex);
}

TEST_F(HdrTest, WithoutSupportTheFrameIsPlain) {
  sys3d.hdr_usable = 0;
  view.set_clear(1, 1, 0xFF405060u);
  fill(real_back_buffer(), nullptr, 0xFF000000u);
  hdr.render(&view, 0);
  EXPECT_EQ(background_calls, 1);
  EXPECT_EQ(back_buffer_rgb(100, 100), 0x405060u);
}

TEST_F(HdrTest, StartColoursOfTheTextures) {
  build();
  float v[4];
  EffectsTest::texel(hdr.fixed_luminance_tex, 0, 0, v);
  EXPECT_NEAR(v[0], 128.0f / 255, 1e-3f);  // red of 0xFF808080
  EffectsTest::texel(hdr.adapted_tex, 0, 0, v);
  EXPECT_EQ(v[0], 0.0f);  // red of 0xFF000080
  EffectsTest::texel(hdr.scene_tex, 5, 5, v);
  EXPECT_EQ(v[0], 0.0f);
  EXPECT_EQ(v[3], 1.0f);
}

TEST_F(HdrTest, DebugDumpWritesTheFiveTexturesTwice) {
  build();
  const std::string dir = kvtest::fresh_dir("hdr_dump");
  char cwd[PATH_MAX];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  hdr.save_textures();
  ASSERT_EQ(chdir(cwd), 0);
  for (const char* name : {"hdr_scene", "hdr_bright_pass", "hdr_down_sample", "hdr_h_blur", "hdr_v_blur"}) {
    EXPECT_TRUE(std::filesystem::exists(dir + "/" + name + ".dds")) << name;
    EXPECT_TRUE(std::filesystem::exists(dir + "/" + name + ".hdr")) << name;
  }
}

TEST_F(HdrTest, EngineAndDeviceSeamsReachTheChainAndTheGlow) {
  // The engine's start and stop of the global chain hand its pass values
  // to the pixel shaders and take them back.
  ASSERT_NE(sys3d.pixel_shaders, nullptr);
  scene_link.init_hdr_effect();
  EXPECT_EQ(hdr_effect.state, 1u);
  EXPECT_EQ(sys3d.pixel_shaders->hdr, &hdr_effect.pass_state);
  EXPECT_EQ(sys3d.pixel_shaders->glow, &glow_blur_arrays);
  EXPECT_FLOAT_EQ(hdr_effect.pass_state.exposure, 0.6f);
  scene_link.deinit_hdr_effect();
  EXPECT_EQ(hdr_effect.state, 0u);
  EXPECT_EQ(sys3d.pixel_shaders->hdr, nullptr);
  scene_link.deinit_hdr_effect();  // also when never started

  // A display-mode change asks the glow targets to rebuild.
  glow_rebuild_requested = 0;
  gfx_scene_link.rebuild_view_targets();
  EXPECT_EQ(glow_rebuild_requested, 1);
  EXPECT_TRUE(gfx_scene_link.hdr_supported(d3d, sys3d.caps, mode.Format));
  EXPECT_EQ(hdr_effect.target_format, hdr.target_format);
  gfx_scene_link.prepare_hdr_chain();  // nothing built: nothing to clear

  // The configuration's object-glow level reaches the world view.
  sys3d.ps20_path = 1;
  scene_link.set_extra_pass(true);
  ASSERT_NE(world_view3d.render_target, nullptr);
  EXPECT_EQ(world_view3d.render_target->enabled, 1);
  scene_link.set_render_target_quality(1);
  EXPECT_EQ(glow_refresh_interval, 1);
  EXPECT_EQ(glow_refresh_counter, 1);
  scene_link.set_extra_pass(false);
  EXPECT_EQ(world_view3d.render_target->enabled, 0);
  world_view3d.release_effects();
}
