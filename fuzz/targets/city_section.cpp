// The cities section of a saved game: each city's image and its road
// network on the slot frame, read into an empty city array as a load does
// (the city filed, its map built again, the saved graph read over the
// map's), then used and written again.
#include <cstdlib>
#include <filesystem>

#include "fuzz_target.h"
#include "path/path_nodes.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/occupier_array.h"
#include "world/traffic/road_city.h"
#include "world/traffic/road_intersect.h"
#include "world/traffic/road_lot.h"
#include "world/traffic/road_piece_array.h"
#include "world/traffic/road_res_2.h"
#include "world/traffic/traffic_light.h"

namespace {

void city_section_clear() {
  traffic_light_array.deinit();
  road_occupier_array.deinit();
  city_array.deinit();
}

void city_section_run(const u8* data, size_t size) {
  kvfuzz::open_road_row_world();
  struct Clear {
    ~Clear() { city_section_clear(); }
  } clear;
  city_section_clear();
  ByteReader r(data, size);
  if (!city_array.read(r)) {
    if (city_array.size() != 0) std::abort();  // a refusal keeps no city
    return;
  }
  for (i32 c = 1; c <= city_array.size(); ++c) {
    City* city = city_array[c];
    if (!city) continue;
    float z = 0;
    city->ground_height(1000, 1000, z);
    if (city->in_grid(2, 2)) (void)(*city->occupier_cell(2, 2) + *city->road_cell(2, 2));
    RoadPieceArray& net = *city->road_system;
    for (u32 n = 1; n <= net.count(); ++n) {
      const RoadPiece& p = *net.get_piece(i32(n));
      for (i32 i = 0; i < i32(p.point_junction.size()); ++i) p.neighbour_at_point(i);
    }
    for (i32 n = 1; n <= city->intersections->size(); ++n)
      if (RoadIntersect* in = city->intersections->get(n)) in->process_at(in->changed_at + 10000);
  }
  ByteWriter w;
  if (!city_array.write(w)) std::abort();
  kvfuzz::reached();
}

// A road for every model of the demo kit, a crossing's lights among them.
void city_section_roads(City& city) {
  const char* models[] = {"ROAD_CROSS", "ROAD_STRAIGHT", "ROAD_CORNER"};
  float x = 2048;
  for (const char* name : models) {
    const u32 n = roads::add_piece(city, Vector3{x, 2048, 0}, 0, 0, 0, 1, u32(road_res_2.find_model(name)));
    make_road_lot(city.city_no, Vector3{x, 2048, 0}, 0, n);
    x += 256;
  }
  roads::join_all(city);
}

void city_section_seeds(kvfuzz::Seeds& out) {
  kvfuzz::open_road_row_world();
  city_section_clear();
  City& one = *city_array[city_array.add(64, 64, 1)];
  city_section_roads(one);
  one.corner(3, 3)->height = 25;
  one.add_car(2);
  if (RoadIntersect* in = one.intersections->get(1)) in->process_at(7000);
  ByteWriter w;
  if (!city_array.write(w)) std::abort();
  kvfuzz::Bytes bytes = w.take();
  out.push_back({"harbourton.bin", bytes});
  out.push_back({"cut.bin", kvfuzz::Bytes(bytes.begin(), bytes.end() - 40), true});

  // A freed first slot, then a city with no roads. Its build would take
  // the first city's road cache, owner and all.
  std::filesystem::remove("MAP/HARBOUR/WEST.ctr");
  city_array.add(64, 64, 1);
  city_array.del(1);
  ByteWriter two;
  if (!city_array.write(two)) std::abort();
  out.push_back({"freed_slot.bin", two.take()});
  city_section_clear();
}

const int city_section_registered = kvfuzz::add_target({"city_section", city_section_run, city_section_seeds, nullptr});

}  // namespace
