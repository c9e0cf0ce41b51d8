// Scene: drawing a frame and the visibility of the sectors.
#include <algorithm>
#include <cstring>

#include "gfx/sys3d.h"
#include "gfx/transform_node.h"
#include "gfx/vertex_shader_builder.h"
#include "mesh/actor.h"
#include "mesh/plane.h"
#include "scene/billboard.h"
#include "scene/draw_reorder.h"
#include "scene/frame_passes.h"
#include "scene/light3d.h"
#include "scene/scene.h"
#include "scene/scene_render_state.h"
#include "scene/scene_sector.h"
#include "scene/sky_box.h"
#include "scene/view3d.h"

namespace {

// Planes go through the mesh renderer with no material mask and no flags.
void render_plane(Plane* p, View3D* view, i32 pass) {
  if (p && p->is_renderable()) p->render(view, pass);
}

// The blob shadows under the actors.
void render_shadow_plane(Plane* p, View3D* view, i32 pass) {
  FramePassScope scope(FramePass::shadows);
  render_plane(p, view, pass);
}

bool in_shadow_pass(const View3D* view) { return view->shadow_caster_pass != 0; }

// The stencil states of a scene that marks its pixels.
void set_stencil_states() {
  IDirect3DDevice9* d = sys3d.device;
  if (!d) return;
  d->SetRenderState(D3DRS_STENCILENABLE, TRUE);
  // The stencil test itself rejects nothing. A pixel that also passes the depth test writes the
  // current reference value, which is not set here, and one that fails depth leaves the stencil as
  // it was.
  d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
  d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
  d->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
  d->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
  d->SetRenderState(D3DRS_STENCILMASK, 0xFFFFFFFF);
  d->SetRenderState(D3DRS_STENCILWRITEMASK, 0xFFFFFFFF);
}

// The free actors of a pass, in list order.
void render_free_actors(Scene& scene, View3D* view, i32 pass) {
  // Scene actors are numbered from 1, so the count itself is a valid index.
  for (i32 i = 1; i <= scene.get_actor_count(); ++i) {
    Actor* a = scene.get_actor(i);
    if (a && a->is_drawable() && a->test_visible(view, pass)) {
      FramePassScope scope(FramePass(a->profile_pass));
      a->render(view, pass);
    }
  }
}

// Pushes the sector's portal clip planes into the view; true when it did.
bool push_clip_planes(const SceneSector& s, View3D* view) {
  // The result tells the caller to clear the planes afterwards. It is true for a portal walk even
  // when the sector has no planes of its own.
  if (!view->portal_walk || !view->camera_sector) return false;
  for (i32 i = 0; i < s.clip_plane_count; ++i) view->add_clip_plane(s.clip_planes[i]);
  return true;
}

// Draws one sector of a sub-pass: its portal clip planes, the scene's
// lighting mode for the sector, its own lights around the draw.
template <typename Draw>
void draw_sector(Scene& scene, SceneSector& s, View3D* view, Draw draw) {
  const bool pushed = push_clip_planes(s, view);
  // lighting_mode remembers what the last sector left, so the scene's lights are switched only on
  // a change. Sectors with unlit 0, 0, 1, 1, 0 cost one disable and one enable. This relies on
  // Scene::render setting the mode to 0 right after enable_lights.
  if (s.unlit != scene.lighting_mode) {
    if (s.unlit)
      scene.disable_lights();
    else
      scene.enable_lights();
    scene.lighting_mode = s.unlit;
  }
  s.lights_on();
  draw();
  s.lights_off();
  // Without this the next sector would also be cut by the planes of this one.
  if (pushed) view->clear_clip_planes();
}

// Shown occluders: translucent both-sided quads.
constexpr u32 kOccluderColour = 0x80FF4040;
constexpr u32 kOccluderBlendMode = 14;
constexpr u32 kOccluderPlaneKind = 9;

}  // namespace

// ---------------------------------------------------------------------------
// The frame

void Scene::render(View3D* view) {
  const bool stencil = stencil_enabled() && sys3d.stencil_bits >= 4;
  // Late, the sky fills only what the opaque pass left: the blends under it
  // then meet the clear colour, so only a plain main view takes it.
  const bool sky_last = view->sky_last && view->clear_depth_flag && !view->reflection_mode && !stencil &&
                        scene_render_state.target_pass != 2 && sys3d.device;
  // The early sky is drawn before the user clip planes are armed, and the late one disarms them
  // for its own draw, so both paths draw it without them.
  if (!sky_last) render_whole_sky(view);
  view->arm_user_clip_planes();
  update_occluders(view);
  // Another scene's lights left on (a panel's preview switches its lights
  // on when it sets them up) would light this one too: out for this draw,
  // back on after it.
  Light3D* others[Light3D::kMaxAmbient + Light3D::kMaxSlots];
  i32 other_count = 0;
  const auto note_other = [&](Light3D* l) {
    if (l && std::find(lights.begin(), lights.end(), l) == lights.end()) others[other_count++] = l;
  };
  // The foreign lights are gathered first and switched off in a second loop, so the ambient and
  // slot lists are not walked while lights are being switched. The same array then says which ones
  // to switch back on.
  for (i32 i = 0; i < Light3D::ambient_count; ++i) note_other(Light3D::ambient_lights[i]);
  for (Light3D* l : Light3D::slot_lights) note_other(l);
  for (i32 i = 0; i < other_count; ++i) others[i]->switch_off();
  enable_lights();
  lighting_mode = 0;
  // With target pass 2 this is skipped, and the pass 3 draw below goes through visible_sectors as
  // the last update left it.
  if (wants_visibility(view)) update_visibility(view);
  if (stencil) set_stencil_states();

  if (scene_render_state.target_pass == 2) {
    render_sectors(view, 3);
  } else {
    // Drawn sector actors take their draw_order from this counter. It starts at 1 because 0 marks
    // an actor that failed the opaque pass's visibility test.
    draw_sequence = 1;
    // Must change before the opaque pass: a sector stamps its list of shown actors with this
    // serial, and its translucent pass reuses the list only while the serial still matches.
    ++render_serial;
    render_sectors(view, 1);
    render_shadow_plane(shadow_plane, view, 1);
    render_free_actors(*this, view, 1);
    render_plane(overlay_plane, view, 1);
    if (show_occluders) render_plane(occluder_plane, view, 1);
    // After everything opaque, so that covered sky pixels fail the depth test, and before the
    // first blended draw, which needs the sky behind it.
    if (sky_last) render_sky_at_far_depth(view);
    render_shadow_plane(shadow_plane, view, 2);
    render_sectors(view, 2);
    render_free_actors(*this, view, 2);
    render_plane(overlay_plane, view, 2);
    // The opaque and the translucent pass both push these planes, so they can be dropped only
    // after the second one.
    if (view->portal_walk)
      for (i32 i = visible_sectors.size(); i-- > 0;) visible_sectors[i]->clip_plane_count = 0;
  }

  // If the last sector drawn was unlit, the mode is 1 and draw_sector has already disabled the
  // lights.
  if (lighting_mode == 0) disable_lights();
  for (i32 i = 0; i < other_count; ++i) others[i]->switch_on();
  reset_active_occluders();
  view->disable_user_clip_planes();
}

void Scene::render_billboard(View3D* view) {
  if (in_shadow_pass(view)) return;
  for (Billboard* b : billboards) {
    // Billboards of kind 2 belong to the sky and are drawn by render_sky_billboards.
    if (!b || !b->is_created() || b->kind == 2) continue;
    Plane* p = b->get_plane();
    // Outside a reflection such a plane only gets its matrix updated here and is not drawn by this
    // loop.
    if (p && p->owner_kind == 6 && !view->reflection_mode) {
      b->update_matrix(*view);
      continue;
    }
    b->update_matrix(*view);
    if (p && view->test_sphere(b->sphere_center(*view), b->sphere_radius()) != View3D::kOutside) p->render(view, 1);
  }
  if (!billboard_chain) return;
  for (BillboardLink* l = billboard_chain->next; l; l = l->next)
    if (l->item && l->item->get_plane()) l->item->get_plane()->render(view, 1);
  delete billboard_chain->next;
  billboard_chain->next = nullptr;
}

// Expects visible_sectors to be filled already. The first loop queues each sector's meshes under
// its clip planes, the flush draws the queue, and the second loop draws what was not queued.
void Scene::visibility_pass(Scene* scene, DrawReorder* reorder, View3D* view) {
  if (!scene || !reorder || !view) return;
  reorder->begin_frame();
  const HeapArray<SceneSector*>& list = scene->visible_sectors;
  for (SceneSector* s : list) {
    const bool pushed = push_clip_planes(*s, view);
    s->submit(*reorder, *view, 1);
    if (pushed) view->clear_clip_planes();
  }
  reorder->drop_stale();
  reorder->flush(scene, view, 1);
  // The reorder drew the sectors' meshes: only their actors are left.
  for (SceneSector* s : list) {
    draw_sector(*scene, *s, view, [&] {
      // While view.reorder is set, SceneSector::render returns at once for group 0 in pass 1, so
      // these two calls draw nothing and only the group 1 call below has an effect.
      s->render(*view, 1, 0, SceneSector::kAllMaterials, false);
      s->render(*view, 1, 0, 0, false);
      s->render(*view, 1, 1, 0, false);
    });
  }
}

// ---------------------------------------------------------------------------
// Visibility

bool Scene::wants_visibility(View3D*) const { return scene_render_state.target_pass != 2; }

i32 Scene::compare_sectors(const SceneSector* a, const SceneSector* b, const PlaneEq& camera_plane) {
  // Priority outranks distance: the higher one sorts first, however far away it is.
  if (a->priority != b->priority) return a->priority > b->priority ? -1 : 1;
  auto depth = [&](const SceneSector* s) {
    // The corner lowest along the normal.
    const Vector3 n(camera_plane.a, camera_plane.b, camera_plane.c);
    // Picks the box corner with the smallest dot product without trying all eight. For the normal
    // (1, 0, 0), a box from x = 5 to 9 gives 5 and one from -3 to 20 gives -3, so the second sorts
    // first. The plane's d is left out because it would shift both depths equally.
    const float x = n.x >= 0 ? s->box.min.x : s->box.max.x;
    const float y = n.y >= 0 ? s->box.min.y : s->box.max.y;
    const float z = n.z >= 0 ? s->box.min.z : s->box.max.z;
    return n.x * x + n.y * y + n.z * z;
  };
  const float da = depth(a), db = depth(b);
  return da < db ? -1 : da > db ? 1 : 0;
}

void Scene::update_visibility(View3D* view) {
  visible_sectors.clear();
  // The portal walk gives its own order.
  if (view->portal_walk) {
    walk_portals(*view);
    return;
  }
  i32 count = 0;
  SceneSector** found = collect_visible_sectors(*view, &count);
  for (i32 i = 0; i < count; ++i) visible_sectors.push_back(found[i]);
  const Matrix4& cam = view->get_camera_world_matrix();
  PlaneEq plane;
  // The normal is the third row of the camera's world matrix, and d is chosen so that the plane
  // passes through the camera position in the fourth row. A normal of (0, 1, 0) at position (0, 7,
  // 0) gives d = -7.
  plane.a = cam._31, plane.b = cam._32, plane.c = cam._33;
  plane.d = -(cam._31 * cam._41 + cam._32 * cam._42 + cam._33 * cam._43);
  // An installed hook replaces the default sort entirely, so the order it leaves is the order
  // drawn.
  if (sort_hook) {
    sort_hook(this, visible_sectors.data(), visible_sectors.size(), plane);
    return;
  }
  // Stable, so sectors that compare equal keep the order in which they were collected.
  std::stable_sort(visible_sectors.begin(), visible_sectors.end(),
                   [&](const SceneSector* a, const SceneSector* b) { return compare_sectors(a, b, plane) < 0; });
}

void Scene::update_occluders(View3D* view) {
  if (!occlusion_enabled) {
    active_occluders = 0;
    return;
  }
  view->update_matrices();
  active_occluders = 0;
  // Partitions the array in place, usable occluders in front, testing each one once. A success
  // swaps an untested entry into slot i, so i stays; a failure lowers i. With A failing and B and
  // C passing, A B C becomes C B A and active_occluders ends at 2.
  for (i32 i = occluder_count - 1; i >= active_occluders;) {
    if (view->build_occluder_planes(occluders[i])) {
      std::swap(occluders[i], occluders[active_occluders]);
      ++active_occluders;
    } else {
      --i;
    }
  }
  if (show_occluders) rebuild_occluder_plane();
}

void Scene::rebuild_occluder_plane() {
  // Cleared before the early return, so that with no active occluder the quads of the previous
  // frame disappear.
  if (occluder_plane) occluder_plane->clear_geometry();
  if (active_occluders == 0) return;
  if (!occluder_plane) {
    occluder_plane = new Plane(4, 1);
    occluder_plane->init(0, 0, 1, 1);
    occluder_plane->owner_kind = kOccluderPlaneKind;
    occluder_plane->clear_geometry();
  }
  Plane& p = *occluder_plane;
  const i32 material = p.add_materials(1);
  p.materials[material].effect = kOccluderBlendMode;
  const i32 first = p.add_vertices(4 * active_occluders, 0);
  i32 stride = 0;
  u8* v = p.get_vertex_data(&stride) + size_t(first) * size_t(stride);
  i32 t = p.add_triangles(4 * active_occluders, 0);
  for (i32 o = 0; o < active_occluders; ++o) {
    for (const Vector3& c : occluders[o].corners) {
      const float uv[2] = {0, 0};
      // Each vertex is written as 12 bytes of position, 4 of colour at offset 12 and 8 of texture
      // coordinates at 16, so the plane's stride must be at least 24.
      std::memcpy(v, &c.x, 12);
      std::memcpy(v + 12, &kOccluderColour, 4);
      std::memcpy(v + 16, uv, 8);
      v += stride;
    }
    // Corners 1 to 4 at base .. base + 3; both faces.
    const u16 b = u16(first + 4 * o);
    // The last two triangles repeat the first two with reversed winding. With first = 0, the
    // second occluder has b = 4 and gets (5, 4, 6), (6, 4, 7), (5, 6, 4) and (4, 6, 7). Indices
    // are 16 bits wide, so the vertex numbers must stay below 65536.
    p.set_triangle(t++, u16(material), u16(b + 1), b, u16(b + 2));
    p.set_triangle(t++, u16(material), u16(b + 2), b, u16(b + 3));
    p.set_triangle(t++, u16(material), u16(b + 1), u16(b + 2), b);
    p.set_triangle(t++, u16(material), b, u16(b + 2), u16(b + 3));
  }
  p.invalidate(Plane::kChangedAll);
  p.group_triangles_by_material(false);
}

// ---------------------------------------------------------------------------
// Sky

void Scene::render_whole_sky(View3D* view) {
  FramePassScope sky(FramePass::sky);
  render_sky(view);
  render_sky_billboards(view);
}

void Scene::render_sky_at_far_depth(View3D* view) {
  // The depth range pinned to the far value: the sky passes only where the
  // clear's depth is left.
  D3DVIEWPORT9 was = view->viewport;
  sys3d.device->GetViewport(&was);
  D3DVIEWPORT9 far = was;
  // Every sky pixel gets depth 1.0. Under a less-or-equal test it fails against a stored 0.98 and
  // passes where 1.0 is still stored.
  far.MinZ = far.MaxZ = 1.0f;
  view->disable_user_clip_planes();
  sys3d.device->SetViewport(&far);
  sys3d.far_depth_only = 1;
  sys3d.set_z_enable(1);
  sys3d.set_z_write_enable(0);
  render_whole_sky(view);
  sys3d.far_depth_only = 0;
  sys3d.device->SetViewport(&was);
  view->arm_user_clip_planes();
}

void Scene::render_sky(View3D* view) {
  if (!scene_render_state.sky || in_shadow_pass(view)) return;
  render_sky_object(view, sky_box);
  render_sky_object(view, sky_layer);
}

void Scene::render_sky_object(View3D* view, SkyBox* object) {
  if (!object || view->camera.type != Camera3D::kPerspective || !object->is_renderable()) return;
  if (view->reflection_mode && !object->in_view_layers(*view)) return;
  if (scene_render_state.target_pass == 2 && !object->flags2_bit0()) return;
  // The root bone follows the eye, so the camera never gets nearer to the sky sideways. Unless the
  // view fixes the height, the root sits at nine tenths of the eye's: 90 for an eye at 100. The
  // matrix is written directly, so the node has to be invalidated afterwards.
  if (TransformNode* root = object->bones) {
    root->local._41 = view->eye.x;
    root->local._42 = view->eye.y;
    root->local._43 = view->sky_height_fixed ? view->sky_height : 0.9f * view->eye.z;
    root->invalidate();
  }
  object->render(view, 1);
}

void Scene::render_sky_billboards(View3D* view) {
  if (!scene_render_state.sky || in_shadow_pass(view) || scene_render_state.target_pass == 2) return;
  for (Billboard* b : billboards) {
    if (!b || b->kind != 2) continue;
    // In a reflection only billboards strictly above the reflection height are drawn; one exactly
    // at that height is skipped.
    if (view->reflection_mode && !(b->position.z > view->reflection_height)) continue;
    b->update_matrix(*view);
    const i32 fog_was = view->fog_enabled();
    view->enable_fog(0);
    Plane* p = b->get_plane();
    if (p && view->test_sphere(b->sphere_center(*view), b->sphere_radius()) != View3D::kOutside) p->render(view, 1);
    view->enable_fog(fog_was);
  }
}

// ---------------------------------------------------------------------------
// Sectors

void Scene::render_sectors(View3D* view, i32 pass) {
  switch (pass) {
    case 1:
      // Group 0 is the sector's own planes and actor, group 1 its linked actors. The flag decides
      // which goes first, and the device is flushed between them only when the ground leads.
      if (view->ground_first) {
        render_sector_pass(view, 1, 0, 0);
        plat::gfx_flush(sys3d.device);
        render_sector_pass(view, 1, 1, 0);
      } else {
        render_sector_pass(view, 1, 1, 0);
        render_sector_pass(view, 1, 0, 0);
      }
      break;
    case 2:
      render_sector_pass(view, 2, 0, 0);
      if (render_option) {
        // The counters only ever add up, so they are cleared before group 1 is drawn in counting
        // mode. Groups 2 and 3 then use the fresh counts to skip sectors that have no actor for
        // them.
        clear_sector_pass_counts();
        render_sector_pass(view, 2, 1, 1);
        render_sector_pass(view, 2, 2, 2);
        render_sector_pass(view, 2, 3, 2);
      } else {
        render_sector_pass(view, 2, 1, 0);
      }
      break;
    case 3:
      render_sector_pass(view, 3, 1, 0);
      break;
    default:
      break;
  }
}

void Scene::clear_sector_pass_counts() {
  for (SceneSector* s : visible_sectors) s->clear_group_counts();
}

void Scene::render_sector_pass(View3D* view, i32 pass, i32 group, i32 mode) {
  const i32 n = visible_sectors.size();
  // With the flag, the meshes of the sectors of negative priority (a
  // storey's, sorted after the ground) go first and the ground after them
  // passes only where it is nearer: where the two meet at equal depth the
  // storey still wins, as when it is drawn last.
  const bool interior_first = pass == 1 && group == 0 && view->interior_first && sys3d.device &&
                              !view->reflection_mode && !in_shadow_pass(view);
  // Normally only round 1 runs and takes every sector. With interior_first, priorities 1, 0, -1
  // draw -1 in round 0, then 1 and 0 in round 1.
  for (i32 round = interior_first ? 0 : 1; round < 2; ++round) {
    if (interior_first && round == 1) sys3d.set_render_state(D3DRS_ZFUNC, D3DCMP_LESS);
    for (i32 k = 0; k < n; ++k) {
      // The translucent pass walks the list backwards, so sectors sorted as nearest are blended
      // last.
      SceneSector* s = visible_sectors[pass == 2 ? n - 1 - k : k];
      if (interior_first && (s->priority < 0) != (round == 0)) continue;
      render_sector(*s, view, pass, group, mode);
    }
  }
  // Puts back the less-or-equal test, since later draws would otherwise lose pixels at equal
  // depth.
  if (interior_first) sys3d.set_render_state(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
}

void Scene::render_sector(SceneSector& s, View3D* view, i32 pass, i32 group, i32 mode) {
  if (group != 0 && mode == 2 && s.group_count(group) == 0) return;
  draw_sector(*this, s, view, [&] {
    if (group == 0) {
      // The first call draws the main plane with all its materials; the second, with selector 0,
      // draws the second plane and the own actor, faded by distance.
      s.render(*view, pass, 0, SceneSector::kAllMaterials, mode == 1);
      s.render(*view, pass, 0, 0, mode == 1);
    } else {
      s.render(*view, pass, group, 0, mode == 1);
    }
  });
}

// ---------------------------------------------------------------------------
// The sector's part of the reorder buffer

void SceneSector::submit(DrawReorder& reorder, View3D& view, i32 pass) {
  // The order matters: the lights are cached before the set built from them, and the set goes into
  // the reorder key before any mesh is queued. The returned handles are kept and passed in again
  // on the next submit.
  for (Light3D* l : lights) l->reorder_light = reorder.cache_light(l->reorder_light, *l);
  light_set = reorder.cache_light_set(light_set, *this);
  reorder.key().light_set = light_set;
  if (plane_visible(view)) main_plane->queue(reorder, &view, pass);
  if (second_plane && second_plane->is_renderable()) second_plane->queue(reorder, &view, pass);
  if (own_actor && own_actor->is_drawable()) own_actor->queue(reorder, &view, pass);
}
