// Pose evaluation of a person's set: 17 bone tracks of 40 keys each, posed
// once per frame over consecutive frame times (the key window around the
// last key found) and at random times (the interpolation search), as poses
// per second; the ratio of the two is what the window saves. The key search
// is also measured alone.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench_main.h"
#include "core/file.h"
#include "gfx/matrix4.h"
#include "lib/anim_writer.h"
#include "mesh/anim_def.h"
#include "mesh/plane.h"

namespace {

constexpr int kBones = 17;
constexpr int kKeys = 40;
constexpr float kStep = 50;  // ms between keys
constexpr float kLength = (kKeys - 1) * kStep;

struct PersonSet {
  PersonSet() {
    kvtools::Am2File f;
    f.clips = {{"walk", 0, 0, kLength}};
    Matrix4 m;
    for (int b = 0; b < kBones; ++b) {
      kvtools::AnimMatrixTrack track;
      for (int k = 0; k < kKeys; ++k) {
        matrix_rotation_zyx(m, 0.05f * float(k), 0.02f * float(b), 0.01f * float(k + b));
        matrix_set_translation(m, Vector3(float(b), float(k) * 0.1f, 0));
        // Uneven spacing, as exported tracks have.
        track.keys.push_back(kvtools::matrix_key(float(k) * kStep + (k % 3 == 1 ? 7.0f : 0.0f), m));
      }
      f.tracks.push_back(track);
    }
    image = kvtools::write_am2(f);
    FileMem am2;
    am2.open_mem(image.data(), u32(image.size()));
    set.load_from_streams(am2, nullptr, "", "bench", false);
    mesh.init(0, 0, 1, kBones);
  }
  ~PersonSet() { mesh.free_all(); }

  kvtools::Bytes image;
  AnimDef set;
  Plane mesh{1, 0};
};

void BM_PoseConsecutiveFrames(benchmark::State& state) {
  PersonSet p;
  const AnimDef* owner = nullptr;
  i32 hints[kBones];
  float time = 0;
  for (auto _ : state) {
    p.set.evaluate_pose(&p.mesh, 1, 0, time, true, nullptr, nullptr, 0, &owner, hints);
    time += 16.7f;  // a frame at 60 per second
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PoseConsecutiveFrames);

void BM_PoseRandomTimes(benchmark::State& state) {
  PersonSet p;
  std::mt19937 random(3);
  std::uniform_real_distribution<float> any(0, kLength);
  std::vector<float> times(4096);
  for (float& t : times) t = any(random);
  size_t i = 0;
  for (auto _ : state) {
    p.set.evaluate_pose(&p.mesh, 1, 0, times[i++ & 4095], true, nullptr, nullptr, 0, nullptr, nullptr);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PoseRandomTimes);

// The key search alone on one such track: the window against the general
// search.
void BM_KeySearchWindow(benchmark::State& state) {
  PersonSet p;
  const BoneTrack& track = p.set.tracks[5];
  i32 hint = -1;
  float time = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(AnimDef::find_keys(track, time, hint));
    time += 16.7f;
    if (time > kLength) time -= kLength;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KeySearchWindow);

void BM_KeySearchGeneral(benchmark::State& state) {
  PersonSet p;
  const BoneTrack& track = p.set.tracks[5];
  std::mt19937 random(5);
  std::uniform_real_distribution<float> any(0, kLength);
  std::vector<float> times(4096);
  for (float& t : times) t = any(random);
  size_t i = 0;
  for (auto _ : state) {
    i32 hint = -1;
    benchmark::DoNotOptimize(AnimDef::find_keys(track, times[i++ & 4095], hint));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KeySearchGeneral);

}  // namespace

KV_BENCHMARK_MAIN(
    "poses a second of a 17-bone set at consecutive frame times against random times (what the key window saves), and "
    "the key search alone");
