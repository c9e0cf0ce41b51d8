// The particle step: emission rates and limits, movement by mode, colour
// fades, catch-up, and the quads written into the emitter's mesh.
#include <cstring>

#include "particle_fixture.h"
#include "scene/view3d.h"

using namespace particletest;

namespace {

constexpr float kFrame = 1.0f / 60;

// Placed at the origin in `mode`, emission started at the clock.
std::unique_ptr<ParticleEmitter> running(const std::string& body, u8 mode = 0) {
  // The emitter starts at the current clock, so a test sets up its ClockScope before calling this.
  // The mode is set first, so it already holds when start() runs.
  auto e = compiled(one_sequence(body));
  e->mode = mode;
  e->start();
  return e;
}

// Records stay in the pool after their particle dies, so record_count() alone does not tell how
// many are alive. Records are numbered from 1, hence the inclusive bound.
i32 active_count(const ParticlePool& pool) {
  i32 n = 0;
  for (i32 i = 1; i <= pool.record_count(); ++i) n += pool.at(i)->active ? 1 : 0;
  return n;
}

// The long life keeps the particle from expiring during a test: ten steps use up only a sixth of a
// second.
Particle still_particle() {
  Particle p{};
  p.initialise();
  p.life = 100;
  return p;
}

const D3DMATRIX kIdentity = identity_matrix;

}  // namespace

// Sixty steps make one second, so ten particles are due. Nine also passes, since the summed float
// fractions may fall just short of the last one. Long lives and a maximum of 100 mean no record is
// reused, so growth of the pool equals emission.
TEST(ParticleSimulation, RateOfTenEmitsAboutTenASecond) {
  ClockScope clock(1000, 16);
  auto e = running("Lifetime = 100\nEmitRate = 10\nNumParticles = 100");
  int steps_with_one = 0;
  for (int i = 0; i < 60; ++i) {
    const i32 before = e->pools[0].record_count();
    e->process(kFrame, nullptr);
    const i32 added = e->pools[0].record_count() - before;
    EXPECT_LE(added, 1);
    steps_with_one += added;
  }
  EXPECT_GE(steps_with_one, 9);
  EXPECT_LE(steps_with_one, 10);
}

// Ten particles are due in each step (600 / 60), but both the records and the total are limited to
// 5. Each lives about three steps, so after 30 steps all are dead while their 5 records remain.
TEST(ParticleSimulation, LimitedSequenceEmitsItsCountThenFinishes) {
  ClockScope clock(1000, 16);
  auto e = running("Lifetime = 0.05\nEmitRate = 600\nNumParticles = 5\nLoop = 1");
  for (int i = 0; i < 30; ++i) e->process(kFrame, nullptr);
  EXPECT_EQ(e->pools[0].emitted, 5u);
  EXPECT_EQ(e->pools[0].finished, 1u);
  EXPECT_EQ(e->pools[0].record_count(), 5);
  EXPECT_EQ(active_count(e->pools[0]), 0);
  EXPECT_EQ(e->live_count(), 0);
}

// The same numbers without Loop: dead records are used again, so the pool stays at 5 records,
// never finishes and still has live particles after ten lifetimes.
TEST(ParticleSimulation, UnlimitedSequenceRefillsItsRecords) {
  ClockScope clock(1000, 16);
  auto e = running("Lifetime = 0.05\nEmitRate = 600\nNumParticles = 5");
  for (int i = 0; i < 30; ++i) e->process(kFrame, nullptr);
  EXPECT_EQ(e->pools[0].record_count(), 5);
  EXPECT_EQ(e->pools[0].finished, 0u);
  EXPECT_GT(active_count(e->pools[0]), 0);
}

TEST(ParticleSimulation, NoRecordsWithoutMaximum) {
  ClockScope clock(1000, 16);
  auto e = running("Lifetime = 1\nEmitRate = 600");
  for (int i = 0; i < 5; ++i) e->process(kFrame, nullptr);
  EXPECT_EQ(e->pools[0].record_count(), 0);
}

// The first 20 ticks reach 320 ms, short of the 500 ms delay, and the next 20 reach 640 ms. The
// clock begins at 100000 so that a delay wrongly measured from zero would already be over and fail
// the first check.
TEST(ParticleSimulation, StartDelayCountsFromTheFirstStart) {
  ClockScope clock(100000, 16);
  auto e = running("Lifetime = 10\nEmitRate = 600\nNumParticles = 50\nTimeDelay = 0.5");
  for (int i = 0; i < 20; ++i) {
    clock.tick(16);
    e->process(kFrame, nullptr);
  }
  EXPECT_EQ(e->pools[0].record_count(), 0);
  for (int i = 0; i < 20; ++i) {
    clock.tick(16);
    e->process(kFrame, nullptr);
  }
  EXPECT_GT(e->pools[0].record_count(), 0);
}

// A single one-second step at rate 2 makes both particles at once. Different catch-up values keep
// them from moving as one.
TEST(ParticleSimulation, ParticlesOfOneStepGetDifferentCatchUp) {
  ClockScope clock(1000, 16);
  auto e = running("Lifetime = 100\nEmitRate = 2\nNumParticles = 10");
  e->process(1.0f, nullptr);
  ASSERT_EQ(e->pools[0].record_count(), 2);
  EXPECT_NE(e->pools[0].at(1)->catch_up, e->pools[0].at(2)->catch_up);
}

// Particles draw only from the effects' generator: the world's sequence
// does not move with the frames a view happens to draw.
TEST(ParticleSimulation, DrawsLeaveTheWorldsGeneratorAlone) {
  ClockScope clock(1000, 16);
  auto e = running("Lifetime = 100\nEmitRate = 60\nNumParticles = 10");
  // Seeded after the emitter is built and started, so only draws made by process() can change
  // either seed.
  misc.set_seed(77);
  misc_effects.set_seed(77);
  for (int i = 0; i < 10; ++i) e->process(kFrame, nullptr);
  ASSERT_GT(e->pools[0].record_count(), 0);
  EXPECT_EQ(misc.get_seed(), 77u);
  EXPECT_NE(misc_effects.get_seed(), 77u);
}

// The fraction is dropped after each step, so slow fades are uneven. Red goes 10, 10.5, back to 10
// and never rises, while alpha goes 10, 9.5, 9 and loses a whole unit a step, reaching 0 after
// ten.
TEST(ParticleSimulation, ColourChannelsAreTruncatedEveryStep) {
  Particle rising = still_particle();
  rising.colour = ColorRGBA(10, 10, 10, 10);
  rising.red_rate = 30;  // half a unit a step at 60 steps a second
  rising.alpha_rate = -30;
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(rising.update(kFrame, Vector3{0, 0, 0}, Vector3{0, 0, 0}, 0, kIdentity));
  EXPECT_EQ(rising.colour.r, 10);
  EXPECT_EQ(rising.colour.a, 0);
  EXPECT_EQ(rising.colour.g, 10);
}

// Mode 3 applies the whole move of 2 to the local position; modes 1, 2 and 4 apply a twentieth of
// it, 2 / 20 = 0.1. In all four the world position is the emitter's position plus the local one,
// here 5 + shift.
TEST(ParticleSimulation, MovementDragsByMode) {
  const struct {
    u8 mode;
    float shift;
  } cases[] = {{1, 0.1f}, {2, 0.1f}, {3, 2.0f}, {4, 0.1f}};
  for (const auto& c : cases) {
    Particle p = still_particle();
    ASSERT_TRUE(p.update(kFrame, Vector3{5, 0, 0}, Vector3{2, 0, 0}, c.mode, kIdentity));
    EXPECT_FLOAT_EQ(p.local_position.x, c.shift) << int(c.mode);
    EXPECT_FLOAT_EQ(p.world_position.x, 5 + c.shift) << int(c.mode);
  }
  // A short move is not divided below one: f is held to 1 to 40.
  Particle p = still_particle();
  p.update(kFrame, Vector3{0, 0, 0}, Vector3{0.05f, 0, 0}, 1, kIdentity);
  EXPECT_FLOAT_EQ(p.local_position.x, 0.05f);
  // Mode 0 moves the world position by the velocity alone.
  Particle w = still_particle();
  // The velocity adds 60 / 60 = 1 to x, giving 2. The emitter at 9 and the move of 2 must leave no
  // trace, and y stays 1.
  w.world_position = Vector3{1, 1, 1};
  w.velocity = Vector3{60, 0, 0};
  w.update(kFrame, Vector3{9, 9, 9}, Vector3{2, 0, 0}, 0, kIdentity);
  EXPECT_FLOAT_EQ(w.world_position.x, 2);
  EXPECT_FLOAT_EQ(w.world_position.y, 1);
}

TEST(ParticleSimulation, TrailModeKeepsParticlesInPlaceWhileTheEmitterMoves) {
  ClockScope clock(1000, 16);
  auto e = running("Lifetime = 100\nEmitRate = 120\nNumParticles = 100", 3);
  e->process(kFrame, nullptr);
  ASSERT_GT(e->pools[0].record_count(), 0);
  const Vector3 before = e->pools[0].at(1)->local_position;
  e->set_position(10, 0, 0);
  e->process(kFrame, nullptr);
  // Relative to the emitter the first particle moved back by the whole move.
  EXPECT_NEAR(e->pools[0].at(1)->local_position.x, before.x - 10, 1e-4);
}

// A life of 0.02 s outlasts the first step of about 0.0167 s but not the second. With Loop = 1 the
// dead record is not refilled, so the pool's has_particles flag must clear as well.
TEST(ParticleSimulation, DeadParticlesLeaveThePoolEmptyOfLife) {
  ClockScope clock(1000, 16);
  auto e = running("Lifetime = 0.02\nEmitRate = 120\nNumParticles = 1\nLoop = 1");
  e->process(kFrame, nullptr);
  EXPECT_EQ(e->live_count(), 1);
  for (int i = 0; i < 5; ++i) e->process(kFrame, nullptr);
  EXPECT_EQ(e->live_count(), 0);
  EXPECT_EQ(e->pools[0].has_particles, 0u);
}

TEST(ParticleSimulation, StopResetsAndUnplacedEmittersDoNothing) {
  ClockScope clock(1000, 16);
  auto e = running("Lifetime = 10\nEmitRate = 600\nNumParticles = 5");
  e->process(kFrame, nullptr);
  e->stop();
  EXPECT_FALSE(e->is_placed());
  EXPECT_EQ(e->live_count(), 0);
  // Read after stop(), so the comparison covers only what process() does to a stopped emitter,
  // whatever stop() itself does to the records.
  const i32 records = e->pools[0].record_count();
  e->process(kFrame, nullptr);
  EXPECT_EQ(e->pools[0].record_count(), records);
  e->start();
  e->stop_emitting();
  e->process(kFrame, nullptr);
  EXPECT_EQ(e->pools[0].record_count(), records);
}

// ---- quads ----

class ParticleQuads : public ::testing::Test {
 protected:
  View3D view;  // default camera, never drawn
};

// Four particles are due in the step (240 / 60), but the maximum holds them to 3, giving 3 x 4
// vertices and 3 x 2 triangles.
TEST_F(ParticleQuads, OneQuadPerLiveParticleInOneMaterial) {
  ClockScope clock(1000, 16);
  auto e = running(
      "Lifetime = 100\nEmitRate = 240\nNumParticles = 3\nFollowCamera = 1\nTextureNumber = 4\n"
      "Initial Color = RGBA(10, 20, 30, 40)\nInitial Size = 2");
  e->process(kFrame, &view);
  ASSERT_EQ(e->pools[0].record_count(), 3);
  Plane& plane = *e->plane;
  EXPECT_EQ(plane.vertex_count, 12);
  EXPECT_EQ(plane.triangle_count, 6);
  ASSERT_EQ(plane.material_count, 1);
  EXPECT_EQ(plane.materials[0].pass, 2u);
  // A blend mode of the factor family and a stage mode of the two-operation
  // family, each in its own field.
  EXPECT_EQ(plane.materials[0].effect >> 16, 1u);
  EXPECT_EQ(plane.materials[0].shade_mode >> 16, 2u);
  // Each vertex takes 24 bytes: the position at 0, the colour at 12 and the texture coordinates at
  // 16 and 20. With four frames side by side, the first one ends at u = 1 / 4.
  const u8* v = plane.get_vertex_data();
  u32 colour;
  std::memcpy(&colour, v + 12, 4);
  EXPECT_EQ(colour, 0x280A141Eu);  // alpha, red, green, blue
  float u2;
  std::memcpy(&u2, v + 2 * 24 + 16, 4);
  EXPECT_FLOAT_EQ(u2, 0.25f);  // third vertex: the frame's right edge
  // The quad's second triangle is 2, 1, 3, sharing the edge between vertices 1 and 2 with the
  // first.
  EXPECT_EQ(plane.triangles[3], 2);
  EXPECT_EQ(plane.triangles[4], 1);
  EXPECT_EQ(plane.triangles[5], 3);
}

// A quad turned along its velocity has no direction when the velocity is zero, so the particle
// stays alive but adds no vertices. The second emitter gives its particle a velocity and gets its
// quad.
TEST_F(ParticleQuads, StillParticleFacingItsVelocityIsLeftOut) {
  ClockScope clock(1000, 16);
  auto e = running("Lifetime = 100\nEmitRate = 120\nNumParticles = 1\nFollowCamera = 3");
  e->process(kFrame, &view);
  e->process(kFrame, &view);
  EXPECT_EQ(e->plane->vertex_count, 0);
  EXPECT_EQ(e->plane->triangle_count, 0);
  auto moving = running(
      "Lifetime = 100\nEmitRate = 120\nNumParticles = 1\nFollowCamera = 3\n"
      "SpawnDir = XYZ(0, 5, 0)\nOffset = XYZ(10, 0, 0)");  // seen from the side
  moving->process(kFrame, &view);
  moving->process(kFrame, &view);
  EXPECT_EQ(moving->plane->vertex_count, 4);
}

// Self rotation is on but no orientation is given, and normalising a zero vector would divide by
// zero and spread NaN through the corners. The size of 2 puts the unturned first corner at -1, 1.
TEST_F(ParticleQuads, ZeroOrientationTurnsNothing) {
  ClockScope clock(1000, 16);
  auto e = running(
      "Lifetime = 100\nEmitRate = 120\nNumParticles = 1\nFollowCamera = 0\nSelfRotation = 1\n"
      "SelfRotSpeed = 1\nInitial Size = 2");
  e->process(kFrame, &view);
  e->process(kFrame, &view);
  ASSERT_EQ(e->plane->vertex_count, 4);
  const auto* f = reinterpret_cast<const float*>(e->plane->get_vertex_data());
  // Float 3 of each six is the packed colour, whose bits may happen to read as NaN, so it is
  // skipped. NaN is the one value that differs from itself.
  for (int i = 0; i < 4 * 6; ++i)
    if (i % 6 != 3) {
      EXPECT_TRUE(f[i] == f[i]) << i;  // no NaN
    }
  EXPECT_EQ(f[0], -1);
  EXPECT_EQ(f[1], 1);
}

// The pool keeps all 20000 particles, but the mesh takes only 16383 quads. That is 65532 vertices
// with a highest index of 65531; one more quad would use index 65535.
TEST_F(ParticleQuads, MeshStopsShortOfSixteenBitIndices) {
  ClockScope clock(1000, 16);
  auto e = running("Lifetime = 100\nEmitRate = 1200000\nNumParticles = 20000\nFollowCamera = 1");
  e->process(kFrame, &view);
  e->process(kFrame, &view);
  ASSERT_EQ(e->pools[0].record_count(), 20000);
  EXPECT_EQ(e->plane->vertex_count, 16383 * 4);
  EXPECT_EQ(e->plane->triangle_count, 16383 * 2);
}

// Two particles are due each step for the one record, so a death and a refill can fall in the same
// step. The pool's live count must then agree with the record's own flag.
TEST(ParticleSimulationFixes, RefilledPoolCountsItsLiveParticle) {
  ClockScope clock(1000, 16);
  // One record that dies every few steps and is refilled in the same step.
  auto e = running("Lifetime = 0.03\nEmitRate = 120\nNumParticles = 1");
  for (int i = 0; i < 12; ++i) {
    e->process(kFrame, nullptr);
    ASSERT_EQ(e->pools[0].record_count(), 1);
    EXPECT_EQ(e->live_count(), e->pools[0].at(1)->active ? 1 : 0) << i;
  }
}

// Converting a float outside the int range is undefined in C++, so the values must be clamped
// first. The lowest int is written as -2147483647 - 1 because 2147483648 does not fit an int
// literal.
TEST(ParticleSimulationFixes, NumbersBeyondIntegersAreHeldToTheirRange) {
  auto e = compiled(one_sequence("NumParticles = 1e30\nLoop = -1e30\nTextureNumber = 3e9"));
  const ParticleSequence& s = *e->sequence(1);
  EXPECT_EQ(s.max_particles, 2147483647);
  EXPECT_EQ(s.limited, -2147483647 - 1);
  EXPECT_EQ(s.frame_count, 2147483647);
}
