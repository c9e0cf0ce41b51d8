#pragma once
// The synthetic road city the road, car and pedestrian benchmarks share:
// Harbourton of the demo tables in a folder of its own, the demo road
// kit's lane models, one map node with its waypoint graph, and a grid of
// signalled ROAD_CROSS pieces with two ROAD_STRAIGHT pieces between
// neighbours, 1,024 units a piece.
#include <filesystem>
#include <vector>

#include "path/path_nodes.h"
#include "platform/types.h"
#include "world/city/city_map.h"

class City;
class RoadPieceArray;

namespace kvbench {

struct RoadPlacement {
  u32 model = 0;
  float x = 0, y = 0;
  float heading = 0;
};

// The road grid: `side` x `side` signalled ROAD_CROSS pieces 3,072 units
// apart from (1,024, 1,024), two ROAD_STRAIGHT pieces between neighbours
// (road_res_2 loaded).
std::vector<RoadPlacement> road_grid(i32 side);

class SyntheticCity {
 public:
  static constexpr float kStep = 1024.0f;

  // Writes the tables and loads the lane models; makes city 1.
  SyntheticCity();
  ~SyntheticCity();
  SyntheticCity(const SyntheticCity&) = delete;
  SyntheticCity& operator=(const SyntheticCity&) = delete;

  City& city() const { return *city_; }
  PathNodes& graph() { return graph_; }
  CityMapNode& node() { return node_; }

  // `side` x `side` crossings, two straights between each pair.
  std::vector<RoadPlacement> road_grid(i32 side) const;
  // Empties the graph, the city's intersections and the light array.
  void reset();
  // Adds, places, sets up and builds every piece on the node's graph
  // (with the network's node grid, or with the plain scan), then joins.
  void build(RoadPieceArray& net, const std::vector<RoadPlacement>& placed, bool grid);
  // The traffic benchmarks' city: the grid of `side` crossings built into
  // the city's own road system, one map node of its scene map over the
  // whole city holding the graph (a walker stands on the node under it),
  // the car tables and tuning, and the city view on the city's centre. The
  // grid's extent in units.
  float build_traffic_city(i32 side);
  // Undoes what build_traffic_city put into the city's map and roads.
  void release_traffic_city();

 private:
  std::filesystem::path dir_;
  City* city_ = nullptr;
  PathNodes graph_;
  CityMapNode node_;
  CityMapNode* traffic_node_ = nullptr;
};

}  // namespace kvbench
