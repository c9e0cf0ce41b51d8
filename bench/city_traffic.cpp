// The city's street life on the synthetic road city: residential emitters
// along the straights, their residents leaving in parties of one to four
// to hold the pedestrian target, and cars driven to a target of their own.
// Each frame runs VisitorArray::process, WalkerArray::process,
// CarArray::process and every crossing's phase step, at 60 frames a second.
// Measured: pedestrians alone and the whole city (one car to five
// pedestrians) at 100, 1,000 and 10,000 entities as CPU ms per simulated
// second and per entity, the spread from 100 to 10,000 against its aim of
// 1.5, the whole city at game speed 1 and 8 against real time, the worst
// frame, the first frames of a new game and the hour change that drops the
// target from 10,000 to 2,000 (aim under 50 ms each).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "app/sys.h"
#include "bench_main.h"
#include "core/misc.h"
#include "core/view_focus.h"
#include "game/game_clock.h"
#include "game/tables/car_res.h"
#include "game/tables/city_res.h"
#include "game/tables/game_play_res.h"
#include "support/synthetic_city.h"
#include "world/city/city.h"
#include "world/city/city_map.h"
#include "world/traffic/car.h"
#include "world/traffic/car_array.h"
#include "world/traffic/road_city.h"
#include "world/traffic/road_intersect.h"
#include "world/traffic/road_piece_array.h"
#include "world/traffic/visitor.h"
#include "world/traffic/walker.h"
#include "world/traffic/walker_emitter.h"

namespace {

std::unique_ptr<kvbench::SyntheticCity> world;

double street_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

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
// weight 10 and a POPRATIO of 1.
void aim_pedestrians(City& city, i32 walkers) {
  const double share = double(i8(city_res[i16(city.city_res_id)].walker_share));
  city.population = u32(std::lround(double(walkers) * 1e4 / (share * 10.0)));
}

void aim_cars(i32 cars) {
  for (float& share : car_array.tuning.hour_share) share = 1.0f;
  car_array.last_addition = 0;
  ViewFocus f = view_focus();
  f.camera.dist = float(cars) * 100.0f;
  set_view_focus(f);
}

void street_frame(City& city, i16 speed) {
  const u32 real_step = 1000 / 60;
  sys.speed = speed;
  sys.clock_step = real_step * u32(speed);
  sys.game_ms += sys.clock_step;
  sys.last_ms += real_step;
  // PROSPEED 4: game minutes per game second.
  game_clock.minute += float(sys.clock_step) * 4.0f / 1000.0f;
  if (game_clock.minute >= GameClock::kDayMinutes) game_clock.minute -= GameClock::kDayMinutes;
  visitor_array.process();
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
  visitor_array.reset_generation();
}

struct StreetRun {
  double cpu_per_sim_second = 0, worst_frame = 0, first_frames = 0;
  i32 walkers = 0, cars = 0;
};

// From empty streets, fills to the targets, then measures `seconds` of
// game time at `speed`.
StreetRun measure(City& city, i32 walkers, i32 cars, i16 speed, double seconds) {
  clear_streets(city);
  aim_pedestrians(city, walkers);
  aim_cars(cars);
  StreetRun run;
  for (int i = 0; i < 10; ++i) {
    const double t0 = street_cpu_ms();
    street_frame(city, speed);
    run.first_frames = std::max(run.first_frames, street_cpu_ms() - t0);
  }
  for (int i = 0; i < 110; ++i) street_frame(city, speed);
  const int frames = std::max(1, int(seconds * 60.0 / speed));
  const double start = street_cpu_ms();
  for (int i = 0; i < frames; ++i) {
    const double t0 = street_cpu_ms();
    street_frame(city, speed);
    run.worst_frame = std::max(run.worst_frame, street_cpu_ms() - t0);
  }
  run.cpu_per_sim_second = (street_cpu_ms() - start) / (double(frames) / 60.0 * speed);
  run.walkers = i32(city.walkers.size());
  run.cars = city.get_car_count();
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  install_seams();
  benchmark::Initialize(&argc, argv);
  const bool smoke = kvbench::smoke();
  world = std::make_unique<kvbench::SyntheticCity>();
  City& city = world->city();
  const i32 side = smoke ? 4 : 24;
  world->build_traffic_city(side);

  // Departures every frame, so the streets fill within a few frames.
  const std::string constants = hour_tables(10, 2) +
                                "{GVISITOR}\n[GVISINT]10\n[GVISINTR]0.01\n[single/a]70\n[2fri/a]50\n[2fri/s]30\n"
                                "[will/go]80\n[script]5\n[script/f]2\n{WALKER}\n[speed]30-50\n[speedR]3\n[POPRATIO]1\n";
  game_play_res.parse(constants.c_str(), u32(constants.size()), "bench");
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
  misc.set_seed(20261218);
  sys.game_ms = 1, sys.last_ms = 1;
  game_clock.minute = 11 * 60;
  std::printf("city traffic: %u pieces, %d lane nodes, %zu emitters, %d residents\n", city.road_system->count(),
              world->graph().get_node_count(), emitters.size(), residents);

  // The city's load builds the walkers' spawn lookup once its roads are
  // built, so the first departures find it ready.
  const double load_start = street_cpu_ms();
  WalkerEmitterArray::prepare_spawn_lookup(*city.get_city_map());
  std::printf("spawn lookup built with the city's roads: %.3f ms\n", street_cpu_ms() - load_start);

  const double seconds = smoke ? 0.2 : 10;
  const i32 sizes[3] = {100, 1000, smoke ? 2000 : 10000};
  std::printf("\n  %-22s %8s %8s %12s %12s %10s %10s\n", "", "walkers", "cars", "ms/sim s", "us/entity s", "worst ms",
              "first ms");
  double per_entity[2][3] = {};
  for (i32 whole = 0; whole < 2; ++whole)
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

  // The whole city at speed 1 and 8 against real time.
  const i32 full_walkers = smoke ? 1000 : 10000, full_cars = smoke ? 200 : 2000;
  for (const i16 speed : {i16(1), i16(8)}) {
    game_clock.minute = 11 * 60;
    const StreetRun r = measure(city, full_walkers, full_cars, speed, seconds * speed);
    std::printf("  whole city at speed %d: %d walkers, %d cars, %.2f CPU ms per simulated second, %.1fx real time%s\n",
                speed, r.walkers, r.cars, r.cpu_per_sim_second, 1000.0 / speed / r.cpu_per_sim_second,
                speed == 1 ? " (aim at least 8x)" : "");
    std::printf("    worst frame %.3f ms, first frames of a new game at most %.3f ms (aim under 50)\n", r.worst_frame,
                r.first_frames);
  }

  // The hour change from weight 10 to 2 sends four in five home at once.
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

  clear_streets(city);
  car_array.deinit();
  walker_array.deinit();
  visitor_array.deinit();
  walker_emitter_array.deinit();
  car_res.deinit();
  world->release_traffic_city();
  world.reset();
  benchmark::Shutdown();
  return 0;
}
