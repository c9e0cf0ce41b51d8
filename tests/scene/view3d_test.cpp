// The 3D view: defaults, settings, camera, matrices and conversions.
#include <cmath>
#include <limits>
#include <numbers>

#include "gfx/shared_colors.h"
#include "gfx/transform_node.h"
#include "platform/math/mtk.h"
#include "scene/fog_state.h"
#include "scene_device.h"

using namespace scenetest;

namespace {

// These tests change a View3D through its setters and then check the matrices, frustum values and
// answers it derives from them. Setters such as set_projection and set_viewport only mark the view
// dirty; update_matrices does the recomputing and returns true when it did. It returns false for a
// clean view, while rendering is nonzero and for an empty viewport, and in the last two cases the
// dirty flag stays set. The ViewTest cases share a fixture view that starts out ready, with a
// scene and a 640 x 480 viewport. The rest cover camera movement and bounds, the adaptive draw
// distance and the shadow hook.
constexpr float kView3dPi = std::numbers::pi_v<float>;

// x, y and z are the target, not the eye, which sits dist behind it along the viewing direction:
// target (10, 20, 5) with both angles 0 and dist 100 puts the eye at (-90, 20, 5). Angles are in
// radians. Type, roll, field and ortho_scale keep their defaults.
Camera3D camera_at(float x, float y, float z, float h, float v, float dist) {
  Camera3D c;
  c.x = x, c.y = y, c.z = z;
  c.h_dir = h, c.v_dir = v, c.dist = dist;
  return c;
}

}  // namespace

TEST_F(ViewTest, NewViewHasTheDefaults) {
  // A separate view is needed here because the fixture's view already has a scene and surfaces,
  // which would make is_ready() true.
  View3D v;
  v.init();
  EXPECT_EQ(v.near, 1.0f);
  EXPECT_EQ(v.far_perspective, 8193.0f);
  EXPECT_EQ(v.far_orthographic, 16385.0f);
  EXPECT_EQ(v.far, 8193.0f);
  EXPECT_EQ(v.fog_start, 0.0f);
  EXPECT_EQ(v.fog_end, 10000.0f);
  EXPECT_EQ(v.fog_density, 0.005f);
  EXPECT_EQ(v.clear_colour_flag, 1);
  EXPECT_EQ(v.clear_depth_flag, 1);
  EXPECT_EQ(v.clear_colour, default_material_color);
  EXPECT_EQ(v.fog_colour, v.clear_colour);
  EXPECT_EQ(v.shadow_map_size, 1024);
  EXPECT_EQ(v.depth_texture_shadows, 1);
  EXPECT_EQ(v.adaptive_max, 65536.0f);
  EXPECT_EQ(v.camera.dist, 100.0f);
  EXPECT_EQ(v.camera.field, 1.0f);
  EXPECT_EQ(v.camera.ortho_scale, 1.0f);
  // Differs from camera.dist until the first update, after which previous_camera holds the
  // distance the matrices were built with.
  EXPECT_EQ(v.previous_camera.dist, 0.0f);
  EXPECT_EQ(v.dirty, 1);
  EXPECT_NE(v.camera_node, nullptr);
  ASSERT_NE(v.fog, nullptr);
  EXPECT_EQ(v.fog->ramp_width, 128);
  EXPECT_EQ(v.lod_mode, 0);
  EXPECT_EQ(v.second_pass_planes, 0);
  EXPECT_FALSE(v.is_ready());  // no scene, no surfaces
  v.set_clear(0, 1, 0x10203040u);
  EXPECT_EQ(v.clear_colour_flag, 0);
  EXPECT_EQ(v.clear_colour, 0x10203040u);
  // A second init starts over without leaking what the first made.
  v.set_projection(3, 4, 5);
  v.init();
  EXPECT_EQ(v.near, 1.0f);
}

TEST_F(DeviceTest, InitMakesTheShadowMapDepthSurfaceAndAWhiteMaterial) {
  // The depth surface belongs to the shared sys3d, so one left by an earlier view would satisfy
  // the checks below even if this init made nothing.
  sys3d.release_shadow_map_depth_buffer();
  View3D v;
  v.init();
  EXPECT_NE(sys3d.shadow_map_depth, nullptr);
  EXPECT_EQ(sys3d.shadow_map_depth_width, 1024u);
  EXPECT_EQ(sys3d.shadow_map_depth_height, 1024u);
  D3DMATERIAL9 m{};
  ASSERT_EQ(dev->GetMaterial(&m), D3D_OK);
  EXPECT_EQ(m.Diffuse.r, 1.0f);
  EXPECT_EQ(m.Ambient.a, 1.0f);
  EXPECT_EQ(m.Specular.r, 0.0f);
  EXPECT_EQ(m.Emissive.g, 0.0f);
}

TEST_F(ViewTest, FeatureWord) {
  struct Case {
    i32 fog_mode, fog_on, reflections;
    u8 hdr;
    u32 filter_bits, word;
  };
  // The word is an OR of independent parts. A fog mode of 2 or 8 adds its own value, but only with
  // fog on: the first two cases differ just in fog_on, and 0x8022 drops to 0x8020. Reflections and
  // HDR together add 0x8020; no case separates them. The filter bits pass through unchanged.
  for (const Case& c : {Case{2, 1, 1, 1, 0, 0x8022}, Case{2, 0, 1, 1, 0, 0x8020}, Case{8, 1, 0, 0, 0, 0x8},
                        Case{0, 0, 0, 0, 0x20000, 0x20000}, Case{2, 1, 0, 0, 0, 0x2}}) {
    view.set_fog_mode(c.fog_mode);
    view.enable_fog(c.fog_on);
    view.enable_reflections(c.reflections);
    view.set_hdr_flag(c.hdr);
    view.filter_feature_bits = c.filter_bits;
    EXPECT_EQ(view.feature_flags(), c.word) << c.fog_mode << " " << c.fog_on;
  }
}

TEST_F(ViewTest, SetProjectionIgnoresValuesThatAreNotPositive) {
  view.update_matrices();
  ASSERT_EQ(view.dirty, 0);
  // Each argument is judged on its own and a bad one leaves its old value. NaN is covered because
  // any ordered comparison with it is false, so it cannot pass as positive. The view becomes dirty
  // even though nothing was accepted.
  view.set_projection(0, -5, std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(view.near, 1.0f);
  EXPECT_EQ(view.far_perspective, 8193.0f);
  EXPECT_EQ(view.far_orthographic, 16385.0f);
  EXPECT_EQ(view.dirty, 1);
  view.set_projection(2, 3, 4);
  EXPECT_EQ(view.near, 2.0f);
  EXPECT_EQ(view.far_perspective, 3.0f);
  EXPECT_EQ(view.far_orthographic, 4.0f);
}

TEST_F(ViewTest, SetViewportWithNullSurfacesKeepsThem) {
  view.update_matrices();
  // The last two arguments are the inclusive right and bottom pixel, so the width is 639 - 0 + 1 =
  // 640.
  view.set_viewport(nullptr, nullptr, 0, 0, 639, 479);
  EXPECT_EQ(view.colour_surface, &colour);
  EXPECT_EQ(view.depth_surface, &depth);
  EXPECT_EQ(view.width, 640);
  EXPECT_EQ(view.height, 480);
  EXPECT_EQ(view.dirty, 1);
  view.update_matrices();
  EXPECT_EQ(view.viewport.Width, 640u);
  EXPECT_EQ(view.viewport.MaxZ, 1.0f);
}

TEST_F(ViewTest, ScreenAndViewportConversions) {
  // 100 x 100 pixels: screen x 10 to 109 maps to viewport x 0 to 99, so 110 would give 100, which
  // equals the width and is refused.
  view.set_viewport(nullptr, nullptr, 10, 20, 109, 119);
  i32 vx, vy, x, y;
  EXPECT_TRUE(view.screen_to_viewport(109, 119, &vx, &vy));  // corners are inclusive
  EXPECT_EQ(vx, 99);
  EXPECT_EQ(vy, 99);
  EXPECT_TRUE(view.screen_to_viewport(10, 20, &vx, &vy));
  EXPECT_FALSE(view.screen_to_viewport(110, 50, &vx, &vy));
  EXPECT_FALSE(view.screen_to_viewport(50, 19, &vx, &vy));
  EXPECT_TRUE(view.viewport_to_screen(99, 0, &x, &y));
  EXPECT_EQ(x, 109);
  EXPECT_EQ(y, 20);
  EXPECT_FALSE(view.viewport_to_screen(100, 0, &x, &y));  // vx = width
  EXPECT_FALSE(view.viewport_to_screen(0, -1, &x, &y));
}

TEST_F(ViewTest, ViewAndCameraMatrices) {
  const Camera3D c = camera_at(10, 20, 5, 0, 0, 100);
  view.set_camera(&c);
  Camera3D got;
  view.get_camera(&got);
  EXPECT_EQ(got, c);
  ASSERT_TRUE(view.update_matrices());
  // Looking along +X from 100 units behind the target.
  EXPECT_NEAR(view.eye.x, -90, 1e-3);
  EXPECT_NEAR(view.eye.y, 20, 1e-3);
  EXPECT_NEAR(view.eye.z, 5, 1e-3);
  Matrix4 product;
  // A product equal to the identity shows that the two matrices are inverses; the device pair
  // below is held to the same rule.
  matrix_multiply(product, view.view_matrix, view.get_camera_world_matrix());
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(product.m[r][k], r == k ? 1 : 0, 1e-5);
  matrix_multiply(product, view.d3d_camera, view.d3d_view);
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(product.m[r][k], r == k ? 1 : 0, 1e-5);
  // The device camera is the camera with its down axis turned up.
  EXPECT_EQ(view.d3d_camera._22, -view.get_camera_world_matrix()._22);
  EXPECT_EQ(view.d3d_camera._23, -view.get_camera_world_matrix()._23);
  // 45-degree vertical field: the projection's y scale is 1 / tan(22.5 degrees).
  EXPECT_NEAR(view.projection._22, 1 / std::tan(kView3dPi / 8), 1e-4);
  // The field is vertical, so the x scale follows from the aspect ratio: 480 / 640 = 0.75 of the y
  // scale.
  EXPECT_NEAR(view.projection._11, view.projection._22 * 480 / 640, 1e-4);
  EXPECT_EQ(view.d3d_projection, view.projection);
  // A clean view is not recomputed.
  EXPECT_FALSE(view.update_matrices());
  EXPECT_EQ(view.previous_camera.dist, 100.0f);
}

TEST_F(ViewTest, ProjectingPoints) {
  const Camera3D c = camera_at(0, 0, 0, 0, 0, 100);
  view.set_camera(&c);
  i32 vx = -1, vy = -1;
  float depth = -1;
  // No update_matrices call comes between set_camera and this, so project_point has to work from
  // the new camera by itself.
  ASSERT_TRUE(view.project_point(Vector3(0, 0, 0), &vx, &vy, &depth));
  EXPECT_NEAR(vx, 320, 1);
  EXPECT_NEAR(vy, 240, 1);
  EXPECT_GT(depth, 0);
  EXPECT_LT(depth, 1);
  // Screen right is world -Y, down the image is world -Z.
  ASSERT_TRUE(view.project_point(Vector3(0, -10, -10), &vx, &vy, nullptr));
  EXPECT_GT(vx, 320);
  EXPECT_GT(vy, 240);
  // Behind the far plane: refused though the pixel is the centre.
  EXPECT_FALSE(view.project_point(Vector3(9000, 0, 0), &vx, &vy, &depth));
  EXPECT_NEAR(vx, 320, 1);
  EXPECT_GE(depth, 1.0f);
  // Off to the side: a pixel outside the viewport.
  EXPECT_FALSE(view.project_point(Vector3(0, -1000, 0), &vx, &vy, nullptr));
  // The eye itself has no pixel (no finite coordinates to convert).
  EXPECT_FALSE(view.project_point(view.eye, &vx, &vy, nullptr));
}

TEST_F(ViewTest, UnprojectedRayProjectsBackToItsPixel) {
  for (i32 type : {Camera3D::kPerspective, Camera3D::kOrthographic}) {
    Camera3D c = camera_at(5, -7, 3, 0.7f, 0.4f, 250);
    c.type = type;
    view.set_camera(&c);
    // Two points: the one on the near plane in elements 0 to 2, one deeper along the same pixel's
    // ray in 3 to 5. The function returns the buffer it was given.
    float ray[6];
    EXPECT_EQ(view.unproject_point(100, 50, ray), ray);
    for (float t : {0.0f, 0.01f, 0.2f}) {
      const Vector3 p(ray[0] + t * (ray[3] - ray[0]), ray[1] + t * (ray[4] - ray[1]), ray[2] + t * (ray[5] - ray[2]));
      i32 vx, vy;
      float depth;
      // The result is not checked, since the point at t = 0 lies right on the near plane, where
      // rounding can tip it either way. Only the pixel matters here.
      view.project_point(p, &vx, &vy, &depth);
      EXPECT_NEAR(vx, 100, 1) << type << " " << t;
      EXPECT_NEAR(vy, 50, 1) << type << " " << t;
    }
    // The near point lies on the near plane.
    EXPECT_NEAR(view.frustum_depth(Vector3(ray[0], ray[1], ray[2])), 0, 1e-2);
  }
}

TEST_F(ViewTest, CameraTypeChoosesTheFarDistance) {
  Camera3D c;
  c.type = Camera3D::kOrthographic;
  view.set_camera(&c);
  view.update_matrices();
  EXPECT_EQ(view.far, 16385.0f);
  // Element _34 decides what w becomes: 0 leaves it independent of depth, as a parallel projection
  // needs, while 1 copies the view depth into it for the perspective divide.
  EXPECT_EQ(view.projection._34, 0.0f);
  // Other types are projected as perspective ones.
  c.type = 7;
  view.set_camera(&c);
  view.update_matrices();
  EXPECT_EQ(view.far, 8193.0f);
  EXPECT_EQ(view.projection._34, 1.0f);
}

TEST_F(ViewTest, MatricesStayFrozenWhileRendering) {
  view.update_matrices();
  const Matrix4 before = view.view_matrix;
  const Camera3D c = camera_at(50, 0, 0, 1, 0, 10);
  view.set_camera(&c);
  view.rendering = 1;
  EXPECT_FALSE(view.update_matrices());
  // The refused update must leave the flag set; otherwise the camera change would be lost once
  // rendering ends.
  EXPECT_EQ(view.dirty, 1);
  EXPECT_EQ(view.get_view_matrix(), before);
  view.rendering = 0;
  EXPECT_TRUE(view.update_matrices());
  EXPECT_NE(view.view_matrix, before);
}

TEST_F(ViewTest, MovingTheCameraNodesParentInvalidatesTheView) {
  TransformNode parent;
  view.camera_node->set_parent(&parent);
  view.update_matrices();
  const Vector3 eye = view.eye;
  parent.local._41 = 30;
  // Writing to local directly notifies nobody, so the node has to be invalidated by hand before
  // the view can notice the move. No setter of the view is called here.
  parent.invalidate();
  EXPECT_TRUE(view.update_matrices());
  EXPECT_NEAR(view.eye.x, eye.x + 30, 1e-4);
  EXPECT_FALSE(view.update_matrices());
  // The parent is a local that is destroyed before the fixture's view, so the camera node must let
  // go of it first.
  view.camera_node->detach();
}

TEST_F(ViewTest, ReadinessNeedsAViewportInsideTheSurface) {
  EXPECT_TRUE(view.is_ready());
  EXPECT_TRUE(view.has_surfaces());
  view.set_scene(nullptr);
  EXPECT_FALSE(view.is_ready());
  view.set_scene(&scene);
  view.set_viewport(nullptr, nullptr, 0, 0, 640, 479);  // one past the right edge
  EXPECT_FALSE(view.is_ready());
  view.set_viewport(nullptr, nullptr, -1, 0, 100, 100);
  EXPECT_FALSE(view.is_ready());
  // An empty viewport is never ready and leaves the matrices alone.
  view.set_viewport(nullptr, nullptr, 0, 0, 639, 479);
  view.update_matrices();
  const Matrix4 before = view.projection;
  // The right edge lies left of the left edge: 9 - 10 + 1 gives a width of 0.
  view.set_viewport(nullptr, nullptr, 10, 10, 9, 100);
  EXPECT_FALSE(view.is_ready());
  EXPECT_FALSE(view.update_matrices());
  EXPECT_EQ(view.projection, before);
  EXPECT_EQ(view.dirty, 1);
}

TEST_F(ViewTest, DeinitLetsGoOfTheSceneAndTheSurfaces) {
  ASSERT_TRUE(view.is_ready());
  view.deinit();
  EXPECT_EQ(view.scene, nullptr);
  EXPECT_EQ(view.colour_surface, nullptr);
  EXPECT_EQ(view.depth_surface, nullptr);
  // Set up again, it draws only once given a scene and surfaces anew.
  view.init();
  Camera3D c = camera_at(0, 0, 0, 0, 0, 100);
  view.set_camera(&c);
  EXPECT_FALSE(view.is_ready());
  view.set_viewport(&colour, &depth, 0, 0, 639, 479);
  view.set_scene(&scene);
  EXPECT_TRUE(view.is_ready());
}

TEST(Camera3DTest, MoveIsRelativeToTheHeading) {
  struct Case {
    float h, dx, dy, x, y;
  };
  // With h_dir 0 the camera looks along +X: dx goes to world -Y, dy to -X.
  for (const Case& c : {Case{0, 1, 0, 0, -1}, Case{0, 0, 1, -1, 0}, Case{kView3dPi / 2, 1, 0, 1, 0},
                        Case{kView3dPi / 2, 0, 1, 0, -1}, Case{kView3dPi, 2, 3, 3, 2}}) {
    Camera3D cam;
    cam.h_dir = c.h;
    cam.move(c.dx, c.dy);
    EXPECT_NEAR(cam.x, c.x, 1e-5) << c.h << " " << c.dx << " " << c.dy;
    EXPECT_NEAR(cam.y, c.y, 1e-5) << c.h << " " << c.dx << " " << c.dy;
  }
}

TEST_F(ViewTest, CheckCameraAgainstTheBounds) {
  // The minimum x and y come first, then the maximum x and y, then the z range.
  view.set_camera_bounds(-10, -20, 10, 20, 0, 50);
  EXPECT_EQ(view.camera_bounds[3], 20.0f);
  struct Case {
    i32 type;
    float x, z, v, roll;
    i32 clamp, result;
    float x_after;
  };
  // The limits for v_dir, in either direction, and for roll. The cases scale them slightly below
  // and above, so that 90.01 degrees of tilt passes and 90.19 does not.
  const float tilt = 90.1f * kView3dPi / 180, roll = 0.1f * kView3dPi / 180;
  // Result 1 accepts the camera as it is, 0 refuses it and 2 accepts it after moving it into the
  // bounds. With clamp set, x = 15 becomes 10 and x = -15 becomes -10; without it the camera is
  // refused and left unchanged. Type 2 is refused even with clamp set.
  for (const Case& c : {Case{0, 5, 10, 0, 0, 0, 1, 5}, Case{1, 5, 10, 0, 0, 0, 1, 5}, Case{2, 5, 10, 0, 0, 1, 0, 5},
                        Case{0, 15, 10, 0, 0, 0, 0, 15}, Case{0, 15, 10, 0, 0, 1, 2, 10},
                        Case{0, -15, 60, 0, 0, 1, 2, -10}, Case{0, 5, 10, tilt * 0.999f, 0, 0, 1, 5},
                        Case{0, 5, 10, tilt * 1.001f, 0, 0, 0, 5}, Case{0, 5, 10, -tilt * 1.001f, 0, 0, 0, 5},
                        Case{0, 5, 10, 0, roll * 0.99f, 0, 1, 5}, Case{0, 5, 10, 0, roll * 1.01f, 0, 0, 5}}) {
    Camera3D cam;
    cam.type = c.type, cam.x = c.x, cam.z = c.z, cam.v_dir = c.v, cam.roll = c.roll;
    EXPECT_EQ(view.check_camera(&cam, c.clamp), c.result) << c.type << " " << c.x << " " << c.v << " " << c.roll;
    EXPECT_EQ(cam.x, c.x_after);
  }
}

TEST_F(ViewTest, AdaptiveDrawDistance) {
  view.adapt_draw_distance();
  EXPECT_EQ(view.adaptive_distance, 0.0f);  // switched off
  view.adaptive_enabled = 1;
  view.adaptive_max = 1000;
  view.adapt_draw_distance();
  // The first enabled call takes the distance from 0 straight to the maximum.
  EXPECT_EQ(view.adaptive_distance, 1000.0f);
  view.draw_count = 5, view.draw_target = 3;
  // With 5 draws against a target of 3 the distance shrinks on repeated calls, and it ends at 10
  // rather than reaching 0.
  for (int i = 0; i < 20; ++i) view.adapt_draw_distance();
  EXPECT_EQ(view.adaptive_distance, 10.0f);
  view.draw_count = 1;
  view.adapt_draw_distance();
  // Below the target the distance grows again, by 100 in this call: 10 + 100 = 110.
  EXPECT_EQ(view.adaptive_distance, 110.0f);
  view.reset_draw_count();
  EXPECT_EQ(view.draw_count, 0);
}

TEST_F(ViewTest, ShadowsEnabledAsksTheHook) {
  EXPECT_TRUE(view.shadows_enabled());
  // The hook's answer decides the result: returning 0 turns shadows off for a view that had them
  // on.
  view.set_shadows_enabled_hook([](View3D*) -> u8 { return 0; });
  EXPECT_FALSE(view.shadows_enabled());
}
