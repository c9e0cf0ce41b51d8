// The shadow-map resources: the mode a device's capabilities give, the
// textures made for it and the falloff ramp.
#include "scene/shadow_map.h"

#include <gtest/gtest.h>

#include "gfx/dynamic_texture.h"
#include "gfx/shader_scene.h"
#include "scene_device.h"

using scenetest::DeviceTest;

namespace {

// The tests alter the device capabilities and the formats the fake accepts, then let init() choose
// a mode from them. Both live outside the fixture, so they are saved in SetUp and put back in
// TearDown; otherwise one test's pretended device would carry over into the next.
class ShadowMapTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // The cast holds only while the device under test comes from the fake Direct3D object.
    fake = static_cast<fake3d::FakeD3D*>(sys3d.d3d);
    saved_caps = sys3d.caps;
    saved_depths = fake->depths;
    saved_targets = fake->back_buffers;
    // The depth surface is shared through sys3d and may exist before the test. TearDown drops it
    // only if it was not there at the start.
    had_shadow_depth = sys3d.shadow_depth_surface != nullptr;
  }
  void TearDown() override {
    // The map lets go of its own textures first, while the device and the shared surfaces still
    // exist.
    map.release();
    sys3d.caps = saved_caps;
    fake->depths = saved_depths;
    fake->back_buffers = saved_targets;
    sys3d.release_render_texture();
    if (!had_shadow_depth) sys3d.release_shadow_depth_surface();
    DeviceTest::TearDown();
  }
  // Vertex shaders are fixed at 1.1, so the pixel shader version alone decides the outcome.
  void shaders(u32 ps_major, u32 ps_minor) {
    sys3d.caps.PixelShaderVersion = D3DPS_VERSION(ps_major, ps_minor);
    sys3d.caps.VertexShaderVersion = D3DVS_VERSION(1, 1);
  }

  fake3d::FakeD3D* fake = nullptr;
  D3DCAPS9 saved_caps{};
  std::set<D3DFORMAT> saved_depths, saved_targets;
  bool had_shadow_depth = false;
  ShadowMap map;
};

TEST_F(ShadowMapTest, DepthTexturesGiveModeOneSizedByThePixelShaders) {
  shaders(2, 0);
  fake->depths = {D3DFMT_D24S8};
  map.init();
  EXPECT_EQ(map.mode, ShadowMap::kDepthTexture);
  // The side grows with the pixel shaders: 1536 for 2.0 here, 2048 for 3.0 below and 1024 for 1.4
  // in the next test.
  EXPECT_EQ(map.size, 1536);
  EXPECT_EQ(map.colour_target, nullptr);
  EXPECT_EQ(map.falloff_ramp, nullptr);
  // The device's shadow render texture is what the map draws into.
  EXPECT_EQ(sys3d.render_texture_width, 1536u);
  IDirect3DSurface9* colour = map.colour_surface();
  EXPECT_NE(colour, nullptr);
  // colour_surface() hands over a reference, which the caller has to release.
  safe_release(colour);

  shaders(3, 0);
  // A second init() without release() must replace the first set, including the shared render
  // texture.
  map.init();
  EXPECT_EQ(map.size, 2048);
  EXPECT_EQ(sys3d.render_texture_width, 2048u);
}

TEST_F(ShadowMapTest, AnEightBitTargetGetsModeThreeAndTheRamp) {
  shaders(1, 4);
  // Without a depth texture format the first mode is out, and the two 8-bit formats leave no float
  // target either.
  fake->depths.clear();
  fake->back_buffers = {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8};
  // The ramp is 2048 x 1, so the device must allow an aspect ratio of 2048.
  sys3d.caps.MaxTextureAspectRatio = 2048;
  map.init();
  ASSERT_EQ(map.mode, ShadowMap::kColourTarget);
  EXPECT_EQ(map.size, 1024);
  ASSERT_NE(map.colour_target, nullptr);
  EXPECT_EQ(map.colour_target->format, D3DFMT_A8R8G8B8);
  // The device's depth format matches: its shared surface serves as depth.
  EXPECT_EQ(map.depth_target, nullptr);
  // At least, not exactly: the surface is shared and may already be larger than this map needs.
  EXPECT_GE(sys3d.shadow_depth_width, 1024u);
  EXPECT_EQ(map.shadow_texture, map.colour_target);
  // colour_target and shadow_texture name the same texture and hold one reference each.
  EXPECT_EQ(map.colour_target->ref_count, 2);

  ShaderView view;
  map.fill_shader_view(view);
  EXPECT_EQ(view.shadow_map_mode, 3);
  EXPECT_EQ(view.shadow_map_texture, map.colour_target->base_texture);

  auto* ramp = static_cast<Texture2D*>(map.falloff_ramp);
  ASSERT_NE(ramp, nullptr);
  EXPECT_EQ(ramp->width, 2048u);
  EXPECT_EQ(ramp->height, 1u);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(ramp->texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  const u32* texels = static_cast<const u32*>(locked.pBits);
  EXPECT_EQ(texels[0], 0xFF000000u);
  EXPECT_EQ(texels[1024], 0xFF800000u);  // red 128, green 0
  // 1/2048 of 65536 is 32, or 0x0020: red gets the high byte 0x00 and green the low byte 0x20.
  EXPECT_EQ(texels[1], 0xFF002000u);
  ramp->texture->UnlockRect(0);

  // A float target comes first when the device draws into one.
  fake->back_buffers.insert(D3DFMT_G16R16);
  // This init() drops the ramp, so the local `ramp` pointer must not be used from here on.
  map.init();
  EXPECT_EQ(map.mode, ShadowMap::kFloatTarget);
  EXPECT_EQ(map.falloff_ramp, nullptr);
}

TEST_F(ShadowMapTest, TooOldShadersStayInModeZero) {
  fake->depths.clear();
  // Pixel shaders below 1.4 are too old, and 2.0 does not help when the device has no vertex
  // shaders.
  for (auto [ps, vs] :
       {std::pair{D3DPS_VERSION(1, 3), D3DVS_VERSION(1, 1)}, std::pair{D3DPS_VERSION(1, 0), D3DVS_VERSION(1, 1)},
        std::pair{D3DPS_VERSION(2, 0), D3DVS_VERSION(0, 0)}}) {
    sys3d.caps.PixelShaderVersion = ps;
    sys3d.caps.VertexShaderVersion = vs;
    map.init();
    EXPECT_EQ(map.mode, ShadowMap::kNone);
    EXPECT_EQ(map.colour_target, nullptr);
  }
  // Nothing to draw into: no surfaces either.
  ShaderView view;
  map.fill_shader_view(view);
  EXPECT_EQ(view.shadow_map_mode, 0);
  EXPECT_EQ(view.shadow_map_texture, nullptr);
}

TEST(ShadowRamp, SixteenBitsOfTheFractionOverRedAndGreen) {
  struct Case {
    // Texel i of a ramp 2^k texels long, and the colour expected for it.
    u32 i, k, texel;
  };
  // The fraction i / 2^k is scaled to 16 bits, high byte in red and low byte in green. For example
  // 3 of 4 gives 0xC000, hence red 0xC0 and green 0. With i = 2^19 a plain shift left by 16 would
  // overflow 32 bits, so long ramps need the shift the other way.
  for (const Case& c :
       {Case{1024, 11, 0xFF800000u}, Case{1, 16, 0xFF000100u}, Case{255, 8, 0xFFFF0000u},
        // Short and long ramps keep the fraction.
        Case{8, 4, 0xFF800000u}, Case{0, 0, 0xFF000000u}, Case{1u << 19, 20, 0xFF800000u}, Case{3, 2, 0xFFC00000u}})
    EXPECT_EQ(shadow_ramp_texel(c.i, c.k), c.texel) << c.i << " of 2^" << c.k;
}

}  // namespace
