#pragma once
// Shared pieces of the particle tests: scripts compiled into emitters, the
// application clock set for a test, and real actors in a scene's sectors.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/sys.h"
#include "gfx/matrix4.h"
#include "gfx/transform_node.h"
#include "mesh/plane.h"
#include "scene/particle_emitter.h"
#include "mesh/actor.h"
#include "mesh/model_test_util.h"
#include "scene/particle_actors.h"
#include "scene/scene.h"
#include "scene/scene_sector.h"
#include "scene_device.h"
#include "support/test_support.h"

namespace particletest {

// A script of one system with one sequence holding `body`.
inline std::string one_sequence(const std::string& body) {
  return "ParticleSystem \"t\" 1.00\n{\n  EventSequence \" s \"\n  {\n" + body + "\n  }\n}\n";
}

// An emitter compiled from `script`; the test fails when it does not compile.
inline std::unique_ptr<ParticleEmitter> compiled(const std::string& script) {
  auto e = std::make_unique<ParticleEmitter>();
  e->init();
  EXPECT_TRUE(e->compile(script.c_str())) << ParticleEmitter::message();
  return e;
}

// Sets the game clock and frame time for a scope.
class ClockScope {
 public:
  ClockScope(u32 game_ms, u32 elapsed_ms) : game_(sys.game_ms), elapsed_(sys.elapsed_ms) {
    sys.game_ms = game_ms;
    sys.elapsed_ms = elapsed_ms;
  }
  ~ClockScope() {
    sys.game_ms = game_;
    sys.elapsed_ms = elapsed_;
  }
  // Advances both clocks by one frame of `ms`.
  void tick(u32 ms) {
    sys.game_ms += ms;
    sys.elapsed_ms = ms;
  }

 private:
  u32 game_, elapsed_;
};

// Real actors and sectors for the tests: carriers and leaders made here,
// released with the fixture; a static model file for model particles.
class ActorTest : public ::testing::Test {
 protected:
  ~ActorTest() override {
    for (auto& a : carriers) particle_actors::delete_actor(a.release());
  }
  // An actor of no model at `at`, turned by `heading`, in `in` when given.
  Actor* make_actor(const Vector3& at, float heading = 0, SceneSector* in = nullptr) {
    carriers.push_back(std::make_unique<Actor>());
    Actor* a = carriers.back().get();
    a->init();
    a->set_position(at);
    a->set_heading(heading);
    if (in) in->add_actor(a);
    return a;
  }
  static Vector3 where(const Actor* a) { return particle_actors::position(*a); }
  // MODEL\<name>: two quads of the model writer.
  static void put_model(const std::string& name) {
    scenetest::device();  // the model's buffers need the device
    kvtest::write_file("MODEL/" + name, kvtools::write_model(modeltest::static_model(500)));
  }

  Scene world;
  SceneSector* sector = world.add_sector();
  SceneSector* other = world.add_sector();
  std::vector<std::unique_ptr<Actor>> carriers;
};

}  // namespace particletest
