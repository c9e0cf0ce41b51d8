// The tile game over the built demo data:
// - TileGame::process averaged over scripted games of LEVEL2 (the hint
//   swapped whenever the game waits, a full tool used, 20 ms frames);
// - TileGame::find_move on a 10 x 10 board without a move (every trial swap
//   fails: the worst case) against the plain search that copies the board
//   for each trial swap and scans it whole.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/sys.h"
#include "bench_main.h"
#include "core/game_set.h"
#include "core/misc.h"
#include "game/script_res.h"
#include "game/tables/game_play_res.h"
#include "game/tables/ingred_res.h"
#include "play/minigame/tile_game.h"
#include "support/tile_game_doubles.h"

namespace {

kvtest::LaidOutTileView bench_view{292, 800, 300};
kvtest::SilentTileFx bench_fx;
i64 frames = 0, games = 0;

void start_level2() {
  tile_game.load("LEVEL2");
  sys.game_ms = 1000;
  ++games;
}

// One frame of a player who swaps the hint whenever the game waits.
void scripted_frame(i64 n) {
  if (tile_game.is_paused()) tile_game.resume();
  if (tile_game.waiting_for_player()) {
    for (i32 t = 0; t < TileGame::kTools; ++t)
      if (tile_game.tool_charge(t) >= 100 && t != 4) tile_game.use_tool(t, i32(n % 10), i32(n % 7));
    TileCell* a = tile_game.hint_cell(0);
    TileCell* b = tile_game.hint_cell(1);
    if (tile_game.waiting_for_player() && a && b) tile_game.start_swap(a->row, a->col, b->row, b->col);
  }
  tile_game.process();
  sys.game_ms += sys.elapsed_ms;
}

void process_level2(benchmark::State& state) {
  start_level2();
  i64 n = 0;
  for (auto _ : state) {
    scripted_frame(n++);
    if (tile_game.finished()) {
      state.PauseTiming();
      start_level2();
      state.ResumeTiming();
    }
  }
  frames += n;
}

// A 10 x 10 board of five types on diagonals: no swap makes a run.
void no_move_board() {
  tile_game.load("default");
  tile_game.process();
  tile_game.process();
  for (i32 r = 0; r < 10; ++r)
    for (i32 k = 0; k < 10; ++k) tile_game.cell(r, k)->type = i32(tile_game.tile_types[size_t((r + k) % 5)]);
}

void find_move(benchmark::State& state) {
  no_move_board();
  bool found = false;
  for (auto _ : state) found |= tile_game.find_move();
  if (found) state.SkipWithError("the board has a move");
}

// The plain search: the board copied for each trial swap, then scanned
// whole.
void plain_copy_search(benchmark::State& state) {
  no_move_board();
  static TileGame scratch;
  scratch.reset(true);
  scratch.rows = tile_game.rows, scratch.cols = tile_game.cols;
  bool found = false;
  for (auto _ : state) {
    for (i32 r = tile_game.rows - 1; r >= 0 && !found; --r)
      for (i32 k = 0; k < tile_game.cols && !found; ++k) {
        const i32 next[2][2] = {{r, k + 1}, {r - 1, k}};
        for (const auto& n : next) {
          const TileCell* a = tile_game.cell(r, k);
          const TileCell* b = tile_game.cell(n[0], n[1]);
          if (!a || !b || !a->is_matchable() || !b->is_matchable() || a->is_frozen() || b->is_frozen()) continue;
          for (i32 i = 0; i < 10; ++i)
            for (i32 j = 0; j < 10; ++j) {
              scratch.cells[i][j] = tile_game.cells[i][j];
              scratch.cells[i][j].game = &scratch;
            }
          std::swap(scratch.cells[r][k].type, scratch.cells[n[0]][n[1]].type);
          i32 runs = 0;
          for (i32 i = 0; i < scratch.rows; ++i) runs += scratch.scan_row(i, 0, scratch.cols - 1, false);
          for (i32 j = 0; j < scratch.cols; ++j) runs += scratch.scan_column(j, scratch.rows - 1, 0, false);
          if (runs) found = true;
        }
      }
  }
  if (found) state.SkipWithError("the board has a move");
}

// Real times by the registered name, without the min_time suffix.
class TileTimes : public kvbench::RatioReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    RatioReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration) by_name[r.run_name.function_name] = r.GetAdjustedRealTime();
  }
  std::map<std::string, double> by_name;
};

}  // namespace

int main(int argc, char** argv) {
  install_seams();
  benchmark::AddCustomContext("measures",
                              "TileGame::process over scripted LEVEL2 games; find_move on a board without a move "
                              "against copying the board for each trial swap");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  game_set.init();
  game_set.open_set(game_set.find_set("STD"));
  ingred_res.init();
  game_play_res.load(GamePlayRes::kFile, false);
  script_res.init();
  tile_game.set_view(&bench_view);
  tile_game.set_fx(&bench_fx);
  misc.set_seed(7);
  sys.elapsed_ms = 20;
  const double seconds = kvbench::min_time(0.5);
  benchmark::RegisterBenchmark("process_level2", process_level2)->MinTime(seconds);
  benchmark::RegisterBenchmark("find_move", find_move)->MinTime(seconds);
  benchmark::RegisterBenchmark("plain_copy_search", plain_copy_search)->MinTime(seconds);
  TileTimes reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\ntile game: %lld frames over %lld games of LEVEL2\n", static_cast<long long>(frames),
              static_cast<long long>(games));
  std::printf("Ratios (aims: a frame under 0.05 ms, find_move under 0.1 ms):\n");
  const double frame = reporter.by_name["process_level2"], search = reporter.by_name["find_move"],
               plain = reporter.by_name["plain_copy_search"];
  if (frame > 0) std::printf("  TileGame::process: %.4f ms a frame\n", frame / 1e6);
  if (search > 0 && plain > 0)
    std::printf("  find_move / plain copy search: %.4f ms / %.4f ms = %.3f\n", search / 1e6, plain / 1e6,
                search / plain);
  tile_game.deinit();
  script_res.release();
  game_play_res.release();
  benchmark::Shutdown();
  return 0;
}
