#pragma once
// What the road tests share: Harbourton on a one-node map whose graph
// starts empty, and lane models made in code in road_res_2: a straight
// road (1), a signalled crossing of codes 1, 2 and 99 with a car and a
// walker light (2), and a crossing of two always-on sets (3).
#include <filesystem>

#include "path/path_nodes.h"
#include "support/city_map_fixture.h"
#include "world/city/city_fixture.h"
#include "world/city/city_map.h"
#include "world/traffic/road_city.h"
#include "world/traffic/road_intersect.h"
#include "world/traffic/road_piece_array.h"
#include "world/traffic/road_res_2.h"
#include "world/traffic/street_light.h"
#include "world/traffic/traffic_light.h"

namespace roadtest {

inline constexpr u32 kStraight = 1, kCross = 2, kOpenCross = 3;

inline RoadLaneModel straight_model() {
  RoadLaneModel m;
  m.add_point({-128, 0, 0, ROAD_POINT_CAR});
  m.add_point({128, 0, 0, ROAD_POINT_CAR});
  const i32 s = m.add_lane_set(false);
  m.add_lane_link(s, 1, 2, 0);
  m.add_lane_link(s, 2, 1, 0);
  return m;
}

inline RoadLaneModel cross_model(bool signalled) {
  RoadLaneModel m;
  m.add_point({-128, 0, 0, ROAD_POINT_CAR});
  m.add_point({128, 0, 0, ROAD_POINT_CAR});
  m.add_point({0, -128, 0, ROAD_POINT_CAR});
  m.add_point({0, 128, 0, ROAD_POINT_CAR});
  m.add_light({-140, 10, 5, 0.5f, 1});
  m.add_light({10, -140, 0, 0.25f, 2});
  const i32 a = m.add_lane_set(!signalled), b = m.add_lane_set(!signalled);
  m.add_lane_link(a, 1, 2, 12.0f);
  m.add_lane_link(b, 3, 4, 0);
  if (signalled) {
    m.sets[size_t(a - 1)].lights = {1};
    m.sets[size_t(a - 1)].light_count = 1;
    m.sets[size_t(b - 1)].lights = {2};
    m.sets[size_t(b - 1)].light_count = 1;
    const i32 c = m.add_lane_set(true);
    m.add_lane_link(c, 2, 1, 0);
  }
  return m;
}

inline void load_models() {
  road_res_2.deinit();
  road_res_2.models.push_back(straight_model());
  road_res_2.models.push_back(cross_model(true));
  road_res_2.models.push_back(cross_model(false));
  road_res_2.model_count = i32(road_res_2.models.size());
}

class RoadTest : public citytest::CityTest {
 protected:
  void SetUp() override {
    CityTest::SetUp();
    std::filesystem::remove_all("MAP/ROADS");
    load_models();
    number = 0;
    city = &new_city(32, 32, &number);
    // The blank map the city was made with gives way to one with a road node.
    city->release_map();
    kvtest::make_city_map("HARBOUR", {{"West", 4096, 4096, 8192, 8192, 0, {}, 1}})->release();
    city->load_map(0);
    city->build_from_map(u32(-1) & ~u32(CityMapNode::kLoadTerrain));
  }
  void TearDown() override {
    traffic_light_array.deinit();
    street_light_array.deinit();
    road_res_2.deinit();
    std::filesystem::remove_all("MAP/HARBOUR");
    kvtest::write_file("MAP/HARBOUR/HARBOUR_HARBOUR.res", {0});
    CityTest::TearDown();
  }

  // A further Harbourton on the map already on disk: the blank map the
  // city fixture writes for it is put back by what was there.
  static City& city_on_written_map() {
    std::vector<std::pair<std::string, std::vector<u8>>> kept;
    for (const auto& entry : kvtools::make_scene_map_archives(kvtools::blank_scene_map("HARBOUR", 32, 32)))
      kept.emplace_back(entry.first, kvtest::read_file("MAP/HARBOUR/" + entry.first));
    City& c = new_city(32, 32);
    c.release_map();
    for (const auto& [file, bytes] : kept) kvtest::write_file("MAP/HARBOUR/" + file, bytes);
    c.load_map(0);
    return c;
  }

  PathNodes& graph() const { return *city->get_city_map()->get_node(1)->path_nodes; }
  RoadPieceArray& net() const { return *city->road_system; }
  RoadIntersectArray& crossings() const { return *city->intersections; }
  u32 add(u32 model, float x, float y, float heading = 0) {
    return roads::add_piece(*city, Vector3{x, y, 0}, heading, 0, 0, 1, model);
  }

  City* city = nullptr;
  u16 number = 0;
};

}  // namespace roadtest
