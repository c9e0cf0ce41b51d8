#pragma once
// What the car tests share: the road fixture's city with a one-way lane
// model (4) added, the traffic tuning set in code, and the clocks the cars
// read set to a fixed frame of 0.1 s.
#include "app/sys.h"
#include "core/misc.h"
#include "core/view_focus.h"
#include "game/game_clock.h"
#include "game/tables/car_res.h"
#include "road_fixture.h"
#include "world/traffic/car.h"
#include "world/traffic/car_array.h"

namespace cartest {

inline constexpr u32 kOneWay = 4;

inline CarTuning test_tuning() {
  CarTuning t;
  for (float& share : t.hour_share) share = 0.5f;
  t.del_period = 2000;
  t.add_period = 500;
  t.min_gap = 10;
  t.recycle_wait = 20000;
  t.stuck_wait = 15000;
  t.stuck_speed = 1;
  t.lane_width = 100;
  t.default_length = 200;
  t.start_speed = 100;
  t.top_speed = 500;
  t.accel = 200;
  t.decel = -400;
  t.centripetal = 300;
  return t;
}

class CarTest : public roadtest::RoadTest {
 protected:
  void SetUp() override {
    RoadTest::SetUp();
    RoadLaneModel m;
    m.add_point({-128, 0, 0, ROAD_POINT_CAR});
    m.add_point({128, 0, 0, ROAD_POINT_CAR});
    m.add_lane_link(m.add_lane_set(false), 1, 2, 0);
    road_res_2.models.push_back(std::move(m));
    road_res_2.model_count = i32(road_res_2.models.size());
    car_array.tuning = test_tuning();
    saved_sys_[0] = sys.game_ms, saved_sys_[1] = sys.last_ms, saved_sys_[2] = sys.clock_step;
    saved_sys_[3] = u32(sys.speed);
    sys.game_ms = 100000, sys.last_ms = 100000, sys.clock_step = 100, sys.speed = 1;
    misc.set_seed(12345);
  }
  void TearDown() override {
    car_array.deinit();
    reset_view_focus();
    sys.game_ms = saved_sys_[0], sys.last_ms = saved_sys_[1], sys.clock_step = saved_sys_[2];
    sys.speed = i16(saved_sys_[3]);
    RoadTest::TearDown();
  }

  // A row of one-way pieces running east from x = 5000 at y = 5000.
  void one_way_row(int count) {
    for (int i = 0; i < count; ++i) add(kOneWay, 5000.0f + 256.0f * float(i), 5000);
    net().join_all();
  }
  RoadPiece& piece(u32 n) const { return *net().get_piece(i32(n)); }
  // A car of type 1 on lane point `point` of the piece.
  u32 place(u32 piece_no, int point) {
    RoadPiece& p = piece(piece_no);
    const u32 n = car_array.create_car(p.x, p.y, p.z, 1, &p);
    car_array.place_car(n, &p, p.lane_nodes[size_t(point)]);
    return n;
  }
  static Car& car(u32 n) { return *car_array[i32(n)]; }
  static void frame() { sys.game_ms += sys.clock_step, sys.last_ms += sys.clock_step; }
  void show_city() {
    ViewFocus f = view_focus();
    f.view_mode = ViewFocus::kCityView;
    f.city = number;
    f.camera.dist = 2000;
    set_view_focus(f);
  }

 private:
  u32 saved_sys_[4] = {};
};

}  // namespace cartest
