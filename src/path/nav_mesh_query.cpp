// Locating points on the navigation mesh: the bounding-volume tree over the
// polygons, containment with a clearance radius, lookups by point, height
// and nearness, surface heights and normals, and connected components.
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/dyn_array.h"
#include "core/plasma.h"
#include "path/nav_mesh.h"
#include "path/nav_mesh_set.h"
#include "platform/math/mtk.h"

namespace {

constexpr i32 kQueryStep = 30;

// The tree build's working array and the clearance test's pass counter are
// shared by every mesh; everything runs on the main thread.
std::vector<NavPolygon*> g_tree_build;
// Raised just before a walk, so stamps from earlier walks go stale without a sweep. Its first use
// is 1, which leaves 0 to mean unstamped.
u32 g_radius_pass = 0;

// A real coordinate in height-field cells, kept where the conversions to
// integers stay defined.
double cell_coord(double v) { return v < -1e9 ? -1e9 : v > 1e9 ? 1e9 : v; }

i64 centre(i32 lo, i32 hi) { return (i64(lo) + hi) / 2; }

i64 box_distance_sq(const NavTreeNode* n, i32 x, i32 y) {
  return nav_rect_distance_sq(x, y, n->min.x, n->min.y, n->max.x, n->max.y);
}

// An edge along the border of the mesh's placement may have open ground
// beyond it in the next placed mesh.
bool on_placement_border(const NavPolygon& poly, const NavPoint& p, const NavPoint& q) {
  // Vertices are in mesh coordinates and the box is in world coordinates, so the origin comes off
  // the box first: a box starting at 1000 with origin 1000 has its border at local 0. The
  // comparison is exact, and a slanted edge does not qualify.
  const NavMeshEntry* e = find_placement_entry(nav_mesh_set.entries, nav_mesh_set.count, poly.mesh);
  if (!e) return false;
  if (p.x == q.x &&
      (float(p.x) == e->box.min.x - float(e->origin_x) || float(p.x) == e->box.max.x - float(e->origin_x)))
    return true;
  return p.y == q.y &&
         (float(p.y) == e->box.min.y - float(e->origin_y) || float(p.y) == e->box.max.y - float(e->origin_y));
}

bool edge_near(const NavPoint& p, const NavPoint& q, double x, double y, double r) {
  return nav_segment_distance_sq(x, y, p.x, p.y, q.x, q.y) < r * r;
}

// Depth-first over the open polygons reached through the edges that count,
// with an explicit stack: a large radius may reach the whole mesh. A
// polygon is stamped while it is being checked and keeps the stamp when it
// passes; an edge without an open neighbour that `blocks` fails the walk,
// and a failure clears the stamps of the whole chain that led to it.
template <class Counts, class Blocks>
bool walk_open_neighbours(NavPolygon* start, u32 pass, Counts counts, Blocks blocks) {
  if (start->radius_stamp == pass) return true;
  struct Frame {
    NavPolygon* poly;
    i32 edge;
  };
  std::vector<Frame> stack{{start, 0}};
  while (!stack.empty()) {
    Frame& f = stack.back();
    NavPolygon* poly = f.poly;
    if (f.edge >= poly->vertex_count) {
      poly->radius_stamp = pass;
      stack.pop_back();
      continue;
    }
    // The edge counter moves on before anything is pushed, because push_back may reallocate the
    // stack and leave f dangling. Edges count from 1 while neighbours is indexed from 0, and the
    // last edge asks vertex() for one past vertex_count to close the outline.
    i32 k = ++f.edge;
    const NavPoint& p = *poly->vertex(k);
    const NavPoint& q = *poly->vertex(k + 1);
    if (!counts(p, q)) continue;
    NavPolygon* next = poly->neighbours[k - 1];
    if (next && next->is_open()) {
      // Stamping before the descent keeps the walk from re-entering this polygon through a later
      // neighbour, so cycles in the mesh end.
      poly->radius_stamp = pass;
      if (next->radius_stamp != pass) stack.push_back({next, 0});
    } else if (!on_placement_border(*poly, p, q) && blocks(p, q)) {
      for (const Frame& g : stack) g.poly->radius_stamp = 0;
      return false;
    }
  }
  return true;
}

// Every polygon within the radius around the point must be open, or end at
// the placement border.
bool neighbour_fits(NavPolygon* start, double x, double y, u32 pass, double r) {
  return walk_open_neighbours(
      start, pass, [&](const NavPoint& p, const NavPoint& q) { return edge_near(p, q, x, y, r); },
      [](const NavPoint&, const NavPoint&) { return true; });
}

// The wall a circle meets: the edge itself when the target lies beside it,
// else a short wall through the target square to its nearer end.
void report_wall(double sx, double sy, double tx, double ty, const NavPoint& p, const NavPoint& q, D3DVECTOR& a,
                 D3DVECTOR& b) {
  // For p (0,0), q (10,0) and target (4,3), along is 40, between 0 and the squared length 100, so
  // the edge is the wall. Target (14,3) gives 140, and q is the nearer end, 25 against 205 in
  // squares.
  double ex = double(q.x) - p.x, ey = double(q.y) - p.y, wx = tx - p.x, wy = ty - p.y;
  double along = wx * ex + wy * ey;
  if (along >= 0 && along <= ex * ex + ey * ey) {
    a = D3DVECTOR{float(p.x), float(p.y), 0};
    b = D3DVECTOR{float(q.x), float(q.y), 0};
    return;
  }
  double to_p = wx * wx + wy * wy, to_q = (tx - q.x) * (tx - q.x) + (ty - q.y) * (ty - q.y);
  const NavPoint& end = to_p >= to_q ? q : p;
  double dx = end.x - tx, dy = end.y - ty;
  a = D3DVECTOR{float(tx), float(ty), 0};
  // The sign picks the perpendicular that runs with the movement, not against it: moving from
  // (20,3) to (14,3) with the end at (10,0) gives 18, so b is (11,7).
  if ((tx - sx) * dy - (ty - sy) * dx >= 0)
    b = D3DVECTOR{float(tx + dy), float(ty - dx), 0};
  else
    b = D3DVECTOR{float(tx - dy), float(ty + dx), 0};
}

// The neighbour check of the circle test (it can reach thousands of
// polygons). Only edges with the target on their inner side count; a wall
// fails only when the movement runs into it.
bool circle_fits(NavPolygon* start, double sx, double sy, double tx, double ty, u32 pass, double r, D3DVECTOR& wall_a,
                 D3DVECTOR& wall_b) {
  return walk_open_neighbours(
      start, pass,
      [&](const NavPoint& p, const NavPoint& q) {
        // Negative means the target is on the inner side, as in contains(). A target exactly on
        // the edge's line gives 0 and the edge is skipped.
        if ((tx - p.x) * (double(q.y) - p.y) - (ty - p.y) * (double(q.x) - p.x) >= 0) return false;
        return edge_near(p, q, tx, ty, r);
      },
      [&](const NavPoint& p, const NavPoint& q) {
        NavSegmentParamsReal sp;
        D3DVECTOR s{float(sx), float(sy), 0}, t{float(tx), float(ty), 0};
        D3DVECTOR a{float(p.x), float(p.y), 0}, b{float(q.x), float(q.y), 0};
        // A negative sp.t puts the crossing with the edge's line behind the start, so a mover
        // walking away from a wall is let go even while the circle still touches it.
        if (!nav_segment_params(s, t, a, b, sp) || sp.t < 0) return false;
        report_wall(sx, sy, tx, ty, p, q, wall_a, wall_b);
        return true;
      });
}

}  // namespace

// Tests this polygon's own closed edges first and the polygons beyond its open edges second, so a
// wall right here is reported before a farther one. The wall is written only when an edge is to
// blame: a blocked polygon returns false with both ends untouched.
bool NavPolygon::check_circle(float fx, float fy, float tx, float ty, D3DVECTOR& wall_a, D3DVECTOR& wall_b,
                              float radius, bool ignore_block) {
  if (!ignore_block && block_state == 1) return false;
  if (radius <= 0) return true;
  for (i32 k = 1; k <= vertex_count; ++k) {
    const NavPoint& p = *vertex(k);
    const NavPoint& q = *vertex(k + 1);
    NavPolygon* next = neighbours[k - 1];
    if ((next && next->is_open()) || !edge_near(p, q, tx, ty, radius) || on_placement_border(*this, p, q)) continue;
    report_wall(fx, fy, tx, ty, p, q, wall_a, wall_b);
    return false;
  }
  for (i32 k = 1; k <= vertex_count; ++k) {
    const NavPoint& p = *vertex(k);
    const NavPoint& q = *vertex(k + 1);
    NavPolygon* next = neighbours[k - 1];
    if (!next || !next->is_open() || !edge_near(p, q, tx, ty, radius)) continue;
    // This polygon takes the new pass number first, so the walk into the neighbour treats it as
    // done and does not step back through the shared edge.
    radius_stamp = ++g_radius_pass;
    if (!circle_fits(next, fx, fy, tx, ty, g_radius_pass, radius, wall_a, wall_b)) return false;
  }
  return true;
}

// ------------------------------------------------------------- the tree

DynArray& NavMesh::results() {
  if (!query_list_) query_list_ = std::make_unique<DynArray>(i32(sizeof(NavPolygon*)), kQueryStep);
  return *query_list_;
}

// Positions run from 1 to the count the query returned. The next rectangle or box query on this
// mesh overwrites the list.
NavPolygon* NavMesh::query_result(i32 i) const {
  return query_list_ ? static_cast<NavPolygon*>(query_list_->get_ptr(i)) : nullptr;
}

// Emptying the tree makes the next query build it anew. Nodes hold copies of polygon boxes and
// pointers, so this must follow a change to the polygons.
void NavMesh::clear_tree() {
  if (tree_ && tree_->count()) tree_->clear();
}

void NavMesh::build_tree() {
  if ((tree_ && tree_->count()) || polygon_count() == 0) return;
  ensure(tree_, sizeof(NavTreeNode), kTreeBlock).clear();
  g_tree_build.clear();
  for (i32 i = 1; i <= polygon_count(); ++i) g_tree_build.push_back(polygon(i));
  build_node(nullptr, 0, g_tree_build.size());
}

// Handles the range [first, last) of the working array and reorders it in place for its children.
// Node pointers are held across later add() calls, so the array must not move its elements as it
// grows.
NavTreeNode* NavMesh::build_node(NavTreeNode* parent, size_t first, size_t last) {
  if (first == last) return nullptr;
  NavPoint lo = g_tree_build[first]->min, hi = g_tree_build[first]->max;
  i64 cmin[3], cmax[3];
  for (size_t i = first; i < last; ++i) {
    const NavPolygon* p = g_tree_build[i];
    const i32 pmin[3] = {p->min.x, p->min.y, p->min.z}, pmax[3] = {p->max.x, p->max.y, p->max.z};
    i32* bmin[3] = {&lo.x, &lo.y, &lo.z};
    i32* bmax[3] = {&hi.x, &hi.y, &hi.z};
    for (int a = 0; a < 3; ++a) {
      if (pmin[a] < *bmin[a]) *bmin[a] = pmin[a];
      if (pmax[a] > *bmax[a]) *bmax[a] = pmax[a];
      i64 c = centre(pmin[a], pmax[a]);
      if (i == first || c < cmin[a]) cmin[a] = c;
      if (i == first || c > cmax[a]) cmax[a] = c;
    }
  }
  i64 ext[3] = {cmax[0] - cmin[0], cmax[1] - cmin[1], cmax[2] - cmin[2]};
  i32 axis = ext[0] >= ext[1] && ext[0] >= ext[2] ? 0 : ext[1] < ext[2] ? 2 : 1;

  u32 index = tree_->add();
  auto* node = tree_->get_as<NavTreeNode>(index);
  node->parent = parent;
  node->axis = axis;
  node->min = lo;
  node->max = hi;
  node->split = NavPoint{i32((cmin[0] + cmax[0]) / 2), i32((cmin[1] + cmax[1]) / 2), i32((cmin[2] + cmax[2]) / 2)};
  if (last - first == 1) {
    node->polygon = g_tree_build[first];
    return node;
  }
  size_t mid;
  // With all centres in one place no plane parts them, so the range is halved by position;
  // otherwise the recursion would get the same range for ever.
  if (ext[0] == 0 && ext[1] == 0 && ext[2] == 0) {
    mid = (first + last) / 2;
  } else {
    auto along = [axis](const NavPolygon* p) {
      return axis == 0   ? centre(p->min.x, p->max.x)
             : axis == 1 ? centre(p->min.y, p->max.y)
                         : centre(p->min.z, p->max.z);
    };
    // Doubled centres are compared with the undivided sum to avoid rounding. Centres 4 and 5 give
    // a limit of 9, so 8 goes left and 10 right; against a midpoint cut to 4 both would go right
    // and the recursion would not shrink.
    i64 limit = cmin[axis] + cmax[axis];
    size_t i = first, end = last;
    while (i < end) {
      if (2 * along(g_tree_build[i]) < limit)
        ++i;
      else
        std::swap(g_tree_build[i], g_tree_build[--end]);
    }
    mid = i;
  }
  NavTreeNode* left = build_node(node, first, mid);
  NavTreeNode* right = build_node(node, mid, last);
  node->left = left;
  node->right = right;
  return node;
}

// Two ranges meet when the start of one lies in the other, borders included, which expects x0 <=
// x1 and y0 <= y1. Query 5..8 meets node 0..20 by the first half of the test, query 0..20 meets
// node 5..8 by the second.
void NavMesh::gather(const NavTreeNode* node, i32 x0, i32 y0, i32 x1, i32 y1) {
  if (!node) return;
  bool x = (x0 >= node->min.x && x0 <= node->max.x) || (node->min.x >= x0 && node->min.x <= x1);
  bool y = (y0 >= node->min.y && y0 <= node->max.y) || (node->min.y >= y0 && node->min.y <= y1);
  if (!x || !y) return;
  if (node->polygon) results().add(&node->polygon);
  gather(node->left, x0, y0, x1, y1);
  gather(node->right, x0, y0, x1, y1);
}

void NavMesh::gather(const NavTreeNode* node, const NavPoint& lo, const NavPoint& hi) {
  if (!node) return;
  auto overlaps = [](i32 a0, i32 a1, i32 mn, i32 mx) { return (a0 >= mn && a0 <= mx) || (mn >= a0 && mn <= a1); };
  if (!overlaps(lo.x, hi.x, node->min.x, node->max.x) || !overlaps(lo.y, hi.y, node->min.y, node->max.y) ||
      !overlaps(lo.z, hi.z, node->min.z, node->max.z))
    return;
  if (node->polygon) results().add(&node->polygon);
  gather(node->left, lo, hi);
  gather(node->right, lo, hi);
}

i32 NavMesh::query_rect(i32 x0, i32 y0, i32 x1, i32 y1) {
  build_tree();
  results().clear(0);
  gather(tree_root(), x0, y0, x1, y1);
  return results().size();
}

i32 NavMesh::query_box(const NavPoint& lo, const NavPoint& hi) {
  build_tree();
  results().clear(0);
  gather(tree_root(), lo, hi);
  return results().size();
}

// ------------------------------------------------------------- containment

bool NavPolygon::contains(float x, float y, float radius, bool ignore_block) {
  if (!ignore_block && block_state == 1) return false;
  if (x < min.x || x > max.x || y < min.y || y > max.y) return false;
  for (i32 k = 1; k <= vertex_count; ++k) {
    const NavPoint& p = *vertex(k);
    const NavPoint& q = *vertex(k + 1);
    double side = (double(x) - p.x) * (double(q.y) - p.y) - (double(y) - p.y) * (double(q.x) - p.x);
    if (side > 0) return false;
    if (radius <= 0 || !edge_near(p, q, x, y, radius)) continue;
    NavPolygon* next = neighbours[k - 1];
    if (next && next->is_open()) {
      radius_stamp = ++g_radius_pass;
      if (!neighbour_fits(next, x, y, g_radius_pass, radius)) return false;
    } else if (!on_placement_border(*this, p, q)) {
      return false;
    }
  }
  return true;
}

// The value is a squared distance to the outline, so a point well inside a polygon does not give
// 0.
double NavPolygon::edge_distance(float x, float y) const {
  double best = 1e10;
  for (i32 k = 1; k <= vertex_count; ++k) {
    const NavPoint& p = *vertex(k);
    const NavPoint& q = *vertex(k + 1);
    double d = nav_segment_distance_sq(x, y, p.x, p.y, q.x, q.y);
    if (d < best) best = d;
  }
  return best;
}

// ------------------------------------------------------------- lookups

i32 NavMesh::find_polygon(float x, float y, float radius) {
  // The tree takes whole numbers, so the margin of 1 keeps the point inside the rectangle after
  // conversion; contains() then decides with the real coordinates.
  i32 n = query_rect(nav_trunc(double(x) - 1), nav_trunc(double(y) - 1), nav_trunc(double(x) + 1),
                     nav_trunc(double(y) + 1));
  for (i32 i = n; i >= 1; --i) {
    NavPolygon* p = query_result(i);
    if (p->contains(x, y, radius, false)) return p->id;
  }
  return 0;
}

i32 NavMesh::find_polygon_near_height(float x, float y, float z, float radius) {
  i32 n = query_rect(nav_trunc(double(x) - 1), nav_trunc(double(y) - 1), nav_trunc(double(x) + 1),
                     nav_trunc(double(y) + 1));
  i32 ground = 0;
  for (i32 i = n; i >= 1; --i) {
    NavPolygon* p = query_result(i);
    if (!p->contains(x, y, radius, false)) continue;
    i32 h = nav_trunc(p->height_at(x, y));
    // A surface height of 100 accepts z from 84 to 116. Without such a match, a containing polygon
    // with height_source 0 is the answer whatever its height.
    if (double(h) - 16 <= z && z <= double(h) + 16) return p->id;
    if (p->height_source == 0) ground = p->id;
  }
  return ground;
}

void NavMesh::polygons_at(float x, float y, float z, float radius, i32& above_id, float& above_height, i32& below_id,
                          float& below_height, bool ignore_block) {
  above_id = below_id = 0;
  above_height = below_height = 0;
  i32 n = query_rect(nav_trunc(double(x) - 1), nav_trunc(double(y) - 1), nav_trunc(double(x) + 1),
                     nav_trunc(double(y) + 1));
  for (i32 i = 1; i <= n; ++i) {
    NavPolygon* p = query_result(i);
    if (!p->contains(x, y, radius, ignore_block)) continue;
    float h = p->height_at(x, y);
    if (h <= z) {
      // Testing the id lets the first candidate in; comparing with the initial 0 alone would
      // refuse a surface at -20. With z at 50, surfaces at 20, 50 and 80 leave 50 below and 80
      // above.
      if (!below_id || h > below_height) below_id = p->id, below_height = h;
    } else if (!above_id || h < above_height) {
      above_id = p->id, above_height = h;
    }
  }
}

// Branch and bound: no outline is nearer than the box around it, so a subtree whose box is farther
// than best cannot improve on it.
void NavMesh::nearest(const NavTreeNode* node, i32 x, i32 y, i64& best, NavPolygon*& result) {
  if (box_distance_sq(node, x, y) > best) return;
  if (node->polygon) {
    double e = node->polygon->edge_distance(float(x), float(y));
    i64 d = e >= 9.2e18 ? INT64_MAX : i64(e);
    // The first leaf reached is taken even if its outline is not below the limit; best then keeps
    // the limit, and later leaves must beat it.
    if (!result || d < best) {
      result = node->polygon;
      if (d < best) best = d;
    }
    return;
  }
  const NavTreeNode* first = node->left;
  const NavTreeNode* second = node->right;
  if (first && second && box_distance_sq(second, x, y) < box_distance_sq(first, x, y)) std::swap(first, second);
  if (first) nearest(first, x, y, best, result);
  if (second) nearest(second, x, y, best, result);
}

i32 NavMesh::nearest_polygon(i32 x, i32 y) { return nearest_polygon_within(x, y, 0x7FFFFFFF); }

// The limit is a squared distance: 0x7FFFFFFF from nearest_polygon() reaches about 46340 units. 0
// comes back when no polygon's box lies within it.
i32 NavMesh::nearest_polygon_within(i32 x, i32 y, i64 limit) {
  build_tree();
  NavTreeNode* root = tree_root();
  if (!root) return 0;
  NavPolygon* result = nullptr;
  nearest(root, x, y, limit, result);
  return result ? result->id : 0;
}

// Tests only polygons reached in exactly max_depth steps, so nearer rings need their own calls
// with a smaller max_depth. Steps may lead back to a visited polygon, and the work multiplies with
// depth.
int NavMesh::find_polygon_around(i32& result, i32 id, float x, float y, float radius, i32 depth, i32 max_depth) {
  NavPolygon* p = polygon(id);
  if (!p || depth > max_depth) return 0;
  if (depth == max_depth) {
    if (!p->contains(x, y, radius, false)) return 0;
    result = id;
    return 1;
  }
  for (i32 k = 1; k <= p->vertex_count; ++k) {
    NavPolygon* next = p->neighbours[k - 1];
    if (next && find_polygon_around(result, next->id, x, y, radius, depth + 1, max_depth)) return 1;
  }
  return 0;
}

// The caller must set best, a squared distance, before the first call. Repeated visits change
// nothing, because an equal distance does not replace the result.
void NavMesh::nearest_polygon_around(i32& result, i32 id, float x, float y, i32 depth, i32 max_depth, double& best) {
  NavPolygon* p = polygon(id);
  if (!p) return;
  double d = p->edge_distance(x, y);
  if (d < best) {
    best = d;
    result = id;
  }
  if (depth >= max_depth) return;
  for (i32 k = 1; k <= p->vertex_count; ++k)
    if (NavPolygon* next = p->neighbours[k - 1])
      nearest_polygon_around(result, next->id, x, y, depth + 1, max_depth, best);
}

// ------------------------------------------------------------- surface

float NavPolygon::height_at(float x, float y) const {
  const Plasma* field = mesh ? mesh->height_field() : nullptr;
  if (height_source == 0 && field) {
    double fx = cell_coord(double(x) / mesh->cell_width());
    double fy = cell_coord(double(y) / mesh->cell_height());
    i32 c = i32(fx), r = i32(fy);
    if (mesh->has_tiles()) {
      // A point off the field takes the tile of the nearest edge cell.
      c = c < 0 ? 0 : c >= field->width() ? field->width() - 1 : c;
      r = r < 0 ? 0 : r >= field->height() ? field->height() - 1 : r;
      if (const Plasma* t = mesh->tile(c, r))
        return t->get_height(float((fx - c) * t->width()), float((fy - r) * t->height()), 0);
    }
    return field->get_height(float(fx), float(fy), (c + r) % 2 == 0 ? 1 : 0);
  }
  const NavPoint& p0 = *vertices[0];
  const NavPoint& p1 = *vertices[1];
  const NavPoint& p2 = *vertices[2];
  double d1x = double(p0.x) - p1.x, d1y = double(p0.y) - p1.y;
  double d2x = double(p2.x) - p1.x, d2y = double(p2.y) - p1.y;
  double qx = double(x) - p1.x, qy = double(y) - p1.y;
  // Writes the point as p1 plus shares of the two edges and mixes their height differences alike.
  // With p1 (0,0,10), p0 (10,0,20), p2 (0,10,10) and point (5,5), det is 100, a and b are 50, and
  // the height is 15.
  double det = d1x * d2y - d1y * d2x;
  if (det != 0) {
    double a = d2y * qx - d2x * qy;
    double b = d1x * qy - d1y * qx;
    return float(((double(p0.z) - p1.z) * a + (double(p2.z) - p1.z) * b) / det + p1.z);
  }
  // The three vertices lie on one line in plan, so the height is read along p1 to p0 at the
  // point's projection, or is p1's if those two coincide.
  double l = d1x * d1x + d1y * d1y;
  if (l == 0) return float(p1.z);
  return float(p1.z + (double(p0.z) - p1.z) * (d1x * qx + d1y * qy) / l);
}

float NavMesh::polygon_height(i32 id, float x, float y) const {
  const NavPolygon* p = polygon(id);
  return p ? p->height_at(x, y) : 0.0f;
}

int NavPolygon::normal_at(D3DVECTOR& out, float x, float y) const {
  const Plasma* field = mesh ? mesh->height_field() : nullptr;
  if (height_source == 0 && field) {
    float sx = 0, sy = 0;
    field->get_height_slope(float(cell_coord(double(x) / mesh->cell_width())),
                            float(cell_coord(double(y) / mesh->cell_height())), &sx, &sy);
    // Dividing by the cell size gives rise per unit of length. A slope of 1 in x alone makes a 45
    // degrees and the normal (-0.71, 0, 0.71), already of length 1.
    double a = std::atan(double(sx) / mesh->cell_width());
    double b = std::atan(double(sy) / mesh->cell_height());
    // Up, turned about y by -a and then about x by b.
    out = D3DVECTOR{float(-std::sin(a)), float(-std::cos(a) * std::sin(b)), float(std::cos(a) * std::cos(b))};
    return 1;
  }
  D3DVECTOR p[3];
  for (int i = 0; i < 3; ++i) {
    const NavPoint& v = *vertices[i];
    p[i] = D3DVECTOR{float(v.x), float(v.y), height_at(float(v.x), float(v.y))};
  }
  D3DVECTOR e1{p[1].x - p[0].x, p[1].y - p[0].y, p[1].z - p[0].z};
  D3DVECTOR e2{p[2].x - p[0].x, p[2].y - p[0].y, p[2].z - p[0].z};
  cross_product(out, e1, e2);
  vector_normalize(out);
  return 1;
}

// ------------------------------------------------------------- components

void NavMesh::label_components() {
  i32 count = polygon_count();
  for (i32 i = 1; i <= count; ++i) {
    NavPolygon* p = polygon(i);
    p->component = -1;
    p->next_in_list = nullptr;
  }
  i32 next_component = 0;
  for (i32 i = count; i >= 1; --i) {
    NavPolygon* start = polygon(i);
    if (!start->is_open() || start->component != -1) continue;
    i32 n = next_component++;
    start->component = n;
    // A queue through next_in_list; neighbours go in right after the one
    // that found them.
    for (NavPolygon* cur = start; cur; cur = cur->next_in_list)
      for (i32 k = 0; k < cur->vertex_count; ++k) {
        NavPolygon* q = cur->neighbours[k];
        if (!q || !q->is_open() || q->component != -1) continue;
        // The label is set on queuing, not on the visit, since a polygon queued twice would have
        // its link overwritten. When cur finds A and then B, the chain reads cur, B, A.
        q->component = n;
        q->next_in_list = cur->next_in_list;
        cur->next_in_list = q;
      }
  }
}
