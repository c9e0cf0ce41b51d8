// Speed of the collision tests that would run per moving body per frame,
// over 10,000 random pairs of which about half make contact: each test's
// rate, and its time as a ratio to the plain slab test of the two bounding
// boxes (sweep_box_box) on the same pairs. The actor pair (a sphere actor
// against a turned box actor) is also set against the shape test it ends
// in. Heap allocations during one pass of every test are counted.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "bench_main.h"
#include "core/mem.h"
#include "path/collide_box.h"
#include "path/collide_cylinder.h"
#include "path/collide_overlap.h"
#include "path/collide_segment.h"
#include "path/collide_shape.h"
#include "path/collide_sphere.h"

namespace {

u64 g_news = 0;

}  // namespace

// g++ pairs the replaced new with the free below as if they were the library's.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  ++g_news;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int kPairs = 10000;

class BenchActor final : public CollideActor {
 public:
  BenchActor(u8 kind, const float (&params)[6], const Vector3& position, float turn) : kind_(kind) {
    for (int i = 0; i < 6; ++i) params_[i] = params[i];
    Matrix4 m;
    matrix_rotation_z(m, turn);
    matrix_set_translation(m, position);
    node_.local = m;
    node_.invalidate();
    node_.update_world(true);
  }
  u8 collide_kind() const override { return kind_; }
  const float* collide_params() const override { return params_; }
  float scale() const override { return 1; }
  TransformNode& transform_node() override { return node_; }

 private:
  u8 kind_;
  float params_[6];
  TransformNode node_;
};

// One pair: a mover (start, size, turn) with its displacement and a target
// (centre, half extents, turn). Each test builds its own shapes from it.
struct Pair {
  Vector3 start, d;
  float size, turn;
  Vector3 target, half;
  float target_turn;
  float rest;  // where along the motion the overlap test stands

  BoundBox mover_box() const {
    BoundBox b;
    b.min = start - Vector3(size, size, size), b.max = start + Vector3(size, size, size);
    return b;
  }
  BoundBox target_box() const {
    BoundBox b;
    b.min = target - half, b.max = target + half;
    return b;
  }
  BoundSphere sphere() const { return {start, size}; }
  BoundCylinder cylinder() const { return {start, size, 2 * size}; }
  BoundCylinder target_cylinder() const { return {target, half.x, 2 * half.z}; }
  static OrientedBox turned(const Vector3& centre, const Vector3& half, float turn) {
    const float c = std::cos(turn), s = std::sin(turn);
    return {Vector3(2 * half.x * c, 2 * half.x * s, 0), Vector3(-2 * half.y * s, 2 * half.y * c, 0),
            Vector3(0, 0, 2 * half.z), centre};
  }
  OrientedBox mover_oriented() const { return turned(start, Vector3(size, size, size), turn); }
  OrientedBox target_oriented() const { return turned(target, half, target_turn); }
};

struct Data {
  std::vector<Pair> pairs;
  std::deque<BenchActor> spheres, boxes;  // nodes stay in place
  // The sphere actors' spheres and motions in their box actors' spaces.
  std::vector<BoundSphere> local_spheres;
  std::vector<Vector3> local_steps;
  std::vector<BoundBox> local_boxes;
};

Data& data() {
  static Data* d = [] {
    auto* out = new Data;
    std::mt19937 rng(7);
    auto u = [&rng](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    out->pairs.reserve(kPairs);
    for (int i = 0; i < kPairs; ++i) {
      Pair p;
      p.target = Vector3(u(-1, 1), u(-1, 1), u(-1, 1));
      p.half = Vector3(u(0.3f, 1.5f), u(0.3f, 1.5f), u(0.3f, 1.5f));
      p.target_turn = u(0, 6.3f);
      p.size = u(0.2f, 1);
      p.turn = u(0, 6.3f);
      const float a = u(0, 6.3f), b = u(-1.2f, 1.2f), r = u(4, 8);
      p.start = p.target + Vector3(r * std::cos(a) * std::cos(b), r * std::sin(a) * std::cos(b), r * std::sin(b));
      // Aimed at a point around the target; some aims stop short.
      const Vector3 goal = p.target + Vector3(u(-2.6f, 2.6f), u(-2.6f, 2.6f), u(-2.6f, 2.6f));
      p.d = (goal - p.start) * u(0.7f, 1.3f);
      p.rest = u(0, 1);
      out->pairs.push_back(p);

      const float sphere_params[6] = {0, 0, 0, p.size, 0, 0};
      const float box_params[6] = {-p.half.x, -p.half.y, -p.half.z, p.half.x, p.half.y, p.half.z};
      out->spheres.emplace_back(COLLIDE_SPHERE, sphere_params, p.start, 0);
      out->boxes.emplace_back(COLLIDE_BOX, box_params, p.target, p.target_turn);
      Matrix4 inverse, world;
      matrix_rotation_z(world, p.target_turn);
      matrix_set_translation(world, p.target);
      matrix_inverse(inverse, world);
      BoundSphere s{Vector3(), p.size};
      point_transform(s.center, p.start, inverse);
      Vector3 step;
      vector_transform(step, p.d, inverse);
      BoundBox local;
      local.min = -p.half, local.max = p.half;
      out->local_spheres.push_back(s);
      out->local_steps.push_back(step);
      out->local_boxes.push_back(local);
    }
    return out;
  }();
  return *d;
}

// The tests; each takes pair i and answers whether it made contact.
using Test = bool (*)(int i, float& t);

bool box_box(int i, float& t) {
  const Pair& p = data().pairs[i];
  return sweep_box_box(t, p.mover_box(), p.d, p.target_box());
}
bool segment_box(int i, float& t) {
  const Pair& p = data().pairs[i];
  return segment_hits_box(t, p.start, p.d, p.target_box());
}
bool sphere_box(int i, float& t) {
  const Pair& p = data().pairs[i];
  return sweep_sphere_box(t, p.sphere(), p.d, p.target_box());
}
bool cylinder_box(int i, float& t) {
  const Pair& p = data().pairs[i];
  return sweep_cylinder_box(t, p.cylinder(), p.d, p.target_box());
}
bool sphere_cylinder(int i, float& t) {
  const Pair& p = data().pairs[i];
  return sweep_sphere_cylinder(t, p.sphere(), p.d, p.target_cylinder());
}
bool oriented_pair(int i, float& t) {
  const Pair& p = data().pairs[i];
  return sweep_oriented_box_oriented_box(t, p.mover_oriented(), p.d, p.target_oriented());
}
bool oriented_overlap(int i, float& t) {
  const Pair& p = data().pairs[i];
  OrientedBox b = p.mover_oriented();
  b.center += p.d * p.rest;
  t = 0;
  return overlap_oriented_box_box(b, p.target_box());
}
bool actor_pair(int i, float& t) {
  Data& d = data();
  return CollideShape::sweep_actors(t, d.spheres[i], d.pairs[i].d, d.boxes[i], Vector3(0, 0, 0));
}
bool actor_shape(int i, float& t) {
  const Data& d = data();
  return sweep_sphere_box(t, d.local_spheres[i], d.local_steps[i], d.local_boxes[i]);
}

struct Entry {
  const char* name;
  Test test;
};
const Entry kTests[] = {
    {"sweep_box_box", box_box},
    {"segment_hits_box", segment_box},
    {"sweep_sphere_box", sphere_box},
    {"sweep_cylinder_box", cylinder_box},
    {"sweep_sphere_cylinder", sphere_cylinder},
    {"sweep_oriented_box_oriented_box", oriented_pair},
    {"overlap_oriented_box_box", oriented_overlap},
    {"sweep_actors (sphere, box)", actor_pair},
    {"  its sweep_sphere_box in box space", actor_shape},
};

void run(benchmark::State& state, Test test) {
  data();
  int hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (int i = 0; i < kPairs; ++i) {
      float t;
      hits += test(i, t);
      benchmark::DoNotOptimize(t);
    }
  }
  state.SetItemsProcessed(state.iterations() * kPairs);
  state.counters["contact"] = double(hits) / kPairs;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::AddCustomContext("measures",
                              "collision tests per moving body over 10,000 random pairs, each as a ratio to the plain "
                              "slab test of the two bounding boxes");
  for (const Entry& e : kTests) benchmark::RegisterBenchmark(e.name, run, e.test)->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  kvbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  // Allocations over one pass of every test, after the data exist.
  data();
  const u64 news = g_news, heap = mem.allocation_count();
  for (const Entry& e : kTests)
    for (int i = 0; i < kPairs; ++i) {
      float t;
      benchmark::DoNotOptimize(e.test(i, t));
    }
  std::printf("\nheap allocations during one pass of every test: %llu\n",
              (unsigned long long)(g_news - news + mem.allocation_count() - heap));

  const double base = reporter.times["sweep_box_box"];
  std::printf("\ntests per second, and time relative to sweep_box_box on the same pairs\n");
  for (const Entry& e : kTests) {
    const double us = reporter.times[e.name];
    if (us <= 0 || base <= 0) continue;
    std::printf("  %-36s %12.0f /s  %6.2fx\n", e.name, kPairs / us * 1e6, us / base);
  }
  const double actor = reporter.times["sweep_actors (sphere, box)"];
  const double shape = reporter.times["  its sweep_sphere_box in box space"];
  if (actor > 0 && shape > 0) std::printf("  actor pair / its shape test: %.2fx (aim: at most 2)\n", actor / shape);
  return 0;
}
