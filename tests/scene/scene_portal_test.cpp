// Portals: corner order, linking, seeing through, the clip planes handed on,
// and the portal walk over a row of rooms.
#include <cmath>
#include <vector>

#include "scene/scene_portal.h"
#include "scene/scene_sector.h"
#include "scene_device.h"

using namespace scenetest;

namespace {

// A door in the wall x = wall between two rooms: 20 wide, 20 high, centred
// on y = 0, z = 10.
ScenePortal* door(float wall) {
  auto* p = new ScenePortal;
  p->set_corners(Vector3(wall, -10, 0), Vector3(wall, 10, 0), Vector3(wall, 10, 20), Vector3(wall, -10, 20));
  return p;
}

class PortalTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    world.init();
    view.set_scene(&world);
    view.portal_walk = 1;
  }
  void TearDown() override {
    world.deinit();
    ViewTest::TearDown();
  }
  // Rooms along x: room i spans x from 100 i to 100 (i + 1).
  SceneSector* room(int i) {
    SceneSector* s = world.add_sector();
    const float b[6] = {100.0f * float(i), -100, 0, 100.0f * float(i + 1), 100, 50};
    s->init(b);
    return s;
  }
  // The eye at (x, 0, 10) looking along +X (or -X).
  void eye_at(float x, bool west = false) {
    Camera3D c;
    c.x = x + (west ? -50 : 50), c.y = 0, c.z = 10, c.h_dir = west ? 3.14159265f : 0, c.v_dir = 0, c.dist = 50;
    view.set_camera(&c);
    view.update_matrices();
  }
  std::vector<SceneSector*> visible() {
    std::vector<SceneSector*> out;
    for (i32 i = 0; i < world.get_visible_sector_count(); ++i) out.push_back(world.get_visible_sector(i));
    return out;
  }

  Scene world;
};

}  // namespace

TEST(PortalCornersTest, BowTiesAreStraightened) {
  // The square (0,0) (1,0) (1,1) (0,1) in the y-z plane at x = 5, given in
  // a proper order and in both crossed orders.
  const Vector3 a(5, 0, 0), b(5, 1, 0), c(5, 1, 1), d(5, 0, 1);
  struct Case {
    const char* name;
    Vector3 in[4];
  };
  const Case cases[] = {{"around", {a, b, c, d}}, {"middle crossed", {a, c, b, d}}, {"end crossed", {a, b, d, c}}};
  for (const Case& k : cases) {
    ScenePortal p;
    p.set_corners(k.in[0], k.in[1], k.in[2], k.in[3]);
    // Consecutive corners are neighbours on the square: they differ in one
    // coordinate only.
    for (int i = 0; i < 4; ++i) {
      const Vector3 e = p.corners[(i + 1) % 4] - p.corners[i];
      EXPECT_EQ((e.y != 0) + (e.z != 0), 1) << k.name << " edge " << i;
    }
    EXPECT_NEAR(std::fabs(p.plane.a), 1.0f, 1e-6f) << k.name;
    EXPECT_NEAR(std::fabs(p.plane.d), 5.0f, 1e-5f) << k.name;
    EXPECT_EQ(p.box.min, Vector3(5, 0, 0)) << k.name;
    EXPECT_EQ(p.box.max, Vector3(5, 1, 1)) << k.name;
  }
}

TEST_F(PortalTest, LinkPutsTheSectorBehindThePlaneAtTheBack) {
  SceneSector* west = room(0);
  SceneSector* east = room(1);
  ScenePortal* p = door(100);
  EXPECT_FALSE(p->link(west, 1, nullptr, 1));
  ASSERT_TRUE(p->link(west, 1, east, 0));
  // The door's normal is (p2 - p1) x (p3 - p1) = +X: east is in front.
  ASSERT_GT(p->plane.a, 0);
  EXPECT_EQ(p->front, east);
  EXPECT_EQ(p->front_open, 0);
  EXPECT_EQ(p->back, west);
  EXPECT_EQ(p->back_open, 1);
  EXPECT_EQ(p->other(west), east);
  EXPECT_EQ(p->other(east), west);
  EXPECT_EQ(p->other(nullptr), nullptr);
}

TEST_F(PortalTest, SeeingThroughNeedsTheOpenSideAndAStrictSide) {
  SceneSector* west = room(0);
  SceneSector* east = room(1);
  ScenePortal* p = door(100);
  p->link(west, 1, east, 1);  // back west, front east
  eye_at(50);                 // in the west room, behind the plane
  EXPECT_TRUE(p->can_see(west, view));
  EXPECT_FALSE(p->can_see(east, view));
  p->front_open = 0;  // the east side may no longer be seen
  EXPECT_FALSE(p->can_see(west, view));
  p->front_open = 1;
  eye_at(150, true);
  p->back_open = 0;  // never passed from the front, even from the front side
  EXPECT_FALSE(p->can_see(east, view));
  p->back_open = 1;
  EXPECT_TRUE(p->can_see(east, view));
  eye_at(100);  // on the plane: from neither side
  EXPECT_FALSE(p->can_see(west, view));
  EXPECT_FALSE(p->can_see(east, view));
}

TEST_F(PortalTest, CameraOutsideEverySectorSeesNothing) {
  SceneSector* west = room(0);
  SceneSector* east = room(1);
  door(100)->link(west, 1, east, 1);
  eye_at(-500);
  world.walk_portals(view);
  EXPECT_TRUE(visible().empty());
  EXPECT_EQ(view.camera_sector, nullptr);
}

TEST_F(PortalTest, WalkReachesThroughARowOfDoors) {
  SceneSector* r0 = room(0);
  SceneSector* r1 = room(1);
  SceneSector* r2 = room(2);
  SceneSector* r3 = room(3);
  door(100)->link(r0, 1, r1, 1);
  door(200)->link(r1, 1, r2, 1);
  door(300)->link(r2, 1, r3, 0);  // r3 may not be seen from r2
  eye_at(50);
  world.walk_portals(view);
  EXPECT_EQ(view.camera_sector, r0);
  EXPECT_EQ(visible(), (std::vector<SceneSector*>{r0, r1, r2}));
  EXPECT_TRUE(r1->walk_reached && r2->walk_reached);
  // r1 is seen through the first door: the door's centre is inside every
  // plane it got, and a point beside the door is outside one.
  ASSERT_GT(r1->clip_plane_count, 0);
  ASSERT_LE(r1->clip_plane_count, SceneSector::kMaxClipPlanes);
  bool outside_one = false;
  for (i32 i = 0; i < r1->clip_plane_count; ++i) {
    EXPECT_GE(plane_dot_coord(r1->clip_planes[i], Vector3(150, 0, 10)), 0) << i;
    if (plane_dot_coord(r1->clip_planes[i], Vector3(150, 60, 10)) < 0) outside_one = true;
  }
  EXPECT_TRUE(outside_one);
}

TEST_F(PortalTest, ASectorWithTwoWaysInIsForcedInUnclipped) {
  SceneSector* here = room(0);
  SceneSector* there = room(1);
  door(100)->link(here, 1, there, 1);
  auto* window = new ScenePortal;  // a second opening in the same wall
  window->set_corners(Vector3(100, 20, 0), Vector3(100, 40, 0), Vector3(100, 40, 20), Vector3(100, 20, 20));
  window->link(here, 1, there, 1);
  eye_at(20);
  world.walk_portals(view);
  EXPECT_EQ(visible(), (std::vector<SceneSector*>{here, there}));
  EXPECT_EQ(there->portal_visits, 2);
  EXPECT_EQ(there->walk_reached, 1);
  EXPECT_EQ(there->clip_plane_count, 0);  // forced: drawn unclipped
}

TEST_F(PortalTest, ClipPlanesKeepAtMostSix) {
  SceneSector* west = room(0);
  SceneSector* east = room(1);
  ScenePortal* p = door(100);
  p->link(west, 1, east, 1);
  eye_at(50);
  // Six incoming planes, each cutting a corner off the door, and none of
  // the door's edges cut by the frustum: four edge planes and six kept.
  PlaneEq in[6];
  for (int i = 0; i < 6; ++i) in[i] = PlaneEq(0, 1, 0, 9.5f - 0.1f * float(i));  // y >= -9.5 ...
  PlaneEq out[SceneSector::kMaxClipPlanes];
  i32 n = -1;
  p->clip_planes(west, view, in, 6, out, &n);
  EXPECT_EQ(n, SceneSector::kMaxClipPlanes);
  // Without incoming planes: the four edges.
  p->clip_planes(west, view, nullptr, 0, out, &n);
  EXPECT_EQ(n, 4);
  // From the wrong side nothing is handed on.
  p->clip_planes(east, view, nullptr, 0, out, &n);
  EXPECT_EQ(n, 0);
}

TEST_F(PortalTest, SetupViewLooksThroughTheDoor) {
  SceneSector* west = room(0);
  SceneSector* east = room(1);
  ScenePortal* p = door(100);
  p->link(west, 1, east, 1);
  eye_at(50);
  world.walk_portals(view);
  View3D through;
  ASSERT_TRUE(p->setup_view(view, through));
  EXPECT_EQ(through.scene, &world);
  EXPECT_EQ(through.camera, view.camera);
  ASSERT_EQ(through.clip_plane_count(), 4);
  PlaneEq e;
  for (i32 i = 0; i < 4; ++i) {
    through.get_clip_plane(i, &e);
    EXPECT_GT(plane_dot_coord(e, Vector3(100, 0, 10)), 0) << i;
  }
  p->front_open = 0;  // from the west the east side must be open
  View3D refused;
  EXPECT_FALSE(p->setup_view(view, refused));
}
