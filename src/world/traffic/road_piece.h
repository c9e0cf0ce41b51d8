#pragma once
// One placed road model of a city. Its lane model's points become nodes of
// the waypoint graph of the map node it stands in (points of neighbouring
// pieces within 3 units share a node), each lane a link stamped with its
// lane set's code; its traffic lights and, for a signalled crossing, its
// intersection are made with it. Pieces remember where their lane points
// meet those of neighbours, and which cars and walkers are on them.
#include <vector>

#include "game/world_object.h"
#include "platform/bytes.h"
#include "world/city/city_types.h"
#include "world/traffic/traffic_types.h"

class CityMapNode;
class PathNodes;
struct PathNode;
class RoadLaneModel;
struct RoadLanePoint;
class RoadNodeGrid;

struct RoadJunction {
  u32 neighbour = 0;        // the neighbouring piece's number
  u32 neighbour_point = 0;  // 0-based lane point of the neighbour
  u32 own_point = 0;        // 0-based lane point of this piece
};

// Lane points within this ground distance share a graph node.
inline constexpr float kRoadNodeShareDistance = 3.0f;
// Lane points of two pieces coincide within this on x and on y.
inline constexpr float kRoadPointTolerance = 0.01f;

class RoadPiece : public WorldObject {
 public:
  static constexpr u32 kListGrowth = 16;

  RoadPiece() = default;
  ~RoadPiece() override = default;
  RoadPiece(const RoadPiece&) = delete;
  RoadPiece& operator=(const RoadPiece&) = delete;

  // ---- life cycle ----
  // Once: scale 1, the city, the map node under the current position and
  // the graph.
  void init(u32 city_no, PathNodes* graph_ref);
  // Frees the piece's tables; the graph, lights and intersection stay.
  void deinit() override;
  void set_position(float px, float py, float pz) override {
    ++spawn_changes_;
    WorldObject::set_position(px, py, pz);
  }
  void set_angle_x(float radians) override { WorldObject::set_angle_x(radians); }
  void set_angle_y(float radians) override { WorldObject::set_angle_y(radians); }
  void set_angle_z(float radians) override { WorldObject::set_angle_z(radians); }
  void set_extra(float value) override { WorldObject::set_extra(value); }
  // The base test and the display switch of the piece's kind.
  bool is_shown() override;
  // The view's visibility notice: kept for the spawn list, passed on.
  i32 set_highlight(i32 flag) override;
  // Whether the piece showed in the view's last frame.
  bool in_view() const { return in_view_ != 0; }
  void set_in_view(bool flag) {
    if (u8(flag) != in_view_) ++spawn_changes_, in_view_ = u8(flag);
  }
  // Counts every change of a piece's view flag, model or place: the spawn
  // list is kept while it stands.
  static u32 spawn_changes() { return spawn_changes_; }

  // A model road_res_2 does not have is fatal ("Road init error").
  void set_model(u32 model_no);
  const RoadLaneModel* lane_model() const;
  // Two or more lane sets: a crossing, never a spawn place.
  bool is_intersection_model() const;
  void prepare_junctions();
  void create_traffic_lights();
  void release_traffic_lights();
  // Puts the lane points and lanes into the graph of the map node and
  // makes the intersection. With a grid of that graph the node search asks
  // it instead of scanning.
  void build_lanes(RoadNodeGrid* grid = nullptr);
  // The piece's transform: heading, second and third angle, position.
  void transform(D3DMATRIX& out) const;
  D3DVECTOR world_point(const RoadLanePoint& p) const;

  // ---- junctions ----
  // Records where this piece's unjoined lane points coincide with the
  // other's; a second coinciding point of one neighbour is fatal.
  i32 join(const RoadPiece& other);
  // The same with the world positions of both pieces' points given.
  i32 join(const RoadPiece& other, const std::vector<D3DVECTOR>& own, const std::vector<D3DVECTOR>& theirs);
  void reset_junctions();
  RoadPiece* neighbour_at_point(i32 point) const;
  RoadPiece* neighbour_at_node(const PathNode* node) const;
  // The first lane point on the node, -1 for none.
  i32 find_lane_point(u32 node) const;

  // ---- cars and walkers on the piece ----
  void add_car(u32 car) { add_unique(cars, car_capacity, car); }
  void remove_car(u32 car) { remove_entry(cars, car); }
  void add_walker(u32 walker) { add_unique(walkers, walker_capacity, walker); }
  void remove_walker(u32 walker) { remove_entry(walkers, walker); }

  // ---- fields ----
  u32 initialised = 0;
  u32 model = 0;

 private:
  // Beside the model: the spawn list reads both of every piece.
  u8 in_view_ = 0;
  static inline u32 spawn_changes_ = 0;

 public:
  u32 number = 0;
  u32 city = 0;
  u32 actor = 0;
  PathNodes* graph = nullptr;
  std::vector<u32> point_junction;
  u32 point_junction_count = 0;
  std::vector<RoadJunction> junctions;
  u32 junction_capacity = 0;
  std::vector<u32> lane_nodes;
  CityMapNode* map_object = nullptr;
  std::vector<u32> traffic_lights;
  u32 intersection = 0;
  std::vector<u32> cars;
  u32 car_capacity = 0;
  std::vector<u32> walkers;
  u32 walker_capacity = 0;

  u32 junction_count() const { return u32(junctions.size()); }
  u32 traffic_light_count() const { return u32(traffic_lights.size()); }
  u32 car_count() const { return u32(cars.size()); }
  u32 walker_count() const { return u32(walkers.size()); }

  // The map node of the city's map under the piece's position.
  CityMapNode* find_map_object() const;
  // The intersection's phases from the model's signalled sets and the
  // piece's lights (also after a read, when both were made anew).
  void set_up_phases(RoadIntersect& in) const;

 private:
  static void add_unique(std::vector<u32>& list, u32& capacity, u32 value);
  static void remove_entry(std::vector<u32>& list, u32 value);
  PathNode* find_node(PathNodes& g, const D3DVECTOR& w, RoadNodeGrid* grid) const;
};

// True when both points exist and their world positions lie within 0.01 of
// each other on x and on y (bounds included).
bool road_points_coincide(const RoadPiece& a, const RoadLanePoint* pa, const RoadPiece& b, const RoadLanePoint* pb);

// The ground grid over a graph's nodes that answers build_lanes' search:
// the highest-numbered node within 3 units, as the newest-first scan finds.
class RoadNodeGrid {
 public:
  explicit RoadNodeGrid(PathNodes& g) : graph_(g) {}
  PathNodes& graph() const { return graph_; }
  // Takes in the nodes made since the last call, then searches.
  PathNode* find(const D3DVECTOR& w);

 private:
  static constexpr float kCell = 4.0f;
  static u64 key(i32 cx, i32 cy) { return (u64(u32(cx)) << 32) | u32(cy); }
  PathNodes& graph_;
  i32 indexed_ = 0;
  std::vector<std::pair<u64, std::vector<u32>>> buckets_;
  std::vector<i32> table_;  // open addressing into buckets_, -1 empty
  void insert(u32 number);
  void grow();
  std::vector<u32>* bucket(u64 k, bool make);
};
