#pragma once
// Scene: the container of everything a 3D view draws: the sectors of static
// geometry, the free actors, the scene lights, the sky objects, a few
// scene-wide planes, the billboards and the optional occluders. It owns its
// sectors, lights, sky objects and planes; it only references its actors and
// billboards (the billboards still listed at deinit are deleted).
//
// The sectors are indexed by a binary tree of boxes, built on demand after
// the sector list changed, which answers box queries and the view's
// visibility walk. `world_scene` holds the city or place being played;
// preview panels and contest screens own scenes of their own.
//
// Main thread only.
#include "core/heap_array.h"
#include "gfx/bound_box.h"
#include "gfx/plane_eq.h"
#include "platform/types.h"

class Actor;
class Billboard;
class DrawReorder;
class Light3D;
class Plane;
class SceneSector;
class SkyBox;
class View3D;
struct ShaderView;

// A quad that hides what lies behind it. The view fills the planes for its
// eye: the quad's own plane turned to face away from the camera, then one
// plane through the eye for each edge that can cut something off.
struct Occluder {
  static constexpr i32 kMaxPlanes = 5;

  Vector3 corners[4];  // in order around the quad, world space
  PlaneEq planes[kMaxPlanes];
  i32 plane_count;
};

// One node of the sector tree; 2n - 1 of them over n sectors.
struct SectorTreeNode {
  static constexpr u32 kFreshAxis = 3;

  SectorTreeNode* parent = nullptr;
  u32 axis = kFreshAxis;
  SectorTreeNode* left = nullptr;
  SectorTreeNode* right = nullptr;
  BoundBox box;                   // of every sector below
  Vector3 split{};                // centre of the box around the sector centres below
  SceneSector* sector = nullptr;  // leaves only
};

// A chain of billboards collected during a frame; the head's item is none.
// Deleting a link deletes the rest of its chain.
struct BillboardLink {
  Billboard* item = nullptr;
  BillboardLink* next = nullptr;
  float key = 0;  // the depth key of insert_billboard_by_depth
  ~BillboardLink() { delete next; }
};

// The directional light find_main_light chose.
struct MainLightRecord {
  i32 count = 0;
  i32 second_count = 0;
  float best = 1000000.0f;
  float second_best = 1000000.0f;
  Vector3 direction{0, 0, 0};
  u32 color[4] = {};
};

class Scene {
 public:
  static constexpr i32 kSectorGrowth = 8;
  static constexpr i32 kLightGrowth = 8;
  static constexpr i32 kOccluderGrowth = 8;
  static constexpr i32 kActorGrowth = 16;
  static constexpr i32 kSortGrowth = 128;
  static constexpr u32 kFlagStencil = 16;

  using SortHook = void (*)(Scene* scene, SceneSector** list, i32 count, const PlaneEq& camera_plane);

  Scene() = default;
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // ---- life cycle ----
  void init();
  void deinit();
  // Drops the tree, occluders, sectors, lights, sky objects, the overlay and
  // shadow planes and the actor list; bounds (min x, y, z, max x, y, z) are
  // taken when given. Billboards and the occluder display plane stay.
  void clear(const float* new_bounds);

  // ---- free actors ----
  void add_actor(Actor* actor);
  // Clears the actor's scene even when it is not listed.
  void remove_actor(Actor* actor);
  void remove_all_actors();
  i32 get_actor_count() const { return actors.size(); }
  // 1-based; none outside.
  Actor* get_actor(i32 n) const { return n >= 1 && n <= actors.size() ? actors[n - 1] : nullptr; }

  // ---- sectors ----
  SceneSector* add_sector();
  void remove_sector(SceneSector* sector);
  i32 get_sector_count() const { return sectors.size(); }
  // 1-based; none outside.
  SceneSector* get_sector(i32 n) const { return n >= 1 && n <= sectors.size() ? sectors[n - 1] : nullptr; }
  i32 get_visible_sector_count() const { return visible_sectors.size(); }
  SceneSector* get_visible_sector(i32 i) const {
    return i >= 0 && i < visible_sectors.size() ? visible_sectors[i] : nullptr;
  }
  void set_sectors_enabled(u8 on);
  void build_sector_tree();
  void free_sector_tree();
  bool has_sector_tree() const { return sector_tree != nullptr; }
  i32 sector_tree_size() const { return tree_node_count; }
  const SectorTreeNode* sector_tree_root() const { return sector_tree; }
  // The sectors whose boxes overlap the box (a point is a box of size 0);
  // none and count 0 without sectors. The list stays valid until the next
  // query.
  SceneSector** find_sectors_at(const BoundBox& box, i32* out_count);
  // The sectors whose boxes a segment from `from` to `to` crosses.
  SceneSector** segment_sectors(const Vector3& from, const Vector3& to, i32* out_count);
  // True when the segment meets the main mesh of a sector it passes; the
  // nearest hit on a material of blend mode 10 does not block.
  bool segment_blocked(const Vector3& from, const Vector3& to);
  // The enabled sectors of the tree that the view can see (frustum and
  // active occluders).
  SceneSector** collect_visible_sectors(View3D& view, i32* out_count);
  // The portal walk from the sector that holds the camera: fills the
  // visible list; none visible when the camera is in no sector.
  void walk_portals(View3D& view);

  // ---- lights ----
  Light3D* add_light();
  void remove_light(Light3D* light);
  void remove_all_lights();
  i32 get_light_count() const { return lights.size(); }
  // 0-based; none outside.
  Light3D* get_light(i32 i) const { return i >= 0 && i < lights.size() ? lights[i] : nullptr; }
  // Remember which lights are on, then switch them all off.
  void disable_lights();
  // Remember which lights are on, switch all off, then on those active.
  void enable_lights();
  // As enable_lights, but an inactive light is still switched on when the
  // level is 0 or above the configuration's detail level.
  void enable_lights_within(View3D* view, i32 level);
  // Every light off, then on again when active and remembered as on.
  void restore_lights();
  // Whether light i (0-based) was on before the last switch-off.
  bool saved_light_on(i32 i) const { return i >= 0 && i < saved_on.size() && saved_on[i] != 0; }
  void set_shadow_light(Light3D* light) { shadow_light = light; }
  Light3D* get_shadow_light() const { return shadow_light; }
  // The active directional light least aligned with the camera's forward
  // axis, kept in main_light; none without one.
  Light3D* find_main_light(View3D& view);
  // The light records the shader owners read for a view of this scene.
  void fill_shader_lights(ShaderView& out);

  // ---- sky and planes (owned) ----
  void set_sky_box(SkyBox* s);
  void set_sky_layer(SkyBox* s);
  void set_overlay_plane(Plane* p);
  void set_shadow_plane(Plane* p);
  void set_render_option(u32 word) { render_option = word; }
  u32 get_render_option() const { return render_option; }

  // ---- billboards (referenced) ----
  // The 1-based number of b, appended when new.
  i32 add_billboard(Billboard* b);
  void remove_billboard(Billboard* b);
  void delete_all_billboards();
  i32 get_billboard_count() const { return billboards.size(); }
  Billboard* get_billboard(i32 i) const { return i >= 0 && i < billboards.size() ? billboards[i] : nullptr; }
  // Into the frame's chain, ordered from the largest key down (after equal
  // keys).
  void insert_billboard_by_depth(Billboard* b, float key);

  // ---- flags and readiness ----
  bool is_ready() const { return true; }
  u32 get_flags() const { return flags; }
  bool stencil_enabled() const { return (flags & kFlagStencil) != 0; }
  void set_stencil_enabled(bool on) { flags = on ? flags | kFlagStencil : flags & ~kFlagStencil; }

  // ---- occluders ----
  // A zeroed record appended; its 0-based index.
  i32 add_occluder();
  // Record i (0-based), null outside the list.
  Occluder* get_occluder(i32 i);
  // The active occluders, which face the current view; they occupy the
  // front of the list.
  i32 get_occluder_count() const { return active_occluders; }
  i32 get_occluder_total() const { return occluder_count; }
  // Closes the gap; an active one lowers the active count. Nothing outside
  // the list.
  void remove_occluder(i32 i);
  void set_show_occluders(u32 on) { show_occluders = on; }
  void set_occlusion_enabled(u32 on) { occlusion_enabled = on; }

  // ---- drawing a frame (scene_render.cpp) ----
  // Between the view's begin and end of the device scene.
  void render(View3D* view);
  // The billboards other than the sky's (kind 2), and the frame's chain.
  void render_billboard(View3D* view);
  // Fills and flushes the view's reorder buffer, then draws the sectors'
  // pass-1 actors.
  static void visibility_pass(Scene* scene, DrawReorder* reorder, View3D* view);
  // Fills the visible list: the portal walk, or the sector tree against the
  // view; then sorts it.
  void update_visibility(View3D* view);
  // False while a render target draws its second pass.
  bool wants_visibility(View3D* view) const;
  void update_occluders(View3D* view);
  void reset_active_occluders() { active_occluders = 0; }
  void render_sky(View3D* view);
  // The sky and its billboards; late, against the far depth alone.
  void render_whole_sky(View3D* view);
  void render_sky_at_far_depth(View3D* view);
  void render_sky_object(View3D* view, SkyBox* object);
  void render_sky_billboards(View3D* view);
  void render_sectors(View3D* view, i32 pass);
  void render_sector_pass(View3D* view, i32 pass, i32 group, i32 mode);
  void render_sector(SceneSector& s, View3D* view, i32 pass, i32 group, i32 mode);
  void clear_sector_pass_counts();
  // Higher priority first; at equal priority the box nearer along the
  // camera plane's normal first. -1, 0 or 1.
  static i32 compare_sectors(const SceneSector* a, const SceneSector* b, const PlaneEq& camera_plane);

  // The shared scratch list of the sectors' actor sorting; `n` entries fit.
  Actor** sort_scratch(i32 n);

  // ---- fields ----
  float bounds[6] = {};  // minimum x, y, z, then maximum x, y, z
  SkyBox* sky_box = nullptr;
  SkyBox* sky_layer = nullptr;
  u32 render_option = 0;
  HeapArray<SceneSector*> sectors{kSectorGrowth};
  SectorTreeNode* sector_tree = nullptr;  // 2n - 1 nodes, none while invalid
  i32 tree_node_count = 0;
  HeapArray<SceneSector*> visible_sectors{kSectorGrowth};
  SortHook sort_hook = nullptr;
  HeapArray<Light3D*> lights{kLightGrowth};
  // One byte per light, growing with the list.
  HeapArray<u8> saved_on{kLightGrowth};
  Occluder* occluders = nullptr;
  i32 occluder_count = 0;
  i32 occluder_capacity = 0;
  i32 active_occluders = 0;
  u32 show_occluders = 0;
  u32 occlusion_enabled = 1;
  u8 lighting_mode = 0;
  Plane* overlay_plane = nullptr;
  Plane* shadow_plane = nullptr;
  HeapArray<Actor*> actors{kActorGrowth};
  Plane* occluder_plane = nullptr;
  MainLightRecord main_light;
  Light3D* shadow_light = nullptr;
  u32 flags = 0;
  BillboardLink* billboard_chain = nullptr;
  HeapArray<Billboard*> billboards{1};
  HeapArray<SceneSector*> sector_results{kSectorGrowth};
  HeapArray<Actor*> sort_buffer{kSortGrowth};
  u16 draw_sequence = 0;
  // Counts the main renders, so a sector knows which render its record of
  // visible actors came from.
  u32 render_serial = 0;

 private:
  HeapArray<SectorTreeNode*> walk_stack{64};
  void save_light_flags();
  // The shown occluders as quads of occluder_plane.
  void rebuild_occluder_plane();
  void delete_plane(Plane*& slot, Plane* replacement);
  void delete_sky(SkyBox*& slot, SkyBox* replacement);
};

// The active directional light of the list least aligned with the view's
// forward axis (floored dot product), written into the record.
Light3D* choose_main_light(const HeapArray<Light3D*>& list, View3D& view, MainLightRecord& record);

// The scene of the city or place being played.
extern Scene world_scene;
