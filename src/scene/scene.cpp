/*
 * Keeps the contents of a 3D scene and finds the sectors that a box, a segment or a view touches.
 * The searches share a binary tree of sector boxes, built when first needed and dropped when a
 * sector is added or removed. They also share one result buffer, so a returned list holds until
 * the next search. Lights are switched in a save, change and restore sequence that relies on
 * saved_on running parallel to lights. Sectors, lights, billboards, skies and planes are deleted
 * by the scene, while actors are merely detached.
 */
#include "scene/scene.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "core/game_config.h"
#include "core/mem.h"
#include "gfx/matrix4.h"
#include "gfx/shader_scene.h"
#include "mesh/actor.h"
#include "mesh/plane.h"
#include "scene/billboard.h"
#include "scene/light3d.h"
#include "scene/scene_sector.h"
#include "scene/sky_box.h"
#include "scene/view3d.h"

Scene world_scene;

Scene::~Scene() { deinit(); }

// ---------------------------------------------------------------------------
// Life cycle

void Scene::init() {
  // Lets init be called on a scene already in use. The chain then starts with an empty head link,
  // and insertion goes after it.
  deinit();
  flags = 0;
  billboard_chain = new BillboardLink;
}

void Scene::deinit() {
  // Runs while the lists still exist, since it walks them to delete or detach their contents. The
  // null argument leaves the bounds as they are.
  clear(nullptr);
  delete billboard_chain;
  billboard_chain = nullptr;
  if (occluders) MEM_DEL(occluders);
  occluders = nullptr;
  occluder_count = occluder_capacity = active_occluders = 0;
  sort_buffer.release();
  visible_sectors.release();
  sectors.release();
  lights.release();
  saved_on.release();
  actors.release();
  delete occluder_plane;
  occluder_plane = nullptr;
  show_occluders = 0;
  occlusion_enabled = 1;
  delete_all_billboards();
  sector_results.release();
  shadow_light = nullptr;
}

void Scene::clear(const float* new_bounds) {
  // First, because freeing the tree writes to every sector's tree_leaf and the sectors are deleted
  // further down.
  free_sector_tree();
  for (i32 i = occluder_count - 1; i >= 0; --i) remove_occluder(i);
  for (i32 i = sectors.size() - 1; i >= 0; --i) {
    SceneSector* s = sectors[i];
    // Taken off the list before the delete, so the list never holds a pointer to a destroyed
    // sector.
    sectors.erase(i);
    delete s;
  }
  visible_sectors.clear();
  remove_all_lights();
  delete_sky(sky_box, nullptr);
  delete_sky(sky_layer, nullptr);
  if (new_bounds) std::memcpy(bounds, new_bounds, sizeof bounds);
  delete_plane(overlay_plane, nullptr);
  remove_all_actors();
  delete_plane(shadow_plane, nullptr);
}

// ---------------------------------------------------------------------------
// Free actors

void Scene::add_actor(Actor* actor) {
  if (!actor) return;
  // An actor already listed is not added twice, so removing one entry is enough later.
  for (Actor* a : actors)
    if (a == actor) return;
  actors.push_back(actor);
  actor->set_scene(this);
}

void Scene::remove_actor(Actor* actor) {
  if (!actor) return;
  actor->set_scene(nullptr);
  for (i32 i = 0; i < actors.size(); ++i)
    if (actors[i] == actor) {
      actors.erase(i);
      return;
    }
}

// The actors themselves live on; they just lose their link to this scene.
void Scene::remove_all_actors() {
  for (i32 i = actors.size() - 1; i >= 0; --i) actors[i]->set_scene(nullptr);
  actors.clear();
}

// ---------------------------------------------------------------------------
// Sectors and the sector tree

SceneSector* Scene::add_sector() {
  auto* s = new SceneSector;
  s->scene = this;
  sectors.push_back(s);
  // The query results always fit every sector.
  sector_results.reserve(sectors.capacity());
  // The old tree lacks the new sector. It is dropped here and built again by the next search, so
  // adding many sectors in a row costs one build.
  free_sector_tree();
  return s;
}

void Scene::remove_sector(SceneSector* sector) {
  for (i32 i = 0; i < sectors.size(); ++i) {
    if (sectors[i] != sector) continue;
    // Freed while the sector is still listed, so that its tree_leaf is cleared as well and no node
    // keeps pointing to it.
    free_sector_tree();
    for (i32 v = visible_sectors.size() - 1; v >= 0; --v)
      if (visible_sectors[v] == sector) visible_sectors.erase(v);
    sectors.erase(i);
    delete sector;
    return;
  }
}

void Scene::set_sectors_enabled(u8 on) {
  for (SceneSector* s : sectors) s->set_enabled(on);
}

namespace {

struct TreeBuilder {
  SectorTreeNode* nodes;
  i32 used = 0;

  static Vector3 centre_of(const SceneSector* s) {
    Vector3 c;
    s->box.center(c);
    return c;
  }

  SectorTreeNode* build(SceneSector** list, i32 first, i32 last, SectorTreeNode* parent) {
    // Nodes come from one array sized in advance, parents before children, so the root is the
    // first element.
    SectorTreeNode* node = &nodes[used++];
    node->parent = parent;
    BoundBox centres;
    for (i32 i = first; i < last; ++i) {
      node->box.merge(list[i]->box);
      centres.add_point(centre_of(list[i]));
    }
    // The split lies midway between the outermost sector centres; the boxes' own sizes do not
    // affect it.
    centres.center(node->split);
    const Vector3 extent = centres.max - centres.min;
    // The axis along which the centres spread furthest; on a tie x goes before y and y before z.
    node->axis = extent.x >= extent.y && extent.x >= extent.z ? 0 : extent.y >= extent.z ? 1 : 2;
    if (last - first == 1) {
      node->sector = list[first];
      list[first]->tree_leaf = node;
      return node;
    }
    i32 mid;
    // No plane can separate coinciding centres, so the range is simply cut in half.
    if (extent.x == 0 && extent.y == 0 && extent.z == 0) {
      mid = (first + last) / 2;
    } else {
      // Sectors at or above the split go to the end.
      const float split = (&node->split.x)[node->axis];
      i32 end = last;
      // After a swap i stays put, because the sector brought in from the end is untested. Centres
      // 0, 10, 4 with a split at 5 become 0, 4, 10, and mid is 2.
      for (i32 i = first; i < end;) {
        const Vector3 c = centre_of(list[i]);
        if ((&c.x)[node->axis] >= split)
          std::swap(list[i], list[--end]);
        else
          ++i;
      }
      mid = end;
      // A split that rounds onto the smallest centre (or a centre that is not
      // a number) leaves one side empty; halve the range instead.
      if (mid == first || mid == last) mid = (first + last) / 2;
    }
    // Here mid lies strictly between first and last, so both halves are smaller and non-empty and
    // the recursion ends at single sectors.
    node->left = build(list, first, mid, node);
    node->right = build(list, mid, last, node);
    return node;
  }
};

}  // namespace

void Scene::build_sector_tree() {
  if (sector_tree || sectors.size() == 0) return;
  const i32 n = sectors.size();
  // Building reorders its list, so it works on a copy and the scene's own sector order is kept.
  HeapArray<SceneSector*> order(n);
  order.resize(n);
  std::memcpy(order.data(), sectors.data(), size_t(n) * sizeof(SceneSector*));
  // Each inner node has two children, so n leaves need n - 1 inner nodes: 5 sectors take 9 nodes.
  tree_node_count = 2 * n - 1;
  sector_tree = new SectorTreeNode[size_t(tree_node_count)];
  TreeBuilder b{sector_tree};
  b.build(order.data(), 0, n, nullptr);
}

void Scene::free_sector_tree() {
  if (!sector_tree) return;
  for (SceneSector* s : sectors) s->tree_leaf = nullptr;
  delete[] sector_tree;
  sector_tree = nullptr;
  tree_node_count = 0;
}

namespace {

// Adds the leaves below `node` that `accept` lets through; a refused node
// ends its branch. An explicit stack keeps deep trees off the call stack.
template <class Accept>
void walk_tree(SectorTreeNode* root, HeapArray<SectorTreeNode*>& stack, HeapArray<SceneSector*>& out, Accept accept) {
  out.clear();
  stack.clear();
  if (root) stack.push_back(root);
  while (stack.size() > 0) {
    SectorTreeNode* node = stack.back();
    stack.erase(stack.size() - 1);
    // A node's box encloses the boxes of its children, so a refusal here spares testing the whole
    // branch.
    if (!accept(*node)) continue;
    if (node->sector) out.push_back(node->sector);
    // Right first so that the left branch comes out first.
    if (node->right) stack.push_back(node->right);
    if (node->left) stack.push_back(node->left);
  }
}

}  // namespace

// Without sectors the result is null; with sectors but no match it may be non-null, so callers
// should go by the count. out_count may be null.
SceneSector** Scene::find_sectors_at(const BoundBox& query, i32* out_count) {
  if (out_count) *out_count = 0;
  if (sectors.size() == 0) return nullptr;
  build_sector_tree();
  walk_tree(sector_tree, walk_stack, sector_results, [&](const SectorTreeNode& n) { return n.box.intersects(query); });
  if (out_count) *out_count = sector_results.size();
  return sector_results.data();
}

SceneSector** Scene::segment_sectors(const Vector3& from, const Vector3& to, i32* out_count) {
  if (out_count) *out_count = 0;
  if (sectors.size() == 0) return nullptr;
  build_sector_tree();
  walk_tree(sector_tree, walk_stack, sector_results, [&](const SectorTreeNode& n) {
    // Slab test of the segment against the node's box.
    float t0 = 0, t1 = 1;
    // Narrows the part of the segment, from 0 to 1, that lies between the box's faces on each
    // axis. From x = 0 to 10, a box from 4 to 6 leaves 0.4 to 0.6; once the range is empty the box
    // is missed.
    for (i32 a = 0; a < 3; ++a) {
      const float p = (&from.x)[a], d = (&to.x)[a] - p;
      const float lo = (&n.box.min.x)[a], hi = (&n.box.max.x)[a];
      // A segment parallel to these faces would divide by zero. It passes when it lies between
      // them and puts no limit on the range.
      if (d == 0) {
        if (p < lo || p > hi) return false;
        continue;
      }
      float ta = (lo - p) / d, tb = (hi - p) / d;
      // A segment running towards lower values meets the upper face first.
      if (ta > tb) std::swap(ta, tb);
      if (ta > t0) t0 = ta;
      if (tb < t1) t1 = tb;
      if (t0 > t1) return false;
    }
    return true;
  });
  if (out_count) *out_count = sector_results.size();
  return sector_results.data();
}

// The tree gives candidates by box alone; a sector blocks when the segment hits a triangle of its
// main plane.
bool Scene::segment_blocked(const Vector3& from, const Vector3& to) {
  constexpr u32 kSeeThroughBlend = 10;
  i32 count = 0;
  SceneSector** found = segment_sectors(from, to, &count);
  const float segment[6] = {from.x, from.y, from.z, to.x, to.y, to.z};
  for (i32 i = 0; i < count; ++i) {
    const Plane* p = found[i]->main_plane;
    if (!p) continue;
    float t = 0;
    const i32 hit = p->intersect_ray(&t, segment, true);
    if (hit == 0) continue;
    // With shared geometry the table of material numbers belongs to the source plane, while the
    // materials are still this plane's own.
    const Plane& g = p->shares_geometry && p->geometry_source ? *p->geometry_source : *p;
    // hit is a 1-based triangle number, with 0 for a miss. Without a table, material 0 applies.
    const u16 m = g.triangle_materials ? g.triangle_materials[hit - 1] : 0;
    if (m < p->material_count && p->materials[m].effect == kSeeThroughBlend) continue;
    return true;
  }
  return false;
}

SceneSector** Scene::collect_visible_sectors(View3D& view, i32* out_count) {
  if (out_count) *out_count = 0;
  if (sectors.size() == 0) return nullptr;
  build_sector_tree();
  // Filtered in place: a steady frame allocates nothing.
  walk_tree(sector_tree, walk_stack, sector_results, [&](const SectorTreeNode& n) {
    return view.test_box(n.box) != View3D::kOutside && !view.box_occluded(n.box);
  });
  i32 kept = 0;
  // Overwriting in place works because kept cannot run ahead of the entry being read.
  for (SceneSector* s : sector_results)
    if (s->is_collectable()) sector_results[kept++] = s;
  sector_results.resize(kept);
  if (out_count) *out_count = sector_results.size();
  return sector_results.data();
}

// ---------------------------------------------------------------------------
// Lights

Light3D* Scene::add_light() {
  auto* l = new Light3D;
  lights.push_back(l);
  // Entry i of saved_on belongs to light i, so both lists change length together.
  saved_on.resize(lights.size());
  return l;
}

void Scene::remove_light(Light3D* light) {
  for (i32 i = 0; i < lights.size(); ++i) {
    if (lights[i] != light) continue;
    // Cleared before the delete, or shadow_light would point to a destroyed light.
    if (shadow_light == light) shadow_light = nullptr;
    lights.erase(i);
    saved_on.erase(i);
    delete light;
    return;
  }
}

void Scene::remove_all_lights() {
  for (i32 i = lights.size() - 1; i >= 0; --i) delete lights[i];
  lights.clear();
  saved_on.clear();
  shadow_light = nullptr;
}

void Scene::save_light_flags() {
  saved_on.resize(lights.size());
  for (i32 i = 0; i < lights.size(); ++i) saved_on[i] = lights[i]->on_device;
}

void Scene::disable_lights() {
  // Saving comes first, as switching off changes the flags being saved. A second disable or enable
  // before restore_lights replaces the saved state.
  save_light_flags();
  for (Light3D* l : lights) l->switch_off();
}

void Scene::enable_lights() {
  save_light_flags();
  // Everything goes off first, so a light that has become inactive does not stay on the device.
  for (Light3D* l : lights) l->switch_off();
  for (Light3D* l : lights)
    if (l->is_active()) l->switch_on();
}

void Scene::enable_lights_within(View3D*, i32 level) {
  save_light_flags();
  for (Light3D* l : lights) l->switch_off();
  // The same detail word the lights test their shadow level against.
  const bool all = level == 0 || i64(level) > i64(game_config.lod_near);
  for (Light3D* l : lights)
    if (l->is_active() || all) l->switch_on();
}

void Scene::restore_lights() {
  for (i32 i = 0; i < lights.size(); ++i) {
    Light3D* l = lights[i];
    l->switch_off();
    // A light comes back when it was on at the last save and is still active now.
    if (l->is_active() && saved_light_on(i)) l->switch_on();
  }
}

Light3D* choose_main_light(const HeapArray<Light3D*>& list, View3D& view, MainLightRecord& record) {
  record = MainLightRecord{};
  Vector3 forward;
  matrix_get_z_axis(forward, view.get_camera_world_matrix());
  Light3D* best = nullptr;
  for (Light3D* l : list) {
    if (l->type != Light3D::kDirectional || !l->is_active()) continue;
    l->update();
    const D3DVECTOR& d = l->d3d_light.Direction;
    // For unit vectors floor leaves just -1, 0 or 1, so -0.3 and -0.9 both count as -1. As a later
    // light must be strictly lower to win, the first in the list keeps the place.
    const float dot = std::floor(d.x * forward.x + d.y * forward.y + d.z * forward.z);
    ++record.count;
    if (!(dot < record.best)) continue;
    if (best && record.second_count < 2) ++record.second_count;
    // The displaced best moves down before it is overwritten on the next line.
    record.second_best = record.best;
    record.best = dot;
    record.direction = Vector3(d.x, d.y, d.z);
    const ColorRGBA c = l->color;
    record.color[0] = c.r, record.color[1] = c.g, record.color[2] = c.b, record.color[3] = c.a;
    best = l;
  }
  return best;
}

Light3D* Scene::find_main_light(View3D& view) { return choose_main_light(lights, view, main_light); }

void Scene::fill_shader_lights(ShaderView& out) {
  out.lights.clear();
  out.lights.reserve(size_t(lights.size()));
  for (Light3D* l : lights) {
    // Brings the device record up to date before it is copied. Inactive lights are copied too, so
    // the output keeps the order of lights.
    l->update();
    ShaderLight s;
    s.record = l->d3d_light;
    s.casts_shadow = l->casts_shadow();
    s.skip_shadow = l->skips_shadow_map();
    s.renders_shadow = l->shadow_map_ready != 0;
    s.shadow_view = l->shadow_view_matrix;
    s.shadow_projection = l->shadow_projection_matrix;
    s.shadow_map_width = l->shadow_map_width();
    out.lights.push_back(s);
  }
  // The game uses no dot-product light.
  out.has_dot3_light = false;
}

// ---------------------------------------------------------------------------
// Sky objects and planes

void Scene::delete_sky(SkyBox*& slot, SkyBox* replacement) {
  // Setting the object already in the slot must not delete it. Otherwise the slot owns what it is
  // given and deletes what it held.
  if (slot != replacement) delete slot;
  slot = replacement;
}

void Scene::delete_plane(Plane*& slot, Plane* replacement) {
  if (slot != replacement) delete slot;
  slot = replacement;
}

void Scene::set_sky_box(SkyBox* s) { delete_sky(sky_box, s); }
void Scene::set_sky_layer(SkyBox* s) { delete_sky(sky_layer, s); }
void Scene::set_overlay_plane(Plane* p) { delete_plane(overlay_plane, p); }
void Scene::set_shadow_plane(Plane* p) { delete_plane(shadow_plane, p); }

// ---------------------------------------------------------------------------
// Billboards

i32 Scene::add_billboard(Billboard* b) {
  // The result is a 1-based position, also for a billboard already listed. Removing an earlier one
  // shifts it.
  for (i32 i = 0; i < billboards.size(); ++i)
    if (billboards[i] == b) return i + 1;
  billboards.push_back(b);
  return billboards.size();
}

// Takes the billboard off the list without deleting it, unlike delete_all_billboards.
void Scene::remove_billboard(Billboard* b) {
  for (i32 i = 0; i < billboards.size(); ++i)
    if (billboards[i] == b) {
      billboards.erase(i);
      return;
    }
}

void Scene::delete_all_billboards() {
  // Detached first, so a destructor that asks the scene finds it unlisted.
  while (billboards.size() > 0) {
    Billboard* b = billboards.back();
    billboards.erase(billboards.size() - 1);
    delete b;
  }
  billboards.release();
}

void Scene::insert_billboard_by_depth(Billboard* b, float key) {
  if (!billboard_chain) billboard_chain = new BillboardLink;
  // The chain runs from the highest key to the lowest, and equal keys keep their order of
  // insertion. Into 9, 5 a 7 goes between the two and another 5 goes last; the head link spares a
  // special case for the front.
  BillboardLink* at = billboard_chain;
  while (at->next && at->next->key >= key) at = at->next;
  auto* link = new BillboardLink;
  link->item = b;
  link->key = key;
  link->next = at->next;
  at->next = link;
}

// ---------------------------------------------------------------------------
// Occluders and the sort scratch list

i32 Scene::add_occluder() {
  if (occluder_count == occluder_capacity) {
    occluder_capacity += kOccluderGrowth;
    // The array may move when it grows, so pointers from get_occluder should not be kept across
    // this call.
    occluders = static_cast<Occluder*>(MEM_RESIZE(occluders, u32(occluder_capacity * sizeof(Occluder))));
  }
  std::memset(&occluders[occluder_count], 0, sizeof(Occluder));
  return occluder_count++;
}

Occluder* Scene::get_occluder(i32 i) { return i >= 0 && i < occluder_count ? &occluders[i] : nullptr; }

void Scene::remove_occluder(i32 i) {
  if (i < 0 || i >= occluder_count) return;
  // Later occluders slide down by one, so indices above i change.
  std::memmove(&occluders[i], &occluders[i + 1], size_t(occluder_count - i - 1) * sizeof(Occluder));
  --occluder_count;
  // The active occluders fill the front of the array. With 3 active of 5, removing index 1 leaves
  // 2 active, while removing index 4 leaves 3.
  if (i < active_occluders) --active_occluders;
}

// The buffer is reused, so the pointer holds until the next call and the caller must fill the n
// entries itself.
Actor** Scene::sort_scratch(i32 n) {
  sort_buffer.resize(n);
  return sort_buffer.data();
}
