/*
 * Turns a placed lane model into graph nodes, links, traffic lights and an intersection, and
 * records which lane points touch those of other pieces. Order matters: position, angles and model
 * come first, since world points are computed from them, and create_traffic_lights comes before
 * build_lanes, whose last step copies light ids into the intersection's phases. Pieces, nodes,
 * lights and junction entries are referred to by 1-based numbers with 0 for none, while lane point
 * indexes start at 0. The node grid at the end replaces build_lanes' scan over the graph with a
 * hash of ground cells.
 */
#include "world/traffic/road_piece.h"

#include <algorithm>
#include <cmath>

#include "app/sys.h"
#include "core/err.h"
#include "gfx/matrix4.h"
#include "path/path_nodes.h"
#include "platform/math/mtk.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/city_map.h"
#include "world/traffic/road_intersect.h"
#include "world/traffic/road_piece_array.h"
#include "world/traffic/road_res_2.h"
#include "world/traffic/traffic_light.h"

namespace {

// The number is cut to 16 bits and read as signed, so 0xFFFF indexes as -1.
City* piece_city(u32 city_no) { return city_array[i32(i16(city_no))]; }

// Height is ignored, so a node straight above or below counts as near. The bound is included: an
// offset of (3, 0) gives 9 <= 9 and passes.
bool ground_within(const PathNode& node, const D3DVECTOR& w) {
  const float dx = node.pos.x - w.x, dy = node.pos.y - w.y;
  return dx * dx + dy * dy <= kRoadNodeShareDistance * kRoadNodeShareDistance;
}

}  // namespace

// ---- life cycle -------------------------------------------------------------

void RoadPiece::init(u32 city_no, PathNodes* graph_ref) {
  if (initialised) return;
  set_extra(1.0f);
  city = city_no;
  // Reads city and the position, so city is set first. A miss is not final: build_lanes repeats
  // the lookup while the pointer is null.
  map_object = find_map_object();
  graph = graph_ref;
  initialised = 1;
}

void RoadPiece::deinit() {
  if (!initialised) return;
  point_junction.clear();
  point_junction_count = 0;
  junctions.clear();
  junction_capacity = 0;
  cars.clear();
  car_capacity = 0;
  walkers.clear();
  walker_capacity = 0;
  city = 0;
  model = 0;
  lane_nodes.clear();
  release_traffic_lights();
  intersection = 0;
  initialised = 0;
}

CityMapNode* RoadPiece::find_map_object() const {
  City* c = piece_city(city);
  CityMap* map = c ? c->get_city_map() : nullptr;
  return map ? map->find_object_at(x, y, z) : nullptr;
}

bool RoadPiece::is_shown() {
  if (!WorldObject::is_shown()) return false;
  const u32 t = get_type();
  // A kind past the table has no switch and counts as shown.
  return t < u32(kKindCount) ? kind_visible[t] != 0 : true;
}

i32 RoadPiece::set_highlight(i32 flag) {
  // The flag is reduced to 0 or 1 first, so 1 followed by 5 is no change and leaves the cached
  // spawn list valid.
  set_in_view(flag != 0);
  return flag;
}

void RoadPiece::set_model(u32 model_no) {
  // Setting the same model again must not raise the counter, or the spawn list would be redone for
  // nothing.
  if (model_no == model) return;
  ++spawn_changes_;
  model = model_no;
  if (!road_res_2.get_model_lanes(i32(model_no))) err.fatal("Road init error");
}

const RoadLaneModel* RoadPiece::lane_model() const { return road_res_2.get_model_lanes(i32(model)); }

bool RoadPiece::is_intersection_model() const {
  const RoadLaneModel* m = lane_model();
  return m && m->lane_set_count >= 2;
}

void RoadPiece::prepare_junctions() {
  const RoadLaneModel* m = lane_model();
  if (!point_junction.empty() || !m || m->point_count < 1) return;
  // An entry of 0 means unjoined; other values are 1-based places in junctions.
  point_junction.assign(size_t(m->point_count), 0);
  point_junction_count = u32(m->point_count);
}

void RoadPiece::transform(D3DMATRIX& out) const {
  matrix_rotation_zyx(out, angle_x, angle_y, angle_z);
  matrix_set_translation(out, D3DVECTOR{x, y, z});
}

D3DVECTOR RoadPiece::world_point(const RoadLanePoint& p) const {
  D3DMATRIX m;
  transform(m);
  D3DVECTOR out;
  point_transform(out, D3DVECTOR{p.x, p.y, p.z}, m);
  return out;
}

void RoadPiece::release_traffic_lights() { traffic_lights.clear(); }

void RoadPiece::create_traffic_lights() {
  release_traffic_lights();
  const RoadLaneModel* m = lane_model();
  if (!m || m->light_count < 1) return;
  // One slot per model light, in model order: lane sets name lights by that order, so an id must
  // keep its slot.
  traffic_lights.assign(size_t(m->light_count), 0);
  D3DMATRIX t;
  transform(t);
  for (i32 i = 0; i < m->light_count; ++i) {
    const RoadLaneLight& place = m->lights[size_t(i)];
    const i32 id = traffic_light_array.add(city, number, u16(place.type), u8(place.type));
    if (TrafficLight* light = traffic_light_array[id]) {
      D3DVECTOR w;
      point_transform(w, D3DVECTOR{place.x, place.y, place.z}, t);
      light->set_position(w.x, w.y, w.z);
      // The position gets the full transform, but the heading adds only the piece's first angle.
      light->set_angle_x(place.angle + angle_x);
    }
    traffic_lights[size_t(i)] = u32(id);
  }
}

// ---- lanes ------------------------------------------------------------------

PathNode* RoadPiece::find_node(PathNodes& g, const D3DVECTOR& w, RoadNodeGrid* grid) const {
  // A grid over another graph would return foreign nodes, so it is passed over and the scan runs
  // instead.
  if (grid && &grid->graph() == &g) return grid->find(w);
  // Newest first: where several nodes are near enough, the highest number wins, and the grid
  // search has to give the same answer.
  for (i32 n = g.get_node_count(); n >= 1; --n) {
    PathNode* node = g.get_node(n);
    if (ground_within(*node, w)) return node;
  }
  return nullptr;
}

void RoadPiece::build_lanes(RoadNodeGrid* grid) {
  if (!map_object) map_object = find_map_object();
  if (!map_object || !map_object->path_nodes) return;
  const RoadLaneModel* m = lane_model();
  if (!m) return;
  PathNodes& g = *map_object->path_nodes;
  if (lane_nodes.empty()) lane_nodes.assign(size_t(m->point_count), 0);
  const bool crossing = m->lane_set_count >= 2;
  D3DMATRIX t;
  transform(t);
  for (i32 i = 0; i < m->point_count; ++i) {
    const RoadLanePoint& p = m->points[size_t(i)];
    D3DVECTOR w;
    point_transform(w, D3DVECTOR{p.x, p.y, p.z}, t);
    // Points of this same piece can also fall on one node when they lie within the share distance.
    PathNode* node = find_node(g, w, grid);
    if (!node) {
      node = g.get_node(i32(g.add_node()));
      // Leaves the points placed so far in the graph, without links or an intersection.
      if (!node) return;
      node->type = 0;
      // The first point to arrive fixes the position; a later point 2 units away reuses the node
      // without moving it. It must be set before the next find_node, because the grid files a new
      // node by its position then.
      node->pos = w;
      node->radius = 0;
      node->box.min = node->box.max = w;
      node->spawn_type = p.type;
    }
    lane_nodes[size_t(i)] = node->number;
    // A node lists a piece once, and at most two pieces.
    const i16 id = i16(number);
    if (node->owner[0] != id && node->owner[1] != id) {
      if (node->owner[0] == 0)
        node->owner[0] = id;
      else if (node->owner[1] == 0)
        node->owner[1] = id;
    }
    // Holds in either build order: a crossing clears the type a plain road gave, and a plain road
    // that finds the crossing's node leaves the 0 alone.
    if (node->spawn_type && crossing) node->spawn_type = 0;
  }
  g.touch();

  // Sizes the phase table, so it must count the same sets that set_up_phases walks. With one
  // always-on set and two others it is 2, and those two become phases 0 and 1.
  u32 signalled = 0;
  for (const RoadLaneSet& s : m->sets)
    if (s.phase != RoadLaneSet::kAlwaysOn) ++signalled;
  RoadIntersect* in = nullptr;
  // Cleared first, so a rebuild that makes no intersection does not keep an old number.
  intersection = 0;
  City* c = piece_city(city);
  if (crossing && signalled >= 1 && c && c->intersections) {
    intersection = u32(c->intersections->add());
    in = c->intersections->get(i32(intersection));
    in->alloc_phases(i32(signalled));
    in->set_signal_id(intersection);
  }
  for (const RoadLaneSet& s : m->sets) {
    const bool governed = in && s.phase != RoadLaneSet::kAlwaysOn;
    for (i32 j = 0; j < s.lane_count; ++j) {
      // The model's point numbers are 1-based: 3 reads lane_nodes[2], which holds a graph node
      // number.
      PathNode* a = g.get_node(i32(lane_nodes[s.from_points[size_t(j)] - 1]));
      PathNode* b = g.get_node(i32(lane_nodes[s.to_points[size_t(j)] - 1]));
      // A lane whose ends share a node would be a link of length 0.
      if (!a || !b || a == b) continue;
      PathLink* link = g.get_link(i32(g.add_link(a, b)));
      if (!link) continue;
      link->extra = u8(s.phase);
      if (s.lane_values[size_t(j)] > 0.0f) PathNodes::set_link_width(link, s.lane_values[size_t(j)]);
      // Links under an intersection start closed. Without one, even a lane of a signalled set
      // starts open, as no intersection holds the link.
      link->pass_state = !in || s.phase == RoadLaneSet::kAlwaysOn ? 1 : 0;
      if (governed) {
        in->add_link(link);
        link->signal_id = in->signal_id;
        // Relies on alloc_phases having run before this loop.
        link->signal_phase_count = u8(in->get_phase_count());
      }
    }
  }
  if (in) set_up_phases(*in);
}

void RoadPiece::set_up_phases(RoadIntersect& in) const {
  const RoadLaneModel* m = lane_model();
  if (!m) return;
  u32 k = 0;
  for (const RoadLaneSet& s : m->sets) {
    if (s.phase == RoadLaneSet::kAlwaysOn) continue;
    if (k >= in.get_phase_count()) return;
    in.set_phase_code(k, s.phase);
    in.alloc_phase_lights(k, s.light_count);
    for (i32 n = 0; n < s.light_count; ++n) {
      const u32 placement = s.lights[size_t(n)];
      // Placements are 1-based and anything out of range becomes light 0. With 4 lights, placement
      // 4 reads traffic_lights[3], while 0 and 5 both give 0.
      const u32 light = placement >= 1 && placement <= traffic_light_count() ? traffic_lights[placement - 1] : 0;
      in.set_phase_light(k, n, light);
    }
    // Advances for signalled sets only, so phases stay dense while always-on sets lie between
    // them.
    ++k;
  }
}

// ---- junctions --------------------------------------------------------------

bool road_points_coincide(const RoadPiece& a, const RoadLanePoint* pa, const RoadPiece& b, const RoadLanePoint* pb) {
  if (!pa || !pb) return false;
  const D3DVECTOR wa = a.world_point(*pa), wb = b.world_point(*pb);
  return std::fabs(wa.x - wb.x) <= kRoadPointTolerance && std::fabs(wa.y - wb.y) <= kRoadPointTolerance;
}

namespace {

// The result index equals the lane point index, which join stores in the junction. The matrix is
// built once for all points.
std::vector<D3DVECTOR> world_points(const RoadPiece& piece) {
  std::vector<D3DVECTOR> out;
  const RoadLaneModel* m = piece.lane_model();
  if (!m) return out;
  D3DMATRIX t;
  piece.transform(t);
  out.resize(size_t(m->point_count));
  for (i32 i = 0; i < m->point_count; ++i) {
    const RoadLanePoint& p = m->points[size_t(i)];
    point_transform(out[size_t(i)], D3DVECTOR{p.x, p.y, p.z}, t);
  }
  return out;
}

}  // namespace

i32 RoadPiece::join(const RoadPiece& other) { return join(other, world_points(*this), world_points(other)); }

// Changes only this piece; the other is just read. The result is the piece's whole junction count,
// not the number added by this call.
i32 RoadPiece::join(const RoadPiece& other, const std::vector<D3DVECTOR>& own, const std::vector<D3DVECTOR>& theirs) {
  const RoadLaneModel* m = lane_model();
  if (!m || m->point_count < 1) return i32(junction_count());
  prepare_junctions();
  for (size_t i = 0; i < own.size() && i < point_junction.size(); ++i) {
    // The first neighbour to claim a point keeps it, so the order in which pieces are joined
    // decides the outcome.
    if (point_junction[i]) continue;
    for (size_t j = 0; j < theirs.size(); ++j) {
      if (std::fabs(own[i].x - theirs[j].x) > kRoadPointTolerance ||
          std::fabs(own[i].y - theirs[j].y) > kRoadPointTolerance)
        continue;
      // Can only be set by an earlier turn of this inner loop, since joined points were skipped
      // above.
      if (point_junction[i]) err.fatal("Road : more than one point concide");
      if (junctions.size() == junction_capacity) {
        junction_capacity += kListGrowth;
        junctions.reserve(junction_capacity);
      }
      junctions.push_back(RoadJunction{other.number, u32(j), u32(i)});
      // Taken after the push, so the first junction stores 1 and 0 stays free for unjoined.
      point_junction[i] = junction_count();
    }
  }
  return i32(junction_count());
}

void RoadPiece::reset_junctions() {
  // Zeroed rather than emptied: the table keeps its size and join can fill it again.
  std::fill(point_junction.begin(), point_junction.end(), 0u);
  junctions.clear();
  junctions.shrink_to_fit();
  junction_capacity = 0;
}

RoadPiece* RoadPiece::neighbour_at_point(i32 point) const {
  if (point < 0 || size_t(point) >= point_junction.size()) return nullptr;
  const u32 entry = point_junction[size_t(point)];
  if (!entry || entry > junction_count()) return nullptr;
  City* c = piece_city(city);
  if (!c || !c->road_system) return nullptr;
  // The neighbour is kept as a number and looked up each time in this piece's own city.
  return c->road_system->get_piece(i32(junctions[entry - 1].neighbour));
}

RoadPiece* RoadPiece::neighbour_at_node(const PathNode* node) const {
  if (!node) return nullptr;
  const i32 i = find_lane_point(node->number);
  return i < 0 ? nullptr : neighbour_at_point(i);
}

i32 RoadPiece::find_lane_point(u32 node) const {
  for (size_t i = 0; i < lane_nodes.size(); ++i)
    if (lane_nodes[i] == node) return i32(i);
  return -1;
}

// ---- cars and walkers -------------------------------------------------------

void RoadPiece::add_unique(std::vector<u32>& list, u32& capacity, u32 value) {
  // Values stay unique, which is why remove_entry can stop after erasing one.
  if (std::find(list.begin(), list.end(), value) != list.end()) return;
  if (list.size() == capacity) {
    capacity += kListGrowth;
    list.reserve(capacity);
  }
  list.push_back(value);
}

void RoadPiece::remove_entry(std::vector<u32>& list, u32 value) {
  auto it = std::find(list.begin(), list.end(), value);
  if (it != list.end()) list.erase(it);
}

// ---- the node grid ----------------------------------------------------------

PathNode* RoadNodeGrid::find(const D3DVECTOR& w) {
  // Each node is filed once, at the position it has now. A node moved later would stay in its old
  // cell and could be missed.
  for (i32 n = indexed_ + 1; n <= graph_.get_node_count(); ++n) insert(u32(n));
  indexed_ = graph_.get_node_count();
  // A margin past 3 units keeps every node the exact test accepts.
  const float reach = kRoadNodeShareDistance + 0.01f;
  // The reach on both sides spans two or three cells per axis. For w.x = 6 it runs from 2.99 to
  // 9.01, cells 0 to 2. Floor, unlike truncation, keeps -0.5 in cell -1 instead of 0.
  const i32 x0 = i32(std::floor((w.x - reach) / kCell)), x1 = i32(std::floor((w.x + reach) / kCell));
  const i32 y0 = i32(std::floor((w.y - reach) / kCell)), y1 = i32(std::floor((w.y + reach) / kCell));
  PathNode* best = nullptr;
  for (i32 cx = x0; cx <= x1; ++cx)
    for (i32 cy = y0; cy <= y1; ++cy) {
      const std::vector<u32>* b = bucket(key(cx, cy), false);
      if (!b) continue;
      // Numbers ascend within a bucket: the last match is the highest.
      for (auto it = b->rbegin(); it != b->rend(); ++it) {
        // Walking down, no later number in this bucket can beat the best one either.
        if (best && *it <= best->number) break;
        PathNode* node = graph_.get_node(i32(*it));
        if (node && ground_within(*node, w)) {
          best = node;
          break;
        }
      }
    }
  return best;
}

void RoadNodeGrid::insert(u32 number) {
  const PathNode* node = graph_.get_node(i32(number));
  if (!node) return;
  const i32 cx = i32(std::floor(node->pos.x / kCell)), cy = i32(std::floor(node->pos.y / kCell));
  bucket(key(cx, cy), true)->push_back(number);
}

// The returned pointer lasts only until a new bucket is made, as the vector may then move.
std::vector<u32>* RoadNodeGrid::bucket(u64 k, bool make) {
  if (table_.empty()) {
    if (!make) return nullptr;
    table_.assign(1024, -1);
  }
  // Works as a remainder only because the table size is a power of two, from 1024 up by doubling.
  const size_t mask = table_.size() - 1;
  size_t h = size_t((k * 0x9E3779B97F4A7C15ull) >> 20) & mask;
  // Ends because at least half of the slots are kept empty.
  while (table_[h] >= 0) {
    if (buckets_[size_t(table_[h])].first == k) return &buckets_[size_t(table_[h])].second;
    h = (h + 1) & mask;
  }
  if (!make) return nullptr;
  table_[h] = i32(buckets_.size());
  buckets_.push_back({k, {}});
  std::vector<u32>* out = &buckets_.back().second;
  // The 513th bucket gives 1026 > 1024, so the table becomes 2048.
  if (buckets_.size() * 2 > table_.size()) {
    grow();
    return bucket(k, false);
  }
  return out;
}

void RoadNodeGrid::grow() {
  table_.assign(table_.size() * 2, -1);
  const size_t mask = table_.size() - 1;
  for (size_t i = 0; i < buckets_.size(); ++i) {
    // Must stay the same hash and probe as in bucket, or filed keys would not be found. Keys are
    // already distinct, so none are compared.
    size_t h = size_t((buckets_[i].first * 0x9E3779B97F4A7C15ull) >> 20) & mask;
    while (table_[h] >= 0) h = (h + 1) & mask;
    table_[h] = i32(i);
  }
}
