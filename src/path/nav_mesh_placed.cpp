/*
 * Answers world-space queries over a table of placed navigation meshes by narrowing the table with
 * each entry's world box and then asking the chosen mesh in its own coordinates. Going in, x and y
 * lose the entry's origin; heights are not shifted, so z means the same in mesh and world. The
 * entry and polygon id a query returns belong together, since ids are counted per mesh. Path
 * following takes such a pair as its starting place and walks on from polygon to neighbour.
 */
#include "path/nav_mesh_placed.h"

#include <algorithm>
#include <cmath>

#include "path/nav_mesh.h"
#include "path/nav_path.h"

namespace {

float outside(float v, float lo, float hi) { return v < lo ? lo - v : v > hi ? v - hi : 0; }

float dot(const D3DVECTOR& a, const D3DVECTOR& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Row-vector convention: p * M.
D3DVECTOR transform_point(const D3DVECTOR& p, const D3DMATRIX& m) {
  return {p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41, p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42,
          p.x * m._13 + p.y * m._23 + p.z * m._33 + m._43};
}

// The comparison is exact: a matrix off by a rounding error takes the oriented path.
bool is_identity(const D3DMATRIX& m) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (m.m[r][c] != (r == c ? 1.0f : 0.0f)) return false;
  return true;
}

// Inside test of the box query in world coordinates.
struct BoxTest {
  bool oriented = false;
  BoundBox world;          // axis-aligned box, or the overlap pre-test box
  D3DVECTOR corner_max{};  // oriented: the planes run through it
  D3DVECTOR axes[3]{};     // their normals
  float extent[3]{};       // the min corner's distance to each plane

  explicit BoxTest(const PlacedBoxQuery& q) {
    if (!q.orientation || is_identity(*q.orientation)) {
      world.min = Vector3{q.min.x, q.min.y, q.min.z};
      world.max = Vector3{q.max.x, q.max.y, q.max.z};
      return;
    }
    oriented = true;
    const D3DMATRIX& m = *q.orientation;
    D3DVECTOR cmin = transform_point(q.min, m);
    corner_max = transform_point(q.max, m);
    const D3DVECTOR origin{m._41, m._42, m._43};
    const D3DVECTOR units[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i) {
      // Subtracting the transformed origin cancels the translation and leaves row i of the matrix.
      // The axis is not normalised; extent and the distance in contains() carry the same scale, so
      // they still compare correctly.
      D3DVECTOR a = transform_point(units[i], m);
      axes[i] = D3DVECTOR{a.x - origin.x, a.y - origin.y, a.z - origin.z};
      extent[i] = dot(D3DVECTOR{cmin.x - corner_max.x, cmin.y - corner_max.y, cmin.z - corner_max.z}, axes[i]);
    }
    float r = std::max(std::sqrt(dot(q.min, q.min)), std::sqrt(dot(q.max, q.max)));
    // z is left practically unbounded, so x and y alone decide the overlap pre-test for an
    // oriented box.
    world.min = Vector3{origin.x - r, origin.y - r, -1e30f};
    world.max = Vector3{origin.x + r, origin.y + r, 1e30f};
  }

  bool contains(const D3DVECTOR& p) const {
    if (!oriented) return world.contains_point(p);
    for (int i = 0; i < 3; ++i) {
      float d = dot(D3DVECTOR{p.x - corner_max.x, p.y - corner_max.y, p.z - corner_max.z}, axes[i]);
      // Distances are measured from the max corner, so extent is usually negative: a box 4 wide
      // along a unit axis gives -4 and accepts d from -4 to 0. Ordering the bounds also admits
      // corners given the other way round.
      float lo = std::min(0.0f, extent[i]), hi = std::max(0.0f, extent[i]);
      if (d < lo || d > hi) return false;
    }
    return true;
  }
};

bool polygon_in_box(const NavPolygon& p, const NavMeshEntry& e, const BoxTest& box, bool all) {
  for (i32 k = 1; k <= p.vertex_count; ++k) {
    const NavPoint& v = *p.vertex(k);
    // With height source 0 the polygon's own surface gives the height; otherwise the vertex's
    // stored z does.
    float h = p.height_source == 0 ? p.height_at(float(v.x), float(v.y)) : float(v.z);
    bool in = box.contains(D3DVECTOR{float(v.x) + e.origin_fx, float(v.y) + e.origin_fy, h});
    // The first vertex that settles the answer ends the loop: one outside when all are required,
    // one inside when any will do.
    if (in != all) return in;
  }
  return all;
}

// Block state 1 closes a polygon to everyone, -1 to any positive size; the search in
// nav_mesh_path.cpp applies -1 only from size 200.
bool open_to(const NavPolygon* p, float size) {
  return p && p->block_state != 1 && !(p->block_state == -1 && size > 0);
}

}  // namespace

// Null only when the entry has neither mesh, so callers must check.
NavMesh* mesh_for_variant(const NavMeshEntry& e, i32 variant) {
  if (variant != 0) return e.first ? e.first : e.second;
  return e.second ? e.second : e.first;
}

float entry_box_distance_sq(const NavMeshEntry& e, float x, float y, float z) {
  float dz = outside(z, e.box.min.z, e.box.max.z);
  return entry_box_distance_sq_2d(e, x, y) + dz * dz;
}

float entry_box_distance_sq_2d(const NavMeshEntry& e, float x, float y) {
  float dx = outside(x, e.box.min.x, e.box.max.x), dy = outside(y, e.box.min.y, e.box.max.y);
  return dx * dx + dy * dy;
}

int placed_polygon_at(const NavMeshEntry* table, i32 count, float x, float y, float z, float radius, i32 variant,
                      const NavMeshEntry*& entry, i32& polygon_id, bool ignore_block) {
  const NavMeshEntry *below_entry = nullptr, *above_entry = nullptr;
  i32 below_id = 0, above_id = 0;
  float below_h = 0, above_h = 0;
  for (i32 i = 0; i < count; ++i) {
    const NavMeshEntry& e = table[i];
    if (x < e.box.min.x || x > e.box.max.x || y < e.box.min.y || y > e.box.max.y) continue;
    // A box whose top is not above the best lower surface, or whose bottom is not under the best
    // upper one, has nothing better to offer.
    if (below_entry && !(e.box.max.z > below_h)) continue;
    if (above_entry && !(e.box.min.z < above_h)) continue;
    NavMesh* mesh = mesh_for_variant(e, variant);
    if (!mesh) continue;
    i32 up = 0, down = 0;
    float up_h = 0, down_h = 0;
    mesh->polygons_at(x - e.origin_fx, y - e.origin_fy, z, radius, up, up_h, down, down_h, ignore_block);
    if (down && (!below_entry || down_h > below_h)) below_entry = &e, below_id = down, below_h = down_h;
    if (up && (!above_entry || up_h < above_h)) above_entry = &e, above_id = up, above_h = up_h;
  }
  // With z 100, surfaces at 90 and 105 give the upper one (5 away against 10); at 50 and 130 the
  // lower wins, as 30 is not under 20. A tie goes to the lower. Without a lower surface the limit
  // of 20 does not apply.
  bool take_above = above_entry && (!below_entry || (std::fabs(above_h - z) < 20 && z - below_h > above_h - z));
  if (take_above) {
    entry = above_entry, polygon_id = above_id;
    return 1;
  }
  entry = below_entry, polygon_id = below_id;
  return below_entry ? 1 : 0;
}

int nearest_placed_polygon(const NavMeshEntry* table, i32 count, float x, float y, float z, i32 variant,
                           const NavMeshEntry*& entry, i32& polygon_id) {
  entry = nullptr;
  polygon_id = 0;
  const NavMeshEntry* first = nullptr;
  float first_d = 0;
  for (i32 i = 0; i < count; ++i) {
    float d = entry_box_distance_sq(table[i], x, y, z);
    // The entry with the nearest box is searched first, to get a small bound for the others; on a
    // tie the earlier entry stays.
    if (!first || d < first_d) first = &table[i], first_d = d;
  }
  NavMesh* mesh = first ? mesh_for_variant(*first, variant) : nullptr;
  if (!mesh) return 0;
  double best = 0;
  i32 id = mesh->nearest_polygon(i32(x - first->origin_fx), i32(y - first->origin_fy));
  if (id) {
    entry = first, polygon_id = id;
    best = mesh->polygon(id)->edge_distance(x - first->origin_fx, y - first->origin_fy);
  }
  for (i32 i = 0; i < count; ++i) {
    const NavMeshEntry& e = table[i];
    NavMesh* m = mesh_for_variant(e, variant);
    // best is compared with a squared box distance, so edge_distance must stay in squared units
    // too.
    if (&e == first || !m || entry_box_distance_sq(e, x, y, z) > best) continue;
    float lx = x - e.origin_fx, ly = y - e.origin_fy;
    // The limit is an integer: 6.7 would truncate to 6 and could lose a polygon at 6.5, while
    // adding 1 first gives 7. The comparison below then decides on the unrounded distance.
    i32 found = m->nearest_polygon_within(i32(lx), i32(ly), i64(best + 1));
    if (!found) continue;
    double d = m->polygon(found)->edge_distance(lx, ly);
    if (!polygon_id || d < best) entry = &e, polygon_id = found, best = d;
  }
  return polygon_id ? 1 : 0;
}

int placed_box_query(const NavMeshEntry* table, i32 count, PlacedBoxQuery q) {
  if (!q.entry || !q.polygon) return 0;
  const BoxTest box(q);
  // A resumed call needs the same table, because the index comes from pointer subtraction.
  i32 start = *q.entry ? i32(*q.entry - table) : 0;
  for (i32 i = start; i >= 0 && i < count; ++i) {
    const NavMeshEntry& e = table[i];
    NavMesh* mesh = mesh_for_variant(e, q.variant);
    if (!mesh || !e.box.intersects(box.world)) continue;
    // Only the entry of the last hit continues after its polygon, so a hit on 7 resumes at 8;
    // later entries start at 1. When nothing more is found the cursor stays unchanged.
    i32 from = (*q.entry == &e) ? *q.polygon + 1 : 1;
    for (i32 id = std::max(from, 1); id <= mesh->polygon_count(); ++id)
      if (polygon_in_box(*mesh->polygon(id), e, box, q.all_vertices != 0)) {
        *q.entry = &e;
        *q.polygon = id;
        return 1;
      }
  }
  return 0;
}

void follow_path_placed(const NavMeshEntry* table, i32 count, i32 entry_index, i32 polygon_id, NavPath& out,
                        const NavPath& in, float offset_x, float offset_y, float sx, float sy, float sz, float size) {
  out.clear();
  out.set_start(sx, sy, sz);
  if (entry_index < 0 || entry_index >= count) return;
  const NavMeshEntry& e = table[entry_index];
  NavMesh* mesh = mesh_for_variant(e, 1);
  const NavPolygon* current = mesh ? mesh->polygon(polygon_id) : nullptr;
  if (!current) return;
  auto local = [&](float wx, float wy) {
    return NavVec2{i32(wx + offset_x - float(e.origin_x)), i32(wy + offset_y - float(e.origin_y))};
  };
  // Captures current by reference, so the height comes from the polygon being crossed at the time
  // of the call; add a crossing before moving on to the neighbour.
  auto add = [&](NavVec2 p) {
    float h = current->height_at(float(p.x), float(p.y));
    NavWaypoint w = NavWaypoint::plain(p.x + e.origin_x, p.y + e.origin_y, i32(h));
    // Puts back the fraction that the integer height dropped.
    w.z = h;
    out.push_destination(w);
  };
  const NavVec2 start{i32(sx - float(e.origin_x)), i32(sy - float(e.origin_y))};
  bool following = false;
  i32 steps = 0;
  for (i32 n = 0; n < in.count(); ++n) {
    NavVec2 from = local(in.get(n)->x, in.get(n)->y);
    NavVec2 to = local(in.get(n + 1)->x, in.get(n + 1)->y);
    if (!following) {
      double lx = double(to.x) - from.x, ly = double(to.y) - from.y;
      double len_sq = lx * lx + ly * ly;
      if (len_sq == 0) continue;
      double cr = lx * (double(start.y) - from.y) - ly * (double(start.x) - from.x);
      // Joins the first leg whose line passes less than 3 units from the start, 9 being the
      // square. For a leg from (0,0) to (100,0) and a start at (40,2), cr is 200 and 40000 / 10000
      // = 4, so it is taken. The line is endless here: a start beyond the leg's ends also matches.
      if (cr * cr / len_sq >= 9.0) continue;
      following = true;
      from = start;
    }
    NavVec2 exit{}, last_exit = from;
    for (;;) {
      // The count runs over all legs together; a mesh of 100 polygons allows 464 steps.
      if (++steps > 4 * mesh->polygon_count() + 64) return;  // a damaged neighbour list
      i32 next = 0;
      // from stays fixed while current advances, so each polygon is cut by the same line and
      // rounded exits cannot bend it.
      int result = mesh->trace_segment(next, exit, current->id, from, to);
      if (result == 0) {
        add(to);
        break;
      }
      if (result == 2) {
        // last_exit still equals from if no edge was crossed on this leg, and then no point is
        // added.
        if (last_exit.x != from.x || last_exit.y != from.y) add(last_exit);
        return;
      }
      if (exit.x == from.x && exit.y == from.y) return;
      const NavPolygon* neighbour = mesh->polygon(next);
      if (next == 0 || !open_to(neighbour, size)) {
        // The path ends on the near side of the closed edge, at the current polygon's height.
        add(exit);
        return;
      }
      current = neighbour;
      last_exit = exit;
    }
  }
}
