#pragma once
// Queries over the table of placed navigation meshes: which placed mesh and
// polygon lie under a world point, which is nearest, which polygons fall in
// a box, and a path traced again across a placed mesh. A world point maps
// to a mesh by subtracting the entry's origin in x and y.
#include "path/nav_mesh_set.h"
#include "platform/d3d_types.h"
#include "platform/types.h"

class NavPath;

// Non-zero variants take the first mesh, 0 the second; each falls back to
// the other when its own is missing.
NavMesh* mesh_for_variant(const NavMeshEntry& entry, i32 variant);

// Squared distance from a world point to the entry's box (0 inside).
float entry_box_distance_sq(const NavMeshEntry& entry, float x, float y, float z);
float entry_box_distance_sq_2d(const NavMeshEntry& entry, float x, float y);

// The surface under (or just over) a world point: the highest at or below
// z, unless one above lies within 20 and nearer. 0 with both outputs 0 when
// there is none.
int placed_polygon_at(const NavMeshEntry* table, i32 count, float x, float y, float z, float radius, i32 variant,
                      const NavMeshEntry*& entry, i32& polygon_id, bool ignore_block);

int nearest_placed_polygon(const NavMeshEntry* table, i32 count, float x, float y, float z, i32 variant,
                           const NavMeshEntry*& entry, i32& polygon_id);

// Resumable: each call finds the next polygon after (entry, polygon) whose
// vertices lie in the box; 0 once the table is exhausted. Start with a null
// entry.
struct PlacedBoxQuery {
  D3DVECTOR min, max;
  const D3DMATRIX* orientation;  // null or identity: axis-aligned
  i16 variant;
  const NavMeshEntry** entry;
  i32* polygon;
  u8 all_vertices;
};
int placed_box_query(const NavMeshEntry* table, i32 count, PlacedBoxQuery query);

// Traces the legs of `in` (shifted by the offset) again across the mesh of
// entry `entry_index` from the start point, into `out`; the following ends
// where a leg leaves the mesh or meets a closed polygon.
void follow_path_placed(const NavMeshEntry* table, i32 count, i32 entry_index, i32 polygon_id, NavPath& out,
                        const NavPath& in, float offset_x, float offset_y, float sx, float sy, float sz, float size);
