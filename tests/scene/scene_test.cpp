// The scene's lists, its sector tree and box queries, clearing, billboards
// and the light on/off bookkeeping.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "mesh/actor.h"
#include "mesh/plane.h"
#include "mesh/seams/mesh_scene_seam.h"
#include "support/recording_seams.h"
#include "gfx/shader_scene.h"
#include "scene/billboard.h"
#include "scene/light3d.h"
#include "scene/mesh_scene_link.h"
#include "scene/scene.h"
#include "scene/scene_sector.h"
#include "scene/sky_box.h"
#include "scene_device.h"

using namespace scenetest;

namespace {

// The corners are taken as given, without sorting, so the smaller value of each axis goes first.
// Equal corners make a box of no size, which the tests use as a point.
BoundBox box_of(float x0, float y0, float z0, float x1, float y1, float z1) {
  BoundBox b;
  b.min = Vector3(x0, y0, z0), b.max = Vector3(x1, y1, z1);
  return b;
}

SceneSector* add_sector(Scene& s, const BoundBox& b) {
  SceneSector* sector = s.add_sector();
  const float f[6] = {b.min.x, b.min.y, b.min.z, b.max.x, b.max.y, b.max.z};
  sector->init(f);
  return sector;
}

// Copying into a set makes the comparisons independent of the order in which sectors are found; a
// sector reported twice would go unnoticed here. The count starts at -1, so the range is usable
// only if the call writes it.
std::set<SceneSector*> query(Scene& s, const BoundBox& b) {
  i32 n = -1;
  SceneSector** found = s.find_sectors_at(b, &n);
  return std::set<SceneSector*>(found, found + n);
}

// Counts its deletions.
class CountedBillboard : public Billboard {
 public:
  // The counter has to outlive the billboard, because the destructor writes through this pointer.
  explicit CountedBillboard(int* deleted) : deleted_(deleted) {}
  ~CountedBillboard() override { ++*deleted_; }

 private:
  int* deleted_;
};

class SceneTest : public ::testing::Test {
 protected:
  // As a fixture member the swap is in place before a test body runs and lasts until the body is
  // over, so scenes made in a body work through mesh_scene_link.
  SeamSwap<MeshSceneSeam> link_{mesh_scene_seam, install_mesh_scene_seam, mesh_scene_link};
};

}  // namespace

TEST_F(SceneTest, ActorListKeepsOneEntryAndAlwaysClearsTheScene) {
  Actor a, b, stranger;
  Scene s;
  s.init();
  s.add_actor(&a);
  s.add_actor(&b);
  s.add_actor(&a);
  EXPECT_EQ(s.get_actor_count(), 2);
  EXPECT_EQ(a.scene, &s);
  // Actors are numbered from 1: with two on the list, 0 and 3 are both outside it. The repeated
  // add has neither moved nor doubled the first entry.
  EXPECT_EQ(s.get_actor(1), &a);
  EXPECT_EQ(s.get_actor(0), nullptr);
  EXPECT_EQ(s.get_actor(3), nullptr);

  // The back pointer is set by hand and this actor is never listed. remove_actor still resets the
  // pointer, while the two real entries stay.
  stranger.scene = &s;
  s.remove_actor(&stranger);
  EXPECT_EQ(stranger.scene, nullptr);
  EXPECT_EQ(s.get_actor_count(), 2);

  s.remove_actor(&a);
  EXPECT_EQ(a.scene, nullptr);
  ASSERT_EQ(s.get_actor_count(), 1);
  EXPECT_EQ(s.get_actor(1), &b);
  s.remove_all_actors();
  EXPECT_EQ(b.scene, nullptr);
  EXPECT_EQ(s.get_actor_count(), 0);
}

TEST_F(SceneTest, LookupsOutsideTheListsGiveNone) {
  Scene s;
  s.init();
  add_sector(s, box_of(0, 0, 0, 1, 1, 1));
  s.add_light()->set_type(Light3D::kAmbient);
  // Sectors are numbered from 1 but lights from 0, so with one of each the only valid numbers are
  // 1 and 0.
  EXPECT_EQ(s.get_sector(0), nullptr);
  EXPECT_NE(s.get_sector(1), nullptr);
  EXPECT_EQ(s.get_sector(2), nullptr);
  EXPECT_EQ(s.get_light(-1), nullptr);
  EXPECT_NE(s.get_light(0), nullptr);
  EXPECT_EQ(s.get_light(1), nullptr);
  i32 n = -1;
  Scene empty;
  // Without sectors the result is a null array, and the count is written as 0 instead of keeping
  // the -1 put in before.
  EXPECT_EQ(empty.find_sectors_at(box_of(0, 0, 0, 0, 0, 0), &n), nullptr);
  EXPECT_EQ(n, 0);
}

// All three centres lie at the origin, so no position can separate them and the build has to halve
// the index range. [0, 3) splits at 3 / 2 = 1 into [0, 1) and [1, 3), and the second part splits
// again at 2. That makes three leaves and two inner nodes.
TEST_F(SceneTest, SectorsWithOneCentreSplitAtTheMiddleIndex) {
  Scene s;
  s.init();
  SceneSector* a = add_sector(s, box_of(-1, -1, -1, 1, 1, 1));
  SceneSector* b = add_sector(s, box_of(-2, -2, -2, 2, 2, 2));
  SceneSector* c = add_sector(s, box_of(-3, -3, -3, 3, 3, 3));
  s.build_sector_tree();
  ASSERT_EQ(s.sector_tree_size(), 5);
  const SectorTreeNode* root = s.sector_tree_root();
  ASSERT_NE(root->left, nullptr);
  EXPECT_EQ(root->left->sector, a);  // [0, 1)
  ASSERT_NE(root->right->left, nullptr);
  EXPECT_EQ(root->right->left->sector, b);
  EXPECT_EQ(root->right->right->sector, c);
  EXPECT_EQ(root->right->parent, root);
  EXPECT_EQ(root->box.max.x, 3.0f);
  EXPECT_EQ(a->tree_leaf, root->left);
  // Freeing must also reset each sector's link to its leaf, which would otherwise point at a freed
  // node.
  s.free_sector_tree();
  EXPECT_EQ(a->tree_leaf, nullptr);
}

// Centres one float apart: their midpoint rounds onto the smaller one, so a
// split by the midpoint would leave one side empty.
TEST_F(SceneTest, CentresOneFloatApartStillSplitIntoTwoLeaves) {
  // The gap to the next float grows with size: about 0.00000012 above 1, 128 above -2147483648 and
  // 256 above 2147483648. The starts cover both signs and very different gaps.
  for (float at : {1.0f, -2147483648.0f, 2147483648.0f}) {
    Scene s;
    s.init();
    const float next = std::nextafter(at, INFINITY);
    SceneSector* a = add_sector(s, box_of(at, 0, 0, at, 0, 0));
    SceneSector* b = add_sector(s, box_of(next, 0, 0, next, 0, 0));
    SceneSector* c = add_sector(s, box_of(next, 0, 0, next, 0, 0));
    s.build_sector_tree();
    ASSERT_EQ(s.sector_tree_size(), 5) << at;
    for (SceneSector* sector : {a, b, c}) EXPECT_NE(sector->tree_leaf, nullptr) << at;
    // The sector boxes have no extent, so this relies on touching counting as intersecting: the
    // first lies on the low x face of the query, the other two on the high one.
    EXPECT_EQ(query(s, box_of(at, -1, -1, next, 1, 1)), (std::set<SceneSector*>{a, b, c})) << at;
  }
}

TEST_F(SceneTest, PointQueriesFindTheSectorsAroundThePoint) {
  Scene s;
  s.init();
  SceneSector* west = add_sector(s, box_of(0, 0, 0, 10, 10, 5));
  SceneSector* east = add_sector(s, box_of(10, 0, 0, 20, 10, 5));
  auto point = [](float x, float y, float z) { return box_of(x, y, z, x, y, z); };
  // Nothing has built the tree yet; the query does so itself, as the has_sector_tree check further
  // down shows.
  EXPECT_EQ(query(s, point(5, 5, 1)), std::set<SceneSector*>{west});
  EXPECT_EQ(query(s, point(10, 5, 1)), (std::set<SceneSector*>{west, east}));  // the shared wall
  EXPECT_TRUE(query(s, point(30, 5, 1)).empty());

  // A sector added after a query takes part in the next one.
  ASSERT_TRUE(s.has_sector_tree());
  SceneSector* north = add_sector(s, box_of(0, 10, 0, 10, 20, 5));
  // Adding a sector drops the tree, because its leaves no longer cover the whole list.
  EXPECT_FALSE(s.has_sector_tree());
  EXPECT_EQ(query(s, point(5, 15, 1)), std::set<SceneSector*>{north});
  s.remove_sector(west);
  EXPECT_TRUE(query(s, point(5, 5, 1)).empty());
  EXPECT_EQ(s.get_sector_count(), 2);
}

TEST_F(SceneTest, TreeQueriesAgreeWithAPlainSearch) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> at(0, 1000), size(1, 80);
  Scene s;
  s.init();
  std::vector<SceneSector*> all;
  for (int i = 0; i < 300; ++i) {
    // Heights are scaled down to 0 to 100 and the query boxes below span that whole range, so x
    // and y alone decide which sectors match.
    const float x = at(rng), y = at(rng), z = at(rng) / 10;
    // Some share their centres, so equal-centre runs are split too.
    const float w = i % 7 == 0 ? 5 : size(rng);
    all.push_back(add_sector(s, box_of(x, y, z, x + w, y + w, z + w)));
  }
  s.build_sector_tree();
  // With one sector per leaf and two children per inner node, 300 leaves need 299 inner nodes, 599
  // in all.
  EXPECT_EQ(s.sector_tree_size(), 2 * 300 - 1);
  for (int q = 0; q < 200; ++q) {
    // When q is a multiple of 3 the box has no width and becomes an upright line, so queries
    // without any area are compared too.
    const float x = at(rng), y = at(rng), w = q % 3 ? size(rng) : 0;
    const BoundBox b = box_of(x, y, 0, x + w, y + w, 100);
    std::set<SceneSector*> want;
    for (SceneSector* sector : all)
      if (sector->box.intersects(b)) want.insert(sector);
    ASSERT_EQ(query(s, b), want) << "query " << q;
  }
  // Segments: a line along x at y = 500 crosses what a thin box does.
  i32 n = 0;
  // A line along one axis fills its own bounding box exactly, so the plain box test below is a
  // valid check for it. A slanted line would need a different one.
  SceneSector** hit = s.segment_sectors(Vector3(0, 500, 5), Vector3(1000, 500, 5), &n);
  std::set<SceneSector*> want;
  for (SceneSector* sector : all)
    if (sector->box.intersects(box_of(0, 500, 5, 1000, 500, 5))) want.insert(sector);
  EXPECT_EQ(std::set<SceneSector*>(hit, hit + n), want);
}

TEST_F(SceneTest, ClearKeepsBillboardsAndTheOccluderPlane) {
  int deleted = 0;
  // The actor and the counter are declared before the scene, so they are destroyed after it and
  // stay valid as long as it refers to them.
  Actor actor;
  Scene s;
  s.init();
  add_sector(s, box_of(0, 0, 0, 1, 1, 1));
  s.add_light()->set_type(Light3D::kAmbient);
  auto* sky = new SkyBox;
  s.set_sky_box(sky);
  s.set_sky_box(sky);  // the same object is kept, not deleted
  s.set_sky_layer(new SkyBox);
  s.set_overlay_plane(new Plane(1, 0));
  s.set_shadow_plane(new Plane(1, 0));
  s.occluder_plane = new Plane(4, 0);
  s.add_actor(&actor);
  // This one is on the heap because deinit deletes the billboards still listed; after that call
  // the pointer must not be used.
  auto* bb = new CountedBillboard(&deleted);
  s.add_billboard(bb);
  const float bounds[6] = {-5, -6, -7, 5, 6, 7};
  s.clear(bounds);
  EXPECT_EQ(s.get_sector_count(), 0);
  EXPECT_EQ(s.get_light_count(), 0);
  EXPECT_EQ(s.sky_box, nullptr);
  EXPECT_EQ(s.sky_layer, nullptr);
  EXPECT_EQ(s.overlay_plane, nullptr);
  EXPECT_EQ(s.shadow_plane, nullptr);
  EXPECT_EQ(s.get_actor_count(), 0);
  EXPECT_EQ(actor.scene, nullptr);
  EXPECT_NE(s.occluder_plane, nullptr);
  EXPECT_EQ(s.get_billboard_count(), 1);
  EXPECT_EQ(s.bounds[1], -6.0f);
  EXPECT_EQ(s.bounds[5], 7.0f);
  EXPECT_EQ(deleted, 0);
  s.deinit();  // deletes the billboards still listed
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(s.occluder_plane, nullptr);
  EXPECT_EQ(s.occlusion_enabled, 1u);
}

TEST_F(SceneTest, BillboardListAndDepthChain) {
  // These live on the stack, while deinit deletes listed billboards, so the test takes all three
  // off the list again.
  Billboard a, b, c;
  Scene s;
  s.init();
  EXPECT_EQ(s.add_billboard(&a), 1);
  EXPECT_EQ(s.add_billboard(&b), 2);
  // The result is the position counted from 1, not the length: the repeated add gives 1 although
  // two are listed. get_billboard counts from 0 instead.
  EXPECT_EQ(s.add_billboard(&a), 1);
  EXPECT_EQ(s.add_billboard(&c), 3);
  s.remove_billboard(&a);
  s.remove_billboard(&a);
  ASSERT_EQ(s.get_billboard_count(), 2);
  EXPECT_EQ(s.get_billboard(0), &b);
  EXPECT_EQ(s.get_billboard(1), &c);
  s.remove_billboard(&b);
  s.remove_billboard(&c);

  // Largest key first; an equal key goes after the ones already there.
  s.insert_billboard_by_depth(&a, 1);
  s.insert_billboard_by_depth(&b, 5);
  s.insert_billboard_by_depth(&c, 1);
  std::vector<Billboard*> order;
  // The walk starts at the second link because the first is a head that holds none of the inserted
  // billboards.
  for (BillboardLink* l = s.billboard_chain->next; l; l = l->next) order.push_back(l->item);
  EXPECT_EQ(order, (std::vector<Billboard*>{&b, &a, &c}));
}

TEST_F(SceneTest, SixHundredLightsKeepTheirFlagsThroughOffAndRestore) {
  Scene s;
  s.init();
  for (int i = 0; i < 600; ++i) s.add_light()->set_type(Light3D::kAmbient);
  // Ambient lights go on without a device; a few, past the 512th too.
  const int on[] = {0, 511, 512, 599};
  // 511 and 512 stand on either side of the 512 mark, so a record that stopped at 512 lights would
  // lose two of these four.
  for (int i : on) s.get_light(i)->switch_on();
  // disable_lights records which lights are on as it turns them off, and restore_lights reads that
  // record, so the two have to be called in this order.
  s.disable_lights();
  for (int i = 0; i < 600; ++i) EXPECT_EQ(s.get_light(i)->on_device, 0) << i;
  s.restore_lights();
  for (int i = 0; i < 600; ++i) {
    const bool want = i == 0 || i == 511 || i == 512 || i == 599;
    EXPECT_EQ(s.saved_light_on(i), want) << i;
    EXPECT_EQ(s.get_light(i)->on_device != 0, want) << i;
  }
  // An inactive light stays off even when it was on before.
  s.get_light(599)->set_enabled(0);
  s.disable_lights();
  s.restore_lights();
  EXPECT_EQ(s.get_light(599)->on_device, 0);
  EXPECT_EQ(s.get_light(512)->on_device, 1);
  // enable_lights switches on every active light.
  s.enable_lights();
  // 599 active ambient lights compete for 16 places, so most requests have no effect, and light
  // 300 is among those left out.
  EXPECT_EQ(s.get_light(300)->on_device, 0);  // the ambient list holds 16
  s.disable_lights();
  s.remove_light(s.get_light(0));
  EXPECT_EQ(s.get_light_count(), 599);
}

TEST_F(ViewTest, VisibleSectorsAndTheMainLight) {
  // ViewTest does not derive from SceneTest, so the link is installed here for this one test.
  SeamSwap<MeshSceneSeam> link(mesh_scene_seam, install_mesh_scene_seam, mesh_scene_link);
  Camera3D c;
  c.x = 0, c.y = 0, c.z = 0, c.h_dir = 0, c.v_dir = 0, c.dist = 100;  // looking along +X
  view.set_camera(&c);
  SceneSector* ahead = add_sector(scene, box_of(50, -10, -10, 70, 10, 10));
  SceneSector* behind = add_sector(scene, box_of(-400, -10, -10, -300, 10, 10));
  // This sector also lies in front of the camera, so only its disabled state keeps it out of the
  // result.
  SceneSector* hidden = add_sector(scene, box_of(150, -10, -10, 170, 10, 10));
  hidden->set_enabled(0);
  (void)behind;
  i32 n = 0;
  SceneSector** seen = scene.collect_visible_sectors(view, &n);
  EXPECT_EQ(std::set<SceneSector*>(seen, seen + n), std::set<SceneSector*>{ahead});

  // Of two active directional lights the one shining against the camera's
  // forward axis is the main light.
  Light3D* along = scene.add_light();
  Light3D* against = scene.add_light();
  along->set_type(Light3D::kDirectional), against->set_type(Light3D::kDirectional);
  along->pitch = 0, along->yaw = 0;                // along +X
  against->pitch = 0, against->yaw = 3.14159265f;  // along -X
  // The angles were written straight into the fields, so invalidate is needed for the directions
  // to be worked out again.
  along->invalidate(), against->invalidate();
  EXPECT_EQ(scene.find_main_light(view), against);
  EXPECT_EQ(scene.main_light.count, 2);
  // The value compared is the dot product of the light's direction and the camera's forward axis:
  // (-1, 0, 0) with (1, 0, 0) gives -1, the other light gives 1, and the smallest wins.
  EXPECT_EQ(scene.main_light.best, -1.0f);
  against->set_enabled(0);
  // The remaining light is chosen although it shines the way the camera looks: facing the camera
  // is a preference, not a condition.
  EXPECT_EQ(scene.find_main_light(view), along);
  scene.remove_all_lights();
}

TEST_F(SceneTest, ShaderLightsAndLightsWithinADetailLevel) {
  Scene s;
  s.init();
  Light3D* sun = s.add_light();
  sun->set_type(Light3D::kDirectional);
  Light3D* lamp = s.add_light();
  lamp->set_type(Light3D::kAmbient);
  lamp->set_enabled(0);
  ShaderView v;
  s.fill_shader_lights(v);
  ASSERT_EQ(v.lights.size(), 2u);
  EXPECT_EQ(v.lights[0].record.Type, D3DLIGHT_DIRECTIONAL);
  EXPECT_TRUE(v.lights[0].casts_shadow);
  EXPECT_FALSE(v.has_dot3_light);

  // Level 0 switches on an inactive light too; a level within the detail
  // setting only the active ones.
  s.enable_lights_within(nullptr, 0);
  EXPECT_EQ(lamp->on_device, 1);
  // Everything goes off between the two calls, so the second check does not see what the first
  // call left on.
  s.disable_lights();
  s.enable_lights_within(nullptr, -5);
  EXPECT_EQ(lamp->on_device, 0);
  s.disable_lights();
}
