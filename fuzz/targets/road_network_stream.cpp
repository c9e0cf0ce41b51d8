// The road network stream, as the road cache (no record prefixes) or as a
// saved game's network (prefixed), picked by the first byte: read into a
// fresh network of a test city with the demo lane models, then written
// again, its pieces' neighbours and the intersections' cycle reached.
#include <filesystem>

#include "core/game_set.h"
#include "fuzz_target.h"
#include "game/tables/city_res.h"
#include "game/tables/country_res.h"
#include "game/tables/game_play_res.h"
#include "lib/road_kit.h"
#include "path/path_nodes.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/city_map.h"
#include "world/city/occupier_array.h"
#include "world/traffic/road_intersect.h"
#include "world/traffic/road_piece_array.h"
#include "world/traffic/road_res_2.h"
#include "world/traffic/traffic_light.h"

namespace {

// Harbourton (city 1) of the demo tables and the demo road kit's models,
// made once a process.
City& road_stream_city() {
  static City* city = [] {
    kvfuzz::open_demo_set({"COUNTRY", "CITY"});
    kvfuzz::write_blank_scene_map("HARBOUR", 64, 64);
    country_res.init();
    city_res.init();
    kvfuzz::parse_city_constants();
    kvfuzz::load_demo_road_lanes();
    return city_array[city_array.add(64, 64, 1)];
  }();
  return *city;
}

void road_stream_clear(City& city) {
  traffic_light_array.deinit();
  road_occupier_array.deinit();
  city.intersections->clear();
  city.traffic_lights.clear();
}

void road_network_stream_run(const u8* data, size_t size) {
  if (size < 1) return;
  City& city = road_stream_city();
  struct Clear {
    City& c;
    ~Clear() { road_stream_clear(c); }
  } clear{city};
  const bool prefixed = data[0] & 1;
  PathNodes graph;
  graph.init();
  RoadPieceArray net;
  net.set_owner(1);
  if (!(data[0] & 2)) net.set_graph(&graph);
  ByteReader r(data + 1, size - 1);
  if (!net.read(r, prefixed)) return;
  for (u32 n = 1; n <= net.count(); ++n) {
    const RoadPiece& p = *net.get_piece(i32(n));
    for (i32 i = 0; i < i32(p.point_junction.size()); ++i) p.neighbour_at_point(i);
  }
  for (i32 n = 1; n <= city.intersections->size(); ++n)
    if (RoadIntersect* in = city.intersections->get(n)) {
      in->process_at(in->changed_at + 10000);
      in->process_at(in->changed_at + 10000);
    }
  ByteWriter w;
  net.write(w, prefixed);
  net.join_all();
  kvfuzz::reached();
}

void road_network_stream_seeds(kvfuzz::Seeds& out) {
  City& city = road_stream_city();
  PathNodes graph;
  graph.init();
  CityMapNode node;
  node.path_nodes = &graph;
  RoadPieceArray net;
  net.set_owner(1);
  net.set_graph(&graph);
  city.intersections->rebuild(graph);
  // A cross with straights on two sides, and a corner.
  const struct {
    const char* name;
    float x, y, heading;
  } placed[] = {{"ROAD_CROSS", 2048, 2048, 0},
                {"ROAD_STRAIGHT", 1024, 2048, 0},
                {"ROAD_STRAIGHT", 2048, 1024, 1.5707964f},
                {"ROAD_CORNER", 3072, 2048, 0}};
  for (const auto& p : placed) {
    RoadPiece& piece = *net.get_piece(i32(net.add(1)));
    piece.set_position(p.x, p.y, 0);
    piece.set_angle_x(p.heading);
    piece.set_model(u32(road_res_2.find_model(p.name)));
    piece.prepare_junctions();
    piece.create_traffic_lights();
    piece.map_object = &node;
    piece.build_lanes();
  }
  net.join_all();
  net.get_piece(2)->add_car(3);
  net.get_piece(2)->add_walker(5);
  if (RoadIntersect* in = city.intersections->get(1)) in->process_at(7000);
  for (const bool prefixed : {false, true}) {
    ByteWriter w;
    w.put_u8(prefixed ? 1 : 0);
    net.write(w, prefixed);
    kvfuzz::Bytes bytes = w.take();
    const std::string name = prefixed ? "saved" : "cache";
    out.push_back({name + ".bin", bytes});
    kvfuzz::Bytes own_graph = bytes;
    own_graph[0] |= 2;
    out.push_back({name + "_own_graph.bin", own_graph});
    out.push_back({name + "_cut.bin", kvfuzz::Bytes(bytes.begin(), bytes.end() - 5), true});
  }
  net.deinit();
  node.path_nodes = nullptr;
  road_stream_clear(city);
}

const int road_network_stream_registered =
    kvfuzz::add_target({"road_network_stream", road_network_stream_run, road_network_stream_seeds, nullptr});

}  // namespace
