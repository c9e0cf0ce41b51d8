#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "app/sys.h"
#include "car_fixture.h"
#include "world/traffic/car_removal_plain.h"
#include "path/path_nodes.h"
#include "support/world_checksum.h"
#include "world/traffic/lane_table.h"
#include "world/traffic/road_intersect.h"
#include "world/traffic/traffic_links.h"

namespace {

using cartest::CarTest;

// The numbers of the cars the literal removal walk flags.
std::vector<u32> literal_removals(const City& city, i32 excess) {
  std::vector<u32> out;
  for (const Car* c : cartest::literal_removal_picks(city, excess)) out.push_back(c->number);
  return out;
}

TEST_F(CarTest, RemovalFlagsTheLeastRecentlySeenAsTheInsertionWalkDoes) {
  one_way_row(3);
  for (int i = 0; i < 40; ++i) place(u32(1 + i % 3), i % 2);
  for (int round = 0; round < 20; ++round) {
    for (i32 i = 0; i < city->get_car_count(); ++i) {
      Car* c = car_array[i32(city->cars[size_t(i)])];
      c->remove = misc.random(5) == 0;
      c->last_seen = u32(misc.random(8));  // many ties
    }
    const i32 excess = 1 + misc.random(30);
    std::vector<u32> want = literal_removals(*city, excess);
    std::vector<u8> was(size_t(car_array.size()) + 1);
    for (u32 n : city->cars) was[n] = car_array[i32(n)]->remove;
    car_array.flag_removals(*city, excess);
    std::vector<u32> got;
    for (u32 n : city->cars)
      if (car_array[i32(n)]->remove && !was[n]) got.push_back(n);
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want) << round;
  }
}

// A loaded car's sighting is rebuilt as its age on the loading process's
// clock, which wraps below zero on a young clock: the pass picks by how
// long each car went unseen, the same cars on either clock.
TEST_F(CarTest, RemovalPicksByHowLongACarWentUnseenOnAnyClock) {
  one_way_row(3);
  const std::vector<u32> ages = {900000, 10, 400000, 0, 70000, 400000, 5};
  std::vector<u32> cars;
  for (size_t i = 0; i < ages.size(); ++i) cars.push_back(place(u32(1 + i % 3), 0));
  const u32 kept_clock = sys.last_ms;
  const auto picks = [&](u32 clock, bool plain) {
    sys.last_ms = clock;
    for (size_t i = 0; i < cars.size(); ++i) {
      car_array[i32(cars[i])]->last_seen = clock - ages[i];
      car_array[i32(cars[i])]->remove = 0;
    }
    std::vector<u32> out;
    if (plain) {
      for (const Car* c : cartest::literal_removal_picks(*city, 3)) out.push_back(c->number);
    } else {
      car_array.flag_removals(*city, 3);
      for (u32 n : city->cars)
        if (car_array[i32(n)]->remove) out.push_back(n);
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  // The three longest unseen, wherever the clock stands.
  std::vector<u32> want = {cars[0], cars[2], cars[5]};
  std::sort(want.begin(), want.end());
  for (const u32 clock : {5000000u, 2000u, 0u})
    for (const bool plain : {false, true}) EXPECT_EQ(picks(clock, plain), want) << clock << (plain ? " plain" : "");
  sys.last_ms = kept_clock;
}

TEST_F(CarTest, DeletionKeepsTheListOrderAndFreesOnlyCarsOutOfView) {
  one_way_row(3);
  std::vector<u32> cars;
  for (int i = 0; i < 6; ++i) cars.push_back(place(u32(1 + i % 3), 0));
  car_array[i32(cars[1])]->remove = 1;
  car_array[i32(cars[3])]->remove = 1;
  car_array[i32(cars[4])]->remove = 1;
  car_array[i32(cars[4])]->in_view = 1;
  car_array.delete_flagged(*city);
  EXPECT_EQ(city->cars, (std::vector<u32>{cars[0], cars[2], cars[4], cars[5]}));
  EXPECT_TRUE(car_array.is_deleted(i32(cars[1])));
  EXPECT_TRUE(car_array.is_deleted(i32(cars[3])));
  // Freed numbers are given out again.
  const u32 again = place(1, 0);
  EXPECT_TRUE(again == cars[1] || again == cars[3]);
}

TEST_F(CarTest, TheTrafficStepFillsTowardsTheTargetAndEmptiesAtAShareOfZero) {
  for (int i = 0; i < 6; ++i) add(cartest::kOneWay, 5000.0f + 256.0f * float(i), 5000);
  for (int i = 0; i < 6; ++i) add(cartest::kOneWay, 5000.0f + 256.0f * float(i), 6000);
  net().join_all();
  show_city();
  const i32 target = car_array.target_count(game_clock.minute_of_day(), 2000);
  EXPECT_EQ(target, 10);
  int most = 0;
  for (int i = 0; i < 200; ++i) {
    frame();
    car_array.process();
    most = std::max(most, city->get_car_count());
    ASSERT_LE(city->get_car_count(), target);
  }
  EXPECT_GT(most, 1);
  for (float& share : car_array.tuning.hour_share) share = 0;
  for (int i = 0; i < 40; ++i) {
    sys.last_ms += 1000;
    frame();
    car_array.process();
  }
  EXPECT_EQ(city->get_car_count(), 0);
  EXPECT_EQ(car_array.live_count(), 0);
  for (i32 l = 1; l <= graph().get_link_count(); ++l) EXPECT_EQ(graph().get_link(l)->occupancy, 0);
  for (u32 p = 1; p <= net().count(); ++p) EXPECT_EQ(piece(p).car_count(), 0u);
}

TEST_F(CarTest, TheFirstShortageIsBookedAtOnceAndLaterOnesOneCarAPeriod) {
  one_way_row(8);
  show_city();  // a target of 10
  car_array.process();
  EXPECT_EQ(city->get_car_count() + car_array.pending, 10);
  EXPECT_EQ(car_array.last_addition, sys.last_ms);
  // Failed spawns stay booked; a later shortage books one car a period.
  car_array.pending = 0;
  const i32 made = city->get_car_count();
  sys.last_ms += 500;
  car_array.process();
  EXPECT_EQ(city->get_car_count() + car_array.pending, made);
  sys.last_ms += 1;
  car_array.process();
  EXPECT_EQ(city->get_car_count() + car_array.pending, made + 1);
}

// An addition at the clock's 0 is an addition all the same: the next
// shortage is booked one car a period, not all at once as the first was.
TEST_F(CarTest, AnAdditionAtTheClocksZeroStillPacesTheNext) {
  one_way_row(8);
  show_city();
  sys.last_ms = 0;
  car_array.process();
  const i32 booked = city->get_car_count() + car_array.pending;
  ASSERT_EQ(booked, 10);
  ViewFocus f = view_focus();
  f.camera.dist = 3000;  // a target of 15
  set_view_focus(f);
  sys.last_ms += 100;
  car_array.process();
  EXPECT_EQ(city->get_car_count() + car_array.pending, booked);
  sys.last_ms += 401;
  car_array.process();
  EXPECT_EQ(city->get_car_count() + car_array.pending, booked + 1);
}

TEST_F(CarTest, AnEmptyCarTableMakesNoCar) {
  one_way_row(4);
  show_city();
  car_res.deinit();
  const u32 seed = misc.get_seed();
  car_array.process();
  EXPECT_EQ(city->get_car_count(), 0);
  EXPECT_EQ(car_array.pending, 10);  // still booked
  EXPECT_EQ(misc.get_seed(), seed);  // no spawn point drawn for nothing
  car_res.init();
}

TEST_F(CarTest, CarsLongOutOfViewAreRecycledOnlyWhileSomePieceIsInView) {
  one_way_row(8);
  show_city();
  car_array.process();
  ASSERT_GT(city->get_car_count(), 1);
  const u32 out = city->cars[0], seen = city->cars[1];
  sys.last_ms += 30000;
  car(seen).set_highlight(1);
  car(seen).recycle = 1;
  const u32 seen_at = car(out).last_seen;
  sys.speed = 0;  // nobody drives: only the recycling moves cars
  car_array.process();
  EXPECT_EQ(car(out).last_seen, seen_at);  // no piece in view: kept
  EXPECT_EQ(car(out).recycle, 0);
  piece(8).set_highlight(1);
  car_array.process();
  // Moved to a new spawn point (or ended when that was taken).
  EXPECT_TRUE(car_array.is_deleted(i32(out)) || (car(out).last_seen == sys.last_ms && car(out).recycle == 0));
  EXPECT_EQ(car(seen).recycle, 1);  // in view: left alone
}

TEST_F(CarTest, RefilingFindsCarsTheListsDidNotHold) {
  one_way_row(2);
  const u32 a = place(1, 0), b = place(2, 0);
  const u32 link = car(a).path_links[1];
  // As after a load that put the cars into the array directly.
  car_array.file_on_link(a, link, 0);
  car(a).filed_link = 0;
  float stop = 0;
  car(a).link_pos = 50;
  EXPECT_EQ(car(b).find_car_ahead(stop, car(a).link(1), false), 0);
  car_array.refile_links();
  EXPECT_EQ(car_array.cars_on_link(link), std::vector<u32>{a});
  EXPECT_EQ(car(b).find_car_ahead(stop, car(a).link(1), false), Car::kStopCar);
  EXPECT_FLOAT_EQ(stop, 50 - 100);
}

TEST_F(CarTest, DeinitEndsEveryCarAndResetsTheClocks) {
  one_way_row(2);
  place(1, 0);
  place(2, 0);
  car_array.pending = 3, car_array.last_addition = 5, car_array.last_removal = 6, car_array.has_addition = true;
  car_array.deinit();
  EXPECT_EQ(car_array.size(), 0);
  EXPECT_EQ(car_array.pending, 0);
  EXPECT_EQ(car_array.last_addition, 0u);
  EXPECT_FALSE(car_array.has_addition);
  EXPECT_EQ(car_array.last_removal, 0u);
  city->cars.clear();
}

// The look-ahead's lane table is a copy of the graph: a road built after
// the copy was made is seen, as the graph's own walk sees it.
TEST_F(CarTest, TheLookAheadSeesARoadBuiltAfterItsLaneTable) {
  one_way_row(2);
  const u32 back = place(1, 0);
  float stop = 0;
  // The table is made: nobody ahead, only the row's end.
  EXPECT_EQ(car(back).process_check_obstacles(stop, 1000, 500, 0), Car::kStopEnd);
  const u64 before = graph().revision();
  add(cartest::kOneWay, 5000.0f + 512.0f, 5000);
  net().join_all();
  EXPECT_NE(graph().revision(), before);
  const u32 ahead = place(3, 0);
  car(ahead).link_pos = 30;
  ASSERT_EQ(car(back).process_check_obstacles(stop, 1000, 500, 0), Car::kStopCar);
  float plain_stop = 0;
  car_array.plain_walks = true;
  EXPECT_EQ(car(back).process_check_obstacles(plain_stop, 1000, 500, 0), Car::kStopCar);
  car_array.plain_walks = false;
  EXPECT_EQ(stop, plain_stop);
}

// The table keeps a copy of every link's pass state: through a crossing's
// phases (go, amber, red on each way) the copy is the link's own.
TEST_F(CarTest, TheLaneTablesPassStatesFollowTheCrossingsPhases) {
  add(roadtest::kCross, 5000, 5000);
  net().join_all();
  show_city();
  ASSERT_GT(city->intersections->size(), 0);
  const LaneTable* t = car_array.lanes_for(&graph());
  ASSERT_NE(t, nullptr);
  std::set<std::pair<i32, i8>> states;  // (link, state) met
  i32 differing = 0;
  for (u32 ms = 1; ms <= 90000; ms += 16) {
    for (i32 k = city->intersections->size(); k >= 1; --k)
      if (RoadIntersect* in = city->intersections->get(k)) in->process_at(ms);
    ASSERT_EQ(car_array.lanes_for(&graph()), t);  // the same table, not rebuilt
    for (i32 n = 1; n <= graph().get_link_count(); ++n) {
      const PathLink& l = *graph().get_link(n);
      states.insert({n, l.pass_state});
      differing += t->pass_state(t->lane(u32(n))) != l.pass_state;
    }
  }
  EXPECT_EQ(differing, 0);
  // Some link went through all three states.
  i32 through_all = 0;
  for (i32 n = 1; n <= graph().get_link_count(); ++n)
    through_all += states.count({n, 1}) && states.count({n, -1}) && states.count({n, 0});
  EXPECT_GT(through_all, 0);
}

// Every city numbers its links and pieces from 1: a car of another city
// filed under the same link and piece numbers is on another road, as the
// walk over this city's piece finds. Both look-aheads pass it by.
TEST_F(CarTest, ACarOfAnotherCityUnderTheSameNumbersIsNotMet) {
  one_way_row(2);
  const u32 back = place(1, 0), ahead = place(1, 0);
  car(ahead).link_pos = 100;
  float stop = 0;
  ASSERT_EQ(car(back).process_check_obstacles(stop, 1000, 500, 0), Car::kStopCar);
  // As a car of the next city: in that city's piece, not this one's.
  piece(1).remove_car(ahead);
  car(ahead).city = u32(number) + 1;
  for (const bool plain : {true, false}) {
    car_array.plain_walks = plain;
    EXPECT_EQ(car(back).process_check_obstacles(stop, 1000, 500, 0), Car::kStopEnd) << plain;  // the row's end
    EXPECT_EQ(car(back).find_car_ahead(stop, car(back).link(1), true), 0) << plain;
  }
  car_array.plain_walks = false;
}

// What a run leaves: every car of the city's list, the generator and the
// whole world's checksum.
struct TrafficState {
  std::vector<u32> cars;
  std::vector<float> values;
  u32 seed = 0;
  u64 world = 0;
  friend bool operator==(const TrafficState&, const TrafficState&) = default;
};

// Every car of the city as it stands: its number, place, heading, speed,
// path and flags.
std::vector<float> car_states(const City& city) {
  std::vector<float> out;
  for (u32 n : city.cars) {
    Car& c = *car_array[i32(n)];
    out.insert(out.end(), {float(n), c.x, c.y, c.speed, c.link_pos, c.get_angle_x(), float(c.path_nodes[1]),
                           float(c.path_nodes[2]), float(c.path_nodes[3]), float(c.remove), float(c.recycle),
                           float(c.road_piece), float(c.stopped_since)});
  }
  return out;
}

// The literal walks against the fast step (the lane table, and look-aheads
// whose last result is given again while nothing they read changed): every
// car compared after every update, at 60 updates a second, at the shell's
// 500 and at game speed 8, through the signals' phases, queues at red,
// spawns, recycling and a drop to no traffic.
TEST_F(CarTest, TheLiteralWalksAndTheFastStepMakeTheSameTraffic) {
  // A plus of two-way roads around a crossing, and a row beside it.
  add(roadtest::kCross, 5000, 5000);
  for (int i = 1; i <= 3; ++i) {
    add(roadtest::kStraight, 5000 - 256.0f * float(i), 5000);
    add(roadtest::kStraight, 5000 + 256.0f * float(i), 5000);
    add(roadtest::kStraight, 5000, 5000 - 256.0f * float(i), 1.5707964f);
    add(roadtest::kStraight, 5000, 5000 + 256.0f * float(i), 1.5707964f);
  }
  net().join_all();
  show_city();
  ViewFocus f = view_focus();
  f.camera.dist = 2400;  // 24 cars
  f.camera.x = 5000, f.camera.y = 5000;
  set_view_focus(f);
  std::vector<i8> start_states;
  for (i32 l = 1; l <= graph().get_link_count(); ++l) start_states.push_back(graph().get_link(l)->pass_state);

  // Along the fast run, every car's look-ahead is asked both ways on the
  // traffic as it stands: the lane table's walk against the graph's.
  size_t decisions = 0, stops = 0, differing = 0;
  const auto compare_decisions = [&] {
    for (u32 n : city->cars) {
      Car& c = car(n);
      const float braking = -c.speed * c.speed / (2 * car_array.tuning.decel);
      float fast_at = 0, plain_at = 0;
      const int fast_code = c.process_check_obstacles(fast_at, std::max(braking, 500.0f), 500, braking / 2);
      car_array.plain_walks = true;
      const int plain_code = c.process_check_obstacles(plain_at, std::max(braking, 500.0f), 500, braking / 2);
      car_array.plain_walks = false;
      ++decisions;
      stops += fast_code != 0;
      if (fast_code != plain_code || (fast_code && fast_at != plain_at)) ++differing;
    }
  };
  constexpr int kUpdates = 4500;
  std::vector<std::vector<float>> plain_updates;
  int first_differing_update = -1;
  const auto run = [&](bool plain) {
    car_array.deinit();
    city->cars.clear();
    for (u32 p = 1; p <= net().count(); ++p) piece(p).cars.clear();
    for (i32 l = 1; l <= graph().get_link_count(); ++l) {
      graph().get_link(l)->pass_state = start_states[size_t(l - 1)];
      graph().get_link(l)->occupancy = 0;
    }
    car_array.tuning = cartest::test_tuning();
    car_array.plain_walks = plain;
    misc.set_seed(99);
    sys.game_ms = 100000, sys.last_ms = 100000, sys.clock_step = 16, sys.speed = 1;
    for (int frame_no = 0; frame_no < kUpdates; ++frame_no) {
      // 60 updates a second, the shell's 500, then 60 at game speed 8.
      const int rate = frame_no % 1500 / 500;
      sys.speed = rate == 2 ? 8 : 1;
      sys.clock_step = rate == 1 ? 2 : 16u * u32(sys.speed);
      sys.game_ms += sys.clock_step, sys.last_ms += rate == 1 ? 2 : 16;
      // The signals of the crossing's two ways take turns on the game
      // clock, with amber between, passed on as the crossings pass theirs.
      const u32 phase = sys.game_ms / 1500 % 4;
      for (i32 l = 1; l <= graph().get_link_count(); ++l) {
        PathLink& link = *graph().get_link(l);
        const i8 before = link.pass_state;
        if (link.extra == 1) link.pass_state = phase == 0 ? 1 : phase == 1 ? -1 : 0;
        if (link.extra == 2) link.pass_state = phase == 2 ? 1 : phase == 3 ? -1 : 0;
        if (link.pass_state != before) car_array.note_pass_state(link);
      }
      // The east half is in view.
      for (u32 p = 1; p <= net().count(); ++p) piece(p).set_highlight(piece(p).x > 5000);
      for (u32 n : city->cars) car(n).set_highlight(car(n).x > 5000);
      // A drop to no traffic for a while, to run the removal passes.
      for (float& share : car_array.tuning.hour_share) share = frame_no % 1500 / 300 == 3 ? 0.0f : 1.0f;
      if (!plain && frame_no % 5 == 0) compare_decisions();
      car_array.process();
      if (plain)
        plain_updates.push_back(car_states(*city));
      else if (first_differing_update < 0 && car_states(*city) != plain_updates[size_t(frame_no)])
        first_differing_update = frame_no;
    }
    TrafficState s;
    s.cars = city->cars;
    s.values = car_states(*city);
    s.seed = misc.get_seed();
    s.world = kvtest::world_checksum().total();
    return s;
  };
  const TrafficState plain = run(true);
  car_array.looks_walked = car_array.looks_kept = 0;
  const TrafficState fast = run(false);
  car_array.plain_walks = false;
  EXPECT_GT(plain.cars.size(), 3u);
  EXPECT_EQ(first_differing_update, -1);
  EXPECT_EQ(plain.cars, fast.cars);
  EXPECT_EQ(plain.values, fast.values);
  EXPECT_EQ(plain.seed, fast.seed);
  EXPECT_EQ(plain.world, fast.world);
  // Enough of them stops (cars, signals, merges) to tell, and enough
  // look-aheads given again (a fifth here, on crowded lanes) to tell.
  EXPECT_GT(stops, decisions / 4);
  EXPECT_EQ(differing, 0u) << "of " << decisions;
  EXPECT_GT(car_array.looks_kept, car_array.looks_walked / 5) << car_array.looks_walked << " walked";
}

// A car put elsewhere between two steps, other than by the step, is seen
// by the look-ahead a car behind it keeps: here one that had met nothing
// on its lane finds the car put ahead of it, as the literal walk does.
TEST_F(CarTest, ACarMovedBetweenStepsIsSeenByTheLookAheadsKept) {
  one_way_row(8);  // its end beyond the look-ahead's reach
  show_city();
  ViewFocus f = view_focus();
  f.camera.dist = 400;  // two cars: none added or taken away
  set_view_focus(f);
  const auto run = [&](bool plain) {
    car_array.deinit();
    city->cars.clear();
    for (u32 p = 1; p <= net().count(); ++p) piece(p).cars.clear();
    car_array.plain_walks = plain;
    sys.game_ms = 100000, sys.last_ms = 100000;
    // The car behind stands (it overlaps the one ahead) and is stepped
    // after it: only the moving can tell the one ahead's look-ahead.
    const u32 moved = place(1, 0), driver = place(1, 0);
    car(driver).link_pos = 120;
    std::vector<std::vector<float>> updates;
    for (int i = 0; i < 8; ++i) {
      if (i == 3) car(moved).link_pos = car(driver).link_pos + 40;
      frame();
      car_array.process();
      updates.push_back(car_states(*city));
    }
    return updates;
  };
  const auto plain = run(true);
  car_array.looks_kept = 0;
  const auto fast = run(false);
  car_array.plain_walks = false;
  EXPECT_GT(car_array.looks_kept, 0u);
  EXPECT_EQ(plain, fast);
}

TEST_F(CarTest, TheSoundHearsTheShownCitysCars) {
  one_way_row(2);
  const u32 a = place(1, 0);
  const u32 b = place(2, 0);
  car(a).speed = 120, car(a).last_seen = 77;
  SoundTrafficLink sound;
  EXPECT_EQ(sound.car_count(), 0);  // no city shown
  show_city();
  ASSERT_EQ(sound.car_count(), 2);
  EXPECT_EQ(city->get_car(2), &car(b));
  const SoundCar heard = sound.car(1);
  EXPECT_EQ(heard.speed, 120);
  EXPECT_EQ(heard.last_visible_ms, 77u);
  EXPECT_FALSE(heard.actor_alive);
  EXPECT_EQ(sound.car(3).speed, 0);
}

}  // namespace
