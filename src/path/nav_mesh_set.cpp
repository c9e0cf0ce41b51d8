#include "path/nav_mesh_set.h"

#include <cmath>
#include <limits>

#include "core/misc.h"
#include "gfx/vector3.h"
#include "path/nav_mesh.h"
#include "path/nav_path.h"

NavMeshSet nav_mesh_set;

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
      Misc::array_remove(entries, count, sizeof(NavMeshEntry), i + 1);
      --count;
      return;
    }
}

const NavMeshEntry* find_placement_entry(const NavMeshEntry* table, i32 count, const NavMesh* mesh) {
  if (!mesh) return nullptr;
  for (i32 i = 0; i < count; ++i)
    if (table[i].first == mesh || table[i].second == mesh) return &table[i];
  return nullptr;
}

float slope_ratio(const D3DVECTOR& n) {
  if (n.x == 0 && n.y == 0) return std::numeric_limits<float>::infinity();
  return n.z / std::sqrt(n.x * n.x + n.y * n.y);
}

bool NavMeshSet::find_path(NavMesh* mesh, float fx, float fy, float fz, float tx, float ty, float tz, float size,
                           i32 start_id, NavPath& path, float& length) const {
  D3DVECTOR from{fx, fy, fz}, to{tx, ty, tz};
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
  for (i32 i = 1; i <= path.count(); ++i) {
    const NavWaypoint& a = *path.get(i - 1);
    const NavWaypoint& b = *path.get(i);
    float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    length += std::sqrt(dx * dx + dy * dy + dz * dz);
  }
  if (path.is_empty() || length < 10.0f) return refuse();
  return true;
}
