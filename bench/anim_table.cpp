// What the animation tables cost per person and frame: the clip name of a
// person's order (AnimationRes::get_order_anim_name) beside indexing the
// people's name table directly, and stepping a customer-animation group
// through its commands' next numbers (CustAnimRes::get_command) beside
// walking a plain vector of the same commands. Ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench_main.h"
#include "game/tables/anim_order_names.h"
#include "game/tables/animation_res.h"
#include "game/tables/cust_anim_res.h"

namespace {

void order_name(benchmark::State& state) {
  i32 order = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(animation_res.get_order_anim_name(order, 10, nullptr, nullptr));
    order = order == 500 ? 0 : order + 1;
  }
}

void plain_order_name(benchmark::State& state) {
  i32 order = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(anim_order_names::kPerson[order]);
    order = order == 500 ? 0 : order + 1;
  }
}

// One group of 12 sequences, parsed as the game parses CANIM.RES.
void load_group() {
  if (cust_anim_res.group_count()) return;
  std::string text = "Group Walk\r\n{\r\n";
  for (int i = 0; i < 12; ++i) text += "Sequence\r\n{\r\nPERSON\r\n}\r\n";
  text += "}\r\n";
  cust_anim_res.parse(text.data(), u32(text.size()), 1);
}

void step_script(benchmark::State& state) {
  load_group();
  const CustAnimGroup* group = cust_anim_res.get_group(cust_anim_res.search("Walk"));
  i32 at = group->get_command(1)->index;
  for (auto _ : state) {
    const CustAnimCommand* c = cust_anim_res.get_command(at);
    benchmark::DoNotOptimize(c->get_arg(1)->sequence_data());
    at = c->next ? c->next : group->get_command(1)->index;
  }
}

void plain_step(benchmark::State& state) {
  struct Step {
    const char* clip;
    size_t next;
  };
  std::vector<Step> steps;
  for (size_t i = 0; i < 12; ++i) steps.push_back({"PERSON", i + 1 < 12 ? i + 1 : 0});
  size_t at = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(steps[at].clip);
    at = steps[at].next;
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::AddCustomContext("measures",
                              "the clip name of a person's order and a customer-animation group's step, each against a "
                              "plain table index or vector walk (ratios printed at the end)");
  benchmark::RegisterBenchmark("anim/order_name", order_name);
  benchmark::RegisterBenchmark("anim/plain_order_name", plain_order_name);
  benchmark::RegisterBenchmark("anim/step_script", step_script);
  benchmark::RegisterBenchmark("anim/plain_step", plain_step);
  benchmark::Initialize(&argc, argv);
  kvbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [&](const char* a, const char* b) {
    const double x = reporter.times[a], y = reporter.times[b];
    if (x > 0 && y > 0) std::printf("%s %.2f ns / %s %.2f ns = %.1f\n", a, x, b, y, x / y);
  };
  std::printf("\n");
  ratio("anim/order_name", "anim/plain_order_name");
  ratio("anim/step_script", "anim/plain_step");
  // The aim on CPU time: on a shared machine the wall clock counts the time
  // other programs ran.
  if (const double x = reporter.cpu_times["anim/order_name"], y = reporter.cpu_times["anim/plain_order_name"];
      x > 0 && y > 0)
    kvbench::report_aim("order name / plain table index, CPU", x / y, 4.9, true, 1);
  benchmark::Shutdown();
  cust_anim_res.deinit();
  return kvbench::exit_status();
}
