// What the device makes of the view's fog and of a scene light, read back
// from the headless back buffer.
#include "light_fixture.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "platform/math/mtk.h"
#include "scene/billboard.h"
#include "scene/light3d.h"
#include "scene_device.h"

using namespace scenetest;

namespace {

struct Vertex {
  float x, y, z;
  float nx, ny, nz;
  D3DCOLOR colour;
};
constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE;

// The byte of one channel of a 0xRRGGBB value.
int view_pixels_channel(u32 rgb, int shift) { return int((rgb >> shift) & 0xFF); }

class PixelTest : public ViewTest {
 protected:
  // A square across the view axis at x = 0, half-size `half`, its normal
  // along ±X, drawn through the view's transforms into a black frame with
  // the vertex colour as the stage's colour.
  void draw_square(float half, float normal_x, D3DCOLOR colour) {
    const Vertex v[4] = {{0, -half, half, normal_x, 0, 0, colour},
                         {0, half, half, normal_x, 0, 0, colour},
                         {0, -half, -half, normal_x, 0, 0, colour},
                         {0, half, -half, normal_x, 0, 0, colour}};
    begin_vertex_colour_frame(true);
    if (HasFatalFailure()) return;
    dev->SetFVF(kFvf);
    EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(Vertex)), D3D_OK);
    dev->EndScene();
  }
};

}  // namespace

TEST_F(PixelTest, LinearFogTintsHalfWayAtTheMiddleOfItsRange) {
  Camera3D c;
  c.dist = 10500;  // the square is 10,500 units ahead
  view.set_camera(&c);
  view.set_projection(1, 16000, 0);
  view.set_fog_mode(2);
  view.enable_fog(1);
  view.set_fog_range(7000, 14000);
  // White; an alpha of 0 keeps the colour apart from the invalid value the
  // device wrapper's caches start from.
  view.set_fog_color(ColorRGBA(255, 255, 255, 0));
  sys3d.set_lighting(0);
  sys3d.applied.flags = View3D::kFeatureDeviceFog;
  view.apply_fog(-1);
  draw_square(100, -1, 0xFF000000u);
  const u32 fogged = back_buffer_rgb(320, 240);
  for (int shift : {0, 8, 16}) EXPECT_NEAR(view_pixels_channel(fogged, shift), 127, 4) << std::hex << fogged;

  // Fog switched off for the next draw: the square's own black.
  view.enable_fog(0);
  view.apply_fog(-1);
  draw_square(100, -1, 0xFF000000u);
  EXPECT_EQ(back_buffer_rgb(320, 240), 0u);
}

TEST_F(PixelTest, DirectionalLightLightsTheSquareFacingIt) {
  // The light travels along +X (yaw and pitch 0), the camera looks the same
  // way: the square facing the camera faces the light.
  Light3D light;
  light.set_type(Light3D::kDirectional);
  light.pitch = 0;
  light.switch_on();
  ASSERT_EQ(light.on_device, 1);
  sys3d.set_lighting(1);
  sys3d.set_render_state(D3DRS_AMBIENT, 0);
  view.enable_fog(0);
  view.apply_fog(-1);

  draw_square(10, -1, 0xFFFFFFFFu);
  const u32 lit = back_buffer_rgb(320, 240);
  for (int shift : {0, 8, 16}) EXPECT_NEAR(view_pixels_channel(lit, shift), 240, 3) << std::hex << lit;

  draw_square(10, 1, 0xFFFFFFFFu);
  EXPECT_EQ(back_buffer_rgb(320, 240), 0u);

  light.switch_off();
  sys3d.set_lighting(0);
}

TEST_F(PixelTest, TheLightSystemsNightIsDarkerThanItsDay) {
  Scene scene;
  scene.init();
  lighttest::TestClock clock;
  SeamSwap<SceneClockSeam> clock_swap{scene_clock_seam, install_scene_clock_seam, clock};
  // An ambient light and a sun travelling along +X, towards the square's
  // lit face.
  kvtools::LightFileSource source;
  for (auto [name, level] : {std::pair{"night", 30}, std::pair{"day", 200}}) {
    kvtools::KeyframeSource k = lighttest::keyframe(name, level, 0);
    k.lights[1].pitch = 0;
    source.keyframes.push_back(k);
  }
  lighttest::write_map("PIX", source, lighttest::schedule({{"night", 0, 0}, {"day", 600, 0}}));
  LightSys sys;
  sys3d.set_lighting(1);
  view.enable_fog(0);
  view.apply_fog(-1);
  auto draw_lit = [&] {
    sys.update();
    for (i32 i = 0; i < scene.get_light_count(); ++i) scene.get_light(i)->switch_on();
    draw_square(10, -1, 0xFFFFFFFFu);
    for (i32 i = 0; i < scene.get_light_count(); ++i) scene.get_light(i)->switch_off();
    return back_buffer_rgb(320, 240);
  };
  clock.now = 100;
  sys.load("PIX", &scene);
  const u32 night = draw_lit();
  clock.now = 700;
  sys.update();  // the day's entry starts; its keyframe shows from the next update
  const u32 day = draw_lit();
  for (int shift : {0, 8, 16})
    EXPECT_LT(view_pixels_channel(night, shift) + 60, view_pixels_channel(day, shift))
        << std::hex << night << " " << day;
  EXPECT_GT(view_pixels_channel(night, 0), 0);
  sys.clear(&scene);
  sys3d.set_lighting(0);
}

TEST_F(PixelTest, CameraFacingBillboardCoversItsScreenRectangle) {
  // A 40 x 20 billboard at the camera's target, seen from two directions:
  // it faces the camera, so it covers the same upright rectangle around
  // the centre of the frame each time.
  Billboard b;
  b.create(Vector3(30, -20, 10), 40, 20, nullptr, 0, 0xFFFFFFFFu, 0, 0, 0, 0, 0, Billboard::MaterialWords{});
  sys3d.set_lighting(0);
  view.enable_fog(0);
  view.apply_fog(-1);
  for (float h : {0.0f, 2.1f}) {
    Camera3D c;
    c.x = 30, c.y = -20, c.z = 10, c.h_dir = h, c.v_dir = h * 0.3f, c.dist = 120;
    view.set_camera(&c);
    view.update_matrices();
    b.update_matrix(view);
    const Matrix4& world = b.get_plane()->bones[0].world_matrix();
    const auto* q = reinterpret_cast<const PlaneVertex4*>(b.get_plane()->get_vertex_data());
    Vertex v[4];
    i32 sx[4], sy[4];
    for (int i = 0; i < 4; ++i) {
      Vector3 w;
      point_transform(w, q[i].position, world);
      v[i] = Vertex{w.x, w.y, w.z, 0, 0, 0, 0xFFFFFFFFu};
      float depth;
      ASSERT_TRUE(view.project_point(w, &sx[i], &sy[i], &depth));
    }
    // Corner 0 top left, 1 bottom left, 2 top right, 3 bottom right.
    EXPECT_NEAR(sx[0], sx[1], 1) << h;
    EXPECT_NEAR(sx[2], sx[3], 1) << h;
    EXPECT_NEAR(sy[0], sy[2], 1) << h;
    EXPECT_NEAR(sy[1], sy[3], 1) << h;
    EXPECT_LT(sx[0], 320);
    EXPECT_GT(sx[2], 320);
    EXPECT_LT(sy[0], 240);
    EXPECT_GT(sy[1], 240);
    EXPECT_NEAR(float(sx[2] - sx[0]) / float(sy[1] - sy[0]), 2.0f, 0.05f) << h;  // 40 by 20

    begin_vertex_colour_frame(false);
    ASSERT_FALSE(HasFatalFailure());
    dev->SetFVF(kFvf);
    EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(Vertex)), D3D_OK);
    dev->EndScene();
    EXPECT_EQ(back_buffer_rgb(320, 240), 0xFFFFFFu) << h;
    EXPECT_EQ(back_buffer_rgb(sx[0] + 3, sy[0] + 3), 0xFFFFFFu) << h;
    EXPECT_EQ(back_buffer_rgb(sx[3] - 3, sy[3] - 3), 0xFFFFFFu) << h;
    EXPECT_EQ(back_buffer_rgb(sx[0] - 4, 240), 0u) << h;
    EXPECT_EQ(back_buffer_rgb(320, sy[1] + 4), 0u) << h;
  }
}
