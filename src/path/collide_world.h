#pragma once
// The engine's world of moving bodies: a body for each registered actor,
// kept on the placed navigation meshes of `nav_mesh_set`, with ground and
// pass-through questions, polygons opened and closed under points and
// areas, and once a frame the actors' transforms carried into the active
// bodies and back. The physics step is an empty solver. One global
// instance, `collide_world`, constructed without side effects at start and
// destroyed at exit; `init` makes it usable. Main thread only.
#include <memory>

#include "core/dyn_array_b.h"
#include "path/collide_body.h"
#include "path/collide_mesh_set.h"
#include "path/nav_mesh_placed.h"
#include "platform/types.h"

class Actor;
class NavMesh;

// The physics step of the world; it does no work.
class CollideSolver {
 public:
  void step(CollideBody& /*body*/, CollideWorld& /*world*/, u32 /*now*/, float /*elapsed_ms*/,
            CollideMeshSet& /*meshes*/) {}
  int accept() const { return 1; }
  int refuse() const { return 0; }
  float friction(const CollideBody& body, bool flag) const;
};

// Roots of a t^2 + b t + k: 0 (a is 0 or no real root), 1 or 2.
int quadratic_roots(float a, float b, float k, float& r1, float& r2);
// out = v for a non-zero v; out untouched for a zero v.
void vec3_rescale(D3DVECTOR& out, const D3DVECTOR& v);

class CollideWorld {
 public:
  static constexpr i32 kActiveGrowth = 5;
  static constexpr float kVoidHeight = -5000.0f;

  CollideWorld() = default;
  ~CollideWorld() { deinit(); }
  CollideWorld(const CollideWorld&) = delete;
  CollideWorld& operator=(const CollideWorld&) = delete;

  // Processing off, void height off, pass-through on, the clock read.
  void init();
  void deinit();
  void reset() {
    deinit();
    init();
  }
  void set_enabled(i16 flag);
  void process();

  // Slots of the body list, deleted ones included.
  i32 body_count() const { return bodies.size(); }
  CollideBody* get_body(i32 n) const { return bodies.body(n); }
  // The body number, or -2 when refused or without an actor.
  i32 add_body(Actor* actor, u32 creation_value, u16 kind, i16 refuse, u16 body_class, u16 activate);
  void refresh_body(i32 n, u32 creation_value, u16 kind, i16 skip, u16 body_class, u16 activate);
  void remove_body(i32 n);
  void set_body_active(i32 n, i16 on);
  bool is_body_active(i32 n) const;

  // Height and normal of the placed polygon under (x, y); only steep ground
  // keeps its own normal, and the kinds that climb anything keep it on no
  // upward surface.
  void ground_under(D3DVECTOR& normal, float& height, NavMesh* mesh, i32 polygon_id, float x, float y, u32 kind) const;
  void normal_under(D3DVECTOR& normal, NavMesh* mesh, i32 polygon_id, float x, float y) const;
  bool track(NavMesh*& mesh, i32& polygon_id, i32 variant, float fx, float fy, float fz, float tx, float ty, float tz,
             float size) const;
  // Whether a step stays on walkable placed polygons; follows it into the
  // polygon (or placed mesh) where it ends.
  bool can_pass(NavMesh*& mesh, i32& polygon_id, i32 variant, i32 fx, i32 fy, i32 fz, i32 tx, i32 ty, i32 tz) const;
  // 0: the body cannot go there; 1: the actor was moved (to the ground
  // height, which `to` takes); 2: done without an actor.
  int move_body(Actor* actor, CollideBody* body, const D3DVECTOR& from, D3DVECTOR& to);
  int turn_actor(Actor& actor, float heading, float pitch, float roll);
  // Puts the body on the placed polygon under its actor.
  void drop_body(i32 n);
  // Variant -1 treats both variants. The polygon id marked, 0 for none.
  i32 mark_polygon_at(float x, float y, float z, i32 variant, i8 block_state, NavMesh*& mesh);
  // Gives every polygon of the area the block state; false (nothing
  // changed) when a body stands on a polygon that would be closed.
  bool set_area_blocking(const PlacedBoxQuery& area, i32 variant, i8 block_state, u8 mode);

  // Fields, in order.
  CollideSolver solver;
  CollideMeshSet meshes;
  u32 last_time = 0;
  u32 frame_counter = 0;
  std::unique_ptr<DynArrayB> active;
  u16 enabled = 0;
  u16 void_height = 0;
  u16 pass_through = 0;
  CollideBodyList bodies;

 private:
  void take_extents(const Actor& actor, float out[3]) const;
  void place_body(i32 n, Actor* actor, u16 body_class, u16 activate);
};

extern CollideWorld collide_world;
