#include "path/nav_mesh_set.h"

#include "core/misc.h"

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
