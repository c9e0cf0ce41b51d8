/*
 * Owns the road pieces in creation order and runs the work that spans them: joining neighbours,
 * searching by place, weighing pieces for car spawning and keeping the nodes of restaurant doors.
 * Joining needs pieces already placed and given their models, since it compares world positions of
 * lane points. The spawn list is made in two steps: prepare_spawn_list notes the camera and marks
 * the list stale, and ensure_spawn_list builds it on demand, so it must run before the list is
 * read. A key of counters tells whether the in-view count can be kept between frames.
 */
#include "world/traffic/road_piece_array.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "api/view_api.h"
#include "core/err.h"
#include "core/view_focus.h"
#include "game/tables/city_res.h"
#include "gfx/bound_box.h"
#include "mesh/actor.h"
#include "path/path_nodes.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/traffic/car_array.h"
#include "world/traffic/road_res_2.h"

RoadPieceArray::RoadPieceArray() = default;
RoadPieceArray::~RoadPieceArray() { deinit(); }

void RoadPieceArray::deinit() {
  for (auto& p : pieces) p->deinit();
  pieces.clear();
  piece_count = piece_capacity = 0;
  spawn_pieces.clear();
  spawn_weights.clear();
  spawn_count = 0;
  spawn_weight_sum = 0;
  in_view_count = 0;
  spawn_key_valid_ = false;
  doors.clear();
  door_capacity = 0;
  // The grids hold references to graphs, so they go before own_graph_ is freed.
  grids_.clear();
  graph = nullptr;
  own_graph_.reset();
}

// A piece enters the spawn list at most once, so reserving all three together keeps that list from
// reallocating while it is filled.
void RoadPieceArray::grow_to(u32 capacity) {
  piece_capacity = capacity;
  pieces.reserve(capacity);
  spawn_pieces.reserve(capacity);
  spawn_weights.reserve(capacity);
}

u32 RoadPieceArray::add(u32 city_no) {
  if (piece_count >= kMaxPieces) {
    const City* c = city_array[i32(i16(city_no))];
    const char* name = c && city_res.has_id(c->city_res_id) ? city_res[c->city_res_id].name : "?";
    err.fatal("Road network of %s (city %d): more than %u road pieces", name, i32(city_no), kMaxPieces);
  }
  if (piece_count >= piece_capacity) grow_to(piece_capacity + kPieceGrowth);
  // The old key must not vouch for a list made without this piece.
  spawn_key_valid_ = false;
  pieces.push_back(std::make_unique<RoadPiece>());
  RoadPiece& p = *pieces.back();
  // Numbers start at 1. The count rises only on return, so get_piece does not find the new piece
  // during init.
  p.number = piece_count + 1;
  p.init(city_no, graph);
  return ++piece_count;
}

RoadPiece* RoadPieceArray::get_piece(i32 n) const {
  if (n < 1 || u32(n) > piece_count) return nullptr;
  return pieces[size_t(n - 1)].get();
}

// The box holds the three low bounds, then the three high ones. At most max pieces are written, in
// creation order, and out must have room for them.
i32 RoadPieceArray::query_box(const float box[6], i32 max, RoadPiece** out) const {
  if (!out) return 0;
  i32 n = 0;
  for (u32 i = 0; i < piece_count && n < max; ++i) {
    RoadPiece* p = pieces[i].get();
    // The piece's box: its position and every lane point of its model; a
    // door beside a long piece is near its lanes, not its origin.
    float lo[3] = {p->x, p->y, p->z}, hi[3] = {p->x, p->y, p->z};
    if (const RoadLaneModel* model = p->lane_model())
      for (i32 j = 0; j < model->point_count; ++j) {
        const D3DVECTOR w = p->world_point(model->points[size_t(j)]);
        const float at[3] = {w.x, w.y, w.z};
        for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], at[k]), hi[k] = std::max(hi[k], at[k]);
      }
    bool meet = true;
    // Touching counts: a piece spanning 10 to 20 meets a box spanning 20 to 30.
    for (int k = 0; k < 3; ++k) meet = meet && lo[k] <= box[k + 3] && hi[k] >= box[k];
    if (meet) out[n++] = p;
  }
  return n;
}

// The first piece in creation order wins where spheres overlap. A sphere reaches beyond the road
// itself, so a hit does not prove the point lies on its surface.
RoadPiece* RoadPieceArray::piece_at(float px, float py, float pz) const {
  for (u32 i = 0; i < piece_count; ++i) {
    RoadPiece* p = pieces[i].get();
    const Actor* a = p->actor ? view_api().city_actor(p->actor) : nullptr;
    if (!a) continue;
    BoundSphere s;
    a->get_bounding_sphere(s, 1);
    if (s.contains_point(D3DVECTOR{px, py, pz})) return p;
  }
  return nullptr;
}

// One grid per graph, made on first request. Each is held by its own pointer, so the returned
// address stays good while others are added, until deinit.
RoadNodeGrid* RoadPieceArray::node_grid(PathNodes* g) {
  if (!g) return nullptr;
  for (auto& grid : grids_)
    if (&grid->graph() == g) return grid.get();
  grids_.push_back(std::make_unique<RoadNodeGrid>(*g));
  return grids_.back().get();
}

// ---- junctions --------------------------------------------------------------

void RoadPieceArray::reset_junctions() {
  for (u32 i = 0; i < piece_count; ++i) pieces[i]->reset_junctions();
}

namespace {

bool origins_near(const RoadPiece& a, const RoadPiece& b) {
  const float dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy <= RoadPieceArray::kJoinDistance * RoadPieceArray::kJoinDistance;
}

// Points keep the model's order, because join records their indexes.
std::vector<D3DVECTOR> lane_points_in_world(const RoadPiece& piece) {
  std::vector<D3DVECTOR> out;
  if (const RoadLaneModel* m = piece.lane_model())
    for (const RoadLanePoint& p : m->points) out.push_back(piece.world_point(p));
  return out;
}

}  // namespace

i32 RoadPieceArray::join_all_plain() {
  if (!piece_count) return 0;
  // Needed before every run: join skips points that already have an entry, so old junctions would
  // block new ones.
  reset_junctions();
  i32 total = 0;
  for (u32 i = 0; i < piece_count; ++i)
    for (u32 j = i + 1; j < piece_count; ++j)
      if (origins_near(*pieces[i], *pieces[j])) total += pieces[i]->join(*pieces[j]);
  return total;
}

i32 RoadPieceArray::join_all() {
  if (!piece_count) return 0;
  reset_junctions();
  // A grid of piece origins with cells of the join distance: the pairs
  // are still tried in (i, j) order, so junctions come out as the double
  // loop makes them.
  const float cell = kJoinDistance;
  // Packs two signed cells without clashes: (1, -1) becomes 0x00000001FFFFFFFF.
  auto key = [](i32 cx, i32 cy) { return (u64(u32(cx)) << 32) | u32(cy); };
  std::unordered_map<u64, std::vector<u32>> cells;
  std::vector<std::pair<i32, i32>> at(piece_count);
  for (u32 i = 0; i < piece_count; ++i) {
    const i32 cx = i32(std::floor(pieces[i]->x / cell)), cy = i32(std::floor(pieces[i]->y / cell));
    at[i] = {cx, cy};
    cells[key(cx, cy)].push_back(i);
  }
  // Sized up front, so the two references handed to one join call stay valid while points are
  // filled in.
  std::vector<std::vector<D3DVECTOR>> points(piece_count);
  // A separate flag, because a piece without a model has an empty list that is nonetheless
  // finished.
  std::vector<u8> known(piece_count, 0);
  auto points_of = [&](u32 i) -> const std::vector<D3DVECTOR>& {
    if (!known[i]) points[i] = lane_points_in_world(*pieces[i]), known[i] = 1;
    return points[i];
  };
  i32 total = 0;
  std::vector<u32> near;
  for (u32 i = 0; i < piece_count; ++i) {
    near.clear();
    // Nine cells are enough: origins no farther apart than one cell size differ by at most one
    // cell per axis.
    for (i32 dx = -1; dx <= 1; ++dx)
      for (i32 dy = -1; dy <= 1; ++dy) {
        auto it = cells.find(key(at[i].first + dx, at[i].second + dy));
        if (it == cells.end()) continue;
        for (u32 j : it->second)
          if (j > i) near.push_back(j);
      }
    // Cells are visited by place, not by index. Sorting restores the order of the plain loop,
    // which matters because the first neighbour to match keeps the point.
    std::sort(near.begin(), near.end());
    for (u32 j : near) {
      // The cells only narrow the choice: origins in diagonal cells can lie almost 2.83 join
      // distances apart.
      if (!origins_near(*pieces[i], *pieces[j])) continue;
      total += pieces[i]->join(*pieces[j], points_of(i), points_of(j));
    }
  }
  return total;
}

// ---- car spawning -----------------------------------------------------------

void RoadPieceArray::prepare_spawn_list() {
  const Camera3D& c = view_focus().camera;
  const D3DVECTOR at{c.x, c.y, c.z};
  if (car_array.plain_walks) {
    // In this mode the list is built at once on every call, with no key and no delay.
    prepare_spawn_list_at(at);
    return;
  }
  // While no piece's view flag, model or place changed, nor the pieces or
  // the lane models, the count and the list stand; a moved camera changes
  // only the weights.
  const SpawnKey key{RoadPiece::spawn_changes(), piece_count, road_res_2.count(), road_res_2.models.data()};
  if (spawn_key_valid_ && key == spawn_key_) {
    if (at.x != spawn_target_.x || at.y != spawn_target_.y || at.z != spawn_target_.z) {
      spawn_target_ = at;
      spawn_stale_ = true;
    }
    return;
  }
  spawn_key_ = key;
  spawn_key_valid_ = true;
  // Most frames place no car: the weights wait for the first that does
  // (ensure_spawn_list), from the same camera and pieces in view.
  refresh_model_crossing();
  // The count is brought up to date now, although the weights wait. It follows the same rule as
  // prepare_spawn_list_at, leaving out crossings.
  in_view_count = 0;
  for (u32 i = 0; i < piece_count; ++i) {
    // The pieces lie apart in memory: their flags are fetched ahead.
    if (i + kPieceFetchAhead < piece_count) __builtin_prefetch(&pieces[i + kPieceFetchAhead]->model);
    const RoadPiece* p = pieces[i].get();
    if (p->in_view() && !(p->model < model_crossing_.size() && model_crossing_[p->model])) ++in_view_count;
  }
  spawn_target_ = at;
  spawn_stale_ = true;
}

void RoadPieceArray::ensure_spawn_list() {
  // Costs nothing while the list is fresh, so it can precede every read.
  if (spawn_stale_) prepare_spawn_list_at(spawn_target_);
}

void RoadPieceArray::refresh_model_crossing() {
  // The crossing test once per lane model, not once per piece.
  const i32 models = road_res_2.count();
  // Models are numbered from 1, so one extra slot keeps the number usable as index; slot 0 stays
  // 0.
  model_crossing_.assign(size_t(models) + 1, 0);
  for (i32 m = 1; m <= models; ++m) {
    const RoadLaneModel* lanes = road_res_2.get_model_lanes(m);
    model_crossing_[size_t(m)] = lanes && lanes->lane_set_count >= 2;
  }
}

void RoadPieceArray::prepare_spawn_list_at(const D3DVECTOR& e) {
  in_view_count = 0;
  spawn_count = 0;
  spawn_weight_sum = 0;
  spawn_pieces.clear();
  spawn_weights.clear();
  spawn_stale_ = false;
  spawn_target_ = e;
  refresh_model_crossing();
  for (u32 i = 0; i < piece_count; ++i) {
    if (i + kPieceFetchAhead < piece_count) __builtin_prefetch(&pieces[i + kPieceFetchAhead]->model);
    RoadPiece* p = pieces[i].get();
    // Both forms ask the same question. A model number outside the table counts as no crossing.
    if (car_array.plain_walks ? p->is_intersection_model()
                              : p->model < model_crossing_.size() && model_crossing_[p->model])
      continue;
    // Pieces on screen are counted but not listed, so a car drawn from the list does not start on
    // a road in view.
    if (p->in_view()) {
      ++in_view_count;
      continue;
    }
    const float dx = e.x - p->x, dy = e.y - p->y, dz = e.z - p->z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Falls with the square of the distance: 10 units give 0.01 and 20 give 0.0025, a quarter. A
    // distance of 0 gets weight 0 instead of a division by zero.
    const float w = d != 0.0f ? 1.0f / (d * d) : 0.0f;
    spawn_pieces.push_back(p);
    // Shares its index with spawn_pieces; the two must grow together.
    spawn_weights.push_back(w);
    spawn_weight_sum += w;
    ++spawn_count;
  }
}

// ---- restaurant doors -------------------------------------------------------

void RoadPieceArray::set_firm_nodes(u32 firm, u32 node_a, u32 node_b) {
  // A known firm is updated in place, so each firm has at most one door entry.
  for (RoadDoor& d : doors)
    if (d.firm == firm) {
      d.node_a = node_a, d.node_b = node_b;
      return;
    }
  if (doors.size() == door_capacity) {
    door_capacity += kDoorGrowth;
    doors.reserve(door_capacity);
  }
  doors.push_back(RoadDoor{firm, node_a, node_b});
}

// The pointer leads into the doors vector and may go stale once a door is added or removed.
const RoadDoor* RoadPieceArray::find_firm_nodes(u32 firm) const {
  for (const RoadDoor& d : doors)
    if (d.firm == firm) return &d;
  return nullptr;
}

void RoadPieceArray::remove_door(u32 firm) {
  for (size_t i = 0; i < doors.size(); ++i)
    if (doors[i].firm == firm) {
      // The order of the others is kept, and the search can stop here because a firm has no second
      // entry.
      doors.erase(doors.begin() + i);
      return;
    }
}
