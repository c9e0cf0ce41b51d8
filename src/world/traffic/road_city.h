#pragma once
// What a city asks of its roads: its road network and intersection list,
// made and released here, the build from its map with the road cache,
// road plots, and the lights of its lists.
#include "gfx/vector3.h"
#include "platform/bytes.h"
#include "world/city/city_types.h"
#include "world/traffic/traffic_types.h"

class CityMap;
class FileMem;
class PathNodes;

namespace roads {

// The road network and the intersection list of the city, owned by it.
void create_road_system(City& city);
void delete_road_system(City& city);
i32 piece_count(const City& city);
RoadPiece* piece(const City& city, i32 n);

// The pieces and intersections go; the graph they filled belongs to the
// map being released.
void release_network(City& city);

void create_intersections(City& city);
void clear_intersections(City& city);
void delete_intersections(City& city);
void rebuild_intersections(City& city, PathNodes& graph);

// The build's steps, in the order the city runs them.
void set_graph(City& city, PathNodes* graph);
// 1 when the cache was taken; a refused stream leaves nothing behind.
i32 read_network(City& city, FileMem& file);
// A saved game's network (prefixed). The read replaces the graph the map
// build made, so node numbers (and the routes and cars naming them) are
// the saved ones, and the city lists the lights its pieces make again.
bool write_saved_network(const City& city, ByteWriter& w);
bool read_saved_network(City& city, ByteReader& r);
// A piece for a road map item: numbered, placed, given its model (fatal
// when road_res_2 lacks it) and built. Answers its number.
u32 add_piece(City& city, const Vector3& pos, float angle_x, float angle_y, float angle_z, float scale, u32 model);
i32 join_all(City& city);
i32 write_cache(const City& city, const char* path);

// Lights of the city file and the lists.
i32 add_street_light(u16 city, const Vector3& pos, float heading, u16 type);
void remove_street_light(i32 n);
bool street_light_exists(i32 n);
Vector3 street_light_position(i32 n);
float street_light_heading(i32 n);
u16 street_light_type(i32 n);
StreetLight* street_light(i32 n);
TrafficLight* traffic_light(i32 n);

}  // namespace roads

namespace roads {

// The city's road system and intersections take the path nodes of the
// map's first node.
void set_map_graph(City& city, CityMap& map);
// The roads of the city's contents: the cache MAP\<map>\<node>.ctr when it
// is newer than the map's archive, else a piece (and a road plot, except
// on menu maps) per road item of every node, the join, and the cache
// written again.
void build_roads(City& city, CityMap& map);

}  // namespace roads
