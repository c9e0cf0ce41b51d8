// A sector's actor list, lights, portals and reflective meshes, the
// visibility of its main mesh, the distance fade and the drawing order of
// its actors.
#include <map>
#include <set>
#include <vector>

#include "mesh/actor.h"
#include "mesh/actor_def.h"
#include "platform/gfx/d3d9.h"
#include "scene/billboard.h"
#include "scene/frame_passes.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "mesh/seams/mesh_scene_seam.h"
#include "support/recording_seams.h"
#include "scene/light3d.h"
#include "scene/mesh_scene_link.h"
#include "scene/scene_portal.h"
#include "scene/scene_render_state.h"
#include "scene/scene_sector.h"
#include "scene_device.h"
#include "support/stub_sector_drawing.h"
#include "sector_fixture.h"

using namespace scenetest;

namespace {

constexpr float kUnitBox[6] = {0, 0, 0, 100, 100, 50};

// The list from the oldest end, checked against the newest end walked back.
std::vector<Actor*> listed(const SceneSector& s) {
  std::vector<Actor*> forward, backward;
  for (Actor* a = s.last_actor; a; a = a->next_in_sector) forward.push_back(a);
  for (Actor* a = s.first_actor; a; a = a->prev_in_sector) backward.insert(backward.begin(), a);
  EXPECT_EQ(forward, backward);
  EXPECT_EQ(s.actors_oldest_first(), forward);  // the kept array reads as the chain
  return forward;
}

// A renderable one-triangle mesh of format 1.
Plane* triangle_plane() {
  auto* p = new Plane(1, 0);
  p->init(3, 1, 1, 1);
  auto* v = p->vertex_records<PlaneVertex1>();
  v[0] = PlaneVertex1{{0, 0, 0}, {0, 0, 1}, 0xFFFFFFFF, 0, 0};
  v[1] = PlaneVertex1{{1, 0, 0}, {0, 0, 1}, 0xFFFFFFFF, 1, 0};
  v[2] = PlaneVertex1{{0, 1, 0}, {0, 0, 1}, 0xFFFFFFFF, 0, 1};
  p->set_triangle(0, 0, 0, 1, 2);
  p->group_triangles_by_material(false);
  p->invalidate(Plane::kChangedAll);
  return p;
}

// Actor drawing as the test scripts it: visibility, groups and distances
// by actor, and a log of what was drawn.
class ScriptedDrawing : public StubSectorDrawing {
 public:
  bool test_visible(Actor& a, View3D&, i32) override { return !hidden.count(&a); }
  void render(Actor& a, View3D&, i32) override { drawn.push_back(&a); }
  i32 draw_group(const Actor& a) override { return groups.count(&a) ? groups.at(&a) : 1; }
  float camera_distance(const Actor& a) override { return distance.count(&a) ? distance.at(&a) : 0; }

  std::set<const Actor*> hidden;
  std::map<const Actor*, i32> groups;
  std::map<const Actor*, float> distance;
  std::vector<Actor*> drawn;
};

class SectorTest : public ::testing::Test {
 protected:
  SeamSwap<MeshSceneSeam> link_{mesh_scene_seam, install_mesh_scene_seam, mesh_scene_link};
};

}  // namespace

TEST_F(SectorTest, MovingAnActorLeavesTheOldListWhole) {
  // Where the moved actor stands in A: 0 oldest (last_actor) ... 2 newest.
  struct Case {
    const char* name;
    int count;
    int moved;
  };
  const Case cases[] = {{"newest", 3, 2}, {"oldest", 3, 0}, {"middle", 3, 1}, {"only", 1, 0}};
  for (const Case& c : cases) {
    Actor actors[3];
    Scene scene;
    scene.init();
    SceneSector* a = scene.add_sector();
    SceneSector* b = scene.add_sector();
    a->init(kUnitBox), b->init(kUnitBox);
    Actor resident;
    b->add_actor(&resident);
    for (int i = 0; i < c.count; ++i) a->add_actor(&actors[i]);
    Actor* moved = &actors[c.moved];
    // Both lists read before the move: what they keep must follow it.
    EXPECT_EQ(listed(*a).size(), size_t(c.count)) << c.name;
    EXPECT_EQ(listed(*b).size(), 1u) << c.name;
    b->add_actor(moved);
    std::vector<Actor*> want;
    for (int i = 0; i < c.count; ++i)
      if (i != c.moved) want.push_back(&actors[i]);
    EXPECT_EQ(listed(*a), want) << c.name;
    EXPECT_EQ(listed(*b), (std::vector<Actor*>{&resident, moved})) << c.name;
    EXPECT_EQ(b->get_first_actor(), moved) << c.name;
    EXPECT_EQ(moved->sector, b) << c.name;
    EXPECT_EQ(moved->scene, &scene) << c.name;
    b->add_actor(moved);  // already there: the list stays
    EXPECT_EQ(b->actor_count(), 2) << c.name;
    scene.deinit();
    for (Actor& x : actors) EXPECT_EQ(x.sector, nullptr);
  }
}

TEST_F(SectorTest, RemovingActors) {
  Actor loose, a1, a2, a3;
  Scene scene;
  scene.init();
  SceneSector* s = scene.add_sector();
  s->init(kUnitBox);
  SceneSector* other = scene.add_sector();
  other->init(kUnitBox);
  // An actor in no sector only loses its sector pointer.
  loose.sector = nullptr;
  s->remove_actor(&loose);
  EXPECT_EQ(loose.sector, nullptr);
  EXPECT_EQ(s->actor_count(), 0);

  s->add_actor(&a1), s->add_actor(&a2), other->add_actor(&a3);
  // Removing through the wrong sector still unlinks from the right one.
  s->remove_actor(&a3);
  EXPECT_EQ(other->actor_count(), 0);
  EXPECT_EQ(a3.sector, nullptr);
  // The actor's own deinit leaves the list through the seam.
  a1.deinit();
  EXPECT_EQ(listed(*s), std::vector<Actor*>{&a2});
  s->remove_all_actors();
  EXPECT_EQ(s->get_first_actor(), nullptr);
  EXPECT_EQ(s->get_last_actor(), nullptr);
  EXPECT_EQ(a2.sector, nullptr);
  EXPECT_EQ(a2.prev_in_sector, nullptr);
}

TEST_F(SectorTest, ReflectorRemovalTakesTheLastEntryIntoTheGap) {
  Plane p1(1, 0), p2(1, 0), p3(1, 0), p4(1, 0), p5(1, 0);
  SceneSector s;
  for (Plane* p : {&p1, &p2, &p3, &p4, &p5}) s.add_reflector(p);
  EXPECT_EQ(s.reflectors.capacity(), 8);  // 4, then grown by 4
  s.add_reflector(&p2);                   // twice: the later one goes first
  s.remove_reflector(&p2);
  std::vector<Plane*> got(s.reflectors.begin(), s.reflectors.end());
  EXPECT_EQ(got, (std::vector<Plane*>{&p1, &p2, &p3, &p4, &p5}));
  s.remove_reflector(&p1);
  got.assign(s.reflectors.begin(), s.reflectors.end());
  EXPECT_EQ(got, (std::vector<Plane*>{&p5, &p2, &p3, &p4}));
  Plane absent(1, 0);
  s.remove_reflector(&absent);
  EXPECT_EQ(s.get_reflector_count(), 4);
  EXPECT_EQ(s.get_reflector(4), nullptr);

  // Through the mesh: a plane registers once with its sector.
  {
    SeamSwap<MeshSceneSeam> link(mesh_scene_seam, install_mesh_scene_seam, mesh_scene_link);
    SceneSector t;
    Plane q(1, 0);
    q.set_sector(&t);
    q.register_in_sector();
    q.register_in_sector();
    EXPECT_EQ(t.get_reflector_count(), 1);
    q.unregister_from_sector();
    EXPECT_FALSE(t.has_reflectors());
  }
}

TEST_F(SectorTest, OwnLightsAndPortalsBelongToTheSector) {
  Scene scene;
  scene.init();
  SceneSector* a = scene.add_sector();
  SceneSector* b = scene.add_sector();
  a->init(kUnitBox), b->init(kUnitBox);
  Light3D* l1 = a->add_light();
  Light3D* l2 = a->add_light();
  l1->set_type(Light3D::kAmbient), l2->set_type(Light3D::kAmbient);
  l2->set_enabled(0);
  EXPECT_EQ(a->get_light(-1), nullptr);
  EXPECT_EQ(a->get_light(2), nullptr);
  a->lights_on();
  EXPECT_EQ(l1->on_device, 1);
  EXPECT_EQ(l2->on_device, 0);
  a->lights_off();
  EXPECT_EQ(l1->on_device, 0);
  a->remove_light(l1);
  EXPECT_EQ(a->get_light(0), l2);

  // The dynamic-lights switch starts off and is not the unlit byte.
  EXPECT_EQ(a->dynamic_lights(), 0);
  a->set_dynamic_lights(1);
  EXPECT_EQ(a->lighting_mode(), 0);
  a->init(kUnitBox);
  EXPECT_EQ(a->dynamic_lights(), 0);

  // A portal deleted by one side leaves the other side's list too; a
  // deleted sector takes its portals along.
  auto* p = new ScenePortal;
  p->set_corners(Vector3(100, 0, 0), Vector3(100, 10, 0), Vector3(100, 10, 10), Vector3(100, 0, 10));
  ASSERT_TRUE(p->link(a, 1, b, 1));
  EXPECT_EQ(b->get_portal_count(), 1);
  a->remove_portal(p);
  EXPECT_EQ(a->get_portal_count(), 0);
  EXPECT_EQ(b->get_portal_count(), 0);
  auto* q = new ScenePortal;
  q->set_corners(Vector3(100, 0, 0), Vector3(100, 10, 0), Vector3(100, 10, 10), Vector3(100, 0, 10));
  q->link(a, 1, b, 1);
  scene.remove_sector(a);
  EXPECT_EQ(b->get_portal_count(), 0);
}

TEST(SectorFadeTest, AlphaFallsWithDistance) {
  EXPECT_EQ(SceneSector::fade_alpha(1000), 255);
  EXPECT_EQ(SceneSector::fade_alpha(1449.9f), 255);
  EXPECT_EQ(SceneSector::fade_alpha(2000), 168);  // 255 - 255 x 550 / 1622, truncated
  EXPECT_EQ(SceneSector::fade_alpha(3072), 0);
  EXPECT_EQ(SceneSector::fade_alpha(3072.5f), -1);
}

class SectorViewTest : public OneSectorTest<ScriptedDrawing> {
 protected:
  SectorViewTest() : OneSectorTest(kUnitBox) {}
  // The camera looking along +X from (x - 100, y, z).
  void look_from(float x, float y, float z) {
    Camera3D c;
    c.x = x + 100, c.y = y, c.z = z, c.h_dir = 0, c.v_dir = 0, c.dist = 100;
    view.set_camera(&c);
    view.update_matrices();
  }
};

TEST_F(SectorViewTest, MainMeshVisibility) {
  const float behind[4] = {-5000, 0, 0, 10};  // far behind the camera
  sector->set_plane(triangle_plane(), behind);
  look_from(0, 0, 0);
  EXPECT_FALSE(sector->plane_visible(view));
  sector->sphere[3] = 0;  // radius 0: inside whatever the frustum
  EXPECT_TRUE(sector->plane_visible(view));
  sector->main_plane->owner_kind = 10;
  scene_render_state.kind10_planes = 0;
  EXPECT_FALSE(sector->plane_visible(view));
  scene_render_state.kind10_planes = 1;
  EXPECT_TRUE(sector->plane_visible(view));
  const float ahead[4] = {200, 0, 0, 10};
  sector->sphere[0] = ahead[0], sector->sphere[3] = ahead[3];
  EXPECT_TRUE(sector->plane_visible(view));
}

TEST_F(SectorViewTest, SecondMeshFadesWithDistance) {
  Plane* second = triangle_plane();
  second->materials[0].flags = 0xF7F0;
  sector->set_second_plane(second);
  // The box centre is (50, 50, 25); the fade measures in x and y only.
  look_from(50 + 2000, 50, 900);
  sector->render(view, 1, 0, 0, false);
  EXPECT_TRUE(second->flag_bit4());
  EXPECT_EQ(second->color.a, 168);
  EXPECT_EQ(second->materials[0].flags, 0xF0F0u);  // bits 8 to 11 cleared
  look_from(50 + 500, 50, 0);
  sector->render(view, 1, 0, 0, false);
  EXPECT_FALSE(second->flag_bit4());
}

TEST_F(SectorViewTest, ActorsDrawInOrderAndHiddenOnesLoseTheirSequence) {
  Actor a, b, c;
  sector->add_actor(&a), sector->add_actor(&b), sector->add_actor(&c);
  a.draw_order = b.draw_order = c.draw_order = 77;
  drawing.hidden.insert(&b);
  drawing.distance = {{&a, 30}, {&c, 10}};
  world.draw_sequence = 1;
  sector->render(view, 1, 1, 0, false);
  EXPECT_EQ(drawing.drawn, (std::vector<Actor*>{&c, &a}));  // near first
  EXPECT_EQ(b.draw_order, 0);
  EXPECT_EQ(c.draw_order, 1);
  EXPECT_EQ(a.draw_order, 2);

  // Pass 2: far first, only the group asked for; counting covers groups 1
  // to 3 and passes over any other.
  drawing.drawn.clear();
  drawing.hidden.clear();
  Actor odd;
  sector->add_actor(&odd);
  a.def = b.def = c.def = odd.def = reinterpret_cast<ActorDef*>(&drawing);  // any non-null definition
  drawing.groups = {{&b, 2}, {&odd, 7}};
  sector->clear_group_counts();
  sector->render(view, 2, 1, 0, true);
  EXPECT_EQ(drawing.drawn, (std::vector<Actor*>{&a, &c}));
  EXPECT_EQ(sector->group_count(1), 2u);
  EXPECT_EQ(sector->group_count(2), 1u);
  EXPECT_EQ(sector->group_count(3), 0u);
  a.def = b.def = c.def = odd.def = nullptr;
  // Pass 3 stamps nothing.
  const u16 before = a.draw_order;
  sector->render(view, 3, 1, 0, false);
  EXPECT_EQ(a.draw_order, before);
}

TEST_F(SectorTest, OwnActorGoesWithItsDefinitionOnce) {
  // Shared (mode 0): the sector deletes the definition after the actor.
  // Owned (modes 1 to 3): the actor deletes it, and a mode-1 actor its
  // billboard; the sector must not delete the definition again.
  for (i32 mode : {Actor::kSharedDef, Actor::kOwnDef, Actor::kOwnDefBillboard}) {
    SceneSector s;
    s.init(kUnitBox);
    auto* a = new Actor;
    a->def = new ActorDef;
    a->def_mode = mode;
    if (mode == Actor::kOwnDefBillboard) a->anchor = new Billboard;
    s.set_own_actor(a);
    s.set_own_actor(a);  // the same actor stays
    EXPECT_EQ(s.own_actor, a);
    s.deinit();
    EXPECT_EQ(s.own_actor, nullptr) << mode;
  }
}

// Batched actors of pass 2 are filed under their own profile pass when their
// batch is sent, also when a new definition closes the open batch.
class BatchingDrawing : public ScriptedDrawing {
 public:
  bool batch_add(Actor&, View3D&, i32) override { return true; }
  void batch_flush(ActorDef* def, View3D&, i32) override {
    flushes.emplace_back(def, FramePass(plat::gfx_pass_meter().current()));
  }
  std::vector<std::pair<ActorDef*, FramePass>> flushes;
};

class SectorBatchTest : public OneSectorTest<BatchingDrawing> {
 protected:
  SectorBatchTest() : OneSectorTest(kUnitBox) {}
};

TEST_F(SectorBatchTest, ABatchClosedByTheNextDefinitionCountsUnderItsPass) {
  ActorDef* house = reinterpret_cast<ActorDef*>(&drawing);
  ActorDef* person = reinterpret_cast<ActorDef*>(&view);  // any two non-null definitions
  Actor a, b;
  a.def = house, a.profile_pass = u8(FramePass::buildings);
  b.def = person, b.profile_pass = u8(FramePass::actors);
  sector->add_actor(&a), sector->add_actor(&b);
  drawing.distance = {{&a, 30}, {&b, 10}};  // far first: the house's batch opens first
  plat::gfx_pass_meter().enter(int(FramePass::other));
  sector->render(view, 2, 1, 0, false);
  ASSERT_FALSE(drawing.flushes.empty());
  EXPECT_EQ(drawing.flushes[0], std::make_pair(house, FramePass::buildings));
  for (const auto& [def, pass] : drawing.flushes)
    EXPECT_EQ(pass, def == house ? FramePass::buildings : FramePass::actors);
  plat::gfx_pass_meter().enter(int(FramePass::other));
  a.def = b.def = nullptr;
  sector->remove_all_actors();
}
