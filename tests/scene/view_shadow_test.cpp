// The shadow-map pass: the light camera's fit, the caster range, the
// light's textures by quality and device, and the filter into the second
// texture.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/game_config.h"
#include "gfx/dynamic_texture.h"
#include "gfx/pixel_shader_set.h"
#include "gfx/texture_manager.h"
#include "scene/light3d.h"
#include "scene/shadow_map.h"
#include "scene/view_math.h"
#include "scene_device.h"

using namespace scenetest;

namespace {

// What the shadow-camera hook saw of the last shadow map.
struct HookSeen {
  Camera3D camera{};
  float far_ortho = 0;
  i32 width = 0;
  u8 caster_pass = 0;
  i32 calls = 0;
} seen;

void remember_camera(View3D*, View3D* shadow_view, Camera3D* camera) {
  seen.camera = *camera;
  seen.far_ortho = shadow_view->far_orthographic;
  seen.width = shadow_view->width;
  seen.caster_pass = shadow_view->shadow_caster_pass;
  ++seen.calls;
}

u32 texel(Texture* t, u32 x, u32 y) {
  IDirect3DTexture9* d = static_cast<DynamicTexture*>(t)->texture;
  D3DLOCKED_RECT lr{};
  u32 v = 0;
  if (d && d->LockRect(0, &lr, nullptr, D3DLOCK_READONLY) == D3D_OK) {
    std::memcpy(&v, static_cast<const u8*>(lr.pBits) + y * u32(lr.Pitch) + x * 4, 4);
    d->UnlockRect(0);
  }
  return v;
}

class ShadowPassTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    saved_quality = game_config.quality_level;
    saved_detail = game_config.lod_near;
    saved_g16r16 = sys3d.rt_g16r16;
    game_config.quality_level = 1;
    game_config.lod_near = 4;
    view.set_shadow_camera_hook(remember_camera);
    seen = HookSeen{};
    light = scene.add_light();
    light->set_type(Light3D::kDirectional);
    light->set_enabled(1);
    light->shadow_level = 1;
    light->yaw = 0.5f;
    light->pitch = 0.9f;
  }
  void TearDown() override {
    scene.deinit();
    game_config.quality_level = saved_quality;
    game_config.lod_near = saved_detail;
    sys3d.rt_g16r16 = saved_g16r16;
    sys3d.reset_state_caches();
    ViewTest::TearDown();
  }
  void set_camera_dist(float dist) {
    Camera3D c = view.camera;
    c.dist = dist;
    c.x = 300, c.y = -200, c.z = 10;
    view.set_camera(&c);
    view.update_matrices();
  }

  u32 saved_quality = 0, saved_detail = 0;
  u8 saved_g16r16 = 0;
  Light3D* light = nullptr;
};

TEST_F(ShadowPassTest, TheLightCameraIsFittedToTheViewAndNeverNearerThan2500) {
  // n = 1, f = 8193, field 1: H at f is 2 f tan(atan(1) / 2).
  const float h = 2 * 8193 * std::tan(atan_float(1) / 2);
  struct Case {
    float dist;  // the view camera's
    float d, e;  // the fitted ones
  };
  for (const Case& c : {Case{10, 164.84f, 1639.4f}, Case{4000, 4000, 8000}, Case{9000, 4097, 8193}}) {
    set_camera_dist(c.dist);
    view.render_shadow_map(light);
    const float he = h * c.e / 8193;
    const float r2 = std::max(std::max(c.e - c.d, c.d), he / 2);
    EXPECT_EQ(seen.camera.type, Camera3D::kOrthographic);
    EXPECT_NEAR(seen.camera.dist, std::max(r2, 2500.0f), 0.02f) << c.dist;
    EXPECT_NEAR(seen.far_ortho, std::max(r2, 2500.0f) + r2, 0.05f) << c.dist;
    EXPECT_NEAR(seen.camera.ortho_scale, std::max(he, c.e) / 1024, 1e-4f) << c.dist;
    EXPECT_FLOAT_EQ(seen.camera.x, 300);
    EXPECT_FLOAT_EQ(seen.camera.h_dir, 0.5f);
    EXPECT_FLOAT_EQ(seen.camera.v_dir, 0.9f);
  }
  EXPECT_EQ(seen.width, 1024);
  EXPECT_EQ(seen.caster_pass, 1);

  // The light's matrices put the camera target in the middle of its map.
  const Matrix4& v = light->shadow_view_matrix;
  const Matrix4& p = light->shadow_projection_matrix;
  Matrix4 vp;
  matrix_multiply(vp, v, p);
  const float tx = 300, ty = -200, tz = 10;
  const float cx = tx * vp._11 + ty * vp._21 + tz * vp._31 + vp._41;
  const float cy = tx * vp._12 + ty * vp._22 + tz * vp._32 + vp._42;
  const float cz = tx * vp._13 + ty * vp._23 + tz * vp._33 + vp._43;
  const float cw = tx * vp._14 + ty * vp._24 + tz * vp._34 + vp._44;
  EXPECT_NEAR(cx / cw, 0, 1e-3);
  EXPECT_NEAR(cy / cw, 0, 1e-3);
  EXPECT_GT(cz / cw, 0);
  EXPECT_LT(cz / cw, 1);
  // Done: the flags are down again.
  EXPECT_EQ(light->shadow_map_ready, 0);
  EXPECT_EQ(view.shadow_caster_pass, 0);
  EXPECT_EQ(view.depth_texture_shadows, 0);
}

TEST_F(ShadowPassTest, CasterRangeAndSizeChanges) {
  sys3d.rt_g16r16 = 1;
  game_config.quality_level = 3;
  view.render_shadow_map(light);
  EXPECT_EQ(view.shadow_caster_range, 12288);
  EXPECT_EQ(sys3d.shadow_map_depth_width, 1024u);
  ASSERT_NE(light->shadow_texture, nullptr);
  ASSERT_NE(light->second_shadow_texture, nullptr);
  Texture* first = light->shadow_texture;
  view.render_shadow_map(light);
  EXPECT_EQ(light->shadow_texture, first);  // kept between frames

  view.shadow_map_size = 512;
  view.render_shadow_map(light);
  EXPECT_EQ(view.shadow_caster_range, 6144);
  EXPECT_EQ(sys3d.shadow_map_depth_width, 512u);
  EXPECT_EQ(light->shadow_texture->height, 512u);
  EXPECT_EQ(light->second_shadow_texture->height, 512u);
  view.shadow_map_size = 1024;
  view.render_shadow_map(light);
}

TEST_F(ShadowPassTest, TheSecondTextureAndTheFilterQuadsFollowTheQuality) {
  sys3d.rt_g16r16 = 1;
  struct Case {
    u32 quality;
    bool second;
    u32 filter_triangles;  // 0: no filter drawn
  };
  for (const Case& c : {Case{3, true, 4}, Case{4, true, 6}, Case{2, false, 0}, Case{1, false, 0}}) {
    game_config.quality_level = c.quality;
    dev->draws.clear();
    view.render_shadow_map(light);
    ASSERT_NE(light->shadow_texture, nullptr);
    EXPECT_EQ(static_cast<DynamicTexture*>(light->shadow_texture)->format, D3DFMT_G16R16);
    EXPECT_EQ(light->second_shadow_texture != nullptr, c.second) << c.quality;
    const u32 last = dev->draws.empty() ? 0 : dev->draws.back().primitives;
    EXPECT_EQ(last, c.filter_triangles) << c.quality;
  }
  EXPECT_EQ(dev->last_render_state(D3DRS_BLENDOP), u32(D3DBLENDOP_ADD));

  // Without G16R16 targets: an A8R8G8B8 map and never a second texture.
  sys3d.rt_g16r16 = 0;
  light->release_shadow_textures();
  game_config.quality_level = 4;
  view.render_shadow_map(light);
  ASSERT_NE(light->shadow_texture, nullptr);
  EXPECT_EQ(static_cast<DynamicTexture*>(light->shadow_texture)->format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(light->second_shadow_texture, nullptr);
}

TEST_F(ShadowPassTest, OnlyActiveDirectionalLightsWithAShadowGetAMap) {
  Light3D* point = scene.add_light();
  point->set_type(Light3D::kPoint);
  point->set_enabled(1);
  point->shadow_level = 1;
  Light3D* off = scene.add_light();
  off->set_type(Light3D::kDirectional);
  off->set_enabled(0);
  off->shadow_level = 1;
  Light3D* no_shadow = scene.add_light();
  no_shadow->set_type(Light3D::kDirectional);
  no_shadow->set_enabled(1);
  no_shadow->shadow_level = 0;

  view.render_shadow_maps();
  EXPECT_EQ(seen.calls, 1);
  EXPECT_NE(light->shadow_texture, nullptr);
  for (Light3D* l : {point, off, no_shadow}) EXPECT_EQ(l->shadow_texture, nullptr);

  // Asked directly, a light that is not directional gets nothing and
  // leaves no flag set behind.
  view.render_shadow_map(point);
  EXPECT_EQ(point->shadow_texture, nullptr);
  EXPECT_EQ(point->shadow_map_ready, 0);
  EXPECT_EQ(view.shadow_caster_pass, 0);
  EXPECT_EQ(view.shadow_receiver_pass, 0);
  EXPECT_EQ(seen.calls, 1);
}

// The filter through the platform layer: with the largest-value blend each
// texel of the copy is the largest of its taps (fixed-function here: the
// quads' grey scales each tap).
TEST_F(ShadowPassTest, TheFilterKeepsTheLargestTap) {
  game_config.quality_level = 4;
  ASSERT_TRUE(light->create_shadow_texture(64, 1));
  ASSERT_TRUE(light->create_second_shadow_texture(64, 1));
  IDirect3DSurface9* map = nullptr;
  ASSERT_EQ(static_cast<DynamicTexture*>(light->shadow_texture)->texture->GetSurfaceLevel(0, &map), D3D_OK);
  IDirect3DSurface9 *back = nullptr, *depth_buffer = nullptr;
  dev->GetRenderTarget(0, &back);
  dev->GetDepthStencilSurface(&depth_buffer);
  dev->SetRenderTarget(0, map);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1, 0);
  // Columns 16 to 23 bright, 24 to 39 dim, the rest dark.
  const D3DRECT bright{16, 0, 24, 64}, dim{24, 0, 40, 64};
  dev->Clear(1, &bright, D3DCLEAR_TARGET, 0xFFFFFFFFu, 1, 0);
  dev->Clear(1, &dim, D3DCLEAR_TARGET, 0xFF282828u, 1, 0);
  map->Release();
  if (sys3d.pixel_shaders) sys3d.pixel_shaders->release_all();
  // Fixed function: each quad's tap scaled by its grey.
  sys3d.set_color_op(0, D3DTOP_MODULATE);
  sys3d.set_color_arg1(0, D3DTA_TEXTURE);
  sys3d.set_color_arg2(0, D3DTA_DIFFUSE);
  sys3d.set_alpha_op(0, D3DTOP_SELECTARG2);
  sys3d.set_alpha_arg2(0, D3DTA_DIFFUSE);
  sys3d.set_color_op(1, D3DTOP_DISABLE);
  sys3d.set_texcoord_index(0, 0);
  sys3d.set_transform_flags(0, D3DTTFF_DISABLE);

  draw_shadow_filter(*light);
  // The filter leaves its target for the caller to put back.
  dev->SetRenderTarget(0, back);
  dev->SetDepthStencilSurface(depth_buffer);
  back->Release();
  depth_buffer->Release();
  Texture* copy = light->second_shadow_texture;
  // Quad 0 copies each texel; quads 1 and 2 bring in the texel two to the
  // left at 64 / 255 and 37 / 255.
  EXPECT_EQ(texel(copy, 20, 32) & 0xFF, 0xFFu);
  EXPECT_NEAR(i32(texel(copy, 25, 32) & 0xFF), 64, 1);  // bright two to the left
  EXPECT_NEAR(i32(texel(copy, 30, 32) & 0xFF), 40,
              1);  // dim itself beats its scaled taps: no sum
  EXPECT_EQ(texel(copy, 50, 32) & 0xFF, 0u);
}

}  // namespace
