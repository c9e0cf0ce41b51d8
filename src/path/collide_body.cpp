/*
 * Keeps a simulated body in two states, working and settled, and links it to its actor. Setup
 * reads the actor into the working state, optionally looks up the ground, then copies the result
 * to settled; writing back sends the actor only what differs between the two. States hold metres
 * while the actor uses its own units, so positions are converted at each crossing. The list
 * creates, numbers and deletes the bodies.
 */
#include "path/collide_body.h"

#include <algorithm>

#include "mesh/actor.h"
#include "path/collide_world.h"

namespace {

D3DMATRIX identity() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1;
  return m;
}

}  // namespace

// Takes the larger of the first two extents: with 30 and 60, kind 9 gives 60, kind 6 gives 20 and
// an unlisted kind 0.
float CollideBody::mover_size(u32 kind, const float e[3]) {
  float wide = std::max(e[0], e[1]);
  switch (kind) {
    case 9:
    case 10:
    case 11:
    case 14:
    case 15:
    case 17:
      return wide;
    case 6:
    case 7:
      return wide / 3.0f;
    default:
      return 0;
  }
}

void CollideBody::init(CollideWorld& w, Actor* a, u32 value, const float e[3], i16 k, i16 snap) {
  world = &w;
  actor = a;
  creation_value = value;
  std::copy(e, e + 3, extents);
  // Going through u16 keeps a negative kind within 16 bits: -1 becomes 65535.
  kind = u32(u16(k));
  status_1 = status_2 = status_4 = 0;
  link_a = 0;
  active_slot = 0;
  init_state(settled);
  init_state(working);
  read_actor();
  if (snap) {
    if (nav_mesh_set.count > 0) {
      D3DVECTOR p;
      position_in_units(p);
      D3DVECTOR normal;
      nav_mesh_set.ground_at(normal, working.ground_height, working.mesh, working.polygon, mesh_variant(), p.x, p.y,
                             p.z, p.x, p.y, p.z, mover_size(kind, extents), true);
    }
    // These kinds start off the ground whatever the lookup found, but only when `snap` is set.
    if (kind == 3 || kind == 4 || kind == 5 || kind == 18) working.on_ground = 0;
  }
  // Comes last so both states agree and a write-back straight after setup changes nothing.
  settled = working;
}

void CollideBody::init_state(CollideState& s) const {
  // The position outlives the reset, so a body without an actor keeps the one it had.
  D3DVECTOR kept = s.position;
  s = CollideState{};
  s.position = kept;
  // Under the identity the tensors are the diagonals themselves; rotating
  // an infinite reciprocal would give inf * 0, not a number.
  s.inertia = identity();
  s.inverse_inertia = identity();
  for (int i = 0; i < 3; ++i) {
    s.inertia.m[i][i] = moments[i];
    s.inverse_inertia.m[i][i] = 1.0f / moments[i];
  }
  s.orientation[0] = 1;
  s.on_ground = 1;
}

void CollideBody::read_actor() {
  if (!actor) return;
  Vector3 p;
  actor->get_position(p);
  working.position = D3DVECTOR{p.x * kMetresPerUnit, p.y * kMetresPerUnit, p.z * kMetresPerUnit};
  actor->get_angles(working.angles[0], working.angles[1], working.angles[2]);
}

// Compares exactly and leaves settled as it is, so a repeated call writes the same differences
// again. Angles also require that the world still finds this body under its number; the position
// does not.
void CollideBody::write_back() {
  if (!actor) return;
  const D3DVECTOR& w = working.position;
  const D3DVECTOR& s = settled.position;
  if (w.x != s.x || w.y != s.y || w.z != s.z) {
    D3DVECTOR p;
    position_in_units(p);
    actor->set_position_xyz(p.x, p.y, p.z);
  }
  if (!world || world->get_body(i32(number)) != this) return;
  const float* wa = working.angles;
  const float* sa = settled.angles;
  if (wa[0] != sa[0] || wa[1] != sa[1] || wa[2] != sa[2]) actor->set_angles(wa[0], wa[1], wa[2]);
}

void CollideBody::position_in_units(D3DVECTOR& out) const {
  const D3DVECTOR& p = working.position;
  out = D3DVECTOR{p.x * kUnitsPerMetre, p.y * kUnitsPerMetre, p.z * kUnitsPerMetre};
}

// `which` counts from 1. A push at 1000 lasting 250 ends at 1250.
void CollideBody::start_push(i32 which, const D3DVECTOR& v, u32 start, u32 duration) {
  CollideTimedVector& t = working.timed[which - 1];
  t.v = v;
  t.start = start;
  t.duration = float(duration);
  t.end = start + duration;
  t.running = 0;
}

// Slots 1 and 3 exclude each other: starting either one clears the other, while slot 2 runs beside
// both.
void CollideBody::start_push_1(const D3DVECTOR& v, u32 start, u32 duration) {
  start_push(1, v, start, duration);
  working.timed[2] = CollideTimedVector{};
}

void CollideBody::start_push_3(const D3DVECTOR& v, u32 start, u32 duration) {
  start_push(3, v, start, duration);
  working.timed[0] = CollideTimedVector{};
}

void CollideBody::start_push_2(const D3DVECTOR& v, u32 start, u32 duration) {
  start_push(2, v, start, duration);
  if (world) world->set_body_active(i32(number), 1);
}

// Computes rot * diag(m) * transpose(rot). The result is symmetric, so six products fill nine
// cells. A quarter turn about z swaps m[0] and m[1] on the diagonal.
void CollideBody::inertia_to_world(const float m[3], const D3DMATRIX& rot, D3DMATRIX& out) {
  const float* r = rot.m[0];
  const float* s = rot.m[1];
  const float* t = rot.m[2];
  auto mix = [&](const float* u, const float* v) {
    return m[0] * u[0] * v[0] + m[1] * u[1] * v[1] + m[2] * u[2] * v[2];
  };
  // `out` must not be the same matrix as `rot`, whose rows are still read below.
  out = identity();
  out.m[0][0] = mix(r, r);
  out.m[1][1] = mix(s, s);
  out.m[2][2] = mix(t, t);
  out.m[0][1] = out.m[1][0] = mix(r, s);
  out.m[0][2] = out.m[2][0] = mix(r, t);
  out.m[1][2] = out.m[2][1] = mix(s, t);
}

void CollideBody::inverse_inertia_to_world(const float m[3], const D3DMATRIX& rot, D3DMATRIX& out) {
  // A zero moment gives an infinite reciprocal; nothing reads the tensor.
  const float inverse[3] = {1.0f / m[0], 1.0f / m[1], 1.0f / m[2]};
  // For a pure rotation, rotating the reciprocals gives the inverse of the rotated tensor.
  inertia_to_world(inverse, rot, out);
}

// Solid box with full edge lengths in units: mass 12 and edges of 1, 2 and 3 metres give 13, 10
// and 5.
void CollideBody::box_inertia(float mass, const float size[3], float out[3]) {
  float x = size[0] / kUnitsPerMetre, y = size[1] / kUnitsPerMetre, z = size[2] / kUnitsPerMetre;
  float k = mass / 12.0f;
  out[0] = k * (y * y + z * z);
  out[1] = k * (x * x + z * z);
  out[2] = k * (x * x + y * y);
}

int CollideBody::centre_offset(D3DVECTOR& out) const {
  out = D3DVECTOR{0, 0, extents[2] / 2};
  return 0;
}

void CollideBody::set_link(u16 a, i32 b, u32 c) {
  link_a = a;
  link_b = u32(b);
  link_c = c;
}

i32 CollideBodyList::add(CollideWorld& world, Actor* actor, u32 value, const float extents[3], i16 kind, i16 snap) {
  auto* body = new CollideBody;
  body->init(world, actor, value, extents, kind, snap);
  DynArrayB::add(&body);
  // The number is known only after insertion, so it is not yet set while init runs.
  body->number = u32(get_position());
  return get_position();
}

void CollideBodyList::remove(i32 n) {
  CollideBody* b = body(n);
  if (!b) return;
  delete b;
  DynArrayB::remove(n);
}

void CollideBodyList::remove_all() {
  // Counts down so that a removal cannot shift an entry still to be visited.
  for (i32 n = size(); n >= 1; --n) remove(n);
  DynArrayB::clear(0);
}
