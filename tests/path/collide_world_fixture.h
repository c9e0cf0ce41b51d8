#pragma once
// Actors with collision shapes, square-grid meshes placed in `nav_mesh_set`
// for the life of a test, and the game clock set for a scope.
#include <initializer_list>

#include "app/sys.h"
#include "gfx/bound_box.h"
#include "mesh/actor.h"
#include "mesh/actor_def.h"
#include "mesh/plane.h"
#include "nav_path_fixture.h"
#include "path/collide_shape.h"
#include "path/nav_mesh_set.h"

namespace collidetest {

// An initialised actor of an empty-mesh definition.
struct TestActor {
  explicit TestActor(Vector3 at, u8 kind = COLLIDE_NONE, std::initializer_list<float> params = {}, float scale = 1) {
    const BoundSphere sphere{{0, 0, 0}, 1};
    def.create_from_plane(new Plane(1, 1), &sphere);
    actor.def = &def;
    actor.init();
    actor.collide_kind = kind;
    int i = 0;
    for (float p : params) actor.collide_params[i++] = p;
    actor.set_position(at);
    actor.set_scale(scale);
  }
  ~TestActor() { actor.sector = nullptr; }
  Vector3 position() const {
    Vector3 p;
    actor.get_position(p);
    return p;
  }
  ActorDef def;
  Actor actor;
};

inline BoundBox box(float x0, float y0, float z0, float x1, float y1, float z1) {
  BoundBox b;
  b.min = Vector3{x0, y0, z0};
  b.max = Vector3{x1, y1, z1};
  return b;
}

// cols x rows squares of 100 at height z, placed at the origin in the
// global table (as both meshes unless a second is given).
struct Placed {
  NavMesh mesh;
  NavMesh* second = nullptr;
  Placed(i32 cols, i32 rows, i32 ox, i32 oy, i32 z = 0, NavMesh* other = nullptr) : second(other) {
    EXPECT_EQ(navtest::square_grid(mesh, cols, rows, 100, z), 1);
    mesh.label_components();
    nav_mesh_set.add(
        &mesh, second, ox, oy,
        box(float(ox), float(oy), float(z - 100), float(ox + 100 * cols), float(oy + 100 * rows), float(z + 100)));
  }
  ~Placed() { nav_mesh_set.remove(&mesh, second); }
};

struct ClockAt {
  explicit ClockAt(u32 ms) { sys.game_ms = ms; }
  ~ClockAt() { sys.game_ms = saved; }
  u32 saved = sys.game_ms;
};

}  // namespace collidetest
