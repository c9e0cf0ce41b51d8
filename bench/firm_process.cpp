// The restaurants' per-frame processing: one city of 200 open player
// restaurants in the two-storey demo building, each furnished with tables,
// chairs and decorations, 100 customer units whose own tick does a fixed
// trivial amount and 20 open food orders, one of them shown inside.
// - one FirmArray::process call (50 restaurants in rotation and the shown
//   one) against a plain loop calling Firm::process on the same restaurants
//   from a vector of pointers, in one FirmStepBatch as the array steps them;
// - the shown restaurant alone, every unit run each call;
// - the worst case, with the demand and appeal steps due at every call.
// Times are also given as fractions of the 2 ms frame of the 500 Hz loop.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_main.h"
#include "core/game_set.h"
#include "headless_screen.h"
#include "core/view_focus.h"
#include "game/game_clock.h"
#include "game/tables/game_play_res.h"
#include "gfx/model_dir.h"
#include "gfx/tex_dir.h"
#include "lib/content_build.h"
#include "lib/scene_map_source.h"
#include "support/data_tables.h"
#include "support/demo_restaurant_data.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/city_types.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/firm_array.h"
#include "world/firm/firm_const.h"
#include "path/storey_grid.h"
#include "world/firm/floor.h"
#include "world/firm/group.h"
#include "world/firm/item.h"
#include "world/food/food_menu.h"
#include "world/food/food_order.h"
#include "world/food/recipe_array.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_customer.h"

namespace fs = std::filesystem;

namespace {

constexpr i32 kFirms = 200, kCustomers = 100, kOrders = 20, kBatch = 50;
constexpr i32 kCityTiles = 64, kSpacing = 4;
constexpr double kFrameNs = 2e6;  // the 500 Hz loop's frame
constexpr u16 kDemoHall = 17;     // the two-storey demo building, 3 x 3

// Customers in the middle of their meal, so their orders stay open, whose
// own tick does a fixed, trivial amount and who choose no task.
u32 sink = 0;
class BenchCustomer final : public UnitCustomer {
 public:
  BenchCustomer() { head.meal_status = kEating; }
  void process_class() override { sink = sink * 31 + u32(f.record_no); }
  void choose_task() override {}
  void post_process() override {}
};

std::vector<Firm*> firms;
Firm* shown = nullptr;
fs::path work_dir;

void load_tables() {
  kvbench::load_demo_tables();
  firm_array.init();
}

// Items on the open cells of a storey, one cell apart: dining tables and
// chairs, then plants and speakers.
void furnish(Floor& floor) {
  const i16 chair = item_res.search_item("CHAIR1"), table = item_res.search_item("TABLE1");
  const i16 plant = item_res.search_item("PLANT1"), speaker = item_res.search_item("SPEAKER1");
  i32 placed = 0;
  for (i32 y = 2; y + 1 < floor.height(); y += 2)
    for (i32 x = 2; x + 1 < floor.width(); x += 2) {
      if (floor.cell_code(x, y) != StoreyGrid::CellCode::OPEN) continue;
      const i32 n = placed++;
      const i16 id = n % 10 < 6 ? chair : n % 10 < 8 ? table : n % 10 == 8 ? plant : speaker;
      if (id > 0) floor.create_item(id, 0, i16(x), i16(y), false, true);
    }
}

u32 first_dining_chair(const Firm& f) {
  for (i32 s = 1; s <= f.get_floor_count(); ++s)
    if (const Floor* floor = f.get_floor(s))
      for (i32 i = 1; i <= floor->item_count(); ++i)
        if (Item* item = floor->get_item2(i); item && item->as_dining_chair()) return u32(floor->get_item2_recno(i));
  return 0;
}

void build_city() {
  game_clock.minute = 12 * 60;
  const u16 city = u16(city_array.add(kCityTiles, kCityTiles, 1));
  group_array.add_group(1, "Harbour Foods", "HF", ColorRGBA(0, 128, 255, 255));
  const u16 recipe = u16(recipe_array.add(u16(recipe_res.search("STEAK1")), true, 0));
  for (i32 i = 0; i < kFirms; ++i) {
    const i32 tx = 2 + (i % 15) * kSpacing, ty = 2 + (i / 15) * kSpacing;
    const Vector3 pos{float(tx * kTileSize + 128), float(ty * kTileSize + 128), 0};
    const i32 r = occupier_array.add_firm(city, pos, 0, kDemoHall, 2, 2, 1, 1, 0, 1, "Copper Pot", 0, 0, 0);
    Firm* f = r ? occupier_array[r]->as_firm() : nullptr;
    if (!f) continue;
    for (i32 s = 1; s <= f->get_floor_count(); ++s)
      if (Floor* floor = f->get_floor(s)) furnish(*floor);
    f->calc_environment_rating();
    FoodMenu* menu = food_menu_array[f->food_menu_recno];
    if (menu && recipe) menu->add_dish(recipe, 12, 1, 0, 0);
    for (i32 c = 0; c < kCustomers; ++c) f->add_unit(u16(unit_array.add(kUnitCustomer)));
    const u32 place = first_dining_chair(*f);
    for (i32 o = 0; o < kOrders && menu && menu->dish_count(); ++o) {
      FoodOrder order;
      order.firm = f->record_no;
      order.dish = menu->get_dish(1);
      order.recipe = recipe;
      order.customer = f->get_unit(o + 1);
      order.dining_place = place;
      f->add_food_order(order);
    }
    // In business: the panel's start, then its hours admit guests.
    f->in_business = 1;
    f->process_open_hours();
    f->overall_rating = 60;
    firms.push_back(f);
  }
  if (firms.empty()) std::abort();
  shown = firms[firms.size() / 2];
  shown->set_interior_viewed(1);
  ViewFocus focus;
  focus.view_mode = ViewFocus::kCityView;
  focus.city = city;
  focus.restaurant = shown->record_no;
  set_view_focus(focus);
}

// Real times by the registered name, without the min_time suffix.
class RunTimes : public kvbench::RatioReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    RatioReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration) times[r.run_name.function_name] = r.GetAdjustedRealTime();
  }
};

i32 plain_cursor = 0;

void firm_array_call(benchmark::State& state) {
  for (auto _ : state) firm_array.process();
  state.counters["restaurants"] = double(std::min<size_t>(kBatch, firms.size()) + 1);
}

// The same rotation of 50 and the shown restaurant, from a vector, as one
// batch of steps like the array's.
void plain_loop(benchmark::State& state) {
  const i32 n = i32(firms.size());
  for (auto _ : state) {
    FirmStepBatch batch;
    bool shown_done = false;
    for (i32 k = 0; k < kBatch && k < n; ++k) {
      Firm* f = firms[size_t(plain_cursor)];
      f->process();
      shown_done |= f == shown;
      plain_cursor = (plain_cursor + 1) % n;
    }
    if (!shown_done) shown->process();
  }
}

void shown_alone(benchmark::State& state) {
  for (auto _ : state) shown->process();
}

// The demand and appeal steps due at every call: PRODEMIN 0, CAUPINT 0,
// and the clock a little on each time, since the appeal waits for more
// than CAUPINT minutes.
void worst_case(benchmark::State& state) {
  const FirmConst saved = firm_const;
  firm_const.prodemin = 0, firm_const.caupint = 0;
  for (auto _ : state) {
    game_clock.minute += 0.001f;
    firm_array.process();
  }
  firm_const = saved;
}

}  // namespace

int main(int argc, char** argv) {
  install_seams();
  benchmark::AddCustomContext("measures",
                              "FirmArray::process over 200 furnished restaurants against a plain loop; the shown "
                              "restaurant alone; demand and appeal due every call");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  work_dir = kvbench::enter_demo_work_dir("kv-firm-bench", kCityTiles);
  load_tables();
  register_unit_class(kUnitCustomer, [] { return static_cast<Unit*>(new BenchCustomer); });
  build_city();
  std::printf("firm process: %zu restaurants of %d storeys, %d customers and %d orders each\n", firms.size(),
              shown->get_floor_count(), kCustomers, shown->get_food_order_count());
  kvbench::expect_setup("the restaurants", double(firms.size()), kFirms);
  kvbench::expect_setup("the shown restaurant's orders", shown->get_food_order_count(), kOrders);
  const double seconds = kvbench::min_time(0.5);
  const std::string min_time = std::to_string(seconds) + "s";
  benchmark::RegisterBenchmark("firm_array_process", firm_array_call)->MinTime(seconds);
  benchmark::RegisterBenchmark("plain_loop", plain_loop)->MinTime(seconds);
  benchmark::RegisterBenchmark("shown_restaurant_alone", shown_alone)->MinTime(seconds);
  benchmark::RegisterBenchmark("demand_and_appeal_every_call", worst_case)->MinTime(seconds);
  RunTimes reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nRatios and shares of the 2 ms frame:\n");
  reporter.print_ratio("FirmArray::process / plain loop", "firm_array_process", "plain_loop", 3);
  const double call = reporter.times["firm_array_process"];
  const double per = call / double(std::min<size_t>(kBatch, firms.size()) + 1);
  auto share = [](const char* what, double ns) {
    if (ns > 0) std::printf("  %-48s %10.0f ns = %.4f of a frame\n", what, ns, ns / kFrameNs);
  };
  const i32 open = i32(std::count_if(firms.begin(), firms.end(), [](Firm* f) { return f->is_open(); }));
  std::printf("  open restaurants: %d of %zu\n", open, firms.size());
  kvbench::expect_setup("the open restaurants", open, kFirms);
  share("one FirmArray::process call", call);
  share("per processed restaurant", per);
  share("shown restaurant alone", reporter.times["shown_restaurant_alone"]);
  share("demand and appeal due every call", reporter.times["demand_and_appeal_every_call"]);
  benchmark::Shutdown();
  // Everything that holds models goes before the device.
  firm_array.deinit();
  occupier_array.deinit();
  city_array.deinit();
  food_order_array.deinit();
  food_menu_array.deinit();
  recipe_array.deinit();
  group_array.deinit();
  kvtest::release_data_tables();
  model_dir.deinit();
  texture_manager.deinit();
  tex_dir.deinit();
  unit_array.clear();
  std::error_code ec;
  fs::remove_all(work_dir, ec);
  return kvbench::exit_status();
}
