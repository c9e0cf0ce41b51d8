// Actor visibility and drawing: the culling order of the full test, the
// distance fade (once per new clock value, so several views fade an actor
// once), the cached choice of eight lights per actor, and the drawing of
// one plane or of a multi-part actor's materials grouped by equal state.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/game_config.h"
#include "core/mem.h"
#include "gfx/seams/gfx_shell_seam.h"
#include "mesh/actor.h"
#include "mesh/actor_switches.h"
#include "mesh/plane.h"
#include "mesh/plane_material.h"
#include "mesh/seams/mesh_scene_seam.h"

// Zero makes is_drawable refuse every actor, whatever its own state.
u8 actor_drawing = 1;

namespace {

constexpr u8 kAlphaSwitch = Plane::kFlags2SecondPass;

// Horizontal distance from the camera target, less the radius.
float ground_reach(const BoundSphere& s, const MeshCamera& c) {
  // Height is ignored. An offset of 30 and 40 with radius 10 gives 40, and the result is negative
  // when the target lies inside the circle.
  const float dx = s.center.x - c.x, dy = s.center.y - c.y;
  return std::sqrt(dx * dx + dy * dy) - s.radius;
}

}  // namespace

bool alpha_capable_material(const PlaneMaterial& m) {
  if (!(m.mat_flags & PlaneMaterial::kMatFlagPass3)) return false;
  const u32 s = m.shade_mode;
  // These four shade modes qualify only with the light map flag as well; other modes need just the
  // pass 3 flag.
  if (s == 12 || s == 13 || s == 17 || s == 18) return (m.mat_flags & PlaneMaterial::kMatFlagLightMap) != 0;
  return true;
}

bool Actor::is_drawable() const {
  if (!actor_drawing || !shown) return false;
  if (owner && !owner->may_draw()) return false;
  if (!multi_part) return plane && plane->is_renderable();
  // One renderable part is enough, and empty part slots are skipped.
  for (const Plane* p : part_planes)
    if (p && p->is_renderable()) return true;
  return false;
}

// Only mode 1 runs the full test and refreshes visible; the other modes answer from the stored
// result, so mode 1 must have run for this view first. Mode 3 also demands the alpha bit on the
// plane, or on at least one part, when the render target mode is 2.
i32 Actor::test_visible(View3D* view, i32 mode) {
  if (mode == 3) {
    if (mesh_scene_seam().render_target_mode() != 2) return visible;
    if (!multi_part) return plane && (plane->flags2 & kAlphaSwitch) ? visible : 0;
    for (const Plane* p : part_planes)
      if (p && (p->flags2 & kAlphaSwitch)) return visible;
    return 0;
  }
  if (mode != 1) return visible;

  MeshSceneSeam& scene = mesh_scene_seam();
  MeshViewData data;
  scene.view_data(view, data);
  // The owner may alter the returned answer, but visible keeps the value from before the filter.
  auto report = [&](i32 v) { return owner ? owner->filter_visibility(v) : v; };
  // With fade_state at 0 the next fade test sets alpha straight to 255 or 0 instead of ramping. A
  // shadow view must not cause that for the normal views.
  auto reset_fade = [&] {
    if (!data.shadow_view) fade_state = 0;
  };

  // Cleared up front so that each early return below leaves the stored answer at 0.
  visible = 0;
  if (!shown) {
    reset_fade();
    return report(0);
  }
  const Plane* layered = multi_part ? (part_planes[0] ? part_planes[0] : first_plane()) : plane;
  if (!layered) return report(0);  // an empty model
  // One layer reaching its threshold is enough, and a threshold of 0 does not take part. If both
  // are 0, nothing passes while the filter is on.
  if (data.layer_filter) {
    bool in = false;
    for (i32 i = 0; i < 2; ++i)
      if (data.layer_thresholds[i] != 0 && i64(layered->view_layers[i]) >= i64(data.layer_thresholds[i])) in = true;
    if (!in) return report(0);
  }
  if (owner && !owner->pre_test(view, 1)) return report(0);

  BoundSphere sphere;
  get_bounding_sphere(sphere, 1);
  keep_tested_sphere(sphere);
  if (scene.sphere_outside(view, sphere) || scene.sphere_occluded(view, sphere)) {
    reset_fade();
    return report(0);
  }
  if (data.shadow_view) {
    // The shadow exits in this block return 0 directly, without passing through the owner's
    // filter.
    if (data.shadow_distance < 1 || shadow_level < 1) return 0;
    const float dx = sphere.center.x - data.camera.x, dy = sphere.center.y - data.camera.y;
    const float limit = float(data.shadow_distance);
    if (dx * dx + dy * dy - sphere.radius * sphere.radius >= limit * limit) return 0;
    if (shadow_level == 0 || u32(shadow_level) > game_config.quality_level) return 0;
  }
  float fade_distance = 0;
  const bool fades = owner && owner->fade_distance(view, &fade_distance);
  // An owner's fade distance replaces the view's depth limit. The negated comparison also rejects
  // a depth that is not a number.
  if (!fades && data.depth_limit_on && !(scene.point_depth(view, sphere.center) - sphere.radius < data.depth_limit))
    return report(0);
  if (!is_drawable()) {
    reset_fade();
    return report(0);
  }
  view_depth = scene.point_depth(view, sphere.center);

  if (fades) {
    const u32 now = gfx_shell_seam().last_ms();
    const float dx = data.camera.x - sphere.center.x, dy = data.camera.y - sphere.center.y,
                dz = data.camera.z - sphere.center.z;
    // Distance to the near side of the sphere, lengthened by the zoom: 100 away, zoom 5 and radius
    // 10 give 95.
    const float e = std::sqrt(dx * dx + dy * dy + dz * dz) + data.zoom - sphere.radius;
    if (e <= fade_distance) {
      // Refilled on every test within range. Beyond it, ten more tests pass with alpha untouched
      // before the fade-out begins, which stops flicker at the edge.
      fade_grace = 10;
      // The stamp allows one alpha step per clock value, however many views test the actor in that
      // time.
      if (!data.shadow_view && fade_stamp != now) {
        fade_stamp = now;
        if (fade_state == 0) {
          fade_state = 1;
          set_alpha_factor(255, 2);
        } else if (alpha_factor[0] != 255) {
          // Steps of 15 take 17 clock values from 0 to 255; the min keeps a value such as 250 from
          // wrapping in the u8.
          set_alpha_factor(u8(std::min(255, alpha_factor[0] + 15)), 2);
        }
      }
    } else if (fade_grace > 0) {
      --fade_grace;
    } else {
      if (data.shadow_view) return report(0);
      if (fade_stamp != now) {
        fade_stamp = now;
        if (fade_state == 0) {
          fade_state = 1;
          // An actor first met beyond its distance starts fully faded, so it does not show up and
          // then vanish.
          set_alpha_factor(0, 2);
        } else if (alpha_factor[0] != 0) {
          set_alpha_factor(u8(std::max(0, alpha_factor[0] - 15)), 2);
        }
      }
      // Until alpha reaches 0 the actor still counts as visible, so the fade-out can be seen.
      if (alpha_factor[0] == 0) return report(0);
    }
  }
  visible = 1;
  return report(1);
}

void Actor::set_plane_shadow(View3D* view, Plane* p) {
  if (!p) return;
  MeshViewData data;
  mesh_scene_seam().view_data(view, data);
  if (data.shadow_distance < 1) {
    p->detail_min_a = p->detail_min_b = 0;
    return;
  }
  BoundSphere sphere;
  get_bounding_sphere(sphere, 1);
  // Uses the distance to the edge of the sphere: an actor 55 away with radius 10 is near for a
  // shadow distance of 50.
  const bool near = ground_reach(sphere, data.camera) < float(data.shadow_distance);
  p->detail_min_a = near ? shadow_level : 0;
  p->detail_min_b = near ? i8(second_shadow_level) : 0;
}

void Actor::render(View3D* view, i32 pass) {
  if (pass == 2 && !multi_part && plane && plane->opaque_state == 1) return;
  // 10 is the value test_visible sets within the fade distance, so persons in their grace tests or
  // fading out are not counted.
  if (pass == 1 && owner_type() == kPersonOwner && fade_grace == 10) mesh_scene_seam().count_person_drawn(view);
  if (fade_in_rate != 0) update_fade_in(view);
  Plane** list = nullptr;
  i32 count = 0;
  TransformNode* node_slot = nullptr;
  prepare_draw(view, pass, &list, &count, &node_slot);
  // The hook can change the entries of the list and the count, but not which list is used. That is
  // why the count and the first plane are tested again afterwards.
  if (on_draw) on_draw(this, view, pass, list, &count, &node_slot);
  if (owner) owner->drawn();
  // Runs before the planes are drawn, so that the sector's lights are already switched for this
  // actor.
  choose_lights();
  if (!list || count <= 0) return;
  if (!multi_part) {
    Plane* p = list[0];
    if (!p || (pass == 2 && p->opaque_state == 1)) return;
    set_plane_shadow(view, p);
    p->render(view, pass, i32(effect_id), nullptr);
  } else {
    render_parts(view, pass, list, count);
  }
}

void Actor::queue(MeshQueue& queue, View3D* view, i32 pass) {
  if (pass == 2 && !multi_part && plane && plane->opaque_state == 1) return;
  Plane** list = nullptr;
  i32 count = 0;
  TransformNode* node_slot = nullptr;
  prepare_draw(view, pass, &list, &count, &node_slot);
  if (on_draw) on_draw(this, view, pass, list, &count, &node_slot);
  for (i32 i = 0; list && i < count; ++i)
    if (list[i]) list[i]->queue(queue, view, pass);
}

// Collects the materials that belong to this pass, then draws each undrawn one followed by all
// later ones of equal state. With states A, B, A the order becomes first A, third A, then B, and
// the second A changes only textures.
void Actor::render_parts(View3D* view, i32 pass, Plane** planes, i32 count) {
  struct Pair {
    Plane* plane;
    i32 material;
    PlaneMaterial look;  // textures cleared: equal state ignores them
    bool drawn;
  };
  // Every (plane, material) pair: a fixed limit would leave materials undrawn.
  std::vector<Pair> pairs;
  for (i32 k = 0; k < count; ++k) {
    // Reversal affects only the order of the planes; the materials within a plane keep theirs.
    Plane* p = planes[reverse_parts ? count - 1 - k : k];
    if (!p) continue;
    for (i32 m = 0; m < p->material_count; ++m) {
      const PlaneMaterial& mat = p->materials[m];
      if (!(u32(pass) == mat.pass || (pass == 3 && alpha_capable_material(mat)))) continue;
      Pair pair{p, m, mat, false};
      // Clears the textures in the copy only; drawing uses the plane's own material.
      for (Texture*& t : pair.look.textures) t = nullptr;
      pairs.push_back(pair);
    }
  }
  bool setup = true;
  for (size_t i = 0; i < pairs.size(); ++i) {
    if (pairs[i].drawn) continue;
    set_plane_shadow(view, pairs[i].plane);
    pairs[i].plane->render_run(view, pass, pairs[i].material, &pairs[i].plane->materials[pairs[i].material], setup);
    setup = false;
    pairs[i].drawn = true;
    Plane* last = pairs[i].plane;
    for (size_t j = i + 1; j < pairs.size(); ++j) {
      if (pairs[j].drawn || !pairs[j].look.equals(pairs[i].look)) continue;
      set_plane_shadow(view, pairs[j].plane);
      // The last argument is true when the plane differs from the one just drawn, and false for
      // another material of the same plane.
      pairs[j].plane->render_run_textures(view, pass, pairs[j].material, pairs[j].plane != last);
      last = pairs[j].plane;
      pairs[j].drawn = true;
    }
  }
}

// ---------------------------------------------------------------------------
// Lights

namespace {

// Usable before unusable; type 1, then type 2, then the rest by distance.
bool light_before(const ActorLight& a, const ActorLight& b) {
  if (a.usable != b.usable) return a.usable > b.usable;
  // Two unusable lights compare as equal; a sort needs this, since neither may come before the
  // other.
  if (!a.usable) return false;
  auto rank = [](u8 t) { return t == 1 ? 0 : t == 2 ? 1 : 2; };
  if (rank(a.type) != rank(b.type)) return rank(a.type) < rank(b.type);
  // Lights of type 1 compare as equal among themselves, as do those of type 2, so their distance
  // plays no part. A type 2 light far away still precedes a type 3 light close by.
  if (rank(a.type) < 2) return false;
  return a.distance2 < b.distance2;
}

}  // namespace

void Actor::choose_lights() {
  MeshSceneSeam& scene = mesh_scene_seam();
  if (!sector || !scene.sector_dynamic_lights(sector)) return;
  const i32 total = scene.sector_light_count(sector);
  // With fewer lights than slots there is nothing to choose, and the lights are left as they are.
  // Zeroing the count makes a later rise to, say, 9 sort afresh.
  if (total < kLights) {
    light_count_seen = 0;
    return;
  }
  if (!light_table) light_table = static_cast<ActorLight*>(MEM_ADD_CLEAR(u32(kLights) * u32(sizeof(ActorLight))));
  // The sorted choice is reused until the actor is marked dirty or the sector's light count
  // changes.
  if (lights_dirty || light_count_seen != u8(total)) {
    light_count_seen = u8(total);
    BoundSphere sphere;
    get_bounding_sphere(sphere, 1);
    std::vector<ActorLight> entries(static_cast<size_t>(total));
    for (i32 n = 0; n < total; ++n) {
      Light3D* light = scene.sector_light(sector, n);
      Vector3 at;
      float d2 = 0;
      if (light && scene.light_position(light, at)) {
        const float dx = at.x - sphere.center.x, dy = at.y - sphere.center.y, dz = at.z - sphere.center.z;
        d2 = dx * dx + dy * dy + dz * dz;
      }
      entries[size_t(n)] =
          ActorLight{n, d2, u8(light && scene.light_available(light)), light ? scene.light_type(light) : u8(0)};
    }
    // Stability keeps equal lights in sector order, so the choice does not change from one sort to
    // the next without cause.
    std::stable_sort(entries.begin(), entries.end(), light_before);
    std::copy(entries.begin(), entries.begin() + kLights, light_table);
    lights_dirty = 0;
  }
  // All of the sector's lights go off first, so those chosen for the actor drawn before do not
  // carry over. Availability is asked again below because the table may be older than the light's
  // present state.
  scene.sector_lights_off(sector);
  for (i32 i = 0; i < kLights; ++i) {
    Light3D* light = scene.sector_light(sector, light_table[i].light);
    if (light && scene.light_available(light)) scene.light_switch_on(light);
  }
}
