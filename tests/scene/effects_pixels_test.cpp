// What the full-screen effects and their demo pixel shaders make of a
// picture, read back from the headless device. The scene draws nothing and
// the views do not clear, so the picture the test puts into the back
// buffer (or the chain's scene texture, or the glow mask) is the frame.
#include <algorithm>
#include <cmath>

#include "effects_fixture.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "gfx/pixel_shader_set.h"
#include "scene/hdr_effect.h"
#include "scene/mesh_scene_link.h"
#include "scene/render_target.h"
#include "scene/screen_filter.h"
#include "support/recording_seams.h"

using namespace scenetest;

namespace {

constexpr D3DRECT kSquare{300, 220, 340, 260};

int channel(u32 rgb, int shift) { return int((rgb >> shift) & 0xFF); }
int brightness(u32 rgb) { return channel(rgb, 16) + channel(rgb, 8) + channel(rgb, 0); }

bool glowing = true;
void glowing_mesh(View3D* view, u8*) {
  if (glowing) ++view->glow_count;
}

class EffectPixelTest : public EffectsTest {
 protected:
  void SetUp() override {
    EffectsTest::SetUp();
    if (!use_demo_shaders()) GTEST_SKIP() << "no content folder or no pixel shaders";
    view.set_clear(0, 0, 0);
  }
  // The effects' quads draw through the mesh code as in the program.
  SeamSwap<MeshSceneSeam> link_{mesh_scene_seam, install_mesh_scene_seam, mesh_scene_link};
};

// A white square on black in the back buffer, and in the glow mask when
// given.
void picture(IDirect3DSurface9* back, DynamicTexture* mask) {
  IDirect3DDevice9* d = sys3d.device;
  IDirect3DSurface9* saved = nullptr;
  d->GetRenderTarget(0, &saved);
  d->SetRenderTarget(0, back);
  d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  d->Clear(1, &kSquare, D3DCLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0);
  if (mask) {
    IDirect3DSurface9* m = nullptr;
    mask->texture->GetSurfaceLevel(0, &m);
    d->SetRenderTarget(0, m);
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000u, 1.0f, 0);
    d->Clear(1, &kSquare, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    m->Release();
  }
  d->SetRenderTarget(0, saved);
  saved->Release();
}

}  // namespace

TEST_F(EffectPixelTest, GlowingSquareBleedsLightBeyondItsEdges) {
  sys3d.ps20_path = 1;
  view.set_background_hook(glowing_mesh);
  RenderTarget target;
  ASSERT_TRUE(target.enable(1));
  RenderTarget::set_refresh_interval(1);

  glowing = false;
  picture(real_back_buffer(), target.mask_texture);
  target.render_view(&view, 0);
  EXPECT_EQ(back_buffer_rgb(346, 240), 0u);  // no glow flag: the plain frame

  glowing = true;
  picture(real_back_buffer(), target.mask_texture);
  target.render_view(&view, 0);
  EXPECT_EQ(back_buffer_rgb(320, 240), 0xFFFFFFu);
  const u32 near = back_buffer_rgb(346, 240), far = back_buffer_rgb(420, 240);
  EXPECT_GT(brightness(near), 30) << std::hex << near;
  EXPECT_EQ(far, 0u);
  // The halo is grey like the square and fades away from it.
  EXPECT_EQ(channel(near, 16), channel(near, 0));
  EXPECT_GT(brightness(near), brightness(back_buffer_rgb(352, 240)));
}

TEST_F(EffectPixelTest, HdrBloomShowsLightBeyondABrightSquare) {
  D3DDISPLAYMODE mode{};
  dev->GetDisplayMode(0, &mode);
  HdrEffect hdr;
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  const bool supported = hdr.check_device(d3d, sys3d.caps, mode.Format);
  d3d->Release();
  ASSERT_TRUE(supported);
  sys3d.hdr_usable = 1;
  hdr.init();
  hdr.set_bright_pass_threshold(0.5f);
  u32 outside[2] = {};
  for (u8 bloom : {0, 1}) {
    hdr.set_bloom(bloom);
    hdr.render(nullptr, 0);  // builds
    ASSERT_EQ(hdr.state, 2u);
    IDirect3DSurface9* scene = nullptr;
    hdr.scene_tex->texture->GetSurfaceLevel(0, &scene);
    picture(scene, nullptr);
    scene->Release();
    hdr.render(&view, 0);
    EXPECT_GT(brightness(back_buffer_rgb(320, 240)), 600) << int(bloom);
    outside[bloom] = back_buffer_rgb(352, 240);
    float enable_bloom[4];  // the tone mapping's bEnableBloom
    dev->GetPixelShaderConstantF(2, enable_bloom, 1);
    EXPECT_EQ(enable_bloom[0], bloom ? 1.0f : 0.0f);
  }
  EXPECT_EQ(outside[0], 0u);
  EXPECT_GT(brightness(outside[1]), 20) << std::hex << outside[1];

  // The adapted luminance moves from its start towards the frame's.
  float first[4], second[4], target[4];
  EffectsTest::texel(hdr.adapted_tex, 0, 0, first);
  hdr.render(&view, 0);
  EffectsTest::texel(hdr.adapted_tex, 0, 0, second);
  EffectsTest::texel(hdr.luminance_tex[0], 0, 0, target);
  const float scene_luminance = std::exp2(target[0]);
  EXPECT_GT(first[0], 0.0f);
  EXPECT_GT(second[0], first[0]);
  EXPECT_LT(second[0], scene_luminance);
  ASSERT_EQ(sys3d.pixel_shaders->hdr, &hdr.pass_state);
  hdr.release();
  EXPECT_EQ(sys3d.pixel_shaders->hdr, nullptr);  // no pointer into a released chain
}

TEST_F(EffectPixelTest, FiltersTurnRedGreyOrBrown) {
  ASSERT_TRUE(view.create_screen_filter());
  struct Case {
    u32 mode;
    bool grey;
  };
  for (const Case& c : {Case{ScreenFilter::kBlackWhite, true}, Case{ScreenFilter::kPastMood, false}}) {
    fill(real_back_buffer(), nullptr, 0xFFFF0000u);
    ASSERT_TRUE(view.activate_screen_filter(c.mode));
    view.screen_filter->draw();
    const u32 got = back_buffer_rgb(320, 240);
    const int r = channel(got, 16), g = channel(got, 8), b = channel(got, 0);
    if (c.grey) {
      EXPECT_NEAR(r, 76, 3) << std::hex << got;
      EXPECT_EQ(r, g);
      EXPECT_EQ(g, b);
    } else {  // faded warm brown
      EXPECT_GT(r, g) << std::hex << got;
      EXPECT_GT(g, b);
      EXPECT_GT(b, 20);
      EXPECT_LT(r, 200);
    }
  }
}

namespace {

// A white square across the view axis drawn by the mesh renderer from the
// view's prologue, with or without the glow flag.
Plane* square = nullptr;
void draw_square(View3D* view, u8*) {
  if (sys3d.device->BeginScene() != D3D_OK) return;
  square->render(view, 1);
  sys3d.device->EndScene();
}

Plane* new_square(float half) {
  auto* p = new Plane(1, 1);
  p->init(0, 0, 0, 0);
  p->add_materials(1);
  PlaneMaterial& m = p->materials[0];
  m.effect = 0x0E;   // unlit, depth tested, not blended
  m.shade_mode = 0;  // the vertex colour
  m.flags = 2;       // no culling
  p->add_vertices(4, 0);
  PlaneVertex1* v = p->vertex_records<PlaneVertex1>();
  const float c[4][2] = {{-half, half}, {half, half}, {half, -half}, {-half, -half}};
  for (int i = 0; i < 4; ++i) v[i] = PlaneVertex1{{0, c[i][0], c[i][1]}, {-1, 0, 0}, 0xFFFFFFFFu, 0, 0};
  p->add_triangles(2, 0);
  p->set_triangle(0, 0, 0, 1, 2);
  p->set_triangle(1, 0, 0, 2, 3);
  p->invalidate(0xFFFFFFFFu);
  p->group_triangles_by_material(false);
  return p;
}

}  // namespace

TEST_F(EffectPixelTest, MeshWithTheGlowFlagGlowsThroughTheMaskPass) {
  sys3d.ps20_path = 1;
  // The mesh renderer reaches the view and the glow stage through the
  // scene's link.
  SeamSwap<MeshSceneSeam> link{mesh_scene_seam, install_mesh_scene_seam, mesh_scene_link};
  square = new_square(5);
  view.set_background_hook(draw_square);
  RenderTarget target;
  ASSERT_TRUE(target.enable(1));
  RenderTarget::set_refresh_interval(1);

  i32 vx = 0, vy = 0;
  ASSERT_TRUE(view.project_point(Vector3{0, 5.5f, 0}, &vx, &vy, nullptr));  // just beside the square's edge
  u32 beside[2] = {};
  for (bool glow : {false, true}) {
    square->flags2 = glow ? Plane::kFlags2SecondPass : 0;
    IDirect3DSurface9* mask = nullptr;
    target.mask_texture->texture->GetSurfaceLevel(0, &mask);
    fill(mask, nullptr, 0);
    mask->Release();
    // The hook draws before the view would clear: the test clears.
    dev->SetRenderTarget(0, real_back_buffer());
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    target.render_view(&view, 0);
    EXPECT_EQ(back_buffer_rgb(320, 240), 0xFFFFFFu) << glow;
    EXPECT_EQ(view.glow_count > 0, glow);
    beside[glow] = back_buffer_rgb(vx + 3, vy);
  }
  EXPECT_EQ(beside[0], 0u);
  EXPECT_GT(brightness(beside[1]), 30) << std::hex << beside[1];
  delete square;
  square = nullptr;
}
