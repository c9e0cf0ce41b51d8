// Speed of the polygon path search and of the collision world's frame step.
//
// The mesh: 64 x 64 squares of 100 units (4,096 polygons), one square in
// seven closed. The search runs corner to corner against a plain A* over
// the same polygons (centre-to-centre costs, straight-line estimate, a
// binary heap), and against that A* building the same kind of path
// (portals, destination, smoothing). The frame step carries 200 active
// actors into their bodies and back, against a plain loop that reads and
// writes each actor's position and angles.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <queue>
#include <vector>

#include "app/sys.h"
#include "bench_main.h"
#include "gfx/bound_box.h"
#include "lib/nav_mesh_writer.h"
#include "mesh/actor.h"
#include "mesh/actor_def.h"
#include "mesh/plane.h"
#include "path/collide_shape.h"
#include "path/collide_world.h"
#include "path/nav_mesh.h"
#include "path/nav_path.h"
#include "platform/bytes.h"

namespace {

constexpr i32 kSide = 64;
constexpr i32 kCell = 100;

struct Grid {
  NavMesh mesh;
  Grid() {
    kvtools::NavMeshFile file;
    auto point = [](i32 cx, i32 cy) { return cy * (kSide + 1) + cx + 1; };
    for (i32 y = 0; y <= kSide; ++y)
      for (i32 x = 0; x <= kSide; ++x) file.points.push_back({x * kCell, y * kCell, 0});
    for (i32 r = 0; r < kSide; ++r)
      for (i32 c = 0; c < kSide; ++c) {
        kvtools::NavMeshFilePolygon p;
        p.vertices = {point(c, r), point(c + 1, r), point(c + 1, r + 1), point(c, r + 1)};
        file.polygons.push_back(p);
        i32 id = r * kSide + c + 1;
        if (c + 1 < kSide) file.links.push_back({id, 2, id + 1, 4}), file.links.push_back({id + 1, 4, id, 2});
        if (r + 1 < kSide) file.links.push_back({id, 3, id + kSide, 1}), file.links.push_back({id + kSide, 1, id, 3});
      }
    std::vector<u8> bytes = kvtools::write_nav_mesh_file(file);
    ByteReader reader(bytes.data(), bytes.size());
    mesh.load(reader);
    // Walls of closed squares, each with a gap, so the search must wind.
    for (i32 r = 2; r < kSide - 2; r += 7)
      for (i32 c = 0; c < kSide; ++c)
        if (c != ((r / 7) % 2 ? 1 : kSide - 2)) mesh.polygon(r * kSide + c + 1)->block_state = 1;
    mesh.label_components();
    i32 closed = 0;
    for (i32 id = 1; id <= mesh.polygon_count(); ++id) closed += mesh.polygon(id)->is_open() ? 0 : 1;
    kvbench::expect_setup("the mesh's polygons", mesh.polygon_count(), kSide * kSide);
    kvbench::expect_setup("the mesh's closed squares", closed, 9 * (kSide - 1));
  }
};

Grid& grid() {
  static Grid g;
  return g;
}

void BM_MeshFindPath(benchmark::State& state) {
  NavMesh& mesh = grid().mesh;
  const float far = float(kSide * kCell - 50);
  int reached = 0;
  i32 waypoints = 0;
  for (auto _ : state) {
    NavPath path;
    reached = mesh.find_path(50, 50, 0, far, far, 0, path, 0, 1, 1 << 20, 0, 0, -1);
    waypoints = path.count();
    benchmark::DoNotOptimize(waypoints);
  }
  state.counters["reached"] = reached;
  state.counters["waypoints"] = waypoints;
  kvbench::expect_setup("the mesh search reaching the far corner", reached, 1);
}

// Plain A* over the open squares by their centres, heading for (gx, gy);
// the parent of each polygon reached.
std::vector<i32> plain_astar_parents(const NavMesh& mesh, i32 start, i32 goal, float gx, float gy) {
  const i32 n = mesh.polygon_count();
  std::vector<float> g(size_t(n) + 1, INFINITY);
  std::vector<i32> parent(size_t(n) + 1, 0);
  std::vector<char> closed(size_t(n) + 1, 0);
  auto centre = [&](i32 id, float& x, float& y) {
    const NavPolygon* p = mesh.polygon(id);
    x = (p->min.x + p->max.x) * 0.5f, y = (p->min.y + p->max.y) * 0.5f;
  };
  using Item = std::pair<float, i32>;
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
  g[size_t(start)] = 0;
  open.push({0, start});
  while (!open.empty()) {
    i32 id = open.top().second;
    open.pop();
    if (closed[size_t(id)]) continue;
    closed[size_t(id)] = 1;
    if (id == goal) break;
    const NavPolygon* p = mesh.polygon(id);
    float px, py;
    centre(id, px, py);
    for (i32 k = 1; k <= p->vertex_count; ++k) {
      const NavPolygon* q = p->neighbour(k);
      if (!q || !q->is_open() || closed[size_t(q->id)]) continue;
      float qx, qy;
      centre(q->id, qx, qy);
      float cost = g[size_t(id)] + std::hypot(qx - px, qy - py);
      if (cost >= g[size_t(q->id)]) continue;
      g[size_t(q->id)] = cost;
      parent[size_t(q->id)] = id;
      open.push({cost + std::hypot(gx - qx, gy - qy), q->id});
    }
  }
  return parent;
}

// Plain A* heading for the goal polygon's centre; the steps of its route.
i32 plain_astar(const NavMesh& mesh, i32 start, i32 goal) {
  const NavPolygon* p = mesh.polygon(goal);
  const std::vector<i32> parent =
      plain_astar_parents(mesh, start, goal, (p->min.x + p->max.x) * 0.5f, (p->min.y + p->max.y) * 0.5f);
  i32 steps = 0;
  for (i32 id = goal; id && id != start; id = parent[size_t(id)]) ++steps;
  return steps;
}

// The plain A* with its route turned into the same kind of path the mesh
// search gives: the portals back from the goal, the destination, smoothing.
i32 plain_astar_path(const NavMesh& mesh, i32 start, i32 goal, float gx, float gy, NavPath& path) {
  const std::vector<i32> parent = plain_astar_parents(mesh, start, goal, gx, gy);
  path.reset(50, 50, 0, i32(gx), i32(gy), 0);
  i32 steps = 0;
  for (i32 id = goal; id && id != start; id = parent[size_t(id)], ++steps) {
    const NavPolygon* p = mesh.polygon(id);
    i32 k = p->edge_to(mesh.polygon(parent[size_t(id)]));
    const NavPoint& a = *p->vertex(k);
    const NavPoint& b = *p->vertex(k + 1);
    const i32 pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z};
    path.add_portal(pa, pb);
  }
  path.set_destination(i32(gx), i32(gy), 0);
  path.smooth(0, 0, 0);
  return steps;
}

// The thread's CPU seconds: on a shared machine the wall clock counts the
// time other programs ran.
double nav_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double mesh_vs_plain = 0;  // the last run's ratio, printed with its aim

// The mesh search against the plain A* that builds the same path, each over
// its own run in turn; the ratio of the search's CPU time to the plain one's.
void BM_MeshFindPathVsPlain(benchmark::State& state) {
  NavMesh& mesh = grid().mesh;
  const float far = float(kSide * kCell - 50);
  double mesh_s = 0, plain_s = 0;
  int reached = 1;
  i32 steps = 4 * kSide;
  for (auto _ : state) {
    NavPath path;
    double t0 = nav_cpu_seconds();
    reached = std::min(reached, mesh.find_path(50, 50, 0, far, far, 0, path, 0, 1, 1 << 20, 0, 0, -1));
    mesh_s += nav_cpu_seconds() - t0;
    t0 = nav_cpu_seconds();
    steps = std::min(steps, plain_astar_path(mesh, 1, kSide * kSide, far, far, path));
    plain_s += nav_cpu_seconds() - t0;
  }
  state.counters["ratio"] = mesh_vs_plain = mesh_s / plain_s;
  kvbench::expect_setup("the timed mesh searches reaching the far corner", reached, 1);
  kvbench::expect_setup("the timed plain routes around the walls, in squares", steps, 4 * kSide);
}

void BM_PlainAStar(benchmark::State& state) {
  NavMesh& mesh = grid().mesh;
  i32 steps = 0;
  for (auto _ : state) benchmark::DoNotOptimize(steps = plain_astar(mesh, 1, kSide * kSide));
  state.counters["polygons"] = steps;
  // Corner to corner is at least 126 squares; a route that short went
  // through the walls or none was found.
  kvbench::expect_setup("the plain A*'s route around the walls, in squares", steps, 4 * kSide);
}

struct Crowd {
  static constexpr int kBodies = 200;
  ActorDef def;
  std::vector<std::unique_ptr<Actor>> actors;
  CollideWorld world;
  Crowd() {
    const BoundSphere sphere{{0, 0, 0}, 1};
    def.create_from_plane(new Plane(1, 1), &sphere);
    world.init();
    for (int i = 0; i < kBodies; ++i) {
      auto a = std::make_unique<Actor>();
      a->def = &def;
      a->init();
      a->collide_kind = COLLIDE_SPHERE;
      a->collide_params[3] = 10;
      a->set_position_xyz(float(i * 30), float(i % 17) * 30, 0);
      world.add_body(a.get(), 0, 1, 0, 0, 1);
      actors.push_back(std::move(a));
    }
    world.set_enabled(1);
  }
  ~Crowd() { world.deinit(); }
};

void BM_WorldFrame(benchmark::State& state) {
  static Crowd crowd;
  u32 t = 1;
  for (auto _ : state) {
    sys.game_ms = ++t;
    crowd.world.process();
  }
}

void BM_PlainActorCopy(benchmark::State& state) {
  static Crowd crowd;
  std::vector<D3DVECTOR> positions(crowd.actors.size());
  std::vector<D3DVECTOR> angles(crowd.actors.size());
  for (auto _ : state) {
    for (size_t i = 0; i < crowd.actors.size(); ++i) {
      Vector3 p;
      crowd.actors[i]->get_position(p);
      positions[i] = D3DVECTOR{p.x, p.y, p.z};
      crowd.actors[i]->get_angles(angles[i].x, angles[i].y, angles[i].z);
    }
    for (size_t i = 0; i < crowd.actors.size(); ++i)
      crowd.actors[i]->set_position_xyz(positions[i].x, positions[i].y, positions[i].z);
    benchmark::ClobberMemory();
  }
}

}  // namespace

BENCHMARK(BM_MeshFindPath)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainAStar)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeshFindPathVsPlain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorldFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainActorCopy)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  install_seams();
  benchmark::AddCustomContext(
      "measures",
      "the polygon path search on a 4,096-square mesh against a plain A*, and the collision world's frame step for 200 "
      "active actors against a plain copy of their transforms");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  if (mesh_vs_plain > 0)
    std::printf("  mesh path search / plain A* building the same path, CPU time: %.2f (aim at most 1.2): %s\n",
                mesh_vs_plain, mesh_vs_plain <= 1.2 ? "met" : "missed");
  benchmark::Shutdown();
  return kvbench::exit_status();
}
