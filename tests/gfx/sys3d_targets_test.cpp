// Render surfaces, the mirror flag and the gamma ramp.
#include <cmath>

#include "sys3d_fixture.h"

using namespace sys3dtest;

TEST_F(Sys3DTest, GammaRampFromTheSettings) {
  start();
  D3DGAMMARAMP ramp;
  s.apply_gamma();  // creation's settings: the identity ramp
  dev()->GetGammaRamp(0, &ramp);
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(ramp.red[i], i * 65535 / 255) << i;
    ASSERT_EQ(ramp.blue[i], i * 65535 / 255) << i;
  }

  s.set_brightness(-1.0f);
  s.apply_gamma();
  dev()->GetGammaRamp(0, &ramp);
  for (int i = 0; i <= 128; ++i) ASSERT_EQ(ramp.green[i], 0) << i;
  EXPECT_EQ(ramp.green[129], 257);  // (129 - 128) / 255
  EXPECT_EQ(ramp.green[255], 127 * 65535 / 255);
  s.set_brightness(1.0f);  // the other extreme: saturated from 127 up
  s.build_gamma_ramp(ramp);
  EXPECT_EQ(ramp.green[0], 128 * 65535 / 255);
  EXPECT_EQ(ramp.green[126], 254 * 65535 / 255);
  EXPECT_EQ(ramp.green[127], 65535);
  EXPECT_EQ(ramp.green[255], 65535);
  // Contrast and gamma bend the curve: mid-grey at gamma 2 is sqrt(0.5).
  s.set_brightness(0);
  s.set_gamma(2.0f);
  s.build_gamma_ramp(ramp);
  EXPECT_EQ(ramp.red[128], u16(65535.0 * std::sqrt(128.0 / 255.0)));
  s.set_gamma(1.0f);

  // Per-channel offsets shift one channel only, and the top clamps.
  s.set_brightness(0);
  s.set_color_offsets(10, 0, 300);
  s.build_gamma_ramp(ramp);
  EXPECT_EQ(ramp.red[0], 10 * 65535 / 255);
  EXPECT_EQ(ramp.green[0], 0);
  EXPECT_EQ(ramp.blue[0], 65535);
  EXPECT_EQ(s.blue_offset, 255);

  // Deactivation puts the identity back but keeps the settings.
  s.reset_gamma();
  dev()->GetGammaRamp(0, &ramp);
  EXPECT_EQ(ramp.red[0], 0);
  EXPECT_EQ(ramp.red[255], 65535);
  EXPECT_EQ(s.red_offset, 10);
}

TEST(Sys3DGamma, SettingsAreClamped) {
  Sys3D s;
  struct Case {
    void (Sys3D::*set)(float);
    float Sys3D::*field;
    float in, stored;
  } cases[] = {
      {&Sys3D::set_contrast, &Sys3D::contrast, 0.0f, 0.01f},
      {&Sys3D::set_contrast, &Sys3D::contrast, 5.0f, 3.0f},
      {&Sys3D::set_gamma, &Sys3D::gamma, 10.0f, 6.0f},
      {&Sys3D::set_gamma, &Sys3D::gamma, -1.0f, 0.01f},
      {&Sys3D::set_brightness, &Sys3D::brightness, -2.0f, -1.0f},
      {&Sys3D::set_brightness, &Sys3D::brightness, 0.5f, 0.5f},
  };
  for (const Case& c : cases) {
    (s.*c.set)(c.in);
    EXPECT_FLOAT_EQ(s.*c.field, c.stored) << c.in;
  }
  s.apply_gamma();  // no device: nothing to set
}

TEST_F(Sys3DTest, RenderSurfacesAndTheirFailures) {
  start();
  s.create_shadow_depth_surface(128, 64);
  s.create_render_texture(64, 64);
  s.create_shadow_map_depth_buffer(256, 256);
  ASSERT_NE(s.shadow_depth_surface, nullptr);
  ASSERT_NE(s.render_texture, nullptr);
  ASSERT_NE(s.shadow_map_depth, nullptr);
  D3DSURFACE_DESC desc;
  ASSERT_EQ(s.render_texture->GetLevelDesc(0, &desc), D3D_OK);
  EXPECT_EQ(desc.Usage & D3DUSAGE_RENDERTARGET, D3DUSAGE_RENDERTARGET);
  EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
  ASSERT_EQ(s.shadow_depth_surface->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.Format, s.depth_format);
  EXPECT_EQ(desc.Width, 128u);

  s.release_shadow_map_depth_buffer();
  EXPECT_EQ(s.shadow_map_depth, nullptr);
  EXPECT_EQ(s.shadow_map_depth_width, 0u);

  // A creation the device refuses shows its box and leaves the surface absent.
  kvtest::BoxRecorder boxes;
  s.depth_format = D3DFMT_UNKNOWN;
  s.create_shadow_map_depth_buffer(256, 256);
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].text,
            "CreateDepthStencilSurface fails (D3DERR_INVALIDCALL) for "
            "shadow_map_render_depth_buffer");
  EXPECT_EQ(s.shadow_map_depth, nullptr);
  EXPECT_EQ(s.shadow_map_depth_width, 0u);
  EXPECT_EQ(s.shadow_map_depth_height, 0u);
}

TEST_F(Sys3DTest, MirrorFlagTurnsTheCullDirectionRound) {
  start();
  s.applied.draw_options = -1;  // no draw options applied yet: no state change
  size_t before = dev()->render_states.size();
  s.set_mirrored(1);
  EXPECT_EQ(s.mirrored, 1u);
  EXPECT_EQ(dev()->render_states.size(), before);
  s.set_mirrored(0);

  struct Case {
    i32 cull_code;
    DWORD mirrored, plain;
  } cases[] = {{0, D3DCULL_CCW, D3DCULL_CW}, {1, D3DCULL_CW, D3DCULL_CCW}, {2, D3DCULL_NONE, D3DCULL_NONE}};
  for (const Case& c : cases) {
    s.applied.draw_options = 0x120 | c.cull_code;  // other nibbles do not matter
    s.set_mirrored(1);
    EXPECT_EQ(dev()->last_render_state(D3DRS_CULLMODE), c.mirrored) << c.cull_code;
    before = dev()->render_states.size();
    s.set_mirrored(1);  // the same flag again: nothing
    EXPECT_EQ(dev()->render_states.size(), before);
    s.set_mirrored(0);
    EXPECT_EQ(dev()->last_render_state(D3DRS_CULLMODE), c.plain) << c.cull_code;
  }
}
