/*
 * Gives a city its road network and intersection list, and fills them from a cache file or from
 * the road items of its map. Both objects are made on first need, and the network queries answer 0
 * or null for a city without them. set_map_graph has to come before build_roads, because a network
 * without a graph cannot be written to the cache. Street and traffic lights sit in arrays shared
 * by the cities, and the light functions work on numbers in those arrays.
 */
#include "world/traffic/road_city.h"

#include <cstdio>
#include <cstring>

#include "core/file.h"
#include "core/misc.h"
#include "path/path_nodes.h"

#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/city_map.h"
#include "world/city/map_item.h"
#include "world/city/map_item_res.h"
#include "world/traffic/road_intersect.h"
#include "world/traffic/road_lot.h"
#include "world/traffic/road_piece_array.h"
#include "world/traffic/street_light.h"
#include "world/traffic/traffic_light.h"
#include "world/traffic/walker_emitter.h"

namespace roads {

void create_road_system(City& city) {
  if (!city.road_system) city.road_system = new RoadPieceArray;
  city.road_system->set_owner(city.city_no);
}

void delete_road_system(City& city) {
  delete city.road_system;
  city.road_system = nullptr;
}

i32 piece_count(const City& city) { return city.road_system ? i32(city.road_system->count()) : 0; }

RoadPiece* piece(const City& city, i32 n) { return city.road_system ? city.road_system->get_piece(n) : nullptr; }

// Both array objects stay allocated for the next map. The intersections hold plain pointers to
// graph links, so they have to be emptied before the map frees the graph.
void release_network(City& city) {
  if (city.road_system) city.road_system->deinit();
  clear_intersections(city);
}

void create_intersections(City& city) {
  if (!city.intersections) city.intersections = new RoadIntersectArray;
}

void clear_intersections(City& city) {
  if (city.intersections) city.intersections->clear();
}

void delete_intersections(City& city) {
  delete city.intersections;
  city.intersections = nullptr;
}

void rebuild_intersections(City& city, PathNodes& graph) {
  create_intersections(city);
  city.intersections->rebuild(graph);
}

void set_graph(City& city, PathNodes* graph) {
  create_road_system(city);
  city.road_system->set_graph(graph);
}

i32 read_network(City& city, FileMem& file) {
  create_road_system(city);
  // The read refuses a city that has no intersection list, so the list must exist first.
  create_intersections(city);
  return city.road_system->read(file);
}

bool write_saved_network(const City& city, ByteWriter& w) {
  return city.road_system && city.road_system->write(w, true);
}

bool read_saved_network(City& city, ByteReader& r) {
  create_road_system(city);
  create_intersections(city);
  // The read appends to the graph, so nodes left by the map build would put the saved node numbers
  // out of step.
  if (PathNodes* built = city.road_system->get_graph()) built->clear();
  city.traffic_lights.clear();
  return city.road_system->read(r, true) != 0;
}

u32 add_piece(City& city, const Vector3& pos, float angle_x, float angle_y, float angle_z, float scale, u32 model) {
  create_road_system(city);
  create_intersections(city);
  RoadPieceArray& net = *city.road_system;
  const u32 n = net.add(city.city_no);
  RoadPiece* p = net.get_piece(i32(n));
  p->set_position(pos.x, pos.y, pos.z);
  p->set_angle_x(angle_x);
  p->set_angle_y(angle_y);
  p->set_angle_z(angle_z);
  p->set_extra(scale);
  p->set_model(model);
  p->prepare_junctions();
  p->create_traffic_lights();
  p->build_lanes(net.node_grid(p->map_object ? p->map_object->path_nodes : nullptr));
  return n;
}

i32 join_all(City& city) { return city.road_system ? city.road_system->join_all() : 0; }

i32 write_cache(const City& city, const char* path) {
  return city.road_system ? city.road_system->write_file(path) : 0;
}

i32 add_street_light(u16 city, const Vector3& pos, float heading, u16 type) {
  const i32 n = street_light_array.add_light(city);
  if (StreetLight* light = street_light_array[n]) light->set_location(pos.x, pos.y, pos.z, heading, type);
  return n;
}

void remove_street_light(i32 n) { street_light_array.remove_light(n); }
bool street_light_exists(i32 n) { return !street_light_array.is_deleted(n); }

// A number without a light gives a default vector, which looks like a real position;
// street_light_exists tells the two apart.
Vector3 street_light_position(i32 n) {
  const StreetLight* light = street_light_array[n];
  return light ? Vector3{light->own.pos[0], light->own.pos[1], light->own.pos[2]} : Vector3{};
}

float street_light_heading(i32 n) {
  const StreetLight* light = street_light_array[n];
  return light ? light->own.heading : 0.0f;
}

u16 street_light_type(i32 n) {
  const StreetLight* light = street_light_array[n];
  return light ? light->own.type : 0;
}

StreetLight* street_light(i32 n) { return street_light_array[n]; }
TrafficLight* traffic_light(i32 n) { return traffic_light_array[n]; }

}  // namespace roads

namespace roads {

void set_map_graph(City& city, CityMap& map) {
  CityMapNode* first = map.get_node(1);
  if (!first || !first->path_nodes) return;
  set_graph(city, first->path_nodes);
  rebuild_intersections(city, *first->path_nodes);
}

void build_roads(City& city, CityMap& map) {
  CityMapNode* first = map.get_node(1);
  if (!first || !first->path_nodes) return;
  char cache[300], archive[300];
  std::snprintf(cache, sizeof cache, "MAP\\%s\\%s.ctr", map.map_name, first->name);
  first->archive_path(archive, sizeof archive);
  // The cache also counts when there is no archive to compare it with. With both files there, a
  // comparison of 0 or less sends the build to the map items.
  if (Misc::file_exists(cache) && (!Misc::file_exists(archive) || Misc::compare_file_time(cache, archive) > 0)) {
    FileMem file;
    // A cache that does not open or is refused falls through to the full build, which works
    // because a refused read leaves no pieces behind. A read that succeeds has made the road plots
    // itself.
    if (file.open(cache, 0, 0) && read_network(city, file)) {
      WalkerEmitterArray::prepare_spawn_lookup(map);
      return;
    }
  }
  // The test covers the whole path, so a map or a node with either spelling in its name counts as
  // a menu.
  const bool menu = std::strstr(cache, "Menu") || std::strstr(cache, "menu");
  for (i32 i = 1; i <= map.node_count(); ++i)
    for (MapItem* item = map.get_node(i)->first_item(); item; item = CityMapNode::next_in_node(*item)) {
      if (item->kind != kMapRoad) continue;
      MapItemInfo* info = map_item_res[i32(item->type_number)];
      MapItemRoadInfo* road = info ? info->as_road() : nullptr;
      if (!road) continue;
      const u32 n = add_piece(city, Vector3{item->x, item->y, item->z}, item->angle_x, item->angle_y, item->angle_z,
                              item->extra, road->road_model);
      // The map item and the plot both refer to the piece by this number, so the piece has to be
      // added first.
      item->object_number = n;
      if (!menu) ::make_road_lot(city.city_no, Vector3{item->x, item->y, item->z}, item->angle_x, n);
    }
  // Joining waits until the pieces of every node exist. The cache is written after it, so it holds
  // the junctions and a later read need not join again.
  join_all(city);
  write_cache(city, cache);
  WalkerEmitterArray::prepare_spawn_lookup(map);
}

}  // namespace roads
