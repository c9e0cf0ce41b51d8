// Placing people every frame: 256 actors of a three-bone model are moved,
// turned and asked for their world bounding sphere (what a walking person's
// game object and the visibility test do per frame), against the plain
// work of the same answer: a stored position and heading and the sphere
// centre turned and moved by hand. Actors per second; the ratio is what the
// node, the angle store and the pose invalidation cost.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "gfx/bound_box.h"
#include "gfx/matrix4.h"
#include "mesh/actor.h"
#include "mesh/actor_def.h"
#include "mesh/model_set.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "bench_main.h"

namespace {

constexpr int kActors = 256;

struct Crowd {
  Crowd() {
    auto* p = new Plane(1, 1);
    p->init(3, 1, 1, 3);
    p->set_triangle(0, 0, 0, 1, 2);
    const BoundSphere sphere{{0, 0.9f, 0}, 1.0f};
    def.create_from_plane(p, &sphere);
    for (auto& a : actors) {
      a = std::make_unique<Actor>();
      a->def = &def;
      a->init();
    }
  }
  ActorDef def;
  std::unique_ptr<Actor> actors[kActors];
};

void BM_ActorPlaceAndBounds(benchmark::State& state) {
  Crowd crowd;
  float t = 0;
  for (auto _ : state) {
    float sum = 0;
    for (int i = 0; i < kActors; ++i) {
      Actor& a = *crowd.actors[i];
      a.set_position_xyz(float(i) + t, 0, float(i % 16));
      a.set_heading(t + float(i) * 0.01f);
      BoundSphere s;
      sum += a.get_bounding_sphere(s, 1).center.x;
    }
    benchmark::DoNotOptimize(sum);
    t += 0.016f;
  }
  state.SetItemsProcessed(state.iterations() * kActors);
}
BENCHMARK(BM_ActorPlaceAndBounds);

void BM_PlainPlaceAndBounds(benchmark::State& state) {
  struct Placed {
    float x, y, z, heading;
  };
  std::vector<Placed> people(kActors);
  const float centre[3] = {0, 0.9f, 0};
  float t = 0;
  for (auto _ : state) {
    float sum = 0;
    for (int i = 0; i < kActors; ++i) {
      Placed& p = people[size_t(i)];
      p.x = float(i) + t, p.y = 0, p.z = float(i % 16);
      p.heading = t + float(i) * 0.01f;
      // A turn about z, then the move: the actor's row-vector rotation.
      const float c = std::cos(p.heading), s = std::sin(p.heading);
      sum += centre[0] * c - centre[1] * s + p.x;
    }
    benchmark::DoNotOptimize(sum);
    t += 0.016f;
  }
  state.SetItemsProcessed(state.iterations() * kActors);
}
BENCHMARK(BM_PlainPlaceAndBounds);

// The same with a scale in force (the scale node in the chain).
void BM_ActorPlaceScaled(benchmark::State& state) {
  Crowd crowd;
  for (auto& a : crowd.actors) a->set_scale(1.5f);
  float t = 0;
  for (auto _ : state) {
    float sum = 0;
    for (int i = 0; i < kActors; ++i) {
      Actor& a = *crowd.actors[i];
      a.set_position_xyz(float(i) + t, 0, 0);
      a.set_heading(t);
      BoundSphere s;
      sum += a.get_bounding_sphere(s, 1).radius;
    }
    benchmark::DoNotOptimize(sum);
    t += 0.016f;
  }
  state.SetItemsProcessed(state.iterations() * kActors);
}
BENCHMARK(BM_ActorPlaceScaled);

}  // namespace

KV_BENCHMARK_MAIN(
    "actors placed, turned and asked for their world bounding sphere a second, against the plain arithmetic of the "
    "same answer (BM_PlainPlaceAndBounds)");
