// ActorPlaced actors tested against each other through their own shapes.
#include "path/actor_collide.h"

#include <gtest/gtest.h>

#include "collide_world_fixture.h"

namespace {

// Shape kind and parameters first, as the shape tests read them.
struct ActorPlaced : collidetest::TestActor {
  ActorPlaced(u8 kind, std::initializer_list<float> params, Vector3 at, float scale = 1)
      : TestActor(at, kind, params, scale) {}
};

}  // namespace

TEST(ActorCollide, ActorsMeetWhereTheirPlacedShapesMeet) {
  ActorPlaced a(COLLIDE_SPHERE, {0, 0, 0, 1}, Vector3(0, 0, 0));
  ActorPlaced b(COLLIDE_SPHERE, {0, 0, 0, 1}, Vector3(5, 0, 0));
  ActorCollide ca(a.actor), cb(b.actor);
  float t = -1;
  ASSERT_TRUE(CollideShape::sweep_actors(t, ca, D3DVECTOR{4, 0, 0}, cb, D3DVECTOR{-4, 0, 0}));
  EXPECT_NEAR(t, 0.375f, 1e-4);
  EXPECT_FALSE(CollideShape::overlap_actors(ca, cb));

  // Scale 2 on both: the sphere of radius 2 reaches the box (8..12 in x)
  // after 6 of its 10 units.
  ActorPlaced s(COLLIDE_SPHERE, {0, 0, 0, 1}, Vector3(0, 0, 0), 2);
  ActorPlaced box(COLLIDE_BOX, {-1, -1, -1, 1, 1, 1}, Vector3(10, 0, 0), 2);
  ActorCollide cs(s.actor), cbox(box.actor);
  ASSERT_TRUE(CollideShape::sweep_actors(t, cs, D3DVECTOR{10, 0, 0}, cbox, D3DVECTOR{0, 0, 0}));
  EXPECT_NEAR(t, 0.6f, 1e-4);
  s.actor.set_position_xyz(7, 0, 0);
  EXPECT_TRUE(CollideShape::overlap_actors(cs, cbox));

  // No shape, or no node: no test.
  b.actor.collide_kind = COLLIDE_NONE;
  EXPECT_FALSE(CollideShape::sweep_actors(t, ca, D3DVECTOR{4, 0, 0}, cb, D3DVECTOR{-4, 0, 0}));
  Actor bare;
  bare.collide_kind = COLLIDE_SPHERE;
  ActorCollide cbare(bare);
  EXPECT_FALSE(CollideShape::overlap_actors(ca, cbare));
}
