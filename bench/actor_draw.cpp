// The actors' per-frame paths. 64 identical static chairs (two materials
// each) drawn one by one with Actor::render against batched through their
// definition (queue_draw, then flush), on the headless device behind a
// counting device: device state calls and time per frame, as ratios. And
// the pose preparation of 50 skinned persons (17 bones, a new clock value
// each frame) through Actor::prepare_draw, in poses per second, against
// calling the pose evaluation directly; a second view at the same clock
// costs no evaluation.
#include "scene/gfx_scene_link.h"
#include "scene/mesh_scene_link.h"
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "core/file.h"
#include "counting_device.h"
#include "gfx/bound_box.h"
#include "gfx/matrix4.h"
#include "gfx/seams/gfx_shell_seam.h"
#include "support/silent_seams.h"
#include "gfx/sys3d.h"
#include "gfx/video_config.h"
#include "lib/anim_writer.h"
#include "mesh/actor.h"
#include "mesh/actor_def.h"
#include "mesh/anim_def.h"
#include "mesh/model_set.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"

namespace {

constexpr int kChairs = 64;
constexpr int kPersons = 50;
// Used for the animation tracks, the bones of each mesh and the stride of the hint table, so these
// sizes change together.
constexpr int kBones = 17;

// The game clock the actors read: one step per frame.
class BenchClock final : public SilentGfxShellSeam {
 public:
  u32 last_ms() override { return now; }
  u32 game_ms() override { return now; }
  // Shared by the chair frames, which add 1, and the pose loop, which adds 17; it only moves
  // forward.
  u32 now = 1;
};
BenchClock bench_clock;

// Builds two quads side by side, each with its own four vertices and its own material. For m = 1
// the quad spans x 0.02 to 0.04, uses vertices 4 to 7 and fills triangles 2 and 3.
Plane* chair_plane() {
  auto* p = new Plane(1, 0);
  p->init(8, 4, 2, 1);
  auto* v = p->vertex_records<PlaneVertex1>();
  for (int m = 0; m < 2; ++m) {
    const float x0 = float(m) * 0.02f, x1 = x0 + 0.02f;
    PlaneVertex1* q = v + 4 * m;
    q[0] = PlaneVertex1{{x0, 0, 0.5f}, {0, 0, -1}, 0xFFFFFFFFu, 0, 0};
    q[1] = PlaneVertex1{{x1, 0, 0.5f}, {0, 0, -1}, 0xFFFFFFFFu, 1, 0};
    q[2] = PlaneVertex1{{x0, 0.05f, 0.5f}, {0, 0, -1}, 0xFFFFFFFFu, 0, 1};
    q[3] = PlaneVertex1{{x1, 0.05f, 0.5f}, {0, 0, -1}, 0xFFFFFFFFu, 1, 1};
    const u16 b = u16(4 * m);
    p->set_triangle(2 * m, u16(m), b, u16(b + 1), u16(b + 2));
    // Corner order b+1, b+3, b+2 gives this half the same winding as the first, so both face the
    // same way.
    p->set_triangle(2 * m + 1, u16(m), u16(b + 1), u16(b + 3), u16(b + 2));
    p->materials[m].effect = m == 0 ? 14 : 0;
    p->materials[m].shade_mode = 0;
    p->materials[m].flags = 2;
    p->materials[m].pass = 1;
  }
  p->group_triangles_by_material(true);
  p->update_opaque_state();
  return p;
}

// The actors in chairs point at the chair member. It is declared before them and so is destroyed
// after them.
struct Setup {
  bool ok = false;
  CountingDevice* counter = nullptr;
  IDirect3DDevice9* real = nullptr;
  ActorDef chair;
  std::vector<std::unique_ptr<Actor>> chairs;
};

// Leaves ok false and counter null when the device does not come up; callers test ok before
// touching either.
void start(Setup& out) {
  // The last argument 0 keeps a driver already chosen in the environment.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  install_gfx_shell_seam(bench_clock);
  video_config.set_defaults();
  video_config.windowed = 1;
  video_config.width = 640;
  video_config.height = 480;
  install_gfx_scene_seam(gfx_scene_link);
  install_mesh_scene_seam(mesh_scene_link);
  if (sys3d.init() != 1) return;
  // Centred on the two quads together: x runs 0 to 0.04 and y 0 to 0.05. The farthest corner is
  // about 0.032 away, inside the radius.
  const BoundSphere sphere{{0.02f, 0.025f, 0.5f}, 0.05f};
  out.chair.create_from_plane(chair_plane(), &sphere);
  for (int i = 0; i < kChairs; ++i) {
    out.chairs.push_back(std::make_unique<Actor>());
    Actor& a = *out.chairs.back();
    a.def = &out.chair;
    a.init();
    // An 8 by 8 grid with a spacing of 0.25. Chair 10 is in column 2, row 1, at (-0.5, -0.75).
    a.set_position_xyz(float(i % 8) / 4 - 1, float(i / 8) / 4 - 1, 0);
  }
  out.real = sys3d.device;
  // Calls made through sys3d.device are counted from here on; the real pointer is kept so that
  // main can put it back.
  out.counter = new CountingDevice(out.real);
  sys3d.device = out.counter;
  out.ok = true;
}

Setup& setup() {
  static Setup s;
  // The static initialiser runs start once, on the first call. A failed start is not tried again.
  static const bool started = (start(s), true);
  (void)started;
  return s;
}

void frame(Setup& s, bool batched) {
  sys3d.begin_frame();
  sys3d.device->BeginScene();
  ++bench_clock.now;
  if (batched) {
    // A chair that queue_draw turns down is rendered at once. The flush loop ends only when first
    // becomes null, so it relies on flush taking its batch off the list.
    ActorBatchList list;
    for (auto& a : s.chairs)
      if (!s.chair.queue_draw(a.get(), nullptr, 1, &list)) a->render(nullptr, 1);
    while (list.first) list.first->flush(nullptr, 1, -1);
  } else {
    for (auto& a : s.chairs) a->render(nullptr, 1);
  }
  sys3d.device->EndScene();
  sys3d.end_frame();
  sys3d.present();
}

void chairs(benchmark::State& state, bool batched) {
  Setup& s = setup();
  if (!s.ok) {
    state.SkipWithError("no device");
    return;
  }
  // One untimed frame first, so that first-use work stays out of both the time and the call count.
  frame(s, batched);
  u64 calls = 0;
  for (auto _ : state) {
    // The counter runs on across frames, so each frame adds only its own difference.
    const u64 before = s.counter->state_calls();
    frame(s, batched);
    calls += s.counter->state_calls() - before;
  }
  state.SetItemsProcessed(i64(state.iterations()) * kChairs);
  state.counters["state_calls_per_frame"] = double(calls) / double(state.iterations());
}

void BM_ChairsOneByOne(benchmark::State& state) { chairs(state, false); }
BENCHMARK(BM_ChairsOneByOne)->Unit(benchmark::kMicrosecond);
void BM_ChairsBatched(benchmark::State& state) { chairs(state, true); }
BENCHMARK(BM_ChairsBatched)->Unit(benchmark::kMicrosecond);

// ---- pose preparation ----

struct Persons {
  Persons() {
    install_gfx_shell_seam(bench_clock);
    kvtools::Am2File f;
    // The clip ends on the last key: 39 steps of 50 make 1950.
    f.clips = {{"walk1", 0, 0, 1950}};
    Matrix4 m;
    for (int b = 0; b < kBones; ++b) {
      kvtools::AnimMatrixTrack track;
      for (int k = 0; k < 40; ++k) {
        matrix_rotation_zyx(m, 0.05f * float(k), 0.02f * float(b), 0.01f * float(k + b));
        matrix_set_translation(m, Vector3(float(b), float(k) * 0.1f, 0));
        track.keys.push_back(kvtools::matrix_key(float(k) * 50, m));
      }
      f.tracks.push_back(track);
    }
    image = kvtools::write_am2(f);
    FileMem am2;
    am2.open_mem(image.data(), u32(image.size()));
    set.load_from_streams(am2, nullptr, "", "bench", false);
    auto* mesh = new Plane(1, 1);
    // No vertices and no triangles, only one material and the bones, so the work measured is the
    // pose and not geometry.
    mesh->init(0, 0, 1, kBones);
    const BoundSphere sphere{{0, 0, 0}, 1};
    person.create_from_plane(mesh, &sphere);
    person.model->kind = ModelSet::kSkinned;
    for (int i = 0; i < kPersons; ++i) {
      walkers.push_back(std::make_unique<Actor>());
      Actor& a = *walkers.back();
      a.def = &person;
      a.init();
      // Start times lie 37 apart, person 10 starting 370 before the present clock, so the walkers
      // are at different points of the clip.
      a.play_animation(&set, "walk1", bench_clock.now - u32(i) * 37, 1, 0, 0);
    }
    // Target meshes for the direct evaluation, one per person; the actors do not use them.
    for (int i = 0; i < kPersons; ++i) {
      meshes.push_back(std::make_unique<Plane>(1, 1));
      meshes.back()->init(0, 0, 1, kBones);
    }
  }
  // Declared before set, so the bytes the set was loaded from outlive it.
  kvtools::Bytes image;
  AnimDef set;
  ActorDef person;
  std::vector<std::unique_ptr<Actor>> walkers;
  std::vector<std::unique_ptr<Plane>> meshes;
};

void BM_PreparePoses(benchmark::State& state) {
  // Static, because the library may call this function several times while it settles the
  // iteration count; loading happens once.
  static Persons p;
  Plane** list = nullptr;
  i32 count = 0;
  for (auto _ : state) {
    // The clock must move each iteration, or the first pass would also find its poses already
    // made.
    bench_clock.now += 17;
    for (auto& a : p.walkers) a->prepare_draw(nullptr, 1, &list, &count, nullptr);
    // A second view at the same clock: nothing is evaluated again.
    for (auto& a : p.walkers) a->prepare_draw(nullptr, 1, &list, &count, nullptr);
    benchmark::ClobberMemory();
  }
  // Counts each person once per iteration, although the time includes the second pass.
  state.SetItemsProcessed(i64(state.iterations()) * kPersons);
}
BENCHMARK(BM_PreparePoses)->Unit(benchmark::kMicrosecond);

// The plain alternative: the evaluation called directly, once per person.
void BM_EvaluatePosesDirectly(benchmark::State& state) {
  static Persons p;
  std::vector<const AnimDef*> owners(kPersons, nullptr);
  // Kept across frames, with a separate block of 17 for each person: person 2 starts at index 34.
  // Sharing them would mix the key positions of people at different times.
  std::vector<i32> hints(size_t(kPersons) * kBones, 0);
  float time = 0;
  for (auto _ : state) {
    // The same step of 17 and the same spacing of 37 as the actors have, to keep the two
    // benchmarks comparable.
    time += 17;
    for (int i = 0; i < kPersons; ++i)
      p.set.evaluate_pose(p.meshes[size_t(i)].get(), 1, 0, time + float(i) * 37, true, nullptr, nullptr, 0,
                          &owners[size_t(i)], &hints[size_t(i) * kBones]);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(i64(state.iterations()) * kPersons);
}
BENCHMARK(BM_EvaluatePosesDirectly)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // If a filter left out the chair benchmarks, this call is what first brings the device up.
  Setup& s = setup();
  if (s.ok) {
    // The setup object is static and outlives main, so its actors and definition are released by
    // hand while the device still exists. The real device goes back before the counter is deleted,
    // so that sys3d.deinit does not work through a dead pointer.
    s.chairs.clear();
    s.chair.deinit();
    sys3d.device = s.real;
    delete s.counter;
  }
  sys3d.deinit();
  benchmark::Shutdown();
  return 0;
}
