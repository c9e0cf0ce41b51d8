// A car's record in the saved-game form, read into a fresh car of a test
// city (Harbourton) whose one map node holds a graph with a row of straight
// road pieces; a car that loads is then driven for a few frames and ended,
// as the traffic step would.
#include <filesystem>

#include "app/sys.h"
#include "core/game_set.h"
#include "fuzz_target.h"
#include "game/tables/car_res.h"
#include "game/tables/city_res.h"
#include "game/tables/country_res.h"
#include "game/tables/game_play_res.h"
#include "lib/road_kit.h"
#include "lib/scene_map_source.h"
#include "path/path_nodes.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/city_map.h"
#include "world/traffic/car.h"
#include "world/traffic/car_array.h"
#include "world/traffic/road_city.h"
#include "world/traffic/road_piece_array.h"
#include "world/traffic/road_res_2.h"

namespace {

City& car_record_city() {
  static City* city = [] {
    kvfuzz::open_demo_set({"COUNTRY", "CITY", "CAR"});
    kvtools::SceneMapSource map = kvtools::blank_scene_map("HARBOUR", 64, 64);
    kvtools::SceneMapNodeSource node;
    node.node = {"WEST", 4096, 4096, 0, true, 8192, 8192};
    node.script.grid_width = 64;
    node.script.grid_height = 64;
    node.script.sectors = {{"Default scene sector", 0, 8192, 0, 8192, 0, 0}};
    map.nodes.push_back(node);
    std::filesystem::create_directories("MAP/HARBOUR");
    for (const auto& [file, bytes] : kvtools::make_scene_map_archives(map))
      kvfuzz::write_input("MAP/HARBOUR/" + file, bytes.data(), bytes.size());
    country_res.init();
    city_res.init();
    car_res.init();
    kvfuzz::parse_city_constants();
    kvfuzz::load_demo_road_lanes();
    City& c = *city_array[city_array.add(64, 64, 1)];
    c.build_from_map(u32(-1) & ~u32(CityMapNode::kLoadTerrain));
    const u32 straight = u32(road_res_2.find_model("ROAD_STRAIGHT"));
    for (int i = 0; i < 3; ++i)
      roads::add_piece(c, Vector3{2048.0f + 256.0f * float(i), 2048, 0}, 0, 0, 0, 1, straight);
    roads::join_all(c);
    CarTuning& t = car_array.tuning;
    t.min_gap = 120, t.stuck_wait = 15000, t.stuck_speed = 1, t.lane_width = 100, t.default_length = 400;
    t.start_speed = 200, t.top_speed = 800, t.accel = 300, t.decel = -500, t.centripetal = 300;
    return &c;
  }();
  return *city;
}

void car_record_run(const u8* data, size_t size) {
  car_record_city();
  Car car;
  ByteReader r(data, size);
  if (!car.read_record(r)) return;
  kvfuzz::reached();
  const u32 saved_ms = sys.game_ms, saved_step = sys.clock_step;
  const i16 saved_speed = sys.speed;
  sys.clock_step = 100, sys.speed = 1;
  for (int i = 0; i < 4; ++i) {
    sys.game_ms += 100;
    car.process();
  }
  ByteWriter w;
  car.write_record(w);
  car.deinit();
  sys.game_ms = saved_ms, sys.clock_step = saved_step, sys.speed = saved_speed;
  // Links the car counted itself on are left as the loaded graph had them.
  PathNodes* g = car_record_city().get_city_map()->get_node(1)->path_nodes;
  for (i32 l = 1; l <= g->get_link_count(); ++l) g->get_link(l)->occupancy = 0;
}

void car_record_seeds(kvfuzz::Seeds& out) {
  City& city = car_record_city();
  RoadPiece& first = *city.road_system->get_piece(1);
  const u32 n = car_array.create_car(first.x, first.y, first.z, 1, &first);
  car_array.place_car(n, &first, first.lane_nodes[0]);
  Car& car = *car_array[i32(n)];
  const auto add = [&](const std::string& name) {
    ByteWriter w;
    car.write_record(w);
    kvfuzz::Bytes bytes = w.take();
    out.push_back({name + ".bin", bytes});
    out.push_back({name + "_cut.bin", kvfuzz::Bytes(bytes.begin(), bytes.end() - 3), true});
  };
  add("placed");
  const u32 saved_ms = sys.game_ms, saved_step = sys.clock_step;
  const i16 saved_speed = sys.speed;
  sys.clock_step = 100, sys.speed = 1;
  for (int i = 0; i < 6; ++i) {
    sys.game_ms += 100;
    car.process();
  }
  sys.game_ms = saved_ms, sys.clock_step = saved_step, sys.speed = saved_speed;
  add("driving");
  const u32 piece = car.road_piece;
  car.road_piece = 0;
  add("no_piece");
  car.road_piece = piece;
  car_array.del_car(n);
}

const int car_record_registered = kvfuzz::add_target({"car_record", car_record_run, car_record_seeds, nullptr});

}  // namespace
