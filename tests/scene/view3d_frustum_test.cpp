// The 3D view's frustum, visibility tests, occluders and user clip planes.
// The default camera looks along +X from (-100, 0, 0): near plane at x =
// -99, far plane at x = 8093; screen right is world -Y, up is world +Z.
#include <cmath>
#include <numbers>

#include "scene_device.h"

using namespace scenetest;

namespace {

constexpr float kView3dFrustumPi = std::numbers::pi_v<float>;

BoundBox box_around(float x, float y, float z, float half) {
  BoundBox b;
  b.min = Vector3(x - half, y - half, z - half);
  b.max = Vector3(x + half, y + half, z + half);
  return b;
}

// A quad in the plane x = at, over y and z in [y0, y1] x [z0, z1].
void quad_across(Occluder& o, float at, float y0, float y1, float z0, float z1) {
  o.corners[0] = Vector3(at, y0, z0);
  o.corners[1] = Vector3(at, y1, z0);
  o.corners[2] = Vector3(at, y1, z1);
  o.corners[3] = Vector3(at, y0, z1);
}

}  // namespace

TEST_F(ViewTest, FrustumCornersAndPlanes) {
  D3DVECTOR c;
  ASSERT_TRUE(view.get_frustum_corner(0, &c));  // near, left, top
  EXPECT_NEAR(c.x, -99, 1e-3);
  EXPECT_GT(c.y, 0);
  EXPECT_GT(c.z, 0);
  ASSERT_TRUE(view.get_frustum_corner(6, &c));  // far, right, bottom
  EXPECT_NEAR(c.x, 8093, 1e-1);
  EXPECT_LT(c.y, 0);
  EXPECT_LT(c.z, 0);
  EXPECT_FALSE(view.get_frustum_corner(8, &c));
  PlaneEq p;
  ASSERT_TRUE(view.get_frustum_plane(0, &p));
  EXPECT_NEAR(p.a, 1, 1e-5);  // the near plane faces into the frustum
  EXPECT_NEAR(plane_dot_coord(p, Vector3(0, 0, 0)), 99, 1e-3);
  EXPECT_FALSE(view.get_frustum_plane(6, &p));
  // Every plane has the target on its inside.
  for (int i = 0; i < 6; ++i) EXPECT_GT(plane_dot_coord(view.frustum_planes[i], Vector3(0, 0, 0)), 0) << i;
  EXPECT_NEAR(view.frustum_box.min.x, -99, 1e-3);
}

TEST_F(ViewTest, SphereTests) {
  struct Case {
    Vector3 centre;
    float radius;
    i32 result;
  };
  for (const Case& c : {
           Case{{0, 0, 0}, 10, View3D::kInside},
           Case{{-98.5f, 0, 0}, 1, View3D::kCrossing},   // touches the near plane from inside
           Case{{-99.5f, 0, 0}, 1, View3D::kCrossing},   // reaches in from behind it
           Case{{-150, 0, 0}, 1, View3D::kOutside},      // wholly behind the near plane
           Case{{1000, -1000, 0}, 1, View3D::kOutside},  // behind one side plane only
           Case{{9000, 0, 0}, 100, View3D::kOutside},    // beyond the far plane
           Case{{8093, 0, 0}, 10, View3D::kCrossing},
       }) {
    EXPECT_EQ(view.test_sphere(c.centre, c.radius), c.result) << c.centre.x << " " << c.centre.y;
  }
  // The margin widens the sphere.
  EXPECT_EQ(view.test_sphere_margin(BoundSphere{{-101, 0, 0}, 1}, 0), View3D::kOutside);
  EXPECT_EQ(view.test_sphere_margin(BoundSphere{{-101, 0, 0}, 1}, 2), View3D::kCrossing);
  // Extra planes come first and cull alike.
  view.add_clip_plane(PlaneEq(1, 0, 0, -500));
  EXPECT_EQ(view.test_sphere(Vector3(100, 0, 0), 1), View3D::kOutside);
  EXPECT_EQ(view.test_sphere(Vector3(500, 0, 0), 1), View3D::kCrossing);
  EXPECT_EQ(view.test_sphere(Vector3(600, 0, 0), 1), View3D::kInside);
}

TEST_F(ViewTest, BoxTests) {
  EXPECT_EQ(view.test_box(box_around(0, 0, 0, 5)), View3D::kInside);
  EXPECT_EQ(view.test_box(box_around(-99, 0, 0, 1)), View3D::kCrossing);
  EXPECT_EQ(view.test_box(box_around(1000, -1000, 0, 5)), View3D::kOutside);
  // Just in front of the eye, before the near plane: only the test without
  // the near plane and the frustum box keeps it.
  EXPECT_EQ(view.test_box(box_around(-99.5f, 0, 0, 0.01f)), View3D::kOutside);
  EXPECT_EQ(view.test_box_no_near(box_around(-99.5f, 0, 0, 0.01f)), View3D::kInside);

  // Turned 45 degrees the far face is diagonal, and the frustum box reaches
  // beyond it: a box there overlaps the frustum box but is behind the far
  // plane.
  Camera3D c;
  c.h_dir = kView3dFrustumPi / 4;
  view.set_camera(&c);
  const BoundBox far_box = box_around(8000, 8000, 0, 5);
  view.update_matrices();
  EXPECT_TRUE(far_box.intersects(view.frustum_box));
  EXPECT_EQ(view.test_box(far_box), View3D::kOutside);
  EXPECT_EQ(view.test_box_no_near(far_box), View3D::kOutside);
}

TEST_F(ViewTest, ExtraPlanesStopAtSix) {
  for (int i = 0; i < 7; ++i) view.add_clip_plane(PlaneEq(0, 0, 1, float(i)));
  EXPECT_EQ(view.clip_plane_count(), 6);
  PlaneEq p;
  ASSERT_TRUE(view.get_clip_plane(5, &p));
  EXPECT_EQ(p.d, 5.0f);
  EXPECT_FALSE(view.get_clip_plane(6, &p));
  view.clear_clip_planes();
  EXPECT_EQ(view.clip_plane_count(), 0);
}

TEST_F(ViewTest, NearDistanceTestAndOutsideDistance) {
  view.near_test_distance = 10;
  EXPECT_TRUE(view.sphere_near_test(BoundSphere{{-94, 0, 0}, 1}));   // 5 - 1 below 10
  EXPECT_FALSE(view.sphere_near_test(BoundSphere{{-49, 0, 0}, 9}));  // 50 - 9
  EXPECT_TRUE(view.sphere_near_test(BoundSphere{{-49, 0, 0}, 41}));
  // The box's sphere: its centre and half its diagonal.
  EXPECT_TRUE(view.box_near_test(box_around(-80, 0, 0, 6)));   // 19 - 10.4
  EXPECT_FALSE(view.box_near_test(box_around(-70, 0, 0, 5)));  // 29 - 8.7
  EXPECT_NEAR(view.frustum_depth(Vector3(0, 7, 3)), 99, 1e-3);
  EXPECT_EQ(view.outside_distance(0, 0, 0), 0.0f);
  EXPECT_NEAR(view.outside_distance(-109, 0, 0), 10, 1e-3);
}

TEST_F(ViewTest, OccluderRelevance) {
  Occluder o{};
  quad_across(o, 500, -50, 50, -50, 50);
  EXPECT_TRUE(view.occluder_in_view(4, o.corners));
  quad_across(o, -500, -50, 50, -50, 50);  // behind the camera
  EXPECT_FALSE(view.occluder_in_view(4, o.corners));
  // A floor far below whose plane misses the frustum.
  o.corners[0] = Vector3(0, 0, -90000), o.corners[1] = Vector3(100, 0, -90000);
  o.corners[2] = Vector3(100, 100, -90000), o.corners[3] = Vector3(0, 100, -90000);
  EXPECT_FALSE(view.occluder_in_view(4, o.corners));
  EXPECT_FALSE(view.occluder_in_view(2, o.corners));
}

TEST_F(ViewTest, OccluderPlanesHideWhatIsBehindTheQuad) {
  const i32 i = scene.add_occluder();
  Occluder& o = *scene.get_occluder(i);
  quad_across(o, 500, -50, 50, -50, 50);
  ASSERT_TRUE(view.build_occluder_planes(o));
  EXPECT_EQ(o.plane_count, 5);  // every edge cuts the frustum
  scene.active_occluders = 1;
  EXPECT_TRUE(view.sphere_occluded(BoundSphere{{1000, 0, 0}, 5}, 0));
  EXPECT_FALSE(view.sphere_occluded(BoundSphere{{1000, 0, 0}, 5}, 200));  // the margin makes it peek out
  EXPECT_FALSE(view.sphere_occluded(BoundSphere{{1000, 0, 300}, 5}, 0));
  EXPECT_FALSE(view.sphere_occluded(BoundSphere{{300, 0, 0}, 5}, 0));  // in front of the quad
  EXPECT_TRUE(view.box_occluded(box_around(1000, 0, 0, 10)));
  EXPECT_FALSE(view.box_occluded(box_around(1000, 90, 0, 10)));

  // The winding of the corners does not matter.
  Occluder turned = o;
  std::swap(turned.corners[1], turned.corners[3]);
  ASSERT_TRUE(view.build_occluder_planes(turned));
  EXPECT_EQ(turned.plane_count, 5);
  for (int k = 0; k < 5; ++k) {
    EXPECT_NEAR(plane_dot_coord(turned.planes[0], Vector3(1000, 0, 0)),
                plane_dot_coord(o.planes[0], Vector3(1000, 0, 0)), 1e-2);
  }

  // Inactive occluders, a view without scene and a record never built hide nothing.
  scene.active_occluders = 0;
  EXPECT_FALSE(view.sphere_occluded(BoundSphere{{1000, 0, 0}, 5}, 0));
  scene.active_occluders = 1;
  o.plane_count = 0;
  EXPECT_FALSE(view.sphere_occluded(BoundSphere{{1000, 0, 0}, 5}, 0));
  EXPECT_FALSE(view.box_occluded(box_around(1000, 0, 0, 10)));
  view.set_scene(nullptr);
  EXPECT_FALSE(view.sphere_occluded(BoundSphere{{1000, 0, 0}, 5}, 0));
}

TEST_F(ViewTest, OccluderEdgesThatCullNothingAreLeftOut) {
  Occluder o{};
  // A wall reaching far down and to both sides: only its top edge can cut
  // anything off.
  quad_across(o, 500, -5000, 5000, -5000, 0);
  ASSERT_TRUE(view.build_occluder_planes(o));
  EXPECT_EQ(o.plane_count, 2);
  EXPECT_LT(o.planes[1].c, -0.5f);  // the top edge's plane: what lies below it is hidden
}

TEST_F(ViewTest, OccluderSeenFromCloseByOrFromItsPlane) {
  // The eye in the quad's plane: unusable.
  Occluder o{};
  o.corners[0] = Vector3(0, -100, 0), o.corners[1] = Vector3(1000, -100, 0);
  o.corners[2] = Vector3(1000, 100, 0), o.corners[3] = Vector3(0, 100, 0);
  EXPECT_FALSE(view.build_occluder_planes(o));

  // A floor 0.5 below the eye: the edge planes are built from one unit
  // further back, 1.5 above the floor. Both windings alike.
  for (bool reversed : {false, true}) {
    for (int k = 0; k < 4; ++k) o.corners[k].z = -0.5f;
    if (reversed) std::swap(o.corners[1], o.corners[3]);
    ASSERT_TRUE(view.build_occluder_planes(o)) << reversed;
    EXPECT_NEAR(plane_dot_coord(o.planes[0], view.eye), -0.5f, 1e-4);
    ASSERT_GT(o.plane_count, 1);
    for (int k = 1; k < o.plane_count; ++k)
      EXPECT_NEAR(plane_dot_coord(o.planes[k], Vector3(-100, 0, 1)), 0, 1e-3) << reversed << k;
  }
  // Five below: the edge planes go through the eye itself, whatever the winding.
  for (bool reversed : {false, true}) {
    for (int k = 0; k < 4; ++k) o.corners[k].z = -5;
    if (reversed) std::swap(o.corners[1], o.corners[3]);
    ASSERT_TRUE(view.build_occluder_planes(o));
    ASSERT_GT(o.plane_count, 1);
    for (int k = 1; k < o.plane_count; ++k)
      EXPECT_NEAR(plane_dot_coord(o.planes[k], view.eye), 0, 1e-3) << reversed << k;
  }
}

TEST_F(ViewTest, UserClipPlanesFollowTheVertexProcessing) {
  view.clip_to_frustum(1);
  EXPECT_EQ(view.user_plane_mask, 0x3Fu);
  view.upload_user_clip_planes();  // not armed: nothing
  EXPECT_EQ(count_sets(dev, D3DRS_CLIPPLANEENABLE), 0u);

  view.arm_user_clip_planes();
  EXPECT_EQ(view.user_plane_state, View3D::kUserPlanesArmed);
  float plane[4];
  sys3d.used_vertex_shader = 1;
  view.upload_user_clip_planes();
  EXPECT_EQ(view.user_plane_state, 0x10002u);
  EXPECT_EQ(dev->last_render_state(D3DRS_CLIPPLANEENABLE), 0x3Fu);
  ASSERT_EQ(dev->GetClipPlane(1, plane), D3D_OK);
  EXPECT_EQ(plane[0], -0.99999f);
  EXPECT_EQ(plane[3], 1.0f);
  // The same form again sends nothing.
  const float marker[4] = {7, 7, 7, 7};
  dev->SetClipPlane(1, marker);
  view.upload_user_clip_planes();
  ASSERT_EQ(dev->GetClipPlane(1, plane), D3D_OK);
  EXPECT_EQ(plane[0], 7.0f);

  // A fixed-function draw takes the world planes.
  sys3d.used_vertex_shader = 0;
  view.upload_user_clip_planes();
  EXPECT_EQ(view.user_plane_state, 0x10001u);
  ASSERT_EQ(dev->GetClipPlane(1, plane), D3D_OK);
  EXPECT_EQ(plane[0], view.frustum_planes[1].a);
  EXPECT_EQ(plane[3], view.frustum_planes[1].d);

  view.disable_user_clip_planes();
  EXPECT_EQ(view.user_plane_state, 0u);
  EXPECT_EQ(dev->last_render_state(D3DRS_CLIPPLANEENABLE), 0u);

  // Disabling one plane takes its bit out; indices outside 0 .. 5 are ignored.
  view.set_user_clip_plane(2, 0, PlaneEq(), PlaneEq());
  view.set_user_clip_plane(6, 1, PlaneEq(), PlaneEq());
  view.set_user_clip_plane(-1, 1, PlaneEq(), PlaneEq());
  EXPECT_EQ(view.user_plane_mask, 0x3Bu);
}

TEST_F(ViewTest, NoClipPlanesWithoutDeviceSupport) {
  const i32 saved = sys3d.clip_planes;
  sys3d.clip_planes = 0;
  view.clip_to_frustum(1);
  view.arm_user_clip_planes();
  EXPECT_EQ(view.user_plane_state, 0u);
  view.upload_user_clip_planes();
  view.disable_user_clip_planes();
  EXPECT_EQ(count_sets(dev, D3DRS_CLIPPLANEENABLE), 0u);
  sys3d.clip_planes = saved;
}

TEST(SceneOccludersTest, RemovingAnActiveOccluderLowersTheActiveCount) {
  Scene s;
  for (int i = 0; i < 10; ++i) EXPECT_EQ(s.add_occluder(), i);
  EXPECT_EQ(s.occluder_capacity, 16);
  s.get_occluder(3)->plane_count = 4;
  s.active_occluders = 5;
  s.remove_occluder(1);
  EXPECT_EQ(s.get_occluder_count(), 4);
  EXPECT_EQ(s.get_occluder_total(), 9);
  EXPECT_EQ(s.get_occluder(2)->plane_count, 4);
  s.remove_occluder(7);
  EXPECT_EQ(s.get_occluder_count(), 4);
  s.remove_occluder(9);  // outside: nothing
  EXPECT_EQ(s.get_occluder_total(), 8);
  EXPECT_EQ(s.get_occluder(8), nullptr);
  EXPECT_EQ(s.get_occluder(-1), nullptr);
}
