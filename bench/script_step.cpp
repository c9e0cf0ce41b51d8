// Event scripts:
// - one frame of 100 compiled scripts (INIT, an ID loop with an IF, an
//   assigned expression, a WAIT on a command finishing every 10th frame,
//   a GOTO), against the same logic as a hand-written state machine;
// - the call node's keyword lookup at compile time, against a walk of 171
//   keywords compared without regard to case;
// - compiling a script of 2,000 lines, and freeing what it made;
// - the tips manager's worst frame, with 1,000 tips offered of a table of
//   1,000: the walk of the table with the index of offered tips, against
//   the walk that looks each tip up in the list.
#include <benchmark/benchmark.h>

#include <algorithm>

#include <cstdio>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

#include "bench_main.h"
#include "play/script/es_state.h"
#include "play/script/script_commands.h"
#include "play/script/tips_a.h"
#include "game/tables/tips_res.h"

namespace {

constexpr int kScripts = 100, kKeywords = 171, kLines = 2000;

// Finishes on the tenth poll after its start.
void bench_wait_start(ESFuncState& call, const ScriptOwner&) { call.set_int(10); }
bool bench_wait_poll(ESFuncState& call, const ScriptOwner&) {
  call.set_int(call.value().as_int() - 1);
  return call.value().as_int() <= 0;
}
const ScriptCommand kBenchRows[] = {{"bench_wait", bench_wait_start, bench_wait_poll}};

constexpr const char* kBenchScript =
    "\"bench\" {\n"
    "  INT count\n"
    "  INT total\n"
    "  INIT { count = 0 }\n"
    "  ID 1 {\n"
    "    total = ( count * 2 + 1 )\n"
    "    IF ( count < 1000 ) { count = ( count + 1 ) }\n"
    "    WAIT { FUNC ( \"bench_wait\" ) }\n"
    "    GOTO : 1\n"
    "  }\n"
    "}\n";

std::vector<std::unique_ptr<ScriptStatementCompile>> bench_roots;

void script_frames(benchmark::State& state) {
  ScriptOwner owner;
  owner.context = kScriptGame;
  for (auto _ : state)
    for (auto& root : bench_roots) benchmark::DoNotOptimize(root->execute(owner));
}

// The same logic by hand.
struct HandScript {
  int count = 0, total = 0, left = 0;
  bool init_done = false, waiting = false;
  void frame() {
    if (!init_done) {
      count = 0;
      init_done = true;
    }
    for (;;) {
      if (!waiting) {
        total = count * 2 + 1;
        if (count < 1000) ++count;
        left = 10;
        waiting = true;
      }
      if (--left > 0) return;
      waiting = false;  // the GOTO: round again at once
    }
  }
};
std::vector<HandScript> hand_scripts(kScripts);

void hand_frames(benchmark::State& state) {
  for (auto _ : state)
    for (HandScript& s : hand_scripts) {
      s.frame();
      benchmark::DoNotOptimize(s.total);
    }
}

std::vector<std::string> keyword_names;
std::vector<ScriptCommand> keyword_rows;

void lookup_table(benchmark::State& state) {
  KeywordTable table(keyword_rows);
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(table.find(keyword_names[(i += 37) % kKeywords].c_str()));
}

void lookup_walk(benchmark::State& state) {
  size_t i = 0;
  for (auto _ : state) {
    const char* name = keyword_names[(i += 37) % kKeywords].c_str();
    const ScriptCommand* found = nullptr;
    for (const ScriptCommand& row : keyword_rows)
      if (strcasecmp(row.keyword, name) == 0) {
        found = &row;
        break;
      }
    benchmark::DoNotOptimize(found);
  }
}

std::string long_script;

// The compile alone: the tree it made is freed outside the timing, as a
// script is freed long after it was compiled; the freeing is timed on its
// own below.
void compile_long(benchmark::State& state) {
  for (auto _ : state) {
    auto root = std::make_unique<ScriptStatementCompile>();
    benchmark::DoNotOptimize(root->compile(long_script.c_str(), false));
    state.PauseTiming();
    root.reset();
    state.ResumeTiming();
  }
}

void release_long(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto root = std::make_unique<ScriptStatementCompile>();
    benchmark::DoNotOptimize(root->compile(long_script.c_str(), false));
    state.ResumeTiming();
    root.reset();
  }
}

constexpr int kTips = 1000;
std::vector<Tip> bench_tip_table;
TipsA bench_tips;

void tips_offer_index(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(bench_tips.next_tip(bench_tip_table.data(), kTips, 3));
}

void tips_offer_walk(benchmark::State& state) {
  for (auto _ : state) {
    i32 found = 0;
    for (i32 id = 1; id <= kTips && !found; ++id)
      if (!bench_tips.find(id) && bench_tip_table[size_t(id - 1)].text[0]) found = id;
    benchmark::DoNotOptimize(found);
  }
}

void script_bench_setup() {
  bench_tip_table.assign(kTips, Tip{});
  for (int i = 0; i < kTips; ++i) {
    bench_tip_table[size_t(i)].number = i16(i % 5);
    std::snprintf(bench_tip_table[size_t(i)].text, sizeof bench_tip_table[size_t(i)].text, "tip %d", i);
    bench_tips.add_at(i + 1, u32(i));
  }
  keyword_table(CallKind::func).set_rows(kBenchRows);
  i32 compiled = 0;
  for (int i = 0; i < kScripts; ++i) {
    auto root = std::make_unique<ScriptStatementCompile>();
    if (root->compile(kBenchScript, false))
      ++compiled;
    else
      std::printf("%s\n", root->get_message().c_str());
    bench_roots.push_back(std::move(root));
  }
  kvbench::expect_setup("the event scripts compiled", compiled, kScripts);
  // Frames at different points of their waits, as scripts started apart are.
  ScriptOwner owner;
  for (int i = 0; i < kScripts; ++i)
    for (int f = 0; f < i % 10; ++f) {
      bench_roots[size_t(i)]->execute(owner);
      hand_scripts[size_t(i)].frame();
    }
  for (int i = 0; i < kKeywords; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, "%s_command_%03d", i % 2 ? "Set" : "get", i);
    keyword_names.push_back(name);
  }
  for (const std::string& n : keyword_names) keyword_rows.push_back({n.c_str(), bench_wait_start, command_done});
  long_script = "\"long\" {\n INT a\n FLOAT b\n STRING c\n";
  for (int line = 4; line < kLines - 1; ++line) {
    switch (line % 5) {
      case 0:
        long_script += "  a = ( a + 1 * 2 )\n";
        break;
      case 1:
        long_script += "  IF ( a > 3 && b < 2.5 ) { c = \"text\" }\n";
        break;
      case 2:
        long_script += "  ID " + std::to_string(line) + " { FUNC ( \"bench_wait\" , a , b , c ) }\n";
        break;
      case 3:
        long_script += "  WAIT { FUNC ( \"get_command_010\" , XYZ ( 1 , 2 , 3 ) ) }\n";
        break;
      default:
        long_script += "  DIALOG ( \"add_dialog\" , 0 , \"A line of dialogue\" ) // a comment\n";
        break;
    }
  }
  long_script += "}\n";
  // A compile that stopped at a fault would time part of the script.
  ScriptStatementCompile whole;
  const bool long_ok = whole.compile(long_script.c_str(), false);
  if (!long_ok) std::printf("%s\n", whole.get_message().c_str());
  kvbench::expect_setup("the long script's lines compiled",
                        long_ok ? double(std::count(long_script.begin(), long_script.end(), '\n')) : 0, kLines);
}

}  // namespace

int main(int argc, char** argv) {
  install_seams();
  benchmark::AddCustomContext("measures",
                              "one frame of 100 event scripts against a hand-written state machine; the keyword "
                              "lookup against a walk of 171 keywords; compiling 2,000 lines and freeing them; the "
                              "tips' offer over 1,000 offered tips "
                              "with its index against looking each up");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  script_bench_setup();
  benchmark::RegisterBenchmark("script_frame_100", script_frames);
  benchmark::RegisterBenchmark("hand_frame_100", hand_frames);
  benchmark::RegisterBenchmark("lookup_table", lookup_table);
  benchmark::RegisterBenchmark("lookup_walk_171", lookup_walk);
  benchmark::RegisterBenchmark("compile_2000_lines", compile_long)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("release_2000_lines", release_long)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("tips_offer_1000", tips_offer_index);
  benchmark::RegisterBenchmark("tips_offer_walk_1000", tips_offer_walk);
  kvbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf(
      "\nRatios (aims: 100 scripts under 0.1 ms a frame, 2,000 lines under 5 ms, the tips' frame under 0.05 "
      "ms):\n");
  reporter.print_ratio("scripts / hand-written state machine", "script_frame_100", "hand_frame_100");
  reporter.print_ratio("keyword table / walk of 171", "lookup_table", "lookup_walk_171", 2);
  reporter.print_ratio("tips' offer with the index / with find", "tips_offer_1000", "tips_offer_walk_1000", 4);
  // The aims on CPU time: on a shared machine the wall clock counts the
  // time other programs ran.
  const auto aim = [&](const char* what, const char* run, double scale, double under, const char* unit) {
    const double cpu = reporter.cpu_times[run] * scale;
    if (cpu > 0)
      std::printf("  %-48s %10.4f %s CPU (aim under %g): %s\n", what, cpu, unit, under, cpu < under ? "met" : "missed");
  };
  aim("one frame of 100 scripts", "script_frame_100", 1e-6, 0.1, "ms");
  aim("compiling 2,000 lines", "compile_2000_lines", 1, 5, "ms");
  aim("the tips' offer", "tips_offer_1000", 1e-6, 0.05, "ms");
  benchmark::Shutdown();
  bench_roots.clear();
  bench_tips.clear();
  return kvbench::exit_status();
}
