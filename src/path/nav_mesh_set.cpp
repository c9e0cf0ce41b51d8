/*
 * Answers questions asked in world coordinates by finding the table entry that places a mesh,
 * taking its origin off x and y, and asking the mesh in its own coordinates; heights pass through
 * unshifted. Ground queries first follow the move from polygon to polygon and fall back to a
 * lookup over the whole table. They read the table without changing it, so add() and remove() must
 * have placed the meshes beforehand.
 */
#include "path/nav_mesh_set.h"

#include <cmath>
#include <limits>

#include "core/misc.h"
#include "gfx/vector3.h"
#include "path/nav_mesh.h"
#include "path/nav_mesh_placed.h"
#include "path/nav_path.h"

NavMeshSet nav_mesh_set;

// The order of the pair matters when looking for a duplicate. A pair already placed keeps its old
// origin and box, so moving it takes a remove() first.
bool NavMeshSet::add(NavMesh* first, NavMesh* second, i32 origin_x, i32 origin_y, const BoundBox& box) {
  for (i32 i = 0; i < count; ++i)
    if (entries[i].first == first && entries[i].second == second) return true;
  if (count >= kCapacity) return false;
  entries[count++] = NavMeshEntry{first, second, origin_x, origin_y, float(origin_x), float(origin_y), 0.0f, box};
  return true;
}

void NavMeshSet::remove(const NavMesh* first, const NavMesh* second) {
  for (i32 i = count - 1; i >= 0; --i)
    if (entries[i].first == first && entries[i].second == second) {
      // The position counts from 1, hence i + 1, and the call still needs the old count, so the
      // decrement comes after it.
      Misc::array_remove(entries, count, sizeof(NavMeshEntry), i + 1);
      --count;
      return;
    }
}

// The pointer leads into the table itself, so a later remove() may leave it on a different entry.
const NavMeshEntry* find_placement_entry(const NavMeshEntry* table, i32 count, const NavMesh* mesh) {
  if (!mesh) return nullptr;
  for (i32 i = 0; i < count; ++i)
    if (table[i].first == mesh || table[i].second == mesh) return &table[i];
  return nullptr;
}

// Length cancels out, so the normal need not be a unit vector. (0.6, 0, 0.8) gives 1.33; the
// walkable limit 0.472 is a slope of about 65 degrees.
float slope_ratio(const D3DVECTOR& n) {
  if (n.x == 0 && n.y == 0) return std::numeric_limits<float>::infinity();
  return n.z / std::sqrt(n.x * n.x + n.y * n.y);
}

bool NavMeshSet::find_path(NavMesh* mesh, float fx, float fy, float fz, float tx, float ty, float tz, float size,
                           i32 start_id, NavPath& path, float& length) const {
  D3DVECTOR from{fx, fy, fz}, to{tx, ty, tz};
  // These early refusals leave path and length as they were, while the later ones go through
  // refuse() and reset both.
  if (!path.is_empty() || vec3_equal(from, to) || !mesh) return false;
  const NavMeshEntry* e = find_placement_entry(entries, count, mesh);
  auto refuse = [&] {
    path.clear();
    length = 0;
    return false;
  };
  if (!e || !e->box.contains_point(to)) return refuse();
  float ox = float(e->origin_x), oy = float(e->origin_y);
  // A fractional destination answers 0 even when reached: keep what reached.
  bool reached = false;
  mesh->find_path(fx - ox, fy - oy, fz, tx - ox, ty - oy, tz, path, size, start_id, 500, 0, 0, -1.0f, &reached);
  if (!reached) path.clear();
  path.offset(ox, oy, 0);
  length = 0;
  // Waypoint 0 is the start, so count() is also the number of legs.
  for (i32 i = 1; i <= path.count(); ++i) {
    const NavWaypoint& a = *path.get(i - 1);
    const NavWaypoint& b = *path.get(i);
    float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    length += std::sqrt(dx * dx + dy * dy + dz * dz);
  }
  if (path.is_empty() || length < 10.0f) return refuse();
  return true;
}

namespace {

// A polygon a mover may stand on: its own plane, or ground not too steep.
bool standable(const NavPolygon& p, float local_x, float local_y) {
  if (p.height_source != 0) return true;
  D3DVECTOR n{0, 0, 1};
  p.normal_at(n, float(i32(local_x)), float(i32(local_y)));
  return slope_ratio(n) >= kWalkableSlope;
}

}  // namespace

bool NavMeshSet::track_polygon(NavMesh*& mesh, i32& polygon_id, i32 variant, float fx, float fy, float fz, float tx,
                               float ty, float tz, float size) const {
  const NavMeshEntry* e = (mesh && polygon_id) ? find_placement_entry(entries, count, mesh) : nullptr;
  if (e) {
    NavMesh* m = mesh_for_variant(*e, variant);
    const D3DVECTOR from{fx - e->origin_fx, fy - e->origin_fy, fz}, to{tx - e->origin_fx, ty - e->origin_fy, tz};
    i32 current = polygon_id;
    int result = 0;
    for (i32 steps = 0; m && m->polygon(current) && steps <= m->polygon_count(); ++steps) {
      i32 next = 0;
      D3DVECTOR exit{};
      result = m->trace_segment_3d(next, exit, current, from, to);
      const NavPolygon* n = result == 1 ? m->polygon(next) : nullptr;
      // Stopping here leaves result at 1 or 2, or at 0 when the move ends inside current; only 0
      // is accepted below. The step bound ends a walk that circles.
      if (!n || n->block_state == 1 || (n->block_state == -1 && size > 0)) break;
      current = next;
    }
    const NavPolygon* p = m ? m->polygon(current) : nullptr;
    if (p && result == 0 && standable(*p, to.x, to.y)) {
      polygon_id = current;
      mesh = m;
      return true;
    }
  }
  const NavMeshEntry* found = nullptr;
  i32 id = 0;
  if (!placed_polygon_at(entries, count, tx, ty, tz, size, variant, found, id, false)) return false;
  // When following the move failed inside this placement, a lookup landing in the same one must
  // not bypass whatever stopped it.
  if (found == e && e) return false;
  NavMesh* m = mesh_for_variant(*found, variant);
  const NavPolygon* p = m ? m->polygon(id) : nullptr;
  if (!p || !standable(*p, tx - found->origin_fx, ty - found->origin_fy)) return false;
  polygon_id = id;
  mesh = m;
  return true;
}

void NavMeshSet::ground_at(D3DVECTOR& normal, float& height, NavMesh*& mesh, i32& polygon_id, i32 variant, float fx,
                           float fy, float fz, float tx, float ty, float tz, float size, bool relocate) const {
  // A failed track is not an error: the old polygon stays, and height and normal are then taken
  // from it at the new point.
  if (relocate || !polygon_id) track_polygon(mesh, polygon_id, variant, fx, fy, fz, tx, ty, tz, size);
  const NavMeshEntry* e = (mesh && polygon_id) ? find_placement_entry(entries, count, mesh) : nullptr;
  const NavPolygon* p = e ? mesh->polygon(polygon_id) : nullptr;
  if (!p) {
    mesh = nullptr;
    polygon_id = 0;
    height = 0;
    normal = D3DVECTOR{0, 0, 1};
    return;
  }
  float lx = tx - float(e->origin_x), ly = ty - float(e->origin_y);
  height = mesh->polygon_height(polygon_id, lx, ly);
  normal = D3DVECTOR{0, 0, 1};
  p->normal_at(normal, float(i32(lx)), float(i32(ly)));
  if (slope_ratio(normal) > kWalkableSlope) normal = D3DVECTOR{0, 0, 1};
}
