#pragma once
// The scene side of the mesh drawing's seam: what a 3D view answers.
// The view's values, its counters, fog, user clip planes and matrices come
// from View3D; the temporary view of a reflection is a View3D made here.
// The scene and its sectors answer for their actor lists, reflective
// meshes, light suspension and stencil switch; the glow stage for the
// render-target pass; the interface batch `view_2d` for the interface
// view's scale.
#include "mesh/seams/mesh_scene_seam.h"

class MeshSceneLink final : public MeshSceneSeam {
 public:
  void view_data(const View3D* view, MeshViewData& out) override;
  void add_second_pass_plane(View3D* view) override;
  // The pass kind of the glow stage being drawn (2 in the mask pass).
  i32 render_target_mode() override;
  void apply_fog(View3D* view, u32 caps_word) override;
  void disable_fog(View3D* view) override;
  void apply_clip_planes(View3D* view) override;
  bool view_matrix(View3D* view, Matrix4& out) override;
  bool projection_matrix(View3D* view, Matrix4& out) override;
  bool camera_matrix(View3D* view, Matrix4& out) override;
  bool sphere_outside(View3D* view, const BoundSphere& sphere) override;
  bool sphere_occluded(View3D* view, const BoundSphere& sphere) override;
  float point_depth(View3D* view, const Vector3& point) override;
  void count_person_drawn(View3D* view) override;
  void count_deferred_draw(View3D* view) override;

  Scene* sector_scene(SceneSector* sector) override;
  void remove_actor_from_sector(SceneSector* sector, Actor& actor) override;
  bool sector_dynamic_lights(SceneSector* sector) override;
  i32 sector_light_count(SceneSector* sector) override;
  Light3D* sector_light(SceneSector* sector, i32 n) override;
  void sector_lights_off(SceneSector* sector) override;
  bool light_available(Light3D* light) override;
  void light_switch_on(Light3D* light) override;
  bool light_position(Light3D* light, Vector3& out) override;
  u8 light_type(Light3D* light) override;
  void add_plane_to_sector(SceneSector* sector, Plane* plane) override;
  void remove_plane_from_sector(SceneSector* sector, Plane* plane) override;
  void suspend_lights(View3D* view) override;
  void resume_lights(View3D* view) override;
  bool stencil_marking(View3D* view) override;
  bool stencil_switch(View3D* view) override;
  void set_stencil_switch(View3D* view, bool on) override;

  // Projection _11 and _22 and view _22 of `view_2d`.
  void interface_scale(float& projection11, float& projection22, float& view22) override;

  View3D* make_reflection_view(View3D* from, const MeshCamera& camera, bool mirror) override;
  void add_clip_plane(View3D* view, const PlaneEq& plane) override;
  void set_user_clip_plane(View3D* view, i32 index, bool enable, const PlaneEq& world, const PlaneEq& device) override;
  u32 suspend_fog(View3D* view) override;
  void restore_fog(View3D* view, u32 saved) override;
  void render_reflection(View3D* view, float mirror_height, const u32* layers) override;
  void destroy_reflection_view(View3D* view) override;
};

extern MeshSceneLink mesh_scene_link;
