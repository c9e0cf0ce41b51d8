// Per frame, every panel registers the help area of its elements and the
// view asks whether a box shows: 64 buttons registered through the help
// object and one detect (no box shown, the common case), against the plain
// work of the same answer: a loop of rectangle tests keeping the hit's code
// and area, the area compared with the last frame's and a timer compare.
// Also the place code's question whether a cell lies in an area:
// RectList::covers against a plain scan of the rectangles. Ratios of
// nanoseconds per frame or per question.

#include <cstring>

#include "app/mouse.h"
#include "bench_main.h"
#include "core/game_config.h"
#include "game/help.h"
#include "game/rect_list.h"
#include "platform/timer.h"

namespace {

constexpr int kButtons = 64;

Rect button_rect(int i) {
  return Rect{i16((i % 8) * 60), i16((i / 8) * 40), i16((i % 8) * 60 + 49), i16((i / 8) * 40 + 29)};
}

void BM_HelpFrame(benchmark::State& state) {
  game_config.help_text_mode = 2;
  mouse.x = 125, mouse.y = 95;  // inside button 18
  for (auto _ : state) {
    for (int i = 0; i < kButtons; ++i) {
      Rect r = button_rect(i);
      help.set_help_code(r.x1, r.y1, r.x2, r.y2, "PopUpOk");
    }
    benchmark::DoNotOptimize(help.detect());
    help.help_code[0] = 0;
  }
}
BENCHMARK(BM_HelpFrame);

void BM_PlainFrame(benchmark::State& state) {
  mouse.x = 125, mouse.y = 95;
  u32 rest = plat::time_get_time();
  char code[16] = {};
  Rect area{}, last{};
  for (auto _ : state) {
    for (int i = 0; i < kButtons; ++i) {
      Rect r = button_rect(i);
      if (mouse.x >= r.x1 && mouse.x <= r.x2 && mouse.y >= r.y1 && mouse.y <= r.y2) {
        std::strncpy(code, "PopUpOk", sizeof code - 1);
        area = r;
      }
    }
    benchmark::DoNotOptimize(code);
    const bool same = std::memcmp(&area, &last, sizeof area) == 0;
    last = area;
    benchmark::DoNotOptimize(same && plat::time_get_time() - rest >= 200);
    code[0] = 0;
  }
}
BENCHMARK(BM_PlainFrame);

// A place area of 32 rectangles (a ragged shape) and cells to test.
RectList place_area() {
  RectList l;
  for (int i = 0; i < 32; ++i) l.add(Rect{i16(i * 3), i16(i % 5), i16(i * 3 + 4), i16(i % 5 + 10)});
  return l;
}

void BM_AreaCovers(benchmark::State& state) {
  RectList area = place_area();
  int n = 0;
  for (auto _ : state) {
    Rect cell{i16(n % 100), i16(n % 17), i16(n % 100), i16(n % 17)};
    benchmark::DoNotOptimize(RectList::covers(cell, area));
    ++n;
  }
}
BENCHMARK(BM_AreaCovers);

void BM_AreaScan(benchmark::State& state) {
  RectList area = place_area();
  int n = 0;
  for (auto _ : state) {
    i32 x = n % 100, y = n % 17;
    bool in = false;
    for (i32 i = 1; i <= area.count() && !in; ++i) {
      const Rect& r = area[i];
      in = x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2;
    }
    benchmark::DoNotOptimize(in);
    ++n;
  }
}
BENCHMARK(BM_AreaScan);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  kvbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratio("64 help registrations and a detect / plain frame (CPU ns)", "BM_HelpFrame", "BM_PlainFrame", 2,
                       true);
  reporter.print_ratio("RectList::covers / plain scan (CPU ns)", "BM_AreaCovers", "BM_AreaScan", 2, true);
  benchmark::Shutdown();
  return kvbench::exit_status();
}
