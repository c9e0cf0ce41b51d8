// The navigation mesh's records, lifecycle and shared integer geometry.
#include "path/nav_mesh.h"

#include <cstring>

#include "core/dyn_array.h"
#include "core/mem.h"
#include "core/plasma.h"

namespace {

// The source name handed to the allocator with each request and release here.
constexpr const char* kNavMeshSource = "gxpath/pathsp";

// Goes through unsigned so that overflow wraps modulo 2^32 instead of being undefined: 65536 times
// 65536 gives 0.
i32 wrap_mul(i32 a, i32 b) { return i32(u32(a) * u32(b)); }
i32 wrap_sub(i32 a, i32 b) { return i32(u32(a) - u32(b)); }

// Returns raw memory without running constructors, so it suits only plain types such as the
// pointers stored here. Whoever holds the list must release it through mem.del.
template <typename T>
T* alloc_list(i32 count, bool clear) {
  u32 bytes = u32(count) * u32(sizeof(T));
  return static_cast<T*>(clear ? mem.add_clear(bytes, kNavMeshSource, __LINE__)
                               : mem.add(bytes, kNavMeshSource, __LINE__));
}

}  // namespace

// ------------------------------------------------------------- geometry

NavVec2 NavVec2::scaled(double s) const { return NavVec2{i32(s * x), i32(s * y)}; }

// The lines meet at p0 + p * t/den, which is also q0 + q * u/den. For (0,0)-(4,0) and (2,-1)-(2,3)
// the result is den 16, t 8, u 4: halfway along the first, a quarter along the second. A den of 0
// means parallel lines or a segment of no length; out is written even then.
bool nav_segment_params(NavVec2 p0, NavVec2 p1, NavVec2 q0, NavVec2 q1, NavSegmentParams& out) {
  NavVec2 p = p1 - p0, q = q1 - q0, d = q0 - p0;
  i32 den = wrap_sub(wrap_mul(p.y, q.x), wrap_mul(p.x, q.y));
  i32 t = wrap_sub(wrap_mul(d.y, q.x), wrap_mul(d.x, q.y));
  i32 u = wrap_sub(wrap_mul(p.x, d.y), wrap_mul(p.y, d.x));
  // Flipping all three signs keeps the fractions the same and makes den positive, so t and u can
  // be compared with 0 and den without dividing.
  if (den < 0) {
    den = wrap_sub(0, den);
    t = wrap_sub(0, t);
    u = wrap_sub(0, u);
  }
  out = NavSegmentParams{den, t, u};
  return den != 0;
}

// The same solution in floats, without wrapping; only a den of exactly 0 counts as parallel.
bool nav_segment_params(const D3DVECTOR& p0, const D3DVECTOR& p1, const D3DVECTOR& q0, const D3DVECTOR& q1,
                        NavSegmentParamsReal& out) {
  float px = p1.x - p0.x, py = p1.y - p0.y, qx = q1.x - q0.x, qy = q1.y - q0.y;
  float dx = q0.x - p0.x, dy = q0.y - p0.y;
  float den = py * qx - px * qy;
  float t = dy * qx - dx * qy;
  float u = px * dy - py * dx;
  if (den < 0) {
    den = -den;
    t = -t;
    u = -u;
  }
  out = NavSegmentParamsReal{den, t, u};
  return den != 0;
}

// Compares a/b with c/d by cross multiplication in 64 bits, without division. Both denominators
// must be positive. For 1/2 and 2/3 the difference is 3 - 4, giving -1.
int nav_fraction_compare(i32 a, i32 b, i32 c, i32 d) {
  i64 diff = i64(a) * d - i64(c) * b;
  return diff < 0 ? -1 : diff > 0 ? 1 : 0;
}

// An axis on which the point lies within the rectangle, border included, adds 0. The point (13,
// 14) against 0..10 on both axes gives 9 + 16 = 25. Widening before the subtraction keeps it from
// overflowing.
i64 nav_rect_distance_sq(i32 x, i32 y, i32 min_x, i32 min_y, i32 max_x, i32 max_y) {
  i64 dx = x < min_x ? i64(min_x) - x : x > max_x ? i64(x) - max_x : 0;
  i64 dy = y < min_y ? i64(min_y) - y : y > max_y ? i64(y) - max_y : 0;
  return dx * dx + dy * dy;
}

double nav_segment_distance_sq(double px, double py, double ax, double ay, double bx, double by) {
  double ex = bx - ax, ey = by - ay, wx = px - ax, wy = py - ay;
  double d = wx * ex + wy * ey;
  double l = ex * ex + ey * ey;
  // The foot of the perpendicular lies on the segment, so the cross product gives the distance:
  // (3, 4) against (0,0)-(10,0) has c = -40 and 1600 / 100 = 16. Testing l keeps a segment of no
  // length from dividing by zero; it falls through to the end points.
  if (d >= 0 && d <= l && l > 0) {
    double c = wx * ey - wy * ex;
    return c * c / l;
  }
  double da = wx * wx + wy * wy;
  double db = (px - bx) * (px - bx) + (py - by) * (py - by);
  return da < db ? da : db;
}

// Squared distance from c to the segment a-b, in integers with the fraction dropped: c (1,2)
// against (0,0)-(3,1) gives 25 / 10 = 2. A segment of no length has t = 0 and returns early, so l
// is never 0 in the division.
i64 nav_candidate_score(NavVec2 c, NavVec2 a, NavVec2 b) {
  NavVec2 e = b - a, w = c - a;
  i32 l = e.length_sq();
  i32 t = w.dot(e);
  if (t < 1) return w.length_sq();
  if (t < l) {
    i64 cr = w.cross(e);
    return cr * cr / l;
  }
  return (c - b).length_sq();
}

// ------------------------------------------------------------- polygons

void NavPolygon::init(NavPoint* const* vertex_list, i32 count, i32 cost) {
  vertex_count = count;
  // The polygon owns this list but not the points it refers to. The neighbour list starts zeroed,
  // which stands for no neighbour on any edge.
  vertices = alloc_list<NavPoint*>(count, false);
  std::memcpy(vertices, vertex_list, size_t(count) * sizeof(NavPoint*));
  neighbours = alloc_list<NavPolygon*>(count, true);
  cost_class = i16(cost);
  // The box grows from the first corner, so count must be at least 1.
  min = max = *vertices[0];
  for (i32 k = 1; k < count; ++k) {
    const NavPoint& p = *vertices[k];
    if (p.x < min.x) min.x = p.x;
    if (p.y < min.y) min.y = p.y;
    if (p.z < min.z) min.z = p.z;
    if (p.x > max.x) max.x = p.x;
    if (p.y > max.y) max.y = p.y;
    if (p.z > max.z) max.z = p.z;
  }
  // The corners never move once the polygon is made (its box above relies
  // on that too), so the centre the search steps between is kept here
  // rather than summed again at each search's first touch.
  i64 x = 0, y = 0, z = 0;
  for (i32 k = 0; k < count; ++k) x += vertices[k]->x, y += vertices[k]->y, z += vertices[k]->z;
  centre_x = count ? i32(x / count) : 0;
  centre_y = count ? i32(y / count) : 0;
  centre_z = u16(count ? z / count : 0);
}

// Releases the three lists but neither the points nor the neighbouring polygons. Clearing the
// pointers makes a second call harmless.
void NavPolygon::free() {
  if (vertices) mem.del(vertices, kNavMeshSource, __LINE__);
  if (neighbours) mem.del(neighbours, kNavMeshSource, __LINE__);
  if (children) mem.del(children, kNavMeshSource, __LINE__);
  vertices = nullptr;
  neighbours = nullptr;
  children = nullptr;
  child_capacity = 0;
  child_count = 0;
}

// Compares addresses, so a different point at the same coordinates does not match.
bool NavPolygon::has_vertex(const NavPoint* p) const {
  for (i32 k = 0; k < vertex_count; ++k)
    if (vertices[k] == p) return true;
  return false;
}

// Edges are numbered from 1, leaving 0 for no shared edge; the first match wins.
i32 NavPolygon::edge_to(const NavPolygon* other) const {
  for (i32 k = 0; k < vertex_count; ++k)
    if (neighbours[k] == other) return k + 1;
  return 0;
}

// k and back are edge numbers from 1, as edge_to gives them. A back of 0 links one way only;
// otherwise other must not be null.
int NavPolygon::set_neighbour(i32 k, NavPolygon* other, i32 back) {
  neighbours[k - 1] = other;
  if (back != 0) other->neighbours[back - 1] = this;
  return 1;
}

// ------------------------------------------------------------- the mesh

NavMesh::~NavMesh() {
  clear();
  // The stores and the query list go with their owners.
}

void NavMesh::clear_blocks() {
  if (blocks_) blocks_->clear();
}

void NavMesh::free_heights() {
  if (tiles_) {
    // The number of tiles comes from the height field, so the tiles have to go before it is
    // deleted.
    i32 n = height_field_ ? height_field_->width() * height_field_->height() : 0;
    for (i32 i = 0; i < n; ++i) delete tiles_[i];
    mem.del(tiles_, kNavMeshSource, __LINE__);
    tiles_ = nullptr;
  }
  delete height_field_;
  height_field_ = nullptr;
}

void NavMesh::free_contents() {
  // Polygons hold pointers into the point store, so they go before the points.
  clear_polygons();
  free_heights();
  if (points_) points_->clear();
  for (NavLineSet set : {NavLineSet::path, NavLineSet::assist, NavLineSet::secondary})
    if (auto& store = line_store(set)) store->clear();
}

void NavMesh::clear() {
  clear_blocks();
  free_contents();
}

void NavMesh::clear_polygons() {
  clear_tree();
  if (!polygons_) return;
  // The store does not know about the lists inside its records, so each polygon frees its own
  // before the records are dropped.
  for (u32 i = 1; i <= polygons_->count(); ++i) polygons_->get_as<NavPolygon>(i)->free();
  polygons_->clear();
}

// Hands out the owning pointer itself, so a caller can create the store as well as read it.
std::unique_ptr<BlockArrayBList>& NavMesh::line_store(NavLineSet set) {
  switch (set) {
    case NavLineSet::assist:
      return assist_lines_;
    case NavLineSet::secondary:
      return secondary_lines_;
    default:
      return path_lines_;
  }
}

// Shares the switch above; the cast changes nothing, and the result is null while that store has
// not been created.
BlockArrayBList* NavMesh::lines(NavLineSet set) const { return const_cast<NavMesh*>(this)->line_store(set).get(); }

// Creates the store on first use; the record and block sizes count only then.
BlockArrayBList& NavMesh::ensure(std::unique_ptr<BlockArrayBList>& store, u32 record_size, u32 block) {
  if (!store) store = std::make_unique<BlockArrayBList>(record_size, block);
  return *store;
}

NavPolygon* NavMesh::add_polygon(NavPoint* const* vertices, i32 count, i32 cost_class, i32 height_source) {
  BlockArrayBList& store = ensure(polygons_, sizeof(NavPolygon), kPolygonBlock);
  u32 index = store.add();
  auto* p = store.get_as<NavPolygon>(index);
  p->init(vertices, count, cost_class);
  // The id is the store's index, which starts at 1, so polygon(id) finds the record again and 0 is
  // free to mean none.
  p->id = i32(index);
  p->mesh = this;
  p->height_source = height_source;
  p->component = -1;
  return p;
}

i32 NavMesh::polygon_count() const { return polygons_ ? i32(polygons_->count()) : 0; }

NavPolygon* NavMesh::polygon(i32 id) const {
  return id >= 1 && id <= polygon_count() ? polygons_->get_as<NavPolygon>(u32(id)) : nullptr;
}

i32 NavMesh::polygon_class(i32 n) const {
  const NavPolygon* p = polygon(n);
  return p ? p->cost_class : 0;
}

// Leaves out untouched and returns 0 without a polygon or neighbour, which keeps that case apart
// from a neighbour of class 0.
int NavMesh::neighbour_class(i32 n, i32 k, i32& out) const {
  const NavPolygon* p = polygon(n);
  const NavPolygon* other = p ? p->neighbour(k) : nullptr;
  if (!other) return 0;
  out = other->cost_class;
  return 1;
}

const Plasma* NavMesh::tile(i32 column, i32 row) const {
  if (!tiles_ || !height_field_ || column < 0 || row < 0 || column >= height_field_->width() ||
      row >= height_field_->height())
    return nullptr;
  // Tiles are stored row by row: with a width of 4, column 1 of row 2 is index 9.
  return tiles_[row * height_field_->width() + column];
}

// The root is the tree store's first record, so an empty store has none.
NavTreeNode* NavMesh::tree_root() const { return tree_ && tree_->count() ? tree_->get_as<NavTreeNode>(1) : nullptr; }
