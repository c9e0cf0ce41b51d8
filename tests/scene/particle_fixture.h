#pragma once
// Shared pieces of the particle tests: scripts compiled into emitters, the
// application clock set for a test, and stand-in actors that keep a
// position, heading, node, sector and their own mesh.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/sys.h"
#include "gfx/matrix4.h"
#include "gfx/transform_node.h"
#include "mesh/plane.h"
#include "scene/particle_emitter.h"
#include "scene/seams/particle_actor_seam.h"
#include "support/recording_seams.h"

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

struct FakeActor {
  Vector3 position{0, 0, 0};
  float heading = 0, pitch = 0, roll = 0;
  float scale = 1;
  SceneSector* sector = nullptr;
  TransformNode node;
  std::unique_ptr<Plane> plane;
  bool visible = true;
  WorldObject* owner = nullptr;
  ParticleEmitter* emitter = nullptr;
  // Puts the node's matrix where the actor stands.
  void sync() {
    Matrix4 m;
    matrix_rotation_z(m, heading);
    m._41 = position.x, m._42 = position.y, m._43 = position.z;
    node.local = m;
    node.invalidate();
  }
};

class FakeActors final : public ParticleActorSeam {
 public:
  FakeActor* make() {
    actors.push_back(std::make_unique<FakeActor>());
    return actors.back().get();
  }
  static FakeActor* of(Actor* a) { return reinterpret_cast<FakeActor*>(a); }
  static Actor* handle(FakeActor* a) { return reinterpret_cast<Actor*>(a); }
  i32 live() const {
    i32 n = 0;
    for (const auto& a : actors)
      if (a) ++n;
    return n;
  }

  Actor* create_emitter_actor(Plane* plane, ParticleEmitter* emitter, SceneSector* sector) override {
    FakeActor* a = make();
    a->plane.reset(plane);
    a->emitter = emitter;
    a->sector = sector;
    a->sync();
    return handle(a);
  }
  void set_owner(Actor* a, WorldObject* owner, ParticleEmitter*) override { of(a)->owner = owner; }
  void delete_actor(Actor* a) override {
    for (auto& p : actors)
      if (p.get() == of(a)) p.reset();
    ++deleted;
  }
  Plane* plane(Actor* a) override { return of(a)->plane.get(); }
  TransformNode* node(Actor* a) override { return &of(a)->node; }
  SceneSector* sector(Actor* a) override { return of(a)->sector; }
  void set_sector(Actor* a, SceneSector* s) override { of(a)->sector = s; }
  Vector3 position(Actor* a) override { return of(a)->position; }
  void set_position(Actor* a, const Vector3& p) override {
    of(a)->position = p;
    of(a)->sync();
  }
  float heading(Actor* a) override { return of(a)->heading; }
  void set_heading(Actor* a, float h) override {
    of(a)->heading = h;
    of(a)->sync();
  }
  void get_angles(Actor* a, float* h, float* p, float* r) override {
    *h = of(a)->heading, *p = of(a)->pitch, *r = of(a)->roll;
  }
  void set_angles(Actor* a, float h, float p, float r) override {
    of(a)->heading = h, of(a)->pitch = p, of(a)->roll = r;
    of(a)->sync();
  }
  void set_scale(Actor* a, float s) override { of(a)->scale = s; }
  void set_tint(Actor*, u8, ColorRGBA) override {}
  bool test_visible(Actor* a, View3D*) override { return of(a)->visible; }
  ActorDef* load_model(const char*, const char* name, u32* state) override {
    model_requests.push_back(name);
    *state = model_def ? 1 : 0;
    return model_def;
  }
  void release_model(u32* state) override {
    ++models_released;
    *state = 0;
  }
  Actor* create_model_actor(ActorDef*, SceneSector* s) override {
    FakeActor* a = make();
    a->sector = s;
    return handle(a);
  }

  std::vector<std::unique_ptr<FakeActor>> actors;
  std::vector<std::string> model_requests;
  ActorDef* model_def = nullptr;
  i32 deleted = 0;
  i32 models_released = 0;
};

// Installs fake actors for a test.
class ActorTest : public ::testing::Test {
 protected:
  FakeActors actors;
  SeamSwap<ParticleActorSeam> swap{particle_actor_seam, install_particle_actor_seam, actors};
};

}  // namespace particletest
