#include "scene/mesh_scene_link.h"

#include "scene/fog_state.h"
#include "scene/view3d.h"

MeshSceneLink mesh_scene_link;

void MeshSceneLink::view_data(const View3D* view, MeshViewData& out) {
  out = MeshViewData{};
  if (!view) return;
  // The eye follows the camera: bring it up to date (a flag test when clean).
  View3D& v = const_cast<View3D&>(*view);
  v.update_matrices();
  out.lod_mode = v.lod_mode;
  out.lod_level = v.lod_level;
  out.eye = v.eye;
  const Camera3D& c = v.camera;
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
  out.layer_thresholds[0] = v.layer_thresholds[0];
  out.layer_thresholds[1] = v.layer_thresholds[1];
}

void MeshSceneLink::add_second_pass_plane(View3D* view) {
  if (view) ++view->second_pass_planes;
}

void MeshSceneLink::apply_fog(View3D* view, u32 caps_word) {
  // The texture set a shader writes the fog factor to.
  if (view) view->apply_fog(caps_word == 1 ? 1 : 2);
}

void MeshSceneLink::disable_fog(View3D* view) {
  if (view && view->fog) view->fog->disable();
}

void MeshSceneLink::apply_clip_planes(View3D* view) {
  if (view) view->upload_user_clip_planes();
}

bool MeshSceneLink::view_matrix(View3D* view, Matrix4& out) {
  if (!view) return identity(out);
  out = view->get_d3d_view_matrix();
  return true;
}

bool MeshSceneLink::projection_matrix(View3D* view, Matrix4& out) {
  if (!view) return identity(out);
  out = view->get_d3d_projection_matrix();
  return true;
}

bool MeshSceneLink::camera_matrix(View3D* view, Matrix4& out) {
  if (!view) return identity(out);
  out = view->get_view_matrix();
  return true;
}

View3D* MeshSceneLink::make_reflection_view(View3D* from, const MeshCamera& camera, bool mirror) {
  if (!from) return nullptr;
  auto* v = new View3D;
  v->init();
  v->set_viewport(from->colour_surface, from->depth_surface, from->x1, from->y1, from->x2, from->y2);
  v->set_projection(from->near, from->far_perspective, from->far_orthographic);
  v->set_scene(from->scene);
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
  view->arm_user_clip_planes();
}

u32 MeshSceneLink::suspend_fog(View3D* view) {
  if (!view) return 0;
  const u32 saved = u32(view->fog_on);
  view->enable_fog(0);
  if (view->fog) view->fog->disable();
  return saved;
}

void MeshSceneLink::restore_fog(View3D* view, u32 saved) {
  if (view) view->enable_fog(i32(saved));
}

void MeshSceneLink::destroy_reflection_view(View3D* view) { delete view; }
