/*
 * Follows a collision body from reading its actor to writing back, with positions in metres where
 * the actor holds 46.1 units to the metre. Bodies are either added to a world, which numbers them,
 * or set up on their own, and the tests edit the working state directly to see what comes of it.
 * Ground snapping, timed pushes, moments of inertia and the numbering in the body list are each
 * checked with a fresh world or a bare body.
 */
#include "path/collide_body.h"

#include <gtest/gtest.h>

#include <cmath>

#include "collide_world_fixture.h"
#include "path/collide_world.h"

namespace {

using collidetest::Placed;
using collidetest::TestActor;

const float kNoExtents[3] = {0, 0, 0};

TEST(CollideBody, TheActorIsReadInMetresAndOnlyChangesAreWrittenBack) {
  CollideWorld world;
  world.init();
  TestActor a(Vector3(461, 0, 92.2f));
  a.actor.set_angles(0.5f, 0, 0);
  i32 n = world.add_body(&a.actor, 7, 1, 0, 0, 0);
  CollideBody& b = *world.get_body(n);
  EXPECT_NEAR(b.working.position.x, 10, 1e-5);
  EXPECT_NEAR(b.working.position.z, 2, 1e-5);
  EXPECT_EQ(b.working.angles[0], 0.5f);
  EXPECT_EQ(b.creation_value, 7u);

  // Unchanged: the actor is left where it was put since.
  a.actor.set_position(Vector3(1, 2, 3));
  a.actor.set_angles(0.25f, 0, 0);
  // The actor was moved without the body knowing, so a write that ignored the lack of changes
  // would show here as x = 461 instead of 1.
  b.write_back();
  EXPECT_EQ(a.position().x, 1);
  EXPECT_EQ(a.actor.get_heading(), 0.25f);

  // Changing y alone writes the whole position: x goes back to 461, replacing the 1 set above, and
  // y becomes 1 * 46.1.
  b.working.position.y = 1;
  b.working.angles[0] = 1.5f;
  b.write_back();
  EXPECT_NEAR(a.position().x, 461, 1e-3);
  EXPECT_NEAR(a.position().y, 46.1f, 1e-4);
  EXPECT_EQ(a.actor.get_heading(), 1.5f);

  // A body outside its world hands back its position only.
  CollideBody loose;
  loose.init(world, &a.actor, 0, kNoExtents, 1, 0);
  loose.working.position.x = 2;
  loose.working.angles[0] = 3;
  // The working heading of 3 must not reach the actor, which keeps the 1.5 from the earlier write.
  loose.write_back();
  EXPECT_NEAR(a.position().x, 92.2f, 1e-4);
  EXPECT_EQ(a.actor.get_heading(), 1.5f);
}

TEST(CollideBody, TheKindSetsTheMoverSizeAndTheMeshVariant) {
  const float e[3] = {6, 9, 2};
  struct Case {
    u32 kind;
    float size;
  } cases[] = {{7, 3.0f}, {6, 3.0f}, {9, 9.0f}, {17, 9.0f}, {1, 0}, {0, 0}, {8, 0}};
  for (const Case& c : cases) EXPECT_EQ(CollideBody::mover_size(c.kind, e), c.size) << c.kind;
  CollideBody b;
  for (u32 kind : {0u, 1u, 7u, 19u}) {
    b.kind = kind;
    EXPECT_EQ(b.mesh_variant(), kind == 0 ? 0 : 1);
  }
}

TEST(CollideBody, ASnapPutsTheBodyOnTheGroundUnderIt) {
  CollideWorld world;
  world.init();
  Placed ground(2, 1, 0, 0, 40);
  ground.mesh.polygon(2)->block_state = 1;
  TestActor a(Vector3(95, 50, 60));
  const float e[3] = {6, 9, 2};
  struct Case {
    i16 kind, snap;
    float x, height;
    u16 on_ground;
  } cases[] = {
      {4, 1, 95, 40, 0},                                        // snapped, and kind 4 leaves the ground
      {4, 0, 95, 0, 1},  {1, 1, 95, 40, 1}, {7, 1, 95, 40, 1},  // 3 wide fits 5 from the closed square
      {9, 1, 95, 0, 1},                                         // 9 wide does not
      {7, 1, 98, 0, 1},  {1, 1, 98, 40, 1},
  };
  // The size decides whether the snap succeeds. At x = 98, kind 7 reaches 98 + 3 = 101, past the
  // closed square's edge at 100, and stays at height 0, while kind 1 has size 0 and still lands at
  // 40.
  for (const Case& c : cases) {
    a.actor.set_position(Vector3(c.x, 50, 60));
    CollideBody b;
    b.init(world, &a.actor, 0, e, c.kind, c.snap);
    EXPECT_EQ(b.working.ground_height, c.height) << c.kind << " at " << c.x;
    EXPECT_EQ(b.working.on_ground, c.on_ground) << c.kind;
    EXPECT_EQ(b.working.mesh, c.height ? &ground.mesh : nullptr);
    EXPECT_EQ(b.settled.ground_height, b.working.ground_height);
  }
}

TEST(CollideBody, PushesReplaceOrActivate) {
  CollideWorld world;
  world.init();
  TestActor a(Vector3(0, 0, 0));
  CollideBody& b = *world.get_body(world.add_body(&a.actor, 0, 1, 0, 0, 0));
  b.start_push_3(D3DVECTOR{1, 2, 3}, 100, 50);
  EXPECT_EQ(b.working.timed[2].end, 150u);
  // The first push fills slot 0 and empties slot 2 but leaves the body inactive.
  b.start_push_1(D3DVECTOR{4, 5, 6}, 200, 30);
  EXPECT_EQ(b.working.timed[0].v.y, 5);
  EXPECT_EQ(b.working.timed[0].duration, 30.0f);
  EXPECT_EQ(b.working.timed[0].end, 230u);
  const CollideTimedVector& third = b.working.timed[2];
  // The third push was given only positive numbers, so leftovers could not cancel out to a sum of
  // 0.
  EXPECT_EQ(third.v.x + third.v.y + third.v.z + third.duration, 0);
  EXPECT_EQ(third.start + third.end + third.running, 0u);
  EXPECT_FALSE(world.is_body_active(i32(b.number)));
  b.start_push_2(D3DVECTOR{7, 8, 9}, 300, 10);
  EXPECT_TRUE(world.is_body_active(i32(b.number)));
  EXPECT_EQ(b.working.timed[0].end, 230u);
}

TEST(CollideBody, MomentsOfASolidBoxAndTheirRotation) {
  float m[3];
  const float size[3] = {46.1f, 92.2f, 138.3f};
  // In metres the sides are 1, 2 and 3. Each moment is mass / 12 times the squares of the other
  // two sides, giving 4 + 9, 1 + 9 and 1 + 4.
  CollideBody::box_inertia(12, size, m);
  EXPECT_NEAR(m[0], 13, 1e-4);
  EXPECT_NEAR(m[1], 10, 1e-4);
  EXPECT_NEAR(m[2], 5, 1e-4);

  // A quarter turn about z swaps the first two moments.
  D3DMATRIX turn{};
  turn.m[0][1] = 1;
  turn.m[1][0] = -1;
  turn.m[2][2] = turn.m[3][3] = 1;
  D3DMATRIX out;
  CollideBody::inertia_to_world(m, turn, out);
  EXPECT_NEAR(out.m[0][0], 10, 1e-4);
  EXPECT_NEAR(out.m[1][1], 13, 1e-4);
  EXPECT_NEAR(out.m[0][1], 0, 1e-6);
  EXPECT_EQ(out.m[3][3], 1);

  // A fresh state: moments zero, their reciprocals infinite.
  CollideBody b;
  b.init_state(b.working);
  EXPECT_EQ(b.working.inertia.m[0][0], 0);
  EXPECT_TRUE(std::isinf(b.working.inverse_inertia.m[2][2]));
  EXPECT_EQ(b.working.inverse_inertia.m[0][1], 0);
  EXPECT_EQ(b.working.orientation[0], 1);
  EXPECT_EQ(b.working.on_ground, 1);
  D3DVECTOR c;
  b.extents[2] = 8;
  EXPECT_EQ(b.centre_offset(c), 0);
  EXPECT_EQ(c.z, 4);
}

TEST(CollideBodyList, NumbersStayWithTheirBodiesAndFreedOnesAreReused) {
  CollideWorld world;
  CollideBodyList list;
  TestActor a(Vector3(0, 0, 0));
  EXPECT_EQ(list.add(world, &a.actor, 0, kNoExtents, 1, 0), 1);
  EXPECT_EQ(list.add(world, &a.actor, 0, kNoExtents, 1, 0), 2);
  EXPECT_EQ(list.add(world, &a.actor, 0, kNoExtents, 1, 0), 3);
  // Removal leaves a gap instead of renumbering: body 3 keeps its number, and the next add takes 2
  // again.
  list.remove(2);
  EXPECT_EQ(list.body(2), nullptr);
  EXPECT_EQ(list.body(3)->number, 3u);
  EXPECT_EQ(list.add(world, &a.actor, 0, kNoExtents, 1, 0), 2);
  EXPECT_EQ(list.body(2)->number, 2u);
  list.remove_all();
  EXPECT_EQ(list.size(), 0);
}

}  // namespace
