#pragma once
// The table of placed navigation meshes: where each mesh (and its variant
// for movers of the other kind) stands in the world. The table does not own
// the meshes. One global instance, `nav_mesh_set`, constructed empty at
// start and destroyed at exit.
#include "gfx/bound_box.h"
#include "platform/types.h"

class NavMesh;

struct NavMeshEntry {
  NavMesh* first;   // used for variant 1
  NavMesh* second;  // used for variant 0
  i32 origin_x, origin_y;
  float origin_fx, origin_fy, origin_fz;  // the same origin as reals; z is 0
  BoundBox box;                           // world box the placement covers
};

class NavMeshSet {
 public:
  static constexpr i32 kCapacity = 200;

  constexpr NavMeshSet() = default;

  // Nothing when the pair is placed already; false (table unchanged) when
  // the table is full.
  bool add(NavMesh* first, NavMesh* second, i32 origin_x, i32 origin_y, const BoundBox& box);
  // Removes the last entry of the pair; later entries move down.
  void remove(const NavMesh* first, const NavMesh* second);
  void clear() { count = 0; }
  void deinit() {}

  NavMeshEntry entries[kCapacity] = {};
  i32 count = 0;
};

// The first entry placing the mesh (as either mesh); null for none.
const NavMeshEntry* find_placement_entry(const NavMeshEntry* table, i32 count, const NavMesh* mesh);

extern NavMeshSet nav_mesh_set;
