/*
 * Answers the mesh drawing's questions about its scene with fixed values and keeps no state, so
 * the same object gives the same answers however often and in whatever order it is asked. Results
 * that come back through a reference are mostly filled with a neutral value, even where the
 * returned bool is false. Removing an actor from its sector is the exception: it changes the actor
 * passed in.
 */
#pragma once
// The mesh drawing's scene as tests have it when they arm nothing: no view
// data (level 0, no fog, no clip planes), no sectors or lights, no
// reflection drawn. Fakes and recorders derive from it.
#include "mesh/seams/mesh_scene_seam.h"

class SilentMeshSceneSeam : public MeshSceneSeam {
 public:
  // Assigning a fresh value wipes whatever an earlier use left in the caller's struct.
  void view_data(const View3D*, MeshViewData& out) override { out = MeshViewData{}; }
  void add_second_pass_plane(View3D*) override {}
  void apply_fog(View3D*, u32) override {}
  void disable_fog(View3D*) override {}
  void apply_clip_planes(View3D*) override {}
  bool view_matrix(View3D*, Matrix4& out) override { return identity(out); }
  bool projection_matrix(View3D*, Matrix4& out) override { return identity(out); }
  bool camera_matrix(View3D*, Matrix4& out) override { return identity(out); }
  // With false here and from the occlusion test below, culling that goes by these two answers
  // drops nothing.
  bool sphere_outside(View3D*, const BoundSphere&) override { return false; }
  bool sphere_occluded(View3D*, const BoundSphere&) override { return false; }
  float point_depth(View3D*, const Vector3&) override { return 0; }
  void count_person_drawn(View3D*) override {}
  void count_deferred_draw(View3D*) override {}

  Scene* sector_scene(SceneSector*) override { return nullptr; }
  // Without sector lists the actor's own links are all there is to undo.
  void remove_actor_from_sector(SceneSector* sector, Actor& actor) override;
  bool sector_dynamic_lights(SceneSector*) override { return false; }
  // A loop up to this count ends before it asks for a light, so it does not meet the null below.
  i32 sector_light_count(SceneSector*) override { return 0; }
  Light3D* sector_light(SceneSector*, i32) override { return nullptr; }
  void sector_lights_off(SceneSector*) override {}
  bool light_available(Light3D*) override { return false; }
  void light_switch_on(Light3D*) override {}
  // The vector is left as it was, so it may be read only after a true result.
  bool light_position(Light3D*, Vector3&) override { return false; }
  u8 light_type(Light3D*) override { return 0; }
  void add_plane_to_sector(SceneSector*, Plane*) override {}
  void remove_plane_from_sector(SceneSector*, Plane*) override {}
  void suspend_lights(View3D*) override {}
  void resume_lights(View3D*) override {}
  bool stencil_marking(View3D*) override { return false; }
  bool stencil_switch(View3D*) override { return false; }
  void set_stencil_switch(View3D*, bool) override {}

  // There is no result to signal failure, so all three references must be written; at 1 a scaling
  // by them changes nothing.
  void interface_scale(float& projection11, float& projection22, float& view22) override {
    projection11 = projection22 = view22 = 1.0f;
  }
  i32 render_target_mode() override { return 0; }

  View3D* make_reflection_view(View3D*, const MeshCamera&, bool) override { return nullptr; }
  void add_clip_plane(View3D*, const PlaneEq&) override {}
  void set_user_clip_plane(View3D*, i32, bool, const PlaneEq&, const PlaneEq&) override {}
  u32 suspend_fog(View3D*) override { return 0; }
  void restore_fog(View3D*, u32) override {}
  void render_reflection(View3D*, float, const u32*) override {}
  void destroy_reflection_view(View3D*) override {}

 protected:
  // Fills the matrix and still reports false, so a caller that ignores the result works with a
  // defined transform.
  static bool identity(Matrix4& out) {
    out = identity_matrix;
    return false;
  }
};
