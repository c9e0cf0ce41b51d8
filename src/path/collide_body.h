#pragma once
// The collision world's record of one actor: a settled and a working copy
// of its physical state, its collision extents, its place on the placed
// navigation meshes, three timed pushes and its status words. Positions in
// a state are metres: game units divided by 46.1 on the way in, multiplied
// on the way out. Main thread only.
#include "core/dyn_array_b.h"
#include "platform/d3d_types.h"
#include "platform/types.h"

class Actor;
class CollideWorld;
class NavMesh;

inline constexpr float kUnitsPerMetre = 46.1f;
inline constexpr float kMetresPerUnit = 0.021691974f;

// A vector applied over a span of game time.
struct CollideTimedVector {
  D3DVECTOR v{};
  u32 start = 0;
  float duration = 0;
  u32 end = 0;
  u16 running = 0;
};

struct CollideState {
  D3DVECTOR first{};
  D3DVECTOR second{};
  D3DMATRIX inertia{};
  D3DMATRIX inverse_inertia{};
  float angles[3] = {};
  float orientation[4] = {};
  D3DVECTOR position{};  // metres
  i32 world_position[3] = {};
  i32 polygon = 0;  // id on the placed mesh
  NavMesh* mesh = nullptr;
  u16 on_ground = 0;
  float ground_height = 0;  // game units
  CollideTimedVector timed[3];
  D3DVECTOR third{};
  u16 last_word = 0;
};

class CollideBody {
 public:
  CollideBody() = default;
  CollideBody(const CollideBody&) = delete;
  CollideBody& operator=(const CollideBody&) = delete;

  // Binds the body to its world and actor and reads the actor in; with
  // `snap` the body is put on the ground under it.
  void init(CollideWorld& world, Actor* actor, u32 creation_value, const float extents[3], i16 kind, i16 snap);
  // Back to the values of a fresh body (the position stays).
  void init_state(CollideState& state) const;
  void read_actor();
  // Hands a moved position, and changed angles while the body is still in
  // its world, back to the actor.
  void write_back();
  void position_in_units(D3DVECTOR& out) const;

  // Timed vectors 1 and 3 exclude each other; 2 also makes the body active.
  void start_push_1(const D3DVECTOR& v, u32 start, u32 duration);
  void start_push_2(const D3DVECTOR& v, u32 start, u32 duration);
  void start_push_3(const D3DVECTOR& v, u32 start, u32 duration);

  // The moments about the axes of a rotation's first three rows.
  static void inertia_to_world(const float moments[3], const D3DMATRIX& rotation, D3DMATRIX& out);
  static void inverse_inertia_to_world(const float moments[3], const D3DMATRIX& rotation, D3DMATRIX& out);
  // A solid box of the mass and size (game units), in metres.
  static void box_inertia(float mass, const float size[3], float out[3]);
  int centre_offset(D3DVECTOR& out) const;
  void set_link(u16 a, i32 b, u32 c);
  u16 mesh_variant() const { return kind != 0 ? 1 : 0; }
  // How wide a mover of the kind searches the ground.
  static float mover_size(u32 kind, const float extents[3]);

  // Fields, in order.
  u32 number = 0;
  u32 kind = 0;
  Actor* actor = nullptr;
  CollideState settled;
  CollideState working;
  u16 status_1 = 0;
  u32 creation_value = 0;
  float extents[3] = {};  // half sizes, game units
  u16 body_class = 0;
  float moments[3] = {};
  u16 status_2 = 0;
  u32 status_3 = 0;
  u16 link_a = 0;
  u32 link_b = 0;
  u32 link_c = 0;
  u16 status_4 = 0;
  u32 active_slot = 0;
  CollideWorld* world = nullptr;

 private:
  void start_push(i32 which, const D3DVECTOR& v, u32 start, u32 duration);
};

// Body addresses by record number; the numbers are the body numbers and
// stay with their bodies. Owns the bodies.
class CollideBodyList : public DynArrayB {
 public:
  static constexpr i32 kGrowth = 20;

  CollideBodyList() : DynArrayB(i32(sizeof(CollideBody*)), kGrowth) {}
  ~CollideBodyList() { remove_all(); }

  // The new body's number.
  i32 add(CollideWorld& world, Actor* actor, u32 creation_value, const float extents[3], i16 kind, i16 snap);
  // None for a deleted or never used number.
  CollideBody* body(i32 n) const { return static_cast<CollideBody*>(get_ptr(n)); }
  void remove(i32 n);
  void remove_all();
};
