// Customer opinions over the demo catalogue, for 100 customers of one
// furnished restaurant in the two-storey demo building (dining tables,
// chairs, plants and speakers, a menu of the demo's dishes):
// - OpinionArray::form_opinion for every opinion id the game forms, per call
//   and per opinion recorded;
// - OpinionCond::evaluate of every variant's condition, against the plain
//   alternative of reading the same variables (every variable operand of
//   every condition, through OpinionCond::variable) without the value stack
//   and the operators: the ratio is the interpreter's cost on top of the
//   variables that any evaluation of these conditions must read.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench_main.h"
#include "core/misc.h"
#include "game/game_clock.h"
#include "game/tables/opinion_res.h"
#include "gfx/model_dir.h"
#include "gfx/tex_dir.h"
#include "gfx/texture_manager.h"
#include "path/storey_grid.h"
#include "support/data_tables.h"
#include "support/demo_restaurant_data.h"
#include "world/city/city_array.h"
#include "world/city/city_types.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/firm_array.h"
#include "world/firm/floor.h"
#include "world/firm/group.h"
#include "world/food/food_menu.h"
#include "world/food/recipe_array.h"
#include "world/staff/opinion_array.h"
#include "world/staff/opinion_cond.h"
#include "world/traffic/visitor.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_customer.h"
#include "world/unit/unit_look.h"

namespace fs = std::filesystem;

namespace {

// Builds one small world, then times three benchmark bodies over it. main loads the demo tables,
// furnishes and staffs the firm with customers, registers the bodies, and reads the times back by
// name from the reporter to print ratios. Loading must precede building, because the furniture and
// the menu are found by searching the loaded tables. The bodies share the customers and conditions
// lists, which hold pointers into the unit and opinion tables, so those tables must stay untouched
// until the runs are over.
constexpr i32 kCustomers = 100, kCityTiles = 16;
constexpr u16 kDemoHall = 17;  // the two-storey demo building
// The ids the customers' tasks, the captain, the waiter and the
// receptionist form.
constexpr i16 kFormedIds[] = {8,  9,  10, 11, 15, 16, 17, 18, 24, 26, 30, 32, 33, 35,
                              36, 37, 38, 40, 41, 42, 43, 44, 45, 49, 50, 52, 53};

fs::path opinion_bench_dir;
Firm* firm = nullptr;
std::vector<UnitCustomer*> customers;
// Pointers to the catalogue's own entries, not copies: they dangle once opinion_res is
// deinitialised.
std::vector<const SubOpinionInfo*> conditions;

// Flattens the catalogue into one list, so the timed loops need no lookup by opinion. Opinion ids
// and sub-opinion numbers both start at 1.
void opinion_bench_load() {
  kvbench::load_demo_tables();
  opinion_res.init();
  for (i16 id = 1; id <= opinion_res.count; ++id)
    for (i8 s = 1; s <= opinion_res[id].sub_count; ++s) conditions.push_back(&opinion_res[id].sub_opinion(s));
}

// Every fourth open cell of each storey: chairs, tables, plants, speakers.
void opinion_bench_furnish(Floor& floor) {
  // CHAIR1 stands twice, so two of every five placements are chairs.
  const i16 kinds[] = {item_res.search_item("CHAIR1"), item_res.search_item("CHAIR1"), item_res.search_item("TABLE1"),
                       item_res.search_item("PLANT1"), item_res.search_item("SPEAKER1")};
  // Counts open cells visited, not items made: a kind the tables lack leaves its cell empty and
  // the pattern of the others stays put.
  i32 placed = 0;
  // Steps of 2 both ways keep a free lane between items, and the last row and column stay empty: a
  // width of 10 gives x = 2, 4, 6, 8.
  for (i32 y = 2; y + 1 < floor.height(); y += 2)
    for (i32 x = 2; x + 1 < floor.width(); x += 2)
      if (floor.cell_code(x, y) == StoreyGrid::CellCode::OPEN)
        if (const i16 id = kinds[placed++ % 5]; id > 0) floor.create_item(id, 0, i16(x), i16(y), false, true);
}

void opinion_bench_build() {
  // 780 minutes, set first because the customers' stamps below are counted back from it.
  game_clock.minute = 13 * 60;
  const u16 city = u16(city_array.add(kCityTiles, kCityTiles, 1));
  group_array.add_group(1, "Harbour Foods", "HF", ColorRGBA(0, 128, 255, 255));
  const Vector3 pos{float(4 * kTileSize + 128), float(4 * kTileSize + 128), 0};
  const i32 r = occupier_array.add_firm(city, pos, 0, kDemoHall, 2, 2, 1, 1, 0, 1, "Copper Pot", 0, 0, 0);
  firm = r ? occupier_array[r]->as_firm() : nullptr;
  // Everything after this dereferences the firm, so there is nothing to measure without it.
  if (!firm) std::abort();
  for (i32 s = 1; s <= firm->get_floor_count(); ++s)
    if (Floor* floor = firm->get_floor(s)) opinion_bench_furnish(*floor);
  firm->calc_environment_rating();
  FoodMenu* menu = food_menu_array[firm->food_menu_recno];
  // A code the catalogue lacks is skipped, so the menu may hold fewer than six dishes.
  for (const char* code : {"BRUSCH1", "SOUP1", "STEAK1", "FISH1", "TART1", "MOUSSE1"})
    if (const i32 id = recipe_res.search(code); id > 0 && menu)
      menu->add_dish(u16(recipe_array.add(u16(id), true, 0)), 12, 1, 0, 0);
  firm->in_business = 1;
  firm->process_open_hours();
  // Written after the opening-hours step, so the customers start from a fixed rating.
  firm->overall_rating = 60;

  register_customer_class();
  Floor& ground = *firm->get_floor(1);
  for (i32 k = 0; k < kCustomers; ++k) {
    const u32 visitor = visitor_array.add(city);
    Visitor& v = *visitor_array[i32(visitor)];
    v.f.gender = u8(1 + k % 2);
    v.f.quality_expectation = i8(misc.random(101));
    v.f.budget_level = i16(50 + misc.random(200));
    const i32 recno = unit_array.add(kUnitCustomer);
    UnitCustomer& c = *unit_array[recno]->as_customer();
    const UnitLook look;
    // Ten to a row from cell (2, 2): customer 37 stands at (9, 5).
    c.init(kUnitCustomer, ground.floor_recno, 2 + k % 10, 2 + k / 10, look, 0, visitor);
    ground.add_unit(u16(recno), true);
    // Two rated dishes and a drink, the second dish being eaten.
    c.tail.course_count = 3;
    // Ratings vary with k so that conditions meet different values: customer 75 rates the dishes
    // 65 and 25. The drink's -1 leaves it unrated.
    c.course(1) = Course{0, 4, 12, 0, Course::kEaten, i8(40 + k % 50)};
    c.course(2) = Course{0, 3, 8, 0, Course::kOrdered, i8(20 + k % 70)};
    c.course(3) = Course{1, 16, 3, 0, Course::kEaten, -1};
    // Minutes back from the clock: customer 35 sat down at 745 and ordered at 775.
    c.head.stamps[UnitCustomer::kSeated] = game_clock.minute - float(k % 40);
    c.head.stamps[UnitCustomer::kOrderPlaced] = game_clock.minute - float(k % 30);
    c.tail.bill = float(10 + k);
    customers.push_back(&c);
  }
}

// Totals over every run of form_opinions, including the trial runs that Google Benchmark makes to
// choose its iteration count; main uses only their proportion.
size_t formed = 0, attempts = 0;

// Real times by the registered name, without the min_time suffix.
class OpinionTimes : public kvbench::RatioReporter {
 public:
  // Aggregate rows are skipped, and a repeated name keeps its last time. Times are per iteration,
  // in nanoseconds by default, as main's conversions expect.
  void ReportRuns(const std::vector<Run>& runs) override {
    RatioReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration) by_name[r.run_name.function_name] = r.GetAdjustedRealTime();
  }
  std::map<std::string, double> by_name;
};

// One iteration is one customer asked for all 27 ids, so main divides its time by 27 to get a
// call. Customers are taken in turn, wrapping after the last.
void form_opinions(benchmark::State& state) {
  size_t k = 0;
  for (auto _ : state) {
    UnitCustomer& c = *customers[k++ % customers.size()];
    for (i16 id : kFormedIds) {
      formed += opinion_array.form_opinion(id, c) != 0;
      ++attempts;
    }
  }
  state.counters["calls"] = double(std::size(kFormedIds));
}

// The results are summed and handed to DoNotOptimize, or the compiler could drop the evaluations.
void interpreter(benchmark::State& state) {
  size_t k = 0, held = 0;
  for (auto _ : state) {
    const UnitCustomer& c = *customers[k++ % customers.size()];
    for (const SubOpinionInfo* sub : conditions) held += OpinionCond::evaluate(*sub, c);
  }
  benchmark::DoNotOptimize(held);
  state.counters["conditions"] = double(conditions.size());
}

// Walks customers and conditions in the same order as interpreter, so the two times differ by the
// evaluation alone. Operators are passed over, and a number operand adds its stored value without
// a call.
void variables_only(benchmark::State& state) {
  size_t k = 0;
  float sum = 0;
  for (auto _ : state) {
    const UnitCustomer& c = *customers[k++ % customers.size()];
    for (const SubOpinionInfo* sub : conditions)
      for (i8 i = 0; i < sub->cond_count; ++i) {
        const CondItem& item = sub->cond[i];
        if (item.is_operand())
          sum += item.code() == CondItem::kNumber ? item.value : OpinionCond::variable(item.code(), c);
      }
  }
  benchmark::DoNotOptimize(sum);
}

}  // namespace

int main(int argc, char** argv) {
  install_seams();
  benchmark::AddCustomContext("measures",
                              "form_opinion over the demo catalogue for customers of a furnished demo restaurant; "
                              "the condition interpreter against reading the same variables alone");
  benchmark::Initialize(&argc, argv);
  // Returns before the work directory is made, so a mistyped flag leaves nothing to remove.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  opinion_bench_dir = kvbench::enter_demo_work_dir("kv-opinion-bench", kCityTiles);
  opinion_bench_load();
  opinion_bench_build();
  std::printf("opinions: %d catalogue opinions, %zu conditions, %zu customers on %d storeys\n", opinion_res.count,
              conditions.size(), customers.size(), firm->get_floor_count());
  const double seconds = kvbench::min_time(0.5);
  benchmark::RegisterBenchmark("form_opinion_all_ids", form_opinions)->MinTime(seconds);
  benchmark::RegisterBenchmark("interpreter", interpreter)->MinTime(seconds);
  benchmark::RegisterBenchmark("variables_only", variables_only)->MinTime(seconds);
  OpinionTimes reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The names must match those registered above. One left out by a benchmark filter reads as 0,
  // and the ratio is then not printed.
  const double interpreted = reporter.by_name["interpreter"], plain = reporter.by_name["variables_only"];
  std::printf("\nRatios (aim: the interpreter at most 2x the variables alone):\n");
  if (interpreted > 0 && plain > 0)
    std::printf("  interpreter / variables alone: %.0f ns / %.0f ns = %.2f\n", interpreted, plain, interpreted / plain);
  const double per_call = reporter.by_name["form_opinion_all_ids"] / double(std::size(kFormedIds));
  std::printf("  form_opinion: %.3f us per call; %zu of %zu calls recorded an opinion\n", per_call / 1000, formed,
              attempts);
  // Spreads the cost of calls that recorded nothing over those that did: at 0.5 us per call with 9
  // of 27 recorded, 1.5 us each. The test avoids dividing by zero.
  if (formed) std::printf("  %.3f us per recorded opinion\n", per_call / 1000 * double(attempts) / double(formed));
  benchmark::Shutdown();
  opinion_array.deinit();
  unit_array.clear();
  firm_array.deinit();
  occupier_array.deinit();
  city_array.deinit();
  visitor_array.deinit();
  food_menu_array.deinit();
  recipe_array.deinit();
  group_array.deinit();
  opinion_res.deinit();
  kvtest::release_data_tables();
  model_dir.deinit();
  texture_manager.deinit();
  tex_dir.deinit();
  std::error_code ec;
  // The error_code overload does not throw, so a directory that cannot be removed does not fail
  // the benchmark.
  fs::remove_all(opinion_bench_dir, ec);
  return 0;
}
