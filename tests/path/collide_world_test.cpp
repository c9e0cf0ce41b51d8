/*
 * Drives a CollideWorld through whole short scenes: actors get bodies by number, a frame carries
 * their positions, and moves are tried against placed meshes. Bodies become active only after
 * init, so the tests call it early and then change one switch at a time, such as pass_through or
 * void_height. Time comes from the shared sys.game_ms, which the tests that depend on it set
 * through ClockAt first. Where a call takes a mesh pointer or polygon number by reference, its new
 * value is checked too, since the next step starts from it.
 */
#include "path/collide_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "collide_world_fixture.h"
#include "scene/scene_sector.h"

namespace {

using collidetest::ClockAt;
using collidetest::Placed;
using collidetest::TestActor;

// The body added before init asks to be active with its last argument, but active is still null
// then, so the request has no effect.
TEST(CollideWorld, AFreshWorldIsEmptyAndInitSetsItsSwitches) {
  ClockAt clock(1234);
  CollideWorld world;
  EXPECT_EQ(world.last_time, 0u);
  EXPECT_EQ(world.pass_through, 0);
  EXPECT_EQ(world.active, nullptr);
  TestActor a(Vector3(0, 0, 0));
  // Without init nothing can be activated.
  i32 n = world.add_body(&a.actor, 0, 1, 0, 0, 1);
  EXPECT_FALSE(world.is_body_active(n));
  world.init();
  EXPECT_EQ(world.last_time, 1234u);
  EXPECT_EQ(world.enabled, 0);
  EXPECT_EQ(world.void_height, 0);
  EXPECT_EQ(world.pass_through, 1);
  EXPECT_EQ(world.meshes.bodies, &world.bodies);
  EXPECT_EQ(world.add_body(&a.actor, 0, 1, 1, 0, 1), -2);
  EXPECT_EQ(world.add_body(nullptr, 0, 1, 0, 0, 1), -2);
  world.reset();
  EXPECT_EQ(world.body_count(), 0);
}

TEST(CollideWorld, BodiesAreAddedActivatedAndRemovedByNumber) {
  ClockAt clock(10);
  CollideWorld world;
  world.init();
  // Extents are half sizes about the actor. A box takes the larger magnitude on each axis, so -3
  // and 2 give 3, -1 and 4 give 4. A sphere uses its fourth parameter, 6, and a cylinder of radius
  // 2 and height 8 gives 2 and 4.
  TestActor box(Vector3(10.7f, -3.5f, 2), COLLIDE_BOX, {-3, -1, 0, 2, 4, 5});
  TestActor sphere(Vector3(0, 0, 0), COLLIDE_SPHERE, {1, 1, 1, 6});
  TestActor cylinder(Vector3(0, 0, 0), COLLIDE_CYLINDER, {0, 0, 0, 2, 8});
  i32 b = world.add_body(&box.actor, 5, 2, 0, 1, 1);
  i32 s = world.add_body(&sphere.actor, 0, 2, 0, 0, 0);
  i32 c = world.add_body(&cylinder.actor, 0, 2, 0, 0, 0);
  const CollideBody& body = *world.get_body(b);
  EXPECT_EQ(body.extents[0], 3);
  EXPECT_EQ(body.extents[1], 4);
  EXPECT_EQ(body.extents[2], 5);
  EXPECT_EQ(world.get_body(s)->extents[2], 6);
  EXPECT_EQ(world.get_body(c)->extents[0], 2);
  EXPECT_EQ(world.get_body(c)->extents[2], 4);
  EXPECT_EQ(body.body_class, 1);
  // Whole-number positions are cut toward zero, not rounded down: 10.7 becomes 10 and -3.5 becomes
  // -3.
  EXPECT_EQ(body.working.world_position[0], 10);
  EXPECT_EQ(body.working.world_position[1], -3);
  EXPECT_TRUE(world.is_body_active(b));
  EXPECT_FALSE(world.is_body_active(s));

  // Refreshing takes the shape again and re-activates as asked.
  box.actor.collide_params[3] = 9;
  world.refresh_body(b, 0, 2, 1, 1, 0);
  EXPECT_EQ(world.get_body(b)->extents[0], 9);
  EXPECT_TRUE(world.is_body_active(b));
  world.refresh_body(b, 0, 2, 0, 2, 0);
  EXPECT_FALSE(world.is_body_active(b));
  EXPECT_EQ(world.get_body(b)->body_class, 2);

  world.set_body_active(s, 1);
  // Removal empties the slot but keeps it in the count, which stays at 3. Code that walks the
  // numbers up to body_count must therefore expect null bodies.
  world.remove_body(s);
  EXPECT_EQ(world.get_body(s), nullptr);
  EXPECT_EQ(world.body_count(), 3);
  // A second removal and an activation of the emptied slot must both pass without effect.
  world.remove_body(s);
  world.set_body_active(s, 1);
  EXPECT_FALSE(world.is_body_active(s));
  EXPECT_EQ(world.get_body(99), nullptr);
}

TEST(CollideWorld, AFrameCarriesActiveActorsOnlyWhileSwitchedOn) {
  ClockAt clock(1000);
  CollideWorld world;
  world.init();
  SceneSector sector;
  sector.collision_word = 0xabcd;
  TestActor a(Vector3(100, 0, 0));
  a.actor.sector = &sector;
  i32 n = world.add_body(&a.actor, 0, 3, 0, 0, 1);
  CollideBody& b = *world.get_body(n);
  a.actor.set_position(Vector3(461, 0, 0));

  // With the world still switched off, process takes over the time but leaves the body at its old
  // place and the sector's word alone.
  sys.game_ms = 2000;
  world.process();
  EXPECT_EQ(world.last_time, 2000u);
  // Body positions are actor positions divided by 46.1, so the actor's new x of 461 would show
  // here as 10 if it had been read.
  EXPECT_NEAR(b.working.position.x, 100 / 46.1f, 1e-5);
  EXPECT_EQ(sector.collision_word, 0xabcdu);

  sys.game_ms = 2500;
  // Switching on also moves last_time up to now, so the time spent switched off is not left over
  // for the next frame.
  world.set_enabled(1);
  EXPECT_EQ(world.last_time, 2500u);
  sys.game_ms = 3000;
  world.process();
  EXPECT_EQ(world.last_time, 3000u);
  EXPECT_NEAR(b.working.position.x, 10, 1e-5);
  EXPECT_NEAR(a.position().x, 461, 1e-3);
  EXPECT_EQ(sector.collision_word, 0u);

  // An inactive body is not read.
  world.set_body_active(n, 0);
  a.actor.set_position(Vector3(0, 0, 0));
  sys.game_ms = 3500;
  world.process();
  EXPECT_NEAR(b.working.position.x, 10, 1e-5);
}

// The ground height is in actor units and the position in body units: 92.2 / 46.1 puts z at 2. The
// push in entry 0 ends, while entry 1 keeps its duration of 200 and goes on running.
TEST(CollideWorld, DeactivationPutsTheBodyOnItsGroundAndStopsTwoPushes) {
  CollideWorld world;
  world.init();
  TestActor a(Vector3(0, 0, 500));
  i32 n = world.add_body(&a.actor, 0, 1, 0, 0, 1);
  CollideBody& b = *world.get_body(n);
  b.working.ground_height = 92.2f;
  b.working.on_ground = 0;
  b.working.first = D3DVECTOR{1, 1, 1};
  b.status_2 = 4;
  b.status_3 = 5;
  b.start_push_1(D3DVECTOR{1, 0, 0}, 0, 100);
  b.start_push_2(D3DVECTOR{1, 0, 0}, 0, 200);
  b.working.timed[0].running = b.working.timed[1].running = 1;
  world.set_body_active(n, 0);
  EXPECT_NEAR(b.working.position.z, 2, 1e-6);
  EXPECT_EQ(b.working.on_ground, 1);
  EXPECT_EQ(b.working.first.x, 0);
  EXPECT_EQ(b.status_2 + b.status_3, 0u);
  EXPECT_EQ(b.working.timed[0].duration, 0);
  EXPECT_EQ(b.working.timed[0].running, 0);
  EXPECT_EQ(b.working.timed[1].duration, 200);
  EXPECT_EQ(b.working.timed[1].running, 1);
  EXPECT_EQ(world.active->get_ptr(1), nullptr);
}

TEST(CollideWorld, GroundUnderAPointAndItsNormal) {
  CollideWorld world;
  world.init();
  Placed ground(2, 1, 1000, 0, 30);
  D3DVECTOR normal{};
  float height = -1;
  // Normal and height start at values no answer has, which shows that the call fills both even
  // without a mesh.
  world.ground_under(normal, height, nullptr, 0, 5, 5, 1);
  EXPECT_EQ(height, 0);
  EXPECT_EQ(normal.z, 1);
  world.void_height = 1;
  world.ground_under(normal, height, &ground.mesh, 0, 5, 5, 1);
  // Polygon 0 means no ground. With void_height set the answer is then -5000 instead of 0,
  // although a mesh is given.
  EXPECT_EQ(height, -5000.0f);
  world.ground_under(normal, height, &ground.mesh, 2, 1150, 50, 1);
  EXPECT_EQ(height, 30);
  EXPECT_EQ(normal.z, 1);
  world.normal_under(normal, &ground.mesh, 2, 1150, 50);
  EXPECT_EQ(normal.z, 1);
}

// The squares are 100 wide, so left covers x from 0 to 200, right 200 to 400, and far begins at
// 1000 with a gap before it. A passed step updates mesh and id to where it ended, and the next
// call relies on them.
TEST(CollideWorld, StepsPassAcrossPolygonsAndIntoTheNextPlacement) {
  CollideWorld world;
  world.init();
  Placed left(2, 1, 0, 0), right(2, 1, 200, 0), far(1, 1, 1000, 0);
  NavMesh* mesh = &left.mesh;
  i32 id = 0;
  // As init leaves it, everything passes.
  EXPECT_TRUE(world.can_pass(mesh, id, 1, 50, 50, 0, 5000, 50, 0));
  world.pass_through = 0;
  // Polygon 0 gives a step nothing to start from, so it is refused once pass_through is off.
  EXPECT_FALSE(world.can_pass(mesh, id, 1, 50, 50, 0, 150, 50, 0));
  id = 1;
  EXPECT_TRUE(world.can_pass(mesh, id, 1, 50, 50, 0, 80, 50, 0));
  EXPECT_EQ(id, 1);
  EXPECT_TRUE(world.can_pass(mesh, id, 1, 50, 50, 0, 150, 50, 0));
  EXPECT_EQ(id, 2);
  EXPECT_TRUE(world.can_pass(mesh, id, 1, 150, 50, 0, 250, 50, 0));
  EXPECT_EQ(mesh, &right.mesh);
  EXPECT_EQ(id, 1);
  // Off the last placement's edge with nothing beyond.
  id = 2;
  EXPECT_FALSE(world.can_pass(mesh, id, 1, 350, 50, 0, 450, 50, 0));
  EXPECT_EQ(mesh, &right.mesh);
  // A step from outside its polygon.
  mesh = &left.mesh;
  id = 1;
  EXPECT_FALSE(world.can_pass(mesh, id, 1, 150, 50, 0, 180, 50, 0));
  // Polygon 1 ends at x 100 and the step starts at 150. The refusal also clears id, so the polygon
  // has to be found again before another step.
  EXPECT_EQ(id, 0);
}

TEST(CollideWorld, AMoveFollowsTheGroundOrIsRefused) {
  CollideWorld world;
  world.init();
  TestActor a(Vector3(50, 50, 0));
  D3DVECTOR to{70, 60, 9};
  // Without a body there is no ground to follow, and the actor goes straight to the target. The
  // results are 1 for moved, 0 for refused and 2 for no actor.
  EXPECT_EQ(world.move_body(&a.actor, nullptr, D3DVECTOR{50, 50, 0}, to), 1);
  EXPECT_EQ(a.position().x, 70);
  EXPECT_EQ(world.move_body(nullptr, nullptr, D3DVECTOR{50, 50, 0}, to), 2);

  Placed ground(2, 1, 0, 0, 20);
  CollideBody& b = *world.get_body(world.add_body(&a.actor, 0, 1, 0, 0, 1));
  EXPECT_EQ(b.working.mesh, &ground.mesh);
  to = D3DVECTOR{150, 50, 0};
  EXPECT_EQ(world.move_body(&a.actor, &b, D3DVECTOR{70, 60, 20}, to), 1);
  // The target's height is written back from the ground, here 0 becomes 20, and the actor gets the
  // same height.
  EXPECT_EQ(to.z, 20);
  EXPECT_EQ(b.working.polygon, 2);
  EXPECT_EQ(b.working.world_position[0], 150);
  EXPECT_EQ(a.position().z, 20);
  D3DVECTOR off{500, 50, 0};
  // pass_through is still 1 from init, yet a body cannot leave the ground this way. Actor and
  // polygon stay as they were.
  EXPECT_EQ(world.move_body(&a.actor, &b, D3DVECTOR{150, 50, 20}, off), 0);
  EXPECT_EQ(a.position().x, 150);
  EXPECT_EQ(b.working.polygon, 2);

  // Dropping finds the polygon under the actor again.
  a.actor.set_position(Vector3(40, 50, 25));
  world.drop_body(i32(b.number));
  EXPECT_EQ(b.settled.polygon, 1);
  EXPECT_EQ(b.settled.ground_height, 20);
  EXPECT_EQ(b.settled.on_ground, 1);
  EXPECT_EQ(world.turn_actor(a.actor, 1, 0, 0), 1);
  EXPECT_EQ(a.actor.get_heading(), 1);
}

// The body stands at x 150, on polygon 2. Closing is all or nothing: a single occupied polygon
// refuses the whole area, and polygons 1 and 3 stay open as well.
TEST(CollideWorld, ClosingUnderAStandingBodyFailsAndOpeningNeverDoes) {
  CollideWorld world;
  world.init();
  Placed ground(3, 1, 0, 0);
  TestActor a(Vector3(150, 50, 0));
  world.add_body(&a.actor, 0, 1, 0, 0, 1);
  auto area = [](float x0, float x1) {
    return PlacedBoxQuery{{x0, -10, -10}, {x1, 110, 10}, nullptr, 0, nullptr, nullptr, 0};
  };
  EXPECT_FALSE(world.set_area_blocking(area(0, 300), -1, 1, 1));
  for (i32 id = 1; id <= 3; ++id) EXPECT_EQ(ground.mesh.polygon(id)->block_state, 0);
  // The area from 190 to 310 overlaps polygon 2 by 10 units but holds only polygon 3 whole, so
  // only that one closes and the body does not stand in the way. A closed polygon leaves its
  // component, shown by -1.
  EXPECT_TRUE(world.set_area_blocking(area(190, 310), -1, 1, 1));
  EXPECT_EQ(ground.mesh.polygon(3)->block_state, 1);
  EXPECT_EQ(ground.mesh.polygon(3)->component, -1);
  EXPECT_EQ(ground.mesh.polygon(2)->block_state, 0);
  EXPECT_TRUE(world.set_area_blocking(area(0, 300), 1, 0, 1));
  EXPECT_EQ(ground.mesh.polygon(3)->block_state, 0);
  EXPECT_GE(ground.mesh.polygon(3)->component, 0);

  NavMesh* marked = nullptr;
  EXPECT_EQ(world.mark_polygon_at(250, 50, 0, -1, -1, marked), 3);
  EXPECT_EQ(marked, &ground.mesh);
  EXPECT_EQ(ground.mesh.polygon(3)->block_state, -1);
  // A miss sets the mesh pointer to null, so the mesh of the hit before it is not left behind.
  EXPECT_EQ(world.mark_polygon_at(900, 50, 0, 0, 1, marked), 0);
  EXPECT_EQ(marked, nullptr);
}

TEST(CollideWorld, SolverAndHelperAnswers) {
  CollideSolver solver;
  CollideBody body;
  struct Friction {
    u16 body_class;
    bool flag;
    float f;
  } frictions[] = {{0, true, 0}, {1, true, 0.9f}, {2, false, 1.0f}, {3, true, 0}};
  for (const Friction& c : frictions) {
    body.body_class = c.body_class;
    EXPECT_EQ(solver.friction(body, c.flag), c.f);
  }
  EXPECT_EQ(solver.accept(), 1);
  EXPECT_EQ(solver.refuse(), 0);

  // A zero leading factor counts as no roots, even though 0, 1, 1 has a linear solution, and
  // without roots the outputs keep their 7. A double root fills both outputs. For 2, -2, -4 the
  // discriminant is 36, giving (2 + 6) / 4 = 2 first and (2 - 6) / 4 = -1 second.
  struct Roots {
    float a, b, k;
    int count;
    float r1, r2;
  } roots[] = {
      {0, 1, 1, 0, 7, 7}, {1, 0, 1, 0, 7, 7}, {1, -2, 1, 1, 1, 1}, {1, 0, -4, 2, 2, -2}, {2, -2, -4, 2, 2, -1}};
  for (const Roots& c : roots) {
    float r1 = 7, r2 = 7;
    EXPECT_EQ(quadratic_roots(c.a, c.b, c.k, r1, r2), c.count);
    EXPECT_FLOAT_EQ(r1, c.r1);
    EXPECT_FLOAT_EQ(r2, c.r2);
  }
  D3DVECTOR out{9, 9, 9};
  // A zero vector has no direction, so the output keeps what it held.
  vec3_rescale(out, D3DVECTOR{0, 0, 0});
  EXPECT_EQ(out.x, 9);
  vec3_rescale(out, D3DVECTOR{3, 0, 4});
  EXPECT_NEAR(out.x, 3, 1e-6);
  EXPECT_NEAR(out.z, 4, 1e-6);
}

}  // namespace
