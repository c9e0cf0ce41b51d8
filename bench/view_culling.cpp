// Speed of the 3D view's visibility tests: View3D::test_sphere and
// View3D::test_box with six extra culling planes on a clean view, over a
// fixed set of 4,096 objects of which about half are visible; and the same
// sphere query on a view made dirty before every query (matrices and
// frustum recomputed each time), as a ratio of the clean query. Printed at
// the end in tests per microsecond.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "scene/view3d.h"

namespace {

constexpr int kObjects = 4096;

struct Objects {
  std::vector<BoundSphere> spheres;
  std::vector<BoundBox> boxes;
};

const Objects& objects() {
  static const Objects o = [] {
    Objects out;
    std::mt19937 rng(27);
    std::uniform_real_distribution<float> along(-500, 6000), across(-3000, 3000), size(1, 60);
    for (int i = 0; i < kObjects; ++i) {
      const Vector3 c(along(rng), across(rng), across(rng) * 0.5f);
      const float r = size(rng);
      out.spheres.push_back(BoundSphere{c, r});
      BoundBox b;
      b.min = Vector3(c.x - r, c.y - r, c.z - r);
      b.max = Vector3(c.x + r, c.y + r, c.z + r);
      out.boxes.push_back(b);
    }
    return out;
  }();
  return o;
}

// A 1024 x 768 view looking along +X from 100 units behind the origin,
// tilted a little, with six extra planes that each keep most of the frustum.
struct BenchView {
  BenchView() {
    view.init();
    view.set_viewport(nullptr, nullptr, 0, 0, 1023, 767);
    Camera3D c;
    c.h_dir = 0.1f;
    c.v_dir = 0.2f;
    view.set_camera(&c);
    const PlaneEq planes[6] = {{1, 0, 0, 400},   {-1, 0, 0, 5000}, {0, 1, 0, 2500},
                               {0, -1, 0, 2500}, {0, 0, 1, 1500},  {0, 0, -1, 1500}};
    for (const PlaneEq& p : planes) view.add_clip_plane(p);
    view.update_matrices();
  }
  View3D view;
};

// Runs `test` over every object per iteration, `dirty` making the view
// dirty before each query.
template <class Object, class Test>
void run(benchmark::State& state, const std::vector<Object>& items, bool dirty, Test test) {
  BenchView b;
  i64 seen = 0;
  for (auto _ : state) {
    for (const Object& item : items) {
      if (dirty) b.view.invalidate();
      seen += test(b.view, item);
    }
  }
  benchmark::DoNotOptimize(seen);
  state.SetItemsProcessed(state.iterations() * i64(items.size()));
}

i32 sphere_test(View3D& v, const BoundSphere& s) { return v.test_sphere(s.center, s.radius); }
i32 box_test(View3D& v, const BoundBox& b) { return v.test_box(b); }

void sphere_clean(benchmark::State& state) { run(state, objects().spheres, false, sphere_test); }
void box_clean(benchmark::State& state) { run(state, objects().boxes, false, box_test); }
void sphere_dirty(benchmark::State& state) { run(state, objects().spheres, true, sphere_test); }

// Collects the times so that the figures can be printed after the runs.
class FigureReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration) times[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;  // microseconds per batch of kObjects tests
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::AddCustomContext("measures",
                              "the 3D view's sphere and box tests on a clean view, against the sphere test on a view "
                              "made dirty before each query (ratio printed at the end)");
  benchmark::RegisterBenchmark("view/test_sphere/clean", sphere_clean)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("view/test_box/clean", box_clean)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("view/test_sphere/dirty", sphere_dirty)->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  FigureReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  const auto per_us = [&](const char* name) {
    const auto it = reporter.times.find(name);
    return it == reporter.times.end() || it->second <= 0 ? 0.0 : kObjects / it->second;
  };
  const double sphere = per_us("view/test_sphere/clean"), box = per_us("view/test_box/clean"),
               dirty = per_us("view/test_sphere/dirty");
  std::printf("\nwith six extra planes, tests per microsecond\n");
  std::printf("  test_sphere %8.1f\n  test_box    %8.1f\n", sphere, box);
  if (dirty > 0)
    std::printf("  test_sphere on a dirty view %8.2f: a dirty query costs %.1f clean ones\n", dirty, sphere / dirty);
  benchmark::Shutdown();
  return 0;
}
