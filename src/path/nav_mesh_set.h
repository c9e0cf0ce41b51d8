#pragma once
// The table of placed navigation meshes: where each mesh (and its variant
// for movers of the other kind) stands in the world. The table does not own
// the meshes. One global instance, `nav_mesh_set`, constructed empty at
// start and destroyed at exit.
#include "gfx/bound_box.h"
#include "platform/types.h"

class NavMesh;
class NavPath;
struct D3DVECTOR;

// Walkable ground has a slope ratio of at least this.
inline constexpr float kWalkableSlope = 0.472f;

// nz / sqrt(nx^2 + ny^2); positive infinity for a level normal.
float slope_ratio(const D3DVECTOR& normal);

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

  // Follows a move from the given polygon to the one under its end point,
  // or finds a walkable one there over the whole table. False (mesh and
  // polygon unchanged) when there is none.
  bool track_polygon(NavMesh*& mesh, i32& polygon_id, i32 variant, float fx, float fy, float fz, float tx, float ty,
                     float tz, float size) const;
  // Ground height and normal under the end point; only steep ground reports
  // its own normal, the rest (0, 0, 1). The polygon is tracked first when
  // asked or unknown.
  void ground_at(D3DVECTOR& normal, float& height, NavMesh*& mesh, i32& polygon_id, i32 variant, float fx, float fy,
                 float fz, float tx, float ty, float tz, float size, bool relocate) const;

  // A path from one world point to another on a placed mesh, with its
  // length. False (path empty, length 0) when the path already holds
  // waypoints, the points are equal, the destination lies outside the
  // placement, the search does not reach the goal or the path is shorter
  // than 10.
  bool find_path(NavMesh* mesh, float fx, float fy, float fz, float tx, float ty, float tz, float size, i32 start_id,
                 NavPath& path, float& length) const;

  NavMeshEntry entries[kCapacity] = {};
  i32 count = 0;
};

// The first entry placing the mesh (as either mesh); null for none.
const NavMeshEntry* find_placement_entry(const NavMeshEntry* table, i32 count, const NavMesh* mesh);

extern NavMeshSet nav_mesh_set;
