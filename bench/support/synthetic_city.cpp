/*
 * Writes a small data folder under /tmp, loads the few tables that roads and traffic need, and
 * lays road grids in one city. The constructor leaves the process in that folder with the city and
 * an empty graph ready. build turns placements into joined pieces on the graph, and reset empties
 * the graph, lights and intersections before another build. build_traffic_city uses the city's own
 * road system and map instead; release_traffic_city works through the city, so it has to run
 * before the destructor.
 */
#include "support/synthetic_city.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/game_set.h"
#include "core/view_focus.h"
#include "game/tables/car_res.h"
#include "game/tables/city_res.h"
#include "game/tables/country_res.h"
#include "game/tables/game_play_res.h"
#include "lib/scene_map_source.h"
#include "lib/content_build.h"
#include "lib/dbf_writer.h"
#include "lib/road_kit.h"
#include "lib/set_writer.h"
#include "lib/table_csv.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/occupier_array.h"
#include "world/traffic/car_array.h"
#include "world/traffic/road_city.h"
#include "world/traffic/road_intersect.h"
#include "world/traffic/road_piece_array.h"
#include "world/traffic/road_res_2.h"
#include "world/traffic/traffic_light.h"

namespace fs = std::filesystem;

namespace kvbench {

namespace {

void put_file(const char* path, const std::vector<u8>& bytes) {
  FILE* f = std::fopen(path, "wb");
  if (!f) std::abort();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// True when the model's lane points spread more along x than along y.
bool runs_along_x(u32 model) {
  const RoadLaneModel* m = road_res_2.get_model_lanes(i32(model));
  // The bounds start at 0, so the model's origin is always inside them. Points from -512 to 512 in
  // x and -100 to 100 in y give 1024 >= 200, which is along x; a tie counts as x too.
  float min_x = 0, max_x = 0, min_y = 0, max_y = 0;
  for (const RoadLanePoint& p : m->points) {
    min_x = std::min(min_x, p.x), max_x = std::max(max_x, p.x);
    min_y = std::min(min_y, p.y), max_y = std::max(max_y, p.y);
  }
  return max_x - min_x >= max_y - min_y;
}

}  // namespace

SyntheticCity::SyntheticCity() {
  // mkdtemp writes the final name into this static buffer and needs the X's to be there, so one
  // SyntheticCity can be made per process.
  static char dir_template[] = "/tmp/kv-road-bench-XXXXXX";
  const char* dir = mkdtemp(dir_template);
  if (!dir || chdir(dir) != 0) std::abort();
  dir_ = dir;
  std::vector<kvtools::SetTable> tables;
  for (const char* name : {"COUNTRY", "CITY", "CAR"}) {
    // KV_SOURCE_DIR has to be an absolute path, because the working folder has already changed.
    const std::string csv =
        kvtools::read_text_file(fs::path(KV_SOURCE_DIR) / "content/RESOURCE/STD.SET.d" / (std::string(name) + ".csv"));
    tables.push_back({name, kvtools::make_dbf(kvtools::parse_table_csv(csv))});
  }
  fs::create_directories("RESOURCE");
  fs::create_directories("MAP/HARBOUR");
  put_file("RESOURCE/STD.SET", kvtools::make_set("STD", "Standard", tables));
  // A map without nodes whose world gives the grid its size.
  for (const auto& [file, bytes] : kvtools::make_scene_map_archives(kvtools::blank_scene_map("HARBOUR", 256, 256)))
    put_file(("MAP/HARBOUR/" + file).c_str(), bytes);
  const auto kit = kvtools::read_road_kit(fs::path(KV_SOURCE_DIR) / "content/RESOURCE/ROADLANE.RES.roadkit");
  put_file("RESOURCE/ROADLANE.RES", kvtools::make_road_lane_res(kit));
  road_res_2.init("RESOURCE\\ROADLANE.RES");

  game_set.init();
  game_set.open_set(game_set.find_set("STD"));
  country_res.init();
  city_res.init();
  // Only the constants wanted here, parsed from text in place of a file: sections in braces, keys
  // in brackets with the value after them.
  const std::string constants =
      "{CITY}\n[RENTINX]5\n{DEMAND}\n[AVEORAT]60\n[MULTIEF]2\n[MAXADDDE]10\n{MOUSELIM}\n[scoffset]128/512\n"
      "{GAMEPLAY}\n[MCOUNTER]10\n";
  game_play_res.parse(constants.c_str(), u32(constants.size()), "bench");
  // city_ is a borrowed pointer; the city belongs to city_array and goes with its deinit.
  city_ = city_array[city_array.add(256, 256, 1)];
  graph_.init();
  node_.path_nodes = &graph_;
}

SyntheticCity::~SyntheticCity() {
  // node_ only borrows graph_, so the link is cut before the teardown starts.
  node_.path_nodes = nullptr;
  traffic_light_array.deinit();
  road_occupier_array.deinit();
  city_array.deinit();
  road_res_2.deinit();
  game_play_res.release();
  city_res.deinit();
  country_res.deinit();
  game_set.deinit();
  // The files go last, after the set that was opened from them is closed.
  fs::remove_all(dir_);
}

// The qualified name is needed: a plain road_grid here would find this member and call itself.
std::vector<RoadPlacement> SyntheticCity::road_grid(i32 side) const { return kvbench::road_grid(side); }

std::vector<RoadPlacement> road_grid(i32 side) {
  const float step = SyntheticCity::kStep;
  const u32 cross = u32(road_res_2.find_model("ROAD_CROSS"));
  const u32 straight = u32(road_res_2.find_model("ROAD_STRAIGHT"));
  // A straight that runs along y is turned a quarter to run along x.
  const float along_x = runs_along_x(straight) ? 0.0f : 1.5707964f;
  const float along_y = along_x == 0.0f ? 1.5707964f : 0.0f;
  std::vector<RoadPlacement> out;
  // Crossings stand three steps apart, leaving room for two straights. A side of 2 puts crossings
  // at 1,024 and 4,096 with straights at 2,048 and 3,072 between them: 4 crossings and 8
  // straights.
  const float span = 3 * step;
  for (i32 j = 0; j < side; ++j)
    for (i32 i = 0; i < side; ++i) {
      const float x = step + span * float(i), y = step + span * float(j);
      out.push_back({cross, x, y, 0});
      // The last column and the last row get no straights beyond them, so the grid ends in
      // crossings.
      if (i + 1 < side)
        for (i32 k = 1; k <= 2; ++k) out.push_back({straight, x + step * float(k), y, along_x});
      if (j + 1 < side)
        for (i32 k = 1; k <= 2; ++k) out.push_back({straight, x, y + step * float(k), along_y});
    }
  return out;
}

// The road pieces themselves are not touched; the network passed to build is the caller's to
// empty.
void SyntheticCity::reset() {
  traffic_light_array.deinit();
  city_->traffic_lights.clear();
  city_->intersections->clear();
  road_occupier_array.deinit();
  graph_.clear();
  graph_.init();
}

void SyntheticCity::build(RoadPieceArray& net, const std::vector<RoadPlacement>& placed, bool grid) {
  net.set_owner(1);
  net.set_graph(&graph_);
  // A null grid makes build_lanes use the plain scan. The same flag picks the matching join below,
  // so the two ways are not mixed within one build.
  RoadNodeGrid* nodes = grid ? net.node_grid(&graph_) : nullptr;
  for (const RoadPlacement& p : placed) {
    RoadPiece& piece = *net.get_piece(i32(net.add(1)));
    // Position, heading and model are set before the junctions, lights and lanes, so those steps
    // work on the piece in its final place.
    piece.set_position(p.x, p.y, 0);
    piece.set_angle_x(p.heading);
    piece.set_model(p.model);
    piece.prepare_junctions();
    piece.create_traffic_lights();
    piece.map_object = &node_;
    piece.build_lanes(nodes);
  }
  // Joining waits until all pieces have their lanes, as a piece's neighbour may come later in the
  // list.
  if (grid)
    net.join_all();
  else
    net.join_all_plain();
}

float SyntheticCity::build_traffic_city(i32 side) {
  // A side of 4 gives 12,288. The last crossing is then at 1,024 + 3 x 3,072 = 10,240, inside the
  // extent.
  const float extent = kStep * 3 * float(side);
  roads::create_road_system(*city_);
  build(*city_->road_system, road_grid(side), true);
  CityMap& map = *city_->get_city_map();
  map.add_nodes(1);
  // Nodes are numbered from 1, so the count is also the number of the node just added.
  CityMapNode& node = *map.get_node(map.node_count());
  // Three minima, then three maxima, wide enough to hold any point of the city; set before the
  // node tree is built.
  const float box[6] = {-1e6f, -1e6f, -1e6f, 1e6f, 1e6f, 1e6f};
  std::copy(box, box + 6, node.box);
  node.path_nodes = &graph_;
  traffic_node_ = &node;
  map.build_node_tree();
  car_res.init();
  CarTuning& t = car_array.tuning;
  t.del_period = 2000, t.add_period = 500, t.min_gap = 120, t.recycle_wait = 20000, t.stuck_wait = 15000;
  t.stuck_speed = 1, t.lane_width = 100, t.default_length = 400, t.start_speed = 200, t.top_speed = 800;
  t.accel = 300, t.decel = -500, t.centripetal = 300;
  ViewFocus f;
  f.view_mode = ViewFocus::kCityView;
  f.city = city_->city_no;
  f.camera.x = extent / 2, f.camera.y = extent / 2;
  set_view_focus(f);
  return extent;
}

void SyntheticCity::release_traffic_city() {
  // The map's node borrows graph_ as well, so it must let go while both still exist.
  if (traffic_node_) traffic_node_->path_nodes = nullptr;
  traffic_node_ = nullptr;
  city_->road_system->deinit();
}

}  // namespace kvbench
