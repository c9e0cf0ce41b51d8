/*
 * Fills a table of placed meshes and asks it where an actor may stand or move. The first tests
 * work on a bare set: how records are added, found and removed, and which floor heights count as
 * ground. The later ones go through an initialised `CollideWorld`, because actors are blocked by
 * bodies registered with that world. Meshes must be in the table before a query, and bodies join
 * in once `add_body` has taken them.
 */
#include "path/collide_mesh_set.h"

#include <gtest/gtest.h>

#include <vector>

#include "collide_world_fixture.h"
#include "path/collide_world.h"

namespace {

using collidetest::box;
using collidetest::TestActor;

TEST(CollideMeshSet, RecordsAreKeyedByTheirPairAndKeepTheirOrder) {
  CollideMeshSet set;
  NavMesh a, b, c;
  const BoundBox any = box(0, 0, 0, 1, 1, 1);
  EXPECT_TRUE(set.add_mesh(&a, &b, 0, 0, any));
  // Adding a known pair again succeeds but changes nothing: the count stays 1 and the origin stays
  // 0, not 5.
  EXPECT_TRUE(set.add_mesh(&a, &b, 5, 5, any));
  EXPECT_EQ(set.count(), 1);
  EXPECT_EQ(set.record(0).origin_x, 0);
  set.add_mesh(&b, nullptr, 1, 0, any);
  set.add_mesh(&c, nullptr, 2, 0, any);
  // Both halves of the key must match. c was added with a null second mesh, so (c, a) finds no
  // record and the count stays 3.
  set.remove_mesh(&c, &a);
  EXPECT_EQ(set.count(), 3);
  set.remove_mesh(&b, nullptr);
  ASSERT_EQ(set.count(), 2);
  EXPECT_EQ(set.record(0).first, &a);
  EXPECT_EQ(set.record(1).first, &c);
  EXPECT_EQ(set.record(1).origin_fx, 2.0f);
  EXPECT_EQ(set.record(1).origin_fz, 0.0f);

  // A full table refuses a further pair and stays as it was.
  std::vector<NavMesh> many(NavMeshSet::kCapacity);
  for (NavMesh& m : many) set.add_mesh(&m, nullptr, 0, 0, any);
  EXPECT_EQ(set.count(), NavMeshSet::kCapacity);
  EXPECT_FALSE(set.add_mesh(&b, &b, 0, 0, any));
  EXPECT_EQ(set.count(), NavMeshSet::kCapacity);
  // The pair (a, b) and c hold the first two slots, so many[0] lands in slot 2 and the last slot
  // holds many[kCapacity - 3]. The loop's final two adds were refused.
  EXPECT_EQ(set.record(NavMeshSet::kCapacity - 1).first, &many[NavMeshSet::kCapacity - 3]);
}

TEST(CollideMeshSet, AnEmptyTableHasNoGroundAnywhere) {
  CollideMeshSet set;
  TestActor a(Vector3(50, 50, 0), COLLIDE_SPHERE, {0, 0, 0, 1});
  EXPECT_FALSE(set.can_move_actor(a.actor, 1));
  EXPECT_FALSE(set.can_place_actor(a.actor, 1));
  EXPECT_FALSE(set.has_ground(50, 50, 0, 1));
}

TEST(CollideMeshSet, GroundIsBelowOrLessThanTwentyAbove) {
  CollideMeshSet set;
  NavMesh floor;
  ASSERT_EQ(navtest::square_grid(floor, 1, 1, 100, 100), 1);
  set.add_mesh(&floor, nullptr, 1000, 0, box(1000, 0, 0, 1100, 100, 200));
  // The floor lies at height 100. From 80.1 it is 19.9 above and counts; from 80.0 it is exactly
  // 20 above and does not. At x = 1150 the point is past the mesh's right edge, 1100.
  struct Case {
    float x, z;
    bool ground;
  } cases[] = {{1050, 80.1f, true}, {1050, 80.0f, false}, {1050, 150, true}, {1150, 150, false}, {1050, -10, false}};
  for (const Case& c : cases) EXPECT_EQ(set.has_ground(c.x, 50, c.z, 1), c.ground) << c.x << " " << c.z;
}

TEST(CollideMeshSet, AMoveUsesTheFirstRecordWithGroundBelowAndOthersBlockIt) {
  CollideWorld world;
  world.init();
  NavMesh high, low;
  ASSERT_EQ(navtest::square_grid(high, 2, 2, 100, 100), 1);
  ASSERT_EQ(navtest::square_grid(low, 2, 2, 100, 0), 1);
  TestActor me(Vector3(50, 50, 50), COLLIDE_SPHERE, {0, 0, 0, 10});
  world.meshes.add_mesh(&high, nullptr, 0, 0, box(0, 0, -200, 200, 200, 200));
  // The high floor is 50 above the actor, so it gives no ground until the low one, at height 0, is
  // added behind it.
  EXPECT_FALSE(world.meshes.can_move_actor(me.actor, 1));
  world.meshes.add_mesh(&low, nullptr, 0, 0, box(0, 0, -200, 200, 200, 200));
  EXPECT_TRUE(world.meshes.can_move_actor(me.actor, 1));

  // Its own body never blocks it; another actor touching it does.
  ASSERT_GT(world.add_body(&me.actor, 0, 1, 0, 0, 0), 0);
  EXPECT_TRUE(world.meshes.can_move_actor(me.actor, 1));
  TestActor other(Vector3(150, 50, 50), COLLIDE_SPHERE, {0, 0, 0, 10});
  ASSERT_GT(world.add_body(&other.actor, 0, 1, 0, 0, 0), 0);
  EXPECT_TRUE(world.meshes.can_move_actor(me.actor, 1));
  // The radii add up to 20: at x = 150 the centres were 100 apart, now they are 15.
  other.actor.set_position(Vector3(65, 50, 50));
  EXPECT_FALSE(world.meshes.can_move_actor(me.actor, 1));
}

TEST(CollideMeshSet, ActorsStandingApartCanBothBePlaced) {
  CollideWorld world;
  world.init();
  NavMesh ground;
  ASSERT_EQ(navtest::square_grid(ground, 2, 1), 1);
  ground.polygon(2)->block_state = 1;
  world.meshes.add_mesh(&ground, nullptr, 0, 0, box(0, 0, -100, 200, 100, 100));
  TestActor a(Vector3(50, 50, 0), COLLIDE_SPHERE, {0, 0, 0, 10});
  TestActor b(Vector3(150, 50, 0), COLLIDE_SPHERE, {0, 0, 0, 10});
  world.add_body(&a.actor, 0, 1, 0, 0, 0);
  world.add_body(&b.actor, 0, 1, 0, 0, 0);
  // A closed polygon still carries a placed actor.
  EXPECT_TRUE(world.meshes.can_place_actor(a.actor, 1));
  EXPECT_TRUE(world.meshes.can_place_actor(b.actor, 1));
  b.actor.set_position(Vector3(60, 50, 0));
  EXPECT_FALSE(world.meshes.can_place_actor(a.actor, 1));
  // The mesh ends at x = 200, so here b fails for want of ground, not because of a.
  b.actor.set_position(Vector3(350, 50, 0));
  EXPECT_FALSE(world.meshes.can_place_actor(b.actor, 1));
}

}  // namespace
