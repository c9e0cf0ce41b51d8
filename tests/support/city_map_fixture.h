#pragma once
// A scene map with given node boxes and path-node graphs, without scene
// sources: the small archives it needs are written with the scene script
// writers under MAP/<name>/ of the working folder, then the map is
// initialised, its scene made and every node loaded without terrain. Each
// node gets one "Default scene sector" covering its box.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/types.h"

class CityMap;

namespace kvtest {

struct MapNodeLayout {
  std::string name;
  float centre_x = 0, centre_y = 0;  // world units
  float size_x = 0, size_y = 0;
  float heading_degrees = 0;
  // Path nodes in node coordinates, all of the spawn type.
  std::vector<std::array<float, 3>> path_nodes;
  u32 spawn_type = 1;
};

std::unique_ptr<CityMap> make_city_map(const std::string& name, const std::vector<MapNodeLayout>& nodes,
                                       i16 cell_size = 128);

}  // namespace kvtest
