#pragma once
// SceneSector: one piece of static geometry of a Scene (a building interior,
// a terrain tile) with what lives in it: a main mesh, an optional second
// mesh drawn faded with distance, an optional own actor, the free actors
// standing in it, its own lights, the portals that touch it and the
// reflective meshes registered with it.
//
// The actor list is doubly linked through the actors' own fields:
// next_in_sector points toward the newer end, prev_in_sector toward the
// older. New actors enter at first_actor (the newest end); drawing walks
// from last_actor, so actors draw in the order in which they entered.
//
// Sources: scene_sector.cpp (lists, lights, visibility, drawing),
// scene_sector_light.cpp (baking the own lights into vertex colours),
// scene_sector_passes.cpp (light stencil marks, the secondary draw offer).
//
// Main thread only.
#include <vector>

#include "core/heap_array.h"
#include "gfx/bound_box.h"
#include "gfx/plane_eq.h"
#include "mesh/actor.h"
#include "platform/types.h"

class Actor;
class ActorDef;
class DrawReorder;
class Light3D;
class Plane;
class Scene;
class ScenePortal;
class View3D;
struct SectorTreeNode;

// What a sector's drawing asks of an actor: its visibility and drawing, its
// definition's draw group and batch, and its sort keys. The default asks
// the actor and its definition themselves; tests install their own.
class SectorActorDrawing {
 public:
  virtual ~SectorActorDrawing() = default;
  virtual bool test_visible(Actor& actor, View3D& view, i32 pass) = 0;
  virtual void render(Actor& actor, View3D& view, i32 pass) = 0;
  // The definition's draw group (1 to 3); 1 without a definition.
  virtual i32 draw_group(const Actor& actor) = 0;
  virtual i32 sort_group(const Actor& actor) = 0;
  virtual float camera_distance(const Actor& actor) = 0;
  virtual bool draws_alone(const Actor& actor) = 0;
  // Whether the actor's mesh has something for the pass.
  virtual bool has_pass(const Actor& actor, i32 pass) = 0;
  // True when the actor joined its definition's batch.
  virtual bool batch_add(Actor& actor, View3D& view, i32 pass) = 0;
  virtual void batch_flush(ActorDef* def, View3D& view, i32 pass) = 0;
  // Whether the actor has anything to draw at all.
  virtual bool is_drawable(const Actor& actor) = 0;
};

SectorActorDrawing& sector_actor_drawing();
void install_sector_actor_drawing(SectorActorDrawing& drawing);
// 1: a sector's translucent pass asks only the actors its opaque pass of
// the same render found visible; 0: every actor again (the plain walk).
extern u8 translucent_asks_shown;
// 1: a sector's opaque pass passes over an actor it found outside a view
// while nothing its sphere follows moved, no test of it ran since and the
// kept sphere is outside this view too (the test's outcome and effects
// would be the same); 0: every actor tested (the plain walk).
extern u8 sector_skips_outside;

class SceneSector {
 public:
  static constexpr i32 kMaxClipPlanes = 6;
  static constexpr i32 kLightGrowth = 8;
  static constexpr i32 kPortalGrowth = 8;
  static constexpr i32 kReflectorGrowth = 4;
  static constexpr i32 kGroups = 3;
  // The fade of the second mesh and own actor: drawn plain below the first,
  // faded up to the second, not at all beyond.
  static constexpr float kFadeStart = 1450.0f;
  static constexpr float kFadeEnd = 3072.0f;
  // The material selector the mesh renderer reads as every material.
  static constexpr u32 kAllMaterials = 0x3000001;

  SceneSector() = default;
  ~SceneSector() { deinit(); }
  SceneSector(const SceneSector&) = delete;
  SceneSector& operator=(const SceneSector&) = delete;

  // ---- life cycle ----
  void deinit();
  // Min x, y, z, max x, y, z.
  void init(const float* bounds);
  // Bounds inclusive.
  bool area_contains(float x, float y, float z) const;
  // Takes the plane (owned) and its bounding sphere (centre, radius).
  void set_plane(Plane* plane, const float* sphere);
  void set_second_plane(Plane* plane);
  // Owned, deleted with its definition.
  void set_own_actor(Actor* actor);

  // ---- actors ----
  void add_actor(Actor* actor);
  void remove_actor(Actor* actor);
  void remove_all_actors();
  Actor* get_first_actor() const { return first_actor; }
  Actor* get_last_actor() const { return last_actor; }
  i32 actor_count() const;
  // The actors oldest first, as the drawing walks them: kept, and changed
  // in place by each link and unlink once read, so the passes of a frame
  // read an array instead of chasing the scattered chain each time (a walk
  // over it goes by index and stops at the size it began with).
  const std::vector<Actor*>& actors_oldest_first() const;
  // The world bounding sphere of each actor in actors_oldest_first order,
  // so a pick scans one array instead of fetching every actor and its
  // nodes. Kept whole while no transform anywhere changed
  // (TransformNode::changes) and the chain is the same; otherwise, while
  // the chain stands and no node was relinked, only the spheres whose
  // watch no longer reads still are asked again. An actor whose sphere no
  // counter follows (an anchor) is asked each time: `fresh`.
  struct PickSphere {
    Actor* actor;
    float x, y, z, radius;
    u32 fresh;
  };
  const std::vector<PickSphere>& pick_spheres() const;

  // ---- own lights ----
  Light3D* add_light();
  void remove_light(Light3D* light);
  void remove_all_lights();
  i32 get_light_count() const { return lights.size(); }
  // 0-based; none outside.
  Light3D* get_light(i32 i) const { return i >= 0 && i < lights.size() ? lights[i] : nullptr; }
  // The active own lights on in list order, off from the last.
  void lights_on();
  void lights_off();
  // Bakes the own lights into the mesh's vertex colours over the base
  // colour (red in the low byte).
  void light_plane(Plane* plane, u32 base_color);

  // ---- switches ----
  bool is_enabled() const { return enabled != 0; }
  void set_enabled(u8 on) { enabled = on; }
  u8 lighting_mode() const { return unlit; }
  void set_unlit(u8 on) { unlit = on; }
  // Lets the actors in the sector choose their own lights.
  u8 dynamic_lights() const { return dynamic_light_switch; }
  void set_dynamic_lights(u8 on) { dynamic_light_switch = on; }
  // Enabled and owned by a scene.
  bool is_collectable() const { return enabled && scene; }

  // ---- portals (owned) ----
  void add_portal(ScenePortal* portal);
  void remove_portal(ScenePortal* portal);
  i32 get_portal_count() const { return portals.size(); }
  ScenePortal* get_portal(i32 i) const { return i >= 0 && i < portals.size() ? portals[i] : nullptr; }

  // ---- reflective meshes (referenced) ----
  void add_reflector(Plane* plane);
  void remove_reflector(Plane* plane);
  bool has_reflectors() const { return reflectors.size() > 0; }
  i32 get_reflector_count() const { return reflectors.size(); }
  Plane* get_reflector(i32 i) const { return i >= 0 && i < reflectors.size() ? reflectors[i] : nullptr; }

  // ---- drawing ----
  u32 group_count(i32 group) const { return group >= 1 && group <= kGroups ? group_counts[group - 1] : 0; }
  void clear_group_counts();
  i32 actor_group(const Actor& actor) const;
  bool plane_visible(View3D& view);
  // Draws the sector for a pass: its meshes with group 0, its actors of the
  // group otherwise (see scene_sector.cpp).
  void render(View3D& view, i32 pass, i32 group, u32 selector, bool counting);
  // Registers the own lights and the light set with the reorder buffer and
  // queues the sector's meshes and own actor into it.
  void submit(DrawReorder& reorder, View3D& view, i32 pass);
  // The older pass-1 drawer: own lights, main and second mesh, own actor.
  void render_plain(View3D& view, i32 pass);
  // The sector's version of Scene::find_main_light, kept in the world
  // scene's record.
  Light3D* find_main_light(View3D& view);
  // The alpha of the distance fade at d units (255 plain, -1 not drawn).
  static i32 fade_alpha(float d);
  // Sets stencil bit i inside the viewport rectangle (inclusive, clipped to
  // the viewport) for the i-th active shadow-casting own light, after
  // clearing the stencil there; colour writes and fog are off meanwhile.
  void mark_light_stencil(View3D& view, i32 vx1, i32 vy1, i32 vx2, i32 vy2);
  // Offers the visible main mesh, the second mesh and the meshes of the
  // actors visible in pass 1 to the mesh renderer's secondary draw.
  void offer_secondary(View3D& view);

  // ---- fields, in order ----
  Scene* scene = nullptr;
  SectorTreeNode* tree_leaf = nullptr;
  BoundBox box;
  // The ground area the sector stands for (min x, y, z, max x, y, z), set
  // by its owner after init; init leaves it zero.
  float area[6] = {};
  Plane* main_plane = nullptr;
  float sphere[4] = {};  // radius 0: always inside the frustum
  Actor* own_actor = nullptr;
  Plane* second_plane = nullptr;
  HeapArray<ScenePortal*> portals{kPortalGrowth};
  i32 portal_visits = 0;
  u8 walk_done = 0;
  u8 walk_reached = 0;
  PlaneEq clip_planes[kMaxClipPlanes] = {};
  i32 clip_plane_count = 0;
  i32 priority = 0;
  Actor* last_actor = nullptr;   // oldest
  Actor* first_actor = nullptr;  // newest
  u32 chain_changes = 0;         // counts every link and unlink
  mutable u32 ordered_at = ~0u;  // chain_changes when ordered_actors was read
  mutable std::vector<Actor*> ordered_actors;
  // What the opaque pass learnt of each actor it found outside a view by
  // its sphere (ordered_actors' order, kept in step with the chain's links
  // so that a crowd crossing sectors keeps its notes): the sphere, what it
  // follows and the actor's count of tests then.
  struct OutsideNote {
    float x = 0, y = 0, z = 0, radius = 0;
    Actor::SphereWatch watch;
    u32 tests = 0;
    u8 set = 0;
  };
  mutable std::vector<OutsideNote> outside_notes;
  u64 notes_relinks = 0;            // TransformNode::relinks when the notes were last good
  mutable u64 spheres_at = 0;       // TransformNode::changes when pick_spheres was filled
  mutable u32 spheres_chain = ~0u;  // chain_changes then
  mutable u64 spheres_relinks = 0;  // TransformNode::relinks then
  mutable std::vector<PickSphere> kept_spheres;
  // What each kept sphere follows, apart so that a pick's scan stays short.
  mutable std::vector<Actor::SphereWatch> kept_watches;
  // The actors the opaque pass of the scene's render `shown_render` in
  // `shown_view` found visible, oldest first, with chain_changes then: the
  // translucent pass of the same render asks only these.
  std::vector<Actor*> shown_actors;
  const View3D* shown_view = nullptr;
  u32 shown_render = 0;
  u32 shown_chain = ~0u;
  HeapArray<Light3D*> lights{kLightGrowth};
  u8 unlit = 0;
  u8 enabled = 0;
  u8 dynamic_light_switch = 0;
  u32 light_set = 0;
  u32 group_counts[kGroups] = {};
  HeapArray<Plane*> reflectors{kReflectorGrowth};
  // Set to 0 by the collision world for the sector of every body's actor
  // each processed frame; the scene does not read it.
  u32 collision_word = 0;

 private:
  // The own actor with its definition.
  void delete_own_actor();
  void unlink(Actor* actor);
  void render_fading(View3D& view, i32 pass);
  void render_actors_pass1(View3D& view, i32 pass, bool stamp);
  // The opaque pass's visibility test with the outside notes; the number
  // of visible actors written to `list`, in the walk's order.
  i32 test_actors_noting_outside(View3D& view, Actor** list);
  void render_actors_pass2(View3D& view, i32 group, bool counting);
};
