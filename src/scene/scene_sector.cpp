#include "scene/scene_sector.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gfx/transform_node.h"
#include "mesh/actor.h"
#include "mesh/actor_def.h"
#include "mesh/plane.h"
#include "mesh/seams/mesh_scene_seam.h"
#include "scene/light3d.h"
#include "scene/scene.h"
#include "scene/scene_portal.h"
#include "scene/scene_render_state.h"
#include "scene/frame_passes.h"
#include "scene/water_surface.h"
#include "scene/view3d.h"

// ---------------------------------------------------------------------------
// What the drawing asks of an actor

namespace {

// The actor's own visibility test, drawing and batching; one draw group;
// the actor's camera depth as its distance.
class PlainActorDrawing final : public SectorActorDrawing {
 public:
  bool test_visible(Actor& actor, View3D& view, i32 pass) override { return actor.test_visible(&view, pass) != 0; }
  void render(Actor& actor, View3D& view, i32 pass) override { actor.render(&view, pass); }
  i32 draw_group(const Actor&) override { return 1; }
  i32 sort_group(const Actor&) override { return 0; }
  float camera_distance(const Actor& actor) override { return actor.view_depth; }
  bool draws_alone(const Actor& actor) override { return actor.special_mode != 0; }
  bool has_pass(const Actor& actor, i32 pass) override { return actor.plane && actor.plane->uses_pass(pass); }
  bool batch_add(Actor& actor, View3D& view, i32 pass) override {
    return actor.def && actor.def->queue_draw(&actor, &view, pass, &open_batches) != 0;
  }
  void batch_flush(ActorDef* def, View3D& view, i32 pass) override {
    if (def) def->flush(&view, pass, -1);
  }
  bool is_drawable(const Actor& actor) override { return actor.is_drawable(); }

 private:
  ActorBatchList open_batches;
};

PlainActorDrawing plain_actor_drawing;
SectorActorDrawing* installed_drawing = &plain_actor_drawing;

}  // namespace

u8 translucent_asks_shown = 1;
u8 sector_skips_outside = 1;

SectorActorDrawing& sector_actor_drawing() { return *installed_drawing; }
void install_sector_actor_drawing(SectorActorDrawing& drawing) { installed_drawing = &drawing; }

// ---------------------------------------------------------------------------
// Life cycle

void SceneSector::deinit() {
  remove_all_actors();
  remove_all_lights();
  lights.release();
  delete main_plane;
  main_plane = nullptr;
  delete second_plane;
  second_plane = nullptr;
  delete_own_actor();
  // A portal also sits in the list of the sector on its other side: it goes
  // with this sector, so that no list keeps a portal into a deleted sector.
  while (portals.size() > 0) remove_portal(portals.back());
  portals.release();
  clip_plane_count = 0;
  reflectors.release();
}

void SceneSector::delete_own_actor() {
  if (!own_actor) return;
  // An actor that owns its definition releases it itself.
  ActorDef* shared = own_actor->def_mode == Actor::kSharedDef ? own_actor->def : nullptr;
  delete own_actor;
  delete shared;
  own_actor = nullptr;
}

void SceneSector::init(const float* bounds) {
  deinit();
  box.min = Vector3(bounds[0], bounds[1], bounds[2]);
  box.max = Vector3(bounds[3], bounds[4], bounds[5]);
  for (float& f : area) f = 0;
  main_plane = second_plane = nullptr;
  own_actor = nullptr;
  unlit = 0;
  enabled = 1;
  dynamic_light_switch = 0;
}

bool SceneSector::area_contains(float x, float y, float z) const {
  return x >= area[0] && y >= area[1] && z >= area[2] && x <= area[3] && y <= area[4] && z <= area[5];
}

void SceneSector::set_plane(Plane* plane, const float* new_sphere) {
  if (plane == main_plane) return;
  delete main_plane;
  main_plane = plane;
  if (new_sphere) std::memcpy(sphere, new_sphere, sizeof sphere);
  if (plane) plane->set_sector(this);
}

void SceneSector::set_second_plane(Plane* plane) {
  if (plane == second_plane) return;
  delete second_plane;
  second_plane = plane;
  if (plane) plane->set_sector(this);
}

void SceneSector::set_own_actor(Actor* actor) {
  if (actor == own_actor) return;
  delete_own_actor();
  own_actor = actor;
}

// ---------------------------------------------------------------------------
// Actors

void SceneSector::unlink(Actor* actor) {
  // The ordered list and its notes follow the link when they were current.
  const bool in_step = ordered_at == chain_changes && outside_notes.size() == ordered_actors.size();
  ++chain_changes;
  if (in_step) {
    const auto at = std::find(ordered_actors.begin(), ordered_actors.end(), actor);
    if (at != ordered_actors.end()) {
      outside_notes.erase(outside_notes.begin() + (at - ordered_actors.begin()));
      ordered_actors.erase(at);
      ordered_at = chain_changes;
    }
  }
  Actor* newer = actor->next_in_sector;
  Actor* older = actor->prev_in_sector;
  if (older)
    older->next_in_sector = newer;
  else if (last_actor == actor)
    last_actor = newer;
  if (newer)
    newer->prev_in_sector = older;
  else if (first_actor == actor)
    first_actor = older;
  actor->next_in_sector = actor->prev_in_sector = nullptr;
}

void SceneSector::add_actor(Actor* actor) {
  if (!actor) return;
  if (actor->sector != this) {
    if (actor->sector) actor->sector->unlink(actor);
    const bool in_step = ordered_at == chain_changes && outside_notes.size() == ordered_actors.size();
    ++chain_changes;
    if (in_step) {
      // The newest end is the last of the oldest-first order.
      ordered_actors.push_back(actor);
      outside_notes.emplace_back();
      ordered_at = chain_changes;
    }
    actor->prev_in_sector = first_actor;
    actor->next_in_sector = nullptr;
    if (first_actor)
      first_actor->next_in_sector = actor;
    else
      last_actor = actor;
    first_actor = actor;
  }
  actor->set_sector(this);
}

void SceneSector::remove_actor(Actor* actor) {
  if (!actor) return;
  if (actor->sector) actor->sector->unlink(actor);
  actor->set_sector(nullptr);
}

void SceneSector::remove_all_actors() {
  Actor* a = first_actor;
  while (a) {
    Actor* older = a->prev_in_sector;
    a->next_in_sector = a->prev_in_sector = nullptr;
    a->set_sector(nullptr);
    a = older;
  }
  first_actor = last_actor = nullptr;
  ++chain_changes;
  ordered_actors.clear();
  outside_notes.clear();
  ordered_at = chain_changes;
}

i32 SceneSector::actor_count() const { return i32(actors_oldest_first().size()); }

const std::vector<Actor*>& SceneSector::actors_oldest_first() const {
  if (ordered_at != chain_changes) {
    ordered_actors.clear();
    for (Actor* a = last_actor; a; a = a->next_in_sector) ordered_actors.push_back(a);
    outside_notes.assign(ordered_actors.size(), OutsideNote{});
    ordered_at = chain_changes;
  }
  return ordered_actors;
}

const std::vector<SceneSector::PickSphere>& SceneSector::pick_spheres() const {
  const std::vector<Actor*>& actors = actors_oldest_first();
  if (spheres_at == TransformNode::changes && spheres_chain == chain_changes) return kept_spheres;
  // A relink may have freed a node's owner that an entry watches, and a
  // new chain puts other actors in the slots: then every sphere afresh.
  const bool whole = spheres_chain != chain_changes || spheres_relinks != TransformNode::relinks;
  const size_t n = actors.size();
  kept_spheres.resize(n);
  kept_watches.resize(n);
  static thread_local std::vector<u32> due;
  due.clear();
  for (size_t i = 0; i < n; ++i) {
    if (!whole) {
      // The counters lie scattered: those a few entries on are fetched
      // while this one is read.
      if (i + 8 < n) {
        const Actor::SphereWatch& ahead = kept_watches[i + 8];
        for (i32 k = 0; k < ahead.count; ++k) __builtin_prefetch(ahead.counter[k]);
      }
      if (kept_watches[i].still()) continue;
    }
    due.push_back(u32(i));
  }
  const size_t m = due.size();
  for (size_t k = 0; k < m; ++k) {
    // Most moved actors were tested by the frame just drawn, which kept
    // their spheres: those of the actors a few places on, and then what
    // they follow, are fetched while one is read.
    if (k + 8 < m) {
      const Actor* ahead = actors[due[k + 8]];
      __builtin_prefetch(&ahead->tested_sphere);
      __builtin_prefetch(&ahead->tested_watch.seen);
    }
    if (k + 4 < m) {
      const Actor::SphereWatch& ahead = actors[due[k + 4]]->tested_watch;
      for (i32 c = 0; c < ahead.count; ++c) __builtin_prefetch(ahead.counter[c]);
    }
    const size_t i = due[k];
    Actor* a = actors[i];
    PickSphere& e = kept_spheres[i];
    Actor::SphereWatch& watch = kept_watches[i];
    e.actor = a;
    BoundSphere s;
    if (!a->tested_sphere_still(s, watch)) {
      a->get_bounding_sphere(s, 1);
      a->watch_sphere(watch);
    }
    e.x = s.center.x, e.y = s.center.y, e.z = s.center.z, e.radius = s.radius;
    e.fresh = watch.count == 0;
  }
  // Asking a sphere can bring nodes up to date, never invalidate them; the
  // stamp is read after, so a callback that moved something is caught.
  spheres_at = TransformNode::changes;
  spheres_chain = chain_changes;
  spheres_relinks = TransformNode::relinks;
  return kept_spheres;
}

// ---------------------------------------------------------------------------
// Own lights

Light3D* SceneSector::add_light() {
  auto* l = new Light3D;
  lights.push_back(l);
  return l;
}

void SceneSector::remove_light(Light3D* light) {
  for (i32 i = 0; i < lights.size(); ++i)
    if (lights[i] == light) {
      lights.erase(i);
      delete light;
      return;
    }
}

void SceneSector::remove_all_lights() {
  for (i32 i = lights.size() - 1; i >= 0; --i) delete lights[i];
  lights.clear();
}

void SceneSector::lights_on() {
  for (Light3D* l : lights)
    if (l->is_active()) l->switch_on();
}

void SceneSector::lights_off() {
  for (i32 i = lights.size() - 1; i >= 0; --i)
    if (lights[i]->is_active()) lights[i]->switch_off();
}

// ---------------------------------------------------------------------------
// Portals and reflective meshes

void SceneSector::add_portal(ScenePortal* portal) {
  if (portal) portals.push_back(portal);
}

void SceneSector::remove_portal(ScenePortal* portal) {
  bool listed = false;
  for (i32 i = portals.size() - 1; i >= 0; --i)
    if (portals[i] == portal) portals.erase(i), listed = true;
  if (!listed) return;
  for (SceneSector* other : {portal->front, portal->back})
    if (other && other != this)
      for (i32 i = other->portals.size() - 1; i >= 0; --i)
        if (other->portals[i] == portal) other->portals.erase(i);
  delete portal;
}

void SceneSector::add_reflector(Plane* plane) { reflectors.push_back(plane); }

void SceneSector::remove_reflector(Plane* plane) {
  for (i32 i = reflectors.size() - 1; i >= 0; --i) {
    if (reflectors[i] != plane) continue;
    reflectors[i] = reflectors.back();
    reflectors.erase(reflectors.size() - 1);
    return;
  }
}

// ---------------------------------------------------------------------------
// Visibility and drawing

void SceneSector::clear_group_counts() { std::memset(group_counts, 0, sizeof group_counts); }

i32 SceneSector::actor_group(const Actor& actor) const {
  return actor.def ? sector_actor_drawing().draw_group(actor) : 1;
}

bool SceneSector::plane_visible(View3D& view) {
  if (!main_plane || !main_plane->is_renderable()) return false;
  if (main_plane->owner_kind == 10 && !scene_render_state.kind10_planes) return false;
  if (main_plane->owner_kind == 3 && !scene_render_state.kind3_planes) return false;
  if (view.reflection_mode && !main_plane->in_view_layers(view)) return false;
  if (scene_render_state.target_pass == 2 && !main_plane->flags2_bit0()) return false;
  if (sphere[3] == 0) return true;
  const BoundSphere s{Vector3(sphere[0], sphere[1], sphere[2]), sphere[3]};
  return view.test_sphere_margin(s, 0) != View3D::kOutside && !view.sphere_occluded(s, 0);
}

i32 SceneSector::fade_alpha(float d) {
  if (d < kFadeStart) return 255;
  if (!(d <= kFadeEnd)) return -1;
  return i32(255.0f - 255.0f * (d - kFadeStart) / (kFadeEnd - kFadeStart));
}

namespace {

// Draws the plane plain or faded to the alpha; false when too far.
bool apply_fade(Plane& p, i32 alpha) {
  if (alpha < 0) return false;
  if (alpha == 255) {
    p.set_flag_bit4(false);
    return true;
  }
  p.set_flag_bit4(true);
  p.set_color(ColorRGBA(255, 255, 255, u8(alpha)));
  for (i32 m = 0; m < p.material_count; ++m) p.materials[m].flags &= ~0xF00u;
  return true;
}

}  // namespace

void SceneSector::render_fading(View3D& view, i32 pass) {
  Vector3 c;
  box.center(c);
  const float dx = view.eye.x - c.x, dy = view.eye.y - c.y;
  const i32 alpha = fade_alpha(std::sqrt(dx * dx + dy * dy));
  if (second_plane && apply_fade(*second_plane, alpha)) second_plane->render(&view, pass);
  if (own_actor && sector_actor_drawing().is_drawable(*own_actor)) {
    if (!own_actor->plane || apply_fade(*own_actor->plane, alpha))
      sector_actor_drawing().render(*own_actor, view, pass);
  }
}

namespace {

// The definitions whose batches a pass opened, flushed at its end.
struct OpenBatches {
  HeapArray<ActorDef*> defs{8};
  HeapArray<u8> profile_passes{8};
  void note(const Actor& actor) {
    for (ActorDef* d : defs)
      if (d == actor.def) return;
    defs.push_back(actor.def);
    profile_passes.push_back(actor.profile_pass);
  }
  void flush_all(View3D& view, i32 pass) {
    for (i32 i = 0; i < defs.size(); ++i) {
      FramePassScope scope(FramePass(profile_passes[i]));
      sector_actor_drawing().batch_flush(defs[i], view, pass);
    }
    defs.clear();
    profile_passes.clear();
  }
};

// Draws one actor under its profile pass.
void render_profiled(SectorActorDrawing& d, Actor& a, View3D& view, i32 pass) {
  FramePassScope scope(FramePass(a.profile_pass));
  d.render(a, view, pass);
}

// A crowd's actors lie scattered over the heap and their visibility test
// waits on memory: the loops ask for the actors a few places on early, and
// for what those point at once they have come. Inlined by force: called, a
// function of prefetches alone counts as doing nothing and the call goes.
constexpr size_t kFetchAhead = 8;

[[gnu::always_inline]] inline void fetch_sector_actor(const std::vector<Actor*>& actors, size_t i) {
  if (i + kFetchAhead >= actors.size()) return;
  const Actor* ahead = actors[i + kFetchAhead];
  __builtin_prefetch(ahead);
  __builtin_prefetch(&ahead->node);
  __builtin_prefetch(&ahead->visible);
  __builtin_prefetch(&ahead->shown);
}

// The visibility test's sphere of an actor hung on another's bone (a head)
// asks its whole chain of nodes whether anything moved: the chains of the
// actors a few places on are followed one node a step, each node asked for
// a step before it is read.
class ChainFetch {
 public:
  [[gnu::always_inline]] void step(const std::vector<Actor*>& actors, size_t i) {
    fetch_sector_actor(actors, i);
    for (const TransformNode*& n : chains_) {
      if (!n) continue;
      n = n->parent;
      if (n) __builtin_prefetch(&n->parent);
    }
    if (i + kNodeAhead >= actors.size()) return;
    const Actor* a = actors[i + kNodeAhead];
    __builtin_prefetch(a->owner);
    const TransformNode* node = a->node;
    if (node) {
      __builtin_prefetch(&node->parent);
      __builtin_prefetch(&node->world);
    }
    chains_[(i + kNodeAhead) % kFetchAhead] = node;
  }

 private:
  static constexpr size_t kNodeAhead = kFetchAhead - 2;
  const TransformNode* chains_[kFetchAhead] = {};
};

}  // namespace

namespace {

bool outside_view(MeshSceneSeam& seam, View3D& view, const BoundSphere& s) {
  return seam.sphere_outside(&view, s) || seam.sphere_occluded(&view, s);
}

}  // namespace

// The opaque pass's test of the plain drawing. An actor the test rejected
// by its sphere (outside the view or hidden by an occluder) is noted with
// that sphere. At the next pass, while no test of it reached its sphere
// since (its count), its flag is still 0 and nothing its sphere follows
// moved, the test would find the same sphere and reject it again wherever
// that sphere is outside the view: it did set the flag, the fade and the
// draw order to what they still are, and the owner heard the same 0. Such
// an actor is passed over reading its note and one line of it, not its
// owner, nodes and bones.
i32 SceneSector::test_actors_noting_outside(View3D& view, Actor** list) {
  SectorActorDrawing& d = sector_actor_drawing();
  MeshSceneSeam& seam = mesh_scene_seam();
  const std::vector<Actor*>& actors = actors_oldest_first();
  const size_t count = actors.size();
  if (outside_notes.size() != count) outside_notes.assign(count, OutsideNote{});
  // A relink may have freed what a note's watch points at.
  if (notes_relinks != TransformNode::relinks) {
    for (OutsideNote& e : outside_notes) e.set = 0;
    notes_relinks = TransformNode::relinks;
  }
  i32 n = 0;
  ChainFetch fetch;
  // A test that linked or unlinked an actor here (no owner does) changed
  // the list and its notes under the walk: the rest is tested plainly,
  // the notes left alone, never past the scratch list's room.
  const u32 chain = chain_changes;
  for (size_t i = 0; i < count && i < actors.size(); ++i) {
    if (chain_changes != chain) {
      fetch.step(actors, i);
      if (d.test_visible(*actors[i], view, 1))
        list[n++] = actors[i];
      else
        actors[i]->draw_order = 0;
      continue;
    }
    // A noted actor a few places on needs its counters, another the
    // test's lines.
    const size_t ahead = i + kFetchAhead;
    if (ahead < count && outside_notes[ahead].set) {
      const Actor::SphereWatch& w = outside_notes[ahead].watch;
      for (i32 k = 0; k < w.count; ++k) __builtin_prefetch(w.counter[k]);
    } else {
      fetch.step(actors, i);
    }
    Actor* a = actors[i];
    if (OutsideNote& e = outside_notes[i]; e.set) {
      if (e.tests == a->sphere_tests && a->visible == 0 && e.watch.still() &&
          outside_view(seam, view, BoundSphere{Vector3(e.x, e.y, e.z), e.radius}))
        continue;
      e.set = 0;
    }
    const u32 tests = a->sphere_tests;
    if (d.test_visible(*a, view, 1)) {
      list[n++] = a;
      continue;
    }
    a->draw_order = 0;
    if (chain_changes != chain) continue;
    // Rejected at the sphere only when this test kept one, watched, and it
    // lies outside: the later rejections leave other state.
    const BoundSphere& s = a->tested_sphere;
    if (a->sphere_tests != tests && a->visible == 0 && a->tested_watch.count != 0 &&
        a->tested_relinks == TransformNode::relinks && outside_view(seam, view, s)) {
      OutsideNote& e = outside_notes[i];
      e.x = s.center.x, e.y = s.center.y, e.z = s.center.z, e.radius = s.radius;
      e.watch = a->tested_watch;
      e.tests = a->sphere_tests;
      e.set = 1;
    }
  }
  return n;
}

void SceneSector::render_actors_pass1(View3D& view, i32 pass, bool stamp) {
  SectorActorDrawing& d = sector_actor_drawing();
  const std::vector<Actor*>& actors = actors_oldest_first();
  Actor** list = scene->sort_scratch(i32(actors.size()));
  i32 n = 0;
  if (sector_skips_outside && pass == 1 && stamp && &d == &plain_actor_drawing && !view.shadow_view) {
    n = test_actors_noting_outside(view, list);
  } else {
    // The list follows links in place: never past the scratch list's room.
    const size_t count = actors.size();
    ChainFetch fetch;
    for (size_t i = 0; i < count && i < actors.size(); ++i) {
      fetch.step(actors, i);
      Actor* a = actors[i];
      if (d.test_visible(*a, view, pass))
        list[n++] = a;
      else if (stamp)
        a->draw_order = 0;
    }
  }
  // Every actor the translucent pass could take, in the walk's order:
  // another actor's visible flag stays 0 until the next opaque pass.
  if (pass == 1 && stamp && &d == &plain_actor_drawing) {
    shown_actors.assign(list, list + n);
    shown_view = &view;
    shown_render = scene->render_serial;
    shown_chain = chain_changes;
  }
  if (view.sector_hook) {
    view.sector_hook(pass, &view, list, n);
  } else {
    std::sort(list, list + n, [&d](Actor* a, Actor* b) {
      const i32 ga = d.sort_group(*a), gb = d.sort_group(*b);
      if (ga != gb) return ga < gb;
      return d.camera_distance(*a) < d.camera_distance(*b);
    });
  }
  OpenBatches batches;
  for (i32 i = 0; i < n; ++i) {
    Actor* a = list[i];
    if (d.draws_alone(*a) || !d.batch_add(*a, view, pass))
      render_profiled(d, *a, view, pass);
    else
      batches.note(*a);
    if (stamp) a->draw_order = scene->draw_sequence++;
  }
  batches.flush_all(view, pass);
}

void SceneSector::render_actors_pass2(View3D& view, i32 group, bool counting) {
  SectorActorDrawing& d = sector_actor_drawing();
  const std::vector<Actor*>& actors = actors_oldest_first();
  Actor** list = scene->sort_scratch(i32(actors.size()));
  i32 n = 0;
  // Those the opaque pass of this render found visible are all that can be
  // (the same order, a subset): the plain drawing's second test reads the
  // flag the first one set, and it puts every actor in group 1.
  if (translucent_asks_shown && &d == &plain_actor_drawing && shown_view == &view &&
      shown_render == scene->render_serial && shown_chain == chain_changes) {
    if (counting) group_counts[0] += u32(actors.size());
    if (group == 1)
      for (Actor* a : shown_actors)
        if (d.test_visible(*a, view, 2)) list[n++] = a;
  } else {
    const size_t count = actors.size();
    for (size_t i = 0; i < count && i < actors.size(); ++i) {
      fetch_sector_actor(actors, i);
      Actor* a = actors[i];
      const i32 g = actor_group(*a);
      // Only the three groups have counters; another group is drawn uncounted.
      if (counting && g >= 1 && g <= kGroups) ++group_counts[g - 1];
      if (g == group && d.test_visible(*a, view, 2)) list[n++] = a;
    }
  }
  if (view.sector_hook) {
    view.sector_hook(2, &view, list, n);
  } else {
    std::sort(list, list + n, [this, &d](Actor* a, Actor* b) {
      const i32 ga = actor_group(*a), gb = actor_group(*b);
      if (ga != gb) return ga < gb;
      return d.camera_distance(*a) > d.camera_distance(*b);
    });
  }
  ActorDef* open = nullptr;
  u8 open_pass = 0;
  bool any_open = false;
  OpenBatches batches;
  for (i32 i = 0; i < n; ++i) {
    Actor* a = list[i];
    if (!any_open || a->def != open) {
      if (!d.has_pass(*a, 2)) continue;
      if (any_open) {
        FramePassScope scope{FramePass(open_pass)};
        d.batch_flush(open, view, 2);
      }
      any_open = false;
      if (d.draws_alone(*a) || !d.batch_add(*a, view, 2)) {
        render_profiled(d, *a, view, 2);
      } else {
        open = a->def, open_pass = a->profile_pass, any_open = true;
        batches.note(*a);
      }
    } else if (d.draws_alone(*a) || !d.batch_add(*a, view, 2)) {
      {
        FramePassScope scope{FramePass(open_pass)};
        d.batch_flush(open, view, 2);
      }
      any_open = false;
      render_profiled(d, *a, view, 2);
    }
    a->draw_order = scene->draw_sequence++;
  }
  batches.flush_all(view, 2);
}

void SceneSector::render(View3D& view, i32 pass, i32 group, u32 selector, bool counting) {
  if (group == 0) {
    if (pass == 1 && view.reorder) return;
    const bool water = main_plane && main_plane->owner_kind == WaterSurface::kMeshKind;
    FramePassScope scope(water ? FramePass::water : FramePass::terrain);
    if (selector) {
      if (plane_visible(view)) main_plane->render_filtered(&view, pass, selector);
    } else {
      render_fading(view, pass);
    }
    return;
  }
  if (!scene) return;
  if (pass == 1 && group == 1) render_actors_pass1(view, 1, true);
  if (pass == 2) render_actors_pass2(view, group, counting);
  if (pass == 3 && group == 1) render_actors_pass1(view, 3, false);
}

Light3D* SceneSector::find_main_light(View3D& view) { return choose_main_light(lights, view, world_scene.main_light); }

void SceneSector::render_plain(View3D& view, i32 pass) {
  if (pass == 1 && view.reorder) return;
  lights_on();
  if (plane_visible(view)) main_plane->render(&view, pass);
  if (second_plane && second_plane->is_renderable()) second_plane->render(&view, pass);
  if (own_actor && sector_actor_drawing().is_drawable(*own_actor))
    sector_actor_drawing().render(*own_actor, view, pass);
  lights_off();
}
