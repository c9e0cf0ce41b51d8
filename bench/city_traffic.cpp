// The city's street life on the synthetic road city: residential emitters
// along the straights, their residents leaving in parties of one to four
// to hold the pedestrian target, and cars driven to a target of their own.
// 100 test restaurants beside the straights take guests in for 30 game
// minutes in the whole-city runs at speed 1 and 8. Each frame runs
// VisitorArray::process, the restaurants' step, WalkerArray::process,
// CarArray::process and every crossing's phase step, at 60 frames a second.
// Measured: pedestrians alone and the whole city (one car to five
// pedestrians) at 100, 1,000 and 10,000 entities as CPU ms per simulated
// second and per entity, the spread from 100 to 10,000 against its aim of
// 1.5, the whole city at game speed 1 (the median of three runs) and 8
// against real time with the route requests per second and their share of
// the time, the worst frame, the first frames of a new game and the hour
// change that drops the target from 10,000 to 2,000 (aim under 50 ms each),
// and the restaurants' spawn searches against the plain search; the whole
// city against the same with the passes and walks as first written, and at
// the shell's 500 updates a second against 60 per game minute (aim within
// 2x), with the share of the cars' look-aheads whose last result held and
// both rates again with every look-ahead walked.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/sys.h"
#include "bench_main.h"
#include "core/misc.h"
#include "core/game_set.h"
#include "core/view_focus.h"
#include "game/game_clock.h"
#include "game/tables/car_res.h"
#include "game/tables/city_res.h"
#include "game/tables/game_play_res.h"
#include "game/tables/item_res.h"
#include "gfx/model_dir.h"
#include "lib/content_build.h"
#include "support/synthetic_city.h"
#include "world/traffic/spawn_search_plain.h"
#include "world/city/city.h"
#include "world/city/city_map.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_door.h"
#include "world/traffic/car.h"
#include "world/traffic/car_array.h"
#include "world/traffic/road_city.h"
#include "world/traffic/road_intersect.h"
#include "world/traffic/road_piece_array.h"
#include "world/traffic/visitor.h"
#include "world/traffic/walker.h"
#include "world/traffic/walker_emitter.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_customer.h"

namespace {

std::unique_ptr<kvbench::SyntheticCity> world;

double street_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// The busy and the quiet hour's weights, a fifth apart. With visitors
// generated every 4 game minutes, a busy hour gives the restaurants one
// visitor per interval (15 x 4 / 60).
constexpr i32 kBusy = 15, kQuiet = 3;
// PROSPEED 4: game minutes per game second.
constexpr double kGameMinutesPerSecond = 4;

// Hour weights: `busy` in every hour but 13, which has `quiet`.
std::string hour_tables(i32 busy, i32 quiet) {
  std::string text = "{GENERATE}\n[GVISMOD]1\n";
  for (i32 h = 0; h < 24; ++h)
    text += "[C" + std::string(h < 10 ? "0" : "") + std::to_string(h) + "00]" + std::to_string(h == 13 ? quiet : busy) +
            "\n";
  text += "{GENECAFE}\n";
  for (i32 h = 0; h < 24; ++h) text += "[C" + std::string(h < 10 ? "0" : "") + std::to_string(h) + "00]0\n";
  return text;
}

// The population that makes the city's pedestrian target `walkers` at
// weight kBusy and a POPRATIO of 1.
void aim_pedestrians(City& city, i32 walkers) {
  const double share = double(i8(city_res[i16(city.city_res_id)].walker_share));
  city.population = u32(std::lround(double(walkers) * 1e4 / (share * double(kBusy))));
}

void aim_cars(i32 cars) {
  for (float& share : car_array.tuning.hour_share) share = 1.0f;
  // The first shortage then is booked at once again, as in a new game.
  car_array.last_addition = 0;
  car_array.has_addition = false;
  car_array.pending = 0;
  // A car that finds no clear lane to respawn on is deleted; a car a frame
  // replaces it, so the fleet stays at the size measured.
  car_array.tuning.add_period = 0;
  ViewFocus f = view_focus();
  f.camera.dist = float(cars) * 100.0f;
  set_view_focus(f);
}

// ---- test restaurants ----

// Each restaurant's daily demand: at one visitor per interval in a busy
// hour (of 348 over the day) it sends a party of up to four, at most one,
// every 4 game minutes; its guests take up to half a game minute to walk up
// to 1,200 units to the door.
constexpr i32 kDemand = 2000;
// Game seconds of warming up, so that the first guests have arrived and
// stayed their time.
constexpr i32 kRestaurantWarmSeconds = 45;

// Game minutes a customer stays inside.
constexpr float kStayMinutes = 30;
// The side of the test restaurants' ground storey in cells.
constexpr i16 kStoreyCells = 24;

struct TestRestaurant {
  u16 record = 0;
};
std::vector<TestRestaurant> restaurants;

Floor& ground_of(const TestRestaurant& r) { return *restaurant_of(r.record)->get_floor(1); }

// Restaurants beside every `step`-th straight, their doors on the side of a
// walker node; open all day and admitting, with `demand` each.
void add_restaurants(City& city, i32 count, i32 demand) {
  const i16 door_item = item_res.search_item("DOOR1");
  std::vector<const RoadPiece*> straights;
  for (u32 n = 1; n <= city.road_system->count(); ++n)
    if (const RoadPiece* p = city.road_system->get_piece(i32(n)); !p->intersection) straights.push_back(p);
  const size_t step = std::max<size_t>(1, straights.size() / size_t(count));
  for (size_t i = 0; i < straights.size() && i32(restaurants.size()) < count; i += step) {
    const RoadPiece& p = *straights[i];
    auto* firm = new Firm;
    const i32 record = occupier_array.file_firm(firm, city.city_no);
    firm->place(city.city_no, Vector3{p.x - 300, p.y - 300, 0}, 0);
    firm->cuisine_class = 1;
    firm->demand_general = demand;
    firm->open_time = firm->planned_open_time = 0;
    firm->close_time = firm->actual_close_time = firm->last_admission_time = 1440;
    firm->open_state = kFirmOpen;
    Item tpl;
    tpl.init(door_item, 0, 1, 1);
    firm->door_item = u32(item_array.create_item(tpl));
    firm->link_door_to_street();
    FirmDoorPlace door;
    if (!firm_door_place(u16(record), door) || !firm->street_entry_node) continue;
    // The ground storey the guests walk in on: open floor inside its walls.
    auto* storey = new Floor;
    storey->grid_width = storey->grid_height = kStoreyCells;
    storey->init_for_firm(u16(record), 1, nullptr, Floor::ImageKind::flc);
    floor_array.add(storey);
    firm->storey_list.clear(0);
    firm->storey_list.add(&storey->floor_recno);
    restaurants.push_back({u16(record)});
  }
}

void set_demand(i32 demand) {
  for (const TestRestaurant& r : restaurants) restaurant_of(r.record)->demand_general = demand;
}

// The restaurants' step: customers who stayed long enough walk out at the
// door as the restaurant lets them out.
void restaurants_step() {
  const float now = game_clock.minute_of_day();
  for (const TestRestaurant& r : restaurants) {
    Floor& ground = ground_of(r);
    for (i32 i = ground.unit_count(); i >= 1; --i) {
      const u16 unit = ground.get_unit(i);
      const UnitCustomer* c = UnitCustomer::of(unit);
      if (!c) continue;
      float stayed = now - c->head.arrival_time;
      if (stayed < 0) stayed += GameClock::kDayMinutes;
      if (stayed >= kStayMinutes) restaurant_of(r.record)->remove_leaving_unit(unit);
    }
  }
}

size_t customers_inside() {
  size_t n = 0;
  for (const TestRestaurant& r : restaurants) n += size_t(ground_of(r).unit_count());
  return n;
}

// The spawn searches of the restaurants' routes, with and without the
// repeated walks, over growing reaches until the plain one takes a second;
// then the full reach without repeats.
void spawn_search_figures(City& city) {
  PathNodes& graph = *city.road_system->get_graph();
  const auto search_all = [&](float reach, bool plain, std::vector<u32>& found) {
    const double t0 = street_cpu_ms();
    for (const TestRestaurant& r : restaurants) {
      const PathNode* entry = graph.get_node(i32(restaurant_of(r.record)->street_entry_node));
      std::vector<PathNode*> nodes;
      if (plain)
        roadtest::plain_spawn_nodes(nodes, reach, entry->link_list[0], 1, city.road_system);
      else
        WalkerArray::collect_spawn_nodes(nodes, reach, entry->link_list[0], 1, city.road_system);
      for (const PathNode* n : nodes) found.push_back(n->number);
    }
    return street_cpu_ms() - t0;
  };
  for (float reach = 100; reach <= WalkerArray::kSpawnReach; reach += 100) {
    std::vector<u32> plain_found, fast_found;
    const double plain_ms = search_all(reach, true, plain_found), fast_ms = search_all(reach, false, fast_found);
    std::printf(
        "  spawn search within %4.0f units, %zu restaurants: %zu nodes, every path %.3f ms, without repeats "
        "%.3f ms, %.0fx%s\n",
        reach, restaurants.size(), fast_found.size(), plain_ms, fast_ms, plain_ms / std::max(fast_ms, 1e-3),
        plain_found == fast_found ? "" : " (NODES DIFFER)");
    if (plain_ms > (kvbench::smoke() ? 20 : 1000)) break;
  }
  std::vector<u32> found;
  const double full_ms = search_all(WalkerArray::kSpawnReach, false, found);
  std::printf("  spawn search within %.0f units without repeats: %.3f ms for %zu restaurants, %zu nodes\n",
              WalkerArray::kSpawnReach, full_ms, restaurants.size(), found.size());
}

// Time spent in the restaurant visitors' step (parties made and sent along
// their routes) and the parties it sent.
double generation_ms = 0;
u32 parties_sent = 0;

void street_frame(City& city, i16 speed, u32 hz = 60) {
  const u32 real_step = 1000 / hz;
  sys.speed = speed;
  sys.clock_step = real_step * u32(speed);
  sys.game_ms += sys.clock_step;
  sys.last_ms += real_step;
  // PROSPEED 4: game minutes per game second.
  game_clock.minute += float(sys.clock_step) * 4.0f / 1000.0f;
  if (game_clock.minute >= GameClock::kDayMinutes) game_clock.minute -= GameClock::kDayMinutes;
  // VisitorArray::process, its two steps timed apart.
  const double t0 = street_cpu_ms();
  const size_t before = city.walkers.size();
  visitor_array.process_visitors_generate_walker();
  generation_ms += street_cpu_ms() - t0;
  for (size_t i = before; i < city.walkers.size(); ++i)
    if (const Walker* w = walker_array[i32(city.walkers[i])]; w && w->f.kind != Walker::kFollower) ++parties_sent;
  visitor_array.process_visitors_leave_walker_emitter();
  restaurants_step();
  walker_array.process();
  car_array.process();
  for (i32 n = city.intersections->size(); n >= 1; --n)
    if (RoadIntersect* in = city.intersections->get(n)) in->process_at(sys.game_ms);
}

void clear_streets(City& city) {
  for (i32 i = city.get_car_count(); i >= 1; --i) car_array.del_car(city.cars[size_t(i - 1)]);
  walker_array.begin_bulk_removal();
  for (u32 n : city.walkers) walker_array.send_home(n);
  walker_array.end_bulk_removal(city);
  // The customers inside go with their restaurants' day.
  for (const TestRestaurant& r : restaurants) {
    Floor& ground = ground_of(r);
    for (i32 i = ground.unit_count(); i >= 1; --i) {
      const u32 visitor = UnitCustomer::visitor_of(ground.get_unit(i));
      ground.del_unit(i);
      if (Visitor* v = visitor_array[i32(visitor)]) {
        v->f.unit = 0;
        visitor_array.del(visitor);
      }
    }
  }
  visitor_array.reset_generation();
}

// The share of the aimed crowd and fleet a measured run must hold: the
// walkers leave in parties and a car waits for a clear spawn lane.
constexpr double kCrowdShare = 0.95;

struct StreetRun {
  double cpu_per_sim_second = 0, worst_frame = 0, first_frames = 0;
  i32 walkers = 0, cars = 0;
  double sim_seconds = 0, cpu_ms = 0;
  double generation_ms = 0;  // the restaurant visitors' step
  u32 parties = 0;           // parties it sent to restaurants
  size_t inside = 0;         // customers inside at the end
};

// From empty streets, fills to the targets, then measures `seconds` of
// game time at `speed`.
StreetRun measure(City& city, i32 walkers, i32 cars, i16 speed, double seconds, int warm_frames = 110, u32 hz = 60) {
  clear_streets(city);
  aim_pedestrians(city, walkers);
  aim_cars(cars);
  StreetRun run;
  for (int i = 0; i < 10; ++i) {
    const double t0 = street_cpu_ms();
    street_frame(city, speed, hz);
    run.first_frames = std::max(run.first_frames, street_cpu_ms() - t0);
  }
  for (int i = 0; i < warm_frames; ++i) street_frame(city, speed, hz);
  const int frames = std::max(1, int(seconds * double(hz) / speed));
  generation_ms = 0, parties_sent = 0;
  const double start = street_cpu_ms();
  for (int i = 0; i < frames; ++i) {
    const double t0 = street_cpu_ms();
    street_frame(city, speed, hz);
    run.worst_frame = std::max(run.worst_frame, street_cpu_ms() - t0);
  }
  run.cpu_ms = street_cpu_ms() - start;
  run.sim_seconds = double(frames) / double(hz) * speed;
  run.cpu_per_sim_second = run.cpu_ms / run.sim_seconds;
  run.generation_ms = generation_ms;
  run.parties = parties_sent;
  run.inside = customers_inside();
  run.walkers = i32(city.walkers.size());
  run.cars = city.get_car_count();
  char what[64];
  std::snprintf(what, sizeof what, "the crowd of %d walkers", walkers);
  kvbench::expect_setup(what, run.walkers, walkers, kCrowdShare);
  std::snprintf(what, sizeof what, "the fleet of %d cars", cars);
  kvbench::expect_setup(what, run.cars, cars, kCrowdShare);
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  install_seams();
  benchmark::Initialize(&argc, argv);
  const bool smoke = kvbench::smoke();
  // The demo data's item table (the working folder), for the restaurants'
  // doors.
  game_set.init();
  game_set.open_set(game_set.find_set("STD"));
  model_dir.init();
  for (const char* folder : {"item", "unit", "anim", "model"}) model_dir.add_folder(folder, 1, nullptr);
  model_dir.rescan(1);
  item_res.init();
  world = std::make_unique<kvbench::SyntheticCity>();
  City& city = world->city();
  const i32 side = smoke ? 4 : 24;
  world->build_traffic_city(side);

  // Departures every frame, so the streets fill within a few frames.
  const std::string constants = hour_tables(kBusy, kQuiet) +
                                "{GVISITOR}\n[GVISINT]4\n[GVISINTR]0.01\n[single/a]70\n[2fri/a]50\n[2fri/s]30\n"
                                "[will/go]80\n[script]5\n[script/f]2\n{WALKER}\n[speed]30-50\n[speedR]3\n[POPRATIO]1\n";
  game_play_res.parse(constants.c_str(), u32(constants.size()), "bench");
  // The demo's restaurant and unit keys, which the customers' coming and
  // going read.
  for (const char* part : {"FIRM", "UNIT"}) {
    const std::string text =
        kvtools::read_text_file(std::filesystem::path(KV_SOURCE_DIR) / "content/RESOURCE/GAMEPLAY.RES.gameplay" / part);
    game_play_res.parse(text.c_str(), u32(text.size()), part);
  }
  walker_array.init();
  visitor_array.init();

  // A residential emitter beside every straight, its share of residents
  // waiting.
  const i32 residents = smoke ? 3000 : 16000;
  std::vector<u16> emitters;
  for (u32 n = 1; n <= city.road_system->count(); ++n) {
    const RoadPiece& p = *city.road_system->get_piece(i32(n));
    if (p.intersection) continue;
    const u16 e = walker_emitter_array.add(city.city_no, p.x + 200, p.y + 200);
    walker_emitter_array[e]->f.type = WalkerEmitter::kResidential;
    emitters.push_back(e);
  }
  for (i32 i = 0; i < residents; ++i) {
    const u16 e = emitters[size_t(i) % emitters.size()];
    const u32 v = visitor_array.add(city.city_no);
    visitor_array[i32(v)]->f.home_emitter = visitor_array[i32(v)]->f.emitter = e;
    walker_emitter_array[e]->add_waiting(v);
    city.add_visitor(v);
  }
  add_restaurants(city, 100, 0);
  // The small city of a smoke run has fewer straights than restaurants.
  if (!smoke) kvbench::expect_setup("the test restaurants", double(restaurants.size()), 100);
  misc.set_seed(20261218);
  sys.game_ms = 1, sys.last_ms = 1;
  game_clock.minute = 11 * 60;
  std::printf("city traffic: %u pieces, %d lane nodes, %zu emitters, %d residents, %zu restaurants\n",
              city.road_system->count(), world->graph().get_node_count(), emitters.size(), residents,
              restaurants.size());

  // The city's load builds the walkers' spawn lookup once its roads are
  // built, so the first departures find it ready.
  const double load_start = street_cpu_ms();
  WalkerEmitterArray::prepare_spawn_lookup(*city.get_city_map());
  std::printf("spawn lookup built with the city's roads: %.3f ms\n", street_cpu_ms() - load_start);

  // A phase named on the command line runs alone (for a profile): "sizes",
  // "speeds", "turns" or "often" (the 500 updates a second alone).
  const std::string only = argc > 1 ? argv[1] : "";
  const auto runs_phase = [&](const char* name) { return only.empty() || only == name; };
  const double seconds = smoke ? 0.2 : 10;
  const i32 sizes[3] = {100, 1000, smoke ? 2000 : 10000};
  std::printf("\n  %-22s %8s %8s %12s %12s %10s %10s\n", "", "walkers", "cars", "ms/sim s", "us/entity s", "worst ms",
              "first ms");
  double per_entity[2][3] = {};
  for (i32 whole = 0; whole < 2 && runs_phase("sizes"); ++whole)
    for (i32 k = 0; k < 3; ++k) {
      const i32 n = sizes[k];
      const i32 cars = whole ? n / 6 : 0, walkers = n - cars;
      game_clock.minute = 11 * 60;
      const StreetRun r = measure(city, walkers, cars, 1, seconds);
      const i32 entities = std::max(1, r.walkers + r.cars);
      per_entity[whole][k] = r.cpu_per_sim_second * 1000.0 / entities;
      std::printf("  %-22s %8d %8d %12.3f %12.3f %10.3f %10.3f\n",
                  whole ? "whole city, speed 1" : "pedestrians, speed 1", r.walkers, r.cars, r.cpu_per_sim_second,
                  per_entity[whole][k], r.worst_frame, r.first_frames);
    }
  for (i32 whole = 0; whole < 2; ++whole)
    if (per_entity[whole][0] > 0)
      std::printf("  %s cost per entity, %d / 100: %.2f (aim at most 1.5)\n", whole ? "whole city" : "pedestrians",
                  sizes[2], per_entity[whole][2] / per_entity[whole][0]);

  // The whole city at speed 1 and 8 against real time, with the
  // restaurants' customers coming and going: a demand that holds about
  // 1,500 inside once the first have stayed their 30 game minutes.
  const i32 full_walkers = smoke ? 1000 : 10000, full_cars = smoke ? 200 : 2000;
  set_demand(kDemand);
  for (const i16 speed : {i16(1), i16(8)}) {
    if (!runs_phase("speeds")) break;
    // The run against the aim is the median of three: on a shared machine
    // one run can meet another program's burst.
    std::vector<StreetRun> runs;
    for (int k = 0; k < (speed == 1 && !smoke ? 3 : 1); ++k) {
      game_clock.minute = 11 * 60;
      runs.push_back(measure(city, full_walkers, full_cars, speed, seconds * speed,
                             (smoke ? 2 : kRestaurantWarmSeconds) * 60 / speed));
    }
    std::sort(runs.begin(), runs.end(),
              [](const StreetRun& a, const StreetRun& b) { return a.cpu_per_sim_second < b.cpu_per_sim_second; });
    const StreetRun r = runs[runs.size() / 2];
    std::printf(
        "  whole city at speed %d: %d walkers, %d cars, %.2f CPU ms per simulated second, %.1fx real time%s%s\n", speed,
        r.walkers, r.cars, r.cpu_per_sim_second, 1000.0 / speed / r.cpu_per_sim_second,
        runs.size() > 1 ? " (median of 3 runs)" : "", speed == 1 ? " (aim at least 8x)" : "");
    std::printf("    worst frame %.3f ms, first frames of a new game at most %.3f ms (aim under 50)\n", r.worst_frame,
                r.first_frames);
    std::printf(
        "    %zu customers inside; %.1f route requests per simulated second, their step %.3f ms per "
        "simulated second, %.1f%% of the time, %.1f us a request\n",
        r.inside, double(r.parties) / r.sim_seconds, r.generation_ms / r.sim_seconds,
        100.0 * r.generation_ms / r.cpu_ms, r.parties ? 1000.0 * r.generation_ms / r.parties : 0.0);
  }

  // The same city with the walks and passes as first written (every walker
  // counted each frame, the cull's list taken from one by one, every car
  // list of a piece walked), then the shell's 500 updates a second against
  // 60: in turns, the median of the pairs' ratios, as the machine's speed
  // drifts.
  if (runs_phase("turns") || only == "often") {
    const double pair_seconds = smoke ? 0.2 : 2;
    const int warm = (smoke ? 2 : 10) * 60;
    const auto run = [&](bool plain, u32 hz, bool keep = true) {
      visitor_array.plain_passes = car_array.plain_walks = plain;
      car_array.keep_looks = keep;
      game_clock.minute = 11 * 60;
      const StreetRun r = measure(city, full_walkers, full_cars, 1, pair_seconds, warm * i32(hz) / 60, hz);
      visitor_array.plain_passes = car_array.plain_walks = false;
      car_array.keep_looks = true;
      return r.cpu_per_sim_second;
    };
    const auto median = [](std::vector<double> v) {
      std::sort(v.begin(), v.end());
      return v[v.size() / 2];
    };
    std::vector<double> fast, plain, often, plain_ratio, often_ratio;
    // The same with every look-ahead walked, at 60 and 500.
    std::vector<double> walked, walked_often, walked_ratio, kept_gain;
    // The share of the cars' look-aheads whose last result held (the car
    // standing, or nothing met and nothing new within reach).
    const auto kept_share = [] {
      const u64 all = car_array.looks_walked + car_array.looks_kept;
      return all ? double(car_array.looks_kept) / double(all) : 0.0;
    };
    double kept_at_60 = 0, kept_at_500 = 0;
    for (int pair = 0; pair < (smoke ? 1 : 3); ++pair) {
      car_array.looks_walked = car_array.looks_kept = 0;
      fast.push_back(run(false, 60));
      kept_at_60 = kept_share();
      plain.push_back(only == "often" ? fast.back() : run(true, 60));
      car_array.looks_walked = car_array.looks_kept = 0;
      often.push_back(run(false, 500));
      kept_at_500 = kept_share();
      walked.push_back(run(false, 60, false));
      walked_often.push_back(run(false, 500, false));
      walked_ratio.push_back(walked_often.back() / walked.back());
      kept_gain.push_back(walked_often.back() / often.back());
      plain_ratio.push_back(plain.back() / fast.back());
      often_ratio.push_back(often.back() / fast.back());
    }
    std::printf(
        "  whole city at speed 1, in turns: kept counts and lists %.2f CPU ms per simulated second (%.1fx real "
        "time), plain passes and walks %.2f; %.2fx faster\n",
        median(fast), 1000.0 / median(fast), median(plain), median(plain_ratio));
    std::printf(
        "  whole city at 500 updates a second: %.2f CPU ms per game minute against %.2f at 60, %.2fx "
        "(aim at most 2x)\n",
        median(often) / kGameMinutesPerSecond, median(fast) / kGameMinutesPerSecond, median(often_ratio));
    std::printf("    look-aheads whose last result held: %.1f%% at 60 updates a second, %.1f%% at 500\n",
                100.0 * kept_at_60, 100.0 * kept_at_500);
    std::printf(
        "    every look-ahead walked: %.2f CPU ms per simulated second at 60 (%.1fx real time), %.2f CPU ms per game "
        "minute at 500, %.2fx; kept results make 500 updates %.2fx cheaper\n",
        median(walked), 1000.0 / median(walked), median(walked_often) / kGameMinutesPerSecond, median(walked_ratio),
        median(kept_gain));
  }
  set_demand(0);

  if (only.empty()) {
    spawn_search_figures(city);

    // The hour change from the busy weight to the quiet one sends four in five
    // home at once.
    game_clock.minute = 12 * 60 + 50;
    measure(city, full_walkers, 0, 1, 0);
    const i32 before = i32(city.walkers.size());
    double hour_frame = 0;
    while (game_clock.minute < 13 * 60 + 1) {
      const double t0 = street_cpu_ms();
      street_frame(city, 1);
      hour_frame = std::max(hour_frame, street_cpu_ms() - t0);
    }
    std::printf("  hour change: %d walkers to %zu, worst frame %.3f ms (aim under 50)\n", before, city.walkers.size(),
                hour_frame);
  }

  clear_streets(city);
  unit_array.clear();
  occupier_array.deinit();
  floor_array.deinit();
  item_array.deinit();
  item_res.deinit();
  model_dir.deinit();
  car_array.deinit();
  walker_array.deinit();
  visitor_array.deinit();
  walker_emitter_array.deinit();
  car_res.deinit();
  world->release_traffic_city();
  world.reset();
  benchmark::Shutdown();
  return kvbench::exit_status();
}
