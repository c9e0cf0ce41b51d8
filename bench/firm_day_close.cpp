// The midnight closing of a city of 200 player restaurants (one franchise
// of ten, the player company; 100 served orders and 20 staff each, five of
// them chefs): the restaurants', the franchises' and the company's day
// hooks together, as CPU time per closing, for a one-day step and for a
// three-day step that settles the day's orders twice more; against a plain
// loop that books the same amounts into the same arrays and deletes the
// same orders. Two- and nine-day steps show what each settled day costs as
// the span grows.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_main.h"
#include "core/misc.h"
#include "game/tables/beverage_res.h"
#include "game/tables/game_play_res.h"
#include "game/tables/ingred_res.h"
#include "game/tables/recipe_res.h"
#include "support/city_tables.h"
#include "world/city/city_array.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/firm_array.h"
#include "world/firm/firm_const.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/franchise.h"
#include "world/firm/group.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/food/food_menu.h"
#include "world/food/food_order.h"
#include "world/food/recipe_array.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"

namespace {

constexpr i32 kStaffEach = 20, kChefsEach = 5, kOrdersEach = 100, kChainSize = 10;

i32 firm_total() { return kvbench::smoke() ? 20 : 200; }

std::vector<Firm*> firms;
std::vector<u16> floors;  // each restaurant's storey
std::vector<StaffRoster> rosters;

// Staff unit u of restaurant i is number i x 20 + u + 1; the first five
// of each are its chefs. All stand on its storey, on its staff list, where
// a cook's learning looks for a colleague to teach it.
void add_staff_units(u16 storey) {
  for (i32 u = 0; u < kStaffEach; ++u) {
    const i32 record = unit_array.add(u < kChefsEach ? kUnitChef : kUnitServer);
    unit_array[record]->f.floor = storey;
    floor_array[storey]->add_unit(u16(record), true);
  }
}

void build_city() {
  kvbench::open_city_tables();
  ingred_res.init();
  recipe_res.init();
  beverage_res.init();
  // The demo data's constants, as the game loads them.
  game_play_res.load(GamePlayRes::kFile, false);
  FirmArray::load_constants();
  register_chef_class();
  register_unit_class(kUnitServer, [] { return new Unit; });
  city_array.add(64, 64, 1);
  group_array.add_group(1, "Harbour Foods", "HF", ColorRGBA(0, 128, 255, 255));
  firm_array.init();
  const u16 steak = u16(recipe_res.search("STEAK1")), soup = u16(recipe_res.search("SOUP1"));
  const u16 beer = u16(beverage_res.search("BEER")), tea = u16(beverage_res.search("TEA"));
  for (i32 i = 0; i < firm_total(); ++i) {
    auto* f = new Firm;
    const u16 record = u16(occupier_array.file_firm(f, 1));
    firm_array.add(record);
    f->group_recno = 1;
    f->cuisine_class = 1;
    f->set_advertising_budget(30);
    f->set_training_budget(40);
    const u16 storey = floor_array.add_new();
    floor_array[storey]->owner_recno = record;
    f->storey_list.add(&storey);
    floors.push_back(storey);
    add_staff_units(storey);
    f->food_menu_recno = u16(food_menu_array.add(record, 0));
    FoodMenu& menu = *food_menu_array[f->food_menu_recno];
    for (i32 d = 0; d < 8; ++d) menu.add_dish(u16(recipe_array.add(d % 2 ? soup : steak, true, 0)), 8 + d, 1, 0, 0);
    menu.add_beverage(beer, 2.5f);
    menu.add_beverage(tea, 3);
    firms.push_back(f);
  }
  const i32 chain = franchise_array.add(u16(firms[0]->record_no), 1);
  for (i32 i = 1; i < kChainSize; ++i) firms[size_t(i)]->set_franchise(u16(chain));
  rosters.resize(firms.size());
}

// The day before midnight: every restaurant's served orders and its staff's
// pending wages.
void fill_day() {
  for (size_t i = 0; i < firms.size(); ++i) {
    Firm& f = *firms[i];
    FoodMenu& menu = *food_menu_array[f.food_menu_recno];
    for (i32 n = 0; n < kOrdersEach; ++n) {
      FoodOrder order;
      order.chef = u16(i32(i) * kStaffEach + n % kChefsEach + 1);
      if (n % 5 == 4) {
        order.beverage = menu.get_beverage(1 + n % 2);
        order.beverage_id = order.beverage->id;
        order.price = order.beverage->price();
      } else {
        order.dish = menu.get_dish(1 + n % menu.dish_count());
        order.recipe = order.dish->recipe;
        order.price = order.dish->price();
      }
      f.add_done_order(order);
    }
    StaffRoster& staff = rosters[i];
    staff.assign(kStaffEach, StaffEntry{});
    for (i32 u = 0; u < kStaffEach; ++u) {
      StaffEntry& e = staff[size_t(u)];
      e.unit = u16(i32(i) * kStaffEach + u + 1);
      e.chef = u < kChefsEach;
      e.type = e.chef ? kUnitChef : kUnitServer;
      e.pending_wage = 60;
      e.skill = 40;
    }
  }
}

// As FirmArray::next_day closes them (one count of the company's recipes
// for the whole closing), with the bench's own staff rosters.
void close_all(i32 days) {
  const RecipeArray::KindCountScope counted;
  for (size_t i = firms.size(); i-- > 0;) firms[i]->close_day(days, rosters[i]);
  franchise_array.next_day(days);
  group_array.next_day(i16(days));
}

void closing(benchmark::State& state, i32 days) {
  for (auto _ : state) {
    state.PauseTiming();
    fill_day();
    state.ResumeTiming();
    close_all(days);
  }
}

// Every restaurant's staff on its list, and a 3-day closing must settle
// every served order twice more, as recorded (its cook on the restaurant's
// storey, its dish on the menu): otherwise the figures would time skipped
// orders.
void check_setup() {
  i32 staffed = 0;
  for (const Firm* f : firms) staffed += f->unit_count();
  kvbench::expect_setup("staff on the restaurants' lists", staffed, double(firms.size()) * kStaffEach);
  fill_day();
  double want = 0, before = 0;
  for (Firm* f : firms) {
    for (i32 n = 1; n <= f->get_done_order_count(); ++n)
      want += 2 * double(food_order_array[f->get_done_order(n)]->price);
    before += double(f->month_totals[FIN_REVENUE]);
  }
  close_all(3);
  double after = 0;
  for (Firm* f : firms) after += double(f->month_totals[FIN_REVENUE]);
  kvbench::expect_setup("revenue settled by a 3-day closing, in cents", std::round((after - before) * 100),
                        std::round(want * 100), 0.999);
}

// The same amounts booked straight into the same arrays.
template <class Books>
void book(Books& b, i16 category, float amount) {
  b.month_totals[category] += amount;
  b.year_totals[category] += amount;
  b.category_history[category][kThisMonth] += amount;
}

void plain(benchmark::State& state, i32 days) {
  Group& company = *group_array[1];
  for (auto _ : state) {
    state.PauseTiming();
    fill_day();
    state.ResumeTiming();
    for (size_t i = firms.size(); i-- > 0;) {
      Firm& f = *firms[i];
      Franchise* chain = f.franchise();
      auto all = [&](i16 category, float amount) {
        book(f, category, amount);
        book(company, category, amount);
        if (chain) book(*chain, category, amount);
      };
      for (i32 d = 2; d <= days; ++d)
        for (i32 n = 1; n <= f.get_done_order_count(); ++n) {
          const FoodOrder& order = *food_order_array[f.get_done_order(n)];
          all(FIN_REVENUE, order.price);
          if (order.has_dish())
            all(FIN_FOOD_COST, recipe_array[order.recipe]->ingredient_cost());
          else
            all(FIN_DRINK_COST, beverage_res[order.beverage_id].cost);
        }
      for (StaffEntry& e : rosters[i]) all(FIN_WAGES, e.pending_wage), e.pending_wage = 0;
      all(FIN_TRAINING, f.get_training_budget());
      all(FIN_ADVERTISING, f.advertising_budget);
      all(FIN_MAINTENANCE, f.daily_maintenance());
      for (i32 n = f.get_done_order_count(); n >= 1; --n) f.del_done_order(n);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  install_seams();
  benchmark::AddCustomContext("measures",
                              "the midnight closing of 200 restaurants with their franchise and company, CPU time per "
                              "closing, against a plain loop booking the same amounts (ratios printed at the end)");
  build_city();
  check_setup();
  benchmark::RegisterBenchmark("close_day/1_day", closing, 1)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("close_day/plain_1_day", plain, 1)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("close_day/3_days", closing, 3)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("close_day/plain_3_days", plain, 3)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("close_day/2_days", closing, 2)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("close_day/9_days", closing, 9)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  kvbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* days : {"1_day", "3_days"}) {
    const double ours = reporter.cpu_times["close_day/" + std::string(days)];
    const double base = reporter.cpu_times["close_day/plain_" + std::string(days)];
    if (ours > 0 && base > 0)
      std::printf("  day closing of %zu restaurants, %s: %.3f ms CPU; plain loop %.3f ms, ratio %.2f\n", firms.size(),
                  days, ours, base, ours / base);
  }
  if (const double one = reporter.cpu_times["close_day/1_day"], three = reporter.cpu_times["close_day/3_days"];
      one > 0 && three > 0)
    std::printf("  a 3-day closing against a 1-day one: %.1fx (aim at most 3x)\n", three / one);
  // A 1-day closing settles no order (bill payment booked each once), a
  // 3-day one settles each twice more: the plain loop's own ratio shows how
  // much of the aim the bookings alone take.
  if (const double one = reporter.cpu_times["close_day/plain_1_day"],
      three = reporter.cpu_times["close_day/plain_3_days"];
      one > 0 && three > 0)
    std::printf("  the plain loop's 3-day booking against its 1-day one: %.1fx\n", three / one);
  // A step of d days settles d - 1 days of orders: what one settled day
  // costs, taken from steps of 2, 3 and 9 days, stays the same when nothing
  // grows with the span.
  if (const double one = reporter.cpu_times["close_day/1_day"], two = reporter.cpu_times["close_day/2_days"],
      three = reporter.cpu_times["close_day/3_days"], nine = reporter.cpu_times["close_day/9_days"];
      one > 0 && two > one && three > 0 && nine > 0)
    std::printf(
        "  each settled day: %.3f ms in a 2-day closing, %.3f in a 3-day one, %.3f in a 9-day one (%.2fx the "
        "2-day one's); the closing without settling %.3f ms\n",
        two - one, (three - one) / 2, (nine - one) / 8, (nine - one) / 8 / (two - one), one);
  unit_array.clear();
  for (i32 type : {kUnitChef, kUnitServer}) register_unit_class(type, nullptr);
  occupier_array.deinit();
  franchise_array.deinit();
  group_array.deinit();
  food_order_array.deinit();
  food_menu_array.deinit();
  recipe_array.deinit();
  benchmark::Shutdown();
  return kvbench::exit_status();
}
