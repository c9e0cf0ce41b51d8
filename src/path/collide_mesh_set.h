#pragma once
// The collision world's view of the ground and of who stands where: a table
// of placed navigation meshes (the records of the placement table) and the
// world's body list. An actor may stand where a placed mesh has ground under
// it and no other body's actor is in its way.
#include "path/nav_mesh_set.h"
#include "platform/types.h"

class Actor;
class DynArray;

class CollideMeshSet {
 public:
  CollideMeshSet() = default;
  ~CollideMeshSet() { meshes.clear(); }
  CollideMeshSet(const CollideMeshSet&) = delete;
  CollideMeshSet& operator=(const CollideMeshSet&) = delete;

  // The body list holds CollideBody addresses; it is not owned.
  void init(const DynArray* body_list) {
    bodies = body_list;
    meshes.clear();
  }
  void clear() { meshes.clear(); }

  // Nothing when the pair is listed already; false (table unchanged) when
  // all 200 records are in use.
  bool add_mesh(NavMesh* first, NavMesh* second, i32 origin_x, i32 origin_y, const BoundBox& box) {
    return meshes.add(first, second, origin_x, origin_y, box);
  }
  // Removes the last record of the pair; the others keep their order.
  void remove_mesh(const NavMesh* first, const NavMesh* second) { meshes.remove(first, second); }
  i32 count() const { return meshes.count; }
  const NavMeshEntry& record(i32 i) const { return meshes.entries[i]; }

  // Ground under the actor in the first record that has some there, and no
  // other body's actor touching it.
  bool can_move_actor(Actor& actor, u16 variant) const;
  // A placed polygon under the actor (closed ones too) and no overlap with
  // another numbered body's actor.
  bool can_place_actor(Actor& actor, u16 variant) const;
  // Ground at or below the point, or a step up of less than 20, in the
  // first record whose box holds the point.
  bool has_ground(float x, float y, float z, u16 variant) const;

  const DynArray* bodies = nullptr;
  NavMeshSet meshes;
};
