/*
 * Keeps a numbered list of bodies for actors and ties them to polygons of the placed navigation
 * meshes. Bodies that take part in the frame step are also held in a second list of pointers, and
 * a body's active_slot is its position there, 0 meaning it is not listed. Each frame, process
 * reads the actors into the listed bodies, offers them to the solver and writes them back. The
 * ground, passing and moving queries turn world coordinates into mesh coordinates through the
 * placement entry's origin, and the blocking calls relabel a mesh's components after changing its
 * polygons. init has to run before a body can become active, since it creates the second list.
 */
#include "path/collide_world.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "app/sys.h"
#include "mesh/actor.h"
#include "path/collide_shape.h"
#include "path/nav_mesh.h"
#include "scene/scene_sector.h"

CollideWorld collide_world;

namespace {

// Kinds the solver leaves alone.
bool unsolved(u32 kind) { return kind == 2 || kind == 3 || kind == 4 || kind == 5 || kind == 18; }

// Kinds that stand upright on any upward surface.
bool climbs(u32 kind) {
  switch (kind) {
    case 9:
    case 10:
    case 11:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 19:
      return true;
    default:
      return false;
  }
}

// The entry holds the origin at which the mesh is placed; callers subtract it to get from world to
// mesh coordinates and treat a null entry as no ground.
const NavMeshEntry* entry_of(const NavMesh* mesh) {
  return find_placement_entry(nav_mesh_set.entries, nav_mesh_set.count, mesh);
}

}  // namespace

// Only body classes 1 and 2 have friction: 0.9 with the flag set, 1 without. Other classes get 0.
float CollideSolver::friction(const CollideBody& body, bool flag) const {
  if (body.body_class != 1 && body.body_class != 2) return 0.0f;
  return flag ? 0.9f : 1.0f;
}

// r1 takes the root with the plus sign, so it is the larger one only when a is positive. For t^2 -
// 5t + 6, d is 1 and half is 0.5, giving r1 = 3 and r2 = 2. When the result is 0 neither output is
// written.
int quadratic_roots(float a, float b, float k, float& r1, float& r2) {
  if (a == 0) return 0;
  float d = b * b - 4 * a * k;
  if (d < 0) return 0;
  float half = 1.0f / (2 * a);
  if (d == 0) {
    r1 = r2 = -b * half;
    return 1;
  }
  float root = std::sqrt(d);
  r1 = (-b + root) * half;
  r2 = (-b - root) * half;
  return 2;
}

void vec3_rescale(D3DVECTOR& out, const D3DVECTOR& v) {
  float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (len == 0) return;
  out = D3DVECTOR{v.x / len * len, v.y / len * len, v.z / len * len};
}

// Any time before this call is left out of the first step, because the clock starts at the current
// game time. The mesh set is given the address of the body list, so that list must stay where it
// is.
void CollideWorld::init() {
  enabled = 0;
  void_height = 0;
  pass_through = 1;
  last_time = sys.game_ms;
  meshes.init(&bodies);
  active = std::make_unique<DynArrayB>(i32(sizeof(CollideBody*)), kActiveGrowth);
}

// Also runs from the destructor, so it must cope with a world that was never initialised.
// Afterwards there is no active list, and process and set_body_active both test for that.
void CollideWorld::deinit() {
  bodies.remove_all();
  meshes.clear();
  active.reset();
}

void CollideWorld::set_enabled(i16 flag) {
  enabled = u16(flag);
  // Restarting the clock keeps the time spent disabled out of the next elapsed value.
  if (flag) last_time = sys.game_ms;
}

void CollideWorld::process() {
  frame_counter = 0;
  const u32 now = sys.game_ms;
  // While disabled the clock still follows game time, so no backlog builds up.
  if (last_time == 0 || !enabled) {
    last_time = now;
    return;
  }
  // Body numbers start at 1 and removed bodies leave empty slots, hence the null test. The sector
  // word is cleared for inactive bodies too, before any body is stepped.
  for (i32 n = bodies.size(); n >= 1; --n) {
    CollideBody* b = bodies.body(n);
    if (b && b->actor && b->actor->sector) b->actor->sector->collision_word = 0;
  }
  if (active) {
    const float elapsed = float(now - last_time);
    for (i32 i = active->size(); i >= 1; --i) {
      auto* b = static_cast<CollideBody*>(active->get_ptr(i));
      if (!b || !b->active_slot || !b->number) continue;
      b->read_actor();
      // Kinds the solver leaves alone skip only the step; their transforms are still read and
      // written back.
      if (!unsolved(b->kind)) solver.step(*b, *this, now, elapsed, meshes);
      // The slot is tested again so that a body taken off the list during its step is not written
      // back.
      if (b->active_slot) b->write_back();
    }
  }
  last_time = now;
}

// Gives half sizes along each axis, measured from the actor's origin. Kinds without a case here
// get zeros.
void CollideWorld::take_extents(const Actor& actor, float out[3]) const {
  const float* p = actor.collide_params;
  out[0] = out[1] = out[2] = 0;
  switch (actor.collide_kind) {
    case COLLIDE_SPHERE:
      out[0] = out[1] = out[2] = p[3];
      break;
    case COLLIDE_BOX:
      // A box need not be centred on the origin, so the farther side counts on each axis: sides at
      // -20 and 35 give 35.
      for (int i = 0; i < 3; ++i) out[i] = std::max(std::fabs(p[i]), std::fabs(p[i + 3]));
      break;
    case COLLIDE_CYLINDER:
      out[0] = out[1] = p[3];
      out[2] = p[4] / 2;
      break;
    default:
      break;
  }
}

// Finishes a body that was just added or initialised again. The world position drops the fraction
// toward zero, and activation comes last so that the listed body already has its class and
// position.
void CollideWorld::place_body(i32 n, Actor* actor, u16 body_class, u16 activate) {
  CollideBody* b = bodies.body(n);
  b->body_class = body_class;
  Vector3 p;
  actor->get_position(p);
  b->working.world_position[0] = i32(p.x);
  b->working.world_position[1] = i32(p.y);
  b->working.world_position[2] = i32(p.z);
  if (activate) set_body_active(n, 1);
}

// A nonzero refuse value or a missing actor gives -2, which is distinct from body numbers, as
// those start at 1.
i32 CollideWorld::add_body(Actor* actor, u32 creation_value, u16 kind, i16 refuse, u16 body_class, u16 activate) {
  if (refuse || !actor) return -2;
  float extents[3];
  take_extents(*actor, extents);
  i32 n = bodies.add(*this, actor, creation_value, extents, i16(kind), i16(activate));
  place_body(n, actor, body_class, activate);
  return n;
}

// The extents are always taken afresh from the actor; a nonzero skip stops there and leaves the
// rest of the body as it was.
void CollideWorld::refresh_body(i32 n, u32 creation_value, u16 kind, i16 skip, u16 body_class, u16 activate) {
  CollideBody* b = bodies.body(n);
  if (!b || !b->actor) return;
  take_extents(*b->actor, b->extents);
  if (skip) return;
  // The body must leave the active list before init, because the slot number it holds is what
  // finds its entry. place_body lists it again if asked.
  set_body_active(n, 0);
  // A local copy, so that init is not handed an array inside the very body it is filling in.
  float extents[3] = {b->extents[0], b->extents[1], b->extents[2]};
  b->init(*this, b->actor, creation_value, extents, i16(kind), i16(activate));
  place_body(n, b->actor, body_class, activate);
}

void CollideWorld::remove_body(i32 n) {
  CollideBody* b = bodies.body(n);
  if (!b) return;
  // The active list holds plain pointers, so the entry has to go before the body does.
  if (b->active_slot) set_body_active(n, 0);
  bodies.remove(n);
}

// Does nothing for a body that is already in the wanted state, apart from clearing status_3 when
// switching off. Switching off also brings the body to rest on its last known ground, with its
// first and second vectors zeroed.
void CollideWorld::set_body_active(i32 n, i16 on) {
  CollideBody* b = bodies.body(n);
  if (!b) return;
  if (on) {
    if (b->active_slot || !active) return;
    active->add(&b);
    // The position just added is remembered as the slot, which later removal relies on.
    b->active_slot = u32(active->get_position());
    return;
  }
  b->status_3 = 0;
  if (!b->active_slot) return;
  b->status_2 = 0;
  CollideState& w = b->working;
  for (CollideTimedVector* t : {&w.timed[0], &w.timed[2]}) {
    t->duration = 0;
    t->running = 0;
  }
  w.position.z = w.ground_height / kUnitsPerMetre;
  w.on_ground = 1;
  w.first = w.second = D3DVECTOR{0, 0, 0};
  if (active) active->remove(i32(b->active_slot));
  b->active_slot = 0;
}

bool CollideWorld::is_body_active(i32 n) const {
  const CollideBody* b = bodies.body(n);
  return b && b->active_slot != 0;
}

void CollideWorld::ground_under(D3DVECTOR& normal, float& height, NavMesh* mesh, i32 polygon_id, float x, float y,
                                u32 kind) const {
  normal = D3DVECTOR{0, 0, 1};
  const NavMeshEntry* e = entry_of(mesh);
  const NavPolygon* p = e && polygon_id ? mesh->polygon(polygon_id) : nullptr;
  // Without a placement or polygon the ground is flat, at kVoidHeight if void_height is set and at
  // 0 otherwise.
  if (!p) {
    height = void_height ? kVoidHeight : 0;
    return;
  }
  float lx = x - float(e->origin_x), ly = y - float(e->origin_y);
  height = mesh->polygon_height(polygon_id, lx, ly);
  // The normal is sampled at whole mesh units, whereas the height above uses the exact position.
  p->normal_at(normal, float(i32(lx)), float(i32(ly)));
  float ratio = slope_ratio(normal);
  // Climbing kinds stand upright as soon as the ratio is above 0; others need more than
  // kWalkableSlope. Whatever fails its test keeps the polygon's own normal.
  if (climbs(kind) ? ratio > 0 : ratio > kWalkableSlope) normal = D3DVECTOR{0, 0, 1};
}

void CollideWorld::normal_under(D3DVECTOR& normal, NavMesh* mesh, i32 polygon_id, float x, float y) const {
  normal = D3DVECTOR{0, 0, 1};
  const NavMeshEntry* e = entry_of(mesh);
  const NavPolygon* p = e && polygon_id ? mesh->polygon(polygon_id) : nullptr;
  if (p) p->normal_at(normal, float(i32(x - float(e->origin_x))), float(i32(y - float(e->origin_y))));
}

bool CollideWorld::track(NavMesh*& mesh, i32& polygon_id, i32 variant, float fx, float fy, float fz, float tx, float ty,
                         float tz, float size) const {
  return nav_mesh_set.track_polygon(mesh, polygon_id, variant, fx, fy, fz, tx, ty, tz, size);
}

// With pass_through set, without a mesh, or for a step of no length, the answer is true and mesh
// and polygon stay as they are. Otherwise the step is traced in mesh coordinates: with the origin
// at (100, 50), a start of (130, 70) becomes (30, 20).
bool CollideWorld::can_pass(NavMesh*& mesh, i32& polygon_id, i32 variant, i32 fx, i32 fy, i32 fz, i32 tx, i32 ty,
                            i32 tz) const {
  if (pass_through || !mesh || (fx == tx && fy == ty && fz == tz)) return true;
  const NavMeshEntry* e = entry_of(mesh);
  if (!polygon_id || !e) {
    polygon_id = 0;
    return false;
  }
  const NavVec2 origin{e->origin_x, e->origin_y};
  i32 next = 0;
  NavVec2 exit{};
  int result = mesh->trace_segment(next, exit, polygon_id, NavVec2{fx, fy} - origin, NavVec2{tx, ty} - origin);
  if (result == 0) return true;
  if (result == 1 && next) {
    polygon_id = next;
    return true;
  }
  // The trace left this mesh without a next polygon, so the exit point is looked up in the other
  // placed meshes of the same variant. The first one with a polygon there takes over; if none has,
  // the step fails and mesh and polygon are kept.
  if (result == 1) {
    const NavVec2 world = exit + origin;
    for (i32 i = 0; i < nav_mesh_set.count; ++i) {
      const NavMeshEntry& other = nav_mesh_set.entries[i];
      if (&other == e) continue;
      NavMesh* m = mesh_for_variant(other, variant);
      i32 id = m ? m->find_polygon(float(world.x - other.origin_x), float(world.y - other.origin_y), 0) : 0;
      if (id) {
        mesh = m;
        polygon_id = id;
        return true;
      }
    }
    return false;
  }
  polygon_id = 0;
  return false;
}

int CollideWorld::move_body(Actor* actor, CollideBody* body, const D3DVECTOR& from, D3DVECTOR& to) {
  auto moved = [&] {
    if (!actor) return 2;
    actor->set_position_xyz(to.x, to.y, to.z);
    return 1;
  };
  // With no placed meshes or no body there is nothing to check against, and the actor goes to `to`
  // unchanged.
  if (nav_mesh_set.count == 0 || !body) return moved();
  const i32 variant = body->mesh_variant();
  // Works on copies: the body and `to` change only once both tracking and the ground lookup have
  // succeeded, so a result of 0 leaves them as they were.
  NavMesh* mesh = body->working.mesh;
  i32 polygon_id = body->working.polygon;
  if (!track(mesh, polygon_id, variant, from.x, from.y, from.z, to.x, to.y, to.z, 0)) return 0;
  // The ground lookup gets its own copies because it may change them, while the body must store
  // the tracked polygon.
  NavMesh* ground_mesh = mesh;
  i32 ground_id = polygon_id;
  D3DVECTOR normal;
  float height = 0;
  nav_mesh_set.ground_at(normal, height, ground_mesh, ground_id, variant, from.x, from.y, from.z, to.x, to.y, to.z, 0,
                         false);
  if (!ground_id) return 0;
  body->working.ground_height = height;
  to.z = height;
  body->working.mesh = mesh;
  body->working.polygon = polygon_id;
  body->working.world_position[0] = i32(to.x);
  body->working.world_position[1] = i32(to.y);
  body->working.world_position[2] = i32(to.z);
  return moved();
}

int CollideWorld::turn_actor(Actor& actor, float heading, float pitch, float roll) {
  actor.set_angles(heading, pitch, roll);
  return 1;
}

void CollideWorld::drop_body(i32 n) {
  CollideBody* b = bodies.body(n);
  if (!b) return;
  if (b->actor) {
    Vector3 p;
    b->actor->get_position(p);
    const i32 variant = b->mesh_variant();
    const NavMeshEntry* e = nullptr;
    i32 id = 0;
    if (placed_polygon_at(nav_mesh_set.entries, nav_mesh_set.count, p.x, p.y, p.z, 0, variant, e, id, false) && e) {
      NavMesh* m = mesh_for_variant(*e, variant);
      b->working.mesh = m;
      b->working.polygon = id;
      b->working.ground_height = m->polygon_height(id, p.x - float(e->origin_x), p.y - float(e->origin_y));
      b->working.on_ground = p.z > b->working.ground_height ? 1 : 0;
    }
  }
  // The settled state is copied even when no actor or polygon was found, so it matches the working
  // state in every case.
  b->settled = b->working;
}

i32 CollideWorld::mark_polygon_at(float x, float y, float z, i32 variant, i8 block_state, NavMesh*& mesh) {
  i32 answer = 0;
  mesh = nullptr;
  // Variant -1 runs both passes. If both find a polygon, the id and mesh returned are those of
  // variant 1, the later pass.
  for (i32 v = 0; v <= 1; ++v) {
    if (variant != -1 && variant != v) continue;
    const NavMeshEntry* e = nullptr;
    i32 id = 0;
    if (!placed_polygon_at(nav_mesh_set.entries, nav_mesh_set.count, x, y, z, 0, v, e, id, true) || !e) continue;
    NavMesh* m = mesh_for_variant(*e, v);
    NavPolygon* p = m ? m->polygon(id) : nullptr;
    if (!p) continue;
    p->block_state = block_state;
    // Component labels depend on which polygons are blocked, so they are renewed after the change.
    m->label_components();
    answer = id;
    mesh = m;
  }
  return answer;
}

// Works in two phases: the polygons to change are collected first and written only when the whole
// area has passed, so a refusal leaves every block state untouched.
bool CollideWorld::set_area_blocking(const PlacedBoxQuery& area, i32 variant, i8 block_state, u8 mode) {
  std::vector<NavPolygon*> collected;
  for (i32 v = 0; v <= 1; ++v) {
    if (variant != -1 && variant != v) continue;
    const NavMeshEntry* e = nullptr;
    i32 id = 0;
    PlacedBoxQuery q = area;
    q.variant = i16(v);
    // The query reports through these pointers, so e and id hold the current hit on each turn of
    // the loop.
    q.entry = &e;
    q.polygon = &id;
    q.all_vertices = mode;
    while (placed_box_query(nav_mesh_set.entries, nav_mesh_set.count, q)) {
      NavMesh* m = mesh_for_variant(*e, v);
      NavPolygon* p = m ? m->polygon(id) : nullptr;
      if (!p) continue;
      // Only closing (state 1) looks for bodies standing on the polygon, inactive ones included.
      // Polygons already closed are passed over, and any other state is given only to polygons
      // that are closed now.
      if (block_state == 1 && p->block_state != 1) {
        for (i32 n = bodies.size(); n >= 1; --n) {
          const CollideBody* b = bodies.body(n);
          if (b && b->mesh_variant() == v && b->working.mesh == m && b->working.polygon == id) return false;
        }
        collected.push_back(p);
      } else if (block_state != 1 && p->block_state == 1) {
        collected.push_back(p);
      }
    }
  }
  for (NavPolygon* p : collected) p->block_state = block_state;
  for (i32 i = nav_mesh_set.count - 1; i >= 0; --i) {
    const NavMeshEntry& e = nav_mesh_set.entries[i];
    if (variant == -1) {
      if (e.second) e.second->label_components();
      // Both variants may share one mesh; the comparison saves labelling it twice.
      if (e.first && e.first != e.second) e.first->label_components();
    } else if (NavMesh* m = mesh_for_variant(e, variant)) {
      m->label_components();
    }
  }
  return true;
}
