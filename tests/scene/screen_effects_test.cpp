// The screen glow and the screen filter, and the view's operations on its
// filter.
#include "core/screen_mode.h"
#include "effects_fixture.h"
#include "gfx/vertex_shader_builder.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "scene/effect_passes.h"
#include "scene/screen_filter.h"
#include "scene/screen_glow.h"
#include "scene/view_2d.h"
#include "support/recording_seams.h"

using namespace scenetest;

namespace {

// Tests here change the shared screen_layout through set_screen_mode. The copy is taken after the
// base set-up and put back before the base tear-down, so the last mode does not carry over into
// later tests.
class ScreenEffectsTest : public EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    saved_layout = screen_layout;
  }
  void TearDown() override {
    screen_layout = saved_layout;
    EffectsTest::TearDown();
  }
  ScreenMode saved_layout{};
};

}  // namespace

TEST_F(ScreenEffectsTest, GlowOverlayCoversTheScreenFromItsUsedArea) {
  ScreenGlow glow;
  // One glow serves both screen sizes, so the overlay has to follow the current screen_layout and
  // not the size of the first frame.
  for (int mode : {1, 2}) {  // 800 x 600, 1024 x 768
    set_screen_mode(mode);
    view_2d.init();
    glow.render();  // the first frame builds and already draws
    ASSERT_TRUE(glow.ready);
    // One quad of the interface batch over the whole screen, blended with
    // mode 8, reading the used 256 x 192 texels of the vertical blur.
    Plane& batch = *view_2d.batch();
    ASSERT_EQ(batch.vertex_count, 4);
    ASSERT_EQ(batch.material_count, 1);
    EXPECT_EQ(batch.materials[0].effect, 8u);
    EXPECT_EQ(batch.materials[0].textures[0], glow.blur_v);
    const float hw = float(screen_layout.width) / 2, hh = float(screen_layout.height) / 2;
    const PlaneVertex4* v = batch.vertex_records<PlaneVertex4>();
    // Positions count from the screen centre, moved by half a pixel because Direct3D 9 puts pixel
    // centres on whole coordinates. At 800 x 600, x runs from -0.5 - 400 = -400.5 to 800 - 0.5 -
    // 400 = 399.5.
    EXPECT_FLOAT_EQ(v[0].position.x, -0.5f - hw);
    EXPECT_FLOAT_EQ(v[0].position.y, -0.5f - hh);
    EXPECT_FLOAT_EQ(v[2].position.x, float(screen_layout.width) - 0.5f - hw);
    EXPECT_FLOAT_EQ(v[2].position.y, float(screen_layout.height) - 0.5f - hh);
    // The far corner stops half a texel inside the used area: u is 1 - 0.5 / 256, about 0.998, and
    // v is 192 / 256 - 0.5 / 256, about 0.748.
    EXPECT_FLOAT_EQ(v[2].u, 1.0f - 0.5f / 256);
    EXPECT_FLOAT_EQ(v[2].v, 0.75f - 0.5f / 256);
    EXPECT_EQ(v[0].color, ScreenGlow::overlay_colour().to_d3dcolor());
    // Without this the second mode would add its quad to the first, and the check for 4 vertices
    // would fail.
    view_2d.clear_batch();
  }
  view_2d.deinit();
  EXPECT_EQ(glow.frame_copy->width, 512u);
  EXPECT_EQ(glow.quad->material_count, 2);
  EXPECT_EQ(glow.quad->materials[1].shade_mode, four_tap_word(256, 4));
  glow.release();
  EXPECT_FALSE(glow.ready);
  EXPECT_EQ(glow.quad, nullptr);
}

TEST_F(ScreenEffectsTest, GlowColourFollowsTheSunColourClamped) {
  ASSERT_NE(sys3d.vertex_shaders, nullptr);
  // The const_cast writes into the live shader parameters, so the three floats are saved first and
  // put back after the cases.
  float* sun = const_cast<float*>(sys3d.vertex_shaders->scattering_params()->floats()) + 15;
  const float saved[3] = {sun[0], sun[1], sun[2]};
  struct Case {
    float r, g, b;
    u8 er, eg, eb;
  };
  // Each channel stands by itself: values below 1 give 150, 1.5 gives 50, and 2.5 ends at 0
  // instead of wrapping round in the byte.
  for (const Case& c : {Case{0.2f, 0.99f, 0.0f, 150, 150, 150}, Case{1.5f, 2.5f, 0.5f, 50, 0, 150}}) {
    sun[0] = c.r, sun[1] = c.g, sun[2] = c.b;
    const ColorRGBA got = ScreenGlow::overlay_colour();
    EXPECT_EQ(got.r, c.er);
    EXPECT_EQ(got.g, c.eg);
    EXPECT_EQ(got.b, c.eb);
    EXPECT_EQ(got.a, 128);
  }
  sun[0] = saved[0], sun[1] = saved[1], sun[2] = saved[2];
  VertexShaderBuilder* b = sys3d.vertex_shaders;
  // Without a builder there is no sun colour to read, and the plain 150 with alpha 128 comes back.
  // The shared pointer is restored straight after the call.
  sys3d.vertex_shaders = nullptr;
  const ColorRGBA plain = ScreenGlow::overlay_colour();
  sys3d.vertex_shaders = b;
  EXPECT_EQ(plain.r, 150);
  EXPECT_EQ(plain.a, 128);
}

TEST_F(ScreenEffectsTest, FilterTextureIsSquareOfTheLargerSide) {
  struct Case {
    i32 w, h;
    u32 side;
  };
  for (const Case& c : {Case{800, 600, 800}, Case{600, 800, 800}, Case{640, 480, 640}}) {
    ScreenFilter f;
    f.init(c.w, c.h);
    ASSERT_TRUE(f.ready);
    EXPECT_EQ(f.texture->width, c.side);
    EXPECT_EQ(f.texture->height, c.side);
    EXPECT_EQ(f.width, c.w);
    EXPECT_FLOAT_EQ(f.quad->vertex_records<PlaneVertex4>()[2].v, 0.75f);
  }
}

TEST_F(ScreenEffectsTest, FilterOffDrawsNothing) {
  ASSERT_TRUE(view.create_screen_filter());
  ScreenFilter* f = view.screen_filter;
  EXPECT_EQ(f->texture->width, 640u);
  EXPECT_FALSE(f->is_active());
  fill(real_back_buffer(), nullptr, 0xFF102030u);
  f->draw();
  EXPECT_EQ(back_buffer_rgb(10, 10), 0x102030u);

  ASSERT_TRUE(view.activate_screen_filter(ScreenFilter::kBlackWhite));
  EXPECT_TRUE(f->is_active());
  EXPECT_EQ(view.screen_filter_active, 1);
  EXPECT_EQ(f->view->feature_flags() & ScreenFilter::kBlackWhite, ScreenFilter::kBlackWhite);
  IDirect3DSurface9* s = view.screen_filter_surface();
  ASSERT_NE(s, nullptr);
  // The surface comes with a reference of its own, which the caller has to release.
  s->Release();
  view.deactivate_screen_filter();
  EXPECT_FALSE(f->is_active());
  EXPECT_EQ(view.screen_filter_active, 0);
  EXPECT_TRUE(view.enable_screen_filter(1));
  EXPECT_EQ(view.screen_filter_active, 0);  // on, but no mode chosen

  // A second texture of the same kind, held by reference.
  f->create_second_texture(100, 50);
  EXPECT_EQ(f->second_texture->width, 100u);
  f->set_second_texture(f->texture);
  EXPECT_EQ(f->second_texture, f->texture);
}

TEST_F(ScreenEffectsTest, ViewOwnsItsGlowTargetAndFilter) {
  sys3d.ps20_path = 0;
  // The answer is false without the ps20 path although a render target exists, so callers must go
  // by the result and not by the pointer.
  EXPECT_FALSE(view.use_render_target(1));
  ASSERT_NE(view.render_target, nullptr);
  sys3d.ps20_path = 1;
  EXPECT_TRUE(view.use_render_target(1));
  EXPECT_TRUE(view.create_screen_filter());
  view.deinit();
  EXPECT_EQ(view.render_target, nullptr);
  EXPECT_EQ(view.screen_filter, nullptr);
  // deinit has taken the view apart, so it is set up again before the test ends. The viewport
  // corners are inclusive: 0 to 639 and 0 to 479 make 640 x 480.
  view.init();
  view.set_viewport(&colour, &depth, 0, 0, 639, 479);
}
