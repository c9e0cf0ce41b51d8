// The particle library over its archive, placed effects and the manager:
// sharing, timing, parking and reuse, attachment and the rare steps of
// effects out of view.
#include "lib/particle_script_archive.h"
#include "particle_fixture.h"
#include "scene/emitter_man.h"
#include "scene/particle_script_res.h"
#include "scene/scene.h"
#include "scene/scene_link.h"
#include "scene/view3d.h"
#include "support/test_support.h"

using namespace particletest;

namespace {

const char* const kPuffs =
    "ParticleSystem \"Puffs\" 1.00 { EventSequence \" p \" { Lifetime = 0.5 EmitRate = 100 NumParticles = 20 "
    "FollowCamera = 1 } }";

// Gives each test a library of three scripts and a view with a scene. Records count from 1, and 0
// stands for none.
class EmitterTest : public ActorTest {
 protected:
  void SetUp() override {
    kvtest::write_file("RESOURCE/PSCRIPT.RES",
                       kvtools::make_script_archive({{"PUFFS.TXT", kPuffs},
                                                     {"BROKEN.TXT", "ParticleSystem \"b\" 2.00 { }"},
                                                     {"EMPTY.TXT", "ParticleSystem \"e\" 1.00 { }"}}));
    particle_emitter_res.init();
    view.set_scene(&scene);
  }
  void TearDown() override {
    // Instances borrow the library's sequences, so they go before the library does.
    emitter_man.clear();
    particle_emitter_res.release();
  }

  ParticleEmitter* library(const char* name) {
    // The true flag loads the script as well as finding it; an unknown name gives record 0 and so
    // a null emitter.
    const i32 recno = particle_emitter_res.find(name, true);
    return recno ? particle_emitter_res[recno]->emitter : nullptr;
  }
  // Times are in milliseconds. The second of the two zeros before the duration is the start delay,
  // which FollowActorPlacesTheEffectWhenItStarts sets to 500.
  i32 add(const char* name, u8 mode = 1, u32 duration = 0, const Vector3& at = Vector3{0, 0, 0}) {
    return emitter_man.add(sector, library(name), Vector3{0, 0, 0}, at, mode, 0, 0, duration, nullptr);
  }
  // Frames of `ms` until the clock has moved `total` ms.
  void run(ClockScope& clock, u32 total, u32 ms = 100) {
    // Only whole frames run, so a total that is not a multiple of ms is rounded up: 250 at 100
    // makes three frames, 300 ms.
    for (u32 t = 0; t < total; t += ms) {
      clock.tick(ms);
      emitter_man.process(&view);
    }
  }

  Scene scene;
  View3D view;
};

}  // namespace

TEST_F(EmitterTest, LibraryFindsRecordsWithoutRegardToCase) {
  const char name[] = "puffs.txt";
  const i32 recno = particle_emitter_res.find(name, false);
  EXPECT_GT(recno, 0);
  EXPECT_STREQ(name, "puffs.txt");  // the caller's text is left alone
  EXPECT_EQ(particle_emitter_res[recno]->emitter, nullptr);
  EXPECT_EQ(particle_emitter_res.find("PUFFS.TXT", true), recno);
  ParticleEmitter* e = particle_emitter_res[recno]->emitter;
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->sequence_count(), 1);
  EXPECT_EQ(e->library_record, u32(recno));
  EXPECT_EQ(particle_emitter_res.find("NONE.TXT", true), 0);
  EXPECT_EQ(particle_emitter_res[0], nullptr);
  EXPECT_EQ(particle_emitter_res[4], nullptr);

  // A script that does not compile still gives an emitter, without sequences.
  const i32 broken = particle_emitter_res.find("broken.txt", false);
  // The load that fails to compile returns false but leaves an empty emitter behind, and with that
  // in place the second call returns true.
  EXPECT_FALSE(particle_emitter_res.load_entry(broken));
  ASSERT_NE(particle_emitter_res[broken]->emitter, nullptr);
  EXPECT_EQ(particle_emitter_res[broken]->emitter->sequence_count(), 0);
  EXPECT_TRUE(particle_emitter_res.load_entry(broken));

  particle_emitter_res.release();
  EXPECT_EQ(particle_emitter_res.find("PUFFS.TXT", true), 0);
}

TEST_F(EmitterTest, InstancesShareTheLibrarySequences) {
  ClockScope clock(1000, 16);
  ParticleEmitter* lib = library("PUFFS.TXT");
  const i32 a = add("PUFFS.TXT"), b = add("PUFFS.TXT");
  EXPECT_NE(a, b);
  EXPECT_EQ(lib->users, 2u);
  EXPECT_EQ(emitter_man[a]->emitter.sequence(1), lib->sequence(1));
  EXPECT_EQ(emitter_man[a]->emitter.owns_sequences, 0u);
  EXPECT_EQ(emitter_man[a]->emitter.get_type(), 2u);
  EXPECT_STREQ(emitter_man[a]->emitter.name, "Puffs");
  // An arbitrary mark: it must survive the first removal, since b still uses the template, and
  // give way to 100000 when the last user goes.
  lib->idle_countdown = 7;
  emitter_man.remove(a);
  EXPECT_EQ(lib->users, 1u);
  EXPECT_EQ(lib->idle_countdown, 7u);
  emitter_man.remove(b);
  EXPECT_EQ(lib->users, 0u);
  EXPECT_EQ(lib->idle_countdown, 100000u);
  EXPECT_TRUE(emitter_man.is_deleted(a));
  EXPECT_EQ(emitter_man[a], nullptr);
  EXPECT_EQ(sector->first_actor, nullptr);  // the instances' actors went with them

  // Idle templates go once their countdown has run out.
  lib->idle_countdown = 1;
  particle_emitter_res.idle_tick();
  EXPECT_EQ(lib->idle_countdown, 0u);
  // The first tick took the countdown from 1 to 0 and kept the emitter; the tick that finds 0
  // frees it.
  particle_emitter_res.idle_tick();
  // Looked up with false, because true would load the template again and hide that it was dropped.
  EXPECT_EQ(particle_emitter_res[particle_emitter_res.find("PUFFS.TXT", false)]->emitter, nullptr);
}

TEST_F(EmitterTest, TimedEffectStopsIsParkedAndIsReused) {
  ClockScope clock(1000, 100);
  const i32 recno = add("PUFFS.TXT", 1, 5000);
  EmitterInst& inst = *emitter_man[recno];
  run(clock, 4900);
  EXPECT_TRUE(inst.active);
  EXPECT_GT(inst.emitter.live_count(), 0);
  run(clock, 100);  // 5 s after set-up: emission stops, the particles run out
  EXPECT_EQ(inst.emitter.pools[0].finished, 1u);
  EXPECT_TRUE(inst.active);
  // Longer than the 0.5 s a particle lives, so the pool runs empty; the manager then makes the
  // instance inactive, lists it as parked and takes its actor out of the sector.
  run(clock, 1000);
  EXPECT_FALSE(inst.active);
  ASSERT_EQ(emitter_man.park_count, 1u);
  EXPECT_EQ(emitter_man.parked[0], recno);
  EXPECT_EQ(inst.emitter.actor->sector, nullptr);

  const i32 again = add("PUFFS.TXT", 1, 5000);
  EXPECT_EQ(again, recno);
  EXPECT_EQ(emitter_man.park_count, 0u);
  EXPECT_TRUE(inst.active);
  EXPECT_TRUE(inst.emitter.is_placed());
  EXPECT_EQ(inst.emitter.actor->sector, sector);
  EXPECT_EQ(library("PUFFS.TXT")->users, 1u);
  // Another system makes an instance of its own.
  EXPECT_NE(add("EMPTY.TXT"), recno);
}

TEST_F(EmitterTest, ParkListDeletesItsOldestBeyondAHundred) {
  ClockScope clock(1000, 16);
  i32 first = 0;
  // Each add here makes a new instance, and the last checks count on consecutive numbers. The
  // 101st park exceeds the limit of 100, so the oldest is deleted and the others move down,
  // leaving first + 1 at parked[0].
  for (int i = 0; i < 101; ++i) {
    const i32 recno = add("EMPTY.TXT");
    if (!first) first = recno;
    EXPECT_TRUE(emitter_man.park(recno));
  }
  EXPECT_EQ(emitter_man.park_count, 100u);
  EXPECT_TRUE(emitter_man.is_deleted(first));
  EXPECT_FALSE(emitter_man.is_deleted(first + 1));
  EXPECT_EQ(emitter_man.parked[0], first + 1);
  emitter_man.deactivate(first + 1);
  EXPECT_FALSE(emitter_man.park(first + 1));  // an inactive instance is refused
}

TEST_F(EmitterTest, RemovingAParkedInstanceTakesItOffTheList) {
  ClockScope clock(1000, 16);
  const i32 recno = add("EMPTY.TXT");
  ASSERT_TRUE(emitter_man.park(recno));
  // A number left on the list would later point at whichever instance took over the slot.
  emitter_man.remove(recno);
  EXPECT_EQ(emitter_man.park_count, 0u);
  // The slot's next instance is not mistaken for the parked one.
  const i32 next = add("EMPTY.TXT");
  EXPECT_EQ(next, recno);
  EXPECT_TRUE(emitter_man[next]->active);
}

TEST_F(EmitterTest, AttachedEffectsFollowTheirActorByMode) {
  ClockScope clock(1000, 16);
  // The carrier stands in the sector other while the effects are added to sector, so the later
  // sector check shows that the mode 1 effect moved with it.
  Actor* carrier = make_actor(Vector3{10, 0, 0}, 0, other);
  const i32 fixed =
      emitter_man.add(sector, library("PUFFS.TXT"), Vector3{0, 0, 5}, Vector3{0, 0, 0}, 0, 0, 0, 0, nullptr);
  const i32 moving =
      emitter_man.add(sector, library("PUFFS.TXT"), Vector3{0, 0, 5}, Vector3{0, 0, 0}, 1, 0, 0, 0, nullptr);
  for (i32 r : {fixed, moving}) emitter_man[r]->set_attachment(carrier, nullptr);
  run(clock, 16, 16);
  for (i32 r : {fixed, moving}) {
    EXPECT_FLOAT_EQ(emitter_man[r]->emitter.position.x, 10) << r;
    EXPECT_FLOAT_EQ(emitter_man[r]->emitter.position.z, 5) << r;
  }
  EXPECT_EQ(emitter_man[moving]->emitter.actor->sector, other);
  EXPECT_FLOAT_EQ(where(emitter_man[moving]->emitter.actor).x, 10);
  // Mode 0 took the position once and stays at x = 10, while mode 1 takes the carrier's new place
  // and goes to 30.
  carrier->set_position(Vector3{30, 0, 0});
  run(clock, 16, 16);
  EXPECT_FLOAT_EQ(emitter_man[fixed]->emitter.position.x, 10);
  EXPECT_FLOAT_EQ(emitter_man[moving]->emitter.position.x, 30);
}

TEST_F(EmitterTest, FollowActorPlacesTheEffectWhenItStarts) {
  // Mode 0 keeps its particles in world coordinates, so its actor stays at
  // the origin; the other modes carry them with the actor. Either way they
  // are drawn where the effect emits.
  for (u8 mode : {u8(1), u8(0)}) {
    ClockScope clock(1000, 16);
    Actor* leader = make_actor(Vector3{4, 5, 6}, 1.5707964f);
    // The 500 is the start delay in ms: after 400 ms the effect still waits, after 600 ms it has
    // been placed.
    const i32 recno =
        emitter_man.add(sector, library("PUFFS.TXT"), Vector3{2, 0, 1}, Vector3{0, 0, 0}, mode, 0, 500, 0, nullptr);
    EmitterInst& inst = *emitter_man[recno];
    inst.set_follow(leader);
    run(clock, 400);
    EXPECT_FALSE(inst.emitter.is_placed());  // still waiting for its start
    run(clock, 200);
    ASSERT_TRUE(inst.emitter.is_placed());
    // The leader's quarter turn carries the offset (2, 0, 1) to (0, 2, 1), and adding its position
    // (4, 5, 6) gives (4, 7, 7).
    const Vector3 emits{4, 7, 7};
    EXPECT_NEAR(inst.emitter.position.x, emits.x, 1e-4) << int(mode);
    EXPECT_NEAR(inst.emitter.position.y, emits.y, 1e-4) << int(mode);
    EXPECT_NEAR(inst.emitter.position.z, emits.z, 1e-4) << int(mode);
    const Vector3 carrier = where(inst.emitter.actor);
    EXPECT_NEAR(carrier.x, mode == 0 ? 0 : emits.x, 1e-4) << int(mode);
    EXPECT_NEAR(carrier.y, mode == 0 ? 0 : emits.y, 1e-4) << int(mode);

    Plane& plane = *inst.emitter.plane;
    ASSERT_GT(plane.vertex_count, 0) << int(mode);
    i32 stride = 0;
    const u8* v = plane.get_vertex_data(&stride);
    Vector3 sum{0, 0, 0};
    for (i32 i = 0; i < plane.vertex_count; ++i) {
      const auto* f = reinterpret_cast<const float*>(v + size_t(i) * size_t(stride));
      sum = sum + Vector3{f[0], f[1], f[2]};
    }
    // The mean vertex approximates the centre of the cloud. In mode 0 the carrier adds nothing
    // because the vertices are already in world space; otherwise they are relative to the actor.
    // The half-unit tolerance leaves room for the particles' spread.
    const Vector3 drawn = carrier + sum * (1.0f / float(plane.vertex_count));
    EXPECT_NEAR(drawn.x, emits.x, 0.5f) << int(mode);
    EXPECT_NEAR(drawn.y, emits.y, 0.5f) << int(mode);
    EXPECT_NEAR(drawn.z, emits.z, 0.5f) << int(mode);
    emitter_man.remove(recno);
  }
}

TEST_F(EmitterTest, EffectOutOfViewStepsEveryTenSecondsAndABit) {
  ClockScope clock(1000, 100);
  // The gap expected at the end belongs to record 3, so two fillers take 1 and 2 first.
  for (int i = 0; i < 2; ++i) add("EMPTY.TXT");
  const i32 recno = add("PUFFS.TXT");
  ASSERT_EQ(recno, 3);
  EmitterInst& inst = *emitter_man[recno];
  run(clock, 200);
  ASSERT_GT(inst.emitter.plane->vertex_count, 0);
  // Far beyond a clip plane at x = 1000: out of view.
  inst.emitter.actor->set_position(Vector3{1e7f, 0, 0});
  PlaneEq edge;
  // Inside is where a*x + d is not negative. At x = 1e7 the sum is -1e7 + 1000, far below zero.
  edge.a = -1, edge.b = 0, edge.c = 0, edge.d = 1000;
  view.add_clip_plane(edge);
  std::vector<u32> rare;  // clock gaps of the steps out of view
  u32 last = inst.last_step;
  for (int i = 0; i < 400; ++i) {
    clock.tick(100);
    emitter_man.process(&view);
    if (inst.last_step != last) {
      // Steps taken in view come at short gaps; the 1000 ms bound keeps just those made out of
      // view.
      if (inst.last_step - last > 1000) rare.push_back(inst.last_step - last);
      last = inst.last_step;
    }
  }
  // 400 frames cover 40 s, and 40,000 / 10,400 leaves room for three full gaps.
  ASSERT_GE(rare.size(), 3u);
  for (u32 gap : rare) EXPECT_EQ(gap, 10400u);  // the first 100 ms frame past 10,300
}

TEST_F(EmitterTest, LibraryReleasedUnderABorrowerStaysUntilItGoes) {
  ClockScope clock(1000, 16);
  const i32 recno = add("PUFFS.TXT");
  ParticleEmitter* lib = library("PUFFS.TXT");
  particle_emitter_res.release();
  EmitterInst& inst = *emitter_man[recno];
  // lib may still be read here because the borrower keeps the released template alive, marked as
  // orphaned.
  EXPECT_EQ(inst.emitter.source, lib);
  EXPECT_EQ(lib->orphaned, 1);
  run(clock, 200);  // the borrowed sequences still run
  EXPECT_GT(inst.emitter.live_count(), 0);
  // With its last borrower gone the template is freed, so lib must not be used after this.
  emitter_man.remove(recno);  // the template goes with it
  EXPECT_TRUE(emitter_man.is_deleted(recno));
}

TEST_F(EmitterTest, DeactivatedEffectLeavesItsSector) {
  ClockScope clock(1000, 16);
  const i32 recno = add("PUFFS.TXT", 1, 0, Vector3{3, 3, 3});
  EmitterInst& inst = *emitter_man[recno];
  run(clock, 32, 16);
  EXPECT_EQ(where(inst.emitter.actor).x, 3);
  emitter_man.deactivate(recno);
  EXPECT_FALSE(inst.active);
  EXPECT_FALSE(inst.emitter.is_placed());
  EXPECT_EQ(inst.emitter.actor->sector, nullptr);
  EXPECT_EQ(where(inst.emitter.actor).x, 0);
  EXPECT_FALSE(inst.process(&view));
  emitter_man.activate(recno, sector);
  EXPECT_TRUE(inst.active);
  EXPECT_EQ(inst.emitter.actor->sector, sector);
}

TEST_F(EmitterTest, NothingRunsWithoutAScene) {
  ClockScope clock(1000, 16);
  const i32 recno = add("PUFFS.TXT");
  View3D bare;
  clock.tick(16);
  emitter_man.process(&bare);
  // With no scene the manager leaves before stepping. The clock is past 1000, so a step would have
  // left a nonzero time here.
  EXPECT_EQ(emitter_man[recno]->last_step, 0u);
}

TEST_F(EmitterTest, EngineStartAndStopEmptyTheParkList) {
  ClockScope clock(1000, 16);
  ASSERT_TRUE(emitter_man.park(add("EMPTY.TXT")));
  scene_link.clear_emitters();
  EXPECT_EQ(emitter_man.park_count, 0u);
}

TEST_F(ActorTest, ModelParticlesGetActorsOfTheLoadedModel) {
  ClockScope clock(1000, 16);
  put_model("box.SMO");
  // A rate of 180 over one step of 1/60 s gives exactly the three particles allowed. Orir = 90
  // degrees comes back as a roll of pi/2, and the size of 2 as the actor's scale.
  auto lib =
      compiled(one_sequence("Model = \" box.SMO \"\nIsSmo = 1\nLifetime = 100\nEmitRate = 180\n"
                            "NumParticles = 3\nOrientation = XYZ(0, 1, 0)\nOrir = 90\nInitial Size = 2"));
  // This emitter is driven by hand, without the manager, so the test itself supplies the shared
  // sequences, the position and the actor before starting it.
  ParticleEmitter e;
  e.init();
  e.share_sequences(lib.get());
  e.mode = 1;
  e.position = e.previous_position = Vector3{5, 0, 0};
  e.actor = particle_actors::create_model_actor(nullptr, sector);  // released with the emitter
  e.start();
  View3D view;
  e.process(1.0f / 60, &view);
  ASSERT_EQ(e.pools[0].record_count(), 3);
  const ActorDef* def = lib->sequence(1)->model_def;
  ASSERT_NE(def, nullptr);  // MODEL\box.SMO
  // Particles and sequences count from 1, whereas pools is indexed from 0: pools[0] belongs to
  // sequence(1).
  for (i32 i = 1; i <= 3; ++i) {
    const Particle& p = *e.pools[0].at(i);
    ASSERT_NE(p.model_actor, nullptr);
    const Actor& a = *p.model_actor;
    EXPECT_EQ(a.get_actor_def(), def);  // one definition for all
    ASSERT_NE(a.plane, nullptr);
    EXPECT_EQ(a.sector, sector);
    EXPECT_EQ(a.scale, 2);
    EXPECT_FLOAT_EQ(where(&a).x, 5);  // model particles live in world space
    EXPECT_NEAR(a.get_roll(), 1.5707964f, 1e-5);
  }
  // Dying takes them out of the scene; the pool keeps them for reuse.
  e.stop();
  e.release(false);
  EXPECT_EQ(lib->sequence(1)->model_def, def);  // the model stays with the library's sequence
  // Goes last, since e borrowed the sequences that lib owns.
  lib.reset();
}

TEST_F(ActorTest, ModelParticlesWithoutAModelMoveUndrawn) {
  ClockScope clock(1000, 16);
  // 120 a second asks for two particles per step, but NumParticles holds the pool at one.
  auto e =
      compiled(one_sequence("Model = \" none.SMO \"\nIsSmo = 1\nLifetime = 100\nEmitRate = 120\n"
                            "NumParticles = 1\nSpawnDir = XYZ(60, 0, 0)"));
  e->mode = 0;
  e->start();
  e->process(1.0f / 60, nullptr);
  e->process(1.0f / 60, nullptr);
  ASSERT_EQ(e->pools[0].record_count(), 1);
  EXPECT_EQ(e->pools[0].at(1)->model_actor, nullptr);
  EXPECT_GT(e->pools[0].at(1)->world_position.x, 0);
  EXPECT_EQ(e->sequence(1)->model_def, nullptr);  // no MODEL\none.SMO
  EXPECT_EQ(e->sequence(1)->model_requested, 1);
}

TEST_F(EmitterTest, NameLongerThanAnyRecordFindsNothing) {
  const std::string full(33, 'N');
  kvtest::write_file("RESOURCE/PSCRIPT.RES", kvtools::make_script_archive({{full, kPuffs}}));
  particle_emitter_res.init();
  EXPECT_EQ(particle_emitter_res.find(full.c_str(), false), 1);
  // The first 33 characters equal the record's name, so a comparison cut off at that length would
  // wrongly match.
  EXPECT_EQ(particle_emitter_res.find((full + "X").c_str(), false), 0);
}

TEST_F(ActorTest, EmitterControlsNothingInTheGameCalls) {
  ClockScope clock(1000, 16);
  put_model("box.SMO");
  auto e = compiled(
      "ParticleSystem \"m\" 1.00 {\n"
      " EventSequence \" models \" { Model = \" box.SMO \" IsSmo = 1 Lifetime = 100 EmitRate = 120 "
      "NumParticles = 1 }\n"
      " EventSequence \" quads \" { Lifetime = 100 EmitRate = 120 NumParticles = 1 } }");
  EXPECT_FALSE(e->all_model_particles());
  e->mode = 0;
  e->start();
  View3D view;
  e->process(1.0f / 60, &view);
  ASSERT_NE(e->pools[0].at(1)->model_actor, nullptr);
  Actor& model = *e->pools[0].at(1)->model_actor;
  e->clear();  // mesh emptied, pools reset and finished
  EXPECT_EQ(e->plane->vertex_count, 0);
  EXPECT_EQ(e->live_count(), 0);
  EXPECT_EQ(e->pools[1].finished, 1u);
  EXPECT_EQ(model.sector, nullptr);
  // Pool numbers count from 1 here, so this is pools[0], the models, whose actor returns to the
  // sector that clear took it from.
  e->restore_pool(1, sector);
  EXPECT_EQ(model.sector, sector);
  e->restore_pool(3, sector);  // no such pool
  e->init_pool(2);
  EXPECT_EQ(e->pools[1].record_count(), 0);
  EXPECT_EQ(e->pools[1].finished, 0u);
  e->free_plane();
  EXPECT_EQ(e->plane, nullptr);
  e->process(1.0f / 60, &view);  // runs without a mesh to write into
  auto models = compiled(one_sequence("IsSmo = 1"));
  EXPECT_TRUE(models->all_model_particles());
}

TEST_F(EmitterTest, ActivatingAgainWithoutASectorKeepsTheEffectUnplaced) {
  ClockScope clock(1000, 16);
  const i32 recno = add("PUFFS.TXT", 1, 0);
  EmitterInst& inst = *emitter_man[recno];
  emitter_man.deactivate(recno);
  // Without a sector the effect becomes active yet stays unplaced. That state must not pass for
  // ended, as the effect has still to run.
  emitter_man.activate(recno);
  EXPECT_TRUE(inst.active);
  EXPECT_FALSE(inst.emitter.is_placed());
  EXPECT_FALSE(inst.has_ended());
  run(clock, 16, 16);  // placed again when it runs
  EXPECT_TRUE(inst.emitter.is_placed());
}
