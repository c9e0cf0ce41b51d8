// What the particle step costs each frame: 200 emitters of 50 live
// particles each, stepped and built into camera-facing quads (the visible
// step), the same step without a view (how effects out of sight are
// stepped), and beside them a plain loop over a flat array that moves the
// same particles and writes the same quads with nothing else. Particles per
// millisecond and the ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_main.h"
#include "app/sys.h"
#include "mesh/plane.h"
#include "scene/particle_emitter.h"
#include "scene/view3d.h"

namespace {

constexpr int kEmitters = 200;
constexpr int kParticles = 50;
constexpr float kFrame = 1.0f / 60;

const char* const kScript =
    "ParticleSystem \"bench\" 1.00 { EventSequence \" s \" {\n"
    "  Lifetime = 1000000\n  EmitRate = 100000\n  NumParticles = 50\n  FollowCamera = 1\n"
    "  SpawnDir = XYZ(Random(-1, 1), Random(-1, 1), Random(1, 2))\n"
    "  Initial Size = 2\n  Initial Color = RGBA(200, 200, 200, 255)\n  Fade So Final Size = 3\n} }";

struct Field {
  ParticleEmitter library;
  std::vector<std::unique_ptr<ParticleEmitter>> emitters;
  View3D view;

  Field() {
    sys.game_ms = 1000;
    library.init();
    if (!library.compile(kScript)) std::fprintf(stderr, "%s\n", ParticleEmitter::message());
    for (int i = 0; i < kEmitters; ++i) {
      auto e = std::make_unique<ParticleEmitter>();
      e->init();
      e->share_sequences(&library);
      e->mode = 0;
      e->position = e->previous_position = Vector3{float(i), 0, 0};
      e->start();
      e->process(kFrame, &view);  // fills the 50 records
      emitters.push_back(std::move(e));
    }
  }
  ~Field() { emitters.clear(); }
};

void visible_step(benchmark::State& state) {
  Field s;
  for (auto _ : state)
    for (auto& e : s.emitters) e->process(kFrame, &s.view);
  state.SetItemsProcessed(state.iterations() * kEmitters * kParticles);
}

void invisible_step(benchmark::State& state) {
  Field s;
  for (auto _ : state)
    for (auto& e : s.emitters) e->process(kFrame, nullptr);
  state.SetItemsProcessed(state.iterations() * kEmitters * kParticles);
}

struct PlainParticle {
  float age, life, size, size_rate;
  float x, y, z, vx, vy, vz;
  u32 colour;
};

struct PlainVertex {
  float x, y, z;
  u32 colour;
  float u, v;
};

// The same work on a flat array: age, move, grow, and four vertices and two
// triangles each, the corners facing the camera.
void plain_step(benchmark::State& state) {
  std::vector<PlainParticle> particles(kEmitters * kParticles);
  for (size_t i = 0; i < particles.size(); ++i)
    particles[i] = {0, 1e6f, 2, 0.001f, float(i % kEmitters), 0, 0, 0.5f, -0.5f, 1.5f, 0xFFC8C8C8u};
  std::vector<PlainVertex> vertices(particles.size() * 4);
  std::vector<u16> triangles(particles.size() * 6);
  const float cx[4] = {-1, -1, 1, 1}, cy[4] = {1, -1, 1, -1};
  for (auto _ : state) {
    for (int e = 0; e < kEmitters; ++e) {
      for (int k = 0; k < kParticles; ++k) {
        PlainParticle& p = particles[size_t(e) * kParticles + size_t(k)];
        p.age += kFrame;
        if (p.age >= p.life) continue;
        p.x += p.vx * kFrame, p.y += p.vy * kFrame, p.z += p.vz * kFrame;
        p.size += p.size_rate * kFrame;
        const float half = p.size * 0.5f;
        PlainVertex* v = &vertices[(size_t(e) * kParticles + size_t(k)) * 4];
        for (int c = 0; c < 4; ++c)
          v[c] = {p.x, p.y + cx[c] * half, p.z + cy[c] * half, p.colour, float(c / 2), float(c % 2)};
        u16* t = &triangles[size_t(k) * 6];
        const u16 b = u16(k * 4);
        t[0] = b, t[1] = u16(b + 1), t[2] = u16(b + 2), t[3] = u16(b + 2), t[4] = u16(b + 1), t[5] = u16(b + 3);
      }
    }
    benchmark::DoNotOptimize(vertices.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kEmitters * kParticles);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::AddCustomContext("measures",
                              "particles stepped and built into quads per frame, visible and out of sight, against a "
                              "plain loop over a flat array (ratios printed at the end)");
  benchmark::RegisterBenchmark("particles/visible_step", visible_step)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("particles/invisible_step", invisible_step)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("particles/plain_step", plain_step)->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  kvbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double visible = reporter.times["particles/visible_step"];
  const double invisible = reporter.times["particles/invisible_step"];
  const double plain = reporter.times["particles/plain_step"];
  if (visible > 0 && invisible > 0 && plain > 0) {
    const double count = double(kEmitters) * kParticles;
    std::printf("\nframe of %d particles: visible %.0f us (%.0f particles/ms), invisible %.0f us, plain %.0f us\n",
                int(count), visible, count / (visible / 1000), invisible, plain);
    std::printf("invisible / visible %.2f, visible / plain %.1f\n", invisible / visible, visible / plain);
  }
  benchmark::Shutdown();
  return 0;
}
