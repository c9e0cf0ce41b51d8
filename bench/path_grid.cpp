// Speed of the grid path finder on a generated 256 x 200 storey of rooms
// (walls with door gaps, tables as blocked items) for a 2 x 2 mover: a short
// path across one room, a long path across the storey and an unreachable
// goal that uses the whole 8,000 expansions, each as find_path plus
// get_path, with randomise off and on. The same three searches run through a
// plain 8-neighbour A* with a binary heap, the same footprint tests, unit
// costs and Chebyshev estimate; the ratio of the times is printed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <queue>
#include <string>
#include <vector>

#include "bench_main.h"
#include "core/mem.h"
#include "core/misc.h"
#include "path/path_finder.h"

namespace {

constexpr int kW = 256, kH = 200;

class BenchStorey final : public StoreyGrid {
 public:
  BenchStorey() : data_(size_t(kW) * kH * 2, 0) {}
  i16 width() const override { return kW; }
  i16 height() const override { return kH; }
  const u8* cells() const override { return data_.data(); }
  void set_cells(i16 x1, i16 y1, i16 x2, i16 y2, u8 code) override {
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) set(x, y, code);
  }
  void set(int x, int y, u8 code) { data_[size_t(2 * (x + y * kW))] = code; }
  u8 code(int x, int y) const { return data_[size_t(2 * (x + y * kW))]; }
  void fill(int x1, int y1, int x2, int y2, u8 code) {
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) set(x, y, code);
  }

 private:
  std::vector<u8> data_;
};

struct Case {
  const char* name;
  int sx, sy, gx, gy;
};
// Rooms are 32 x 40 cells; the sealed box holds the unreachable goal.
constexpr Case kCases[] = {
    {"short", 36, 44, 60, 74},
    {"long", 3, 45, 250, 75},
    {"unreachable", 3, 3, 114, 104},
};

BenchStorey& storey() {
  static BenchStorey s = [] {
    BenchStorey b;
    b.fill(0, 0, kW - 1, kH - 1, StoreyGrid::OPEN);
    u32 seed = 7;
    auto next = [&](u32 n) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 16) % n;
    };
    // Walls every 32 columns and 40 rows, each stretch with a door gap.
    for (int x = 0; x < kW; x += 32) b.fill(x, 0, x, kH - 1, StoreyGrid::WALL_CAN_SHARE);
    for (int y = 0; y < kH; y += 40) b.fill(0, y, kW - 1, y, StoreyGrid::WALL_CAN_SHARE);
    b.fill(kW - 1, 0, kW - 1, kH - 1, StoreyGrid::WALL_CAN_SHARE);
    b.fill(0, kH - 1, kW - 1, kH - 1, StoreyGrid::WALL_CAN_SHARE);
    for (int x = 32; x < kW - 1; x += 32)
      for (int y = 0; y + 40 < kH; y += 40) {
        const int door = y + 4 + int(next(30));
        b.fill(x, door, x, door + 3, StoreyGrid::DOOR_FRAME);
      }
    for (int y = 40; y < kH - 1; y += 40)
      for (int x = 0; x + 32 <= kW; x += 32) {
        const int door = x + 4 + int(next(22));
        b.fill(door, y, door + 3, y, StoreyGrid::DOOR_FRAME);
      }
    // Tables of 2 x 2 cells with room to walk between them.
    for (int y = 3; y + 4 < kH; y += 6)
      for (int x = 3; x + 4 < kW; x += 7)
        if (next(3) != 0 && b.code(x, y) == StoreyGrid::OPEN && b.code(x + 1, y + 1) == StoreyGrid::OPEN)
          b.fill(x, y, x + 1, y + 1, StoreyGrid::BLOCKED_ITEM);
    for (const Case& c : kCases) {
      b.fill(c.sx, c.sy, c.sx + 1, c.sy + 1, StoreyGrid::BLOCKED_UNIT);
      b.fill(c.gx, c.gy, c.gx + 1, c.gy + 1, StoreyGrid::OPEN);
    }
    b.fill(110, 100, 119, 109, StoreyGrid::WALL_NOT_SHARE);
    b.fill(111, 101, 118, 108, StoreyGrid::OPEN);
    return b;
  }();
  return s;
}

// ---------------------------------------------------------------- reference

// A plain A*: binary heap of (f, cell), per-cell g and parent arrays marked
// with a search number instead of cleared, the same new-cell tests.
class ReferenceAStar {
 public:
  explicit ReferenceAStar(const BenchStorey& s)
      : cells_(s.cells()), g_(kW * kH), parent_(kW * kH), seen_(kW * kH, 0), closed_(kW * kH, 0) {}

  // Corner points of the path (end first) into `out`; false when the goal
  // was not reached within the limit.
  bool search(int sx, int sy, int gx, int gy, int limit, std::vector<PathPoint>& out) {
    ++search_;
    // Lowest f first, the deeper node first among equal f.
    using Entry = std::pair<i64, int>;  // f << 16 | (0xFFFF - g), cell
    auto key = [](int f, int g) { return (i64(f) << 16) | i64(0xFFFF - g); };
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    const int start = sx + sy * kW;
    seen_[start] = search_;
    g_[start] = 0;
    parent_[start] = -1;
    open.push({key(chebyshev(sx, sy, gx, gy), 0), start});
    expansions = 0;
    int reached = -1;
    while (!open.empty()) {
      const int cell = open.top().second;
      open.pop();
      if (closed_[cell] == search_) continue;
      closed_[cell] = search_;
      const int x = cell % kW, y = cell / kW;
      if (x == gx && y == gy) {
        reached = cell;
        break;
      }
      if (++expansions > limit) break;
      for (int dir = 0; dir < 8; ++dir) {
        const int nx = x + kDx[dir], ny = y + kDy[dir];
        if (nx < 0 || ny < 0 || nx + 2 > kW || ny + 2 > kH) continue;
        const int n = nx + ny * kW;
        if (closed_[n] == search_) continue;
        const int ng = g_[cell] + 1;
        if (seen_[n] == search_ && ng >= g_[n]) continue;
        if (!new_cells_open(x, y, dir)) continue;
        seen_[n] = search_;
        g_[n] = ng;
        parent_[n] = cell;
        open.push({key(ng + chebyshev(nx, ny, gx, gy), ng), n});
      }
    }
    out.clear();
    if (reached < 0) return false;
    int last_dir = -1;
    for (int c = reached; c >= 0; c = parent_[c]) {
      const int p = parent_[c];
      const int dir = p < 0 ? -2 : (c % kW - p % kW + 1) + 3 * (c / kW - p / kW + 1);
      if (dir != last_dir) out.push_back(PathPoint{i16(c % kW), i16(c / kW)});
      last_dir = dir;
    }
    return true;
  }

 private:
  static constexpr int kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
  static constexpr int kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
  static int chebyshev(int x1, int y1, int x2, int y2) { return std::max(std::abs(x1 - x2), std::abs(y1 - y2)); }
  bool open_cell(int x, int y) const {
    const u8 c = cells_[2 * (x + y * kW)];
    return c == StoreyGrid::OPEN || c == StoreyGrid::DOOR_FRAME || c == StoreyGrid::UNIT_ON_FRAME;
  }
  // The cells a 2 x 2 footprint at (x, y) newly covers after a step.
  bool new_cells_open(int x, int y, int dir) const {
    const int nx = x + kDx[dir], ny = y + kDy[dir];
    for (int cy = ny; cy < ny + 2; ++cy)
      for (int cx = nx; cx < nx + 2; ++cx) {
        const bool old = cx >= x && cx < x + 2 && cy >= y && cy < y + 2;
        if (!old && !open_cell(cx, cy)) return false;
      }
    return true;
  }

  const u8* cells_;
  std::vector<int> g_, parent_;

 public:
  int expansions = 0;

 private:
  std::vector<u32> seen_, closed_;
  u32 search_ = 0;
};

// ---------------------------------------------------------------- runs

void finder_run(benchmark::State& state, const Case& c, bool randomise) {
  BenchStorey& s = storey();
  path_finder.set_mover(2, 2, PASS_OPEN, randomise ? 1 : 0);
  PathPoint* buffer = nullptr;
  i16 capacity = 0;
  u32 count = 0, length = 0, nodes = 0;
  bool found = false;
  for (auto _ : state) {
    misc.set_seed(1);
    found = path_finder.find_path(s, i16(c.sx), i16(c.sy), i16(c.gx), i16(c.gy), i16(c.gx), i16(c.gy), i16(c.gx + 1),
                                  i16(c.gy + 1), true, true, 0, 0);
    benchmark::DoNotOptimize(path_finder.get_path(count, length, buffer, capacity));
    nodes = u32(path_finder.node_count());
  }
  state.counters["found"] = found;
  state.counters["steps"] = length ? length - 1 : 0;
  state.counters["expanded"] = path_finder.expansions();
  state.counters["corners"] = count;
  state.counters["nodes"] = nodes;
  state.SetItemsProcessed(state.iterations());
  if (buffer) mem.del(buffer, __FILE__, __LINE__);
}

void reference_run(benchmark::State& state, const Case& c) {
  ReferenceAStar ref(storey());
  std::vector<PathPoint> out;
  bool found = false;
  for (auto _ : state) {
    found = ref.search(c.sx, c.sy, c.gx, c.gy, PathFinder::kDefaultNodeLimit, out);
    benchmark::DoNotOptimize(out.data());
  }
  int steps = 0;
  for (size_t i = 1; i < out.size(); ++i)
    steps += std::max(std::abs(out[i].x - out[i - 1].x), std::abs(out[i].y - out[i - 1].y));
  state.counters["found"] = found;
  state.counters["steps"] = steps;
  state.counters["corners"] = out.empty() ? 0 : double(out.size() - 1);
  state.counters["expanded"] = ref.expansions;
  state.SetItemsProcessed(state.iterations());
}

// Collects the times so that the ratios can be printed after the runs.
}  // namespace

int main(int argc, char** argv) {
  benchmark::AddCustomContext("measures",
                              "grid path finding on a 256 x 200 storey for a 2 x 2 mover, against a plain 8-neighbour "
                              "A* (ratio printed at the end)");
  path_finder.init();
  for (const Case& c : kCases) {
    const std::string name = c.name;
    benchmark::RegisterBenchmark(("finder/" + name + "/plain").c_str(), finder_run, c, false)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("finder/" + name + "/random").c_str(), finder_run, c, true)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("reference/" + name).c_str(), reference_run, c)->Unit(benchmark::kMicrosecond);
  }
  benchmark::Initialize(&argc, argv);
  kvbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\nreference A* time / finder time (above 1: the finder is faster)\n");
  for (const Case& c : kCases) {
    const std::string name = c.name;
    for (const char* mode : {"plain", "random"}) {
      const auto f = reporter.times.find("finder/" + name + "/" + mode);
      const auto r = reporter.times.find("reference/" + name);
      if (f == reporter.times.end() || r == reporter.times.end() || f->second <= 0) continue;
      std::printf("  %-12s %-7s finder %9.2f us  reference %9.2f us  ratio %.2f\n", c.name, mode, f->second, r->second,
                  r->second / f->second);
    }
  }
  path_finder.deinit();
  benchmark::Shutdown();
  return 0;
}
