#pragma once
// The scene side of the mesh drawing's seam: what a 3D view answers today.
// The view's values, its counters, fog, user clip planes and matrices come
// from View3D; the temporary view of a reflection is a View3D made here.
// Still the defaults of NullMeshSceneSeam until their owners exist: the
// sectors' plane lists, the scene's light suspension and stencil settings,
// rendering a reflection view's scene, render targets and the draw-order
// queue, and the interface view's scale (the 2D layer, whose View2D lives
// above the scene).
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

  View3D* make_reflection_view(View3D* from, const MeshCamera& camera, bool mirror) override;
  void add_clip_plane(View3D* view, const PlaneEq& plane) override;
  void set_user_clip_plane(View3D* view, i32 index, bool enable, const PlaneEq& world, const PlaneEq& device) override;
  u32 suspend_fog(View3D* view) override;
  void restore_fog(View3D* view, u32 saved) override;
  void destroy_reflection_view(View3D* view) override;
};

extern MeshSceneLink mesh_scene_link;
