// Harbourton of the demo data with its roads built from the map, its cars
// driven for ten game minutes at game speed 1 and at 8 with every crossing
// stepped each frame, and an observer of every frame.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "app/sys.h"
#include "core/misc.h"
#include "core/view_focus.h"
#include "lib/map_item_text_writer.h"
#include "lib/road_kit.h"
#include "lib/scene_map_source.h"
#include "path/path_nodes.h"
#include "world/city/city_fixture.h"
#include "world/city/city_map.h"
#include "world/city/map_item_res.h"
#include "world/traffic/car.h"
#include "world/traffic/car_array.h"
#include "world/traffic/road_intersect.h"
#include "world/traffic/road_piece_array.h"
#include "world/traffic/road_res_2.h"
#include "world/traffic/street_light.h"
#include "world/traffic/traffic_light.h"

namespace {

namespace fs = std::filesystem;

class CarDemoTest : public citytest::CityTest {
 protected:
  void SetUp() override {
    CityTest::SetUp();
    const fs::path content = fs::path(kvtest::source_dir()) / "content";
    for (const char* archive : {"ITEM/OBJECT/CITY_pro.res", "ITEM/OBJECT/ROAD/ROAD_pro.res", "RESOURCE/MAP_FIRM.RES",
                                "RESOURCE/MAP_BUILD.RES", "RESOURCE/MAP_SPACE.RES", "RESOURCE/MAP_PLACE.RES"})
      kvtest::write_file(archive, kvtools::make_map_text_archive(content / (std::string(archive) + ".maptext")));
    kvtest::write_file("RESOURCE/ROADDEMO.RES",
                       kvtools::make_road_lane_res(kvtools::read_road_kit(content / "RESOURCE/ROADLANE.RES.roadkit")));
    road_res_2.init("RESOURCE\\ROADDEMO.RES");
    auto source = kvtools::read_scene_map_source(content / "MAP/HARBOUR.scenemap");
    for (const auto& [file, bytes] : kvtools::make_scene_map_archives(source))
      kvtest::write_file("MAP/HARBOUR/" + file, bytes);
    map_item_res.init();
    saved_[0] = sys.game_ms, saved_[1] = sys.last_ms, saved_[2] = sys.clock_step, saved_[3] = u32(sys.speed);
  }
  void TearDown() override {
    car_array.deinit();
    reset_view_focus();
    sys.game_ms = saved_[0], sys.last_ms = saved_[1], sys.clock_step = saved_[2], sys.speed = i16(saved_[3]);
    city_array.deinit();
    traffic_light_array.deinit();
    street_light_array.deinit();
    map_item_res.deinit();
    road_res_2.deinit();
    fs::remove_all("ITEM");
    fs::remove_all("MAP/HARBOUR");
    kvtest::write_file("MAP/HARBOUR/HARBOUR_HARBOUR.res", {0});
    for (const char* f : {"MAP_FIRM.RES", "MAP_BUILD.RES", "MAP_SPACE.RES", "MAP_PLACE.RES", "ROADDEMO.RES"})
      fs::remove(fs::path("RESOURCE") / f);
    CityTest::TearDown();
  }
  u32 saved_[4] = {};
};

TEST_F(CarDemoTest, HarbourtonTrafficKeepsToTheSignalsAndTheGraph) {
  const u16 number = u16(city_array.add(0, 0, citytest::kHarbourton));
  City& city = *city_array[number];
  city.build_from_map(u32(-1) & ~u32(CityMapNode::kLoadTerrain));
  ASSERT_NE(city.road_system, nullptr);
  RoadPieceArray& net = *city.road_system;
  ASSERT_GT(net.count(), 0u);
  PathNodes& graph = *net.get_graph();
  std::set<u32> signalled;
  for (u32 n = 1; n <= net.count(); ++n)
    if (net.get_piece(i32(n))->intersection) signalled.insert(n);
  ASSERT_FALSE(signalled.empty());

  car_array.tuning = {};
  for (float& share : car_array.tuning.hour_share) share = 1.0f;
  CarTuning& t = car_array.tuning;
  t.del_period = 2000, t.add_period = 500, t.min_gap = 120, t.recycle_wait = 20000, t.stuck_wait = 15000;
  t.stuck_speed = 1, t.lane_width = 100, t.default_length = 400, t.start_speed = 200, t.top_speed = 800;
  t.accel = 300, t.decel = -500, t.centripetal = 300;
  ViewFocus f;
  f.view_mode = ViewFocus::kCityView;
  f.city = number;
  f.camera.dist = 3000;  // 30 cars
  f.camera.x = float(city.size_x) * 128, f.camera.y = float(city.size_y) * 128;
  set_view_focus(f);
  misc.set_seed(4242);
  sys.game_ms = 1000, sys.last_ms = 1000;

  std::map<u32, u32> last_link;
  std::map<u32, float> last_speed;
  std::set<u32> stopped_at, entered;
  int red_starts = 0, frames_with_cars = 0;
  for (const i16 speed : {i16(1), i16(8)}) {
    sys.speed = speed;
    sys.clock_step = 16u * u32(speed);
    const int frames = 10 * 60 * 1000 / int(sys.clock_step);
    for (int i = 0; i < frames; ++i) {
      sys.game_ms += sys.clock_step, sys.last_ms += 16;
      car_array.process();
      frames_with_cars += city.get_car_count() > 0;
      for (u32 n : city.cars) {
        Car& c = *car_array[i32(n)];
        for (u32 node : c.path_nodes) ASSERT_TRUE(!node || graph.get_node(i32(node))) << "car " << n;
        ASSERT_TRUE(std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.speed)) << "car " << n;
        const PathLink* l = c.link(1);
        if (l) {
          const i16 owner = l->common_owner();
          // A car that stood still never starts into a closed link.
          if (last_link.count(n) && last_link[n] != l->number && last_speed[n] == 0 && l->pass_state == 0) ++red_starts;
          if (signalled.count(u32(owner)) && last_link[n] != l->number) entered.insert(u32(owner));
          const PathLink* next = c.link(2);
          if (c.speed == 0 && next && next->pass_state == 0 && signalled.count(u32(next->common_owner())))
            stopped_at.insert(u32(next->common_owner()));
        }
        last_link[n] = l ? l->number : 0;
        last_speed[n] = c.speed;
      }
      for (i32 k = city.intersections->size(); k >= 1; --k)
        if (RoadIntersect* in = city.intersections->get(k)) in->process_at(sys.game_ms);
    }
  }
  EXPECT_GT(frames_with_cars, 0);
  EXPECT_EQ(red_starts, 0);
  EXPECT_EQ(stopped_at, signalled);
  for (u32 piece : stopped_at) EXPECT_TRUE(entered.count(piece)) << "cars stopped at piece " << piece << " never left";

  for (i32 i = city.get_car_count(); i >= 1; --i) car_array.del_car(city.cars[size_t(i - 1)]);
  for (i32 l = 1; l <= graph.get_link_count(); ++l) EXPECT_EQ(graph.get_link(l)->occupancy, 0) << "link " << l;
}

}  // namespace

namespace {

// A car's body on the ground: its centre and heading, and the demo car's
// size (200 by 80) a little smaller, so that cars that only touch do not
// count.
struct Body {
  float x, y, fx, fy;
  static constexpr float kHalfLength = 95, kHalfWidth = 38;
};

bool body_of(Car& c, Body& b) {
  if (!c.curve || !c.path_nodes[1]) return false;
  CarVec p{c.x, c.y, 0}, t{};
  if (c.path_nodes[2]) {
    const float u = c.link_length > 0 ? c.link_pos / c.link_length : 0;
    if (!c.curve->evaluate(u, p, t)) return false;
  } else if (c.curve->valid[0]) {
    // Past the last node: heading along the lane it came by.
    t = {c.curve->points[1].x - c.curve->points[0].x, c.curve->points[1].y - c.curve->points[0].y, 0};
  }
  const float n = std::sqrt(t.x * t.x + t.y * t.y);
  if (n == 0) return false;
  b = {c.x, c.y, t.x / n, t.y / n};
  return true;
}

bool bodies_overlap(const Body& a, const Body& b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  if (dx * dx + dy * dy > 4 * (Body::kHalfLength * Body::kHalfLength + Body::kHalfWidth * Body::kHalfWidth))
    return false;
  const float axes[4][2] = {{a.fx, a.fy}, {-a.fy, a.fx}, {b.fx, b.fy}, {-b.fy, b.fx}};
  const auto reach = [](const Body& q, const float* axis) {
    return Body::kHalfLength * std::fabs(q.fx * axis[0] + q.fy * axis[1]) +
           Body::kHalfWidth * std::fabs(q.fx * axis[1] - q.fy * axis[0]);
  };
  for (const auto& axis : axes)
    if (std::fabs(dx * axis[0] + dy * axis[1]) > reach(a, axis) + reach(b, axis)) return false;
  return true;
}

// Whether two cars drive one after the other: on the same lane, on lanes
// that follow each other, meet or part at a node, or one of them off its
// lanes.
bool in_line(Car& a, Car& b) {
  const PathLink* la = a.link(1);
  const PathLink* lb = b.link(1);
  if (!la || !lb || la == lb) return true;
  return la->b == lb->a || lb->b == la->a || la->b == lb->b || la->a == lb->a;
}

// Whether the two cars' lanes cross each other between their ends.
bool lanes_cross(Car& a, Car& b) {
  const PathLink* la = a.link(1);
  const PathLink* lb = b.link(1);
  const auto side = [](const PathNode* p, const PathNode* q, const PathNode* r) {
    const float c = (q->pos.x - p->pos.x) * (r->pos.y - p->pos.y) - (q->pos.y - p->pos.y) * (r->pos.x - p->pos.x);
    return c > 0.01f ? 1 : c < -0.01f ? -1 : 0;
  };
  return la && lb && side(la->a, la->b, lb->a) * side(la->a, la->b, lb->b) < 0 &&
         side(lb->a, lb->b, la->a) * side(lb->a, lb->b, la->b) < 0;
}

}  // namespace

// The demo's own traffic over Harbourton's streets for a minute and a half:
// no two cars driving one after the other ever stand inside each other
// (Harbourton's streets run off the map at fifteen ends, where the cars
// stopped), nor do two on lanes that cross (the crossings let in at once
// cars whose ways cross). Cars side by side on neighbouring lanes may touch
// where the lanes part or turn.
TEST_F(CarDemoTest, HarbourtonCarsInLineNeverOverlap) {
  const u16 number = u16(city_array.add(0, 0, citytest::kHarbourton));
  City& city = *city_array[number];
  city.build_from_map(u32(-1) & ~u32(CityMapNode::kLoadTerrain));
  ASSERT_NE(city.road_system, nullptr);
  // The demo's tuning (RESOURCE/GAMEPLAY.RES, section CAR), every hour busy.
  car_array.tuning = {};
  for (float& share : car_array.tuning.hour_share) share = 1.0f;
  CarTuning& t = car_array.tuning;
  t.del_period = 2000, t.add_period = 500, t.min_gap = 120, t.recycle_wait = 20000, t.stuck_wait = 15000;
  t.stuck_speed = 1, t.lane_width = 90, t.default_length = 220, t.start_speed = 100, t.top_speed = 400;
  t.accel = 120, t.decel = -300, t.centripetal = 200;
  ViewFocus f;
  f.view_mode = ViewFocus::kCityView;
  f.city = number;
  f.camera.dist = 8000;  // 80 cars
  f.camera.x = float(city.size_x) * 128, f.camera.y = float(city.size_y) * 128;
  set_view_focus(f);
  misc.set_seed(4242);
  sys.game_ms = 1000, sys.last_ms = 1000, sys.speed = 1, sys.clock_step = 16;
  int frames_overlapping = 0, worst = 0, frames_crossing = 0;
  std::vector<Body> bodies;
  std::vector<Car*> cars;
  for (int i = 0; i < 90 * 1000 / 16; ++i) {
    sys.game_ms += sys.clock_step, sys.last_ms += 16;
    car_array.process();
    for (i32 k = city.intersections->size(); k >= 1; --k)
      if (RoadIntersect* in = city.intersections->get(k)) in->process_at(sys.game_ms);
    bodies.clear(), cars.clear();
    for (u32 n : city.cars) {
      Body b{};
      if (body_of(*car_array[i32(n)], b)) bodies.push_back(b), cars.push_back(car_array[i32(n)]);
    }
    int pairs = 0, crossing = 0;
    for (size_t x = 0; x < bodies.size(); ++x)
      for (size_t y = x + 1; y < bodies.size(); ++y) {
        if (!bodies_overlap(bodies[x], bodies[y])) continue;
        if (in_line(*cars[x], *cars[y]))
          ++pairs;
        else if (lanes_cross(*cars[x], *cars[y]))
          ++crossing;
      }
    frames_overlapping += pairs > 0;
    worst = std::max(worst, pairs);
    frames_crossing += crossing > 0;
  }
  EXPECT_EQ(city.get_car_count(), 80);
  EXPECT_EQ(frames_overlapping, 0) << "at most " << worst << " pairs at once";
  EXPECT_EQ(frames_crossing, 0);
}
