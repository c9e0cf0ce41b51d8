#pragma once
// The scene side of the mesh drawing's seam: what a 3D view answers today.
// The view's values, its counters, fog, user clip planes and matrices come
// from View3D; the temporary view of a reflection is a View3D made here.
// The scene and its sectors answer for their actor lists, reflective
// meshes, light suspension and stencil switch. Still the defaults of
// NullMeshSceneSeam until their owners exist: rendering a reflection view's
// scene, render targets and the draw-order queue, and the interface view's
// scale (the 2D layer, whose View2D lives above the scene).
#include "mesh/seams/mesh_scene_seam.h"

class MeshSceneLink final : public NullMeshSceneSeam {
 public:
  void view_data(const View3D* view, MeshViewData& out) override;
  void add_second_pass_plane(View3D* view) override;
  void apply_fog(View3D* view, u32 caps_word) override;
  void disable_fog(View3D* view) override;
  void apply_clip_planes(View3D* view) override;
  bool view_matrix(View3D* view, Matrix4& out) override;
  bool projection_matrix(View3D* view, Matrix4& out) override;
  bool camera_matrix(View3D* view, Matrix4& out) override;

  Scene* sector_scene(SceneSector* sector) override;
  void remove_actor_from_sector(SceneSector* sector, Actor& actor) override;
  bool sector_dynamic_lights(SceneSector* sector) override;
  i32 sector_light_count(SceneSector* sector) override;
  Light3D* sector_light(SceneSector* sector, i32 n) override;
  void sector_lights_off(SceneSector* sector) override;
  void add_plane_to_sector(SceneSector* sector, Plane* plane) override;
  void remove_plane_from_sector(SceneSector* sector, Plane* plane) override;
  void suspend_lights(View3D* view) override;
  void resume_lights(View3D* view) override;
  bool stencil_marking(View3D* view) override;
  bool stencil_switch(View3D* view) override;
  void set_stencil_switch(View3D* view, bool on) override;

  View3D* make_reflection_view(View3D* from, const MeshCamera& camera, bool mirror) override;
  void add_clip_plane(View3D* view, const PlaneEq& plane) override;
  void set_user_clip_plane(View3D* view, i32 index, bool enable, const PlaneEq& world, const PlaneEq& device) override;
  u32 suspend_fog(View3D* view) override;
  void restore_fog(View3D* view, u32 saved) override;
  void destroy_reflection_view(View3D* view) override;
};

extern MeshSceneLink mesh_scene_link;
