// The traffic step over the synthetic road city (a grid of signalled
// crossings with straights between them), without actors. A view double
// marks the pieces and cars inside a camera box over a tenth of the city
// each frame, so the curve look-ahead and the in-view rules run; every
// frame runs CarArray::process and every intersection's phase step.
// - 2,000 cars at game speed 1 and 8, 60 frames a second: CPU ms per
//   simulated second, real seconds simulated per CPU second, car-seconds
//   per CPU second, the worst frame;
// - the cost per car at 100, 1,000, 2,000 and 10,000 cars;
// - the removal and deletion passes against their literal walks (the
//   insertion sort and the search-and-shift per car), and the frames that
//   fill 2,000 cars and remove them all.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "app/sys.h"
#include "bench_main.h"
#include "core/misc.h"
#include "core/view_focus.h"
#include "game/game_clock.h"
#include "game/tables/car_res.h"
#include "support/synthetic_city.h"
#include "world/city/city.h"
#include "world/city/city_map.h"
#include "world/traffic/car.h"
#include "world/traffic/car_removal_plain.h"
#include "world/traffic/car_array.h"
#include "world/traffic/road_city.h"
#include "world/traffic/road_intersect.h"
#include "world/traffic/road_piece_array.h"

namespace {

std::unique_ptr<kvbench::SyntheticCity> world;
float city_extent = 0;

double cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// The camera box over a tenth of the city's area, about its centre.
void mark_in_view(City& city) {
  const float half = city_extent * 0.5f * 0.316f, cx = city_extent / 2, cy = city_extent / 2;
  const auto inside = [&](float x, float y) {
    return x >= cx - half && x <= cx + half && y >= cy - half && y <= cy + half;
  };
  RoadPieceArray& net = *city.road_system;
  for (u32 n = 1; n <= net.count(); ++n) {
    RoadPiece& p = *net.get_piece(i32(n));
    p.set_highlight(inside(p.x, p.y) ? 1 : 0);
  }
  for (u32 n : city.cars)
    if (Car* c = car_array[i32(n)]) c->set_highlight(inside(c->x, c->y) ? 1 : 0);
}

bool step_crossings = true;
// The measured runs hold the fleet at its size: cars out of the camera box
// are respawned near it, and one that finds no clear lane is deleted
// faster than the step's pace of one addition a frame makes them up.
bool hold_fleet = false;

void step_frame(City& city, i16 speed) {
  const u32 real_step = 1000 / 60;
  sys.speed = speed;
  sys.clock_step = real_step * u32(speed);
  sys.game_ms += sys.clock_step;
  sys.last_ms += real_step;
  mark_in_view(city);
  if (hold_fleet) car_array.has_addition = false;
  car_array.process();
  if (!step_crossings) return;
  RoadIntersectArray& crossings = *city.intersections;
  for (i32 n = crossings.size(); n >= 1; --n)
    if (RoadIntersect* in = crossings.get(n)) in->process_at(sys.game_ms);
}

// The camera distance that makes the target `cars` at a share of 100 %;
// the shortage is booked at once, as at the start of a game.
void aim_at(i32 cars) {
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

// The share of the aimed fleet a measured run must hold: a car waits for a
// clear spawn lane, so a full city holds a few short.
constexpr double kFleetShare = 0.95;

struct Run {
  double cpu_per_sim_second = 0, worst_frame = 0, car_seconds = 0;
  i32 cars = 0;
};

void clear_fleet(City& city) {
  for (i32 i = city.get_car_count(); i >= 1; --i) car_array.del_car(city.cars[size_t(i - 1)]);
}

// From no cars, fills to `cars`, settles, then measures `seconds` of game
// time.
Run measure(City& city, i32 cars, i16 speed, double seconds) {
  clear_fleet(city);
  aim_at(cars);
  hold_fleet = true;
  for (int i = 0; i < 120; ++i) step_frame(city, speed);
  Run r;
  const int frames = int(seconds * 60);
  double total = 0, car_frames = 0;
  for (int i = 0; i < frames; ++i) {
    const double t0 = cpu_ms();
    step_frame(city, speed);
    const double dt = cpu_ms() - t0;
    total += dt;
    r.worst_frame = std::max(r.worst_frame, dt);
    car_frames += city.get_car_count();
  }
  const double simulated = double(frames) / 60.0 * speed;
  r.cpu_per_sim_second = total / simulated;
  r.car_seconds = car_frames / 60.0 * speed / (total / 1000.0);
  r.cars = city.get_car_count();
  hold_fleet = false;
  char what[64];
  std::snprintf(what, sizeof what, "the fleet of %d cars", cars);
  kvbench::expect_setup(what, r.cars, cars, kFleetShare);
  return r;
}

// The removal pass as the literal walk.
void literal_removals(City& city, i32 excess) {
  for (Car* c : cartest::literal_removal_picks(city, excess)) c->remove = 1;
}

// 2,000 frames from an empty city with the given walks: the cars of the
// list with their state, and the generator.
std::vector<float> same_seed_run(City& city, bool plain, i32 fleet) {
  clear_fleet(city);
  car_array.deinit();  // fresh record numbers
  car_array.plain_walks = plain;
  misc.set_seed(777);
  sys.game_ms = 5000000, sys.last_ms = 5000000;
  aim_at(fleet);
  std::vector<float> out;
  for (int i = 0; i < 2000; ++i) {
    // A drop to no traffic for a while runs the removal and deletion passes.
    if (i == 1200)
      for (float& share : car_array.tuning.hour_share) share = 0.2f;
    step_frame(city, i16(i % 400 < 200 ? 1 : 8));
  }
  for (u32 n : city.cars) {
    Car& c = *car_array[i32(n)];
    out.insert(out.end(), {float(n), c.x, c.y, c.speed, c.link_pos, float(c.path_nodes[1]), float(c.road_piece)});
  }
  out.push_back(float(misc.get_seed() >> 8));
  car_array.plain_walks = false;
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  install_seams();
  benchmark::Initialize(&argc, argv);
  const bool smoke = kvbench::smoke();
  world = std::make_unique<kvbench::SyntheticCity>();
  City& city = world->city();
  const i32 side = smoke ? 4 : 24;
  city_extent = world->build_traffic_city(side);
  misc.set_seed(20261218);
  sys.game_ms = 1, sys.last_ms = 1;

  std::printf("traffic step: %u pieces, %d lane nodes, %d crossings, %d car types\n", city.road_system->count(),
              world->graph().get_node_count(), city.intersections->live_count(), car_res.count());

  // The frame that first fills the fleet.
  const i32 fleet = smoke ? 100 : 2000;
  aim_at(fleet);
  double fill_frame = 0;
  for (int i = 0; i < 10; ++i) {
    const double t0 = cpu_ms();
    step_frame(city, 1);
    fill_frame = std::max(fill_frame, cpu_ms() - t0);
  }
  std::printf("  fill to %d cars: worst of the first frames %.2f ms (%d cars made)\n", fleet, fill_frame,
              city.get_car_count());
  kvbench::expect_setup("the fleet after its first frames", city.get_car_count(), fleet, kFleetShare);

  const double seconds = smoke ? 0.2 : 20;
  for (const i16 speed : {i16(1), i16(8)}) {
    const Run r = measure(city, fleet, speed, seconds);
    std::printf(
        "  %d cars at speed %d: %.2f CPU ms per simulated second, %.1f x real time, %.0f car-seconds per CPU second, "
        "worst frame %.2f ms\n",
        r.cars, speed, r.cpu_per_sim_second, 1000.0 / r.cpu_per_sim_second * 1.0, r.car_seconds, r.worst_frame);
  }

  // Cost per car.
  double first_cost = 0, last_cost = 0;
  const std::vector<i32> sizes = smoke ? std::vector<i32>{20, 100} : std::vector<i32>{100, 1000, 2000, 10000};
  for (const i32 n : sizes) {
    const Run r = measure(city, n, 1, smoke ? 0.1 : 5);
    const double per_car = r.cpu_per_sim_second / std::max(1, r.cars) * 1000.0;
    std::printf("  %5d cars (%5d made): %.2f us per car per simulated second\n", n, r.cars, per_car);
    if (n == sizes.front()) first_cost = per_car;
    last_cost = per_car;
  }
  if (first_cost > 0) std::printf("  cost per car, largest / smallest fleet: %.2f\n", last_cost / first_cost);

  // The whole step with the literal walks (each look-ahead walks the
  // piece's car list) against the per-link lists, on a bunched fleet.
  for (const i32 n : smoke ? std::vector<i32>{100} : std::vector<i32>{2000, 10000}) {
    const Run fast_run = measure(city, n, 1, smoke ? 0.1 : 5);
    car_array.plain_walks = true;
    const Run plain_run = measure(city, n, 1, smoke ? 0.1 : 5);
    car_array.plain_walks = false;
    std::printf(
        "  step with %d / %d cars, literal walks / per-link lists: %.2f / %.2f CPU ms per simulated second = %.2f\n",
        plain_run.cars, fast_run.cars, plain_run.cpu_per_sim_second, fast_run.cpu_per_sim_second,
        plain_run.cpu_per_sim_second / fast_run.cpu_per_sim_second);
  }

  // The literal walks and the fast step give the same traffic (signals
  // held still, so that both runs meet the same ones).
  step_crossings = false;
  const bool same_traffic = same_seed_run(city, true, fleet) == same_seed_run(city, false, fleet);
  step_crossings = true;
  std::printf("  2,000 frames from one seed, literal walks and fast step give the same cars and generator: %s\n",
              same_traffic ? "yes" : "NO");

  // Removal pass against the insertion walk, on the fleet as it stands.
  aim_at(fleet);
  for (int i = 0; i < 240; ++i) step_frame(city, 1);
  const auto clear_flags = [&] {
    for (u32 n : city.cars) car_array[i32(n)]->remove = 0;
  };
  const i32 excess = city.get_car_count();
  const int reps = smoke ? 1 : 20;
  double fast = 0, plain = 0;
  for (int i = 0; i < reps; ++i) {
    clear_flags();
    double t0 = cpu_ms();
    car_array.flag_removals(city, excess);
    fast += cpu_ms() - t0;
    clear_flags();
    t0 = cpu_ms();
    literal_removals(city, excess);
    plain += cpu_ms() - t0;
  }
  clear_flags();
  std::printf("  removal pass over %d cars, insertion walk / sort: %.3f / %.3f ms = %.1f\n", excess, plain / reps,
              fast / reps, fast > 0 ? plain / fast : 0);

  // Deletion: the literal per-car search and shift against one compaction.
  // Both delete the same fleet, so each is timed on a fleet of its own.
  const auto delete_all = [&](bool literal) {
    aim_at(fleet);
    for (int i = 0; i < 240; ++i) step_frame(city, 1);
    for (u32 n : city.cars) {
      car_array[i32(n)]->remove = 1;
      car_array[i32(n)]->in_view = 0;
    }
    const i32 count = city.get_car_count();
    const double t0 = cpu_ms();
    if (literal) {
      for (i32 i = city.get_car_count() - 1; i >= 0; --i) car_array.del_car(city.cars[size_t(i)]);
    } else {
      car_array.delete_flagged(city);
    }
    return std::pair{count, cpu_ms() - t0};
  };
  const auto [plain_n, plain_ms] = delete_all(true);
  const auto [fast_n, fast_ms] = delete_all(false);
  std::printf("  deletion of %d / %d cars, search and shift / one compaction: %.3f / %.3f ms = %.1f\n", plain_n, fast_n,
              plain_ms, fast_ms, fast_ms > 0 ? plain_ms / fast_ms : 0);

  // The frame that removes every car when the hour share drops to 0.
  aim_at(fleet);
  for (int i = 0; i < 240; ++i) step_frame(city, 1);
  for (float& share : car_array.tuning.hour_share) share = 0;
  const i32 before = city.get_car_count();
  sys.last_ms += 5000;
  double drop_frame = 0;
  for (int i = 0; i < 3; ++i) {
    const double t0 = cpu_ms();
    step_frame(city, 1);
    drop_frame = std::max(drop_frame, cpu_ms() - t0);
  }
  std::printf("  share 0: %d cars, %d left after the removal frame (worst %.2f ms; cars in view stay)\n", before,
              city.get_car_count(), drop_frame);

  car_array.deinit();
  city.cars.clear();
  world->release_traffic_city();
  world.reset();
  benchmark::Shutdown();
  return kvbench::exit_status(same_traffic ? 0 : 1);
}
