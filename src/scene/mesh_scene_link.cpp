/*
 * Passes the mesh code's questions and requests on to views, sectors, lights and the glow stage,
 * and keeps no state of its own between calls. A null view, sector or light gives a neutral answer
 * or does nothing, except that an actor without a sector still has its links cleared. Several
 * calls form pairs: lights are suspended and resumed, fog is suspended and restored with the value
 * handed back. A reflection goes through a longer sequence, in which a temporary view is made from
 * an existing one, given its clip plane, rendered and destroyed.
 */
#include "scene/mesh_scene_link.h"

#include "mesh/actor.h"
#include "gfx/transform_node.h"
#include "scene/fog_state.h"
#include "scene/glow_stage.h"
#include "scene/light3d.h"
#include "scene/scene.h"
#include "scene/scene_sector.h"
#include "scene/view3d.h"
#include "scene/view_2d.h"

MeshSceneLink mesh_scene_link;

namespace {

// No view: no matrix for the device, the identity as the answer.
bool no_matrix(Matrix4& out) {
  // The output is filled even on failure, so a caller that ignores the false result does not work
  // with an unset matrix.
  out = identity_matrix;
  return false;
}

}  // namespace

void MeshSceneLink::view_data(const View3D* view, MeshViewData& out) {
  // Starts from the defaults, so a null view leaves no values of an earlier call behind.
  out = MeshViewData{};
  if (!view) return;
  // The eye follows the camera: bring it up to date (a flag test when clean).
  View3D& v = const_cast<View3D&>(*view);
  v.update_matrices();
  out.lod_mode = v.lod_mode;
  out.lod_level = v.lod_level;
  out.eye = v.eye;
  const Camera3D& c = v.camera;
  // Filled by position, so the order must match the members of MeshCamera. make_reflection_view
  // copies the same values back by name, with h_dir as yaw and v_dir as pitch.
  out.camera = MeshCamera{c.x, c.y, c.z, c.h_dir, c.v_dir, c.roll, c.dist};
  out.near_distance = v.near;
  out.far_distance = v.far;
  out.has_scene = v.scene ? 1 : 0;
  out.detail_switches[0] = v.detail_switches[0];
  out.detail_switches[1] = v.detail_switches[1];
  out.environment_mapping = v.environment_mapping;
  out.shadow_map_pass = v.shadow_caster_pass;
  out.shadow_receive_pass = v.shadow_receiver_pass;
  out.render_options = v.feature_flags();
  // The pass kind comes from the global glow stage and not from the view; render_target_mode gives
  // the same value.
  out.target_pass = glow_pass_kind(glow_stage);
  out.layer_thresholds[0] = v.layer_thresholds[0];
  out.layer_thresholds[1] = v.layer_thresholds[1];
  out.layer_filter = v.layer_filter;
  out.shadow_view = v.shadow_view;
  out.shadow_distance = v.shadow_distance;
  out.depth_limit_on = v.depth_limit_enabled;
  out.depth_limit = v.depth_limit;
  out.zoom = v.zoom;
}

void MeshSceneLink::count_person_drawn(View3D* view) {
  if (view) ++view->type10_drawn;
}

void MeshSceneLink::count_deferred_draw(View3D* view) {
  if (view) ++view->deferred_pass3;
}

// A drawn plane with the glow flag: the glow target reads the count.
void MeshSceneLink::add_second_pass_plane(View3D* view) {
  if (!view) return;
  ++view->second_pass_planes;
  ++view->glow_count;
}

i32 MeshSceneLink::render_target_mode() { return glow_pass_kind(glow_stage); }

// Only a caps word of exactly 1 selects set 1; every other value, 0 included, selects set 2.
void MeshSceneLink::apply_fog(View3D* view, u32 caps_word) {
  // The texture set a shader writes the fog factor to.
  if (view) view->apply_fog(caps_word == 1 ? 1 : 2);
}

// Acts on the fog object alone and does not call enable_fog(0) on the view, as suspend_fog does.
void MeshSceneLink::disable_fog(View3D* view) {
  if (view && view->fog) view->fog->disable();
}

void MeshSceneLink::apply_clip_planes(View3D* view) {
  if (view) view->upload_user_clip_planes();
}

bool MeshSceneLink::view_matrix(View3D* view, Matrix4& out) {
  if (!view) return no_matrix(out);
  out = view->get_d3d_view_matrix();
  return true;
}

bool MeshSceneLink::projection_matrix(View3D* view, Matrix4& out) {
  if (!view) return no_matrix(out);
  out = view->get_d3d_projection_matrix();
  return true;
}

// Returns the view's own matrix, where view_matrix returns the D3D one.
bool MeshSceneLink::camera_matrix(View3D* view, Matrix4& out) {
  if (!view) return no_matrix(out);
  out = view->get_view_matrix();
  return true;
}

Scene* MeshSceneLink::sector_scene(SceneSector* sector) { return sector ? sector->scene : nullptr; }

// With a sector, the sector does the unlinking. Without one, only this actor's links are cleared
// and no neighbour is relinked, so that path suits just an actor that stands in no sector's list.
void MeshSceneLink::remove_actor_from_sector(SceneSector* sector, Actor& actor) {
  if (sector) {
    sector->remove_actor(&actor);
    return;
  }
  actor.next_in_sector = actor.prev_in_sector = nullptr;
  actor.set_sector(nullptr);
}

bool MeshSceneLink::sector_dynamic_lights(SceneSector* sector) { return sector && sector->dynamic_lights(); }

i32 MeshSceneLink::sector_light_count(SceneSector* sector) { return sector ? sector->get_light_count() : 0; }

Light3D* MeshSceneLink::sector_light(SceneSector* sector, i32 n) { return sector ? sector->get_light(n) : nullptr; }

void MeshSceneLink::sector_lights_off(SceneSector* sector) {
  if (sector) sector->lights_off();
}

bool MeshSceneLink::light_available(Light3D* light) { return light && light->is_active(); }

void MeshSceneLink::light_switch_on(Light3D* light) {
  if (light) light->switch_on();
}

// Where the light's node puts it in the world.
bool MeshSceneLink::light_position(Light3D* light, Vector3& out) {
  // Unlike the matrix getters, this leaves `out` untouched when it returns false, so the result
  // must be tested.
  if (!light || !light->node) return false;
  const Matrix4& m = light->node->world_matrix();
  // The fourth row of the world matrix holds the translation.
  out = Vector3{m._41, m._42, m._43};
  return true;
}

// The 0 for a null light cannot be told from a light whose type has the value 0.
u8 MeshSceneLink::light_type(Light3D* light) { return light ? u8(light->type) : 0; }

void MeshSceneLink::add_plane_to_sector(SceneSector* sector, Plane* plane) {
  if (sector) sector->add_reflector(plane);
}

void MeshSceneLink::remove_plane_from_sector(SceneSector* sector, Plane* plane) {
  if (sector) sector->remove_reflector(plane);
}

// Works on the scene, so other views of the same scene are affected too until resume_lights, among
// them a reflection view, which shares its maker's scene.
void MeshSceneLink::suspend_lights(View3D* view) {
  if (view && view->scene) view->scene->disable_lights();
}

void MeshSceneLink::resume_lights(View3D* view) {
  if (view && view->scene) view->scene->restore_lights();
}

bool MeshSceneLink::stencil_marking(View3D* view) { return view && view->scene && view->scene->stencil_enabled(); }

// Gives the same answer as stencil_marking; set_stencil_switch changes the scene setting that both
// read.
bool MeshSceneLink::stencil_switch(View3D* view) { return stencil_marking(view); }

void MeshSceneLink::set_stencil_switch(View3D* view, bool on) {
  if (view && view->scene) view->scene->set_stencil_enabled(on);
}

void MeshSceneLink::interface_scale(float& projection11, float& projection22, float& view22) {
  const Matrix4& projection = view_2d.get_d3d_projection_matrix();
  projection11 = projection._11;
  projection22 = projection._22;
  view22 = view_2d.get_d3d_view_matrix()._22;
}

// True only for a sphere reported as kOutside. Without a view the answer is false, so nothing is
// culled; sphere_occluded does the same.
bool MeshSceneLink::sphere_outside(View3D* view, const BoundSphere& sphere) {
  return view && view->test_sphere(sphere.center, sphere.radius) == View3D::kOutside;
}

bool MeshSceneLink::sphere_occluded(View3D* view, const BoundSphere& sphere) {
  return view && view->sphere_occluded(sphere, 0);
}

float MeshSceneLink::point_depth(View3D* view, const Vector3& point) { return view ? view->frustum_depth(point) : 0; }

// The caller owns the returned view and ends it with destroy_reflection_view. Surfaces and scene
// are shared with `from`, so they have to stay alive as long as the new view is used.
View3D* MeshSceneLink::make_reflection_view(View3D* from, const MeshCamera& camera, bool mirror) {
  if (!from) return nullptr;
  auto* v = new View3D;
  v->init();
  v->set_viewport(from->colour_surface, from->depth_surface, from->x1, from->y1, from->x2, from->y2);
  v->set_projection(from->near, from->far_perspective, from->far_orthographic);
  v->set_scene(from->scene);
  // A mirror view takes over the fog settings and clears depth but not colour. The other kind
  // copies the clear flags of `from` and gets none of its fog settings.
  if (mirror) {
    v->enable_fog(from->fog_on);
    v->set_fog_mode(from->fog_kind);
    v->fog_colour = from->fog_colour;
    v->set_fog_range(from->fog_start, from->fog_end);
    v->set_height_fog(from->fog_density, from->fog_top, from->fog_bottom);
    v->set_clear(0, 1, from->clear_colour);
  } else {
    v->set_clear(from->clear_colour_flag, from->clear_depth_flag, from->clear_colour);
  }
  // Copying the whole camera first keeps the fields that MeshCamera does not carry.
  Camera3D c = from->camera;
  c.x = camera.x, c.y = camera.y, c.z = camera.z;
  c.h_dir = camera.yaw, c.v_dir = camera.pitch, c.roll = camera.roll, c.dist = camera.distance;
  v->set_camera(&c);
  v->update_matrices();
  return v;
}

void MeshSceneLink::add_clip_plane(View3D* view, const PlaneEq& plane) {
  if (view) view->add_clip_plane(plane);
}

void MeshSceneLink::set_user_clip_plane(View3D* view, i32 index, bool enable, const PlaneEq& world,
                                        const PlaneEq& device) {
  if (!view) return;
  view->set_user_clip_plane(index, enable ? 1 : 0, world, device);
  // Called for a plane being switched off as well, not just for one being switched on.
  view->arm_user_clip_planes();
}

u32 MeshSceneLink::suspend_fog(View3D* view) {
  if (!view) return 0;
  // Read before enable_fog(0), which would otherwise make the saved value 0. With fog_on at 1 the
  // call returns 1, and restore_fog passes that 1 back to enable_fog.
  const u32 saved = u32(view->fog_on);
  view->enable_fog(0);
  if (view->fog) view->fog->disable();
  return saved;
}

// Sets the view's switch only; the fog object that suspend_fog disabled is not touched here.
void MeshSceneLink::restore_fog(View3D* view, u32 saved) {
  if (view) view->enable_fog(i32(saved));
}

// Deletes the view, so it is meant for one from make_reflection_view; null is harmless.
void MeshSceneLink::destroy_reflection_view(View3D* view) { delete view; }

void MeshSceneLink::render_reflection(View3D* view, float mirror_height, const u32* layers) {
  if (!view || !view->scene) return;
  view->reflection_mode = 1;
  view->reflection_height = mirror_height;
  // The mirror's layers are also the filter its meshes' view layers meet.
  if (layers)
    for (int i = 0; i < 2; ++i) view->reflection_levels[i] = view->layer_thresholds[i] = i32(layers[i]);
  // The mesh has set the target, the mirrored transforms and the clip
  // plane, cleared and begun the scene: only the scene is drawn here.
  view->rendering = 1;
  view->scene->render(view);
  view->rendering = 0;
  // Only the mode and the rendering flag are reset. The height, the reflection levels and the
  // layer thresholds keep the values set here, which matters if the view is used again afterwards.
  view->reflection_mode = 0;
}
