/*
 * Drives cars by hand through the steps of their update: choosing links, looking ahead for
 * obstacles, setting speed, moving, changing road pieces and being saved. Cars come either from
 * the car array, standing on a row of one-way pieces, or loose, with a path window written
 * directly over a small graph sketched for the case. Whole updates follow a call that advances the
 * clocks by one frame of 0.1 s, while single steps are called alone with the distance or stop
 * value passed by reference. Expected numbers follow from the fixture's tuning and from a default
 * reach of 100 in front of and behind the car's centre.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "car_fixture.h"
#include "core/angle.h"
#include "core/err.h"
#include "game/game_clock.h"
#include "gfx/sys3d.h"
#include "mesh/actor.h"
#include "mesh/actor_def.h"
#include "mesh/actor_test_util.h"
#include "path/path_nodes.h"

namespace {

using cartest::CarTest;

// Nodes and links added to the fixture's graph by hand, for the cases the
// lane models do not make.
struct Sketch {
  PathNodes& g;
  u32 node(float x, float y) {
    const u32 n = g.add_node();
    g.get_node(i32(n))->pos = {x, y, 0};
    return n;
  }
  // The pass state is 1 for open, 0 for closed and -1 for closing. Tests hold the returned
  // reference while they add further links, so they depend on links staying where they are in
  // memory.
  PathLink& link(u32 a, u32 b, i8 pass = 1) {
    PathLink& l = *g.get_link(i32(g.add_link(g.get_node(i32(a)), g.get_node(i32(b)))));
    l.pass_state = pass;
    return l;
  }
};

// A car outside the array on the fixture's map node, its window set by hand.
struct LooseCar {
  Car car;
  // Slot 1 of the window is the node behind the car, slot 2 the one it drives to and slot 3 the
  // one after; link k joins node k to node k + 1. Slot 0 is history and is passed as 0. The length
  // of link 1 is copied here because the moving and speed steps measure against `link_length`, not
  // against the link itself.
  LooseCar(u16 city, const std::vector<u32>& nodes, const std::vector<u32>& links) {
    car.init(nullptr, 5000, 5000, 0, 1, city);
    for (size_t s = 0; s < nodes.size(); ++s) car.set_path_node(int(s), nodes[s]);
    for (size_t k = 0; k < links.size(); ++k) car.set_path_link(int(k), links[k]);
    if (const PathLink* l = car.link(1)) car.link_length = l->length;
  }
};

// Sends the expected direction through `Angle` as well, so that the comparison uses the same
// conversion and range of radians as the car's heading.
float heading_of(float dx, float dy) {
  Angle a;
  a.set_vector(dx, dy);
  return a.radians();
}

// The lane nodes lie at x = 4872, 5128, 5384 and 5640. The car starts on the first and has to pass
// 5384, which takes it over two piece borders and two changes of link.
TEST_F(CarTest, DrivesAlongTheRowChangingPiecesAndCountingItselfOnLinks) {
  one_way_row(3);
  const u32 n = place(1, 0);
  Car& c = car(n);
  EXPECT_EQ(c.road_piece, 1u);
  EXPECT_NE(c.path_nodes[2], 0u);
  EXPECT_NE(c.path_nodes[3], 0u);
  frame();
  c.process();
  // The first update puts the car on its curve heading along the tangent.
  EXPECT_FLOAT_EQ(c.y, 5000);
  EXPECT_FLOAT_EQ(c.get_angle_x(), heading_of(1, 0));
  EXPECT_EQ(c.link(1)->occupancy, 1);
  bool reached_second = false;
  for (int i = 0; i < 40 && c.x < 5400; ++i) {
    frame();
    c.process();
    // The car is on piece 2 for just part of the run, so the sighting is gathered over the frames
    // instead of being read at the end.
    reached_second = reached_second || c.road_piece == 2;
    int occupied = 0;
    // Link numbers start at 1. The sum must stay 1 on every frame: moving on to the next link has
    // to release the old one in the same update, or followers would see a car in two places or in
    // none.
    for (i32 l = 1; l <= graph().get_link_count(); ++l) occupied += graph().get_link(l)->occupancy;
    ASSERT_EQ(occupied, 1);
  }
  EXPECT_TRUE(reached_second);
  EXPECT_GT(c.x, 5384);
  EXPECT_EQ(piece(1).car_count() + piece(2).car_count() + piece(3).car_count(), 1u);
  // Removal has to hand back the link's occupancy, the city's entry and the piece's entry, since
  // each of them is counted separately.
  car_array.del_car(n);
  for (i32 l = 1; l <= graph().get_link_count(); ++l) EXPECT_EQ(graph().get_link(l)->occupancy, 0);
  EXPECT_EQ(city->get_car_count(), 0);
  EXPECT_EQ(piece(1).car_count() + piece(2).car_count() + piece(3).car_count(), 0u);
}

// A road's end: the car brakes to stand before it on its last lane, which it
// keeps, so the cars after it find it there and queue behind it; standing,
// it is marked for recycling in time. A car that reaches the end all the
// same (from a standstill after a load, say) stands there on its lane.
TEST_F(CarTest, ADeadEndLeavesTheCarStandingOnItsLaneAndSpeedZeroMovesNothing) {
  one_way_row(3);
  const u32 n = place(1, 0);
  Car& c = car(n);
  // Six seconds are enough to brake to a stand. With a gap of 10 and a front of 100 the centre
  // rests at 5640 - 10 - 100 = 5530, which is 146 along the last link.
  for (int i = 0; i < 60; ++i) frame(), c.process();
  ASSERT_NE(c.link(1), nullptr);
  EXPECT_EQ(c.link(1)->b->pos.x, 5640);
  EXPECT_EQ(c.speed, 0);
  const float gap = car_array.tuning.min_gap;
  // Where a car stands along the row, as the look-ahead measures it.
  const auto along = [](const Car& k) { return k.link(1)->a->pos.x + k.link_pos; };
  EXPECT_NEAR(along(c) + c.front(), 5640 - gap, 0.5f);
  const u32 n3 = place(1, 0);
  Car& e = car(n3);
  // The follower's front stops a gap short of the first car's rear: 5530 - 100 - 10 = 5420, so its
  // centre rests at 5320, still on the link before. The first car is stepped too, so its standing
  // time goes on counting.
  for (int i = 0; i < 60; ++i) frame(), e.process(), c.process();
  EXPECT_EQ(e.speed, 0);
  EXPECT_NEAR(along(e) + e.front(), along(c) - c.rear() - gap, 0.5f);
  // Another 16 seconds carry both cars past the 15-second wait. The queued car is marked as well,
  // although what holds it is a car and not the road's end.
  for (int i = 0; i < 160; ++i) frame(), e.process(), c.process();
  EXPECT_EQ(c.recycle, 1);
  EXPECT_EQ(e.recycle, 1);
  car_array.del_car(n3);
  // Puts the car one unit before the end with 50 still to go. The move must use up the whole
  // distance, clamp the position to the link's length and keep the window where it is, as there is
  // no next node to shift to.
  c.link_pos = c.link_length - 1;
  float rest = 50;
  c.process_move(rest);
  EXPECT_EQ(rest, 0);
  EXPECT_EQ(c.link_pos, c.link_length);
  EXPECT_EQ(c.link(1)->b->pos.x, 5640);
  EXPECT_FLOAT_EQ(c.x, 5640);
  EXPECT_EQ(c.speed, 0);
  car_array.del_car(n);
  // A paused game: no movement, no standing time.
  const u32 n2 = place(1, 0);
  Car& d = car(n2);
  show_city();
  // With a clock step of 0, `frame()` leaves the clocks where they are. `stopped_since` must stay
  // 0, or a long pause would count as standing time and mark cars for recycling.
  sys.speed = 0, sys.clock_step = 0;
  const float x0 = d.x;
  for (int i = 0; i < 5; ++i) frame(), car_array.process();
  EXPECT_EQ(d.x, x0);
  EXPECT_EQ(d.stopped_since, 0u);
}

// An open link weighs twice as much as a closed one, so about 200 of 300 draws should take it. The
// spread of such a count is about 8, which makes 30 a wide margin, and the fixture's fixed seed
// makes the draws repeatable.
TEST_F(CarTest, LinkChoiceFavoursOpenLinksAndFallsBackToClosingOnes) {
  Sketch s{graph()};
  const u32 c = s.node(5000, 5000), open = s.node(5100, 5000), closed = s.node(5000, 5100), amber = s.node(4900, 5000);
  s.link(c, open, 1);
  s.link(c, closed, 0);
  int opens = 0;
  for (int i = 0; i < 300; ++i) {
    // A new car for each draw keeps an earlier choice out of the window. Asking for slot 2 chooses
    // among the links that leave the node in slot 1.
    LooseCar lc(number, {0, c}, {});
    opens += lc.car.choose_next_node(2) == open;
  }
  EXPECT_NEAR(opens, 200, 30);

  Sketch t{graph()};
  const u32 c2 = t.node(6000, 6000), only_closed = t.node(6100, 6000);
  t.link(c2, only_closed, 0);
  LooseCar a(number, {0, c2}, {});
  // A closed link is still taken when nothing else leaves the node. The car then has a route and
  // waits at the signal, instead of treating the node as a dead end.
  EXPECT_EQ(a.car.choose_next_node(2), only_closed);

  const u32 c3 = t.node(6500, 6000);
  const PathLink& l = t.link(c3, amber, -1);
  LooseCar b(number, {0, c3}, {});
  EXPECT_EQ(b.car.choose_next_node(2), amber);
  // Choosing a node for slot 2 also records the link leading there in slot 1 of the links; the two
  // have to agree, because later steps read the link and not the pair of nodes.
  EXPECT_EQ(b.car.path_links[1], l.number);

  // Nothing leaves this node, and 0 is the answer that marks the end of a road.
  LooseCar dead(number, {0, amber}, {});
  EXPECT_EQ(dead.car.choose_next_node(2), 0u);
}

// On a link of length 0 a fraction of the way along has no value, so the link must be left before
// one is needed. `move_step` reports the end of the link and leaves the distance of 50 untouched;
// `process_move` then shifts the window to b and spends that distance on the link of length 100.
TEST_F(CarTest, AZeroLengthLinkIsPassedAtOnce) {
  Sketch s{graph()};
  const u32 a = s.node(5000, 5000), b = s.node(5000, 5000), c = s.node(5100, 5000);
  const PathLink& ab = s.link(a, b);
  const PathLink& bc = s.link(b, c);
  LooseCar lc(number, {0, a, b, c}, {0, ab.number, bc.number});
  Car& car = lc.car;
  EXPECT_EQ(car.link_length, 0);
  float d = 50;
  EXPECT_EQ(car.move_step(d), 1);
  EXPECT_EQ(d, 50);
  EXPECT_EQ(car.x, 5000);
  EXPECT_EQ(car.link_pos, 0);
  d = 50;
  car.process_move(d);
  EXPECT_EQ(car.path_nodes[1], b);
  EXPECT_FLOAT_EQ(car.link_length, 100);
}

// Distances are those of one frame. From 490, reaching 500 takes 0.05 s: 0.05 × 495 + 0.05 × 500 =
// 49.75. From 100 the speed rises to 120 at an average of 110, giving 11. A red entry 105 away
// leaves 105 - 100 - 10 = -5. In the last case the front is at 150, already past the entry at 100,
// so the signal no longer holds the car.
TEST_F(CarTest, SpeedFollowsTheStopPointAndTheTopSpeed) {
  struct Case {
    const char* name;
    float speed;
    float pass;  // of the next link
    float length;
    float link_pos;
    float distance, new_speed;
  };
  // Frame 0.1 s; top 500, accel 200, decel -400, gap 10, default front 100.
  const Case cases[] = {
      {"top speed with an open road", 500, 1, 1000, 0, 50, 500},
      {"acceleration reaching the top within the frame", 490, 1, 1000, 0, 49.75f, 500},
      // The distance is cut to the stop point behind: the drive loop moves nothing.
      {"a red entry closer than the gap: stand", 100, 0, 105, 0, -5, 0},
      {"a red entry far ahead: drive freely", 100, 0, 1000, 0, 11, 120},
      {"a red link entered past the line while open", 100, 0, 100, 50, 11, 120},
  };
  for (const Case& k : cases) {
    Sketch s{graph()};
    const u32 a = s.node(5000, 5000), b = s.node(5000 + k.length, 5000), c = s.node(5000 + k.length + 300, 5000);
    const PathLink& ab = s.link(a, b);
    const PathLink& bc = s.link(b, c, i8(k.pass));
    LooseCar lc(number, {0, a, b, c}, {0, ab.number, bc.number});
    lc.car.speed = k.speed;
    lc.car.link_pos = k.link_pos;
    float d = -1;
    lc.car.process_speed(d);
    EXPECT_NEAR(d, k.distance, 1e-3) << k.name;
    EXPECT_NEAR(lc.car.speed, k.new_speed, 1e-3) << k.name;
  }
}

// The stop is measured from the front bumper, 400 - 100 = 300, without the minimum gap, which the
// speed step takes off later. At speed 1000 the braking distance is 1000² / 800 = 1250; half of
// it, 625, is more than 300, so the car runs the amber. At speed 100 half is 6.25 and it stops.
TEST_F(CarTest, SignalsAheadFollowTheBrakingMarginAndTheCarsOwnLink) {
  struct Case {
    const char* name;
    i8 own, next;
    float speed;
    int code;
    float stop;
  };
  // Own link 400 long, the car at its start with a front of 100.
  const Case cases[] = {
      {"red ahead", 1, 0, 100, Car::kStopSignal, 300},
      {"amber ahead, far beyond half the braking distance", 1, -1, 100, Car::kStopSignal, 300},
      {"amber ahead within half the braking distance", 1, -1, 1000, 0, 0},
      {"a car on a red link ignores the signals ahead", 0, 0, 100, 0, 0},
  };
  for (const Case& k : cases) {
    Sketch s{graph()};
    const u32 a = s.node(5000, 5000), b = s.node(5400, 5000), c = s.node(5700, 5000), d = s.node(6400, 5000);
    const PathLink& ab = s.link(a, b, k.own);
    const PathLink& bc = s.link(b, c, k.next);
    // Carries the road on to 1400 from the car, so that no road end near the signal can supply a
    // stop of its own.
    s.link(c, d);
    LooseCar lc(number, {0, a, b, c}, {0, ab.number, bc.number});
    lc.car.fill_default_extent();
    const float braking = k.speed * k.speed / 800;
    float stop = 0;
    EXPECT_EQ(lc.car.process_check_obstacles(stop, 500, 500, braking / 2), k.code) << k.name;
    // With a code of 0 there is no stop point, so the value is left unchecked.
    if (k.code) {
      EXPECT_FLOAT_EQ(stop, k.stop) << k.name;
    }
  }
}

// The window leads over the open link to c, yet the red link to d, which leaves the same node,
// still gives a stop at 400 - 100 = 300. The signal check therefore does not depend on which
// branch the car drew.
TEST_F(CarTest, BothLeavingLinksAreExaminedWhicheverWasChosen) {
  Sketch s{graph()};
  const u32 a = s.node(5000, 5000), b = s.node(5400, 5000), c = s.node(5700, 5000), d = s.node(5400, 5300);
  const PathLink& ab = s.link(a, b);
  const PathLink& bc = s.link(b, c, 1);
  s.link(b, d, 0);
  LooseCar lc(number, {0, a, b, c}, {0, ab.number, bc.number});
  float stop = 0;
  EXPECT_EQ(lc.car.process_check_obstacles(stop, 500, 500, 0), Car::kStopSignal);
  EXPECT_FLOAT_EQ(stop, 300);
}

// Thirty forks whose two lanes meet again: 2^30 routes to the red link at
// the end, each lane looked along once, the stop at the nearest distance.
TEST_F(CarTest, LanesThatMeetAgainAreLookedAlongOnce) {
  Sketch s{graph()};
  const u32 a = s.node(4600, 5000);
  const u32 start = s.node(5000, 5000);
  const PathLink& own = s.link(a, start);
  u32 at = start;
  float x = 5000;
  for (int i = 0; i < 30; ++i, x += 100) {
    const u32 top = s.node(x + 50, 5050), bottom = s.node(x + 50, 4950), next = s.node(x + 100, 5000);
    // Both lanes of a fork have the same length, √(50² + 50²) ≈ 70.71, so the nearest distance
    // does not depend on the branch taken. A walk that followed each route separately would double
    // its work at every fork.
    s.link(at, top), s.link(at, bottom), s.link(top, next), s.link(bottom, next);
    at = next;
  }
  s.link(at, s.node(x + 300, 5000), 0);
  LooseCar lc(number, {0, a, start}, {0, own.number});
  lc.car.fill_default_extent();
  float stop = 0;
  EXPECT_EQ(lc.car.process_check_obstacles(stop, 6000, 500, 0), Car::kStopSignal);
  // 400 for the car's own link plus 30 × 141.42 for the forks, less the front of 100, is about
  // 4542.6. That lies within the 6000 passed in, so the red link is reached.
  EXPECT_NEAR(stop, 400 + 30 * 2 * std::sqrt(5000.0f) - 100, 0.5f);
}

// For the quarter turn the radius is 100, the allowed speed squared 300 × 100 = 30000 and the
// braking distance 30000 / 800 = 37.5, added to the 1000 left on the link. Near a half turn the
// sine goes towards 0 and the radius grows: at about 0.001 it is 100000, which gives 37500 + 1000.
// The upper bounds demand a finite result, since infinity and NaN both fail them.
TEST_F(CarTest, CurvesSlowTheCarByTheTurnRadius) {
  struct Case {
    const char* name;
    float dx, dy;
    int code;
    float at_least, at_most;
  };
  // rem 1000, the next link 200 long: radius 100 / |sin|, braking from the
  // allowed speed over 300 r / 800.
  const Case cases[] = {
      {"straight on", 1, 0, 0, 0, 0},
      {"a quarter turn", 0, 1, Car::kStopCurve, 1037.49f, 1037.51f},
      {"a half turn", -1, 0, Car::kStopCurve, 1e8f, std::numeric_limits<float>::max()},
      {"nearly a half turn", -1, 0.001f, Car::kStopCurve, 3e4f, std::numeric_limits<float>::max()},
  };
  for (const Case& k : cases) {
    Sketch s{graph()};
    // Scaling by n keeps the next link 200 long in every direction, so the radius depends on the
    // angle alone.
    const float n = std::sqrt(k.dx * k.dx + k.dy * k.dy);
    const u32 a = s.node(5000, 5000), b = s.node(6000, 5000), c = s.node(6000 + 200 * k.dx / n, 5000 + 200 * k.dy / n);
    const PathLink& ab = s.link(a, b);
    const PathLink& bc = s.link(b, c);
    LooseCar lc(number, {0, a, b, c}, {0, ab.number, bc.number});
    float stop = 0;
    EXPECT_EQ(lc.car.check_curve(stop, 2000), k.code) << k.name;
    if (k.code) {
      EXPECT_GE(stop, k.at_least) << k.name;
      EXPECT_LE(stop, k.at_most) << k.name;
    }
  }
}

TEST_F(CarTest, CarsAheadStopFollowersAndBlockSpawns) {
  one_way_row(3);
  const u32 front = place(2, 0);
  const u32 back = place(1, 0);
  // Moves the car 50 past the node, which makes the rear of its body reach back over the border on
  // to the link behind.
  car(front).link_pos = 50;
  float stop = 0;
  EXPECT_EQ(car(back).process_check_obstacles(stop, 1000, 500, 0), Car::kStopCar);
  // Rear of the car ahead at 50 - 100 beyond the node 256 away, less the front.
  EXPECT_FLOAT_EQ(stop, 256 + (50 - 100) - 100);
  EXPECT_TRUE(car(back).is_spawn_clear());
  // The new car's centre is 50 from that of the car ahead, well inside their combined reach of
  // 200; the car on piece 1 is 306 away and clear.
  const u32 twin = place(2, 0);
  EXPECT_FALSE(car(twin).is_spawn_clear());
}

TEST_F(CarTest, AtAMergeTheCarWhoseFrontIsNotFartherGoesFirst) {
  one_way_row(1);
  Sketch s{graph()};
  const u32 a = s.node(5000, 5000), b = s.node(5400, 4600), m = s.node(5400, 5000), c = s.node(5800, 5000);
  const u32 d = s.node(6600, 5000);
  // The sketched nodes are given to piece 1, the piece both cars are entered on, so that cars and
  // lanes belong together as they would on a built road.
  for (u32 n : {a, b, m, c, d}) graph().get_node(i32(n))->owner[0] = 1;
  const PathLink& am = s.link(a, m);
  const PathLink& bm = s.link(b, m);
  const PathLink& mc = s.link(m, c);
  s.link(c, d);
  const auto on = [&](u32 from, const PathLink& l, float pos) {
    RoadPiece& p = piece(1);
    // These cars come from the array, because a car looking ahead has to find the other one. The
    // window and link length are then written by hand, as the piece's own lane nodes do not
    // include the merge.
    const u32 n = car_array.create_car(5000, 5000, 0, 1, &p);
    Car& car = *car_array[i32(n)];
    car.set_path_node(1, from);
    car.set_path_node(2, m);
    car.set_path_node(3, c);
    car.set_path_link(1, l.number);
    car.set_path_link(2, mc.number);
    car.link_length = l.length, car.link_pos = pos;
    return n;
  };
  const u32 own = on(a, am, 100), other = on(b, bm, 100);
  float stop = 0;
  // Both links are 400 long and both fronts stand at 200. A tie must not make a car yield, or two
  // equal cars would each wait for the other.
  EXPECT_EQ(car(own).process_check_obstacles(stop, 500, 500, 0), 0);  // equal: no yielding
  car(other).link_pos = 101;
  EXPECT_EQ(car(own).process_check_obstacles(stop, 500, 500, 0), Car::kStopMerge);
  // Its front keeps half a lane width before the node of a right-angled merge.
  EXPECT_FLOAT_EQ(stop, 400 - 100 - 100 - 50);
}

TEST_F(CarTest, StandingLongerThanTheWaitMarksTheCarForRecycling) {
  Sketch s{graph()};
  const u32 a = s.node(5000, 5000), b = s.node(5300, 5000), c = s.node(5600, 5000);
  const PathLink& ab = s.link(a, b);
  const PathLink& bc = s.link(b, c, 0);
  LooseCar lc(number, {0, a, b, c}, {0, ab.number, bc.number});
  // The front is at 290 of 300, exactly the minimum gap, so no distance is left and the car stands
  // from the first call on.
  lc.car.link_pos = 190;  // the front 10 before the red entry
  float d = 0;
  lc.car.process_speed(d);
  EXPECT_EQ(lc.car.stopped_since, sys.game_ms);
  // The comparison is strict: after exactly 15000 ms the car is unmarked, and one millisecond more
  // marks it. Standing time runs on the game clock.
  sys.game_ms += 15000;
  lc.car.process_speed(d);
  EXPECT_EQ(lc.car.recycle, 0);
  sys.game_ms += 1;
  lc.car.process_speed(d);
  EXPECT_EQ(lc.car.recycle, 1);
}

// The level falls evenly from 255 at midnight to 0 at minute 360, stays there until 1080 and
// climbs back by 1440. Halfway, 127.5 is cut down to 127.
TEST(CarNightTest, LevelFollowsTheMinuteOfDay) {
  const std::pair<float, i32> cases[] = {{0, 255}, {180, 127}, {360, 0}, {720, 0}, {1080, 0}, {1260, 127}, {1440, 255}};
  for (const auto& [minute, level] : cases) EXPECT_EQ(Car::night_level(minute), level) << minute;
}

TEST_F(CarTest, SavedRecordKeepsTheCarAndRefusesWhatNamesNothing) {
  one_way_row(2);
  const u32 n = place(1, 0);
  for (int i = 0; i < 4; ++i) frame(), car(n).process();
  ByteWriter w;
  car(n).write_record(w);
  ASSERT_EQ(w.size(), CarRecord::kSize);
  const std::vector<u8> good(w.data(), w.data() + w.size());
  {
    Car back;
    ByteReader r(good.data(), good.size());
    ASSERT_TRUE(back.read_record(r));
    EXPECT_EQ(r.pos(), CarRecord::kSize);
    EXPECT_EQ(std::memcmp(back.path_nodes, car(n).path_nodes, sizeof back.path_nodes), 0);
    EXPECT_EQ(std::memcmp(back.path_links, car(n).path_links, sizeof back.path_links), 0);
    EXPECT_EQ(std::memcmp(back.curve.get(), car(n).curve.get(), sizeof(CarPathCurve)), 0);
    EXPECT_EQ(back.link_pos, car(n).link_pos);
    EXPECT_EQ(back.speed, car(n).speed);
    EXPECT_EQ(back.road_piece, car(n).road_piece);
    EXPECT_EQ(back.map_object, car(n).map_object);
    // Clearing `inited` before the car goes out of scope keeps its clean-up from taking it out of
    // lists it was not entered in.
    back.inited = 0;  // not entered in any list
  }
  // The values are copied bytewise because several offsets, such as 185 and 190, are not multiples
  // of 4. The offsets below are tied to the record's layout and must change with it.
  const auto put_u32 = [](std::vector<u8>& b, size_t at, u32 v) { std::memcpy(b.data() + at, &v, 4); };
  const auto put_f32 = [](std::vector<u8>& b, size_t at, float v) { std::memcpy(b.data() + at, &v, 4); };
  struct Damage {
    const char* name;
    std::function<void(std::vector<u8>&)> apply;
    bool accepted;
  };
  // Every case damages a fresh copy of a good record. The accepted ones clear the piece number,
  // which lets the loop expect a null `piece()`. The top speed itself is accepted and one unit
  // above it refused.
  const Damage cases[] = {
      {"no road piece", [&](std::vector<u8>& b) { put_u32(b, 185, 0); }, true},
      {"a type outside the table", [&](std::vector<u8>& b) { put_u32(b, 168, 60000); }, false},
      {"a city that is not live", [&](std::vector<u8>& b) { put_u32(b, 176, 77); }, false},
      {"a node the graph lacks", [&](std::vector<u8>& b) { put_u32(b, 40, 99999); }, false},
      {"a link the graph lacks", [&](std::vector<u8>& b) { put_u32(b, 60, 99999); }, false},
      {"on a link without one", [&](std::vector<u8>& b) { put_u32(b, 56, 0), b[189] = 1; }, false},
      {"a position that is not a number",
       [&](std::vector<u8>& b) { put_f32(b, 190, std::numeric_limits<float>::quiet_NaN()); }, false},
      {"a negative speed", [&](std::vector<u8>& b) { put_f32(b, 198, -1); }, false},
      {"the top speed, no road piece",
       [&](std::vector<u8>& b) { put_f32(b, 198, car_array.tuning.top_speed), put_u32(b, 185, 0); }, true},
      {"past the top speed", [&](std::vector<u8>& b) { put_f32(b, 198, car_array.tuning.top_speed + 1); }, false},
      {"an infinite length", [&](std::vector<u8>& b) { put_f32(b, 194, std::numeric_limits<float>::infinity()); },
       false},
      {"a piece that does not exist", [&](std::vector<u8>& b) { put_u32(b, 185, 999); }, false},
      {"a short record", [&](std::vector<u8>& b) { b.pop_back(); }, false},
  };
  for (const Damage& k : cases) {
    std::vector<u8> bytes = good;
    k.apply(bytes);
    Car back;
    ByteReader r(bytes.data(), bytes.size());
    EXPECT_EQ(back.read_record(r), k.accepted) << k.name;
    if (k.accepted) {
      EXPECT_EQ(back.piece(), nullptr) << k.name;
    } else {
      // A refused record must leave no curve behind, so that a half-read car is not taken for a
      // usable one.
      EXPECT_EQ(back.curve, nullptr) << k.name;
    }
    back.inited = 0;
  }
}

TEST_F(CarTest, TuningRefusesBrakingAndAccelerationOfTheWrongSign) {
  std::string keys;
  // Builds one key per hour, with the hour padded to two digits. The values are percentages: 50
  // becomes a share of 0.5.
  for (int h = 0; h < 24; ++h) keys += "[%max" + std::string(h < 10 ? "0" : "") + std::to_string(h) + "00]50\n";
  keys +=
      "[pDelTime]2000\n[pAddTime]500\n[minCDist]120\n[minRWait]20000\n[maxCWait]15000\n[maxCWaiS]1.0\n"
      "[maxWidth]100\n[maxLenth]400\n[startSpd]200\n[maxSpd]800\n[maxCentA]300\n";
  const auto with = [&](const char* accel, const char* decel) {
    citytest::set_constants("{CAR}\n" + keys + "[maxAccel]" + accel + "\n[maxDecel]" + decel + "\n");
  };
  with("300", "-500");
  car_array.init();
  EXPECT_FLOAT_EQ(car_array.tuning.hour_share[7], 0.5f);
  EXPECT_EQ(car_array.tuning.del_period, 2000);
  EXPECT_FLOAT_EQ(car_array.tuning.decel, -500);
  // Zero is refused for either key, not just the opposite sign: the braking distance divides by
  // the deceleration. The error has to name both the key and its section.
  for (const auto& [accel, decel, key] : {std::tuple{"300", "0", "maxDecel"}, std::tuple{"0", "-500", "maxAccel"}}) {
    with(accel, decel);
    try {
      car_array.init();
      ADD_FAILURE() << key;
    } catch (const FatalError& e) {
      EXPECT_NE(std::string(e.what()).find(key), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("CAR"), std::string::npos) << e.what();
    }
  }
  // Puts the shared constants and the tuning back, since `init` has replaced the values that the
  // fixture set.
  citytest::set_constants();
  car_array.tuning = cartest::test_tuning();
}

}  // namespace

namespace {

using cartest::CarTest;

TEST_F(CarTest, TheActorGivesTheExtentTheNightLevelAndTheViewNotices) {
  one_way_row(1);
  const u32 n = place(1, 0);
  Car& c = car(n);
  ActorDef def;
  const BoundSphere sphere{{0, 10, 0}, 50};
  def.create_from_plane(actortest::triangle_plane(1), &sphere);
  Actor body;
  body.def = &def;
  body.init();
  // The callback refers to actors on this function's stack, so it has to be cleared before the
  // test returns. It answers to id 3, the number given to the car below.
  views.on_city_actor = [&](u32 id) { return id == 3 ? &body : nullptr; };
  // Without its actor the car keeps the default reach.
  frame(), c.process();
  EXPECT_EQ(c.extent_known, 0);
  EXPECT_FLOAT_EQ(c.front(), 100);
  c.actor = 3;
  frame(), c.process();
  EXPECT_EQ(c.extent_known, 1);
  // The sphere's centre lies 10 off the car's origin towards the rear, so a radius of 50 reaches
  // 40 forward and 60 back.
  EXPECT_FLOAT_EQ(c.front(), 40);
  EXPECT_FLOAT_EQ(c.rear(), 60);

  // The night level on an actor that takes overrides.
  Actor lit;
  views.on_city_actor = [&](u32 id) { return id == 3 ? &lit : nullptr; };
  const float minute_before = game_clock.minute;
  const u8 lighting_before = sys3d.time_of_day_lighting;
  sys3d.time_of_day_lighting = 1;
  game_clock.minute = 1440;
  // At minute 1440 the level is 255 and the override goes on. At noon the level is 0 and the
  // override has to be switched off again, or the actor would keep a fixed brightness through the
  // day.
  c.update();
  EXPECT_EQ(lit.get_brightness_override(), 1);
  EXPECT_EQ(lit.brightness, 255);
  game_clock.minute = 720;
  c.update();
  EXPECT_EQ(lit.get_brightness_override(), 0);
  EXPECT_EQ(lit.brightness, 0);
  game_clock.minute = minute_before;
  sys3d.time_of_day_lighting = lighting_before;

  // Seen again: the recycle mark goes and the clock of the last sight moves.
  c.recycle = 1;
  sys.last_ms = 777;
  // The car was out of view, so this call is a change into view. It saves the car from recycling
  // and stamps `last_seen` from the real-time clock, not the game clock.
  EXPECT_EQ(c.set_highlight(1), 1);
  EXPECT_EQ(c.recycle, 0);
  EXPECT_EQ(c.last_seen, 777u);
  c.recycle = 1;
  c.set_highlight(1);
  EXPECT_EQ(c.recycle, 1);  // only the change into view clears it
  c.set_highlight(0);
  EXPECT_EQ(c.in_view, 0);

  // Lamps: colours by number, never shown.
  EXPECT_EQ(c.get_light(1).colour, ColorRGBA(255, 255, 255, 125));
  EXPECT_EQ(c.get_light(5).colour, ColorRGBA(255, 128, 0, 125));
  EXPECT_FLOAT_EQ(c.get_light(8).height, 30);
  EXPECT_FLOAT_EQ(c.get_light(9).width, 28);
  EXPECT_FALSE(c.get_light(2).is_shown());
  const u8 shown_before = kind_visible[kCarType];
  // Visibility is looked up by the object's type, so the type is set before the switch for that
  // type is tried both ways.
  c.set_type(kCarType);
  kind_visible[kCarType] = 1;
  EXPECT_TRUE(c.is_shown());
  kind_visible[kCarType] = 0;
  EXPECT_FALSE(c.is_shown());
  kind_visible[kCarType] = shown_before;
  views.on_city_actor = nullptr;
}

// A border node can belong to two pieces, and the car has to pick the one it is entering. The
// piece shared with the node behind decides; failing that, the first owner that differs from the
// car's present piece is taken.
TEST_F(CarTest, ABorderNodeSharedWithNeitherPieceBehindMovesTheCarToItsFirstOtherOwner) {
  one_way_row(3);
  const u32 n = place(1, 0);
  Car& c = car(n);
  PathNode& behind = *graph().get_node(i32(c.path_nodes[1]));
  PathNode& next = *graph().get_node(i32(c.path_nodes[2]));
  // The node behind belongs to piece 1 only; the next one to pieces 3 and 2.
  behind.owner[0] = 1, behind.owner[1] = 0;
  next.owner[0] = 3, next.owner[1] = 2;
  // After the shift, the node with owners 3 and 2 is the one behind the car and the old one is in
  // slot 0. The update compares these two, so it has to come after the shift.
  c.shift_path();
  c.update_road_piece();
  EXPECT_EQ(c.road_piece, 3u);
  EXPECT_EQ(piece(3).car_count(), 1u);
  EXPECT_EQ(piece(1).car_count(), 0u);
  // Shared with the piece behind: that owner wins over the first.
  c.road_piece = 1;
  // The piece number and the pieces' own car lists are separate records, so both are set back by
  // hand before the second try.
  piece(3).remove_car(n), piece(1).add_car(n);
  // Both nodes now share piece 2, which beats piece 3 even though 3 is listed first.
  behind.owner[1] = 2;
  c.update_road_piece();
  EXPECT_EQ(c.road_piece, 2u);
}

}  // namespace
