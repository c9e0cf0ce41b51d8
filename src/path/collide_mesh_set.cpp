/*
 * Answers whether an actor may stand where it is, and whether a point has ground. Ground comes
 * from the placed navigation meshes; when there is a body list, the actor's shape is then tested
 * against those of the other bodies' actors. The cheaper ground test goes first and settles a
 * refusal alone.
 */
#include "path/collide_mesh_set.h"

#include "core/dyn_array.h"
#include "mesh/actor.h"
#include "path/actor_collide.h"
#include "path/collide_body.h"
#include "path/nav_mesh.h"
#include "path/nav_mesh_placed.h"

namespace {

// An id of 0 means no surface on that side; its height then says nothing.
struct Surfaces {
  i32 above_id = 0, below_id = 0;
  float above = 0, below = 0;
};

// Only x and y are moved into the mesh's own coordinates; z is passed unchanged. An entry with no
// mesh for the variant leaves both ids 0.
Surfaces surfaces_at(const NavMeshEntry& e, u16 variant, i32 ix, i32 iy, i32 iz) {
  Surfaces s;
  if (NavMesh* m = mesh_for_variant(e, variant))
    m->polygons_at(float(ix - e.origin_x), float(iy - e.origin_y), float(iz), 0, s.above_id, s.above, s.below_id,
                   s.below, false);
  return s;
}

Vector3 position_of(const Actor& actor) {
  Vector3 p;
  actor.get_position(p);
  return p;
}

}  // namespace

bool CollideMeshSet::can_move_actor(Actor& actor, u16 variant) const {
  const Vector3 p = position_of(actor);
  const i32 ix = i32(p.x), iy = i32(p.y), iz = i32(p.z);
  bool ground = false;
  for (i32 i = 0; i < meshes.count && !ground; ++i) {
    const NavMeshEntry& e = meshes.entries[i];
    ground = e.box.contains_point(p) && surfaces_at(e, variant, ix, iy, iz).below_id != 0;
  }
  if (!ground) return false;
  if (!bodies) return true;
  ActorCollide self(actor);
  // With no displacement on either side, the sweep only reports actors touching at the start.
  const D3DVECTOR still{0, 0, 0};
  // Body numbers start at 1, so the loop ends there.
  for (i32 i = bodies->size(); i >= 1; --i) {
    auto* body = static_cast<CollideBody*>(bodies->get_ptr(i));
    if (!body || !body->actor || body->actor == &actor) continue;
    ActorCollide other(*body->actor);
    float t = 0;
    if (CollideShape::sweep_actors(t, self, still, other, still)) return false;
  }
  return true;
}

bool CollideMeshSet::can_place_actor(Actor& actor, u16 variant) const {
  const Vector3 p = position_of(actor);
  const NavMeshEntry* e = nullptr;
  i32 id = 0;
  if (!placed_polygon_at(meshes.entries, meshes.count, float(i32(p.x)), float(i32(p.y)), float(i32(p.z)), 0, variant, e,
                         id, true) ||
      !e || !id)
    return false;
  if (!bodies) return true;
  ActorCollide self(actor);
  for (i32 i = bodies->size(); i >= 1; --i) {
    auto* body = static_cast<CollideBody*>(bodies->get_ptr(i));
    if (!body || !body->actor || body->actor == &actor || body->number == 0) continue;
    ActorCollide other(*body->actor);
    if (CollideShape::overlap_actors(self, other)) return false;
  }
  return true;
}

bool CollideMeshSet::has_ground(float x, float y, float z, u16 variant) const {
  const D3DVECTOR p{x, y, z};
  for (i32 i = 0; i < meshes.count; ++i) {
    const NavMeshEntry& e = meshes.entries[i];
    if (!e.box.contains_point(p)) continue;
    Surfaces s = surfaces_at(e, variant, i32(x), i32(y), i32(z));
    if (s.below_id) return true;
    // The first box holding the point decides and later entries are not tried. With nothing below,
    // a surface less than 20 above still counts: for z = 100, one at 115 does and one at 120 does
    // not.
    return s.above_id && s.above - z < 20.0f;
  }
  return false;
}
