// The object glow: switching, building, the blur kernel and the order of
// the stages over frames. A glow_target_glowing mesh in view is stood in for by the
// view's background hook, which the frame's prologue calls in every pass
// and which raises the view's glow count as the mesh renderer would.
#include <vector>

#include "effects_fixture.h"
#include "mesh/plane.h"
#include "scene/glow_stage.h"
#include "scene/mesh_scene_link.h"
#include "scene/render_target.h"

using namespace scenetest;

namespace {

std::vector<i32> stages;  // glow_stage at each pass of the frames drawn
bool glow_target_glowing = true;

void glow_target_glowing_mesh(View3D* view, u8*) {
  stages.push_back(glow_stage);
  if (glow_target_glowing) ++view->glow_count;
}

class GlowTest : public EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    sys3d.ps20_path = 1;
    stages.clear();
    glow_target_glowing = true;
    view.set_background_hook(glow_target_glowing_mesh);
  }
  // The stages of one frame through the target.
  std::vector<i32> frame() {
    stages.clear();
    target.render_view(&view, 0);
    EXPECT_EQ(glow_stage, 0);
    return stages;
  }
  RenderTarget target;
};

const std::vector<i32> kRefresh{1, 2};  // scene pass, then the mask pass
const std::vector<i32> kOverlayOnly{1};

}  // namespace

TEST_F(GlowTest, KernelHasItsCentreTapAndIsSymmetric) {
  target.init();
  ASSERT_TRUE(target.ready);
  const GlowBlurArrays& k = glow_blur_arrays;
  EXPECT_NEAR(gaussian_weight(0, 0, 0.8f), 0.4987f, 1e-4f);
  EXPECT_NEAR(k.h_weights[4], 0.2244f, 1e-4f);
  for (int i = 0; i < 9; ++i) {
    EXPECT_FLOAT_EQ(k.h_weights[i], k.h_weights[8 - i]) << i;
    EXPECT_FLOAT_EQ(k.v_weights[i], k.h_weights[i]) << i;
    EXPECT_FLOAT_EQ(k.h_offsets[i], float(i - 4) / 256) << i;
    EXPECT_FLOAT_EQ(k.v_offsets[i], float(i - 4) / 256) << i;
  }
  EXPECT_GT(k.h_weights[4], k.h_weights[3]);
  // The textures: the mask at the back buffer's size in A8, the rest 256.
  EXPECT_EQ(target.mask_texture->format, D3DFMT_A8);
  EXPECT_EQ(target.mask_texture->width, 640u);
  EXPECT_EQ(target.mask_texture->height, 480u);
  EXPECT_EQ(target.blur_v->width, 256u);
  EXPECT_EQ(target.glow_height, 192);
}

TEST_F(GlowTest, SwitchingNeedsTheShaderPathAndKeepsTextures) {
  sys3d.ps20_path = 0;
  EXPECT_FALSE(target.enable(1));
  EXPECT_EQ(target.enabled, 0);
  EXPECT_FALSE(target.ready);

  sys3d.ps20_path = 1;
  RenderTarget::set_refresh_interval(2);
  glow_refresh_counter = 1;
  EXPECT_TRUE(target.enable(1));
  EXPECT_TRUE(target.ready);
  EXPECT_EQ(glow_refresh_counter, 2);  // the next frame refreshes
  DynamicTexture* blur = target.blur_v;

  glow_refresh_counter = 1;
  EXPECT_TRUE(target.enable(1));  // already on: nothing changes
  EXPECT_EQ(glow_refresh_counter, 1);

  EXPECT_TRUE(target.enable(0));
  EXPECT_TRUE(target.ready);
  EXPECT_TRUE(target.enable(1));
  EXPECT_EQ(target.blur_v, blur);
}

TEST_F(GlowTest, FrameWithoutGlowIsThePlainFrame) {
  view.set_clear(1, 1, 0xFF204060u);
  view.render(0);
  const u32 plain = back_buffer_rgb(320, 240);
  fill(real_back_buffer(), nullptr, 0xFF000000u);

  ASSERT_TRUE(target.enable(1));
  glow_target_glowing = false;
  EXPECT_EQ(frame(), kOverlayOnly);
  EXPECT_EQ(back_buffer_rgb(320, 240), plain);
  EXPECT_EQ(target.composite_mode, 0);
}

TEST_F(GlowTest, IntervalTwoAlternatesRefreshAndOverlay) {
  ASSERT_TRUE(target.enable(1));
  RenderTarget::set_refresh_interval(2);
  EXPECT_EQ(frame(), kRefresh);
  EXPECT_EQ(glow_refresh_counter, 1);
  EXPECT_EQ(frame(), kOverlayOnly);
  EXPECT_EQ(frame(), kRefresh);
  EXPECT_EQ(target.composite_mode, 1);

  RenderTarget::set_refresh_interval(1);
  EXPECT_EQ(frame(), kRefresh);
  EXPECT_EQ(frame(), kRefresh);

  // Switched off, then on again: the next frame refreshes.
  RenderTarget::set_refresh_interval(2);
  EXPECT_EQ(frame(), kRefresh);
  target.enable(0);
  EXPECT_EQ(frame(), std::vector<i32>{0});  // the plain frame, no stage
  target.enable(1);
  EXPECT_EQ(frame(), kRefresh);
}

TEST_F(GlowTest, ModeChangeRebuildsAtTheNextRefreshingFrame) {
  ASSERT_TRUE(target.enable(1));
  RenderTarget::set_refresh_interval(2);
  EXPECT_EQ(frame(), kRefresh);

  fake_back_buffer_size(320, 240);
  RenderTarget::request_rebuild(1);
  EXPECT_EQ(frame(), kOverlayOnly);  // not refreshing: nothing rebuilt yet
  EXPECT_EQ(target.mask_texture->width, 640u);
  EXPECT_EQ(glow_rebuild_requested, 1);

  EXPECT_EQ(frame(), kRefresh);
  EXPECT_EQ(glow_rebuild_requested, 0);
  EXPECT_EQ(target.mask_texture->width, 320u);
  EXPECT_EQ(target.mask_texture->height, 240u);
  EXPECT_EQ(target.screen_width, 320);
  EXPECT_TRUE(target.ready);
}

TEST_F(GlowTest, OverlayAlphaIsTheGlowStrength) {
  ASSERT_TRUE(target.enable(1));
  target.set_composite_alpha(17);
  frame();
  EXPECT_EQ(target.composite_colour.a, 204);
  EXPECT_EQ(target.screen_quad->color.a, 204);
  EXPECT_EQ(target.screen_quad->materials[0].shade_mode, 60u);
  EXPECT_EQ(target.screen_quad->materials[0].textures[0], target.blur_v);
}

TEST(GlowStage, PassKindsOfTheStages) {
  // The device wrapper's pass kind and the mesh renderer's target mode.
  const i32 kinds[7] = {0, 0, 2, 1, 1, 1, 0};
  for (i32 s = 0; s <= 6; ++s) {
    RenderTarget::set_stage(u32(s));
    EXPECT_EQ(glow_pass_kind(s), kinds[s]) << s;
    EXPECT_EQ(mesh_scene_link.render_target_mode(), kinds[s]) << s;
  }
  RenderTarget::set_stage(0);
}

TEST_F(GlowTest, DepthStencilOfItsOwn) {
  target.create_depth_stencil(64, 32);
  ASSERT_NE(target.depth_stencil, nullptr);
  EXPECT_EQ(target.depth_width, 64u);
  EXPECT_EQ(target.depth_height, 32u);
  target.release_depth_stencil();
  EXPECT_EQ(target.depth_stencil, nullptr);
  EXPECT_EQ(target.depth_width, 0u);
}
