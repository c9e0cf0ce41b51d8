// Speed of the waypoint graph on a city-sized graph: pedestrian route
// requests, complete searches against a plain A*, the lookups and the tree
// build, and one frame of a large city's path work.
//
// The city: a jittered grid of 141 x 141 junctions (19,881 nodes, radius 0)
// 60 units apart, lanes both ways between neighbours (width 10), one node in
// ten a walker spawn node.
#include <benchmark/benchmark.h>

#include <chrono>
#include <queue>
#include <vector>

#include "bench_main.h"
#include "path/node_stack.h"
#include "path/path_nodes.h"
#include "path/route_measures.h"

namespace {

constexpr int kSide = 141;
constexpr float kSpacing = 60;

// A linear congruential generator modulo 2^32, so a fixed seed repeats the same sequence. unit()
// drops the low 8 bits, which vary least in such a generator, and the 24 left fit a float exactly:
// the result runs from 0 up to but not including 1.
struct Rng {
  u32 seed;
  float unit() {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1 << 24);
  }
};

struct City {
  PathNodes graph;
  City() {
    graph.init();
    Rng rng{7};
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        PathNode* n = graph.get_node(i32(graph.add_node()));
        // The jitter is -10 up to 10 units on each axis, so neighbours stay between 40 and 80
        // units apart along their row or column.
        n->pos = D3DVECTOR{x * kSpacing + (rng.unit() - 0.5f) * 20, y * kSpacing + (rng.unit() - 0.5f) * 20, 0};
        n->box.min = n->box.max = n->pos;
        // 141 leaves 1 when divided by 10, so the spawn nodes move one column per row and form
        // diagonals instead of full columns.
        if ((y * kSide + x) % 10 == 0) n->spawn_type = 2;
      }
    // Relies on nodes being numbered from 1 in the order added, row by row: (0, 0) is 1, (0, 1) is
    // 142 and (140, 140) is 19,881. Changing the loop order above breaks this.
    auto at = [&](int x, int y) { return graph.get_node(y * kSide + x + 1); };
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        // Linking only to the right and to the next row meets each neighbouring pair once; both()
        // then adds the two directions.
        if (x + 1 < kSide) both(at(x, y), at(x + 1, y));
        if (y + 1 < kSide) both(at(x, y), at(x, y + 1));
      }
    graph.build_tree();
  }
  void both(PathNode* a, PathNode* b) {
    PathNodes::set_link_width(graph.get_link(i32(graph.add_link(a, b))), 10);
    PathNodes::set_link_width(graph.get_link(i32(graph.add_link(b, a))), 10);
  }
};

// Built on the first call and shared by the benchmarks, so whatever one of them changes in the
// graph is seen by those that run later.
City& city() {
  static City c;
  return c;
}

D3DVECTOR random_point(Rng& rng) {
  float extent = (kSide - 1) * kSpacing;
  return D3DVECTOR{rng.unit() * extent, rng.unit() * extent, 0};
}

std::vector<D3DVECTOR> random_points(size_t count, u32 seed) {
  Rng rng{seed};
  std::vector<D3DVECTOR> out(count);
  for (auto& p : out) p = random_point(rng);
  return out;
}

// Pairs of positions min to max units apart.
std::vector<std::pair<D3DVECTOR, D3DVECTOR>> trips(int count, float min, float max, u32 seed) {
  Rng rng{seed};
  std::vector<std::pair<D3DVECTOR, D3DVECTOR>> out;
  // Draws until enough pairs fit, so the range must be attainable: the square is 8,400 units wide
  // and its diagonal about 11,880, and a larger min would loop forever.
  while (int(out.size()) < count) {
    D3DVECTOR a = random_point(rng), b = random_point(rng);
    float dx = a.x - b.x, dy = a.y - b.y, d2 = dx * dx + dy * dy;
    if (d2 >= min * min && d2 <= max * max) out.push_back({a, b});
  }
  return out;
}

// A plain A* over the same links and integer measures: a binary heap, stamps
// instead of clearing, and a route to the best node when the budget ends.
class ReferenceAStar {
 public:
  // Records are indexed by node number, which starts at 1, hence the extra slot; 0 is free to mean
  // no node. The array is sized once, so the graph must not gain nodes during this object's life.
  explicit ReferenceAStar(const PathNodes& g) : g_(g), rec_(size_t(g.get_node_count()) + 1) {}

  // Returns 1 when the target is reached, otherwise 0, with out then holding the partial route, if
  // there is one. The budget counts expanded nodes. Routes run from the end back to the start,
  // leaving the start out, so a trip within one node gives 1 and an empty route.
  int route(const D3DVECTOR& from, const D3DVECTOR& to, i32 budget, std::vector<const PathNode*>& out) {
    PathNodes& g = const_cast<PathNodes&>(g_);
    const PathNode* s = g.get_node(i32(g.find_nearest_node(from, 0)));
    const PathNode* t = g.get_node(i32(g.find_nearest_node(to, 0)));
    out.clear();
    if (!s || !t) return 0;
    // Makes the records of earlier searches stale at once. Fresh records hold stamp 0 and the
    // first search uses 1, so they never match by accident.
    ++stamp_;
    heap_ = {};
    visited_.clear();
    Rec& rs = rec_[s->number];
    rs = Rec{stamp_, 0, route_step_cost(s->pos, t->pos), 0, false};
    visited_.push_back(s->number);
    heap_.push({rs.estimate, s->number});
    while (!heap_.empty() && budget > 0) {
      auto [f, n] = heap_.top();
      heap_.pop();
      Rec& rx = rec_[n];
      // A cheaper path pushes a second entry instead of changing the first. The outdated one no
      // longer equals cost plus estimate, and a repeat of an expanded node is caught by closed.
      if (rx.closed || f != rx.cost + rx.estimate) continue;
      const PathNode* x = g_.get_node(i32(n));
      if (x == t) return take(t, out), 1;
      rx.closed = true;
      --budget;
      for (i32 i = 0; i < x->link_count; ++i) {
        const PathLink* l = x->link_list[i];
        // A node's list can also hold links that arrive at it; only those that leave it are
        // followed.
        if (l->a != x) continue;
        const PathNode* y = l->b;
        Rec& ry = rec_[y->number];
        i32 cost = rx.cost + route_step_cost(x->pos, y->pos);
        if (ry.stamp != stamp_) {
          ry = Rec{stamp_, cost, route_step_cost(y->pos, t->pos), n, false};
          visited_.push_back(y->number);
        } else if (cost < ry.cost) {
          ry.cost = cost;
          ry.parent = n;
        } else {
          continue;
        }
        heap_.push({ry.cost + ry.estimate, y->number});
      }
    }
    u32 best = 0;
    i32 key = 0;
    for (u32 n : visited_) {
      // Closeness to the target decides, with a sixteenth of the cost added as a penalty: estimate
      // 100 at cost 320 gives 120 and loses to estimate 110 at cost 80, which gives 115. On a tie
      // the node visited first stays.
      i32 k = rec_[n].estimate + rec_[n].cost / 16;
      if (!best || k < key) best = n, key = k;
    }
    if (best && rec_[best].parent) take(g_.get_node(i32(best)), out);
    return 0;
  }

 private:
  struct Rec {
    u32 stamp;
    i32 cost;
    i32 estimate;
    u32 parent;
    bool closed;
  };
  void take(const PathNode* n, std::vector<const PathNode*>& out) {
    for (u32 at = n->number; rec_[at].parent; at = rec_[at].parent) out.push_back(g_.get_node(i32(at)));
  }
  using Item = std::pair<i32, u32>;
  const PathNodes& g_;
  std::vector<Rec> rec_;
  std::vector<u32> visited_;
  // std::greater puts the lowest sum on top; equal sums go to the lower node number, which keeps
  // runs repeatable.
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap_;
  u32 stamp_ = 0;
};

double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// Both searches over the same trips, each over the whole list in turn (so
// neither finds the other's nodes in the cache); reports each one's rate
// and the ratio of the graph's time to the reference's.
void compare(benchmark::State& state, float min, float max, i32 budget) {
  PathNodes& g = city().graph;
  ReferenceAStar reference(g);
  auto list = trips(200, min, max, 11);
  NodeStack stack;
  std::vector<const PathNode*> out;
  double graph_s = 0, reference_s = 0;
  size_t done = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    for (const auto& [a, b] : list) {
      PathNode* last;
      stack.clear();
      benchmark::DoNotOptimize(g.find_route(a, b, stack, 0, budget, last));
    }
    graph_s += seconds_since(t0);
    t0 = std::chrono::steady_clock::now();
    for (const auto& [a, b] : list) benchmark::DoNotOptimize(reference.route(a, b, budget, out));
    reference_s += seconds_since(t0);
    done += list.size();
  }
  state.counters["graph_per_s"] = double(done) / graph_s;
  state.counters["astar_per_s"] = double(done) / reference_s;
  state.counters["ratio"] = graph_s / reference_s;
}

void BM_PedestrianRoute(benchmark::State& state) {
  PathNodes& g = city().graph;
  auto list = trips(1000, 200, 1500, 3);
  NodeStack stack;
  size_t i = 0;
  for (auto _ : state) {
    const auto& [a, b] = list[i++ % list.size()];
    PathNode* last;
    stack.clear();
    benchmark::DoNotOptimize(g.find_route(a, b, stack, 0, 50, last));
  }
  state.counters["per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PedestrianRoute);

void BM_PedestrianRouteVsAStar50(benchmark::State& state) { compare(state, 200, 1500, 50); }
// A fixed iteration count keeps the library from calling the function repeatedly to find one,
// which would rebuild the trips and records each time.
BENCHMARK(BM_PedestrianRouteVsAStar50)->Iterations(kvbench::iterations(20));

// Trips span at least 100 lane lengths, and the budget is far above the 19,881 nodes, so the
// reference stops only at the target or when its heap is empty.
void BM_CompleteSearchVsAStar(benchmark::State& state) { compare(state, 6000, 9000, 1 << 30); }
BENCHMARK(BM_CompleteSearchVsAStar)->Iterations(kvbench::iterations(2))->Unit(benchmark::kMillisecond);

void BM_FindNearestNode(benchmark::State& state) {
  PathNodes& g = city().graph;
  auto points = random_points(4096, 5);
  size_t i = 0;
  // The mask wraps the index only because 4096 is a power of two; another point count needs a
  // modulo.
  for (auto _ : state) benchmark::DoNotOptimize(g.find_nearest_node(points[i++ & 4095], 0));
  state.counters["per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FindNearestNode);

void BM_FindNearestSpawnNode(benchmark::State& state) {
  PathNodes& g = city().graph;
  auto points = random_points(4096, 6);
  size_t i = 0;
  for (auto _ : state) {
    // Set inside the loop so that each query starts from the same values, whatever the last call
    // left in them. 300 units is five grid steps.
    float distance = 300, clearance = 1e9f;
    PathNode* best = nullptr;
    g.find_nearest_spawn_node(2, points[i++ & 4095], distance, clearance, best);
    benchmark::DoNotOptimize(best);
  }
  state.counters["per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FindNearestSpawnNode);

void BM_TreeBuild(benchmark::State& state) {
  PathNodes& g = city().graph;
  for (auto _ : state) {
    // Discarding first makes each iteration a full build, and its cost is part of the time. The
    // loop ends on a build, leaving the shared city with a tree for the benchmarks after it.
    g.discard_tree();
    g.build_tree();
  }
}
BENCHMARK(BM_TreeBuild)->Unit(benchmark::kMillisecond);

// 1 % of 10,000 walkers ask for a route and 200 people are spawned.
void BM_LargeCityFrame(benchmark::State& state) {
  PathNodes& g = city().graph;
  auto list = trips(1000, 200, 1500, 9);
  auto spawns = random_points(1000, 8);
  NodeStack stack;
  // Both indices run on across frames, so successive frames use different data: the trips repeat
  // after 10 frames and the spawn points after 5.
  size_t i = 0, j = 0;
  for (auto _ : state) {
    for (int k = 0; k < 100; ++k) {
      const auto& [a, b] = list[i++ % list.size()];
      PathNode* last;
      stack.clear();
      benchmark::DoNotOptimize(g.find_route(a, b, stack, 0, 50, last));
    }
    for (int k = 0; k < 200; ++k) {
      float distance = 300, clearance = 1e9f;
      PathNode* best = nullptr;
      g.find_nearest_spawn_node(2, spawns[j++ % spawns.size()], distance, clearance, best);
      benchmark::DoNotOptimize(best);
    }
  }
}
BENCHMARK(BM_LargeCityFrame)->Unit(benchmark::kMillisecond);

}  // namespace

KV_BENCHMARK_MAIN(
    "routes, searches, lookups and the tree build of the waypoint graph on a 19,881-node city, complete searches "
    "against a plain A*");
