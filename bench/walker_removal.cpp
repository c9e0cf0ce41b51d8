// Removing pedestrians from a city of 10,000 walkers:
// - the per-frame pass that deletes the walkers marked done (half of them),
//   with one compaction of the city's list, against deleting them one by
//   one from the list;
// - the cull that sends 5,000 random removable walkers home, picking
//   through a Fenwick tree and compacting the city's list once, against
//   picking from a plain list, erasing, and unlisting each walker.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/sys.h"
#include "bench_main.h"
#include "core/misc.h"
#include "game/tables/game_play_res.h"
#include "support/synthetic_city.h"
#include "world/city/city.h"
#include "world/traffic/visitor.h"
#include "world/traffic/walker.h"

namespace {

std::unique_ptr<kvbench::SyntheticCity> world;

i32 walker_total() { return kvbench::smoke() ? 200 : 10000; }

// Walkers of single visitors, removable, none set up on the street.
void fill() {
  walker_array.deinit();
  visitor_array.deinit();
  world->city().walkers.clear();
  world->city().visitors.clear();
  for (i32 i = 0; i < walker_total(); ++i) {
    const u32 v = visitor_array.add(1);
    const u32 w = walker_array.add(1);
    walker_array[i32(w)]->f.visitor = v;
    walker_array[i32(w)]->f.update_delay = 500;
    visitor_array[i32(v)]->f.walker = w;
  }
}

void mark_half_done() {
  for (i32 n = 1; n <= walker_array.size(); n += 2)
    if (Walker* w = walker_array[n]) w->f.flags |= WalkerFields::kDone;
}

// Times `body` only, after a fresh city with half its walkers done.
template <class Body>
void after_fill_half_done(benchmark::State& state, Body body) {
  for (auto _ : state) {
    state.PauseTiming();
    fill();
    mark_half_done();
    state.ResumeTiming();
    body();
  }
}

void done_compacted(benchmark::State& state) {
  after_fill_half_done(state, [] { walker_array.process(); });
}

void done_one_by_one(benchmark::State& state) {
  after_fill_half_done(state, [] {
    for (i32 n = walker_array.size(); n >= 1; --n)
      if (Walker* w = walker_array[n]; w && !w->is_done()) w->process_move();
    for (i32 n = walker_array.size(); n >= 1; --n)
      if (Walker* w = walker_array[n]; w && w->is_done()) walker_array.del(u32(n));
  });
}

void cull_fenwick(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    fill();
    misc.set_seed(5);
    state.ResumeTiming();
    visitor_array.cull(world->city(), walker_total() / 2);
  }
}

void cull_plain(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    fill();
    misc.set_seed(5);
    state.ResumeTiming();
    std::vector<u32> list;
    for (u32 n : world->city().walkers)
      if (walker_array.can_remove(n)) list.push_back(n);
    for (i32 e = walker_total() / 2; !list.empty() && e >= 1; --e) {
      const size_t i = size_t(misc.random(i32(list.size())));
      const u32 n = list[i];
      list.erase(list.begin() + std::ptrdiff_t(i));
      walker_array.send_home(n);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  install_seams();
  benchmark::AddCustomContext("measures",
                              "deleting done walkers with one compaction against one by one, and the Fenwick cull "
                              "against the plain list, in a city of 10,000 walkers (ratios printed at the end)");
  world = std::make_unique<kvbench::SyntheticCity>();
  const std::string walker_constants = "{GVISITOR}\n[will/go]80\n{WALKER}\n[speed]30-50\n[speedR]3\n";
  game_play_res.parse(walker_constants.c_str(), u32(walker_constants.size()), "bench");
  sys.speed = 1;
  // The city the runs start from: every walker listed in it and removable.
  fill();
  i32 removable = 0;
  for (u32 n : world->city().walkers) removable += walker_array.can_remove(n) ? 1 : 0;
  kvbench::expect_setup("the city's walkers", double(world->city().walkers.size()), walker_total());
  kvbench::expect_setup("the removable walkers", removable, walker_total());
  benchmark::RegisterBenchmark("done/compacted", done_compacted)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("done/one_by_one", done_one_by_one)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("cull/fenwick", cull_fenwick)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("cull/plain", cull_plain)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  kvbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto time_of = [&](const char* name) {
    const auto it = reporter.times.find(name);
    return it == reporter.times.end() ? 0.0 : it->second;
  };
  const double compacted = time_of("done/compacted"), single = time_of("done/one_by_one");
  if (compacted > 0)
    std::printf("\n  done walkers, one by one / compacted: %.2f / %.2f ms = %.1f\n", single, compacted,
                single / compacted);
  const double fenwick = time_of("cull/fenwick"), plain = time_of("cull/plain");
  if (fenwick > 0)
    std::printf("  cull, plain list / Fenwick: %.2f / %.2f ms = %.2f\n", plain, fenwick, plain / fenwick);
  walker_array.deinit();
  visitor_array.deinit();
  world.reset();
  benchmark::Shutdown();
  return kvbench::exit_status();
}
